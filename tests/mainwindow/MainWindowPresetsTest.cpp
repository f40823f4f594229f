/*
 * Tests of the main window's preset table: storing the tuned station through MEM or a button's
 * popup, clearing one or all presets, renaming, following the rows of buttons, loading presets and
 * script files, and the limits of the name prompt. Each test builds a window through the fixture,
 * whose dialog hook sends each modal dialog to the name prompt, records the name it was filled
 * with and answers through answerPrompt. Message boxes and file choosers are answered by scripted
 * services the test creates. The checks read Favorites, CurrentPreset, the frequency the rig
 * reports, the two preset submenus tmPresets and msPresets, and the buttons' glyph, text and
 * tooltip.
 */
#include "controls/MessageBox.h"
#include "controls/Tray95.h"
#include "mainwindow/AskName.h"
#include "mainwindow/MainWindow.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "support/Services.h"
#include "tunerdata/PresetsFile.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Four presets on three rows: FM on rows 1 and 2, AM on row 3, preset 100 without a name.
const char* const kPresetsIni = "[Presets]\nList=2,5,12,25,100,\nStation02=M 095.000 Two\n"
                                "Station05=M 098.500 Five\nStation12=M 101.300 Twelve\n"
                                "Station25=K 000.999 Talk\nStation00=M 104.000\n";

class MainWindowPresetsTest : public MainWindowFixture {
protected:
    // A window whose name prompt is answered by answerPrompt (Cancel when it is empty); every
    // prompt records the name it was filled with.
    std::unique_ptr<tdMain> Window(tModel model, const QString& ini = {}) {
        MainWindowEnv env = EnvFor(model);
        // The window runs its modal dialogs through this hook instead of exec, so no dialog blocks
        // the test; the hook's return value is taken as the dialog's result code.
        env.execDialog = [this](QDialog& dialog) {
            auto* prompt = qobject_cast<tdAskName*>(&dialog);
            // Any other dialog fails the test but is still answered Rejected, so the window's
            // command finishes and the later checks still run.
            if (prompt == nullptr) {
                ADD_FAILURE() << "a dialog other than the name prompt";
                return int(QDialog::Rejected);
            }
            prompts << prompt->Name();
            return answerPrompt ? answerPrompt(*prompt) : int(QDialog::Rejected);
        };
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nLastStation=0\n")
                     .arg(ModelToConfig(model)) +
                 ini);
        return std::make_unique<tdMain>(env);
    }

    void AnswerName(const QString& name) {
        // The name is captured by value, so the answer stays valid after the caller's string is
        // gone; each call replaces any earlier answer.
        answerPrompt = [name](tdAskName& prompt) {
            prompt.sName->setText(name);
            return int(QDialog::Accepted);
        };
    }

    // "f05=Five" for each item of the submenu, in order.
    static QStringList Items(const QMenu* menu) {
        QStringList items;
        for (const QAction* item : menu->actions()) {
            items << item->objectName() + QChar('=') + item->text();
        }
        return items;
    }

    // A button without the property gives an empty string here, so a missing glyph fails the
    // comparison instead of crashing.
    static QString Glyph(const QToolButton* button) { return button->property("Glyph").toString(); }

    QString WriteFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // A failed open is recorded as a non-fatal failure and the path is still returned; the
        // QFile closes when it goes out of scope, before the window reads the file.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // One entry per prompt shown, in order.
    QStringList prompts;
    // Empty means every prompt is cancelled.
    std::function<int(tdAskName&)> answerPrompt;
};

TEST_F(MainWindowPresetsTest, MemoryStoresTheStationTunedWhenThePromptOpened) {
    struct Case {
        const char* name;
        const char* ini;
        int button; // on row 1
        QStringList items;
    } cases[] = {
        {"no preset above: the pair is appended",
         "[Presets]\nList=1,\nStation01=M 095.000 One\n",
         3,
         {"f01=One", "f03=Radio One"}},
        {"a preset above: the pair takes its place",
         "[Presets]\nList=1,9,\n"
         "Station01=M 095.000 One\n"
         "Station09=M 101.300 Nine\n",
         3,
         {"f01=One", "f03=Radio One", "f09=Nine"}},
    };
    // Each case gets a fresh window; prompts is cleared at the end of the iteration because it
    // outlives the window.
    for (const Case& c : cases) {
        auto w = Window(mRadioTrack, QString::fromLatin1(c.ini));
        // 98.5 is tuned before MEM is armed; the prompt then tunes 90.0, and the checks below
        // expect 98.5, the station tuned when the prompt opened.
        w->TuneTo(bFM, false, 98.5);
        w->btMem->click();
        ASSERT_TRUE(w->MemoryMode) << c.name;
        // w is captured by reference; the answer runs inside the click on this same iteration, and
        // the next iteration replaces it before the next window is built.
        answerPrompt = [&w](tdAskName& prompt) {
            // The clock, the alarm or a script may retune while the prompt is up.
            w->TuneTo(bFM, false, 90.0);
            prompt.sName->setText(QStringLiteral("  Radio One \t"));
            return int(QDialog::Accepted);
        };
        // btRadio is zero-based, so button 3 of row 1 is btRadio[2] and the stored entry is
        // Favorites[3].
        w->btRadio[static_cast<std::size_t>(c.button - 1)]->click();

        EXPECT_EQ(prompts, QStringList{QString()}) << c.name;
        const tFavorite& stored = w->Favorites[static_cast<std::size_t>(c.button)];
        EXPECT_TRUE(stored.Used);
        EXPECT_EQ(stored.Name, "Radio One");
        EXPECT_DOUBLE_EQ(stored.Frequency, 98.5) << c.name;
        EXPECT_EQ(stored.Band, bFM);
        EXPECT_FALSE(w->MemoryMode);
        EXPECT_EQ(w->CurrentPreset, c.button);
        // After the prompt's retune to 90.0, storing tunes the stored 98.5 again.
        EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-9) << "the stored station is tuned";
        EXPECT_EQ(w->windowTitle(), "Veltora - Radio One (98.5 MHz)");
        EXPECT_EQ(Items(w->tmPresets), c.items) << c.name;
        QStringList mainItems;
        for (const QString& item : c.items) {
            // The second submenu has the same items with an "m" prefix; mid(1) drops the leading
            // "f".
            mainItems << QStringLiteral("m") + item.mid(1);
        }
        EXPECT_EQ(Items(w->msPresets), mainItems) << c.name;
        EXPECT_TRUE(w->tmPresets->actions().at(1)->isChecked()) << c.name;
        EXPECT_TRUE(w->msPresets->actions().at(1)->isChecked()) << c.name;
        // Memory is disabled because the tuned 98.5 now matches a stored preset.
        EXPECT_FALSE(w->msMemory->isEnabled()) << "the tuned station is stored now";
        prompts.clear();
    }
}

