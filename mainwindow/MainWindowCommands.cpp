// The command surface: menus, keys, the tray, hiding and showing, help, and the close.
#include "mainwindow/MainWindow.h"

#include "controls/DialogLook.h"
#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "controls/ModalBox.h"
#include "controls/TipDlg.h"
#include "controls/Tray95.h"
#include "dialogs/About.h"
#include "dialogs/JumpTo.h"
#include "dialogs/SigStr.h"
#include "mainwindow/Exit.h"
#include "platform/IniFile.h"
#include "platform/SessionEnd.h"
#include "platform/WindowSystem.h"
#include "platform/X11Window.h"
#include "tunerdata/Configuration.h"
#include "tunerdata/KeyCommands.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QWindow>

#include <utility>

namespace veltora {

namespace {

using CommandHandler = void (tdMain::*)();

// The handler of each keyboard command, in key-string order; the reserved position runs none.
constexpr CommandHandler kKeyCommandHandlers[kKeyCommandCount] = {
    &tdMain::Volume_Up,          &tdMain::Volume_Down,
    &tdMain::Volume_0,           &tdMain::Volume_Mixer,
    &tdMain::Volume_Mute,        &tdMain::Actions_TunePrev,
    &tdMain::Actions_TuneNext,
    &tdMain::Actions_StepInc, // step down: the handler names run opposite to their effect
    &tdMain::Actions_StepDec, // step up
    &tdMain::Actions_Sleep,      &tdMain::Actions_Alarm,
    &tdMain::Actions_ScanPrev,   &tdMain::Actions_ScanNext,
    &tdMain::Actions_StopScan,   &tdMain::Stations_EditPresets,
    &tdMain::Options_Settings,   &tdMain::Stations_Organize,
    &tdMain::Actions_Prog,       &tdMain::File_Exit,
    &tdMain::Actions_Jump,       &tdMain::Display_AlwaysOnTop,
    &tdMain::Display_Minimal,    &tdMain::Display_MinTuner,
    &tdMain::Display_MinPresets, &tdMain::Actions_Stereo,
    &tdMain::Display_Complete,   &tdMain::Stations_Clear,
    &tdMain::Stations_ClearAll,  &tdMain::Stations_Memory,
    &tdMain::Stations_Rename,    &tdMain::Help_Topics,
    &tdMain::Help_About,         nullptr,
    &tdMain::File_LoadScript,    &tdMain::File_LoadPresets,
    &tdMain::Display_MinVolBtn,  &tdMain::Display_MinVolBtnPre,
    &tdMain::Stations_Scanner,   &tdMain::Options_SetSignalStrenght,
};

void SetItemEnabled(const QObject& window, const char* name, bool enabled) {
    if (auto* item = window.findChild<QAction*>(QString::fromLatin1(name))) {
        item->setEnabled(enabled);
    }
}

} // namespace

// Watches the window and the controls whose keys are keyboard commands, and the label "Scan". A
// key typed on one of the controls goes on to the window when the control does not take it; it
// runs its command once, on the control.
class CommandEventFilter final : public QObject {
public:
    explicit CommandEventFilter(tdMain& window)
        : QObject(&window)
        , window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (std::exchange(ranOnControl_, nullptr) == key && watched == &window_) {
                break; // the press it was typed as, already run on its control
            }
            window_.KeyPress(watched, key->text());
            // Only once the command is done: a loop it ran (a dialog, a scan) has handled the
            // keys queued meanwhile, this press's release among them.
            if (watched != &window_) {
                ranOnControl_ = key;
            }
            break;
        }
        case QEvent::ShortcutOverride: // the next press is on its way
        case QEvent::KeyRelease:
            ranOnControl_ = nullptr; // a press the control took goes no further
            break;
        case QEvent::MouseButtonDblClick:
            if (watched == window_.LScan) {
                window_.Options_SetSignalStrenght();
            }
            break;
        default:
            break;
        }
        return false; // the key is not consumed: the control has it as well
    }

private:
    tdMain& window_;
    // The press whose command has just run on a control, until it reaches the window.
    const QEvent* ranOnControl_ = nullptr;
};

