// A serial radio whose port another program holds at the start, or whose device goes away while
// it plays: the window goes on without it, loses nothing of the stored station, and plays once
// the port is free and the settings say OK.
#include "controls/ComPortCombo.h"
#include "controls/PresetButtons.h"
#include "controls/Tray95.h"
#include "dialogs/Organizer.h"
#include "dialogs/Scanner.h"
#include "dialogs/Setup.h"
#include "mainwindow/MainWindow.h"
#include "platform/IniFile.h"
#include "platform/SerialLock.h"
#include "support/EmulatedSerialLine.h"
#include "support/MainWindowFixture.h"
#include "support/PtyRadio.h"
#include "support/QtPrinters.h"
#include "support/SetupDialogDriver.h"
#include "tunerdata/FileTestSupport.h"
#include "tunerdata/OrganizerArchive.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace veltora::test {
namespace {

// RadioMan on COM1, the station 98.5 MHz stored at the last close, preset 2 Beta at 94.1 MHz.
const QString kIni = QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nShutDown=0\n"
                                    "[Audio]\nVolume=100\n"
                                    "[Frequency]\nFrequency=M 098.500\nTuneStep=1\n"
                                    "[Presets]\nList=2,\nStation02=M 094.100 Beta\n")
                         .arg(ModelToConfig(mRadioMan));