TEST_F(MainWindowPresetsTest, CancellingThePromptStoresNothingButDisarmsMemory) {
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    w->TuneTo(bFM, false, 90.0);
    const tFavorites before = w->Favorites;
    const QStringList items = Items(w->tmPresets);
    // Stations_Memory arms MEM just as the MEM button does.
    w->Stations_Memory();
    // With 90.0 tuned, the button at index 2 is preset 3, which kPresetsIni leaves unused.
    w->btRadio[2]->click(); // preset 3, empty
    EXPECT_EQ(prompts.size(), 1);
    EXPECT_FALSE(w->MemoryMode);
    EXPECT_FALSE(w->Favorites[3].Used);
    EXPECT_EQ(w->Favorites[5].Name, before[5].Name);
    EXPECT_EQ(Items(w->tmPresets), items);
    // 90.0 matches no preset, so nothing became current, neither before nor after the cancel.
    EXPECT_EQ(w->CurrentPreset, 0);
}

// Storing over a preset the card could not receive (above the Japanese band) gives it the
// card's station, and its menu items follow: renamed in place and enabled.
TEST_F(MainWindowPresetsTest, StoringOverAUsedPresetRenamesAndEnablesItsItems) {
    auto w = Window(mWizard, QStringLiteral("JapaneseFM=1\n[Presets]\nList=5,7,\n"
                                            "Station05=M 100.000 Far\nStation07=M 104.000 Out\n"));
    ASSERT_FALSE(w->tmPresets->actions().at(0)->isEnabled());
    w->TuneTo(bFM, false, 80.0);
    AnswerName(QStringLiteral("Near"));
    // btMenuPopup points the popup at preset 5's button and sets its items' state; Memory is
    // enabled because 80.0 is not a stored station.
    w->btMenuPopup(w->btRadio[4]);
    ASSERT_TRUE(w->pmMemory->isEnabled());
    w->pmMemory->trigger();
    EXPECT_EQ(prompts, QStringList{"Far"}) << "the prompt shows the preset's name";
    EXPECT_DOUBLE_EQ(w->Favorites[5].Frequency, 80.0);
    EXPECT_EQ(Items(w->tmPresets), (QStringList{"f05=Near", "f07=Out"}));
    EXPECT_TRUE(w->tmPresets->actions().at(0)->isEnabled());
    EXPECT_TRUE(w->msPresets->actions().at(0)->isEnabled());
    // Preset 7 keeps its 104.0, so its item stays disabled.
    EXPECT_FALSE(w->tmPresets->actions().at(1)->isEnabled()) << "104.0 is still out of reach";
    EXPECT_EQ(w->CurrentPreset, 5);
}

TEST_F(MainWindowPresetsTest, MemoryAndClearModesExcludeEachOther) {
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    w->TuneTo(bFM, false, 90.0);
    w->btClr->click();
    EXPECT_TRUE(w->ClearMode);
    // CLR armed blocks MEM; the second CLR click below disarms it.
    w->btMem->click(); // refused while CLR is armed
    EXPECT_FALSE(w->MemoryMode);
    w->btClr->click();
    EXPECT_FALSE(w->ClearMode);

    // msMemory and tmMemory both toggle the same mode.
    w->msMemory->trigger();
    EXPECT_TRUE(w->MemoryMode);
    w->btClr->click(); // refused while MEM is armed
    EXPECT_FALSE(w->ClearMode);
    w->tmMemory->trigger();
    EXPECT_FALSE(w->MemoryMode) << "the same command disarms";

    // A stored station refuses the arming, and the popup's Memory item.
    w->TuneTo(bFM, false, 98.5);
    w->Stations_Memory();
    EXPECT_FALSE(w->MemoryMode);
    // The first button of row 1 is preset 1, which kPresetsIni leaves empty.
    w->btMenuPopup(w->btRadio[0]);
    EXPECT_FALSE(w->pmMemory->isEnabled());
    EXPECT_FALSE(w->pmClear->isEnabled()) << "preset 1 is empty";
    EXPECT_FALSE(w->pmRename->isEnabled());
    // The second button is preset 2, used, so Clear and Rename are enabled.
    w->btMenuPopup(w->btRadio[1]);
    EXPECT_TRUE(w->pmClear->isEnabled());
    EXPECT_TRUE(w->pmRename->isEnabled());

    // Armed on a free station that is then tuned onto a stored one: MEM still disarms.
    w->TuneTo(bFM, false, 90.0);
    w->Stations_Memory();
    w->TuneTo(bFM, false, 98.5);
    // This second call disarms even though arming on 98.5 would be refused.
    w->Stations_Memory();
    EXPECT_FALSE(w->MemoryMode);
}

