// The mixer dialog over a sound card held in memory and over ALSA (the control plugin the tests
// build), opened from a real main window.
#include "dialogs/Mixer.h"
#include "mainwindow/MainWindow.h"
#include "platform/AlsaMixerDevice.h"
#include "radiocard/Mixer.h"
#include "support/AlsaTestCard.h"
#include "support/MainWindowFixture.h"
#include "support/Services.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Builds real main windows on a RadioTrack card reporting one wave-out device, then makes the
// mixer dialog from the window's opener and volume line. The fixture's soundCard records the
// controls and every write made to them.
class MixerDialogTest : public MainWindowFixture {
protected:
    // `line` becomes VolumeLine in the ini. A given opener replaces the card's mixer opener, which
    // is how the ALSA tests switch off the in-memory card.
    std::unique_ptr<tdMain> MakeWindow(const QString& line = QStringLiteral("1"),
                                       MixerDeviceOpener opener = {}) {
        MainWindowEnv env = EnvFor(mRadioTrack);
        env.card.waveOutDeviceCount = [] { return 1; };
        if (opener) {
            env.card.mixerOpener = std::move(opener);
        }
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nVolumeLine=%1\n[Audio]\n"
                                "Volume=128\n")
                     .arg(line));
        auto w = std::make_unique<tdMain>(env);
        // Clears any writes made while the window was built, so that later checks on writes see
        // only what the dialog does.
        soundCard.writes.clear();
        return w;
    }

    // Returns a reference into the in-memory card, so a test can both preset values before opening
    // and read what the dialog wrote.
    FakeControl& Control(std::uint32_t line, std::uint32_t type) {
        return soundCard.ControlOf(line, type);
    }
    FakeControl& Master() { return Control(kLineDstSpeakers, kControlVolume); }
};

// Volume is the louder channel, and balance is the quieter channel's shortfall as a percentage of
// it, with integer division. The sign is negative when the left channel is louder. Converting back
// gives the quieter channel volume × (100 − |balance|) / 100, again truncated.
TEST(MixerBalance, ChannelsAndVolumeWithBalanceConvertWithTruncatingIntegers) {
    struct ToVolume {
        int left;
        int right;
        int volume;
        int balance;
        bool nonzero;
    } const toVolume[] = {
        {101, 255, 255, 60, true},      {200, 100, 200, -50, true}, {100, 200, 200, 50, true},
        {255, 0, 255, -100, true},      {0, 0, 0, 0, false},        {3, 2, 3, -33, true},
        {65535, 65535, 65535, 0, true},
    };
    for (const ToVolume& c : toVolume) {
        // For example, 101/255 gives volume 255 and balance (255 − 101) × 100 / 255 = 60, and 3/2
        // gives (3 − 2) × 100 / 3 = 33 on the left, so −33. Only 0/0 reports nonzero false.
        const tVolumeBalance r = ChannelsToVolumeBalance(c.left, c.right, 100);
        EXPECT_EQ(r.volume, c.volume) << c.left << "/" << c.right;
        EXPECT_EQ(r.balance, c.balance) << c.left << "/" << c.right;
        EXPECT_EQ(r.nonzero, c.nonzero) << c.left << "/" << c.right;
    }
    struct ToChannels {
        int balance;
        int volume;
        int left;
        int right;
    } const toChannels[] = {
        {60, 255, 102, 255}, // 101/255 comes back one step off
        {-50, 200, 200, 100}, {50, 200, 100, 200}, {0, 200, 200, 200},
        {-100, 255, 255, 0},  {-33, 3, 3, 2},      {100, 65535, 0, 65535},
    };
    for (const ToChannels& c : toChannels) {
        // For example, 60/255 gives 255 × 40 / 100 = 102 for the left channel, one step more than
        // the 101 it came from. −33/3 gives 3 × 67 / 100 = 2.
        const tChannels r = VolumeBalanceToChannels(c.balance, c.volume, 100);
        EXPECT_EQ(r.left, c.left) << c.balance << "/" << c.volume;
        EXPECT_EQ(r.right, c.right) << c.balance << "/" << c.volume;
    }
}

