// The protocol every modal dialog of the window runs under, and the bookkeeping of the nested
// loops that a close has to wait for.
#include "mainwindow/MainWindow.h"

#include "controls/DialogLook.h"
#include "controls/ModalBox.h"
#include "controls/Tray95.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace veltora {

namespace {

// Undoes the steps of the protocol that have run, in reverse, also when an exception passes.
class ScopeExit {
public:
    explicit ScopeExit(std::function<void()> f)
        : f_(std::move(f)) {}
    ~ScopeExit() { Run(); }
    // Runs it now instead of at the end of the scope.
    void Run() {
        if (f_) {
            std::function<void()> f = std::move(f_);
            f_ = nullptr;
            f();
        }
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    std::function<void()> f_;
};

} // namespace

TRadioCard& tdMain::Host::RadioCard() {
    return *window_.RadioCard;
}

bool tdMain::Host::StopRequest() const {
    return window_.StopRequest;
}

void tdMain::Host::SetStopRequest(bool on) {
    window_.StopRequest = on;
}

bool tdMain::Host::ClosePending() const {
    return window_.ClosePending_;
}

bool tdMain::Host::SessionEnding() const {
    return window_.SessionEnding;
}

void tdMain::Host::CancelPendingClose() {
    window_.CancelPendingClose();
}

std::uint8_t& tdMain::Host::CurrentPreset() {
    return window_.CurrentPreset;
}

bool tdMain::Host::Muted() const {
    return window_.Muted;
}

void tdMain::SuspendTimers() {
    const std::array<QTimer*, 4> timers{Clock, Test, Beeper, TSleep};
    for (std::size_t i = 0; i < timers.size(); ++i) {
        SavedTimerStates[i] = timers[i]->isActive();
        timers[i]->stop();
    }
}

void tdMain::ResumeTimers() {
    const std::array<QTimer*, 4> timers{Clock, Test, Beeper, TSleep};
    for (std::size_t i = 0; i < timers.size(); ++i) {
        if (SavedTimerStates[i] && timers[i] == TSleep) {
            StartSleepTimer();
        } else if (SavedTimerStates[i]) {
            timers[i]->start();
        } else {
            timers[i]->stop();
        }
    }
}

bool tdMain::RunDialog(DialogKind kind, const std::function<bool()>& body) {
    SuspendTimers();
    ScopeExit resume([this] { ResumeTimers(); });
    InDialog = true;
    TrayIcon951->SetPopupMenu(TrayMenuAlt);
    ScopeExit trayMenu([this] {
        TrayIcon951->SetPopupMenu(TrayMenu);
        InDialog = false;
    });
    const bool wasHidden = MainHidden;
    // The value before the dialog counts: the settings may change it.
    const bool hideForDialog = HideMainForm && !wasHidden;
    if (hideForDialog) {
        HideMainWindow();
    }
    ScopeExit show([this, hideForDialog] {
        if (hideForDialog) {
            ShowMainWindow();
        }
    });

    const bool station = kind != DialogKind::Plain;
    const bool alarmWas = AlarmOn;
    const bool sleepWas = SleepOn;
    const bool sleepTimerWas = SavedTimerStates[3];
    if (station) {
        AlarmOn = false;
        SleepOn = false;
        SavedTimerStates[3] = false;
    }
    ScopeExit stationState([this, station, alarmWas, sleepWas, sleepTimerWas] {
        if (station) {
            AlarmOn = alarmWas;
            SleepOn = sleepWas;
            SavedTimerStates[3] = sleepTimerWas;
        }
    });

    const bool ok = body();
    if (!station) {
        return ok;
    }
    if (kind == DialogKind::Station || ok) {
        RebuildPresetMenus();
    }
    // The window comes back, the alarm and sleep state and the tray menu too, before the
    // station is selected again; the timers run again last.
    show.Run();
    stationState.Run();
    trayMenu.Run();
    if (kind == DialogKind::Station) {
        RefreshButtonGlyphs(true);
    }
    if (WayOutTaken()) {
        ReselectSkipped_ = true; // the card stays as it plays: that is the station saved
    } else {
        ReselectAfterStationDialog();
    }
    return ok;
}

void tdMain::ReselectAfterStationDialog() {
    SetCurrentPreset(CurrentPreset);
    const bool currentUsed = CurrentPreset != 0 && Favorites[CurrentPreset].Used;
    if (currentUsed) {
        PresetRow = static_cast<std::uint8_t>(PresetRowOf(CurrentPreset));
    }
    // The row shows the table taken back, glyphs and hints, whatever preset is current.
    RefreshRow(PresetRow);
    if (currentUsed) {
        SelectPreset(CurrentPreset, true);
    } else if (CurrentPreset != 0) {
        TuneTo(RadioCard->Band(), false, 0);
        SetCurrentPreset(0);
    } else if (RadioCard->Cap.HasFM) {
        TuneTo(bFM, false, 87.0);
    } else {
        TuneTo(bAM, false, 0.531);
    }
    if (!Muted) {
        RadioCard->Unmute();
    } else {
        // The dialog may have played the card; the window still says muted.
        RadioCard->Mute();
    }
}

int tdMain::ExecDialog(QDialog& dialog, DialogPlace place) {
    // Modal to the window alone: the tray icon's own window stays reachable for its "Exit".
    dialog.setWindowModality(Qt::WindowModal);
    OpenDialogs_.append(&dialog);
    ScopeExit unregister([this, &dialog] {
        OpenDialogs_.removeAll(&dialog);
        CompletePendingClose();
    });
    if (ClosePending_) {
        return QDialog::Rejected;
    }
    if (place == DialogPlace::ScreenCentre) {
        CentreOnScreen(dialog);
    }
    return env_.execDialog ? env_.execDialog(dialog) : dialog.exec();
}

void tdMain::EnterNestedLoop() {
    ++NestedLoops_;
}

void tdMain::LeaveNestedLoop() {
    --NestedLoops_;
    CompletePendingClose();
}

bool tdMain::DeferCloseForNestedLoops() {
    if (NestedLoops_ == 0 && OpenDialogs_.isEmpty()) {
        return false;
    }
    ClosePending_ = true;
    StopRequest = true;
    // The boxes inside them end first, as their close boxes would: nothing is changed. An
    // editor's close question stays for its answer, unless the session is ending.
    EndModalBoxes(SessionEnding);
    // Each dialog unwinds on its own; one running a loop of its own ends it first.
    for (const QPointer<QDialog>& dialog :
         QList<QPointer<QDialog>>(OpenDialogs_.begin(), OpenDialogs_.end())) {
        if (dialog) {
            dialog->reject();
        }
    }
    return true;
}

void tdMain::CancelPendingClose() {
    if (!ClosePending_ || SessionEnding || CloseScheduled_) {
        return;
    }
    ClosePending_ = false;
    ExitAnswer_.reset(); // an exit question answered for it is forgotten with it
    GiveUpWayOut();
}

void tdMain::TakeWayOut() {
    if (WayOut_ || CloseDone_) {
        return;
    }
    WayOut_ = WayOut{CardNow(), StopRequest};
}

void tdMain::GiveUpWayOut() {
    if (!WayOut_) {
        return;
    }
    StopRequest = WayOut_->stopRequest;
    WayOut_.reset();
}

void tdMain::CompletePendingClose() {
    if (!ClosePending_ || CloseScheduled_ || NestedLoops_ != 0 || !OpenDialogs_.isEmpty()) {
        return;
    }
    // After the loops' frames are gone: the close runs from the window's own event loop, once,
    // however many loops have ended (a second close would meet the exit question open).
    CloseScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        CloseScheduled_ = false;
        ClosePending_ = false;
        close();
    });
}

} // namespace veltora