// The card must receive the preset's band before any mode acts on its button.
TEST_F(MainWindowPresetsTest, APresetOfABandTheCardLacksIgnoresEveryMode) {
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    w->TuneTo(bFM, false, 90.0);
    // PresetRow is set directly and RefreshRow relabels the buttons; with ten buttons per row, row
    // 3's button index 4 shows 10*(3-1)+4+1 = 25.
    w->PresetRow = 3;
    w->RefreshRow(3);
    QToolButton* talk = w->btRadio[4]; // preset 25, AM
    ASSERT_EQ(talk->text(), "25");

    // The card of this model lacks AM, so the click neither selects preset 25 nor retunes from
    // 90.0.
    talk->click();
    EXPECT_EQ(w->CurrentPreset, 0);
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 90.0, 1e-9);
    // With CLR armed the click clears nothing and the mode stays armed.
    w->btClr->click();
    talk->click();
    EXPECT_TRUE(w->ClearMode) << "still armed";
    EXPECT_TRUE(w->Favorites[25].Used);
    w->btClr->click();
    // With MEM armed the click opens no prompt and keeps preset 25 on AM.
    w->btMem->click();
    talk->click();
    EXPECT_TRUE(w->MemoryMode);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(w->Favorites[25].Band, bAM);
}

TEST_F(MainWindowPresetsTest, ClearingTheCurrentPresetReturnsToTheBandsLastFrequency) {
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    // Index 4 of row 1 is preset 5, at 98.5.
    w->btRadio[4]->click(); // preset 5 at 98.5
    ASSERT_EQ(w->CurrentPreset, 5);
    ASSERT_TRUE(w->msClear->isEnabled());
    w->btClr->click();
    w->btRadio[4]->click();

    EXPECT_FALSE(w->ClearMode);
    EXPECT_FALSE(w->Favorites[5].Used);
    EXPECT_EQ(w->Favorites[5].Name, "");
    EXPECT_EQ(w->Favorites[5].Frequency, 0);
    EXPECT_EQ(w->CurrentPreset, 0);
    // The card stays at 98.5, the last frequency tuned on the band, which preset 5 itself set.
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-9);
    EXPECT_FALSE(w->msClear->isEnabled());
    EXPECT_FALSE(w->tmClear->isEnabled());
    // The cleared button shows the empty-preset glyph, no hint, and keeps its number text "05".
    EXPECT_EQ(Glyph(w->btRadio[4]), "BT4OFF");
    EXPECT_EQ(w->btRadio[4]->toolTip(), "");
    EXPECT_EQ(w->btRadio[4]->text(), "05");
    EXPECT_EQ(w->StationNum->text(), "??");
    EXPECT_EQ(w->windowTitle(), "Veltora - 98.5 MHz");
    // Only f05 is removed; the others keep their order, with preset 100's "f00" last.
    EXPECT_EQ(Items(w->tmPresets), (QStringList{"f02=Two", "f12=Twelve", "f25=Talk", "f00="}));
    EXPECT_EQ(Items(w->msPresets), (QStringList{"m02=Two", "m12=Twelve", "m25=Talk", "m00="}));
    EXPECT_TRUE(w->msMemory->isEnabled());
}

TEST_F(MainWindowPresetsTest, ClearingWhatIsNotShownOrNotUsedTouchesNothingElse) {
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    const QStringList items = Items(w->tmPresets);

    // An empty entry has no menu items: the others stay.
    w->btMenuPopup(w->btRadio[2]);
    w->ClearPreset(3);
    EXPECT_EQ(Items(w->tmPresets), items);
    EXPECT_EQ(w->msPresets->actions().size(), items.size());

    // "Clear" with no current preset does nothing.
    w->Stations_Clear();
    EXPECT_EQ(Items(w->tmPresets), items);

    // The current preset on a row scrolled away: row 1 keeps its buttons.
    w->SelectPreset(12, true);
    w->btNextPrevTopClick();
    ASSERT_EQ(w->PresetRow, 1);
    // Preset 2's hint: its name and frequency as the window formats them.
    const QString hint = w->btRadio[1]->toolTip();
    ASSERT_EQ(hint, "Two (95. MHz)");
    // Clearing preset 12 off screen leaves row 1's buttons showing preset 2 with its hint; only
    // the table, the menus and CurrentPreset change.
    w->Stations_Clear();
    EXPECT_FALSE(w->Favorites[12].Used);
    EXPECT_EQ(w->btRadio[1]->toolTip(), hint);
    EXPECT_EQ(Glyph(w->btRadio[1]), "BT2OFF");
    EXPECT_EQ(w->CurrentPreset, 0);
    EXPECT_EQ(Items(w->tmPresets), (QStringList{"f02=Two", "f05=Five", "f25=Talk", "f00="}));
}

