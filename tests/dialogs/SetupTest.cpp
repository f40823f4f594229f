/*
 * Tests the settings dialog tdSetup against a main window that each test builds from a freshly
 * written ini. The tests check that each page shows the settings handed in, that choices change
 * only the dialog's own fields, and that the OK, refusal and warning states follow the chosen
 * model. Window() writes the ini and builds the tdMain. Each test then builds tdSetup from that
 * window's settings, radio card and mixer, and drives its widgets by click, key or direct setter.
 * The fixture clears the IsWinNT and GiveIOPresent globals for every test, restores them
 * afterwards, and maps no COM ports unless a test maps its own.
 */
#include "dialogs/Setup.h"

#include "controls/ColorGrid.h"
#include "controls/ComPortCombo.h"
#include "controls/Display.h"
#include "controls/Glyphs.h"
#include "mainwindow/MainWindow.h"
#include "mainwindow/Startup.h"
#include "platform/SerialLock.h"
#include "radiocard/Mixer.h"
#include "support/MainWindowFixture.h"
#include "support/PlatformTexts.h"
#include "support/PtyRadio.h"
#include "support/QtPrinters.h"
#include "support/SetupDialogDriver.h"
#include "tunerdata/KeyCommands.h"
#include "tunerdata/MainSettings.h"
#include "tunerdata/TunerTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <iostream>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora::test {
namespace {

// Unpacks PaletteColor's value with red in the low byte, green in the next and blue in the third,
// dropping the top byte; for example 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
QColor Palette(int index) {
    const std::uint32_t v = PaletteColor(index);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Reads the colour a widget paints its text with from its palette's WindowText role, so tests
// compare what a label shows rather than a stored index.
QColor TextColor(const QWidget* w) {
    return w->palette().color(QPalette::WindowText);
}

// Each test gets a fresh main-window environment, the two port-access globals forced off, and an
// empty COM port map.
class SetupTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The globals are saved before they are cleared, so a test that sets them, as the
        // port-access test does, cannot leak its values into the next test.
        savedNT_ = IsWinNT;
        savedGiveIO_ = GiveIOPresent;
        IsWinNT = false;
        GiveIOPresent = false;
    }
    // Restores in the reverse order of SetUp: the globals first, then the base fixture's teardown.
    void TearDown() override {
        IsWinNT = savedNT_;
        GiveIOPresent = savedGiveIO_;
        MainWindowFixture::TearDown();
    }

    // A window over the model at the port; the sound card is fitted when asked.
    std::unique_ptr<tdMain> Window(tModel model, int port = 1, bool soundCard = false) {
        // Starts from the model's own environment; only the wave-out device count is replaced, to
        // report one device, when a sound card is asked for.
        MainWindowEnv env = EnvFor(model);
        if (soundCard) {
            env.card.waveOutDeviceCount = [] { return 1; };
        }
        // The ini is written before tdMain is built from the environment, naming the hardware by
        // its config number along with the port; for example Window(mWizard, 2) writes
        // Hardware=ModelToConfig(mWizard) and Port=2.
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=%2\n")
                     .arg(ModelToConfig(model))
                     .arg(port));
        return std::make_unique<tdMain>(env);
    }

    // Collects item texts in display order; an empty list gives an empty QStringList, which the
    // tests compare against when no rows are expected.
    static QStringList Rows(const QListWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) {
            rows << list->item(i)->text();
        }
        return rows;
    }

    // The combo box counterpart of the list overload, read by index from 0 to count() - 1.
    static QStringList Rows(const QComboBox* combo) {
        QStringList rows;
        for (int i = 0; i < combo->count(); ++i) {
            rows << combo->itemText(i);
        }
        return rows;
    }

    // With VELTORA_SCREENSHOT_DIR set, the dialog as it looks now.
    static void SaveShot(tdSetup& d, const char* name) {
        // Without the variable this does nothing, so tests can call it unconditionally; with it
        // set, the dialog is shown and grabbed into the named file inside that folder.
        const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            d.show();
            d.grab().save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + QLatin1String(name));
        }
    }

    // Every COM port missing unless a test maps its own.
    ScopedComPortMap noPorts{{}};

private:
    // Values of IsWinNT and GiveIOPresent from before the test, put back in TearDown.
    bool savedNT_ = false;
    bool savedGiveIO_ = false;
};