class MainWindowHeldPortTest : public MainWindowFixture {
protected:
    // The window started while another program holds the radio's port (or while it cannot be
    // opened for the reason `refusal` gives); the start's notice goes to `notice`.
    std::unique_ptr<tdMain> HeldAtStart(QString* notice = nullptr) {
        MainWindowEnv env = EnvFor(mRadioMan);
        env.card.makeSerialPort = [this] {
            auto made = std::make_unique<EmulatedSerialLine>();
            made->connectable = false;
            if (refusal) {
                made->refused = *refusal;
            }
            line = made.get();
            return made;
        };
        // The settings: OK, on the port the test names (0: as they open).
        env.execDialog = [this](QDialog& dialog) {
            auto& setup = dynamic_cast<tdSetup&>(dialog);
            if (settingsPort != 0) {
                const int row =
                    setup.Port_Serial->findText(QStringLiteral("Com%1").arg(settingsPort));
                EXPECT_GE(row, 0) << "COM" << settingsPort << " is not offered";
                setup.Port_Serial->setCurrentIndex(row);
                emit setup.Port_Serial->activated(row);
            }
            setup.btOk->click();
            return setup.result();
        };
        WriteIni(kIni);
        auto w = std::make_unique<tdMain>(env);
        EXPECT_FALSE(w->RadioCard->Active);
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.value(0).contains(QStringLiteral("cannot be opened")))
            << messages.value(0).toStdString();
        if (notice != nullptr) {
            *notice = messages.value(0);
        }
        messages.clear();
        return w;
    }

    // The FM tuning number last sent to the radio; -1 when none was sent.
    int TunedNumber() const {
        const QByteArray tune("\x1D\x23\x05\x23", 4);
        int number = -1;
        for (std::size_t i = 0; i + 1 < line->sent.size(); ++i) {
            if (line->sent[i] == tune) {
                number = line->sent[i + 1].toInt();
            }
        }
        return number;
    }
    static int FMNumber(double mhz) { return static_cast<int>(std::lround((mhz - 76.0) / 0.05)); }

    QString Saved(const QString& section, const QString& key) const {
        return IniFile(dir.filePath(QStringLiteral("Veltora.ini")))
            .ReadString(section, key, QStringLiteral("<none>"));
    }

    static QString Shown(const tdMain& w) {
        return w.windowTitle() + QStringLiteral(" | ") + w.TrayIcon951->Hint() +
               QStringLiteral(" | ") + Digits(w);
    }

    // The window started with its radio playing: on the emulated line, or through the real
    // serial layer on whatever COM1 names.
    std::unique_ptr<tdMain> PlayingAtStart(bool realLine) {
        MainWindowEnv env = EnvFor(mRadioMan);
        if (realLine) {
            env.card.makeSerialPort = [] { return MakeSystemCommPortDriver(); };
        } else {
            env.card.makeSerialPort = [this] {
                auto made = std::make_unique<EmulatedSerialLine>();
                line = made.get();
                return made;
            };
        }
        env.execDialog = [this](QDialog& dialog) {
            if (auto* setup = qobject_cast<tdSetup*>(&dialog)) {
                setup->btOk->click();
                return setup->result();
            }
            return otherDialog ? otherDialog(dialog) : int(QDialog::Rejected);
        };
        WriteIni(kIni);
        auto w = std::make_unique<tdMain>(env);
        EXPECT_TRUE(w->RadioCard->Active);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        return w;
    }

    // The next start, on a radio line of its own (`line`), with the folder as the last one left
    // it.
    std::unique_ptr<tdMain> Restarted() {
        line = nullptr;
        MainWindowEnv env = EnvFor(mRadioMan);
        env.card.makeSerialPort = [this] {
            auto made = std::make_unique<EmulatedSerialLine>();
            line = made.get();
            return made;
        };
        return std::make_unique<tdMain>(env);
    }

    // The device went away after `played` had played: once it is back, the settings' OK plays
    // that station again; or else OFF stores it and the next start plays it.
    void ExpectThePlayedStationBack(std::unique_ptr<tdMain>& w, double played, bool restart) {
        if (!restart) {
            line->unplugged = false;
            w->Options_Settings();
            ASSERT_TRUE(w->RadioCard->Active);
            EXPECT_EQ(TunedNumber(), FMNumber(played));
            EXPECT_EQ(BandFrequencyText(bFM, w->RadioCard->Frequency()),
                      BandFrequencyText(bFM, played));
            return;
        }
        w->OnOff->click();
        EXPECT_EQ(Saved(QStringLiteral("Frequency"), QStringLiteral("Frequency")),
                  QStringLiteral("M %1").arg(played, 7, 'f', 3, QChar('0')));
        w.reset();
        auto again = Restarted();
        EXPECT_TRUE(again->RadioCard->Active);
        EXPECT_EQ(TunedNumber(), FMNumber(played));
    }

    // Waits for what a radio behind a pseudo-terminal made of the bytes sent to it.
    static bool WaitFor(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    EmulatedSerialLine* line = nullptr;
    std::optional<ComPortRefusal> refusal;
    // Runs the dialogs other than the settings of a window that plays at the start.
    std::function<int(QDialog&)> otherDialog;
    int settingsPort = 0;
    // COM2 is there for the settings' list; COM1 is listed as the configured port.
    PtyRadio com2;
    ScopedComPortMap ports{{{2, com2.SlavePath()}}};
};

// The window shows the station it is to play; a preset chosen meanwhile is shown with its own
// frequency. Nothing reaches the radio.
TEST_F(MainWindowHeldPortTest, TheWindowShowsTheStationChosenWhileThePortIsHeld) {
    auto w = HeldAtStart();
    EXPECT_EQ(Shown(*w), "Veltora - 98.5 MHz | 98.5 MHz |  98500");
    w->btRadio[1]->click(); // preset 2
    EXPECT_EQ(w->CurrentPreset, 2);
    EXPECT_EQ(Shown(*w), "Veltora - Beta (94.1 MHz) | Beta (94.1 MHz) |  94100");
    w->Actions_TuneNext();
    EXPECT_EQ(Shown(*w), "Veltora - 94.15 MHz | 94.15 MHz |  94150");

    // A scan steps on from the station shown; stopped after its first step, it shows that one.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, w.get(), [&w] {
        if (Digits(*w) != " 94150") {
            w->Actions_StopScan();
        }
    });
    watch.start(0);
    w->Actions_ScanNext();
    watch.stop();
    EXPECT_EQ(Shown(*w), "Veltora - 94.2 MHz | 94.2 MHz |  94200");
    EXPECT_TRUE(line->sent.empty());
}

