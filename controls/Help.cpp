#include "controls/Help.h"

#include "controls/MessageBox.h"

#include <QDialog>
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

// One help window for the whole run, brought forward again for every topic.
class HelpForm : public QWidget {
public:
    HelpForm() {
        setObjectName(QStringLiteral("HelpWindow"));
        setWindowTitle(QStringLiteral("Veltora Help"));
        setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        Browser = new QTextBrowser(this);
        Browser->setObjectName(QStringLiteral("HelpBrowser"));
        Browser->setOpenExternalLinks(true);
        layout->addWidget(Browser);
        resize(600, 520);
    }

    // A window blocked by a modal dialog cannot be read or closed, so while a dialog asks for
    // help the window is the dialog's; when the dialog closes it becomes a window of its own.
    void BelongTo(QDialog* dialog) {
        if (parentWidget() == dialog) {
            return;
        }
        QObject::disconnect(dialogFinished_);
        MoveTo(dialog);
        if (dialog != nullptr) {
            dialogFinished_ = QObject::connect(dialog, &QDialog::finished, this, [this] {
                const bool shown = isVisible();
                MoveTo(nullptr);
                if (shown) {
                    show();
                }
            });
        }
    }

    QTextBrowser* Browser = nullptr;

private:
    void MoveTo(QWidget* parent) {
        const QRect place = geometry();
        setParent(parent, Qt::Window);
        setGeometry(place);
    }

    QMetaObject::Connection dialogFinished_;
};

QPointer<HelpForm>& Window() {
    static QPointer<HelpForm> window;
    return window;
}

} // namespace

QStringList HelpTopics() {
    using namespace HelpTopic;
    return {Welcome,
            TuningTheConfiguration,
            TuningRadioFrequency,
            SetSignalStrenght,
            TheOrganizer,
            TheScanner,
            VolumeControls,
            Scripting,
            EditPresets,
            SleepFunction,
            TheAlarmFunction};
}

void SetHelpFile(const QString& path) {
    FileName() = path;
}

QString HelpFile() {
    return FileName();
}

QWidget* HelpWindow() {
    return Window().data();
}

void ShowHelpTopic(QWidget* parent, const QString& topic) {
    if (Handler()) {
        Handler()(topic);
        return;
    }
    const QFileInfo file(FileName());
    if (!file.isFile() || !file.isReadable()) {
        ShowWarning(parent,
                    QStringLiteral("The help file %1 cannot be opened.")
                        .arg(QDir::toNativeSeparators(FileName())),
                    MsgIcon::Warning, true);
        return;
    }
    if (Window().isNull()) {
        Window() = new HelpForm;
    }
    HelpForm* window = Window();
    window->BelongTo(parent != nullptr ? qobject_cast<QDialog*>(parent->window()) : nullptr);
    window->show(); // laid out first, so that the anchor scrolls to its real place
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    url.setFragment(topic);
    window->Browser->setSource(url);
    window->Browser->scrollToAnchor(topic);
    window->raise();
    window->activateWindow();
}

void SetHelpHandlerForTesting(HelpHandler handler) {
    Handler() = std::move(handler);
}

} // namespace veltora
