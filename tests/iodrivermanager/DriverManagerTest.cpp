/*
 * Tests the I/O device driver manager window (tdDriverManager) against in-memory fakes for the
 * port-access service, the ports and the sleeper. The fixture pins the OS version query, collects
 * every message box the window asks for and answers each with a chosen button. Each test sets the
 * fake service's state or error codes, builds the window, presses its buttons and checks the
 * status text and colour, which buttons are enabled, the calls the service got and the messages
 * shown. The speaker test decodes the bytes written to the ports, and the sleeper's callback lets
 * a test inspect or act on the window in the middle of a step.
 */
#include "DriverManagerFakes.h"

#include "controls/MessageBox.h"
#include "iodrivermanager/DriverManager.h"
#include "platform/VersionQuery.h"
#include "support/PlatformTexts.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace veltora::test {
namespace {

using State = FakePortAccessService::State;

// The three texts the Status label shows for a service that is not installed, running, or stopped.
constexpr const char* kNotInstalled = "Veltora's CAP_SYS_RAWIO is not set";
constexpr const char* kStarted = "Veltora's CAP_SYS_RAWIO is set and effective";
constexpr const char* kStopped = "Veltora's CAP_SYS_RAWIO is set but not effective";

class DriverManagerTest : public ::testing::Test {
protected:
    // The version NT 6 passes the window's system check, so Create opens unless a test changes the
    // version or the manager error. Each message request is recorded, and the handler returns
    // `answer` as the button pressed.
    void SetUp() override {
        SetOsVersionQueryForTesting([] { return OsVersion{kPlatformNT, 6}; });
        SetMessageHandlerForTesting([this](const MessageRequest& request) {
            messages.push_back(request);
            return answer;
        });
    }
    // Empty functions reset both hooks, so no later test reaches a handler that holds this
    // fixture's `this` after it is gone.
    void TearDown() override {
        SetMessageHandlerForTesting({});
        SetOsVersionQueryForTesting({});
    }

    // The fake's state is set before Create, so the window reads it at creation. Create returns
    // null when it refuses to open (an unsupported system or a manager error), and then nothing is
    // shown; a test that clicks must get a non-null form.
    std::unique_ptr<tdDriverManager> Make(State state) {
        service.state = state;
        auto form = tdDriverManager::Create({service, ports, sleeper});
        if (form) {
            form->show();
        }
        return form;
    }

    // Only the message texts, in the order shown, so a test can compare the whole list at once.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const MessageRequest& m : messages) {
            texts.push_back(m.text.toStdString());
        }
        return texts;
    }

    // The fakes outlive every window a test makes; tests that loop reset the fields they depend on
    // (calls, errors, waits, ports) before each case.
    FakePortAccessService service;
    SpeakerPortEmulator ports;
    StepSleeper sleeper;
    std::vector<MessageRequest> messages;
    // The button every message returns; a test may change it before pressing.
    int answer = mbOK;
};

// Installed means Install is disabled while Uninstall and GO! are enabled; not installed is the
// reverse.
void ExpectShows(const tdDriverManager& form, const char* text, QColor colour, bool installed) {
    EXPECT_EQ(form.Status->text().toStdString(), text);
    EXPECT_EQ(form.Status->palette().color(QPalette::WindowText), colour);
    EXPECT_EQ(form.btInstall->isEnabled(), !installed);
    EXPECT_EQ(form.btUninstall->isEnabled(), installed);
    EXPECT_EQ(form.btGo->isEnabled(), installed);
}