// The notice tells why the port cannot be opened: its device is missing, another program holds
// it (named where its lock says who), or the user may not open it, and then what to do.
TEST_F(MainWindowHeldPortTest, TheNoticeSaysWhyThePortCannotBeOpened) {
    const QString start =
        QStringLiteral("The serial port COM1 (%1) of the radio card cannot be opened: ")
            .arg(ComPortDevice(1));
    const QString device = QStringLiteral("/dev/ttyUSB0");
    const auto held = [&device](qint64 pid, const QString& program) {
        ComPortRefusal r = ComPortRefusal::Of(ComPortRefusal::Cause::Held, device);
        r.holderPid = pid;
        r.holderProgram = program;
        return r;
    };
    const auto denied = [&device](const QString& group) {
        ComPortRefusal r = ComPortRefusal::Of(ComPortRefusal::Cause::Denied, device);
        r.group = group;
        return r;
    };
    const struct {
        const char* name;
        ComPortRefusal refusal;
        QString reason;
    } cases[] = {
        {"missing", ComPortRefusal::Of(ComPortRefusal::Cause::Missing, device),
         "it is missing. The radio stays off until the device is there or another port is chosen "
         "in the settings."},
        {"held by a program its lock names", held(4242, QStringLiteral("minicom")),
         "it is held by another program (minicom, process 4242). The radio stays off until the "
         "port is free or another port is chosen in the settings."},
        {"held by a process whose program is not told", held(4242, QString()),
         "it is held by another program (process 4242). The radio stays off until the port is "
         "free or another port is chosen in the settings."},
        {"held without a lock that says who", held(0, QString()),
         "it is held by another program. The radio stays off until the port is free or another "
         "port is chosen in the settings."},
        {"closed to the user, open to its group", denied(QStringLiteral("dialout")),
         "your user may not open it. Add your user to the group dialout that owns /dev/ttyUSB0, "
         "then log in again. The radio stays off until your user may open it or another port is "
         "chosen in the settings."},
        {"closed to its group too", denied(QString()),
         "your user may not open it. Give your user read and write access to /dev/ttyUSB0. The "
         "radio stays off until your user may open it or another port is chosen in the "
         "settings."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        refusal = c.refusal;
        QString notice;
        auto w = HeldAtStart(&notice);
        EXPECT_EQ(notice, start + c.reason);

        // The settings' OK on a port that still cannot be opened says the same.
        w->Options_Settings();
        EXPECT_EQ(messages, QStringList({start + c.reason}));
        messages.clear();
    }
}

// Through the serial layer itself: the program that holds the port is named by its lock.
TEST_F(MainWindowHeldPortTest, TheNoticeNamesTheProgramThatHoldsThePort) {
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    SetSerialLockFolderForTesting(locks.path());
    PtyRadio radio;
    ASSERT_TRUE(radio.Ok());
    ScopedComPortMap onRadio{{{1, radio.SlavePath()}}};
    // Another program, which its lock names, until the test ends it.
    struct Holder {
        pid_t pid = ::fork();
        ~Holder() {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    } holder;
    if (holder.pid == 0) {
        for (;;) {
            ::pause();
        }
    }
    ASSERT_GT(holder.pid, 0);
    {
        QFile lock(SerialLockFile(radio.SlavePath()));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(holder.pid).rightJustified(10, ' ') + '\n');
    }
    MainWindowEnv env = EnvFor(mRadioMan);
    env.card.makeSerialPort = [] { return MakeSystemCommPortDriver(); };
    WriteIni(kIni);
    auto w = std::make_unique<tdMain>(env);
    EXPECT_FALSE(w->RadioCard->Active);
    const QString program =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section('/', -1).left(15);
    EXPECT_EQ(messages,
              QStringList({QStringLiteral("The serial port COM1 (%1) of the radio card cannot be "
                                          "opened: it is held by another program (%2, process "
                                          "%3). The radio stays off until the port is free or "
                                          "another port is chosen in the settings.")
                               .arg(radio.SlavePath(), program)
                               .arg(holder.pid)}));
    w.reset();
    SetSerialLockFolderForTesting({});
}

// A way out saves the station the card played; a card that never played leaves the stored
// station and volume as they were.
TEST_F(MainWindowHeldPortTest, AWayOutSavesOnlyAStationTheCardPlayed) {
    struct Case {
        const char* name;
        bool sessionEnd; // else OFF
        bool play;       // the port comes free and the settings open the card on 101.3 MHz
        bool heldAgain;  // then the settings choose COM2, which is held too
        const char* frequency;
        const char* volume; // nullptr: the card's own
        const char* current;
    } cases[] = {
        {"OFF, never played", false, false, false, "M 098.500", "100", "<none>"},
        {"session end, never played", true, false, false, "M 098.500", "100", "<none>"},
        {"OFF after it played", false, true, false, "M 094.100", nullptr, "2"},
        {"played, then held on another port", false, true, true, "M 101.300", nullptr, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        settingsPort = 0;
        auto w = HeldAtStart();
        if (c.play) {
            line->connectable = true;
            w->Options_Settings();
            ASSERT_TRUE(w->RadioCard->Active);
            w->TuneTo(bFM, false, 101.3);
            if (c.heldAgain) {
                line->connectable = false;
                settingsPort = 2;
                w->Options_Settings();
                ASSERT_FALSE(w->RadioCard->Active);
            }
        }
        w->btRadio[1]->click(); // preset 2, played only by a card that is open
        if (c.sessionEnd) {
            w->WMQueryEndSession();
        } else {
            w->OnOff->click();
        }
        EXPECT_EQ(Saved(QStringLiteral("Frequency"), QStringLiteral("Frequency")), c.frequency);
        if (c.volume != nullptr) {
            EXPECT_EQ(Saved(QStringLiteral("Audio"), QStringLiteral("Volume")), c.volume);
        }
        EXPECT_EQ(Saved(QStringLiteral("Presets"), QStringLiteral("Current")), c.current);
        EXPECT_EQ(Saved(QStringLiteral("Presets"), QStringLiteral("Station02")), "M 094.100 Beta");
    }
}

// Once the port is free, the settings' OK opens the card, whether or not the model or the port
// changed, and tunes the station the window shows.
TEST_F(MainWindowHeldPortTest, OnceThePortIsFreeTheSettingsOpenTheCardOnTheStationShown) {
    struct Case {
        const char* name;
        bool preset; // preset 2 chosen while the port was held
        int port;    // chosen in the settings; 0: as they open (COM1)
        double station;
    } cases[] = {
        {"the stored station, COM1 again", false, 1, 98.5},
        {"a preset chosen meanwhile, nothing changed", true, 0, 94.1},
        {"another port", false, 2, 98.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settingsPort = 0;
        auto w = HeldAtStart();
        if (c.preset) {
            w->btRadio[1]->click();
        }
        const QString shown = Shown(*w);
        line->connectable = true;
        settingsPort = c.port;
        w->Options_Settings();
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        ASSERT_TRUE(w->RadioCard->Active);
        EXPECT_EQ(w->RadioCard->Port(), c.port == 0 ? 1 : c.port);
        EXPECT_EQ(TunedNumber(), FMNumber(c.station));
        EXPECT_NEAR(w->RadioCard->Frequency(), c.station, 1e-9);
        EXPECT_EQ(Shown(*w), shown) << "the station shown is the one tuned";
        EXPECT_FALSE(w->RadioCard->Muted) << "the radio plays";
    }
}

// The radio's device is taken away under the running tuner (a USB adapter pulled out, its link
// with it) and a new one is put under the same link: the window goes on with the radio off, as
// after a start without the port, says so once, and the settings' OK opens the new device on
// the station shown. Nothing stored changes meanwhile.
TEST_F(MainWindowHeldPortTest, ADevicePulledOutClosesTheCardAndOkOpensTheOneUnderItsLink) {
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    SetSerialLockFolderForTesting(locks.path());
    const QString link = dir.filePath(QStringLiteral("usb-radio"));
    auto first = std::make_unique<PtyRadio>();
    ASSERT_TRUE(first->Ok());
    const QString device = first->SlavePath();
    ASSERT_TRUE(QFile::link(device, link));
    ScopedComPortMap onLink{{{1, link}, {2, com2.SlavePath()}}};

    auto w = PlayingAtStart(true);
    ASSERT_TRUE(WaitFor([&first] { return first->FMNumber() == FMNumber(98.5); }));
    ASSERT_EQ(OpenDescriptorsOf(device), 1);
    ASSERT_TRUE(QFileInfo::exists(SerialLockFile(device)));
    const QString stored = ReadIni();

    // Pulled out: preset 2 meets the device gone.
    ASSERT_TRUE(QFile::remove(link));
    first->Unplug();
    w->btRadio[1]->click();
    EXPECT_FALSE(w->RadioCard->Active);
    EXPECT_EQ(OpenDescriptorsOf(device), 0) << "the pulled device is let go";
    EXPECT_FALSE(QFileInfo::exists(SerialLockFile(device)));
    EXPECT_EQ(Shown(*w), "Veltora - Beta (94.1 MHz) | Beta (94.1 MHz) |  94100");
    EXPECT_EQ(w->Tuned->text(), "?????");
    QCoreApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("COM1 (%1) of the radio card cannot be "
                                                    "opened: it is missing")
                                         .arg(link)))
        << messages[0].toStdString();

    // Put back under the same link; a tune meanwhile reaches nothing and tells nothing more.
    PtyRadio second;
    ASSERT_TRUE(second.Ok());
    ASSERT_TRUE(QFile::link(second.SlavePath(), link));
    w->Actions_TuneNext();
    QCoreApplication::processEvents();
    EXPECT_EQ(Shown(*w), "Veltora - 94.15 MHz | 94.15 MHz |  94150");
    EXPECT_TRUE(second.Received().isEmpty());
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(ReadIni(), stored) << "the loss stores nothing";

    w->Options_Settings();
    ASSERT_TRUE(w->RadioCard->Active);
    EXPECT_TRUE(WaitFor([&second] { return second.FMNumber() == FMNumber(94.15); }));
    EXPECT_EQ(Shown(*w), "Veltora - 94.15 MHz | 94.15 MHz |  94150");
    EXPECT_EQ(OpenDescriptorsOf(second.SlavePath()), 1);
    EXPECT_EQ(messages.size(), 1);
    w.reset();
    SetSerialLockFolderForTesting({});
}

// A way out after the device went saves the station that played until then, never one chosen
// after it; the next start opens the radio on that station.
TEST_F(MainWindowHeldPortTest, AWayOutAfterTheDeviceWentSavesTheStationThatPlayed) {
    const struct {
        const char* name;
        bool presetFirst; // preset 2 plays, then a tune to the next step meets the device gone
        bool sessionEnd;  // else OFF
        const char* frequency;
        const char* current;
    } cases[] = {
        {"preset 2 meets it gone, OFF", false, false, "M 098.500", "0"},
        {"preset 2 played, the next step meets it gone, session end", true, true, "M 094.100", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        auto w = PlayingAtStart(false);
        if (c.presetFirst) {
            w->btRadio[1]->click();
            ASSERT_EQ(TunedNumber(), FMNumber(94.1));
            line->unplugged = true;
            w->Actions_TuneNext();
        } else {
            line->unplugged = true;
            w->btRadio[1]->click();
        }
        ASSERT_FALSE(w->RadioCard->Active);
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.size(), 1);
        if (c.sessionEnd) {
            w->WMQueryEndSession();
        } else {
            w->OnOff->click();
        }
        EXPECT_EQ(Saved(QStringLiteral("Frequency"), QStringLiteral("Frequency")), c.frequency);
        EXPECT_EQ(Saved(QStringLiteral("Presets"), QStringLiteral("Current")), c.current);
        EXPECT_EQ(Saved(QStringLiteral("Presets"), QStringLiteral("Station02")), "M 094.100 Beta");
        w.reset();

        // A restart opens the radio on it.
        auto again = Restarted();
        EXPECT_TRUE(again->RadioCard->Active);
        EXPECT_EQ(TunedNumber(), FMNumber(std::string(c.frequency) == "M 098.500" ? 98.5 : 94.1));
    }
}

// The device goes away while a scan runs: the scan ends at the step that met it, the station
// shown goes back to the one that played, the notice comes once the scan is over, nothing is
// stored that never played, and the settings' OK or a restart plays the station shown.
TEST_F(MainWindowHeldPortTest, AScanThatMeetsTheDeviceGoneEndsOnTheStationThatPlayed) {
    const struct {
        const char* name;
        bool byCheck; // the tuned check between two steps meets it, else the next step
        bool restart; // else the settings' OK once the device is back
    } cases[] = {
        {"a step meets it, the settings' OK", false, false},
        {"a step meets it, OFF, then a restart", false, true},
        {"the tuned check between two steps meets it, the settings' OK", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        auto w = PlayingAtStart(false);
        ASSERT_EQ(TunedNumber(), FMNumber(98.5));

        // A few steps play; then the adapter is pulled out. Should the scan go on over the
        // closed card, it is stopped once it is past 99 MHz.
        double played = 0;
        bool noticeDuringScan = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, w.get(), [&] {
            noticeDuringScan = noticeDuringScan || (w->Busy && !messages.isEmpty());
            if (played == 0 && w->RadioCard->Frequency() > 98.58) {
                played = w->RadioCard->Frequency();
                line->unplugged = true;
                if (c.byCheck) {
                    w->CheckIfTuned = true;
                    w->TestTimer(); // the periodic check's tick
                    EXPECT_FALSE(w->RadioCard->Active);
                }
            }
            if (Digits(*w) > QStringLiteral(" 99000")) {
                w->Actions_StopScan();
            }
        });
        watch.start(0);
        w->Actions_ScanNext();
        watch.stop();
        ASSERT_GT(played, 0);
        const QString station = BandFrequencyText(bFM, played);
        EXPECT_FALSE(w->Busy);
        EXPECT_FALSE(w->RadioCard->Active);
        EXPECT_EQ(Shown(*w),
                  QStringLiteral("Veltora - %1 | %1 | %2")
                      .arg(station, QStringLiteral(" %1").arg(std::lround(played * 1000))))
            << "the station shown is the one that played";
        EXPECT_FALSE(noticeDuringScan) << "the notice came in the middle of the scan";
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("cannot be opened: it is missing")))
            << messages[0].toStdString();
        EXPECT_TRUE(w->btScanNext->isEnabled());
        EXPECT_EQ(w->Tuned->text(), "?????");

        ExpectThePlayedStationBack(w, played, c.restart);
    }
}

