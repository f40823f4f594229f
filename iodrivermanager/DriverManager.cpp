/*
 * Runs a window that grants, removes and tests raw port access for Veltora through the
 * ServiceManager it is given. Create checks the OS version and the manager first and returns no
 * window if either check fails. The window shows the current state in a coloured status line, and
 * ShowState enables only the buttons that state allows. Install creates and then starts the
 * service, and Uninstall stops and deletes it. GO! opens the device and sounds the speaker through
 * the port interface at the frequency TestStepFrequency gives for each step, while Busy blocks the
 * other buttons and closing.
 */
#include "iodrivermanager/DriverManager.h"

#include "controls/DialogLook.h"
#include "controls/MessageBox.h"
#include "platform/PortIo.h"
#include "platform/Sleeper.h"
#include "platform/VersionQuery.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace veltora {

namespace {

const QString kWarningCaption = QStringLiteral("Warning!");
const QString kPlainCaption = QStringLiteral("IoDriverManager");

constexpr std::uint8_t kCounter2SquareWave = 0xB6; // counter 2, low then high byte, mode 3
constexpr std::uint8_t kSpeakerGateAndData = 0x03; // bit 0 gates counter 2, bit 1 drives
// SpeakerTone divides this by the wanted frequency to get counter 2's divisor.
constexpr long kTimerClockHz = 1193180;

// There is one row per state: the status text, its colour, and whether the state counts as
// installed, which decides the buttons in ShowState.
struct StateRow {
    const char* text;
    QColor colour;
    bool installed;
};

StateRow RowOf(tServiceState state) {
    switch (state) {
    case tServiceState::ssRunning:
        return {"Veltora's CAP_SYS_RAWIO is set and effective", QColor(0x00, 0x80, 0x00), true};
    case tServiceState::ssStopped:
        return {"Veltora's CAP_SYS_RAWIO is set but not effective", QColor(0x80, 0x00, 0x00), true};
    case tServiceState::ssReplaced:
        return {"veltora is not the file checked at start", QColor(0xFF, 0x00, 0x00), false};
    case tServiceState::ssNotInstalled:
        break;
    }
    // ssNotInstalled, and any value outside the cases above, gets this row.
    return {"Veltora's CAP_SYS_RAWIO is not set", QColor(0xFF, 0x00, 0x00), false};
}

// What the service answers when the test asks for the ports while the capability is not in
// force; any other refusal is the kernel's own (ioperm).
constexpr int kNotInForce = ENODEV;

const QString kReplacedText = QStringLiteral(
    "veltora is no longer the file that IoDriverManager checked at its start (it was moved or "
    "replaced): nothing was changed. Start IoDriverManager again.");

// The Part's own text, unless the file itself is the reason.
QString ChangeFailureText(int error, const char* text) {
    // A replaced file gets the same text as in OpenFailureText, which asks for a restart rather
    // than another press.
    if (error == kFileReplaced) {
        return kReplacedText;
    }
    if (error == kFileOpenForWriting) {
        return QStringLiteral("veltora is open for writing in a program: nothing was changed. "
                              "End that program and press \"Install and start\" again.");
    }
    if (error == EMLINK) {
        return QStringLiteral("veltora has more than one name (hard links), and each would get "
                              "CAP_SYS_RAWIO: nothing was changed. Remove its other names and "
                              "press \"Install and start\" again, or give veltora a file of its "
                              "own (copy it, and rename the copy to veltora) and start "
                              "IoDriverManager again.");
    }
    return QString::fromLatin1(text);
}

QString OpenFailureText(int error) {
    if (error == kFileReplaced) {
        return kReplacedText;
    }
    if (error == kNotInForce) {
        return QStringLiteral("I can't test the port access: Veltora's CAP_SYS_RAWIO is not "
                              "effective");
    }
    return QStringLiteral("The kernel refuses access to the I/O ports (ioperm: %1), as many "
                          "virtual machines and containers do: the radio cards on I/O ports "
                          "can't work on this machine")
        .arg(QString::fromLocal8Bit(std::strerror(error)));
}

void Warn(QWidget* parent, const QString& text) {
    ShowMessage(parent, {kWarningCaption, text, MsgIcon::Error, mbOK});
}

QToolButton* SpeedButton(QWidget* parent, const QString& caption, QRect geometry) {
    auto* button = new QToolButton(parent);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setGeometry(geometry);
    return button;
}

} // namespace

// Both refusals warn without a parent window, since none exists yet, and return null, so the
// caller must check the pointer.
std::unique_ptr<tdDriverManager> tdDriverManager::Create(const DriverManagerPlatform& platform) {
    const std::optional<OsVersion> version = QueryOsVersion();
    // The version must be readable, report kPlatformNT and have a major version above 3; anything
    // else ends here.
    if (!version || version->platformId != kPlatformNT || version->majorVersion <= 3) {
        Warn(nullptr, "Sorry, This utility can run only under Linux 4.0 or later, as root, "
                      "with a kernel that allows I/O port access");
        return nullptr;
    }
    if (platform.service.OpenManager() != 0) {
        Warn(nullptr, "I can't change the capabilities of Veltora: run this utility as root");
        return nullptr;
    }
    std::unique_ptr<tdDriverManager> form(new tdDriverManager(platform));
    form->RefreshStatus();
    return form;
}