TEST_F(MainWindowPresetsTest, ClearAllAsksFirst) {
    // Each answer gets a fresh window, No first, then Yes.
    for (const int answer : {mbNo, mbYes}) {
        auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
        w->btRadio[4]->click(); // preset 5 current
        ScriptedMessages boxes;
        boxes.Answer(answer);
        w->btMenuPopup(w->btRadio[1]);
        // Clear all is reached through the popup of preset 2's button.
        w->pmClearAll->trigger();

        ASSERT_EQ(boxes.requests.size(), 1);
        const MessageRequest& question = boxes.requests.at(0);
        EXPECT_EQ(question.caption, "Clear all presets");
        EXPECT_EQ(question.text, "Are you sure ?");
        EXPECT_EQ(question.icon, MsgIcon::Error);
        EXPECT_EQ(question.buttons, mbYes | mbNo);
        EXPECT_TRUE(question.beep);
        if (answer == mbNo) {
            EXPECT_TRUE(w->Favorites[5].Used);
            EXPECT_EQ(w->CurrentPreset, 5);
            // No keeps all five items, one per entry of kPresetsIni's list 2,5,12,25,100.
            EXPECT_EQ(w->tmPresets->actions().size(), 5);
            continue;
        }
        for (int n = 1; n <= kPresetCount; ++n) {
            EXPECT_FALSE(w->Favorites[static_cast<std::size_t>(n)].Used) << n;
        }
        EXPECT_TRUE(w->tmPresets->actions().isEmpty());
        EXPECT_TRUE(w->msPresets->actions().isEmpty());
        EXPECT_EQ(w->CurrentPreset, 0);
        EXPECT_FALSE(w->msClear->isEnabled());
        // After Clear all the card stays at 98.5, the frequency preset 5 tuned.
        EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-9);
        for (int c = 0; c < 10; ++c) {
            EXPECT_EQ(Glyph(w->btRadio[static_cast<std::size_t>(c)]), "BT4OFF") << c;
            EXPECT_EQ(w->btRadio[static_cast<std::size_t>(c)]->toolTip(), "") << c;
            // Every button of row 1 keeps its number, 1 to 10.
            EXPECT_EQ(w->btRadio[static_cast<std::size_t>(c)]->text(), PresetNumberText(c + 1));
        }
        EXPECT_EQ(w->windowTitle(), "Veltora - 98.5 MHz");
    }
}

TEST_F(MainWindowPresetsTest, RenameChangesTheNameWhereItIsShownButNotTheCaption) {
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    AnswerName(QStringLiteral("New"));

    // Without a current preset nothing is renamed, not even from a used preset's popup.
    w->Stations_Rename();
    w->btMenuPopup(w->btRadio[1]);
    w->pmRename->trigger();
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(w->Favorites[2].Name, "Two");

    // Selecting preset 5 makes it current, so Rename now prompts with its name.
    w->btRadio[4]->click(); // preset 5
    w->Stations_Rename();
    EXPECT_EQ(prompts, QStringList{"Five"});
    EXPECT_EQ(w->Favorites[5].Name, "New");
    EXPECT_DOUBLE_EQ(w->Favorites[5].Frequency, 98.5);
    EXPECT_EQ(w->Station->text(), "New");
    EXPECT_EQ(w->btRadio[4]->toolTip(), "New (98.5 MHz)");
    EXPECT_EQ(Items(w->tmPresets).at(1), "f05=New");
    EXPECT_EQ(Items(w->msPresets).at(1), "m05=New");
    // The caption keeps the old name; the label, the hint and both menus take the new one.
    EXPECT_EQ(w->windowTitle(), "Veltora - Five (98.5 MHz)") << "until the next selection";

    // Another preset of the row, from its popup; Cancel changes nothing.
    w->btMenuPopup(w->btRadio[1]);
    w->pmRename->trigger();
    EXPECT_EQ(w->Favorites[2].Name, "New");
    EXPECT_EQ(w->btRadio[1]->toolTip(), "New (95. MHz)");
    EXPECT_EQ(w->Station->text(), "New") << "preset 5's label";
    // No answer means Cancel: preset 2 keeps "New".
    answerPrompt = nullptr;
    w->btMenuPopup(w->btRadio[1]);
    w->pmRename->trigger();
    EXPECT_EQ(w->Favorites[2].Name, "New");
}

TEST_F(MainWindowPresetsTest, TheButtonsFollowTheRowOfTheSelectedPreset) {
    auto w = Window(mRadioTrack, QStringLiteral("[Presets]\nList=5,7,25,\nStation05=M 090.000 A\n"
                                                "Station07=M 092.000 B\n"
                                                "Station25=M 095.000 C\n"));
    // Two clicks on the bottom arrow move from row 1 to row 3, where index 4 shows preset 25.
    w->btNextPrevBottomClick();
    w->btNextPrevBottomClick();
    ASSERT_EQ(w->btRadio[4]->text(), "25");
    w->btRadio[4]->click();
    EXPECT_EQ(w->CurrentPreset, 25);
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 95.0, 1e-9);

    // Index 1 of tmPresets is preset 7 (list 5,7,25); choosing it from the menu brings back row 1,
    // preset 7's row.
    w->tmPresets->actions().at(1)->trigger(); // preset 7
    EXPECT_EQ(w->CurrentPreset, 7);
    EXPECT_EQ(w->PresetRow, 1);
    EXPECT_EQ(w->btRadio[4]->text(), "05");
    EXPECT_EQ(Glyph(w->btRadio[6]), "BT2ON");
    w->btRadio[4]->click();
    EXPECT_EQ(w->CurrentPreset, 5);
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 90.0, 1e-9);
    EXPECT_EQ(Glyph(w->btRadio[6]), "BT2OFF");

    // The current preset's button again retunes it and leaves it current; an empty one does
    // nothing.
    w->TuneTo(bFM, false, 90.3);
    w->btRadio[4]->click();
    EXPECT_EQ(w->CurrentPreset, 5);
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 90.0, 1e-9);
    w->btRadio[4]->click();
    EXPECT_EQ(w->CurrentPreset, 5);
    // Index 2 of row 1 is preset 3, which is empty, so the click changes neither the preset nor
    // the frequency.
    w->btRadio[2]->click();
    EXPECT_EQ(w->CurrentPreset, 5);
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 90.0, 1e-9);
}