// The fields are set on the window before the dialog is built, and every check below reads the
// dialog's widgets straight after construction.
TEST_F(SetupTest, EveryPageShowsTheMainWindowsSettings) {
    auto w = Window(mRadioTrack, 2);
    w->LastStation = false;
    w->StartMinimized = true;
    w->StartMuted = true;
    w->LaunchAlarm = false;
    w->TipOfTheDay = true;
    w->ForceStereoOff = true;
    w->HideMainForm = false;
    w->ShutDown = 1;
    w->DoubleClick = 650;
    w->Foreground = 9;
    w->Background = 1;
    w->ColorPanel = 4;
    w->Style = 3;
    w->ColorText = 2;
    w->ColorFlag = 6;
    // Command positions are one-based, hence the minus one; the scanner's key set to W here is
    // read back later from the cmScanner combo box.
    w->KeyboardCommands[KeyCommandPos(cmScanner) - 1] = QChar('W');
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());

    EXPECT_EQ(d.windowTitle(), "Settings");
    // Asserted rather than expected, because the loop below reads tab texts by index up to five.
    ASSERT_EQ(d.sSetup->count(), 6);
    QStringList tabs;
    for (int i = 0; i < 6; ++i) {
        tabs << d.sSetup->tabText(i);
    }
    EXPECT_EQ(tabs, QStringList(
                        {"Radio card", "Volume control", "General", "Colors", "Buttons", "Keys"}));
    EXPECT_EQ(d.sSetup->currentWidget(), d.sRadioCard);

    // The rows follow config order, so a model sits at row ModelToConfig(model) - 1; the
    // configured RadioTrack is row 0.
    EXPECT_EQ(Rows(d.HwList),
              QStringList({"AimsLab Radiotrack", "Reveal RA300", "Gemtek Wizard Radio",
                           "Gemtek RadioMan", "Justy RadionMaru", "Unit Rajikoma",
                           "Zoltrix Radio Plus 108", "Aztech/PB/Express FM radio card"}));
    EXPECT_EQ(d.HwList->currentRow(), 0);
    // Port 2 on this model checks the 020C button; the port group and the installed marker both
    // show, because this model is the window's own.
    EXPECT_TRUE(d.Port_020C->isChecked());
    EXPECT_FALSE(d.gPort_030C_020C->isHidden());
    EXPECT_FALSE(d.Installed_030C_020C->isHidden());
    EXPECT_EQ(d.Port, 2);

    // Each box is paired with the state its field was given above, so a failure names the box.
    const std::pair<QCheckBox*, bool> boxes[] = {{d.oLastStation, false}, {d.oMinimized, true},
                                                 {d.oStartMuted, true},   {d.oStartAlarm, false},
                                                 {d.oShowTOD, true},      {d.oStereoOff, true},
                                                 {d.oGenHide, false}};
    for (const auto& [box, checked] : boxes) {
        EXPECT_EQ(box->isChecked(), checked) << box->objectName().toStdString();
    }
    // ShutDown 1 checks oLeave; the general page test shows that oMute stores 0 and oAsk stores 2.
    EXPECT_TRUE(d.oLeave->isChecked());
    EXPECT_FALSE(d.oMute->isChecked() || d.oAsk->isChecked());
    EXPECT_EQ(d.DblClk->value(), 650);
    EXPECT_EQ(d.ms->text(), "650");

    // Foreground and Background become the digit grid's two indices and ColorPanel the panel
    // grid's foreground. Style 3 checks the seven-segment button, and tbt and fbt are indexed by
    // ColorText and ColorFlag.
    EXPECT_EQ(d.oDigit->ForegroundIndex(), 9);
    EXPECT_EQ(d.oDigit->BackgroundIndex(), 1);
    EXPECT_EQ(d.oPanel->ForegroundIndex(), 4);
    EXPECT_TRUE(d.oSeg7->isChecked());
    EXPECT_TRUE(d.tbt[2]->isChecked());
    EXPECT_TRUE(d.fbt[6]->isChecked());
    // Every preview digit takes its style and width from Style (3 gives seven segments, width 4),
    // and its on, off and back colours from Foreground, Background and ColorPanel through Palette.
    for (TDisplay* digit : d.Dig) {
        EXPECT_EQ(digit->DigitStyle(), ds7Seg);
        EXPECT_EQ(digit->SegWidth(), 4);
        EXPECT_EQ(digit->OnColor(), Palette(9));
        EXPECT_EQ(digit->OffColor(), Palette(1));
        EXPECT_EQ(digit->BackColor(), Palette(4));
    }
    EXPECT_EQ(TextColor(d.Station), Palette(9)) << "text choice 2 is red";

    // Key combo boxes are found by the command's name; this pointer is asserted before use.
    QComboBox* scanner = d.findChild<QComboBox*>("cmScanner");
    ASSERT_NE(scanner, nullptr);
    EXPECT_EQ(scanner->currentText(), "W");
    EXPECT_EQ(d.findChild<QComboBox*>("cmExit")->currentText(), "Q");
    EXPECT_EQ(d.KeyboardCommands, w->KeyboardCommands);
}

// Builds the card and mixer by hand and hands the dialog a plain MainSettings that disagrees with
// the card. This shows that the dialog takes its choices from the settings and leaves the card
// untouched.
TEST_F(SetupTest, TakesACopyOfTheSettingsTheCardAndTheMixerAlone) {
    EmulatedRig rig(mRadioTrack);
    rig.mixerOpener = soundCard.Opener();
    const std::unique_ptr<TRadioCard> card = rig.MakeCard(vlNative, 1);
    ASSERT_TRUE(card->SoundCardPresent);
    TMixer mixer(nullptr, soundCard.Opener());
    mixer.SetMidiDeviceID(kMixerDevice0);
    MainSettings settings;
    settings.Model = mAztech; // what the settings say, not the card's present model
    settings.Port = 2;
    settings.VolumeLine = vlCd;
    settings.DoubleClick = 300;

    tdSetup d(settings, *card, mixer, nullptr);
    EXPECT_EQ(d.Model, mAztech);
    // Aztech sits at row ModelToConfig(mAztech) - 1, following config order.
    EXPECT_EQ(d.HwList->currentRow(), ModelToConfig(mAztech) - 1);
    // Aztech's port 2 is the 0358 button.
    EXPECT_TRUE(d.Port_0358->isChecked());
    EXPECT_FALSE(d.Installed_0350_0358->isHidden()) << "the configured model is the installed one";
    EXPECT_EQ(Rows(d.ScList), QStringList({"Radio card", "Line In", "Microphone", "Compact disk"}));
    EXPECT_EQ(d.VolumeLine, vlCd);
    EXPECT_EQ(d.DblClk->value(), 300);
    // A default-built MainSettings brings the default key commands into the dialog.
    EXPECT_EQ(d.KeyboardCommands, DefaultKeyCommands());
    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(card->Model(), mRadioTrack) << "the dialog writes nothing outside itself";
}

