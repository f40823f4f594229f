/*
 * Runs RunStartup on StartupHooks whose answers each test chooses, then checks the outcome, the
 * notices shown and whether the main window was made and its loop run. FakeSystem gives out hooks
 * as lambdas over its own fields: a case sets the fields, calls RunStartup once, then reads what
 * the hooks recorded. ConfigureWithoutPortAccess builds hooks over a real tdMain and the fixture's
 * ini, so the \CONFIGURE path goes through the real settings dialog, and every command the texts
 * print is replayed through bash. The single-instance tests lock in temporary folders, one of them
 * in a forked child whose standard error is caught in a file.
 */
#include "mainwindow/Startup.h"
#include "mainwindow/StartupNotices.h"
#include "platform/IniFile.h"
#include "platform/PortIo.h"
#include "platform/SingleInstance.h"
#include "support/MainWindowFixture.h"
#include "support/PlatformTexts.h"
#include "support/SetupDialogDriver.h"
#include "tunerdata/Configuration.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace veltora;

namespace {

// A start-up whose answers the test chooses, recording what happened.
struct FakeSystem {
    // What the hooks answer. The defaults describe a start with no other copy, the NT check true
    // and the grant given, so a case sets only the fields it tests.
    bool otherCopyRuns = false;
    bool nt = true;
    bool win95 = false;
    bool grant = true;
    bool cardNeedsPorts = false;
    bool throwPrivilege = false;
    bool endInCreation = false;
    bool configure = false; // "\CONFIGURE" on the command line

    // Filled in by the hooks as RunStartup calls them; notices holds each shown dialog's
    // objectName, compared joined by commas.
    QStringList notices;
    bool grantAsked = false;
    bool windowCreated = false;
    bool loopRan = false;

    // Every lambda captures this, so the FakeSystem must outlive RunStartup. Each case makes a
    // fresh one, so nothing recorded carries over.
    StartupHooks Hooks() {
        StartupHooks h;
        h.ensureSingleInstance = [this] { return !otherCopyRuns; };
        h.isWindowsNT = [this] { return nt; };
        h.isWindows95 = [this] { return win95; };
        // Records that it was asked, so a test can tell a skipped check from a refused one, as the
        // 95 family case does.
        h.openGiveIO = [this] {
            grantAsked = true;
            return grant;
        };
        h.configuredCardNeedsPortIO = [this] { return cardNeedsPorts; };
        h.configureSwitchGiven = [this] { return configure; };
        h.showNotice = [this](QDialog& d) { notices << d.objectName(); };
        // The throws happen before windowCreated is set, so a case that throws must expect no
        // window; "privilege fault in creation" expects NoPortAccess with dGiveIO.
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
        // Returns at once in place of a real loop; loopRan lets each case check that the loop ran
        // exactly when the window was made.
        h.runEventLoop = [this] {
            loopRan = true;
            return 0;
        };
        return h;
    }
};

} // namespace

TEST(Startup, OutcomesOfTheChecks) {
    // configure has a default, so the rows before the \CONFIGURE ones leave it out; an empty
    // notice matches an empty join of no notices.
    struct Case {
        const char* name;
        bool otherCopy, nt, win95, grant, needsPorts, privilege, end;
        StartupOutcome outcome;
        const char* notice; // "" for none
        bool windowCreated;
        bool configure = false;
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
        // Asked for the settings, the user may choose a card there that needs no port access.
        {"no grant, port card, \\CONFIGURE", false, true, false, false, true, false, false,
         StartupOutcome::Finished, "dGiveIO", true, true},
        {"no grant, port card, \\CONFIGURE cancelled", false, true, false, false, true, false, true,
         StartupOutcome::Ended, "dGiveIO", false, true},
        {"grant, port card, \\CONFIGURE", false, true, false, true, true, false, false,
         StartupOutcome::Finished, "", true, true},
    };
    // For example, "no grant, port card" sets nt true, grant false and needsPorts true, so
    // RunStartup shows dGiveIO and returns NoPortAccess without making the window.
    for (const Case& c : cases) {
        FakeSystem sys;
        sys.otherCopyRuns = c.otherCopy;
        sys.nt = c.nt;
        sys.win95 = c.win95;
        sys.grant = c.grant;
        sys.cardNeedsPorts = c.needsPorts;
        sys.throwPrivilege = c.privilege;
        sys.endInCreation = c.end;
        sys.configure = c.configure;
        EXPECT_EQ(RunStartup(sys.Hooks()), c.outcome) << c.name;
        EXPECT_EQ(sys.notices.join(","), QString::fromLatin1(c.notice)) << c.name;
        EXPECT_EQ(sys.windowCreated, c.windowCreated) << c.name;
        // In every row the loop runs only when the window was made, so one column serves both
        // checks.
        EXPECT_EQ(sys.loopRan, c.windowCreated) << c.name;
    }
}