tdDriverManager::tdDriverManager(const DriverManagerPlatform& platform)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint)
    , ServiceManager(platform.service)
    , ports_(platform.ports)
    , sleeper_(platform.sleeper) {
    setWindowTitle("I/O device driver manager for Linux");
    setFixedSize(386, 117);

    Status = new QLabel(this);
    Status->setGeometry(0, 0, 386, 35);
    Status->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Status->setAlignment(Qt::AlignCenter);
    Status->setAutoFillBackground(true);
    QFont bold = Status->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    Status->setFont(bold);

    btInstall = SpeedButton(this, "Install and start", {1, 40, 110, 25});
    btUninstall = SpeedButton(this, "Stop and uninstall", {1, 68, 110, 25});

    gTest = new QGroupBox("Test the I/O service", this);
    gTest->setGeometry(114, 35, 272, 59);
    btGo = SpeedButton(gTest, "GO!", {14, 21, 30, 25});
    Progress = new QProgressBar(gTest);
    Progress->setGeometry(53, 24, 207, 20);
    // The range starts at 1 to match the first test step; reset leaves the bar empty until a test
    // runs.
    Progress->setRange(1, kTestSteps);
    Progress->setTextVisible(false);
    Progress->reset();

    // FitTexts runs after every control exists and before centring, so the centred window already
    // has its final width.
    FitTexts();

    connect(btInstall, &QToolButton::clicked, this, &tdDriverManager::btInstallClick);
    connect(btUninstall, &QToolButton::clicked, this, &tdDriverManager::btUninstallClick);
    connect(btGo, &QToolButton::clicked, this, &tdDriverManager::btGoClick);

    CentreOnScreen(*this);
}

tdDriverManager::~tdDriverManager() = default;

// The design sizes suit a narrow system font; where this one needs more room, the window and its
// controls are widened evenly so that no text is clipped.
void tdDriverManager::FitTexts() {
    double scale = 1.0;
    const auto need = [&scale](const QWidget* widget, const QString& text, int margin) {
        const int width = QFontMetrics(widget->font()).horizontalAdvance(text) + margin;
        // Each widget raises the factor to the smallest one that fits its text: a 110 px button
        // whose caption needs 132 px raises scale to 1.2.
        scale = std::max(scale, static_cast<double>(width) / widget->width());
    };
    for (tServiceState state : {tServiceState::ssNotInstalled, tServiceState::ssRunning,
                                tServiceState::ssStopped, tServiceState::ssReplaced}) {
        // Every status text is measured, not just the current one, so a later change of state
        // needs no wider label.
        need(Status, RowOf(state).text, 12);
    }
    for (const QToolButton* button : {btInstall, btUninstall, btGo}) {
        need(button, button->text(), 10);
    }
    need(gTest, gTest->title(), 24);
    if (scale == 1.0) {
        return;
    }
    // Edges are scaled, not widths, so that neighbours still meet and nothing passes the border.
    const auto widen = [scale](int x) { return static_cast<int>(std::lround(x * scale)); };
    for (QWidget* widget :
         std::initializer_list<QWidget*>{Status, btInstall, btUninstall, gTest, btGo, Progress}) {
        const QRect g = widget->geometry();
        const int left = widen(g.x());
        widget->setGeometry(left, g.y(), widen(g.x() + g.width()) - left, g.height());
    }
    setFixedSize(widen(width()), height());
}

// Steps 1 to 10 climb by 250 Hz from 250 to 2500, and step 11 holds 2500. From step 12 the tone
// falls by 250 Hz, so step 12 gives 2250 and step 20 gives 250. A step of 21 or more gives zero or
// less, which SpeakerTone ignores.
int tdDriverManager::TestStepFrequency(int step) {
    if (step <= 10) {
        return 250 * step;
    }
    if (step == 11) {
        return 2500;
    }
    return 250 * (21 - step);
}

int tdDriverManager::CreateDriverService() {
    return ServiceManager.Create();
}

int tdDriverManager::StartDriverService() {
    return ServiceManager.Start();
}

int tdDriverManager::StopDriverService() {
    return ServiceManager.Stop();
}

int tdDriverManager::DeleteDriverService() {
    StopDriverService(); // a stopped service refuses the stop; removing it is what counts
    return ServiceManager.Delete();
}

tServiceState tdDriverManager::QueryDriverService() {
    bool running = false;
    // Any failure to query counts as not installed, except kFileReplaced, which has its own state.
    if (const int error = ServiceManager.Query(&running); error != 0) {
        return error == kFileReplaced ? tServiceState::ssReplaced : tServiceState::ssNotInstalled;
    }
    return running ? tServiceState::ssRunning : tServiceState::ssStopped;
}

int tdDriverManager::OpenDriverDevice() {
    // Closing first releases any handle left from an earlier open before a new one is requested.
    CloseDriverDevice();
    return ServiceManager.OpenDevice(&DeviceHandle);
}

void tdDriverManager::CloseDriverDevice() {
    DeviceHandle.reset();
}