void tdMain::ConnectCommands() {
    TrayIcon951->SetOptions({toMinimizeToTray, toCloseFormsOnHideApp, toHideTaskBarIconOnShowApp});
    TrayIcon951->OnClick = [this](TTrayIcon95&) { TrayIcon951Click(); };
    TrayIcon951->OnDblClick = [this](TTrayIcon95&) { TrayIcon951DblClick(); };

    const auto bind = [this](std::initializer_list<const char*> names, CommandHandler handler) {
        for (const char* name : names) {
            if (QAction* item = findChild<QAction*>(QString::fromLatin1(name))) {
                connect(item, &QAction::triggered, this, handler);
            }
        }
    };
    bind({"msHelpTopics", "tmHelpTopics"}, &tdMain::Help_Topics);
    bind({"msAbout", "tmAbout"}, &tdMain::Help_About);
    bind({"msJump", "tsmJump"}, &tdMain::Actions_Jump);
    bind({"msSetSignalStrenght", "tsmSetSignalStrenght"}, &tdMain::Options_SetSignalStrenght);
    bind({"tmShow"}, &tdMain::Do_Show);
    bind({"tmHide"}, &tdMain::Do_Hide);
    bind({"amExit"}, &tdMain::amExitClick);
    connect(btJump, &QPushButton::clicked, this, &tdMain::Actions_Jump);

    TOD->OnShutdown = [this](QObject*) { TODShutdown(); };

    auto* filter = new CommandEventFilter(*this);
    installEventFilter(filter);
    LScan->installEventFilter(filter);
    for (QToolButton* button : btRadio) {
        button->installEventFilter(filter);
    }
    for (QSlider* slider : {sFrequency, sStep, sVolume}) {
        slider->installEventFilter(filter);
    }
    // The hidden slider that the preset buttons hand the focus to, where the form has one.
    if (auto* temp = findChild<QSlider*>(QStringLiteral("Temp"))) {
        temp->installEventFilter(filter);
    }
}

void tdMain::KeyPress(QObject*, const QString& text) {
    for (const QChar typed : text) {
        const std::optional<TKeyCommand> command = KeyCommandForChar(typed, KeyboardCommands);
        if (!command) {
            continue;
        }
        if (const CommandHandler handler = kKeyCommandHandlers[*command]) {
            (this->*handler)();
        }
    }
}

void tdMain::SetTrayDoubleClick() {
    TrayDoubleClickInterval = DoubleClick;
}

void tdMain::SetSignalStrengthMenus() {
    SetItemEnabled(*this, "msSetSignalStrenght", RadioCard->Cap.SignalStrength);
    SetItemEnabled(*this, "tsmSetSignalStrenght", RadioCard->Cap.SignalStrength);
}

// ---- help and the dialogs of this concern ----

void tdMain::Help_Topics() {
    ShowHelpTopic(this, HelpTopic::Welcome);
}

void tdMain::Help_About() {
    if (Refuses(Command::About)) {
        return;
    }
    RunDialog(DialogKind::Plain, [this] {
        tdAbout about(this);
        return ExecDialog(about) == QDialog::Accepted;
    });
}

void tdMain::Actions_Jump() {
    if (Refuses(Command::Jump)) {
        return;
    }
    tBand band = bFM;
    double frequency = 0;
    const bool ok = RunDialog(DialogKind::Plain, [&] {
        tdJumpTo jump(*RadioCard, this);
        if (ExecDialog(jump) != QDialog::Accepted) {
            return false;
        }
        band = jump.Band;
        frequency = jump.Frequency;
        return true;
    });
    if (ok) {
        TuneTo(band, false, frequency);
    }
}

void tdMain::Options_SetSignalStrenght() {
    if (!RadioCard->Cap.SignalStrength || RadioCard->Band() == bAM) {
        return;
    }
    RunDialog(DialogKind::Plain, [this] {
        tdSigStr threshold(this);
        threshold.SetStrength(CheckIfTunedST);
        if (ExecDialog(threshold) != QDialog::Accepted) {
            return false;
        }
        CheckIfTunedST = threshold.Strength;
        return true;
    });
}

// ---- the tray and hiding ----

void tdMain::TrayIcon951Click() {
    // During a dialog the click only brings the dialog back, which may have gone with the
    // window: its menu then offers only "Exit".
    if (InDialog) {
        BringBackOpenDialog();
        return;
    }
    // With no volume line the card mutes nowhere: the indicators would say muted while the
    // radio plays on.
    if (RadioCard->VolumeLine() == vlNone) {
        return;
    }
    Muted = !Muted;
    if (Muted) {
        RadioCard->Mute();
    } else {
        RadioCard->Unmute();
    }
    ShowMuteState();
}