// Within one dialog, each model remembers its own port, volume line and tuning check. Changes made
// on RadioTrack survive a trip to Aztech and back, while Aztech shows its own starting values.
TEST_F(SetupTest, EachModelKeepsItsOwnPortLineAndChecks) {
    auto w = Window(mRadioTrack);
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    // The changes made on RadioTrack are port 020C, the tuning check flipped on, and seven
    // seconds.
    d.Port_020C->click();
    d.xCheckIfTuned->click();
    d.StTime->setValue(7);
    EXPECT_EQ(d.Port, 2);

    // Aztech has not been chosen before, so it starts on port 1 (0350), the native line, strength
    // 3, two seconds and no tuning check, with the seconds box disabled.
    Choose(d, mAztech);
    EXPECT_EQ(d.Model, mAztech);
    EXPECT_TRUE(d.gPort_030C_020C->isHidden());
    EXPECT_FALSE(d.gPort_0350_0358->isHidden());
    EXPECT_TRUE(d.Installed_0350_0358->isHidden()) << "the Aztech card is not the one installed";
    EXPECT_TRUE(d.Port_0350->isChecked());
    EXPECT_EQ(d.Port, 1);
    EXPECT_EQ(d.VolumeLine, vlNative);
    EXPECT_EQ(d.CheckIfTunedST, 3);
    EXPECT_EQ(d.CheckIfTunedSec, 2);
    EXPECT_FALSE(d.CheckIfTuned);
    EXPECT_FALSE(d.xCheckIfTuned->isChecked());
    EXPECT_FALSE(d.StTime->isEnabled());

    // Back on RadioTrack every earlier change returns, and the installed marker shows again
    // because this is the window's model.
    Choose(d, mRadioTrack);
    EXPECT_EQ(d.Port, 2);
    EXPECT_TRUE(d.Port_020C->isChecked());
    EXPECT_TRUE(d.CheckIfTuned);
    EXPECT_TRUE(d.xCheckIfTuned->isChecked());
    EXPECT_TRUE(d.StTime->isEnabled());
    EXPECT_EQ(d.StTime->value(), 7);
    EXPECT_EQ(d.CheckIfTunedSec, 7);
    EXPECT_FALSE(d.Installed_030C_020C->isHidden());
}

// Runs once for each starting state, so the seconds box's enabled state is checked both at
// construction and after a click, in both directions.
TEST_F(SetupTest, TheSecondsFollowTheTuningCheckFromTheStart) {
    for (bool check : {false, true}) {
        auto w = Window(mRadioTrack);
        w->CheckIfTuned = check;
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        EXPECT_EQ(d.xCheckIfTuned->isChecked(), check);
        EXPECT_EQ(d.StTime->isEnabled(), check);
        d.xCheckIfTuned->click();
        EXPECT_EQ(d.StTime->isEnabled(), !check);
        EXPECT_EQ(d.CheckIfTuned, !check);
    }
}

// Two pseudo-terminals stand for COM1 and COM3; COM2 has no device in the map.
TEST_F(SetupTest, SerialPortsListedAndChosen) {
    PtyRadio com1, com3;
    ASSERT_TRUE(com1.Ok() && com3.Ok());
    ScopedComPortMap map{{{1, com1.SlavePath()}, {3, com3.SlavePath()}}};

    {
        // The configured radio holds COM2: listed without a probe, and chosen.
        auto w = Window(mWizard, 2);
        // Asserted first, because COM2 reaches the list only through this active radio.
        ASSERT_TRUE(w->RadioCard->Active);
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        EXPECT_EQ(Rows(d.Port_Serial), QStringList({"Com1", "Com2", "Com3"}));
        EXPECT_EQ(d.Port_Serial->currentText(), "Com2");
        EXPECT_FALSE(d.gPort_Serial->isHidden());
        SaveShot(d, "setup-serial.png");
        EXPECT_FALSE(d.Installed_Serial->isHidden());
        EXPECT_EQ(d.Port, 2);
        d.Port_Serial->setFocus();
        // Key Down moves to the next row, from Com2 to Com3, and the dialog's Port follows the
        // row's number.
        QTest::keyClick(d.Port_Serial, Qt::Key_Down);
        EXPECT_EQ(d.Port_Serial->currentText(), "Com3");
        EXPECT_EQ(d.Port, 3);
        // The installed marker hides for any model other than the window's.
        Choose(d, mRadioMan);
        EXPECT_TRUE(d.Installed_Serial->isHidden());
        EXPECT_EQ(d.Port, 2) << "RadioMan starts on its default port, which is listed";
        EXPECT_EQ(d.Port_Serial->currentText(), "Com2");
        // Wizard returns to the Com3 it was left on, not to the configured Com2.
        Choose(d, mWizard);
        EXPECT_EQ(d.Port, 3);
        EXPECT_EQ(d.Port_Serial->currentText(), "Com3");
    }
    {
        // A port card configured: COM2 is not free, so a serial model's default port is not
        // listed; the shown port is the one handed back.
        auto w = Window(mRadioTrack);
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        // Only the mapped COM1 and COM3 are listed. Rajikoma's starting port is not among them, so
        // the combo shows its first row and Port takes that row's number, 1.
        EXPECT_EQ(Rows(d.Port_Serial), QStringList({"Com1", "Com3"}));
        Choose(d, mRajikoma);
        EXPECT_EQ(d.Port_Serial->currentText(), "Com1");
        EXPECT_EQ(d.Port, 1);
    }
}

// With the fixture's empty port map and a port card configured, no serial port is listed at all.
TEST_F(SetupTest, WithoutFreeSerialPortsTheWarningShows) {
    auto w = Window(mRadioTrack);
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    EXPECT_EQ(d.Port_Serial->count(), 0);
    // Each serial model shows the warning in place of its port group and keeps OK enabled.
    for (tModel m : {mWizard, mRadioMan, mRadionMaru, mRajikoma}) {
        Choose(d, m);
        EXPECT_FALSE(d.gNoSerials->isHidden()) << m;
        EXPECT_TRUE(d.gPort_Serial->isHidden()) << m;
        EXPECT_TRUE(d.btOk->isEnabled()) << m;
        EXPECT_EQ(d.Port, 2) << "the remembered port of model " << m;
    }
    SaveShot(d, "setup-no-serial-ports.png");
    // Only the start and the end of the warning text are checked.
    EXPECT_TRUE(d.Label46->text().startsWith("In your computer seems that\nthere aren't free"));
    EXPECT_TRUE(d.Label46->text().endsWith(
        "try launch to\nlaunch Veltora with\n\\CONFIGURE on the\ncommand line."));
}