// A configuration brought from a PC with a port card, on a machine that gives no port access:
// "\CONFIGURE" shows the port-access notice, then the settings, where only a card that needs
// no port access can be chosen. OK goes on with it and keeps it; Cancel ends the start.
class ConfigureWithoutPortAccess : public test::MainWindowFixture {
protected:
    // A port card at Port=1, tuned to 98.5, which the OK case expects the serial card chosen in
    // its place to keep.
    const QString ini = QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nShutDown=0\n"
                                       "[Frequency]\nFrequency=M 098.500\n")
                            .arg(ModelToConfig(mRadioTrack));

    // The start-up of the program as main() runs it, without the grant, on the command line's
    // arguments; the notices, the settings and the window are noted in `events`.
    StartupHooks Hooks(MainWindowEnv& env, QStringList& events, tdMain*& window) {
        // The grant is always refused, so only the ini's card and the command line decide the
        // path; configuredCardNeedsPortIO reads the fixture's folder.
        StartupHooks h;
        h.ensureSingleInstance = [] { return true; };
        h.isWindowsNT = [] { return true; };
        h.isWindows95 = [] { return false; };
        h.openGiveIO = [] { return false; };
        h.configuredCardNeedsPortIO = [this] { return ConfiguredCardNeedsPortIO(dir.path()); };
        h.configureSwitchGiven = [&env] { return ConfigureSwitchGiven(env.arguments); };
        h.showNotice = [&events](QDialog& notice) { events << notice.objectName(); };
        // RunStartup owns the window through the returned pointer; the raw copy in window is what
        // runEventLoop uses, so it is valid only until RunStartup returns.
        h.createMainWindow = [&env, &window]() -> std::unique_ptr<QWidget> {
            auto made = std::make_unique<tdMain>(env);
            window = made.get();
            return made;
        };
        // File_Exit closes the window as a user would, so the start ends without a real event
        // loop.
        h.runEventLoop = [&events, &window] {
            events << QStringLiteral("window");
            window->File_Exit();
            return 0;
        };
        return h;
    }
};