void tdMain::BringBackOpenDialog() {
    QWidget* top = QApplication::activeModalWidget();
    if (top == nullptr && !OpenDialogs_.isEmpty()) {
        top = OpenDialogs_.constLast();
    }
    // From the window's own dialog up to the one on top; the window itself stays as it is.
    QList<QWidget*> chain;
    for (QWidget* w = top; w != nullptr && w != this;
         w = w->parentWidget() != nullptr ? w->parentWidget()->window() : nullptr) {
        chain.prepend(w);
    }
    for (QWidget* w : chain) {
        if (w->isVisible()) {
            BringToFront(*w);
        }
    }
}

void tdMain::TrayIcon951DblClick() {
    if (InDialog) {
        return;
    }
    if (MainHidden) {
        ShowMainWindow();
    } else {
        HideMainWindow();
    }
}

void tdMain::HideMainWindow() {
    // Minimising the application is what puts the window into the tray.
    TrayApplication& app = TrayApplication::Instance();
    if (app.AppWindowMinimized()) {
        AppMinimize();
    } else {
        app.Minimize();
    }
}

void tdMain::ShowMainWindow() {
    TrayApplication& app = TrayApplication::Instance();
    if (app.AppWindowMinimized()) {
        app.Restore();
    } else {
        AppRestore();
    }
}

void tdMain::Do_Hide() {
    HideMainWindow();
}

void tdMain::Do_Show() {
    ShowMainWindow();
}

void tdMain::AppMinimize() {
    MainHidden = true;
    SetItemEnabled(*this, "tmHide", false);
    SetItemEnabled(*this, "tmShow", true);
    // The tray brings a hidden window back. With no tray icon shown the window is iconified
    // instead (or stays so, minimised by the window manager) and stays in the window manager's
    // list, where the user finds it again; the hide for a dialog brings the window back itself.
    if (TrayIcon951->InNotificationArea() || (InDialog && !isMinimized())) {
        hide();
    } else if (!isMinimized()) {
        showMinimized();
    }
}

void tdMain::AppRestore() {
    MainHidden = false;
    SetItemEnabled(*this, "tmHide", true);
    SetItemEnabled(*this, "tmShow", false);
    // Restored by the window manager after a minimise of the program's own, the window would
    // come back iconified the next time it is shown after a hide.
    if (QWindow* window = windowHandle()) {
        ForgetIconicStart(*window);
    }
    // A window the desktop minimised comes back as a normal window.
    BringToFront(*this);
}

void tdMain::FormResize() {
    LayOutForDisplayMode(); // detached while it lays the window out
}

// ---- the close ----

void tdMain::File_Exit() {
    TakeWayOut();
    StopRequest = true; // a running scan ends
    close();
}

void tdMain::amExitClick() {
    close();
}

void tdMain::FormCloseQuery(bool& canClose) {
    FormResizeAttached_ = false;
    canClose = true;
    // Asked already, while the dialogs were still open.
    const std::optional<int> answered = std::exchange(ExitAnswer_, std::nullopt);
    try {
        if (!SessionEnding) {
            switch (ShutDown) {
            case 0:
                RadioCard->Close();
                break;
            case 2: {
                const int answer = answered ? *answered : AskExitQuestion();
                canClose = answer != tdExit::kNotExit;
                if (answer == tdExit::kNo) {
                    RadioCard->Close();
                }
                break;
            }
            default:
                break; // 1, and any other value: the radio keeps playing
            }
        }
    } catch (...) {
        FormResizeAttached_ = true;
        throw;
    }
    if (!canClose) {
        FormResizeAttached_ = true;
        GiveUpWayOut();
        // The program goes on: the station dialog's re-selection left out for the close runs.
        if (std::exchange(ReselectSkipped_, false)) {
            ReselectAfterStationDialog();
        }
        return;
    }
    // A session end arriving during the question counts too.
    if (SessionEnding) {
        RadioCard->Close();
    }
    FinishClose();
}

void tdMain::FinishClose() {
    CloseDone_ = true;
    try {
        SaveConfiguration();
    } catch (const EIniFileException& error) {
        // Said once; the program still ends, so that a window that cannot be closed never
        // remains. At a session end it goes to standard error; with the display gone there is
        // nothing to beep on either.
        MessageRequest request;
        request.caption = QStringLiteral("Warning");
        request.text = error.Message();
        request.icon = MsgIcon::Warning;
        request.beep = !SessionEnd::Instance().EndsNow();
        ShowMessage(this, request);
    }
}