TEST_F(DriverManagerTest, ProgramEndsOnAnUnsupportedSystemOrWithoutTheManager) {
    struct Case {
        const char* name;
        std::optional<OsVersion> version;
        int managerError;
        const char* message; // nullptr: the window opens
    };
    const char* const unsupported = "Sorry, This utility can run only under Linux 4.0 or later, "
                                    "as root, with a kernel that allows I/O port access";
    // A failed query counts as unsupported, just as the 95 family and kernel 3 do; EPERM from
    // OpenManager gets its own message about root; kernel 4 is the lowest version that opens.
    const Case cases[] = {
        {"95 family", OsVersion{kPlatform95, 4}, 0, unsupported},
        {"kernel 3", OsVersion{kPlatformNT, 3}, 0, unsupported},
        {"query fails", std::nullopt, 0, unsupported},
        {"not root", OsVersion{kPlatformNT, 6}, EPERM,
         "I can't change the capabilities of Veltora: run this utility as root"},
        {"kernel 4 as root", OsVersion{kPlatformNT, 4}, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // The lambda keeps a reference to c, an element of `cases`, which lives until the end of
        // the test; TearDown replaces the query before then.
        SetOsVersionQueryForTesting([&c] { return c.version; });
        service.managerError = c.managerError;
        auto form = Make(State::NotInstalled);
        if (c.message == nullptr) {
            EXPECT_NE(form, nullptr);
            EXPECT_TRUE(messages.empty());
            continue;
        }
        EXPECT_EQ(form, nullptr);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text.toStdString(), c.message);
        EXPECT_EQ(messages[0].caption, "Warning!");
        EXPECT_EQ(messages[0].icon, MsgIcon::Error);
    }
}