TEST_F(MainWindowPresetsTest, TheButtonsMenuActsOnTheButtonItWasOpenedOn) {
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    // The window is shown so the context-menu request can make btMenu visible.
    w->show();
    emit w->btRadio[1]->customContextMenuRequested(QPoint(3, 3));
    EXPECT_TRUE(w->btMenu->isVisible());
    // The menu is hidden before triggering; Clear still acts on preset 2, the button the menu was
    // opened on, and leaves preset 5 alone.
    w->btMenu->hide();
    w->pmClear->trigger();
    EXPECT_FALSE(w->Favorites[2].Used);
    EXPECT_TRUE(w->Favorites[5].Used);
    EXPECT_EQ(Glyph(w->btRadio[1]), "BT4OFF");
    // Opened again on the now-empty entry, Clear and Rename are disabled.
    emit w->btRadio[1]->customContextMenuRequested(QPoint(3, 3));
    EXPECT_FALSE(w->pmClear->isEnabled()) << "no second clear on an empty entry";
    EXPECT_FALSE(w->pmRename->isEnabled());
    w->btMenu->hide();
}

// While a scan runs the commands of the presets do nothing and show nothing.
TEST_F(MainWindowPresetsTest, EveryCommandWaitsForTheScan) {
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    w->TuneTo(bFM, false, 98.5);
    ScriptedMessages boxes(mbYes);
    ScriptedFileChooser chooser;
    AnswerName(QStringLiteral("Renamed"));
    const tFavorites before = w->Favorites;
    const QStringList items = Items(w->tmPresets);
    // The popup is pointed at preset 2 before Busy is set, so the popup commands have a target to
    // act on.
    w->btMenuPopup(w->btRadio[1]);
    // Busy is set directly, as a running scan would leave it.
    w->Busy = true;

    // All commands run in turn on the same window; after each one the modes, the menu items and
    // every entry are compared with the state before the first.
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"preset button", [&] { w->btRadio[1]->click(); }},
        {"MEM", [&] { w->btMem->click(); }},
        {"CLR", [&] { w->btClr->click(); }},
        {"popup Memory", [&] { w->Popup_Memory(); }},
        {"popup Clear", [&] { w->Popup_Clear(); }},
        {"popup Rename", [&] { w->Popup_Rename(); }},
        {"Clear", [&] { w->msClear->trigger(); }},
        {"Clear all", [&] { w->Stations_ClearAll(); }},
        {"Rename", [&] { w->Stations_Rename(); }},
        {"Load presets", [&] { w->File_LoadPresets(); }},
        {"Load script", [&] { w->File_LoadScript(); }},
    };
    for (const auto& [name, run] : commands) {
        run();
        EXPECT_EQ(w->CurrentPreset, 5) << name;
        EXPECT_FALSE(w->MemoryMode) << name;
        EXPECT_FALSE(w->ClearMode) << name;
        EXPECT_EQ(Items(w->tmPresets), items) << name;
        for (int n = 1; n <= kPresetCount; ++n) {
            const auto i = static_cast<std::size_t>(n);
            EXPECT_EQ(w->Favorites[i].Used, before[i].Used) << name << " " << n;
            EXPECT_EQ(w->Favorites[i].Name, before[i].Name) << name << " " << n;
        }
    }
    // No command reached a prompt, a message box or a file chooser.
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_TRUE(chooser.requests.isEmpty());
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 98.5, 1e-9);
}