// What the settings show of the serial radios' ports: the warning when no port is listed, and
// the rows; run as another user by the test below, in a process of its own.
constexpr char kSeenAsUser[] = "VELTORA_TEST_SETTINGS_AS_USER"; // COM2's device, the lock folder

// Skipped in a normal run, because the unset variable splits into a single part. When it is set,
// the first line is the device mapped to COM2 and the second is the lock folder.
TEST_F(SetupTest, SerialPortsAsSeenByTheUserTheNextTestPlays) {
    const QStringList asked = qEnvironmentVariable(kSeenAsUser).split(QChar('\n'));
    if (asked.size() != 2) {
        GTEST_SKIP() << "run as another user by "
                        "WithoutFreeSerialPortsTheWarningSaysWhatOpensAPortClosedToTheUser";
    }
    // The lock folder is switched before the window is built, and reset to the default at the end.
    SetSerialLockFolderForTesting(asked[1]);
    ScopedComPortMap com2{{{2, asked[0]}}};
    auto w = Window(mRadioTrack);
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    Choose(d, mRadioMan);
    // The screenshot's file name records which outcome this user saw.
    SaveShot(d, d.gNoSerials->isHidden() ? "setup-serial-port-open-to-the-user.png"
                                         : "setup-serial-port-closed-to-the-user.png");
    QStringList rows;
    for (int i = 0; i < d.Port_Serial->count(); ++i) {
        rows << d.Port_Serial->itemText(i);
    }
    // An empty warning means the warning group was hidden. Newlines are written as backslash-n so
    // the warning stays on the single line the parent's pattern expects.
    QString warning = d.gNoSerials->isHidden() ? QString() : d.Label46->text();
    warning.replace(QChar('\n'), QStringLiteral("\\n"));
    // Exactly two lines go to standard output, the warning first and then the rows joined by
    // commas; this is the format the parent's regular expression parses.
    std::cout << "warning: " << warning.toStdString() << "\nrows: " << rows.join(',').toStdString()
              << std::endl;
    SetSerialLockFolderForTesting({});
}