TEST_F(ConfigureWithoutPortAccess, TheNoticeThenTheSettingsWhereASerialRadioIsChosen) {
    struct Case {
        const char* name;
        bool ok;
        StartupOutcome outcome;
        const char* events;
    } cases[] = {
        {"OK with a serial radio", true, StartupOutcome::Finished, "dGiveIO,settings,window"},
        {"Cancel", false, StartupOutcome::Ended, "dGiveIO,settings"},
    };
    // Each case rewrites the ini, so Cancel's check that nothing was written compares against the
    // text written here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIni(ini);
        MainWindowEnv env = EnvFor(mRadioMan, {QStringLiteral("\\CONFIGURE")});
        QStringList events;
        // Only the settings should come through execDialog; the port-access notice goes through
        // showNotice. Before a choice, OK is disabled because the configured port card is refused,
        // and gWinNT is shown to say why.
        env.execDialog = [&events, &c](QDialog& dialog) {
            auto* setup = qobject_cast<tdSetup*>(&dialog);
            if (setup == nullptr) {
                ADD_FAILURE() << "a dialog other than the settings";
                return int(QDialog::Rejected);
            }
            events << QStringLiteral("settings");
            EXPECT_FALSE(setup->btOk->isEnabled()) << "the port card is offered";
            EXPECT_FALSE(setup->gWinNT->isHidden()) << "the refusal of the port card is not told";
            if (!c.ok) {
                return int(QDialog::Rejected);
            }
            // A serial radio enables OK; the click closes the dialog, and its result, Accepted, is
            // what the start goes on with.
            test::Choose(*setup, mRadioMan);
            EXPECT_TRUE(setup->btOk->isEnabled());
            setup->btOk->click();
            return setup->result();
        };
        tdMain* window = nullptr;
        StartupHooks h = Hooks(env, events, window);
        // Replaces the loop hook to check that the window runs with the chosen serial radio,
        // active and still on the ini's 98.5 MHz.
        h.runEventLoop = [&events, &window] {
            events << QStringLiteral("window");
            EXPECT_EQ(window->RadioCard->Model(), mRadioMan);
            EXPECT_TRUE(window->RadioCard->Active);
            EXPECT_NEAR(window->RadioCard->Frequency(), 98.5, 1e-9);
            window->File_Exit();
            return 0;
        };
        EXPECT_EQ(RunStartup(h), c.outcome);
        EXPECT_EQ(events.join(QChar(',')), QString::fromLatin1(c.events));
        // OK saves the chosen card's Hardware value; Cancel must leave the ini byte for byte as
        // written.
        if (c.ok) {
            const IniFile saved(dir.filePath(QStringLiteral("Veltora.ini")));
            EXPECT_EQ(
                saved.ReadInteger(QStringLiteral("Configuration"), QStringLiteral("Hardware"), 0),
                ModelToConfig(mRadioMan));
        } else {
            EXPECT_EQ(ReadIni(), ini) << "a cancelled start writes nothing";
        }
    }
}