TEST_F(MixerDialogTest, OpeningShowsTheCardsLinesAndTonesAndWritesNothing) {
    // These values are set before the window is made, so the dialog opens on them: volume 255 and
    // balance 60.
    Master().values[0] = 101;
    Master().values[1] = 255;
    auto w = MakeWindow();
    tdMixer d(w->MixerOpener(), w->RadioCard->VolumeLine(), w.get());
    // Reading the card to fill the sliders writes nothing back.
    EXPECT_TRUE(soundCard.writes.empty());
    EXPECT_EQ(d.windowTitle(), "Mixer control");
    EXPECT_EQ(d.size(), QSize(368, 239));

    struct Expect {
        QFrame* panel;
        QLabel* label;
        const char* caption;
        QSlider* volume;
        QSlider* balance;
        QPushButton* mute;
        int shownVolume;
        int shownBalance;
        bool muted;
        bool balanceMoves;
    } const lines[] = {
        {d.gMaster, d.mLabel, "Master", d.mVolume, d.mPanning, d.mMute, 255, 60, false, true},
        {d.gLineIn, d.LiLabel, "Line in", d.LiVolume, d.LiPanning, d.LiMute, 1001, 0, true, true},
        {d.gCD, d.CdLabel, "Compact Disc", d.CdVolume, d.CdPanning, d.CdMute, 3001, 0, true, true},
        {d.gMic, d.MicLabel, "Microphone", d.MicVolume, d.MicPanning, d.MicMute, 2001, 0, true,
         false},
    };
    int left = -1;
    for (const Expect& e : lines) {
        SCOPED_TRACE(e.caption);
        // Each panel lies further right than the one before it, in the table's order.
        EXPECT_GT(e.panel->x(), left) << "panels side by side in this order";
        left = e.panel->x();
        EXPECT_EQ(e.panel->size(), QSize(87, 190));
        EXPECT_EQ(e.label->text(), e.caption);
        EXPECT_FALSE(e.label->font().bold());
        EXPECT_EQ(e.volume->minimum(), 0);
        EXPECT_EQ(e.volume->maximum(), 65535);
        EXPECT_EQ(e.volume->value(), e.shownVolume);
        EXPECT_EQ(e.volume->orientation(), Qt::Vertical);
        EXPECT_EQ(e.balance->minimum(), -100);
        EXPECT_EQ(e.balance->maximum(), 100);
        EXPECT_EQ(e.balance->singleStep(), 10);
        EXPECT_EQ(e.balance->value(), e.shownBalance);
        EXPECT_EQ(e.balance->isEnabled(), e.balanceMoves);
        EXPECT_TRUE(e.volume->isEnabled());
        EXPECT_EQ(e.mute->text(), "Mute");
        EXPECT_EQ(e.mute->isChecked(), e.muted);
        EXPECT_TRUE(e.mute->isEnabled());
    }
    EXPECT_EQ(d.aTreble->value(), 30000);
    EXPECT_EQ(d.aBass->value(), 20000);
    EXPECT_EQ(d.aBass->maximum(), 65535);
    EXPECT_EQ(d.gAdvanced->title(), "Advanced");

    // Every control lies inside its parent and the dialog.
    for (QWidget* child : d.findChildren<QWidget*>()) {
        // Top-level windows are skipped, since their geometry is measured on the screen rather
        // than inside a parent.
        if (child->parentWidget() != nullptr && !child->isWindow()) {
            EXPECT_TRUE(child->parentWidget()->rect().contains(child->geometry()))
                << child->objectName().toStdString();
        }
    }
    // A screenshot is taken only when this environment variable names a directory.
    const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        d.show();
        d.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/mixer.png"));
    }
}