TEST_F(MainWindowPresetsTest, LoadingAPresetsFileReplacesTheTable) {
    tFavorites file = EmptyFavorites();
    // Presets 3 and 14 only, so after loading the table holds those two and no others.
    file[3] = {QStringLiteral("Start"), 87.0, bFM, false, true};
    file[14] = {QStringLiteral("Jazz"), 99.1, bFM, false, true};
    const QString path = dir.filePath(QStringLiteral("set.vtp"));
    ASSERT_TRUE(SavePresetsFile(path, file));

    struct Case {
        const char* ini;
        bool asks;
        bool muted; // the window's mute state
    } cases[] = {{kPresetsIni, true, false}, {"", false, true}};
    for (const Case& c : cases) {
        auto w = Window(mRadioTrack, QStringLiteral("VolumeLine=1\n[Audio]\nVolume=128\n") +
                                         QString::fromLatin1(c.ini));
        // Without presets this click hits an empty entry and does nothing.
        w->btRadio[4]->click(); // preset 5, when there is one
        w->Muted = c.muted;
        w->RadioCard->Mute();
        ASSERT_TRUE(rig->radioTrack.muted);
        ScriptedMessages boxes(mbYes);
        ScriptedFileChooser chooser;
        chooser.Answer(path);
        // The command is reached through its menu action, found by object name.
        w->findChild<QAction*>(QStringLiteral("msLoadPresets"))->trigger();

        ASSERT_EQ(boxes.requests.size(), c.asks ? 1 : 0);
        if (c.asks) {
            const MessageRequest& question = boxes.requests.at(0);
            EXPECT_EQ(question.caption, "Warning");
            EXPECT_EQ(question.text, "If you load a new presets set, the\rcurrent presets will be "
                                     "erased.\rAre you sure ?");
            EXPECT_EQ(question.icon, MsgIcon::Information);
            EXPECT_EQ(question.buttons, mbYes | mbNo);
            EXPECT_TRUE(question.beep);
        }
        ASSERT_EQ(chooser.requests.size(), 1);
        EXPECT_FALSE(chooser.requests.at(0).save);
        EXPECT_EQ(chooser.requests.at(0).filter,
                  "Veltora presets (*.vtp);;Plain text (*.txt);;All files (*)");
        EXPECT_EQ(chooser.requests.at(0).defaultSuffix, "vtp");

        EXPECT_EQ(Items(w->tmPresets), (QStringList{"f03=Start", "f14=Jazz"}));
        EXPECT_EQ(Items(w->msPresets), (QStringList{"m03=Start", "m14=Jazz"}));
        EXPECT_FALSE(w->Favorites[5].Used);
        EXPECT_EQ(w->PresetsFileName, path);
        EXPECT_EQ(w->gpPresets->toolTip(), "Presets loaded from " + path);
        // After loading, the card is at 87.0, preset 3's frequency, and preset 3 becomes current
        // from that tuning.
        EXPECT_NEAR(rig->radioTrack.tunedMHz, 87.0, 1e-9);
        EXPECT_EQ(w->CurrentPreset, 3) << "the preset at 87.0 is marked by the tuning";
        EXPECT_EQ(w->windowTitle(), "Veltora - Start (87. MHz)");
        EXPECT_EQ(w->btRadio[4]->toolTip(), "") << "no hint of the preset replaced";
        EXPECT_EQ(Glyph(w->btRadio[4]), "BT4OFF");
        EXPECT_EQ(Glyph(w->btRadio[2]), "BT2ON");
        // The card is unmuted only in the case where the window is not muted.
        EXPECT_EQ(rig->radioTrack.muted, c.muted) << "the card plays unless the window is muted";
    }
}

TEST_F(MainWindowPresetsTest, ARefusedPresetsFileChangesNothing) {
    // A file with content the loader refuses as corrupt; its path is reused in the No and cancel
    // checks below.
    const QString corrupt = WriteFile(QStringLiteral("bad.vtp"), "001.095.000.FM.A\r\n\r\n");
    struct Case {
        QString path;
        const char* message;
    } cases[] = {
        {corrupt, "The presets files is corrupt"},
        {dir.filePath(QStringLiteral("missing.vtp")), "Read error or disk not ready"},
        {dir.path(), "Read error or disk not ready"}, // a folder
    };
    for (const Case& c : cases) {
        auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
        // Preset 5 is made current so the checks below show it survives the failed load.
        w->btRadio[4]->click();
        const QStringList items = Items(w->tmPresets);
        ScriptedMessages boxes(mbYes);
        ScriptedFileChooser chooser;
        chooser.Answer(c.path);
        w->File_LoadPresets();

        // Two boxes: the Yes/No question first, then the error.
        ASSERT_EQ(boxes.requests.size(), 2);
        const MessageRequest& error = boxes.requests.at(1);
        EXPECT_EQ(error.text, c.message);
        EXPECT_EQ(error.caption, "Warning");
        EXPECT_EQ(error.icon, MsgIcon::Error);
        EXPECT_EQ(error.buttons, mbOK);
        EXPECT_TRUE(error.beep);
        EXPECT_EQ(Items(w->tmPresets), items);
        EXPECT_EQ(w->Favorites[5].Name, "Five");
        EXPECT_EQ(w->CurrentPreset, 5);
        // The file name stays empty and the group's hint stays "Internal", so nothing records the
        // refused file.
        EXPECT_EQ(w->PresetsFileName, "");
        EXPECT_EQ(w->gpPresets->toolTip(), "Internal");
        EXPECT_EQ(Glyph(w->btRadio[4]), "BT2ON");
    }

    // Answering No, or cancelling the chooser, loads nothing either.
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    ScriptedMessages boxes(mbNo);
    ScriptedFileChooser chooser;
    chooser.Answer(corrupt);
    w->File_LoadPresets();
    EXPECT_TRUE(chooser.requests.isEmpty());
    boxes.answers = {mbYes};
    // The chooser now has no answer, so it is cancelled after Yes; the two requests are the No
    // question and this Yes question, with no error box.
    chooser.answers.clear();
    w->File_LoadPresets();
    EXPECT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(boxes.requests.size(), 2);
    EXPECT_TRUE(w->Favorites[5].Used);
}

