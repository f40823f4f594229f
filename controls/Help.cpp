#include "controls/Help.h"

#include "controls/MessageBox.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMargins>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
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

// The frame the window manager put around a shown window; none where it has not put one yet.
QMargins FrameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(),
            frame.right() - client.right(), frame.bottom() - client.bottom()};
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

    // The first place of the window: over the window that asked for help, as a dialog opens
    // over its owner, and all of it, frame and title bar included, on that window's screen,
    // made smaller where the screen is. Until the window manager has put its frame around the
    // shown window, the asking window's frame stands in for it.
    void PlaceOver(const QWidget* opener) {
        const QWidget* over = opener != nullptr ? opener->window() : nullptr;
        const QScreen* screen = over != nullptr ? over->screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr) {
            return;
        }
        const QRect free = screen->availableGeometry();
        FitInto(free, over != nullptr ? FrameOf(*over) : QMargins(),
                over != nullptr && over->isVisible() ? over->frameGeometry().center()
                                                     : free.center());
        placed_ = true;
        frameGuessed_ = true;
    }
    bool Placed() const { return placed_; }

    QTextBrowser* Browser = nullptr;

protected:
    // Once the window manager has framed the window, a frame that differs from the guess (a
    // window that can be resized has a border of its own) is fitted onto the screen again.
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        const QMargins frame = FrameOf(*this);
        if (!frameGuessed_ || frame.isNull() || screen() == nullptr) {
            return;
        }
        frameGuessed_ = false;
        const QRect free = screen()->availableGeometry();
        if (!free.contains(frameGeometry())) {
            FitInto(free, frame, frameGeometry().center());
        }
    }

    // A window to read and close: Escape closes it, as it closes a dialog.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // The window and its frame inside the free area, as near to the centre as it goes; the
    // frame's corner is what is placed, so the title bar lies where it is put.
    void FitInto(const QRect& free, const QMargins& frame, QPoint centre) {
        resize(size().boundedTo(free.size().shrunkBy(frame)));
        QRect place(QPoint(), size().grownBy(frame));
        place.moveCenter(centre);
        move(qBound(free.left(), place.left(), free.right() + 1 - place.width()),
             qBound(free.top(), place.top(), free.bottom() + 1 - place.height()));
    }

    // A window that has its place keeps it; one not yet placed gets its place when shown.
    void MoveTo(QWidget* parent) {
        const QRect place = geometry();
        setParent(parent, Qt::Window);
        if (placed_) {
            setGeometry(place);
        }
    }

    QMetaObject::Connection dialogFinished_;
    bool placed_ = false;
    bool frameGuessed_ = false; // placed before the window manager's frame was known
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
    if (!window->Placed()) {
        window->PlaceOver(parent);
    }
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
