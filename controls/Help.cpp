#include "controls/Help.h"

#include "controls/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace veltora {

namespace {

HelpHandler& Handler() {
    static HelpHandler handler;
    return handler;
}

QString& FileName() {
    static QString name;
    return name;
}

// One help window for the whole run, raised again for every topic.
class HelpWindow : public QWidget {
public:
    HelpWindow() {
        setObjectName(QStringLiteral("HelpWindow"));
        setWindowTitle(QStringLiteral("Veltora Help"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        Browser = new QTextBrowser(this);
        Browser->setObjectName(QStringLiteral("HelpBrowser"));
        Browser->setOpenExternalLinks(true);
        layout->addWidget(Browser);
        resize(560, 480);
    }
    QTextBrowser* Browser = nullptr;
};

QPointer<HelpWindow>& Window() {
    static QPointer<HelpWindow> window;
    return window;
}

} // namespace

void SetHelpFile(const QString& path) {
    FileName() = path;
}

QString HelpFile() {
    return FileName();
}

void ShowHelpTopic(QWidget* parent, const QString& topic) {
    if (Handler()) {
        Handler()(topic);
        return;
    }
    const QFileInfo file(FileName());
    if (!file.isFile() || !file.isReadable()) {
        MessageRequest request;
        request.caption = QStringLiteral("Warning");
        request.text = QStringLiteral("The help file %1 cannot be opened.")
                           .arg(QDir::toNativeSeparators(FileName()));
        request.icon = MsgIcon::Warning;
        request.beep = true;
        ShowMessage(parent, request);
        return;
    }
    if (Window().isNull()) {
        Window() = new HelpWindow;
    }
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    url.setFragment(topic);
    Window()->Browser->setSource(url);
    Window()->Browser->scrollToAnchor(topic);
    Window()->show();
    Window()->raise();
    Window()->activateWindow();
}

void SetHelpHandlerForTesting(HelpHandler handler) {
    Handler() = std::move(handler);
}

} // namespace veltora