TEST_F(MainWindowPresetsTest, LoadingAScript) {
    const QString good = WriteFile(QStringLiteral("morning.vts"),
                                   ";Morning\r\nPreset.0630.12.ST\r\nVolume.0631.10\r\n");
    const QString corrupt = WriteFile(QStringLiteral("bad.vts"), ";Bad\r\nVolume.0631.21\r\n");
    auto w = Window(mRadioTrack, QString::fromLatin1(kPresetsIni));
    ScriptedMessages boxes(mbYes);
    ScriptedFileChooser chooser;

    chooser.Answer(good);
    w->findChild<QAction*>(QStringLiteral("msLoadScript"))->trigger();
    // The window has no script yet, so nothing is asked before the chooser.
    EXPECT_TRUE(boxes.requests.isEmpty()) << "an empty script is not asked about";
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.at(0).filter,
              "Veltora scripts (*.vts);;Plain text (*.txt);;All files (*)");
    EXPECT_EQ(chooser.requests.at(0).defaultSuffix, "vts");
    EXPECT_TRUE(w->ScriptOn);
    EXPECT_EQ(w->ScriptFileName, good);
    EXPECT_EQ(w->Script.Title, "Morning");
    ASSERT_EQ(w->Script.Count(), 2);
    EXPECT_EQ(w->Script.Item(0)->Kind, kActionPreset);
    EXPECT_EQ(w->Script.Item(1)->Kind, kActionVolume);
    EXPECT_EQ(w->btProg->toolTip(), "Programming mode on/off (" + good + ")");

    // A corrupt or unreadable script keeps the actions but leaves the programming mode off.
    for (const QString& path : {corrupt, dir.filePath(QStringLiteral("none.vts"))}) {
        w->ScriptOn = true;
        boxes.Clear();
        chooser.Answer(path);
        w->File_LoadScript();
        ASSERT_EQ(boxes.requests.size(), 2) << path.toStdString();
        EXPECT_EQ(boxes.requests.at(0).text, "If you load a new script, the\rcurrent script will "
                                             "be erased.\rAre you sure ?");
        EXPECT_EQ(boxes.requests.at(0).icon, MsgIcon::Information);
        EXPECT_EQ(boxes.requests.at(1).text,
                  path == corrupt ? "The script files is corrupt" : "Read error or disk not ready");
        EXPECT_EQ(boxes.requests.at(1).icon, MsgIcon::Error);
        EXPECT_EQ(boxes.requests.at(1).caption, "Warning");
        EXPECT_TRUE(boxes.requests.at(1).beep);
        // The actions, the title and the file name of the earlier script stay; only the
        // programming mode goes off.
        EXPECT_FALSE(w->ScriptOn);
        EXPECT_EQ(w->Script.Title, "Morning");
        EXPECT_EQ(w->Script.Count(), 2);
        EXPECT_EQ(w->ScriptFileName, good);
    }

    // No to the question: the programming mode stays as it was.
    w->ScriptOn = true;
    boxes.answers = {mbNo};
    chooser.Answer(corrupt);
    w->File_LoadScript();
    EXPECT_TRUE(w->ScriptOn);
    EXPECT_EQ(chooser.answers.size(), 1u) << "no chooser after No";
}

// The prompt is modal but not under the dialog protocol: the timers and the tray menu stay.
TEST_F(MainWindowPresetsTest, ThePromptLeavesTheTimersRunning) {
    auto w = Window(mRadioTrack);
    // The clock is started so the prompt can be checked to leave it running.
    w->Clock->start();
    w->TuneTo(bFM, false, 90.0);
    bool checked = false;
    answerPrompt = [&](tdAskName& prompt) {
        EXPECT_EQ(prompt.windowTitle(), "Asking for station name");
        EXPECT_EQ(prompt.Label->text(), "Station name");
        EXPECT_EQ(prompt.btCancel->text(), "Cancel");
        EXPECT_EQ(prompt.btOK->text(), "OK");
        EXPECT_TRUE(prompt.btOK->isDefault());
        EXPECT_EQ(prompt.parentWidget(), w.get());
        EXPECT_TRUE(w->Clock->isActive());
        // InDialog stays false and the tray keeps its normal menu while the prompt is up.
        EXPECT_FALSE(w->InDialog);
        EXPECT_EQ(w->TrayIcon951->PopupMenu(), w->TrayMenu);
        checked = true;
        return int(QDialog::Rejected);
    };
    // StorePreset is called directly on preset 8 with 90.0 tuned; the answer is Cancel, so nothing
    // is stored.
    w->StorePreset(8);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(w->Favorites[8].Used);
}

// A real run of the prompt: Escape cancels, Enter accepts, and a close of the window rejects it.
TEST_F(MainWindowPresetsTest, ThePromptRunsModallyAndAnswersWithItsButtons) {
    // Make is used instead of Window, so this window's prompts do not go through the hook above
    // and run for real.
    auto w = Make(mRadioTrack, QStringLiteral("LastStation=0\n"));
    w->TuneTo(bFM, false, 90.0);
    // A prompt that does not close fails the test instead of hanging it; the timer goes with
    // the window, so it never fires into a later test.
    QTimer::singleShot(5000, w.get(), [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "the prompt stayed open";
            modal->close();
        }
    });
    // StorePreset blocks until the prompt closes, so the key is sent from a zero-delay timer that
    // fires inside the prompt's modal loop; it must be scheduled before each call.
    const auto typeAndPress = [](int key) {
        QTimer::singleShot(0, [key] {
            auto* prompt = qobject_cast<tdAskName*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            prompt->sName->setText(QStringLiteral("Typed"));
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // The key goes to the name field: Escape rejects the prompt, Return accepts it through
            // the default OK button.
            QApplication::sendEvent(prompt->sName, &press);
        });
    };
    typeAndPress(Qt::Key_Escape);
    w->StorePreset(4);
    EXPECT_FALSE(w->Favorites[4].Used);
    typeAndPress(Qt::Key_Return);
    w->StorePreset(4);
    EXPECT_EQ(w->Favorites[4].Name, "Typed");
}