TEST_F(MixerDialogTest, WhatTheCardLacksIsDisabled) {
    struct Case {
        const char* what;
        std::function<void(InMemoryMixer&)> remove;
        std::function<std::vector<QWidget*>(tdMixer&)> disabled;
        std::function<std::vector<QWidget*>(tdMixer&)> enabled;
    } const cases[] = {
        {"no compact disc", [](InMemoryMixer& m) { m.RemoveSource(kLineSrcCompactDisc); },
         [](tdMixer& d) {
             return std::vector<QWidget*>{d.CdVolume, d.CdPanning, d.CdMute};
         },
         [](tdMixer& d) {
             return std::vector<QWidget*>{d.LiVolume, d.LiMute, d.mVolume};
         }},
        {"no bass", [](InMemoryMixer& m) { m.RemoveControl(kLineDstSpeakers, kControlBass); },
         [](tdMixer& d) { return std::vector<QWidget*>{d.aBass}; },
         [](tdMixer& d) { return std::vector<QWidget*>{d.aTreble}; }},
        {"a line in without mute",
         [](InMemoryMixer& m) { m.RemoveControl(kLineSrcLine, kControlMute); },
         [](tdMixer& d) { return std::vector<QWidget*>{d.LiMute}; },
         [](tdMixer& d) {
             return std::vector<QWidget*>{d.LiVolume, d.LiPanning};
         }},
        // One channel: a balance would only cut the volume.
        {"a mono master", [](InMemoryMixer& m) { m.Line(kLineDstSpeakers).channels = 1; },
         [](tdMixer& d) { return std::vector<QWidget*>{d.mPanning}; },
         [](tdMixer& d) {
             return std::vector<QWidget*>{d.mVolume, d.mMute, d.LiPanning};
         }},
        {"a mono line in", [](InMemoryMixer& m) { m.Line(kLineSrcLine).channels = 1; },
         [](tdMixer& d) { return std::vector<QWidget*>{d.LiPanning}; },
         [](tdMixer& d) {
             return std::vector<QWidget*>{d.LiVolume, d.mPanning, d.CdPanning};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh Typical card, so one case's removal does not carry into
        // the next.
        soundCard = InMemoryMixer::Typical();
        c.remove(soundCard);
        auto w = MakeWindow();
        tdMixer d(w->MixerOpener(), w->RadioCard->VolumeLine(), w.get());
        for (QWidget* control : c.disabled(d)) {
            EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        }
        for (QWidget* control : c.enabled(d)) {
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        }
        // Disabling what is missing writes nothing to the card.
        EXPECT_TRUE(soundCard.writes.empty());
    }
}

TEST_F(MixerDialogTest, TheUsersMovesAreWrittenAtOnce) {
    auto w = MakeWindow();
    tdMixer d(w->MixerOpener(), w->RadioCard->VolumeLine(), w.get());
    const auto master = [this] {
        return std::pair<int, int>(Master().values[0], Master().values[1]);
    };
    // The balance is set first, so the volume of 200 is split as 200 on the left and 100 on the
    // right. Moving the balance to +50 then swaps the sides without changing the volume.
    d.mPanning->setValue(-50);
    d.mVolume->setValue(200);
    EXPECT_EQ(master(), std::pair(200, 100));
    d.mPanning->setValue(50);
    EXPECT_EQ(master(), std::pair(100, 200));

    FakeControl& mute = Control(kLineDstSpeakers, kControlMute);
    d.mMute->click();
    // A checked mute writes the control's maximum, and an unchecked one writes its minimum.
    EXPECT_EQ(mute.values[0], mute.maximum);
    d.mMute->click();
    EXPECT_EQ(mute.values[0], mute.minimum);

    d.aBass->setValue(12345);
    EXPECT_EQ(Control(kLineDstSpeakers, kControlBass).values[0], 12345);
    d.aTreble->setValue(54321);
    EXPECT_EQ(Control(kLineDstSpeakers, kControlTreble).values[0], 54321);

    // The microphone's balance stays where the card had it.
    d.MicVolume->setValue(4000);
    FakeControl& mic = Control(kLineSrcMicrophone, kControlVolume);
    // With the microphone's balance at 0, a volume of 4000 goes to both channels alike.
    EXPECT_EQ(std::pair(mic.values[0], mic.values[1]), std::pair(4000, 4000));
}

TEST_F(MixerDialogTest, OutsideChangesMoveTheControlsAndAreNotWrittenBack) {
    auto w = MakeWindow();
    tdMixer d(w->MixerOpener(), w->RadioCard->VolumeLine(), w.get());
    // The typical card has the master at 50000/40000, so (50000 − 40000) × 100 / 50000 = 20,
    // toward the left.
    ASSERT_EQ(d.mPanning->value(), -20); // 50000 / 40000
    struct Step {
        const char* what;
        std::uint32_t line;
        std::uint32_t type;
        int left;
        int right;
        std::function<void(tdMixer&)> check;
    } const steps[] = {
        {"master silent: the balance stays", kLineDstSpeakers, kControlVolume, 0, 0,
         [](tdMixer& m) {
             EXPECT_EQ(m.mVolume->value(), 0);
             EXPECT_EQ(m.mPanning->value(), -20);
         }},
        {"master to the right", kLineDstSpeakers, kControlVolume, 30000, 60000,
         [](tdMixer& m) {
             EXPECT_EQ(m.mVolume->value(), 60000);
             EXPECT_EQ(m.mPanning->value(), 50);
         }},
        {"master muted", kLineDstSpeakers, kControlMute, 1, 1,
         [](tdMixer& m) { EXPECT_TRUE(m.mMute->isChecked()); }},
        {"master unmuted lifts the button", kLineDstSpeakers, kControlMute, 0, 0,
         [](tdMixer& m) { EXPECT_FALSE(m.mMute->isChecked()); }},
        {"line in", kLineSrcLine, kControlVolume, 900, 300,
         [](tdMixer& m) {
             EXPECT_EQ(m.LiVolume->value(), 900);
             EXPECT_EQ(m.LiPanning->value(), -66);
         }},
        {"treble", kLineDstSpeakers, kControlTreble, 111, 111,
         [](tdMixer& m) { EXPECT_EQ(m.aTreble->value(), 111); }},
        {"bass", kLineDstSpeakers, kControlBass, 222, 222,
         [](tdMixer& m) { EXPECT_EQ(m.aBass->value(), 222); }},
        {"a line the dialog does not show", kLineSrcWaveOut, kControlVolume, 1, 1,
         [](tdMixer& m) { EXPECT_EQ(m.mVolume->value(), 60000); }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // This stands for another program changing the card. The dialog follows the change and
        // writes nothing back, which is checked after every step.
        soundCard.ChangeOutside(Control(s.line, s.type).id, s.left, s.right);
        s.check(d);
        EXPECT_TRUE(soundCard.writes.empty());
    }
}

TEST_F(MixerDialogTest, TheRadiosInputIsBold) {
    struct Case {
        const char* line;
        const char* bold; // object name, or none
    } const cases[] = {{"0", ""}, {"1", ""}, {"2", "LiLabel"}, {"3", "MicLabel"}, {"4", "CdLabel"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto w = MakeWindow(QString::fromLatin1(c.line));
        tdMixer d(w->MixerOpener(), w->RadioCard->VolumeLine(), w.get());
        for (QLabel* label : {d.mLabel, d.LiLabel, d.CdLabel, d.MicLabel}) {
            EXPECT_EQ(label->font().bold(), label->objectName() == QLatin1String(c.bold))
                << label->objectName().toStdString();
        }
        const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
        if (!shots.isEmpty() && QLatin1String(c.bold) == QLatin1String("LiLabel")) {
            d.show();
            d.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/mixer-line-in.png"));
        }
    }
}

TEST_F(MixerDialogTest, HelpOpensItsTopicAndOkCloses) {
    auto w = MakeWindow();
    tdMixer d(w->MixerOpener(), w->RadioCard->VolumeLine(), w.get());
    HelpRecorder help;
    d.btHelp->click();
    EXPECT_EQ(help.topics, QStringList{QStringLiteral("Volume_controls")});
    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // OK is the default button, so Enter anywhere else presses it.
    EXPECT_TRUE(d.btOk->isDefault());
}

// name, kind, min, max, flags ("w": every write fails), values
const char* const kReadOnlyCard = "Master Playback Volume\tint\t0\t31\tw\t20\t10\n"
                                  "Master Playback Switch\tbool\t0\t1\tw\t1\t1\n"
                                  "Tone Control - Bass\tint\t0\t15\tw\t7\n"
                                  "Tone Control - Treble\tint\t0\t15\tw\t9\n"
                                  "CD Playback Volume\tint\t0\t31\tw\t3\t4\n"
                                  "CD Playback Switch\tbool\t0\t1\tw\t0\t0\n"
                                  "Line Playback Volume\tint\t0\t31\tw\t5\t6\n"
                                  "Line Playback Switch\tbool\t0\t1\tw\t1\t1\n"
                                  "Mic Playback Volume\tint\t0\t31\tw\t7\n"
                                  "Mic Playback Switch\tbool\t0\t1\tw\t0\n";

// Runs only when the test control plugin is built. Every control on this card fails its writes, so
// comparing the state text before and after shows that constructing the dialog writes nothing.
TEST_F(MixerDialogTest, OverAlsaOpeningWritesNothingAndOutsideChangesAreFollowed) {
    if (!AlsaTestCard::PluginBuilt()) {
        GTEST_SKIP() << "no test control plugin";
    }
    AlsaTestCard card(kReadOnlyCard);
    auto w = MakeWindow(QStringLiteral("1"), AlsaMixerOpener());
    const QByteArray before = card.StateText();
    // A write back would fail on this card and raise out of the constructor.
    tdMixer d(w->MixerOpener(), w->RadioCard->VolumeLine(), w.get());
    EXPECT_EQ(card.StateText(), before);
    EXPECT_EQ(d.mVolume->maximum(), 31);
    EXPECT_EQ(d.mVolume->value(), 20);
    // The master's 20/10 gives (20 − 10) × 100 / 20 = 50 toward the left. The CD's switch at 0
    // shows as a checked mute, and the line's switch at 1 shows as an unchecked one.
    EXPECT_EQ(d.mPanning->value(), -50);
    EXPECT_TRUE(d.CdMute->isChecked());
    EXPECT_FALSE(d.LiMute->isChecked());
    EXPECT_EQ(d.MicVolume->value(), 7);
    EXPECT_EQ(d.aTreble->value(), 9);

    // Another program changes the card.
    QByteArray changed = before;
    // Line in becomes 5/30 and the master switch goes off, the way another program's change would.
    changed.replace("Line Playback Volume\tint\t0\t31\tw\t5\t6",
                    "Line Playback Volume\tint\t0\t31\tw\t5\t30");
    changed.replace("Master Playback Switch\tbool\t0\t1\tw\t1\t1",
                    "Master Playback Switch\tbool\t0\t1\tw\t0\t0");
    ASSERT_NE(changed, before);
    card.WriteState(changed.constData());
    // The change reaches the dialog through the event loop, so QTRY keeps processing events until
    // the value arrives or times out. At 5/30 the balance is (30 − 5) × 100 / 30 = 83, toward the
    // right.
    QTRY_COMPARE(d.LiVolume->value(), 30);
    EXPECT_EQ(d.LiPanning->value(), 83); // 5 / 30
    QTRY_VERIFY(d.mMute->isChecked());
}

// A master with a single channel has its balance disabled at 0, and a volume move writes one
// value.
TEST_F(MixerDialogTest, OverAlsaAMonoMasterOffersNoBalanceAndTakesTheWholeVolume) {
    if (!AlsaTestCard::PluginBuilt()) {
        GTEST_SKIP() << "no test control plugin";
    }
    AlsaTestCard card("Master Playback Volume\tint\t0\t31\t-\t20\n"
                      "Master Playback Switch\tbool\t0\t1\t-\t1\n");
    auto w = MakeWindow(QStringLiteral("1"), AlsaMixerOpener());
    tdMixer d(w->MixerOpener(), w->RadioCard->VolumeLine(), w.get());
    EXPECT_EQ(d.mVolume->value(), 20);
    EXPECT_FALSE(d.mPanning->isEnabled());
    EXPECT_EQ(d.mPanning->value(), 0);
    d.mVolume->setValue(25);
    EXPECT_EQ(card.State()["Master Playback Volume"], (QList<long>{25}));
}

// The "-" flags let every write succeed, so the dialog's moves land on the card.
const char* const kLineCard = "Master Playback Volume\tint\t0\t31\t-\t20\t20\n"
                              "Line Playback Volume\tint\t0\t31\t-\t16\t16\n"
                              "Line Playback Switch\tbool\t0\t1\t-\t1\t1\n";

// With VolumeLine 2 the line input is the radio's, and its label is bold. Moving that line to 31
// and switching it off reaches the main window as a volume slider at 256 and Muted. This arrives
// through the event loop, hence QTRY.
TEST_F(MixerDialogTest, OverAlsaTheDialogsMovesOfTheRadiosLineReachTheMainWindow) {
    if (!AlsaTestCard::PluginBuilt()) {
        GTEST_SKIP() << "no test control plugin";
    }
    AlsaTestCard card(kLineCard);
    auto w = MakeWindow(QStringLiteral("2"), AlsaMixerOpener());
    tdMixer d(w->MixerOpener(), w->RadioCard->VolumeLine(), w.get());
    EXPECT_TRUE(d.LiLabel->font().bold());
    d.LiVolume->setValue(31);
    EXPECT_EQ(card.State()["Line Playback Volume"], (QList<long>{31, 31}));
    QTRY_COMPARE(w->sVolume->value(), 256);
    d.LiMute->click();
    EXPECT_EQ(card.State()["Line Playback Switch"], (QList<long>{0, 0}));
    QTRY_VERIFY(w->Muted);
}

} // namespace