TEST_F(DriverManagerTest, StatusShowsEachServiceState) {
    struct Case {
        State state;
        const char* text;
        QColor colour;
        bool installed;
    };
    // Red for not installed, green for running, dark red for stopped.
    const Case cases[] = {
        {State::NotInstalled, kNotInstalled, QColor(255, 0, 0), false},
        {State::Running, kStarted, QColor(0, 128, 0), true},
        {State::Stopped, kStopped, QColor(128, 0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto form = Make(c.state);
        ASSERT_NE(form, nullptr);
        ExpectShows(*form, c.text, c.colour, c.installed);
        // The label's background is white in every state.
        EXPECT_EQ(form->Status->palette().color(QPalette::Window), QColor(Qt::white));
    }
}

// The design sizes were made for a narrower font: whatever font this system has, no text is cut.
TEST_F(DriverManagerTest, EveryTextFitsItsControl) {
    for (State state : {State::NotInstalled, State::Running, State::Stopped}) {
        auto form = Make(state);
        const QFontMetrics status(form->Status->font());
        EXPECT_LE(status.horizontalAdvance(form->Status->text()),
                  form->Status->contentsRect().width())
            << form->Status->text().toStdString();
        for (const QToolButton* button : {form->btInstall, form->btUninstall, form->btGo}) {
            // The test is strict for buttons: the text must be narrower than the button, while the
            // label's text may fill its contents rect exactly.
            EXPECT_LT(QFontMetrics(button->font()).horizontalAdvance(button->text()),
                      button->width())
                << button->text().toStdString();
        }
        // The gTest group box must end inside the window; the width has a lower bound and the
        // height is fixed at 117.
        EXPECT_LE(form->gTest->geometry().right(), form->width() - 1);
        EXPECT_GE(form->width(), 386);
        EXPECT_EQ(form->height(), 117);
    }
}

TEST_F(DriverManagerTest, InstallStartsTheServiceOrKeepsItInstalledAndStopped) {
    struct Case {
        const char* name;
        int createError;
        int startError;
        const char* message;
        State after;
        std::vector<std::string> calls;
    };
    // A create error stops before start is called and leaves nothing installed. A start error
    // leaves the service installed but stopped, and the window shows it as installed.
    // kFileOpenForWriting and EMLINK from Create each have their own message.
    const Case cases[] = {
        {"installs and starts", 0, 0, nullptr, State::Running, {"create", "start"}},
        {"cannot create",
         EPERM,
         0,
         "I can't install the I/O device manager",
         State::NotInstalled,
         {"create"}},
        {"cannot start",
         0,
         EIO,
         "I can't start the I/O device manager",
         State::Stopped,
         {"create", "start"}},
        {"a program writes the file",
         kFileOpenForWriting,
         0,
         "veltora is open for writing in a program: nothing was changed. End that program and "
         "press \"Install and start\" again.",
         State::NotInstalled,
         {"create"}},
        {"the file has two names",
         EMLINK,
         0,
         "veltora has more than one name (hard links), and each would get CAP_SYS_RAWIO: nothing "
         "was changed. Remove its other names and press \"Install and start\" again, or give "
         "veltora a file of its own (copy it, and rename the copy to veltora) and start "
         "IoDriverManager again.",
         State::NotInstalled,
         {"create"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        service.calls.clear();
        service.createError = c.createError;
        service.startError = c.startError;
        auto form = Make(State::NotInstalled);
        form->btInstall->click();
        EXPECT_EQ(service.calls, c.calls);
        EXPECT_EQ(service.state, c.after);
        if (c.message == nullptr) {
            EXPECT_TRUE(messages.empty());
            ExpectShows(*form, kStarted, QColor(0, 128, 0), true);
        } else {
            EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
            if (c.after == State::Stopped) {
                ExpectShows(*form, kStopped, QColor(128, 0, 0), true);
            } else {
                ExpectShows(*form, kNotInstalled, QColor(255, 0, 0), false);
            }
        }
    }

    // The service that did not start is removed by Uninstall.
    answer = mbNo;
    auto form = Make(State::Stopped);
    form->btUninstall->click();
    EXPECT_EQ(service.state, State::NotInstalled);
    ExpectShows(*form, kNotInstalled, QColor(255, 0, 0), false);
}

// The capability goes with the uninstall; nothing is left for a reboot to do.
TEST_F(DriverManagerTest, UninstallSaysTheAccessIsGoneAtOnce) {
    for (const State state : {State::Running, State::Stopped}) {
        messages.clear();
        auto form = Make(state);
        // The query count is taken after creation, so any Query made by the click would show up as
        // a difference.
        const int queries = service.queries;
        form->btUninstall->click();

        EXPECT_EQ(service.state, State::NotInstalled);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text,
                  "The port access (CAP_SYS_RAWIO) of Veltora is removed at once. A Veltora that "
                  "is running keeps its access until it is started again.");
        EXPECT_EQ(messages[0].buttons, mbOK);
        EXPECT_EQ(messages[0].icon, MsgIcon::None);
        EXPECT_EQ(messages[0].caption, "IoDriverManager");
        ExpectShows(*form, kNotInstalled, QColor(255, 0, 0), false);
        EXPECT_EQ(service.queries, queries) << "the state is shown without asking the service";
    }
}

// The caption names the system it runs on; no text of the window or its messages speaks of
// Windows.
TEST_F(DriverManagerTest, ItsTextsNameLinux) {
    auto form = Make(State::Running);
    EXPECT_EQ(form->windowTitle(), "I/O device driver manager for Linux");
    EXPECT_EQ(WindowsTexts(*form), QStringList());
    // Three messages in all: the uninstall notice, the unsupported-system refusal (that Make
    // returns null and is discarded), and the not-root refusal.
    form->btUninstall->click();
    SetOsVersionQueryForTesting([] { return OsVersion{kPlatform95, 4}; });
    Make(State::NotInstalled);
    SetOsVersionQueryForTesting([] { return OsVersion{kPlatformNT, 6}; });
    service.managerError = EPERM;
    Make(State::NotInstalled);
    ASSERT_EQ(messages.size(), 3u);
    for (const MessageRequest& m : messages) {
        EXPECT_FALSE(NamesWindows(m.text)) << m.text.toStdString();
    }
}

// The tuner's name leads to another file than the one checked at start: whatever is pressed,
// the window says so and changes nothing, and it shows that state instead of the file's.
TEST_F(DriverManagerTest, AReplacedTunerIsLeftAloneAndSaidSo) {
    const char* const replaced = "veltora is no longer the file that IoDriverManager checked at "
                                 "its start (it was moved or replaced): nothing was changed. "
                                 "Start IoDriverManager again.";
    // The replaced state disables all three buttons, whatever the service's own state is.
    const auto showsReplaced = [](const tdDriverManager& form) {
        EXPECT_EQ(form.Status->text(), "veltora is not the file checked at start");
        EXPECT_EQ(form.Status->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        EXPECT_FALSE(form.btInstall->isEnabled());
        EXPECT_FALSE(form.btUninstall->isEnabled());
        EXPECT_FALSE(form.btGo->isEnabled());
    };
    // Here the fake reports the replacement from the first Query, so the window shows that state
    // at creation.
    service.replaced = true;
    showsReplaced(*Make(State::Running));

    struct Press {
        const char* name;
        State state;
        void (tdDriverManager::*click)();
    };
    const Press presses[] = {
        {"install", State::NotInstalled, &tdDriverManager::btInstallClick},
        {"uninstall", State::Running, &tdDriverManager::btUninstallClick},
        {"test", State::Running, &tdDriverManager::btGoClick},
    };
    for (const Press& press : presses) {
        SCOPED_TRACE(press.name);
        // The window is built while the file is still in place, so the button being pressed is
        // enabled; install starts from NotInstalled and uninstall and test start from Running. The
        // slot is then called directly through the member pointer.
        service.replaced = false;
        auto form = Make(press.state);
        messages.clear();
        service.replaced = true; // moved away while the window was up
        (form.get()->*press.click)();
        EXPECT_EQ(Texts(), std::vector<std::string>{replaced});
        // Nothing changed the service state, and no port grant was left open.
        EXPECT_EQ(service.state, press.state);
        EXPECT_FALSE(service.deviceOpen);
        showsReplaced(*form);
    }
}

TEST_F(DriverManagerTest, FailedUninstallKeepsTheShownState) {
    service.deleteError = EPERM;
    auto form = Make(State::Stopped);
    // The fake now runs while the window still shows it stopped; after the failed delete, the
    // window keeps showing stopped without querying again.
    service.state = State::Running; // changed behind the window's back
    form->btUninstall->click();
    EXPECT_EQ(Texts(), std::vector<std::string>{"I can't remove the I/O device manager"});
    ExpectShows(*form, kStopped, QColor(128, 0, 0), true);
}

TEST_F(DriverManagerTest, TestPlaysTwentyTonesThroughTheSpeaker) {
    auto form = Make(State::Running);
    struct Seen {
        int progress;
        bool sounds;
        double hz;
        bool deviceOpen;
    };
    std::vector<Seen> seen;
    // Called at each wait, this records what holds in the middle of a step: progress, speaker,
    // tone, and whether the grant is open.
    sleeper.onSleep = [&] {
        seen.push_back(
            {form->Progress->value(), ports.SpeakerSounds(), ports.ToneHz(), service.deviceOpen});
    };
    form->btGo->click();

    // The tones climb from 250 to 2500 Hz in steps of 250, then come back down. The tolerance
    // allows for the integer divisor: 1193180 / 250 = 4772.72 loads as 4772, which gives about
    // 250.04 Hz.
    const double tones[] = {250,  500,  750,  1000, 1250, 1500, 1750, 2000, 2250, 2500,
                            2500, 2250, 2000, 1750, 1500, 1250, 1000, 750,  500,  250};
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(seen[i].progress, i + 1);
        EXPECT_TRUE(seen[i].sounds);
        EXPECT_NEAR(seen[i].hz, tones[i], tones[i] * 0.003);
        EXPECT_TRUE(seen[i].deviceOpen);
    }
    // One wait per step, 300 ms each.
    EXPECT_EQ(sleeper.waits, std::vector<int>(20, 300));

    // The exact bytes of the first step: gate on, counter 2 loaded with 4772, gate off.
    using W = std::pair<std::uint16_t, std::uint8_t>;
    // Each step makes five writes: gate on, control word, two counter bytes, gate off.
    ASSERT_EQ(ports.writes.size(), 20u * 5u);
    const std::vector<W> first(ports.writes.begin(), ports.writes.begin() + 5);
    // 0x33 is 0x30 with bits 0 and 1 set (speaker on); 0xB6 selects counter 2, low byte then high
    // byte, mode 3; 0x12A4 = 4772. The sound is on during the wait, so the wait falls between the
    // counter load and the gate-off write.
    EXPECT_EQ(first, (std::vector<W>{
                         {0x61, 0x33}, {0x43, 0xB6}, {0x42, 0xA4}, {0x42, 0x12}, {0x61, 0x30}}));
    EXPECT_EQ(ports.writes.back(), (W{0x61, 0x30}));

    EXPECT_FALSE(ports.SpeakerSounds());
    EXPECT_EQ(ports.Gate(), 0x30) << "the other bits of port 0x61 are kept";
    EXPECT_FALSE(service.deviceOpen);
    // A value below the minimum is the reset state of the bar.
    EXPECT_LT(form->Progress->value(), form->Progress->minimum()) << "the bar is empty again";
    EXPECT_TRUE(form->btGo->isEnabled());
    EXPECT_FALSE(form->IsBusy());
    EXPECT_TRUE(messages.empty());
}

// GO! says why the ports cannot be had: the capability is not in force, or the kernel refuses
// port access to every program (as many virtual machines and containers do).
TEST_F(DriverManagerTest, TestNeedsTheRunningServiceAndTheKernelsPortAccess) {
    struct Case {
        State state;
        int deviceError;
        std::string text;
    } const cases[] = {
        {State::Stopped, 0,
         "I can't test the port access: Veltora's CAP_SYS_RAWIO is not effective"},
        {State::Running, EPERM,
         "The kernel refuses access to the I/O ports (ioperm: " +
             std::string(std::strerror(EPERM)) +
             "), as many virtual machines and containers do: the radio cards on I/O ports can't "
             "work on this machine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        messages.clear();
        service.deviceError = c.deviceError;
        auto form = Make(c.state);
        ASSERT_TRUE(form->btGo->isEnabled());
        form->btGo->click();
        EXPECT_EQ(Texts(), std::vector<std::string>{c.text});
        // Neither refusal writes a port, waits, or leaves a grant open, and GO! is enabled again.
        EXPECT_TRUE(ports.writes.empty());
        EXPECT_TRUE(sleeper.waits.empty());
        EXPECT_FALSE(service.deviceOpen);
        EXPECT_TRUE(form->btGo->isEnabled());
        EXPECT_FALSE(form->IsBusy());
    }
}

TEST_F(DriverManagerTest, RefusedPortEndsTheTestSilencedAndReleased) {
    struct Case {
        const char* name;
        std::set<std::uint16_t> refused;
        std::optional<std::pair<std::uint16_t, int>> refuseWrite;
        int waits;
    };
    // The counter port takes two writes per step, so write indexes 0 to 7 belong to steps 1 to 4,
    // and all four of their waits happen. A refused 0x43 or 0x61 fails the first step before any
    // wait.
    const Case cases[] = {
        // Step 5's first counter byte: the speaker is already on and must go off again.
        {"counter refused mid-test", {}, std::pair<std::uint16_t, int>{0x42, 8}, 4},
        {"control word refused", {0x43}, std::nullopt, 0},
        {"speaker port refused", {0x61}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        sleeper.waits.clear();
        // A fresh emulator resets the gate, the divisor and the per-port write counts that
        // refuseWrite indexes into.
        ports = SpeakerPortEmulator{};
        ports.refusedPorts = c.refused;
        ports.refuseWrite = c.refuseWrite;
        auto form = Make(State::Running);
        form->btGo->click();

        EXPECT_EQ(Texts(), std::vector<std::string>{"I can't execute the test"});
        EXPECT_EQ(static_cast<int>(sleeper.waits.size()), c.waits);
        // After every refusal the speaker is left off and the grant is given back.
        EXPECT_FALSE(ports.SpeakerSounds());
        EXPECT_FALSE(service.deviceOpen) << "the port grant is given back";
        EXPECT_TRUE(form->btGo->isEnabled());
        EXPECT_FALSE(form->IsBusy());
    }
}

TEST_F(DriverManagerTest, BusyTestBlocksInstallUninstallAndClosing) {
    auto form = Make(State::Running);
    bool tried = false;
    sleeper.onSleep = [&] {
        // The guard acts once, at the third wait; the nested btGoClick must not start another run,
        // which the final count of 20 waits confirms.
        if (tried || sleeper.waits.size() != 3) {
            return;
        }
        tried = true;
        EXPECT_TRUE(form->IsBusy());
        EXPECT_FALSE(form->btGo->isEnabled());
        form->btInstallClick();
        form->btUninstallClick();
        form->btGoClick();
        // close() returns false while the test runs, so the window stays open.
        EXPECT_FALSE(form->close());
    };
    form->btGo->click();
    EXPECT_TRUE(tried);
    EXPECT_TRUE(service.calls.empty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(sleeper.waits.size(), 20u) << "the test ran once, to its end";
    EXPECT_TRUE(form->isVisible());

    // Once the test has ended, closing is allowed again.
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->isVisible());
}

} // namespace
} // namespace veltora::test