TEST_F(MainWindowPresetsTest, TheNamePromptKeepsFortyWholeCharacters) {
    const QString forty = QString(40, QChar('a'));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xBB"); // one character, two units
    const QString accented = QStringLiteral("e") + QChar(0x0301);
    struct Case {
        const char* name;
        QString before;
        int cursor;
        QString typed;
        QString after;
    } cases[] = {
        {"a paste beyond the limit is cut", {}, 0, QString(45, QChar('x')), QString(40, 'x')},
        {"a pair of surrogates stays whole", QString(39, 'a'), 39, emoji, QString(39, 'a')},
        {"a pair that fits", QString(38, 'a'), 38, emoji + emoji, QString(38, 'a') + emoji},
        {"a letter with its accent stays whole", QString(39, 'a'), 39, accented, QString(39, 'a')},
        {"typing into a full field changes nothing", forty, 10, QStringLiteral("b"), forty},
        {"an insertion in the middle keeps the end", QString(36, 'a') + QStringLiteral("END"), 5,
         QStringLiteral("xyz"),
         QString(5, 'a') + QStringLiteral("x") + QString(31, 'a') + QStringLiteral("END")},
    };
    auto w = Window(mRadioTrack);
    for (const Case& c : cases) {
        // A fresh prompt for each case, parented to the window.
        tdAskName prompt(*w);
        prompt.SetName(c.before);
        prompt.sName->setCursorPosition(c.cursor);
        // Text from the keyboard or an input method arrives as one commit.
        QInputMethodEvent commit;
        commit.setCommitString(c.typed);
        QApplication::sendEvent(prompt.sName, &commit);
        EXPECT_EQ(prompt.Name(), c.after) << c.name;
        // The limit is in UTF-16 units: 39 'a' plus a two-unit pair is 41, so the pair is dropped
        // whole; 38 plus two pairs keeps one pair for 40; 39 plus 'e' and its accent is 41, so
        // both go. In the middle insertion 39 units leave room for one, so only "x" enters at
        // position 5 and "END" stays.
        EXPECT_LE(prompt.Name().size(), kPresetNameMax) << c.name;
    }

    // A longer name from elsewhere is cut when the prompt is filled, and what is stored reads
    // back from a presets file.
    const QString long41 = QString(39, QChar('n')) + emoji;
    tdAskName prompt(*w);
    // 39 'n' plus a two-unit pair is 41 units, so the pair is cut whole, leaving 39.
    prompt.SetName(long41);
    EXPECT_EQ(prompt.Name(), QString(39, QChar('n')));

    // 30 'n', 6 spaces and five pairs make 46 units; 40 keep two pairs, and the spaces stay
    // because they are inside the name.
    AnswerName(QString(30, QChar('n')) + QString(6, QChar(' ')) + emoji.repeated(5));
    w->TuneTo(bFM, false, 90.0);
    w->StorePreset(6);
    const QString stored = w->Favorites[6].Name;
    EXPECT_EQ(stored, QString(30, QChar('n')) + QString(6, QChar(' ')) + emoji.repeated(2));
    const QString path = dir.filePath(QStringLiteral("names.vtp"));
    ASSERT_TRUE(SavePresetsFile(path, w->Favorites));
    tFavorites back = EmptyFavorites();
    // Saving and loading the table gives back the same name, so the cut name survives a presets
    // file.
    ASSERT_EQ(LoadPresetsFile(path, back), kFileRead);
    EXPECT_EQ(back[6].Name, stored);
}

// Presets on several rows, FM and AM colours, one selected, and the Memory mode armed.
TEST_F(MainWindowPresetsTest, Screenshot) {
    const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
    // Without the variable the test is skipped and writes nothing.
    if (shots.isEmpty()) {
        GTEST_SKIP() << "VELTORA_SCREENSHOT_DIR names no folder";
    }
    auto w = Window(mRadioMan, QStringLiteral("[Presets]\nList=1,2,4,6,7,10,12,25,\n"
                                              "Station01=M 087.500 Classic\n"
                                              "Station02=M 095.000 News\n"
                                              "Station04=K 000.999 Talk AM\n"
                                              "Station06=M 098.500 Rock\n"
                                              "Station07=K 001.503 Sport AM\n"
                                              "Station10=M 104.000\n"
                                              "Station12=M 101.300 Jazz\n"
                                              "Station25=M 106.000 Far\n"));
    w->show();
    // 92.1 matches no preset, so MEM can arm.
    w->TuneTo(bFM, false, 92.1);
    w->btMem->click();
    ASSERT_TRUE(w->MemoryMode);
    w->SelectPreset(6, true);
    // Pending events are handled so the window is painted before the grab.
    QCoreApplication::processEvents();
    w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/presets-row1.png"));
    w->btNextPrevBottomClick();
    QCoreApplication::processEvents();
    w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/presets-row2.png"));

    // The prompt is shown without exec, only for its picture, and is destroyed at the end of the
    // test.
    tdAskName prompt(*w);
    prompt.SetName(QStringLiteral("Rock"));
    prompt.show();
    QCoreApplication::processEvents();
    prompt.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/name-prompt.png"));
}

} // namespace
