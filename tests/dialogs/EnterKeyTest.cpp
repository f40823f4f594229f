// Enter in the tuner's dialogs: on a focused button it presses that button, anywhere else the
// default button, and a field or a list that takes Enter itself keeps it.
#include "controls/FloatEdit.h"
#include "dialogs/About.h"
#include "dialogs/Alarm.h"
#include "dialogs/EditFavorites.h"
#include "dialogs/JumpTo.h"
#include "dialogs/Organizer.h"
#include "dialogs/OrganizerTree.h"
#include "dialogs/Progr.h"
#include "dialogs/ProgrList.h"
#include "dialogs/Scanner.h"
#include "dialogs/Setup.h"
#include "dialogs/SigStr.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "support/Services.h"
#include "tunerdata/FileTestSupport.h"
#include "tunerdata/KeyCommands.h"
#include "tunerdata/OrganizerArchive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>
#include <string_view>

using namespace veltora;
using namespace veltora::test;

namespace {

const QString kIni = QStringLiteral("[Presets]\nList=2,5,\nStation02=M 095.000 Two\n"
                                    "Station05=M 098.500 Five\n");

// Gives the named control of the dialog the keyboard focus, as Tab would.
QWidget* Focus(QDialog& dialog, const char* name) {
    auto* control = dialog.findChild<QWidget*>(QString::fromLatin1(name));
    if (control == nullptr) {
        ADD_FAILURE() << "no control " << name;
        return nullptr;
    }
    control->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(dialog.focusWidget(), control) << name;
    return control;
}

// Enter as the display delivers it: press and release to the control with the focus.
void PressEnter(QDialog& dialog, Qt::Key key = Qt::Key_Return) {
    QWidget* focus = dialog.focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
}

void Type(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

class EnterKeyTest : public MainWindowFixture {
public:
    void SetUp() override {
        MainWindowFixture::SetUp();
        boxes.emplace(mbYes); // a close check that asks leaves without keeping
    }

    // A window whose dialogs run shown, each driven by `drive` where exec would wait for the
    // user; afterwards `open` tells whether the dialog was still up and `result` its result.
    std::unique_ptr<tdMain> Window(tModel model = mRadioTrack) {
        MainWindowEnv env = EnvFor(model);
        env.execDialog = [this](QDialog& dialog) { return Run(dialog); };
        env.card.waveOutDeviceCount = [] { return 1; }; // a sound card, for the mixer
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nLastStation=0\n")
                     .arg(ModelToConfig(model)) +
                 kIni);
        return std::make_unique<tdMain>(env);
    }

    int Run(QDialog& dialog) {
        dialog.show();
        if (drive) {
            drive(dialog);
        }
        open = dialog.isVisible();
        result = dialog.result();
        return result;
    }

    std::function<void(QDialog&)> drive;
    bool open = false;
    int result = -1;
    std::optional<ScriptedMessages> boxes;
};

// One dialog of the table: how the window opens it, what the user does in it before Enter, and
// whether the window shows what its OK would have done.
struct DialogCase {
    const char* name;
    std::function<void(EnterKeyTest&, tdMain&)> open;
    std::function<void(QDialog&)> change;
    std::function<bool(const tdMain&)> okDone;
    const char* helpTopic;
    bool hasCancel = true;
};

void ChangeWorkPreset(tFavorites& presets) {
    presets[9] = {.Name = QStringLiteral("Typed"), .Frequency = 99.0, .Band = bFM, .Used = true};
}

TEST_F(EnterKeyTest, EnterOnAFocusedOkCancelOrHelpPressesThatButtonInEveryDialog) {
    const auto command = [](void (tdMain::*opener)()) {
        return [opener](EnterKeyTest&, tdMain& w) { (w.*opener)(); };
    };
    const DialogCase cases[] = {
        {"jump to", command(&tdMain::Actions_Jump),
         [](QDialog& d) { Type(static_cast<tdJumpTo&>(d).Freq, QStringLiteral("95.3")); },
         [](const tdMain& w) { return SameFrequency(w.RadioCard->Frequency(), 95.3); },
         "Tuning_radio_frequency"},
        {"settings", command(&tdMain::Options_Settings),
         [](QDialog& d) { static_cast<tdSetup&>(d).oStartMuted->click(); },
         [](const tdMain& w) { return w.StartMuted; }, "Tuning_the_configuration"},
        {"organiser",
         command(&tdMain::Stations_Organize),
         {},
         [this](const tdMain&) { return QFile::exists(dir.filePath(kArchiveFileName)); },
         "The_organizer"},
        {"scanner", command(&tdMain::Stations_Scanner),
         [](QDialog& d) { ChangeWorkPreset(static_cast<tdScanner&>(d).WorkFavorites); },
         [](const tdMain& w) { return w.Favorites[9].Used; }, "The_scanner"},
        {"presets editor", command(&tdMain::Stations_EditPresets),
         [](QDialog& d) { ChangeWorkPreset(static_cast<tdEditFavorites&>(d).WorkFavorites); },
         [](const tdMain& w) { return w.Favorites[9].Used; }, "Edit_presets"},
        {"script editor", command(&tdMain::Actions_Prog),
         [](QDialog& d) {
             auto& editor = static_cast<tdProgr&>(d);
             editor.Actions->setCurrentRow(1); // "Mute on"
             editor.Right->click();
             ASSERT_TRUE(editor.btOk->isEnabled());
         },
         [](const tdMain& w) { return w.ScriptOn; }, "Scripting"},
        {"alarm", command(&tdMain::Actions_Alarm),
         [](QDialog& d) { static_cast<tdAlarm&>(d).Favorites->setCurrentIndex(0); },
         [](const tdMain& w) { return w.AlarmOn; }, "The_Alarm_function"},
        {"sleep",
         command(&tdMain::Actions_Sleep),
         {},
         [](const tdMain& w) { return w.SleepOn; },
         "Sleep_function"},
        // No card reports signal strength, so the window never opens it: run as it would.
        {"signal strength",
         [](EnterKeyTest& t, tdMain& w) {
             tdSigStr threshold(&w);
             threshold.SetStrength(w.CheckIfTunedST);
             if (t.Run(threshold) == QDialog::Accepted) {
                 w.CheckIfTunedST = threshold.Strength;
             }
         },
         [](QDialog& d) { static_cast<tdSigStr&>(d).SStrenght->setValue(0); },
         [](const tdMain& w) { return w.CheckIfTunedST == 0; }, "Set_Signal_Strenght"},
        {"mixer",
         command(&tdMain::Volume_Mixer),
         {},
         [](const tdMain&) { return false; },
         "Volume_controls",
         false},
    };
    for (const DialogCase& c : cases) {
        // OK first: the window shows what it does, so that the others show it is not done.
        for (const std::string_view button : {"btOk", "btCancel", "btHelp"}) {
            if (!c.hasCancel && button != "btHelp") {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + ", " + std::string(button));
            QFile::remove(dir.filePath(kArchiveFileName));
            auto w = Window();
            const double before = w->RadioCard->Frequency();
            HelpRecorder help;
            int runs = 0;
            drive = [&](QDialog& d) {
                ++runs;
                if (c.change) {
                    c.change(d);
                }
                Focus(d, button.data());
                // Help by the keypad's Enter, the others by Return.
                PressEnter(d, button == "btHelp" ? Qt::Key_Enter : Qt::Key_Return);
            };
            c.open(*this, *w);
            drive = nullptr;
            ASSERT_EQ(runs, 1) << "the dialog did not open";
            if (button == "btOk") {
                EXPECT_TRUE(c.okDone(*w)) << "the window does not show what OK does";
                EXPECT_EQ(result, QDialog::Accepted);
                continue;
            }
            EXPECT_FALSE(c.okDone(*w)) << "what OK does was done";
            EXPECT_EQ(result, QDialog::Rejected);
            EXPECT_DOUBLE_EQ(w->RadioCard->Frequency(), before) << "nothing is tuned";
            if (button == "btHelp") {
                EXPECT_TRUE(open) << "Help leaves the dialog open";
                EXPECT_EQ(help.topics, QStringList{QString::fromLatin1(c.helpTopic)});
            } else {
                EXPECT_FALSE(open) << "Cancel closes it";
                EXPECT_TRUE(help.topics.isEmpty());
            }
        }
    }
}

// Enter on any other control: a tool button is pressed like a push button; a field, a check box
// and a closed list leave it to the default button; an open list and an in-place edit keep it.
TEST_F(EnterKeyTest, EnterElsewhereGoesToTheDefaultButtonUnlessTheControlTakesIt) {
    struct Case {
        const char* name;
        tModel model;
        void (tdMain::*open)();
        std::function<void(QDialog&)> drive;
        bool stillOpen;
        std::function<void(const tdMain&)> check;
    };
    const Case cases[] = {
        {"the frequency field", mRadioTrack, &tdMain::Actions_Jump,
         [](QDialog& d) {
             auto& jump = static_cast<tdJumpTo&>(d);
             Type(jump.Freq, QStringLiteral("95.3"));
             Focus(d, "Freq");
             PressEnter(d, Qt::Key_Enter);
         },
         false,
         [](const tdMain& w) { EXPECT_TRUE(SameFrequency(w.RadioCard->Frequency(), 95.3)); }},
        {"a focused band button", mRadioMan, &tdMain::Actions_Jump,
         [](QDialog& d) {
             auto& jump = static_cast<tdJumpTo&>(d);
             Focus(d, "btAM");
             PressEnter(d);
             EXPECT_EQ(jump.Band, bAM);
             EXPECT_EQ(jump.Freq->text(), "0.531");
         },
         true, [](const tdMain& w) { EXPECT_EQ(w.RadioCard->Band(), bFM); }},
        {"a check box", mRadioTrack, &tdMain::Options_Settings,
         [](QDialog& d) {
             auto& setup = static_cast<tdSetup&>(d);
             setup.sSetup->setCurrentWidget(setup.sGeneral);
             Focus(d, "oStartMuted");
             QTest::keyClick(setup.oStartMuted, Qt::Key_Space);
             PressEnter(d);
         },
         false, [](const tdMain& w) { EXPECT_TRUE(w.StartMuted); }},
        {"a key list, open and closed", mRadioTrack, &tdMain::Options_Settings,
         [](QDialog& d) {
             auto& setup = static_cast<tdSetup&>(d);
             setup.sSetup->setCurrentWidget(setup.sKeys);
             QComboBox* list = setup.KeyLists[cmJump];
             Focus(d, list->objectName().toLatin1().constData());
             // The next key down the list that no command holds.
             const int row = list->currentIndex();
             int free = row + 1;
             while (setup.KeyboardCommands.contains(setup.KeyList.at(free))) {
                 ++free;
             }
             list->showPopup();
             ASSERT_TRUE(list->view()->isVisible());
             for (int r = row; r < free; ++r) {
                 QTest::keyClick(list->view(), Qt::Key_Down);
             }
             QTest::keyClick(list->view(), Qt::Key_Return);
             EXPECT_FALSE(list->view()->isVisible()) << "the list closes";
             EXPECT_TRUE(d.isVisible()) << "the open list takes Enter";
             EXPECT_EQ(list->currentIndex(), free);
             PressEnter(d);
         },
         false,
         [](const tdMain& w) {
             const int at = KeyCommandPos(cmJump) - 1;
             EXPECT_NE(w.KeyboardCommands.at(at), DefaultKeyCommands().at(at));
         }},
        {"a name edited in place",
         mRadioTrack,
         &tdMain::Stations_Organize,
         [](QDialog& d) {
             auto& organiser = static_cast<tdOrganizer&>(d);
             organiser.RadioTree->setCurrentItem(organiser.Root->child(0));
             organiser.iRenameClick();
             auto* editor = organiser.RadioTree->viewport()->findChild<QLineEdit*>();
             ASSERT_NE(editor, nullptr);
             editor->selectAll();
             QTest::keyClicks(editor, QStringLiteral("Renamed"));
             PressEnter(d);
             QCoreApplication::processEvents(); // the edit is committed from the loop
             EXPECT_EQ(organiser.Root->child(0)->text(0), "Renamed");
         },
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir.filePath(kArchiveFileName),
                   "[Archive]\nRows=1\nRow1=1 1 0 X 000.000 Jazz\n");
        auto w = Window(c.model);
        drive = c.drive;
        (w.get()->*c.open)();
        drive = nullptr;
        EXPECT_EQ(open, c.stillOpen);
        EXPECT_EQ(result, c.stillOpen ? QDialog::Rejected : QDialog::Accepted);
        if (c.check) {
            c.check(*w);
        }
    }
}

// The button runs on the press; its release, which arrives once the button's own loop (here a
// box opened over the dialog and ended by Enter) has ended, runs nothing again.
TEST_F(EnterKeyTest, TheButtonRunsOnThePressAndItsReleaseRunsNothing) {
    auto w = Window();
    tdJumpTo jump(*w->RadioCard, w.get());
    jump.show();
    int opened = 0;
    SetHelpHandlerForTesting([&](const QString&) {
        ++opened;
        tdAbout box(&jump);
        QTimer::singleShot(0, &box, [&box] {
            box.btContinue->setFocus(Qt::TabFocusReason);
            PressEnter(box);
        });
        EXPECT_EQ(box.exec(), QDialog::Accepted);
    });
    QWidget* help = Focus(jump, "btHelp");
    ASSERT_NE(help, nullptr);
    QTest::keyPress(help, Qt::Key_Return);
    QTest::keyRelease(help, Qt::Key_Return);
    SetHelpHandlerForTesting({});
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(jump.isVisible());
    EXPECT_EQ(jump.result(), QDialog::Rejected);
}

// The frame of the default button is on what Enter presses: the focused push button, else the
// default; none while a tool button has the focus.
TEST_F(EnterKeyTest, TheDefaultFrameFollowsTheFocus) {
    auto w = Window(mRadioMan);
    tdJumpTo jump(*w->RadioCard, w.get());
    jump.show();
    jump.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&jump));
    const struct {
        const char* focus;
        QPushButton* framed;
    } steps[] = {
        {"btCancel", jump.btCancel}, {"Freq", jump.btOk},  {"btHelp", jump.btHelp},
        {"btAM", nullptr},           {"sFreq", jump.btOk},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.focus);
        Focus(jump, step.focus);
        for (QPushButton* b : {jump.btHelp, jump.btCancel, jump.btOk}) {
            EXPECT_EQ(b->isDefault(), b == step.framed) << b->objectName().toStdString();
        }
    }
}

} // namespace
