// Scanning the FM band for the next station, and what refuses while a scan runs.
#include "mainwindow/MainWindow.h"

#include "controls/Glyphs.h"
#include "tunerdata/TunerTypes.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <utility>

namespace veltora {

namespace {

using Command = tdMain::Command;

struct BusyGate {
    Command command;
    bool refused;
};

// While a scan runs, the commands that would change the frequency or open a dialog of their
// own do nothing; the rest stay available. One row per command, in the enumeration's order.
constexpr BusyGate kBusyGates[] = {
    {Command::TuneFine, true},
    {Command::StepButtons, true},
    {Command::StepSlider, true},
    {Command::BandButtons, true},
    {Command::Jump, true},
    {Command::Scan, true},
    {Command::About, true},
    {Command::Organize, true},
    {Command::Settings, true},
    {Command::EditPresets, true},
    {Command::VolumeTo0, true},
    {Command::Alarm, true},
    {Command::Sleep, true},
    {Command::Scripting, true},
    {Command::PresetButton, true},
    // A preset chosen from the menu would tune and be stepped away from at once.
    {Command::PresetMenu, true},
    {Command::PopupMemory, true},
    {Command::PopupClear, true},
    {Command::PopupRename, true},
    {Command::ClearAll, true},
    {Command::MemoryButton, true},
    {Command::ClearButton, true},
    {Command::ClearCurrent, true},
    {Command::Rename, true},
    {Command::LoadPresets, true},
    {Command::LoadScript, true},
    {Command::StopScan, false},
    {Command::Mute, false},
    {Command::VolumeStep, false},
    {Command::VolumeSlider, false},
    {Command::Mixer, false},
    {Command::Stereo, false},
    {Command::Scanner, false},
    {Command::SignalStrength, false},
    {Command::DisplayMode, false},
    {Command::AlwaysOnTop, false},
    {Command::Help, false},
    {Command::HideShow, false},
    {Command::TrayClicks, false},
    {Command::Exit, false}, // asks the scan to stop, then closes
};

constexpr bool EveryCommandInOrder() {
    if (std::size(kBusyGates) != static_cast<std::size_t>(Command::Count)) {
        return false;
    }
    for (std::size_t i = 0; i < std::size(kBusyGates); ++i) {
        if (static_cast<std::size_t>(kBusyGates[i].command) != i) {
            return false;
        }
    }
    return true;
}
static_assert(EveryCommandInOrder(), "one row per command, in the enumeration's order");

// A step that leaves the card where it was (a closed card never moves) waits this long for
// the window's events before the next one.
constexpr int kIdleStepMs = 50;

template <typename F> class AtScopeEnd {
public:
    explicit AtScopeEnd(F f)
        : f_(std::move(f)) {}
    ~AtScopeEnd() { f_(); }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    F f_;
};

bool IsStation(std::uint8_t status) {
    return status >= 1 && status <= 3;
}

} // namespace

bool tdMain::RefusedWhileBusy(Command command) {
    const auto i = static_cast<std::size_t>(command);
    return i < std::size(kBusyGates) && kBusyGates[i].refused;
}

void tdMain::ConnectScanning() {
    btScanPrev->setToolTip(QStringLiteral("Scan previous"));
    btScanNext->setToolTip(QStringLiteral("Scan next"));
    btStopScan->setToolTip(QStringLiteral("Halt scanning"));
    btStopScan->hide();
    icScan->hide();
    connect(btScanPrev, &QToolButton::clicked, this, &tdMain::Actions_ScanPrev);
    connect(btScanNext, &QToolButton::clicked, this, &tdMain::Actions_ScanNext);
    connect(btStopScan, &QToolButton::clicked, this, &tdMain::Actions_StopScan);
    for (QAction* left : {msScanLeft, tsmScanLeft}) {
        connect(left, &QAction::triggered, this, &tdMain::Actions_ScanPrev);
    }
    for (QAction* right : {msScanRight, tsmScanRight}) {
        connect(right, &QAction::triggered, this, &tdMain::Actions_ScanNext);
    }
    for (const char* name : {"msStopScan", "tsmStopScan"}) {
        QAction* stop = MenuItem(name);
        stop->setEnabled(false);
        connect(stop, &QAction::triggered, this, &tdMain::Actions_StopScan);
    }
}

bool tdMain::AtLowerLimit() const {
    return SameFrequency(RadioCard->BandMin(), ShownFrequency());
}

bool tdMain::AtUpperLimit() const {
    return SameFrequency(RadioCard->BandMax(), ShownFrequency());
}

void tdMain::Actions_ScanPrev() {
    Scan(-1);
}

void tdMain::Actions_ScanNext() {
    Scan(+1);
}

void tdMain::Actions_StopScan() {
    if (RadioCard->Band() == bFM) {
        StopRequest = true;
    }
}

void tdMain::OfferOnlyScanStop() {
    btScanPrev->setEnabled(false);
    btScanNext->setEnabled(false);
    for (QAction* item : {msScanLeft, msScanRight, tsmScanLeft, tsmScanRight}) {
        item->setEnabled(false);
    }
    MenuItem("msStopScan")->setEnabled(true);
    MenuItem("tsmStopScan")->setEnabled(true);
}

void tdMain::ProcessScanEvents(bool idle) {
    if (!idle) {
        QCoreApplication::processEvents();
        return;
    }
    QEventLoop pause;
    QTimer::singleShot(kIdleStepMs, &pause, &QEventLoop::quit);
    pause.exec();
}

void tdMain::Scan(int direction) {
    if (RadioCard->Band() != bFM || Refuses(Command::Scan) || ClosePending()) {
        return;
    }
    const bool up = direction > 0;
    const auto atLimit = [this, up] { return up ? AtUpperLimit() : AtLowerLimit(); };
    if (atLimit()) {
        UpdateLimitControls();
        return;
    }

    // A close that arrives meanwhile waits until this loop has unwound.
    EnterNestedLoop();
    const AtScopeEnd leaveLoop([this] { LeaveNestedLoop(); });
    Busy = true;
    const AtScopeEnd cleanUp([this, up] {
        // What the band the card ends on offers: something that ran inside the loop (a
        // script's jump) may have left FM, where nothing is scanned.
        const bool fm = RadioCard->Band() == bFM;
        btScanPrev->setVisible(fm);
        btScanNext->setVisible(fm);
        const bool leftOpen = fm && (up || !AtLowerLimit());
        const bool rightOpen = fm && (!up || !AtUpperLimit());
        btScanPrev->setEnabled(leftOpen);
        msScanLeft->setEnabled(leftOpen);
        tsmScanLeft->setEnabled(leftOpen);
        btScanNext->setEnabled(rightOpen);
        msScanRight->setEnabled(rightOpen);
        tsmScanRight->setEnabled(rightOpen);
        MenuItem("msStopScan")->setEnabled(false);
        MenuItem("tsmStopScan")->setEnabled(false);
        btStopScan->hide();
        icScan->hide();
        Tuned->show();
        // A drag of the detached slider tuned nothing: it shows the card's frequency again.
        ShowSliderFrequency(RadioCard->Band());
        Busy = false;
    });
    // The frequency slider only follows the steps.
    const QSignalBlocker sliderDetached(sFrequency);

    OfferOnlyScanStop();
    btScanPrev->hide();
    btScanNext->hide();
    btStopScan->move(btScanPrev->x(), btStopScan->y()); // where the two scan buttons stand
    btStopScan->show();
    btStopScan->raise();

    QPalette palette = Tuned->palette();
    palette.setColor(QPalette::WindowText, PaletteQColor(DisplayColorIndex(ColorText)));
    Tuned->setPalette(palette);
    Station->setText(QString());
    StationNum->setText(QStringLiteral("??"));
    SetIndicatorPicture(icScan, QStringLiteral("SCAN%1%2").arg(ColorText).arg(up ? 'R' : 'L'));
    icScan->show();
    StopRequest = false;
    LostDuringScan_ = false;
    Tuned->hide();

    bool idle = false;
    while (!atLimit() && !StopRequest && RadioCard->Band() == bFM) {
        ProcessScanEvents(idle);
        // What ran meanwhile may have asked to stop, or to close the window.
        if (StopRequest || ClosePending() || RadioCard->Band() != bFM) {
            break;
        }
        const double before = ShownFrequency();
        const std::uint8_t status = TuneTo(bFM, false, before + direction * TuneStep);
        OfferOnlyScanStop();
        if (IsStation(status) || LostDuringScan_) {
            break;
        }
        // A closed card (its port held) tunes nothing: the station shown steps on slowly.
        idle = !RadioCard->Active || SameFrequency(ShownFrequency(), before);
    }
    if (std::exchange(LostDuringScan_, false)) {
        // The device went away at a step: that step never played. The station shown is the one
        // that did, which the settings' OK or a restart opens the card on; then the user is told.
        if (RadioCard->Frequency() > 0) {
            TuneTo(RadioCard->Band(), false, RadioCard->Frequency());
        }
        QMetaObject::invokeMethod(this, &tdMain::ReportLostPort, Qt::QueuedConnection);
    }
}

} // namespace veltora
