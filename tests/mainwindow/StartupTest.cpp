#include "mainwindow/Startup.h"
#include "mainwindow/StartupNotices.h"
#include "platform/PortIo.h"
#include "platform/SingleInstance.h"
#include "support/PlatformTexts.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace veltora;

namespace {

// A start-up whose answers the test chooses, recording what happened.
struct FakeSystem {
    bool otherCopyRuns = false;
    bool nt = true;
    bool win95 = false;
    bool grant = true;
    bool cardNeedsPorts = false;
    bool throwPrivilege = false;
    bool endInCreation = false;

    QStringList notices;
    bool grantAsked = false;
    bool windowCreated = false;
    bool loopRan = false;

    StartupHooks Hooks() {
        StartupHooks h;
        h.ensureSingleInstance = [this] { return !otherCopyRuns; };
        h.isWindowsNT = [this] { return nt; };
        h.isWindows95 = [this] { return win95; };
        h.openGiveIO = [this] {
            grantAsked = true;
            return grant;
        };
        h.configuredCardNeedsPortIO = [this] { return cardNeedsPorts; };
        h.showNotice = [this](QDialog& d) { notices << d.objectName(); };
        h.createMainWindow = [this]() -> std::unique_ptr<QWidget> {
            if (throwPrivilege) {
                throw EPrivilege();
            }
            if (endInCreation) {
                throw EEndProgram();
            }
            windowCreated = true;
            return std::make_unique<QWidget>();
        };
        h.runEventLoop = [this] {
            loopRan = true;
            return 0;
        };
        return h;
    }
};

} // namespace

TEST(Startup, OutcomesOfTheChecks) {
    struct Case {
        const char* name;
        bool otherCopy, nt, win95, grant, needsPorts, privilege, end;
        StartupOutcome outcome;
        const char* notice; // "" for none
        bool windowCreated;
    } cases[] = {
        {"second copy", true, true, false, true, true, false, false, StartupOutcome::AlreadyRunning,
         "", false},
        {"unsupported system", false, false, false, true, false, false, false,
         StartupOutcome::CannotStart, "dCannotStart", false},
        {"no grant, port card", false, true, false, false, true, false, false,
         StartupOutcome::NoPortAccess, "dGiveIO", false},
        {"no grant, serial or no card", false, true, false, false, false, false, false,
         StartupOutcome::Finished, "", true},
        {"grant, port card", false, true, false, true, true, false, false, StartupOutcome::Finished,
         "", true},
        {"privilege fault in creation", false, true, false, true, true, true, false,
         StartupOutcome::NoPortAccess, "dGiveIO", false},
        {"creation ends the program", false, true, false, true, false, false, true,
         StartupOutcome::Ended, "", false},
        {"95 family never asks", false, false, true, false, true, false, false,
         StartupOutcome::Finished, "", true},
    };
    for (const Case& c : cases) {
        FakeSystem sys;
        sys.otherCopyRuns = c.otherCopy;
        sys.nt = c.nt;
        sys.win95 = c.win95;
        sys.grant = c.grant;
        sys.cardNeedsPorts = c.needsPorts;
        sys.throwPrivilege = c.privilege;
        sys.endInCreation = c.end;
        EXPECT_EQ(RunStartup(sys.Hooks()), c.outcome) << c.name;
        EXPECT_EQ(sys.notices.join(","), QString::fromLatin1(c.notice)) << c.name;
        EXPECT_EQ(sys.windowCreated, c.windowCreated) << c.name;
        EXPECT_EQ(sys.loopRan, c.windowCreated) << c.name;
    }
}

TEST(Startup, GiveIOPresentFollowsTheGrantOnlyOnNT) {
    FakeSystem nt;
    nt.grant = false;
    RunStartup(nt.Hooks());
    EXPECT_TRUE(IsWinNT);
    EXPECT_FALSE(GiveIOPresent);

    FakeSystem granted;
    RunStartup(granted.Hooks());
    EXPECT_TRUE(GiveIOPresent);

    FakeSystem win95;
    win95.nt = false;
    win95.win95 = true;
    RunStartup(win95.Hooks());
    EXPECT_FALSE(win95.grantAsked);
    EXPECT_FALSE(GiveIOPresent);
    EXPECT_TRUE(IsWin95);
}