namespace {

// The arguments bash gives a program for what follows the program's name on a command line.
QStringList ShellArguments(const QString& tail) {
    // printf '%s\0' prints each argument bash made, each followed by a NUL. For the tail
    // \CONFIGURE, bash drops the backslash and prints "CONFIGURE\0", which splits to "CONFIGURE"
    // and an empty last piece.
    QProcess bash;
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"), QStringLiteral("printf '%s\\0' ") + tail});
    // On failure a single marker argument comes back, so the ConfigureSwitchGiven check fails and
    // shows bash's error. The wait is 30 seconds.
    if (!bash.waitForFinished(30000) || bash.exitStatus() != QProcess::NormalExit ||
        bash.exitCode() != 0) {
        return {QStringLiteral("<bash failed: %1>").arg(bash.errorString())};
    }
    QStringList arguments = QString::fromUtf8(bash.readAllStandardOutput()).split(QChar(0));
    arguments.removeLast(); // what follows the last NUL
    return arguments;
}

// An empty string when the file cannot be opened, so that text yields no command and the "tells no
// command" check fails.
QString SourceText(const char* path) {
    QFile file(QStringLiteral(VELTORA_SOURCE_DIR "/") + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// What a text tells the user to type after the program's name: each word of it that holds
// CONFIGURE, as it would be copied (without the quotes, tags or punctuation around it), and the
// rest of every command line shown in it that does.
QStringList ConfigureCommandsIn(const QString& text) {
    QStringList told;
    // A word holding CONFIGURE, stopped at spaces, backquotes, angle brackets, quotes and
    // brackets, and at the end also at ;,. so trailing punctuation is not copied. In "veltora
    // \CONFIGURE". the match is \CONFIGURE.
    const QRegularExpression word(QStringLiteral("[^\\s`<>\"(]*CONFIGURE[^\\s`<>\";,.)]*"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        told << it.next().captured();
    }
    // A four-space-indented line whose first word ends in veltora: everything after it is kept, so
    // arguments of a whole command line are replayed together. "    ./veltora \CONFIGURE" gives
    // \CONFIGURE.
    const QRegularExpression command(QStringLiteral("^    (\\S*veltora) (.*CONFIGURE.*)$"),
                                     QRegularExpression::MultilineOption);
    for (auto it = command.globalMatch(text); it.hasNext();) {
        told << it.next().captured(2);
    }
    return told;
}

} // namespace

// "\CONFIGURE" as the README, the help, the tips and the settings print it, typed in a shell as
// it stands (which takes the backslash away), is the way back to the settings.
TEST_F(ConfigureWithoutPortAccess, TheCommandTheTextsPrintWorksAsTypedInAShell) {
    // Read from settings built over a port-card window, inside a block, so that window is gone
    // before the loop rewrites the ini.
    QString warning; // the settings' warning of a computer without a free serial port
    {
        std::unique_ptr<tdMain> w = Make(mRadioTrack);
        const tdSetup settings(*w, *w->RadioCard, *w->fMixer, w.get());
        warning = settings.Label46->text();
    }
    const std::pair<const char*, QString> texts[] = {
        {"README.md", SourceText("README.md")},
        {"resources/Veltora.html", SourceText("resources/Veltora.html")},
        {"resources/Veltora.txt", SourceText("resources/Veltora.txt")},
        {"the settings' warning", warning},
    };
    for (const auto& [where, text] : texts) {
        const QStringList told = ConfigureCommandsIn(text);
        EXPECT_FALSE(told.isEmpty()) << where << " tells no command";
        // Each tail goes through bash into arguments, must be seen as the switch, and must lead to
        // the notice then the settings; as execDialog cancels, the start ends.
        for (const QString& tail : told) {
            SCOPED_TRACE(std::string(where) + ": veltora " + tail.toStdString());
            WriteIni(ini);
            MainWindowEnv env = EnvFor(mRadioMan, ShellArguments(tail));
            EXPECT_TRUE(ConfigureSwitchGiven(env.arguments))
                << env.arguments.join(' ').toStdString();
            QStringList events;
            env.execDialog = [&events](QDialog& dialog) {
                events << (qobject_cast<tdSetup*>(&dialog) != nullptr ? QStringLiteral("settings")
                                                                      : dialog.objectName());
                return int(QDialog::Rejected);
            };
            tdMain* window = nullptr;
            EXPECT_EQ(RunStartup(Hooks(env, events, window)), StartupOutcome::Ended);
            EXPECT_EQ(events.join(QChar(',')), "dGiveIO,settings");
        }
    }
}

// RunStartup sets the globals IsWinNT, GiveIOPresent and IsWin95. The 95 family run leaves grant
// at its default true, so GiveIOPresent being false there shows the grant is never asked.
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
    // Setting another application name and reading the display name shows that the display name
    // follows the application name, so none was set apart; the name is put back afterwards.
    FakeSystem sys;
    RunStartup(sys.Hooks());
    EXPECT_EQ(QCoreApplication::applicationName(), "Veltora");
    const QString before = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Probe");
    QCoreApplication::setApplicationName(before);
}

// In one process, a second Acquire on the same id fails while the first holds it. The lock file
// lies under the first place, and once both locks leave the scope a third Acquire succeeds.
TEST(SingleInstance, ASecondLockOnTheSameNameFails) {
    QTemporaryDir dir;
    QTemporaryDir cache;
    const tInstancePlaces places{dir.path(), cache.path()};
    const QString id = QStringLiteral("VeltoraTestLock");
    {
        SingleInstanceLock first;
        ASSERT_TRUE(first.Acquire(id, places));
        SingleInstanceLock second;
        EXPECT_FALSE(second.Acquire(id, places));
        EXPECT_TRUE(SingleInstanceLock::LockPath(id, places).startsWith(dir.path()));
        EXPECT_TRUE(QFileInfo(SingleInstanceLock::LockPath(id, places)).isFile());
    }
    SingleInstanceLock afterRelease;
    EXPECT_TRUE(afterRelease.Acquire(id, places));
}

// Only another copy's lock ends the start; a lock file that cannot be made does not. The lock
// then lives in a folder of the user's own, and still keeps a second copy out.
TEST(SingleInstance, ALockFileThatCannotBeMadeIsNoOtherCopy) {
    QTemporaryDir dir;
    QTemporaryDir cache;
    const tInstancePlaces places{dir.path(), cache.path()};
    const QString id = QStringLiteral("VeltoraTestLock");
    // A folder at the lock path keeps the file from being made; Acquire then holds OwnLockPath
    // under the second place, and a second lock is refused there too.
    ASSERT_TRUE(QDir().mkpath(SingleInstanceLock::LockPath(id, places))); // a folder in its place
    SingleInstanceLock lock;
    EXPECT_TRUE(lock.Acquire(id, places));
    EXPECT_TRUE(lock.Held());
    EXPECT_TRUE(SingleInstanceLock::OwnLockPath(id, places).startsWith(cache.path()));
    SingleInstanceLock second;
    EXPECT_FALSE(second.Acquire(id, places));
}

// The real check: where no place can hold the lock, the start goes on and says so on standard
// error, naming the place; where one can, it holds it and says nothing.
TEST(SingleInstance, AStartThatCanHoldNoLockSaysSo) {
    // The check runs in a forked child, so its environment variable and standard error redirect
    // stay out of the test process. The child exits 0 when the start goes on; the folder's mode
    // decides which message the test expects.
    for (const bool privateFolder : {true, false}) {
        SCOPED_TRACE(privateFolder ? "a private lock folder" : "one others may enter");
        QTemporaryDir folder;
        ASSERT_EQ(
            ::chmod(QFile::encodeName(folder.path()).constData(), privateFolder ? 0700 : 0755), 0);
        const QString said = folder.filePath(QStringLiteral("stderr"));
        const pid_t child = ::fork();
        if (child == 0) {
            qputenv(SingleInstanceLock::kInstanceFolderVariable, QFile::encodeName(folder.path()));
            // Standard error goes into the file. _exit ends the child without running the copied
            // test process's exit handlers.
            const int err = ::open(QFile::encodeName(said).constData(), O_WRONLY | O_CREAT, 0600);
            ::_exit(err >= 0 && ::dup2(err, STDERR_FILENO) >= 0 && EnsureSingleInstance() ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the start ended";
        QFile file(said);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The lock file is expected only in the 0700 folder; in the 0755 one the only trace is the
        // message.
        EXPECT_EQ(QFileInfo::exists(folder.filePath(ProductIdentifier + ".lock")), privateFolder);
        if (privateFolder) {
            EXPECT_EQ(text, QString());
        } else {
            EXPECT_EQ(text, "Veltora: no lock can be held at " +
                                folder.filePath(ProductIdentifier + ".lock") +
                                ": this copy runs, and a second one started now would not be "
                                "kept out.\n");
        }
    }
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
    // The dialog is shown so Continue's click can close it; Accepted means Continue accepts the
    // notice.
    giveio.show();
    giveio.btContinue->click();
    EXPECT_EQ(giveio.result(), QDialog::Accepted);

    // Each notice's texts also go through test::WindowsTexts, which must give nothing for either.
    for (const tdNotice* notice : std::initializer_list<const tdNotice*>{&cannot, &giveio}) {
        EXPECT_EQ(test::WindowsTexts(*notice), QStringList()) << notice->objectName().toStdString();
    }
}

// The chapter the port-access notice sends the user to is in the help file.
TEST(StartupNotices, TheChapterNamedIsInTheHelpFile) {
    tdGiveIO giveio;
    // The chapter's name is taken from the quotes in the third message.
    const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\" of the help file"));
    const QRegularExpressionMatch chapter = quoted.match(giveio.Messages[2]->text());
    ASSERT_TRUE(chapter.hasMatch());
    QFile help(QStringLiteral(VELTORA_SOURCE_DIR "/resources/Veltora.html"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    // The name is escaped so that its characters match literally; the anchor's name may be
    // anything.
    const QRegularExpression heading(QStringLiteral("<h2><a name=\"[^\"]+\"></a>") +
                                     QRegularExpression::escape(chapter.captured(1)) +
                                     QStringLiteral("</h2>"));
    EXPECT_TRUE(heading.match(QString::fromUtf8(help.readAll())).hasMatch())
        << chapter.captured(1).toStdString();
}
