// The keyboard commands: which key runs which command, on the window and on the controls that
// hand their keys on, each press once whatever the command runs meanwhile.
#include "mainwindow/MainWindow.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "support/Services.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// A window whose dialogs are recorded by their form names and answered by `answer` (Cancel
// when it is not set).
class KeysTest : public MainWindowFixture {
protected:
    std::unique_ptr<tdMain> Open(tModel model) {
        MainWindowEnv env = EnvFor(model);
        env.execDialog = [this](QDialog& dialog) {
            opened << dialog.objectName();
            return answer ? answer(dialog) : int(QDialog::Rejected);
        };
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nVolumeLine=1\n")
                     .arg(ModelToConfig(model)));
        return std::make_unique<tdMain>(env);
    }

    // One character typed as a real display delivers it: the release is already queued when
    // the press is handled, so a loop that the press's command runs handles the release.
    static void TypeAsDisplay(QWidget* target, char ch) {
        QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, QTest::asciiToKey(ch),
                                                          Qt::NoModifier, QString(QChar(ch))));
        QTest::keyPress(target, ch);
        QCoreApplication::processEvents(); // the release, where nothing ran a loop
    }

    QStringList opened;
    std::function<int(QDialog&)> answer;
    HelpRecorder help;
};

TEST_F(KeysTest, KeysRunTheirCommandsByTheKeyString) {
    // Position 31 is help, 32 the about box, 20 jump-to, 39 signal strength, 33 reserved.
    const QString defaults = DefaultKeyCommands();
    QString helpOnReserved = defaults;
    helpOnReserved[30] = QChar('7'); // help now on 7 ...
    helpOnReserved[32] = QChar('H'); // ... and H on the reserved position
    struct Case {
        const char* what;
        QString keys;
        const char* typed;
        bool onSlider;
        QStringList topics;
        QStringList dialogs;
    } const cases[] = {
        {"upper case", defaults, "H", false, {"Welcome"}, {}},
        {"lower case runs the upper-case command", defaults, "h", false, {"Welcome"}, {}},
        {"typed on a slider: once, not again on the form", defaults, "h", true, {"Welcome"}, {}},
        {"about", defaults, "6", false, {}, {"dAbout"}},
        {"jump to", defaults, "j", true, {}, {"dJumpTo"}},
        {"signal strength", defaults, "f", false, {}, {"dSigStr"}},
        {"not in the key string", defaults, "w", false, {}, {}},
        {"the reserved position runs nothing", helpOnReserved, "H", false, {}, {}},
        {"a command moved to another key", helpOnReserved, "7", false, {"Welcome"}, {}},
        {"two characters run two commands", defaults, "H6", false, {"Welcome"}, {"dAbout"}},
    };
    auto w = Open(mRadioTrack);
    w->RadioCard->Cap.SignalStrength = true;
    for (const Case& c : cases) {
        help.topics.clear();
        opened.clear();
        w->KeyboardCommands = c.keys;
        QWidget* target = c.onSlider ? static_cast<QWidget*>(w->sFrequency) : w.get();
        for (const char ch : std::string(c.typed)) {
            QTest::keyClick(target, ch);
        }
        EXPECT_EQ(help.topics, c.topics) << c.what;
        EXPECT_EQ(opened, c.dialogs) << c.what;
    }
}

TEST_F(KeysTest, AKeyRunsItsCommandAndStillReachesTheControl) {
    auto w = Open(mRadioTrack);
    w->KeyboardCommands[30] = QChar(' '); // help on the space bar, which also presses a button
    w->KeyboardCommands[0] = QChar('H');
    QSignalSpy clicked(w->btRadio[0], &QToolButton::clicked);
    QTest::keyClick(w->btRadio[0], Qt::Key_Space);
    EXPECT_EQ(help.topics, QStringList{"Welcome"});
    EXPECT_EQ(clicked.count(), 1);
    // The next key on the window itself runs its command as well.
    QTest::keyClick(w.get(), ' ');
    EXPECT_EQ(help.topics.size(), 2);
}

TEST_F(KeysTest, APressRunsItsCommandOnceWhateverLoopTheCommandRuns) {
    // The dialog's own loop handles what is queued, as exec does.
    answer = [](QDialog&) {
        QCoreApplication::processEvents();
        return int(QDialog::Rejected);
    };
    enum Target { Slider, PresetButton, Window };
    for (const Target target : {Slider, PresetButton, Window}) {
        SCOPED_TRACE(testing::Message() << "typed on "
                                        << (target == Slider         ? "the slider"
                                            : target == PresetButton ? "a preset button"
                                                                     : "the window"));
        auto w = Open(mRadioTrack);
        QWidget* on = target == Slider         ? static_cast<QWidget*>(w->sFrequency)
                      : target == PresetButton ? static_cast<QWidget*>(w->btRadio[0])
                                               : w.get();
        opened.clear();
        TypeAsDisplay(on, 'j');
        EXPECT_EQ(opened, QStringList{"dJumpTo"}) << "the jump-to dialog opens once";

        rig->Tuner().stations = {{88.5, false}, {88.0, false}};
        w->TuneTo(bFM, false, 89.3);
        TypeAsDisplay(on, '<');
        EXPECT_NEAR(rig->radioTrack.tunedMHz, 88.5, 1e-9) << "the scan stops on the first station";
        EXPECT_FALSE(w->Busy);
    }
}

TEST_F(KeysTest, APressTakenByItsControlIsNotMistakenForTheNextOne) {
    answer = [](QDialog&) {
        QCoreApplication::processEvents();
        return int(QDialog::Rejected);
    };
    auto w = Open(mRadioTrack);
    w->KeyboardCommands[19] = QChar(' '); // jump-to on the space bar, which the button takes
    TypeAsDisplay(w->btRadio[0], ' ');
    EXPECT_EQ(opened, QStringList{"dJumpTo"});
    // The next press, typed on the window, is a press of its own.
    TypeAsDisplay(w.get(), 'h');
    EXPECT_EQ(help.topics, QStringList{"Welcome"});
}

} // namespace