// The capability needs no driver file on Linux: both file operations have nothing to do.
void tdDriverManager::WriteDriverFile() {}

void tdDriverManager::DeleteDriverFile() {}

void tdDriverManager::SpeakerOn() {
    // The read-modify-write keeps the port's other bits and sets only the two in
    // kSpeakerGateAndData; SpeakerOff clears just those two.
    ports_.Out(kSpeakerPort,
               static_cast<std::uint8_t>(ports_.In(kSpeakerPort) | kSpeakerGateAndData));
}

void tdDriverManager::SpeakerOff() {
    ports_.Out(kSpeakerPort,
               static_cast<std::uint8_t>(ports_.In(kSpeakerPort) & ~kSpeakerGateAndData));
}

void tdDriverManager::SpeakerTone(int frequencyHz) {
    // Zero or less would divide by zero below, so such a frequency leaves the counter untouched.
    if (frequencyHz <= 0) {
        return;
    }
    // Integer division truncates: 2500 Hz gives 1193180 / 2500 = 477, sent after the control byte
    // as low byte 0xDD, then high byte 0x01.
    const long divisor = kTimerClockHz / frequencyHz;
    ports_.Out(kTimerControlPort, kCounter2SquareWave);
    ports_.Out(kTimerCounter2Port, static_cast<std::uint8_t>(divisor & 0xFF));
    ports_.Out(kTimerCounter2Port, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
}

void tdDriverManager::ShowState(tServiceState state) {
    const StateRow row = RowOf(state);
    Status->setText(row.text);
    QPalette palette = Status->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, row.colour);
    Status->setPalette(palette);
    // A replaced file is left alone: every button waits for a new start.
    const bool acts = state != tServiceState::ssReplaced;
    // Installed states allow Uninstall and GO!, the others only Install; ssReplaced disables all
    // three.
    btInstall->setEnabled(acts && !row.installed);
    btUninstall->setEnabled(acts && row.installed);
    btGo->setEnabled(acts && row.installed);
}

void tdDriverManager::RefreshStatus() {
    ShowState(QueryDriverService());
}

void tdDriverManager::btInstallClick() {
    if (Busy) {
        return;
    }
    WriteDriverFile();
    // Start is tried only after Create succeeds; either way the status is read back from the
    // service below.
    if (const int error = CreateDriverService(); error != 0) {
        Warn(this, ChangeFailureText(error, "I can't install the I/O device manager"));
    } else if (const int started = StartDriverService(); started != 0) {
        // The service stays installed and stopped: Uninstall removes it.
        Warn(this, ChangeFailureText(started, "I can't start the I/O device manager"));
    }
    RefreshStatus();
}

void tdDriverManager::btUninstallClick() {
    if (Busy) {
        return;
    }
    // On failure the window keeps its shown state, unless the file was replaced, in which case the
    // status is read again.
    if (const int error = DeleteDriverService(); error != 0) {
        Warn(this, ChangeFailureText(error, "I can't remove the I/O device manager"));
        if (error == kFileReplaced) {
            RefreshStatus();
        }
        return;
    }
    DeleteDriverFile();
    // A file capability needs no reboot to go; only a process that already holds it keeps it.
    ShowMessage(this, {kPlainCaption,
                       "The port access (CAP_SYS_RAWIO) of Veltora is removed at once. A Veltora "
                       "that is running keeps its access until it is started again.",
                       MsgIcon::None, mbOK});
    // The state is set directly rather than queried, because the delete has just succeeded.
    ShowState(tServiceState::ssNotInstalled);
}

void tdDriverManager::btGoClick() {
    if (Busy) {
        return;
    }
    if (const int error = OpenDriverDevice(); error != 0) {
        Warn(this, OpenFailureText(error));
        if (error == kFileReplaced) {
            RefreshStatus();
        }
        return;
    }
    // Busy is needed because processEvents inside the loop lets clicks and close requests through;
    // each handler and closeEvent checks it and does nothing while the test runs.
    btGo->setEnabled(false);
    Busy = true;
    try {
        for (int step = 1; step <= kTestSteps; ++step) {
            // Letting events run at each step repaints the progress bar and keeps the window
            // answering between the sleeps.
            QCoreApplication::processEvents();
            Progress->setValue(step);
            SpeakerOn();
            SpeakerTone(TestStepFrequency(step));
            sleeper_.Sleep(kTestStepMs);
            SpeakerOff();
        }
        // On success the grant is given back and the bar is emptied; the catch below gives the
        // grant back without resetting the bar.
        CloseDriverDevice();
        Progress->reset();
    } catch (...) {
        // Silence the speaker if the ports still answer, and give the grant back either way.
        try {
            SpeakerOff();
        } catch (...) {
        }
        CloseDriverDevice();
        Warn(this, "I can't execute the test");
    }
    // This runs on both paths, so GO! and the other handlers work again after a failed test too.
    btGo->setEnabled(true);
    Busy = false;
}

void tdDriverManager::closeEvent(QCloseEvent* event) {
    // An ignored close keeps the window open, so the test loop does not outlive the window's
    // controls.
    if (Busy) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace veltora