// No port can be opened, and one that is there is closed to the user: the warning says which
// group opens it. In that group, the port is listed.
TEST_F(SetupTest, WithoutFreeSerialPortsTheWarningSaysWhatOpensAPortClosedToTheUser) {
    // Changing the device's owner with chown needs root.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the device must belong to another user than the one who opens it: the "
                        "test plays both as root, and runs as uid "
                     << ::geteuid();
    }
    // setpriv is what switches the child process to the test user and its groups.
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "setpriv is missing";
    }
    // The user runs this test program: every folder on its way must let others through.
    const QString program = QCoreApplication::applicationFilePath();
    // Walks from the program file up through each parent folder to the root. Every step, including
    // the file itself, needs the others' execute bit; otherwise the test skips, naming the first
    // step that lacks it.
    for (QFileInfo on(program); !on.isRoot(); on = QFileInfo(on.absolutePath())) {
        if (!on.permissions().testFlag(QFileDevice::ExeOther)) {
            GTEST_SKIP() << on.filePath().toStdString()
                         << " is closed to other users, who then cannot run this test program";
        }
    }
    // When getgrnam finds no dialout group, the number 47419 is used both as the device's gid and
    // as the group name the warning is expected to show.
    constexpr uid_t kUser = 47412;
    const struct group* dialout = ::getgrnam("dialout");
    const gid_t deviceGroup = dialout != nullptr ? dialout->gr_gid : 47419;
    const QString groupName =
        dialout != nullptr ? QStringLiteral("dialout") : QStringLiteral("47419");
    PtyRadio radio;
    ASSERT_TRUE(radio.Ok());
    const QByteArray slave = QFile::encodeName(radio.SlavePath());
    // Root owns the pty slave together with the device group. Mode 0660 gives read and write to
    // owner and group and nothing to others, so the played user can open it only from inside that
    // group.
    ASSERT_EQ(::chown(slave.constData(), 0, deviceGroup), 0);
    ASSERT_EQ(::chmod(slave.constData(), 0660), 0);
    QTemporaryDir locks; // readable, as the system's lock folder is
    ASSERT_TRUE(locks.isValid());
    // Mode 0755 lets the played user read the lock folder.
    ASSERT_EQ(::chmod(QFile::encodeName(locks.path()).constData(), 0755), 0);

    // The settings as the user sees them, in or outside the device's group.
    const auto seen = [&](bool inGroup) {
        // Runs this same program under setpriv with the real uid and gid set to kUser, and either
        // only the device group or no groups at all. The filter limits the run to the companion
        // test, and the environment variable hands over the device path and lock folder.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kSeenAsUser), radio.SlavePath() + '\n' + locks.path());
        child.setProcessEnvironment(env);
        const QString user = QString::number(kUser);
        child.start(setpriv, {QStringLiteral("--reuid=") + user, QStringLiteral("--regid=") + user,
                              inGroup ? QStringLiteral("--groups=%1").arg(deviceGroup)
                                      : QStringLiteral("--clear-groups"),
                              program,
                              QStringLiteral("--gtest_filter=SetupTest."
                                             "SerialPortsAsSeenByTheUserTheNextTestPlays")});
        // Waits up to 120 seconds; a hang fails this expectation rather than blocking the whole
        // run.
        EXPECT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
        EXPECT_EQ(child.exitCode(), 0)
            << out.toStdString()
            << QString::fromLocal8Bit(child.readAllStandardError()).toStdString();
        // MultilineOption lets ^ and $ match at each line, so the pattern finds the warning line
        // followed directly by the rows line anywhere in the output. Without a match, both
        // captures are empty.
        const QRegularExpression said(QStringLiteral("^warning: (.*)\nrows: (.*)$"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = said.match(out);
        EXPECT_TRUE(match.hasMatch()) << out.toStdString();
        return std::pair(match.captured(1), match.captured(2));
    };

    // Outside the group, the warning names COM2, the group and the device path, and no row is
    // listed.
    const auto [outsideWarning, outsideRows] = seen(false);
    EXPECT_EQ(outsideWarning,
              QStringLiteral("Your user may not open the serial port COM2. To use it, add your "
                             "user to the group %1 that owns %2, then log in again.")
                  .arg(groupName, radio.SlavePath()));
    EXPECT_EQ(outsideRows, "");
    // Inside the group the port opens, so there is no warning and a single Com2 row.
    const auto [insideWarning, insideRows] = seen(true);
    EXPECT_EQ(insideWarning, "") << "no warning";
    EXPECT_EQ(insideRows, "Com2");
}

// With IsWinNT on and GiveIOPresent off, port cards are refused while serial radios are not.
TEST_F(SetupTest, PortCardsWithoutPortAccessAreRefused) {
    IsWinNT = true;
    GiveIOPresent = false;
    auto w = Window(mWizard, 2);
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    // The configured Wizard is a serial radio, so the refusal starts hidden.
    EXPECT_TRUE(d.gWinNT->isHidden());
    // Each port card shows the refusal, disables OK, and hides every port and serial group.
    for (tModel m : {mRadioTrack, mRA300, mZoltrix, mAztech}) {
        Choose(d, m);
        EXPECT_FALSE(d.gWinNT->isHidden()) << m;
        EXPECT_FALSE(d.btOk->isEnabled()) << m;
        EXPECT_TRUE(d.gPort_030C_020C->isHidden() && d.gPort_0350_0358->isHidden()) << m;
        EXPECT_TRUE(d.gPort_Serial->isHidden() && d.gNoSerials->isHidden()) << m;
    }
    EXPECT_EQ(d.Label44->text(), "Veltora has no I/O port access:\ngive it CAP_SYS_RAWIO with\n"
                                 "IoDriverManager (\"Install and\nstart\") or setcap");
    // The warning reads in full inside its label, white on red.
    const QFontMetrics metrics(d.Label44->font());
    // Each line must fit the label's contents width, and the line count times the line spacing
    // must fit its height, so the text is not clipped.
    const QStringList lines = d.Label44->text().split('\n');
    for (const QString& line : lines) {
        EXPECT_LE(metrics.horizontalAdvance(line), d.Label44->contentsRect().width())
            << line.toStdString();
    }
    EXPECT_LE(lines.size() * metrics.lineSpacing(), d.Label44->contentsRect().height());
    EXPECT_EQ(d.Label44->palette().color(QPalette::Window), QColor(Qt::red));
    EXPECT_EQ(d.Label44->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(WindowsTexts(d), QStringList());
    // A serial radio needs no port access: the refusal goes.
    Choose(d, mRadionMaru);
    EXPECT_TRUE(d.gWinNT->isHidden());
    EXPECT_TRUE(d.btOk->isEnabled());
    EXPECT_FALSE(d.gPort_Serial->isHidden());

    // The flag changes before a second dialog is built over the same window; with port access
    // present, Zoltrix shows its port group with 030C checked.
    GiveIOPresent = true;
    tdSetup granted(*w, *w->RadioCard, *w->fMixer, w.get());
    Choose(granted, mZoltrix);
    EXPECT_TRUE(granted.gWinNT->isHidden());
    EXPECT_TRUE(granted.btOk->isEnabled());
    EXPECT_FALSE(granted.gPort_030C_020C->isHidden());
    EXPECT_TRUE(granted.Port_030C->isChecked());
}

TEST_F(SetupTest, VolumeLinesOfferedAndChosen) {
    {
        // Without a sound card only the radio card row is offered, so a stored CD line is replaced
        // by the native one. The message is the capability text with carriage returns turned into
        // newlines.
        auto w = Window(mRadioTrack);
        w->VolumeLine = vlCd;
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        EXPECT_EQ(Rows(d.ScList), QStringList({"Radio card"}));
        EXPECT_EQ(d.VolumeLine, vlNative) << "no sound card carries the CD line";
        EXPECT_EQ(d.LMessage->text(),
                  CardCapabilityText(true, true, false).replace(QChar('\r'), QChar('\n')));
    }
    {
        // With a sound card, all four lines are offered in the order native, line in, microphone,
        // CD.
        auto w = Window(mRadioTrack, 1, true);
        ASSERT_TRUE(w->RadioCard->SoundCardPresent);
        w->VolumeLine = vlMicIn;
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        EXPECT_EQ(Rows(d.ScList),
                  QStringList({"Radio card", "Line In", "Microphone", "Compact disk"}));
        EXPECT_EQ(d.ScList->currentItem()->text(), "Microphone");
        EXPECT_EQ(d.VolumeLine, vlMicIn);
        // Row 3 is therefore the CD line.
        d.ScList->setCurrentRow(3);
        EXPECT_EQ(d.VolumeLine, vlCd);
        // RadioMan starts on line in; switching back to RadioTrack then returns to the CD line
        // chosen for it.
        Choose(d, mRadioMan);
        EXPECT_EQ(d.ScList->currentItem()->text(), "Line In");
        EXPECT_EQ(d.VolumeLine, vlLineIn);
        EXPECT_EQ(d.LMessage->text(),
                  CardCapabilityText(false, true, true).replace(QChar('\r'), QChar('\n')));
        Choose(d, mRadioTrack);
        EXPECT_EQ(d.VolumeLine, vlCd);
        EXPECT_EQ(d.ScList->currentItem()->text(), "Compact disk");
    }
    {
        // The serial radios start on line-in, which no list offers without a sound card: the
        // shown row is what the dialog hands back.
        auto w = Window(mRadioTrack);
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        Choose(d, mWizard);
        EXPECT_EQ(d.ScList->currentItem()->text(), "Radio card");
        EXPECT_EQ(d.VolumeLine, vlNative);
    }
}

// Wizard offers the band and shows the stored choice. RA300 greys out the box and clears the band,
// and returning to Wizard restores the stored value.
TEST_F(SetupTest, JapaneseBandOnlyForTheModelsThatHaveIt) {
    auto w = Window(mWizard, 2);
    w->JapaneseFM = true;
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    EXPECT_TRUE(d.xJapFM->isEnabled());
    EXPECT_TRUE(d.xJapFM->isChecked());
    Choose(d, mRA300);
    EXPECT_FALSE(d.xJapFM->isEnabled());
    EXPECT_FALSE(d.xJapFM->isChecked());
    EXPECT_FALSE(d.JapaneseFM);
    Choose(d, mWizard);
    EXPECT_TRUE(d.xJapFM->isChecked()) << "the configured band shows as configured";
    EXPECT_TRUE(d.JapaneseFM);

    // In a window configured with Zoltrix, the stored band is dropped and the box is greyed out
    // from construction.
    auto portCard = Window(mZoltrix);
    portCard->JapaneseFM = true;
    tdSetup z(*portCard, *portCard->RadioCard, *portCard->fMixer, portCard.get());
    EXPECT_FALSE(z.JapaneseFM);
    EXPECT_FALSE(z.xJapFM->isEnabled());
}

// A stored strength of 1 is replaced by 3 at construction. The strength slider is disabled and its
// three labels are painted grey (0x80, 0x80, 0x80), and model switches keep the value at 3.
TEST_F(SetupTest, NoModelReportsSignalStrength) {
    auto w = Window(mRadioTrack);
    w->CheckIfTunedST = 1;
    w->CheckIfTuned = true;
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    EXPECT_EQ(d.CheckIfTunedST, 3);
    EXPECT_EQ(d.SStrenght->value(), 3);
    EXPECT_FALSE(d.SStrenght->isEnabled());
    for (QLabel* l : {d.LStrenght, d.LWeak, d.LStrong}) {
        EXPECT_EQ(TextColor(l), QColor(0x80, 0x80, 0x80)) << l->objectName().toStdString();
    }
    Choose(d, mAztech);
    Choose(d, mRadioTrack);
    EXPECT_EQ(d.CheckIfTunedST, 3);
}

// Each box is paired with a member pointer to the dialog field it drives, and one click must
// invert that field.
TEST_F(SetupTest, GeneralPageChoices) {
    auto w = Window(mRadioTrack);
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    const std::pair<QCheckBox*, bool tdSetup::*> boxes[] = {
        {d.oLastStation, &tdSetup::LastStation}, {d.oMinimized, &tdSetup::StartMinimized},
        {d.oStartMuted, &tdSetup::StartMuted},   {d.oStartAlarm, &tdSetup::LaunchAlarm},
        {d.oShowTOD, &tdSetup::TipOfTheDay},     {d.oStereoOff, &tdSetup::ForceStereoOff},
        {d.oGenHide, &tdSetup::HideMainForm}};
    for (const auto& [box, field] : boxes) {
        const bool before = d.*field;
        box->click();
        EXPECT_EQ(d.*field, !before) << box->objectName().toStdString();
    }
    d.oMute->click();
    EXPECT_EQ(d.ShutDown, 0);
    d.oAsk->click();
    EXPECT_EQ(d.ShutDown, 2);
    // Setting the spin box updates both DoubleClick and the millisecond label.
    d.DblClk->setValue(750);
    EXPECT_EQ(d.DoubleClick, 750);
    EXPECT_EQ(d.ms->text(), "750");
}

// The main window's digit style and on colour are read before the dialog exists, to prove
// afterwards that only the dialog's digits changed.
TEST_F(SetupTest, DigitColoursAndStyleChangeThePreviewAtOnce) {
    auto w = Window(mRadioTrack);
    const TDigitStyle mainStyle = w->Dig[0]->DigitStyle();
    const QColor mainOn = w->Dig[0]->OnColor();
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    // Clicks land on a cell's centre: the left button picks the foreground and the right button
    // the background. Cells 14 and 6 become Foreground and Background, and cell 4 on the panel
    // grid becomes ColorPanel.
    QTest::mouseClick(d.oDigit, Qt::LeftButton, {}, d.oDigit->CellRect(14).center());
    QTest::mouseClick(d.oDigit, Qt::RightButton, {}, d.oDigit->CellRect(6).center());
    EXPECT_EQ(d.Foreground, 14);
    EXPECT_EQ(d.Background, 6);
    QTest::mouseClick(d.oPanel, Qt::LeftButton, {}, d.oPanel->CellRect(4).center());
    EXPECT_EQ(d.ColorPanel, 4);
    // Both pen colours follow the panel colour, not the digit colours.
    for (TDisplay* digit : d.Dig) {
        EXPECT_EQ(digit->OnColor(), Palette(14));
        EXPECT_EQ(digit->OffColor(), Palette(6));
        EXPECT_EQ(digit->BackColor(), Palette(4));
        EXPECT_EQ(digit->PenOnColor(), Palette(4));
        EXPECT_EQ(digit->PenOffColor(), Palette(4));
    }
    EXPECT_EQ(d.Point->palette().color(QPalette::Window), Palette(14)) << "the point stays lit";
    EXPECT_EQ(d.Panel->palette().color(QPalette::Window), Palette(4));

    // Each row pairs a style button with the Style value it stores, the digit style it gives and
    // the segment width; for example, oSeg16 stores 0 and draws 16 segments three wide.
    const struct {
        QRadioButton* radio;
        int style;
        TDigitStyle digits;
        int width;
    } styles[] = {{d.oSeg7, 3, ds7Seg, 4},
                  {d.oSeg16, 0, ds16Seg, 3},
                  {d.oBulb5x7, 1, ds5x7Bulb, 6},
                  {d.oDot5x7, 2, ds5x7Dot, 6}};
    for (const auto& s : styles) {
        s.radio->click();
        EXPECT_EQ(d.Style, s.style);
        for (TDisplay* digit : d.Dig) {
            EXPECT_EQ(digit->DigitStyle(), s.digits);
            EXPECT_EQ(digit->SegWidth(), s.width);
        }
    }
    // The window keeps Style 2 and its earlier digits, because the dialog works on its own fields.
    EXPECT_EQ(w->Style, 2) << "the main window changes only after OK";
    EXPECT_EQ(w->Dig[0]->DigitStyle(), mainStyle);
    EXPECT_EQ(w->Dig[0]->OnColor(), mainOn);
}

// The preview blinks on a one-second timer; the test calls ColorTimerTimer itself to step it
// rather than waiting.
TEST_F(SetupTest, TextAndFlagColoursAndTheBlink) {
    auto w = Window(mRadioTrack);
    w->ColorPanel = 4; // navy panel
    w->ColorText = 0;
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    EXPECT_TRUE(d.Timer->isActive());
    EXPECT_EQ(d.Timer->interval(), 1000);

    // Text choice 4 paints every display label in palette colour 10.
    d.tbt[4]->click(); // lime
    EXPECT_EQ(d.ColorText, 4);
    for (QLabel* l : {d.StationNum, d.Station, d.HHMMSS, d.AM_FM, d.HZ}) {
        EXPECT_EQ(TextColor(l), Palette(10)) << l->objectName().toStdString();
    }
    d.fbt[2]->click();
    EXPECT_EQ(d.ColorFlag, 2);

    // The first step lights the tuned label in the text colour and builds the alarm icon from the
    // ALARM2ON glyph.
    d.ColorTimerTimer();
    EXPECT_EQ(TextColor(d.Tuned), Palette(10));
    const QImage on = d.icAlarmOnOff->pixmap().toImage();
    const QImage lit = GlyphBitmap("ALARM2ON");
    ASSERT_EQ(on.size(), QSize(11, 11));
    // Glyph pixels that are black, ignoring alpha, must take the panel colour, and all other
    // pixels must match the glyph exactly. Counting the black pixels proves the replacement was
    // tested at least once.
    int black = 0;
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 11; ++x) {
            if ((lit.pixel(x, y) & 0xFFFFFF) == 0) {
                ++black;
                ASSERT_EQ(on.pixel(x, y) & 0xFFFFFF, Palette(4).rgb() & 0xFFFFFF) << x << "," << y;
            } else {
                ASSERT_EQ(on.pixel(x, y), lit.pixel(x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GT(black, 0);
    EXPECT_EQ(d.icProgOnOff->pixmap().size(), QSize(26, 11));

    // The second step switches to the dim phase: the tuned label turns palette colour 2 and the
    // alarm icon differs from the lit one.
    d.ColorTimerTimer();
    EXPECT_EQ(TextColor(d.Tuned), Palette(2)) << "lime dims to green";
    EXPECT_NE(d.icAlarmOnOff->pixmap().toImage(), on);
}

// The stored FM and AM colours are both 2 and the not-assigned colour is 4, so the disabled
// buttons show which colours each row refuses.
TEST_F(SetupTest, PresetKindsNeverShareAColour) {
    auto w = Window(mRadioTrack);
    w->ColorFavAssButtonFM = 2;
    w->ColorFavAssButtonAM = 2; // handed in alike: not checked, but not offered again
    w->ColorFavNotAssButton = 4;
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    // Turns a row of eight buttons into a string with one character per button in order: 1 for
    // enabled, 0 for disabled.
    const auto enabled = [](const std::array<QToolButton*, 8>& row) {
        QString s;
        for (QToolButton* b : row) {
            s += b->isEnabled() ? QChar('1') : QChar('0');
        }
        return s;
    };
    // Buttons 2 and 4 are disabled on both assigned rows, while the not-assigned row disables only
    // 2 and leaves its own colour 4 free.
    EXPECT_EQ(enabled(d.abtFM), "11010111") << "its own colour too";
    EXPECT_EQ(enabled(d.abtAM), "11010111");
    EXPECT_EQ(enabled(d.nbt), "11011111");
    // FM's row has two zeros, so the generic row must have none: its colour takes nothing away
    // from the others.
    EXPECT_EQ(enabled(d.abtFM).count('0') + enabled(d.gbt).count('0'), 2) << "generic row free";

    // When FM moves to 3, the AM row blocks 3 and 4 and frees 2, the not-assigned row blocks 2 and
    // 3, and FM's own row still blocks 2 and 4.
    d.abtFM[3]->click();
    EXPECT_EQ(d.ColorFavAssButtonFM, 3);
    EXPECT_EQ(enabled(d.abtAM), "11100111");
    EXPECT_EQ(enabled(d.nbt), "11001111");
    EXPECT_EQ(enabled(d.abtFM), "11010111");
    // The samples show the lamp of the new colour, lit and unlit.
    EXPECT_EQ(d.aActivatedFM->icon().pixmap(10, 16).toImage().pixel(5, 8),
              GlyphBitmap("BT3ON").pixel(5, 8));
    // Both samples are compared at pixel (5,8) of a 10 by 16 rendering against the glyphs for
    // colour 3.
    EXPECT_EQ(d.aDeactivatedFM->icon().pixmap(10, 16).toImage().pixel(5, 8),
              GlyphBitmap("BT3OFF").pixel(5, 8));

    // The generic colour reserves nothing, so moving it to 7 leaves the AM row as it was.
    d.gbt[7]->click();
    EXPECT_EQ(d.ColorGenericButton, 7);
    EXPECT_EQ(enabled(d.abtAM), "11100111");
}

// The dialog offers 69 selectable keys, none of them lowercase, and 38 combo boxes carry the cm
// prefix.
TEST_F(SetupTest, KeysCannotBeTakenTwice) {
    auto w = Window(mRadioTrack);
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    EXPECT_EQ(d.KeyList.size(), 69);
    EXPECT_EQ(d.KeyList, tdSetup::SelectableKeys());
    for (QChar c : d.KeyList) {
        EXPECT_FALSE(c.isLower()) << c.toLatin1();
    }
    QComboBox* scanner = d.findChild<QComboBox*>("cmScanner");
    EXPECT_EQ(d.findChildren<QComboBox*>(QRegularExpression("^cm")).size(), 38);
    const QString before = d.KeyboardCommands;

    const struct {
        char key;
        const char* why;
    } refused[] = {{'Q', "Exit's key"}, {'7', "the reserved position's key"}};
    // Each refused key leaves the scanner on its default B and the command string as it was.
    for (const auto& r : refused) {
        Pick(scanner, r.key);
        EXPECT_EQ(scanner->currentText(), "B") << r.why;
        EXPECT_EQ(d.KeyboardCommands, before) << r.why;
    }
    // An unused key is accepted and written at the scanner's one-based position.
    Pick(scanner, 'W');
    EXPECT_EQ(scanner->currentText(), "W");
    EXPECT_EQ(d.KeyboardCommands.at(KeyCommandPos(cmScanner) - 1), QChar('W'));
    EXPECT_TRUE(d.btOk->isEnabled());

    // The default button restores the whole command string, and the combo boxes with it.
    d.btDefault->click();
    EXPECT_EQ(d.KeyboardCommands, DefaultKeyCommands());
    EXPECT_EQ(scanner->currentText(), "B");
}

// A lowercase q for Exit matches no list entry, because the lists hold no lowercase keys, so the
// whole string is replaced by the defaults rather than only that key.
TEST_F(SetupTest, AKeyNoListOffersFallsBackToTheDefaults) {
    auto w = Window(mRadioTrack);
    QString keys = DefaultKeyCommands();
    keys[KeyCommandPos(cmExit) - 1] = QChar('q');
    w->KeyboardCommands = keys;
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    EXPECT_EQ(d.KeyboardCommands, DefaultKeyCommands());
    // Null entries in KeyLists are skipped; every real list must have a row selected.
    for (QComboBox* list : d.KeyLists) {
        if (list != nullptr) {
            EXPECT_GE(list->currentIndex(), 0) << list->objectName().toStdString();
        }
    }
    EXPECT_EQ(d.findChild<QComboBox*>("cmExit")->currentText(), "Q");
}

// Escape rejects and leaves OkPressed false, OK accepts and sets it, and Help asks for the
// Tuning_the_configuration topic; each case uses a fresh dialog over the same window.
TEST_F(SetupTest, OkCancelAndHelp) {
    auto w = Window(mRadioTrack);
    {
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_FALSE(d.OkPressed);
    }
    {
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        d.btOk->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_TRUE(d.OkPressed);
    }
    {
        HelpRecorder help;
        tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
        d.btHelp->click();
        EXPECT_EQ(help.topics, QStringList({"Tuning_the_configuration"}));
    }
}

// The help topic of the settings calls the dialog's buttons by the captions they show.
TEST_F(SetupTest, TheHelpTopicNamesTheButtonsByTheirCaptions) {
    // The help file is read from the source tree, and the topic runs from its anchor to the next
    // <hr>.
    QFile file(QStringLiteral(VELTORA_SOURCE_DIR "/resources/Veltora.html"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString help = QString::fromUtf8(file.readAll());
    const qsizetype from = help.indexOf(QStringLiteral("<a name=\"Tuning_the_configuration\">"));
    ASSERT_GE(from, 0);
    const QString topic = help.mid(from, help.indexOf(QStringLiteral("<hr>"), from) - from);
    auto w = Window(mRadioTrack);
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    // Each caption must appear in italics within that topic.
    for (const QPushButton* button : {d.btOk, d.btCancel, d.btDefault}) {
        EXPECT_TRUE(topic.contains(QStringLiteral("<i>%1</i>").arg(button->text())))
            << button->text().toStdString();
    }
}

// Built with a sound card so the volume page lists all of its rows.
TEST_F(SetupTest, EveryControlLiesInsideItsParent) {
    auto w = Window(mRadioTrack, 1, true);
    tdSetup d(*w, *w->RadioCard, *w->fMixer, w.get());
    d.show();
    const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
    // Each page is made current before its children are checked.
    for (int page = 0; page < d.sSetup->count(); ++page) {
        d.sSetup->setCurrentIndex(page);
        QWidget* current = d.sSetup->currentWidget();
        for (QWidget* child : current->findChildren<QWidget*>()) {
            QWidget* parent = child->parentWidget();
            // Skipped are hidden widgets, windows, children of windows, the inner parts of combo
            // boxes, scroll areas and spin boxes, and Qt's internal widgets named qt_.
            if (child->isHidden() || child->isWindow() || parent->isWindow() ||
                parent->inherits("QComboBox") || parent->inherits("QAbstractScrollArea") ||
                parent->inherits("QAbstractSpinBox") || child->objectName().startsWith("qt_")) {
                continue;
            }
            // A child's geometry is given in its parent's coordinates, so it must lie within the
            // parent's rect.
            EXPECT_TRUE(parent->rect().contains(child->geometry()))
                << child->metaObject()->className() << " " << child->objectName().toStdString()
                << " in " << parent->objectName().toStdString();
        }
        // With screenshots on, one blink step runs before each page is saved under its object
        // name.
        if (!shots.isEmpty()) {
            d.ColorTimerTimer();
            SaveShot(d, ("setup-" + current->objectName() + ".png").toLatin1().constData());
        }
    }
}

} // namespace
} // namespace veltora::test