// The title is the application's name; a display name set apart from it would be appended to
// every window caption ("Veltora - 98.5 MHz — Veltora").
TEST(Startup, TitlesTheApplicationWithoutADisplayNameOfItsOwn) {
    FakeSystem sys;
    RunStartup(sys.Hooks());
    EXPECT_EQ(QCoreApplication::applicationName(), "Veltora");
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Probe");
    QCoreApplication::setApplicationName(before);
}

TEST(SingleInstance, ASecondLockOnTheSameNameFails) {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    const QString id = QStringLiteral("VeltoraTestLock");
    {
        SingleInstanceLock first;
        ASSERT_TRUE(first.Acquire(id));
        SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire(id));
        EXPECT_TRUE(SingleInstanceLock::LockPath(id).startsWith(dir.path()));
    }
    SingleInstanceLock afterRelease;
    EXPECT_TRUE(afterRelease.Acquire(id));
    qunsetenv("XDG_RUNTIME_DIR");
}

// Only another copy's lock ends the start; a lock file that cannot be made does not. The lock
// then lives in a folder of the user's own, and still keeps a second copy out.
TEST(SingleInstance, ALockFileThatCannotBeMadeIsNoOtherCopy) {
    QTemporaryDir dir;
    QTemporaryDir cache;
    qputenv("XDG_RUNTIME_DIR", dir.path().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    const QString id = QStringLiteral("VeltoraTestLock");
    ASSERT_TRUE(QDir().mkpath(SingleInstanceLock::LockPath(id))); // a folder in its place
    SingleInstanceLock lock;
    EXPECT_TRUE(lock.Acquire(id));
    EXPECT_TRUE(lock.Held());
    EXPECT_TRUE(SingleInstanceLock::OwnLockPath(id).startsWith(cache.path()));
    SingleInstanceLock second;
    EXPECT_FALSE(second.Acquire(id));
    qunsetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_CACHE_HOME");
}

TEST(StartupNotices, TextsAndButton) {
    tdCannotStart cannot;
    EXPECT_EQ(cannot.windowTitle(), "Warning");
    EXPECT_EQ(cannot.PictureCaption->text(), "Linux 4.0");
    ASSERT_EQ(cannot.Messages.size(), 1);
    EXPECT_EQ(cannot.Messages[0]->text(), "Veltora can run under Linux 4.0 or later.");
    EXPECT_EQ(cannot.btContinue->text(), "Continue");

    tdGiveIO giveio;
    EXPECT_EQ(giveio.windowTitle(), "Warning");
    EXPECT_EQ(giveio.PictureCaption->text(), "Linux is installed");
    ASSERT_EQ(giveio.Messages.size(), 3);
    EXPECT_EQ(giveio.Messages[0]->text(),
              "The running operating system is Linux and the installed radio card is controlled "
              "by direct access to I/O ports.");
    EXPECT_EQ(giveio.Messages[1]->text(),
              "In Linux, that kind of access to hardware is not alloved without the capability "
              "CAP_SYS_RAWIO. In order for Veltora to gain access to this brand of radio card "
              "under Linux, CAP_SYS_RAWIO must be given to the program (\"Install and start\" in "
              "IoDriverManager, or setcap) before running Veltora!");
    EXPECT_EQ(giveio.Messages[2]->text(),
              "Read the chapter \"Port access\" of the help file Veltora.html for major details.");
    giveio.show();
    giveio.btContinue->click();
    EXPECT_EQ(giveio.result(), QDialog::Accepted);

    for (const tdNotice* notice : std::initializer_list<const tdNotice*>{&cannot, &giveio}) {
        EXPECT_EQ(test::WindowsTexts(*notice), QStringList()) << notice->objectName().toStdString();
    }
}

// The chapter the port-access notice sends the user to is in the help file.
TEST(StartupNotices, TheChapterNamedIsInTheHelpFile) {
    tdGiveIO giveio;
    const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\" of the help file"));
    const QRegularExpressionMatch chapter = quoted.match(giveio.Messages[2]->text());
    ASSERT_TRUE(chapter.hasMatch());
    QFile help(QStringLiteral(VELTORA_SOURCE_DIR "/resources/Veltora.html"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QRegularExpression heading(QStringLiteral("<h2><a name=\"[^\"]+\"></a>") +
                                     QRegularExpression::escape(chapter.captured(1)) +
                                     QStringLiteral("</h2>"));
    EXPECT_TRUE(heading.match(QString::fromUtf8(help.readAll())).hasMatch())
        << chapter.captured(1).toStdString();
}