// The organiser's scan and the scanner's sweep that meet the device gone end there, as the
// window's scan does: the step that met it never played, so the organiser's panel and station,
// and the card's last frequency, go back to the station that did; the notice comes once, after
// the loop. The settings' OK or a restart then open the radio on that station, also after a stop
// of the window's own scan was left set before the loop began.
TEST_F(MainWindowHeldPortTest, ADialogsLoopThatMeetsTheDeviceGoneEndsOnTheStationThatPlayed) {
    const struct {
        const char* name;
        bool organiser; // else the scanner
        bool oldStop;   // the window's scan was stopped before the dialog opened
        bool restart;   // else the settings' OK once the device is back
    } cases[] = {
        {"the organiser's scan, the settings' OK", true, false, false},
        {"the organiser's scan after a stopped scan, OFF, then a restart", true, true, true},
        {"the scanner's sweep, the settings' OK", false, false, false},
        {"the scanner's sweep after a stopped scan, the settings' OK", false, true, false},
        {"the scanner's sweep, OFF, then a restart", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        WriteBytes(dir.filePath(kArchiveFileName),
                   "[Archive]\nRows=1\nRow1=2 1 0 M 095.000 Station\n");
        auto w = PlayingAtStart(false);
        // Preset 2 plays. The dialog's Clear all leaves it current but empty, so that the window
        // goes back to the station its card holds once the dialog has closed.
        w->btRadio[1]->click();
        if (c.oldStop) {
            QTimer::singleShot(0, w.get(), [&w] { w->Actions_StopScan(); });
            w->Actions_ScanNext();
            ASSERT_TRUE(w->StopRequest);
        }
        const QString stored = ReadIni();

        messageAnswer = mbYes; // Clear all's question
        bool looping = false;
        double played = 0;
        int ticksLost = 0; // the loop's message turns with the device gone
        otherDialog = [&](QDialog& dialog) {
            TRadioCard& card = *w->RadioCard;
            // Two steps of the loop play, then the adapter is pulled out.
            double last = 0;
            int stepsPlayed = 0;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
                ticksLost += line->unplugged ? 1 : 0;
                if (line->unplugged || !looping || SameFrequency(card.Frequency(), last)) {
                    return;
                }
                last = card.Frequency();
                if (++stepsPlayed == 3) { // the first is where the loop starts
                    played = last;
                    line->unplugged = true;
                }
            });
            watch.start(0);
            looping = true;
            if (auto* o = qobject_cast<tdOrganizer*>(&dialog)) {
                o->RadioTree->setCurrentItem(o->Root->child(0));
                o->SelectionChanged(); // the station plays
                EXPECT_EQ(TunedNumber(), FMNumber(95.0));
                o->btScanNextClick();
                looping = false;
                EXPECT_TRUE(messages.isEmpty()) << "the notice came inside the scan";
                const QString shown = QString::number(std::lround(played * 1000)).rightJustified(6);
                QString digits;
                for (TDisplay* d : o->Dig) {
                    digits += QChar(d->Digit());
                }
                EXPECT_EQ(digits, shown) << "the panel shows the station that played";
                EXPECT_EQ(o->Frequency->value(), std::lround(played * 1000));
                EXPECT_EQ(o->Tuned->text(), "?");
                o->Presets->iClearAll->trigger();
                o->btOk->click();
            } else if (auto* s = qobject_cast<tdScanner*>(&dialog)) {
                s->btScanClick();
                looping = false;
                EXPECT_TRUE(messages.isEmpty()) << "the notice came inside the sweep";
                EXPECT_LT(s->FoundList.size(), 10u) << "the sweep went on over the closed card";
                s->Presets->iClearAll->trigger();
                s->btOk->click();
            }
            watch.stop();
            EXPECT_FALSE(w->RadioCard->Active);
            EXPECT_LE(ticksLost, 1) << "the loop went on over the closed card";
            return dialog.result();
        };
        if (c.organiser) {
            w->Stations_Organize();
        } else {
            w->Stations_Scanner();
        }
        otherDialog = {};
        messageAnswer = mbOK;
        ASSERT_GT(played, 0);
        QCoreApplication::processEvents();
        const QStringList notices = messages.filter(QStringLiteral("cannot be opened"));
        ASSERT_EQ(notices.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(notices[0].contains(QStringLiteral("it is missing")))
            << notices[0].toStdString();

        const QString station = BandFrequencyText(bFM, played);
        EXPECT_EQ(Shown(*w),
                  QStringLiteral("Veltora - %1 | %1 | %2")
                      .arg(station, QStringLiteral(" %1").arg(std::lround(played * 1000))))
            << "the window shows the station that played";
        EXPECT_EQ(ReadIni(), stored) << "the loss stores nothing";
        if (c.organiser) {
            EXPECT_EQ(IniFile(dir.filePath(kArchiveFileName))
                          .ReadString(QStringLiteral("Archive"), QStringLiteral("Row1"), {}),
                      QStringLiteral("2 1 0 M %1 Station").arg(played, 7, 'f', 3, QChar('0')))
                << "the station keeps what played";
        }

        ExpectThePlayedStationBack(w, played, c.restart);
    }
}

} // namespace
} // namespace veltora::test