bool tdMain::AskExitBeforeDialogsClose() {
    if (ShutDown != 2 || SessionEnding || ClosePending_ || ExitAnswer_ || OpenDialogs_.isEmpty()) {
        return true;
    }
    int answer = tdExit::kNotExit;
    try {
        answer = AskExitQuestion();
    } catch (...) {
        AppException(); // nothing was decided: the dialogs go on as before the close
        return false;
    }
    if (answer == tdExit::kNotExit) {
        return false;
    }
    ExitAnswer_ = answer; // the close completes once the dialogs are gone
    return true;
}

int tdMain::AskExitQuestion() {
    // Over a dialog the timers are off already and the tray offers the dialog's "Exit"; the
    // question leaves both as the dialog has them.
    const bool overDialog = InDialog;
    QMenu* const trayMenu = overDialog ? TrayIcon951->PopupMenu() : TrayMenu;
    if (!overDialog) {
        SuspendTimers();
    }
    InDialog = true;
    TrayIcon951->SetPopupMenu(nullptr);
    const bool hideForQuestion = HideMainForm && !MainHidden;
    if (hideForQuestion) {
        HideMainWindow();
    }
    const auto goOn = [this, hideForQuestion, overDialog, trayMenu] {
        if (hideForQuestion) {
            ShowMainWindow();
        }
        TrayIcon951->SetPopupMenu(trayMenu);
        InDialog = overDialog;
        if (!overDialog) {
            ResumeTimers();
        }
    };
    int answer = 0;
    try {
        tdExit question(*this);
        answer = ExecDialog(question);
    } catch (...) {
        goOn(); // nothing was decided: the window goes on as before the close
        throw;
    }
    // "&Yes", "&No" and the close box end the program, the radio as they decided; over a
    // dialog the close still waits for it, which may yet keep the program (an editor's "No").
    if (answer == tdExit::kNotExit || overDialog) {
        goOn();
    }
    return answer;
}

void tdMain::WMQueryEndSession() {
    SessionEnding = true;
    TakeWayOut();
    if (SessionEnd::Instance().EndsNow()) {
        EndSessionNow();
        return;
    }
    // Open dialogs and loops unwind first (the exit question among them), every box inside them
    // ending too; then the close runs without asking.
    if (!DeferCloseForNestedLoops()) {
        EndModalBoxes(true); // a box over the window itself
        close();
    }
}

void tdMain::EndSessionNow() {
    // The program ends as soon as this returns, inside whatever dialog or loop is running: the
    // dialogs are left as they are (their changes unsaved, as a session end rejects them), and
    // the card's station at this moment is saved, as by every way out.
    StopRequest = true;
    if (CloseDone_) {
        return; // the close has saved already; the radio is as it decided
    }
    try {
        RadioCard->Close();
    } catch (...) {
        // The settings are saved all the same.
    }
    FinishClose();
}

void tdMain::WMEndSession() {
    SessionEnding = true;
}

void tdMain::TODShutdown() {
    RadioCard->Close();
}

void tdMain::AppException() {
    QApplication::beep();
}

tdMain::CardStation tdMain::CardNow() const {
    if (!RadioCard->Active) {
        // Nothing the window chose while the card was closed has played.
        CardStation closed = PlayedBeforeClose_.value_or(CardStation{{}, 0, false});
        closed.card.FMStep = RadioCard->Cap.FMStep; // the model's now, as the step is
        return closed;
    }
    return {{RadioCard->Volume(), RadioCard->Band(), RadioCard->Frequency(), RadioCard->Cap.FMStep},
            CurrentPreset,
            true};
}

void tdMain::SaveConfiguration() {
    const CardStation at = WayOut_ ? WayOut_->card : CardNow();
    MainSettings settings = *this;
    settings.CurrentPreset = at.preset;
    veltora::SaveConfiguration(*Ini, settings, PlaceNow(), at.card, at.played);
}

bool tdMain::WindowPlaceKnown() const {
    return env_.windowPlaceKnown ? env_.windowPlaceKnown() : WindowSystemReportsPlaces();
}

WindowPosition tdMain::PlaceNow() const {
    if (!WindowPlaceKnown()) {
        return {0, 0, false};
    }
    return {x(), y()};
}

} // namespace veltora
