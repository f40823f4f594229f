/*
 * Tests the script editor dialog, `tdProgr`, through its widgets, slots, preview timer and file
 * dialogs, on a main-window fixture backed by an emulated card. Each test builds a window from ini
 * text with `Window` and fills its script with `Add`. It then opens an editor with `Editor`, whose
 * beep, tone and clock hooks feed the fixture's `beeps`, `tones` and `now`. After driving the
 * controls, it checks list texts, shown panels, time windows, written files, recorded message
 * boxes and the card's tuning and mute. `boxes` answers message boxes (Yes unless a test queues
 * another answer), `chooser` answers file dialogs and `help` records help topics. `HandBack`
 * repeats what the window takes from a closed editor, so one editor's result can feed the next.
 */
#include "dialogs/Progr.h"
#include "controls/FloatEdit.h"
#include "dialogs/ProgrList.h"
#include "mainwindow/MainWindow.h"
#include "radiocard/FrequencyText.h"
#include "support/DragEvents.h"
#include "support/Fake/FakeDialogHost.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "support/Services.h"
#include "tunerdata/ScriptFile.h"
#include "tunerdata/TextFile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace veltora;
using namespace veltora::test;

namespace {

// Three FM presets, an AM one (25) and preset 100 without a name.
const char* const kPresetsIni = "[Presets]\nList=2,5,12,25,100,\nStation02=M 095.000 Two\n"
                                "Station05=M 098.500 Five\nStation12=M 101.300 Twelve\n"
                                "Station25=K 000.999 Talk\nStation00=M 104.000\n";
// The station the card sits on when the window starts; tests that preview other frequencies expect
// the card back at 87.5 MHz afterwards.
const char* const kStationIni = "[Frequency]\nFrequency=M 087.500\n";

// The palette's rows in order when presets exist; without presets the leading "Preset" entry is
// absent, so tests compare against `mid(1)`.
const QStringList kPaletteWithPreset = {"Preset", "Mute on", "Mute off", "Beep",
                                        "Volume", "Jump to", "Off"};

// Reads "hh:mm" by position only: the hour from the first two characters and the minute from
// characters 3 and 4, so "07:30" gives 7 * 60 + 30 = 450. Nothing is validated.
int Minute(const char* hhmm) {
    const QString t = QString::fromLatin1(hhmm);
    return t.left(2).toInt() * 60 + t.mid(3, 2).toInt();
}

// Builds the action from its kind and minute of day and appends it; the reference to the new last
// action lets a caller set kind-specific fields through a `static_cast`. The card part defaults to
// a value-initialised `tCardStation`.
zAction& Add(tScript& script, std::uint8_t kind, const char* hhmm, tCardStation card = {}) {
    script.Add(CreateAction(kind, TimeOfDay(Minute(hhmm) / 60, Minute(hhmm) % 60), card));
    return *script.Actions.back();
}

// Text typed into a spin edit, not yet committed.
void Type(QSpinBox* spin, const QString& text) {
    // Writing into the spin box's inner line edit leaves `value()` at its old number until the
    // text is interpreted, which is how tests check that Store and the preview read what is typed.
    spin->findChild<QLineEdit*>()->setText(text);
}

// Keys typed into a field as a user types them: the field entered, its text selected, then
// the keys; no keys clear it. The field is not left.
void TypeKeys(QSpinBox* spin, const QString& keys) {
    // Keys reach the field only in an active window, so callers run `ShowActive` first; the focus
    // check stops the helper if that did not happen.
    spin->setFocus();
    ASSERT_TRUE(spin->hasFocus());
    QLineEdit* line = spin->findChild<QLineEdit*>();
    // With the whole text selected, the typed keys replace it, as they would after a user tabs
    // into the field.
    line->selectAll();
    if (keys.isEmpty()) {
        // Backspace on the selected text leaves the field empty, the state reached by a user who
        // deleted everything.
        QTest::keyClick(line, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(line, keys);
    }
}

// The editor on screen and active, so that keys, clicks and focus go where a user's go.
void ShowActive(QDialog& d) {
    // Modal execution is not used, so the dialog is shown and activated explicitly and then waited
    // on until the window system reports it active.
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
}

// Item texts in row order, so whole lists can be compared in one expectation.
QStringList Texts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

// The panels shown, by name.
QStringList ShownPanels(const tdProgr& d) {
    QStringList shown;
    // `isVisibleTo` checks visibility relative to the dialog, so this works on an editor never
    // shown on screen; a panel also has to be enabled to count. The result keeps this fixed order.
    for (const QFrame* panel : {d.gVolume, d.gFreq, d.gPreset, d.gBeep}) {
        if (panel->isVisibleTo(&d) && panel->isEnabled()) {
            // Object names, so expectations read as "gBeep", "gVolume" and so on.
            shown << panel->objectName();
        }
    }
    return shown;
}

// A deep copy by `Clone`, so later stores, loads or clears in the editor leave the snapshot as it
// was.
tScript Copy(const tdProgr& d) {
    tScript copy;
    for (int i = 0; i < d.ActionCount(); ++i) {
        copy.Add(d.Action(i)->Clone());
    }
    return copy;
}

// Fixture for the editor tests, built on the main-window fixture, which provides `rig`, `dir`,
// `Make` and the ini helpers used here.
class ProgrTest : public MainWindowFixture {
protected:
    void SetUp() override {
        // The base set-up runs first; the message recorder is created only after it.
        MainWindowFixture::SetUp();
        // After the fixture's own handler: these boxes are answered and recorded here.
        boxes = std::make_unique<ScriptedMessages>(mbYes);
    }

    // The ini passed is appended after the volume line and the start station; passing an empty
    // string gives a window without presets.
    std::unique_ptr<tdMain> Window(tModel model = mRadioTrack, const QString& ini = kPresetsIni) {
        // The volume on the card, so that its mute state shows.
        return Make(model,
                    QStringLiteral("VolumeLine=1\n") + QString::fromLatin1(kStationIni) + ini);
    }

    // An editor over the window's script, presets and card, whose beeps, tones and clock are
    // the test's.
    std::unique_ptr<tdProgr> Editor(tdMain& w) {
        // The editor receives the window's dialog host, script and preset table by argument, plus
        // the file name and folder. The clock and tone hooks capture `this`, so a test can change
        // `now` or read `tones` after construction.
        auto d = std::make_unique<tdProgr>(
            w.DialogHost(), w.Script, w.Favorites,
            tdProgr::Opening{
                .ScriptFileName = w.ScriptFileName,
                .CheckIfTunedST = w.CheckIfTunedST,
                .ProgramFolder = dir.path(),
                .Now = [this] { return now; },
                .Tone = [this](int hertz, int msecs) { tones.emplace_back(hertz, msecs); }},
            &w);
        // Refusals in the editor sound through `Beep`; counting them here lets tests tell a
        // refused edit from an accepted one.
        d->Beep = [this] { ++beeps; };
        return d;
    }

    // What the window's opener takes from the closed editor.
    static void HandBack(tdProgr& d, tdMain& w) {
        // The file name is taken whatever the result, so a file saved before Cancel still becomes
        // the window's script file; the script is moved over only when the dialog was accepted.
        w.ScriptFileName = d.FileName;
        if (d.result() == QDialog::Accepted) {
            w.Script = std::move(d.HandedScript);
        }
    }

    // Adds the palette's entry of that text.
    static void AddFromPalette(tdProgr& d, const QString& kind) {
        // Asserts that the entry exists, selects its palette row and presses the add button, so
        // the new action lands as the editor places palette additions.
        const QStringList palette = Texts(d.Actions);
        ASSERT_TRUE(palette.contains(kind));
        // `indexOf` returns a `qsizetype`, narrowed here to the row type the list takes.
        d.Actions->setCurrentRow(static_cast<int>(palette.indexOf(kind)));
        d.Right->click();
    }

    static int PaletteRow(const tdProgr& d, const QString& kind) {
        // -1 when the palette lacks the entry, as when no presets exist.
        return static_cast<int>(Texts(d.Actions).indexOf(kind));
    }

    // Paths inside the fixture's temporary folder, which is also the editor's program folder.
    QString FilePath(const QString& name) const { return dir.filePath(name); }

    // Lines come back without their endings, so a file written with CR LF compares against plain
    // strings.
    static QStringList Lines(const QString& path) {
        QStringList lines;
        ReadTextLines(path, lines);
        return lines;
    }

    // Created in `SetUp`; tests queue answers on it and read `requests` to check text, caption,
    // icon, buttons and beep.
    std::unique_ptr<ScriptedMessages> boxes;
    ScriptedFileChooser chooser;
    HelpRecorder help;
    int beeps = 0;
    // Each played preview tone as a (hertz, milliseconds) pair, in play order.
    std::vector<std::pair<int, int>> tones;
    // The clock the editor reads; on an empty script the first added action takes this minute,
    // 07:30.
    QTime now{7, 30};
};

TEST_F(ProgrTest, OpensOnTheMainWindowsScriptWithItsFirstActionShown) {
    auto w = Window();
    w->Script.Title = QStringLiteral("Morning");
    // Count 3 differs from the default of 1, so the beep panel showing 3 proves that it loaded the
    // action rather than the defaults.
    auto& beep = static_cast<zBeep&>(Add(w->Script, kActionBeep, "06:00"));
    beep.Count = 3;
    // Volume 10 shows as "50%", the same scale on which 20 shows as "100%" in
    // `StoreAndReloadBeepAndVolume`.
    static_cast<zVolume&>(Add(w->Script, kActionVolume, "06:31")).Volume = 10;
    Add(w->Script, kActionOff, "07:00");
    w->ScriptFileName = FilePath(QStringLiteral("morning.vts"));

    auto d = Editor(*w);
    // With a known file name the title names the file; with none it reads "Programming -".
    EXPECT_EQ(d->windowTitle(), "Script - (" + w->ScriptFileName + ")");
    EXPECT_FALSE(d->AskFileName);
    EXPECT_EQ(Texts(d->Actions), kPaletteWithPreset);
    // The palette is sized to show exactly its seven rows plus the frame on both edges, with no
    // scrolling.
    EXPECT_EQ(d->Actions->height(), 7 * kActionRowHeight + 2 * d->Actions->frameWidth());
    QStringList presets;
    for (int i = 0; i < d->Presets->count(); ++i) {
        presets << d->Presets->itemText(i);
    }
    // Presets are listed in the order given by `List=`, each as a two-digit number and its name;
    // entry 100 reads its `Station00` key and shows as "00 - " with an empty name.
    EXPECT_EQ(presets, QStringList({"02 - Two", "05 - Five", "12 - Twelve", "25 - Talk", "00 - "}));
    // The first preset in the list, 2, is the one new "Preset" actions start on.
    EXPECT_EQ(d->FirstUsedPreset, 2);
    EXPECT_EQ(d->Title->text(), "Morning");
    EXPECT_EQ(Texts(d->Script), QStringList({"Beep 06:00", "Volume 06:31", "Off 07:00"}));

    // The first action, its values, time and window, before anything can be stored.
    EXPECT_EQ(d->Selected(), 0);
    EXPECT_EQ(ShownPanels(*d), QStringList({"gBeep"}));
    EXPECT_EQ(d->Times->value(), 3);
    // No frequency or duration was set on this beep, so the panel shows the kind's defaults, 5000
    // Hz and 300 ms.
    EXPECT_EQ(d->BFreq->value(), 5000);
    EXPECT_EQ(d->MSecs->value(), 300);
    EXPECT_EQ(d->TimeHH->value(), 6);
    EXPECT_EQ(d->TimeMM->value(), 0);
    // The first action's window runs from the start of the day to one minute before the next
    // action: 06:31 - 1 gives 06:30.
    EXPECT_EQ(d->bTime->text(), "00:00");
    EXPECT_EQ(d->eTime->text(), "06:30");
    EXPECT_TRUE(d->gCommon->isVisibleTo(d.get()));
    // These buttons all need at least one action; the empty-script test checks that they are
    // disabled.
    for (QWidget* enabled :
         std::initializer_list<QWidget*>{d->btOk, d->btSave, d->btNew, d->Left}) {
        EXPECT_TRUE(enabled->isEnabled()) << enabled->objectName().toStdString();
    }
    // Nothing has been stored yet, so the editor's script still equals the window's.
    EXPECT_TRUE(d->ScriptUnchanged());

    d->Script->setCurrentRow(1); // the keyboard or a click on the list
    EXPECT_EQ(ShownPanels(*d), QStringList({"gVolume"}));
    // The volume action at 06:31 has 06:00 before it and 07:00 after it, so its window is 06:01 to
    // 06:59.
    EXPECT_EQ(d->Perc->text(), "50%");
    EXPECT_EQ(d->bTime->text(), "06:01");
    EXPECT_EQ(d->eTime->text(), "06:59");

    d->btHelp->click();
    // Help opens on the scripting topic, and no message box is raised on the way.
    EXPECT_EQ(help.topics, QStringList({"Scripting"}));
    EXPECT_TRUE(boxes->requests.isEmpty());
}

TEST_F(ProgrTest, WithoutPresetsOrFileThePaletteLacksPresetAndStorePresetIsRefused) {
    auto w = Window(mRadioTrack, {});
    Add(w->Script, kActionPreset, "06:30", {bFM, true});
    static_cast<zPreset&>(*w->Script.Actions.back()).Preset = 12;
    Add(w->Script, kActionMuteOn, "07:00");

    auto d = Editor(*w);
    // No file name was passed, so the title has no file part and the first save must ask for a
    // name.
    EXPECT_EQ(d->windowTitle(), "Programming -");
    EXPECT_TRUE(d->AskFileName);
    EXPECT_EQ(Texts(d->Actions), kPaletteWithPreset.mid(1));
    EXPECT_EQ(d->Actions->height(), 6 * kActionRowHeight + 2 * d->Actions->frameWidth());
    // With no presets listed, the first used preset falls back to 0.
    EXPECT_EQ(d->FirstUsedPreset, 0);

    // The loaded "Preset" action shows an empty preset list; Store has no preset to take.
    EXPECT_EQ(ShownPanels(*d), QStringList({"gPreset"}));
    // The loaded "Preset" action keeps its number 12, but the empty combo box gives Store nothing
    // to take.
    EXPECT_EQ(d->Presets->count(), 0);
    d->TimeMM->setValue(45);
    // The whole store is refused: one beep, and the changed minute (45) is not kept either, so the
    // row still reads 06:30.
    d->Save->click();
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Texts(d->Script), QStringList({"Preset 06:30", "Mute on 07:00"}));
    EXPECT_EQ(static_cast<const zPreset*>(d->Action(0))->Preset, 12);
    EXPECT_TRUE(d->ScriptUnchanged());

    // Other actions still store.
    d->SelectAction(1);
    // 07:05 lies inside the mute action's window, which runs from 06:31 to the end of the day.
    d->TimeMM->setValue(5);
    d->Save->click();
    EXPECT_EQ(Texts(d->Script), QStringList({"Preset 06:30", "Mute on 07:05"}));
    EXPECT_EQ(beeps, 1);
}

TEST_F(ProgrTest, AddsEachKindWithItsDefaultsOneMinuteAfterTheLast) {
    auto w = Window();
    auto d = Editor(*w);
    // An empty script has no action to show, so Ok, the common time panel and every kind panel are
    // off.
    EXPECT_FALSE(d->btOk->isEnabled());
    EXPECT_FALSE(d->gCommon->isVisibleTo(d.get()));
    EXPECT_TRUE(ShownPanels(*d).isEmpty());

    struct Case {
        const char* kind;
        const char* panel;
    };
    const Case cases[] = {
        {"Preset", "gPreset"}, {"Mute on", ""},      {"Mute off", ""}, {"Beep", "gBeep"},
        {"Volume", "gVolume"}, {"Jump to", "gFreq"}, {"Off", ""}};
    QStringList rows;
    // Each later addition goes one minute after the last action, so the seven kinds land at 07:30
    // through 07:36.
    int minute = Minute("07:30"); // the clock's time for the first one
    for (const Case& c : cases) {
        AddFromPalette(*d, QString::fromLatin1(c.kind));
        // The expected row text is the kind's name and the zero-padded time, for example "Beep
        // 07:33" for the fourth addition.
        rows << QStringLiteral("%1 %2:%3")
                    .arg(QLatin1String(c.kind))
                    .arg(minute / 60, 2, 10, QChar('0'))
                    .arg(minute % 60, 2, 10, QChar('0'));
        ++minute;
        EXPECT_EQ(Texts(d->Script), rows);
        // A newly added action becomes the selection, so its panel is the one shown.
        EXPECT_EQ(d->Selected(), d->ActionCount() - 1) << c.kind;
        const QStringList panel =
            *c.panel ? QStringList({QString::fromLatin1(c.panel)}) : QStringList();
        EXPECT_EQ(ShownPanels(*d), panel) << c.kind;
        // A lone action's window covers the whole day.
        if (d->ActionCount() == 1) {
            EXPECT_EQ(d->bTime->text(), "00:00");
            EXPECT_EQ(d->eTime->text(), "23:59");
        }
    }
    // The last of the seven, at 07:36, follows 07:35, so its window starts at 07:36 and runs to
    // the end of the day.
    EXPECT_EQ(d->bTime->text(), "07:36");
    EXPECT_EQ(d->eTime->text(), "23:59");
    EXPECT_TRUE(d->btOk->isEnabled());

    // The kinds' defaults; a "Preset" action starts on the first used preset.
    EXPECT_EQ(static_cast<const zPreset*>(d->Action(0))->Preset, 2);
    const auto* beep = static_cast<const zBeep*>(d->Action(3));
    EXPECT_EQ(std::make_tuple(int(beep->Count), beep->Frequency, beep->Duration),
              std::make_tuple(1, 5000, 300));
    EXPECT_EQ(static_cast<const zVolume*>(d->Action(4))->Volume, 0);
    const auto* jump = static_cast<const zJumpTo*>(d->Action(5));
    // A new "Jump to" starts on FM at 76.0, the band's lower end as the panel shows it.
    EXPECT_EQ(jump->Band, bFM);
    EXPECT_DOUBLE_EQ(jump->Frequency, 76.0);
    d->SelectAction(5);
    EXPECT_EQ(d->Freq->text(), "76.000");
    d->SelectAction(4);
    EXPECT_EQ(d->Perc->text(), "0%");

    // The popup's Add with nothing chosen in the palette takes its first entry.
    d->Actions->setCurrentRow(-1);
    d->iAdd->trigger();
    EXPECT_EQ(d->Script->item(7)->text(), "Preset 07:37");
    // Both additions had a free minute, so nothing was refused.
    EXPECT_EQ(beeps, 0);
}

TEST_F(ProgrTest, TimeRulesPlaceAddsDropsAndMovesOrRefuseThemWithABeep) {
    // `AddOne` adds the palette's Beep after the last action. `DropOn` drops it in front of the
    // target row, and `DropBelow` drops it below the last row. `Move` drags an existing row in
    // front of the target row.
    enum Op { AddOne, DropOn, DropBelow, Move };
    struct Case {
        const char* name;
        std::vector<const char*> times; // the actions are Mute on, Mute off, Off in turn
        Op op;
        int source; // the row moved
        int target;
        QStringList after; // empty: refused
        int selected;
    };
    // Each case is traced on a fresh window. For example, "drop with a free minute" puts Beep
    // between 10:00 and 23:59 at 10:01 and selects it as row 1. "drop between neighbours" finds no
    // minute between 08:00 and 08:01 and is refused.
    const Case cases[] = {
        {"drop between neighbours", {"08:00", "08:01"}, DropOn, 0, 1, {}, 0},
        {"drop in front of the first",
         {"08:00", "08:01"},
         DropOn,
         0,
         0,
         {"Beep 07:59", "Mute on 08:00", "Mute off 08:01"},
         0},
        {"first at 00:01", {"00:01"}, DropOn, 0, 0, {}, 0},
        {"first at 00:02", {"00:02"}, DropOn, 0, 0, {"Beep 00:01", "Mute on 00:02"}, 0},
        {"add after 23:59", {"10:00", "23:59"}, AddOne, 0, 0, {}, 0},
        {"drop below 23:59", {"10:00", "23:59"}, DropBelow, 0, 2, {}, 0},
        {"drop with a free minute",
         {"10:00", "23:59"},
         DropOn,
         0,
         1,
         {"Mute on 10:00", "Beep 10:01", "Mute off 23:59"},
         1},
        {"move the first onto the third",
         {"08:00", "09:00", "10:00"},
         Move,
         0,
         2,
         {"Mute off 09:00", "Mute on 09:01", "Off 10:00"},
         1},
        {"move onto its own row",
         {"08:00", "09:00", "10:00"},
         Move,
         1,
         1,
         {"Mute on 08:00", "Mute off 08:01", "Off 10:00"},
         1},
        {"move onto the row below",
         {"08:00", "09:00", "10:00"},
         Move,
         0,
         1,
         {"Mute on 08:01", "Mute off 09:00", "Off 10:00"},
         0},
        {"move below the last",
         {"08:00", "09:00"},
         Move,
         0,
         2,
         {"Mute off 09:00", "Mute on 09:01"},
         1},
        {"move below 23:59", {"08:00", "23:59"}, Move, 0, 2, {}, 0},
    };
    // Times are paired with kinds in this order, so a two-time case holds Mute on and Mute off and
    // a three-time case ends with Off.
    const std::uint8_t kinds[] = {kActionMuteOn, kActionMuteOff, kActionOff};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = Window();
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            Add(w->Script, kinds[i], c.times[i]);
        }
        auto d = Editor(*w);
        const QStringList before = Texts(d->Script);
        // Window and editor creation are not counted, so each case's refusal beep is counted
        // alone.
        beeps = 0;
        // Both the add button and a palette drop use Beep, so the current palette row is set to it
        // first.
        d->Actions->setCurrentRow(PaletteRow(*d, "Beep"));
        switch (c.op) {
        case AddOne:
            d->RightClick();
            break;
        case DropOn:
        case DropBelow:
            // The palette is the drag source, so the drop inserts a new Beep rather than moving a
            // row.
            d->ProgDragDrop(d->Actions, PaletteRow(*d, "Beep"), c.target);
            break;
        case Move:
            // The moved row is selected first, as it is when a user presses on it to drag.
            d->SelectAction(c.source);
            d->ProgDragDrop(d->Script, c.source, c.target);
            break;
        }
        // A refused operation beeps exactly once and leaves every row and time as it was.
        if (c.after.isEmpty()) {
            EXPECT_EQ(beeps, 1);
            EXPECT_EQ(Texts(d->Script), before);
        } else {
            EXPECT_EQ(beeps, 0);
            EXPECT_EQ(Texts(d->Script), c.after);
            EXPECT_EQ(d->Selected(), c.selected);
        }
    }
}

TEST_F(ProgrTest, TimeFieldsAreHeldInsideTheSelectedActionsWindow) {
    auto w = Window();
    Add(w->Script, kActionMuteOn, "10:29");
    Add(w->Script, kActionMuteOff, "11:20");
    Add(w->Script, kActionOff, "12:16");
    auto d = Editor(*w);
    d->SelectAction(1);
    // The middle action's window runs from a minute after 10:29 to a minute before 12:16.
    EXPECT_EQ(d->bTime->text(), "10:30");
    EXPECT_EQ(d->eTime->text(), "12:15");
    // The hour field is limited to the window's hours; minutes keep their full range while the
    // window spans several hours.
    EXPECT_EQ(std::make_pair(d->TimeHH->minimum(), d->TimeHH->maximum()), std::make_pair(10, 12));
    EXPECT_EQ(std::make_pair(d->TimeMM->minimum(), d->TimeMM->maximum()), std::make_pair(0, 59));

    // Setting the first hour of the window raises the minute to the window's start, 30.
    d->TimeHH->setValue(10);
    EXPECT_EQ(d->TimeMM->value(), 30);
    d->TimeHH->setValue(11);
    d->TimeMM->setValue(40);
    // At the last hour, the minute 40 lies past 12:15 and is pulled down to 15.
    d->TimeHH->setValue(12);
    EXPECT_EQ(d->TimeMM->value(), 15);

    // A minute typed below the window at its first hour is pulled up when it is committed.
    d->TimeHH->setValue(10);
    // Committing at hour 10 with minute 5 would give 10:05, before the window starts, so Store
    // keeps 10:30 instead.
    Type(d->TimeMM, QStringLiteral("5"));
    d->Save->click(); // Store takes what is typed
    EXPECT_EQ(d->Script->item(1)->text(), "Mute off 10:30");

    // A window inside one hour limits the minute field itself.
    auto w2 = Window();
    Add(w2->Script, kActionMuteOn, "10:15");
    Add(w2->Script, kActionMuteOff, "10:20");
    Add(w2->Script, kActionOff, "10:40");
    auto d2 = Editor(*w2);
    d2->SelectAction(1);
    // This window, 10:16 to 10:39, lies within one hour, so the minute field's own limits are the
    // window's ends.
    EXPECT_EQ(std::make_pair(d2->TimeMM->minimum(), d2->TimeMM->maximum()), std::make_pair(16, 39));
    Type(d2->TimeMM, QStringLiteral("55"));
    // `interpretText` commits the typed 55, which the spin box clamps to its maximum, 39.
    d2->TimeMM->interpretText();
    EXPECT_EQ(d2->TimeMM->value(), 39);

    // A lone action may take any minute of the day.
    auto w3 = Window();
    Add(w3->Script, kActionMuteOn, "10:15");
    auto d3 = Editor(*w3);
    // With no neighbours the window is 00:00 to 23:59, so both ends of the day are accepted.
    d3->TimeHH->setValue(0);
    d3->TimeMM->setValue(0);
    EXPECT_EQ(std::make_pair(d3->TimeHH->value(), d3->TimeMM->value()), std::make_pair(0, 0));
    d3->TimeHH->setValue(23);
    d3->TimeMM->setValue(59);
    EXPECT_EQ(std::make_pair(d3->TimeHH->value(), d3->TimeMM->value()), std::make_pair(23, 59));
}

TEST_F(ProgrTest, ATimeTypedPastTheWindowIsPulledToTheEndItPassed) {
    // The middle action's window in each script.
    const std::vector<const char*> scripts[] = {
        {"10:29", "11:20", "12:16"}, // 10:30 to 12:15, the fields at 11:20
        {"10:29", "10:40", "10:51"}, // 10:30 to 10:50, at 10:40
        {"10:29", "10:30", "10:31"}, // the one minute 10:30
    };
    struct Case {
        int script;
        bool hour; // typed into HH, else into MM
        const char* keys;
        const char* time; // what the fields show once left, and what Store keeps
    };
    // Script 0: hour 13 or 99 lands on 12:15, and 9, 07 or 10 on 10:30. Hour 12 with the minute 20
    // passes 12:15 and is pulled back to it. Minute 75 is held at 59, giving 11:59.
    const Case cases[] = {
        {0, true, "13", "12:15"}, {0, true, "99", "12:15"},  {0, true, "9", "10:30"},
        {0, true, "07", "10:30"}, {0, true, "10", "10:30"},  {0, true, "12", "12:15"},
        {0, false, "5", "11:05"}, {0, false, "75", "11:59"}, {1, false, "55", "10:50"},
        {1, false, "5", "10:30"}, {1, false, "45", "10:45"}, {1, true, "13", "10:40"},
        {1, true, "9", "10:40"},  {2, false, "59", "10:30"}, {2, false, "0", "10:30"},
        {2, true, "23", "10:30"}, {2, true, "0", "10:30"},
    };
    // One window per script, reused by every case; without Ok the editors never hand a script
    // back, so each run starts from the same actions.
    std::vector<std::unique_ptr<tdMain>> windows;
    for (const auto& times : scripts) {
        windows.push_back(Window());
        Add(windows.back()->Script, kActionMuteOn, times[0]);
        Add(windows.back()->Script, kActionMuteOff, times[1]);
        Add(windows.back()->Script, kActionOff, times[2]);
    }
    // Formats the two fields as "hh:mm", in the case table's form.
    const auto shown = [](const tdProgr& d) {
        return PresetNumberText(d.TimeHH->value()) + QChar(':') +
               PresetNumberText(d.TimeMM->value());
    };
    for (const Case& c : cases) {
        // Each case runs twice: once with Tab, so the field commits and shows the result, and once
        // with Store clicked while the text is still uncommitted. Both must keep the same time.
        for (const bool leave : {true, false}) {
            SCOPED_TRACE(std::string(c.hour ? "HH " : "MM ") + c.keys +
                         (leave ? ", left" : ", stored at once"));
            auto d = Editor(*windows[static_cast<std::size_t>(c.script)]);
            ShowActive(*d);
            d->SelectAction(1);
            QSpinBox* field = c.hour ? d->TimeHH : d->TimeMM;
            TypeKeys(field, QString::fromLatin1(c.keys));
            if (leave) {
                // Tab takes focus out of the field, which commits the typed text.
                QTest::keyClick(field->findChild<QLineEdit*>(), Qt::Key_Tab);
                ASSERT_FALSE(field->hasFocus());
                EXPECT_EQ(shown(*d), QString::fromLatin1(c.time));
            }
            // A real mouse click, so Store runs as a user's press would, with whatever the field
            // holds at that moment.
            QTest::mouseClick(d->Save, Qt::LeftButton);
            EXPECT_EQ(d->Script->item(1)->text(), QStringLiteral("Mute off ") + c.time);
        }
    }
}

TEST_F(ProgrTest, StoreAndReloadBeepAndVolume) {
    auto w = Window();
    Add(w->Script, kActionBeep, "06:00");
    Add(w->Script, kActionVolume, "06:30");
    auto d = Editor(*w);

    d->Times->setValue(3);
    d->BFreq->setValue(440);
    d->MSecs->setValue(100);
    d->TimeMM->setValue(10);
    // Reload discards the unsaved field values and shows the stored action again: 1 tone, 5000 Hz,
    // 300 ms, at 06:00.
    d->Reload->click(); // the stored values come back
    EXPECT_EQ(std::make_tuple(d->Times->value(), d->BFreq->value(), d->MSecs->value(),
                              d->TimeMM->value()),
              std::make_tuple(1, 5000, 300, 0));
    d->Times->setValue(3);
    d->BFreq->setValue(440);
    // Only the text is set here, so the store below shows that uncommitted text is read.
    Type(d->MSecs, QStringLiteral("100")); // typed, not yet committed
    d->TimeMM->setValue(10);
    d->Save->click();
    const auto* beep = static_cast<const zBeep*>(d->Action(0));
    EXPECT_EQ(std::make_tuple(int(beep->Count), beep->Frequency, beep->Duration),
              std::make_tuple(3, 440, 100));
    EXPECT_EQ(d->Script->item(0)->text(), "Beep 06:10");
    // The stored beep now differs from the window's script.
    EXPECT_FALSE(d->ScriptUnchanged());

    d->SelectAction(1);
    d->Volume->setValue(20);
    // 20 is the top of the volume scale, shown as 100%.
    EXPECT_EQ(d->Perc->text(), "100%");
    d->Save->click();
    EXPECT_EQ(static_cast<const zVolume*>(d->Action(1))->Volume, 20);
    d->Volume->setValue(0);
    EXPECT_EQ(d->Perc->text(), "0%");
    d->Reload->click();
    // Reload brings back the stored 20 in place of the unsaved 0.
    EXPECT_EQ(d->Volume->value(), 20);
}

TEST_F(ProgrTest, JumpToStoresOnTheBandsGridAndAMIsMono) {
    auto w = Window(mRadioMan); // FM in 0.05 MHz steps, and AM
    Add(w->Script, kActionJumpTo, "06:00", {bFM, true});
    auto d = Editor(*w);
    EXPECT_TRUE(d->btFM->isChecked());
    EXPECT_TRUE(d->FreqStereo->isChecked());
    EXPECT_EQ(d->Freq->text(), "76.000");

    // On the 0.05 MHz grid the nearest points to 95.03 are 95.00 (0.03 away) and 95.05 (0.02
    // away), so Store keeps 95.05.
    d->Freq->setText(QStringLiteral("95.03"));
    d->Save->click();
    auto* jump = static_cast<const zJumpTo*>(d->Action(0));
    // `FrequencyText` pads to three integer digits, so 95.05 reads "095.050".
    EXPECT_EQ(FrequencyText(jump->Frequency), "095.050");
    EXPECT_EQ(std::make_pair(jump->Band, jump->Stereo), std::make_pair(bFM, true));

    d->btAM->click();
    // Switching band resets the frequency to the band's lower end, and AM has no stereo choice.
    EXPECT_EQ(d->Freq->text(), "0.531");
    EXPECT_FALSE(d->FreqStereo->isEnabled());
    EXPECT_FALSE(d->FreqStereo->isChecked());
    d->Freq->setText(QStringLiteral("0.995"));
    d->Save->click();
    // 0.995 is snapped to the AM grid and stored as 0.999, mono.
    EXPECT_EQ(FrequencyText(jump->Frequency), "000.999");
    EXPECT_EQ(std::make_pair(jump->Band, jump->Stereo), std::make_pair(bAM, false));
    EXPECT_TRUE(d->btAM->isChecked()); // shown again as stored

    // Switching back to FM shows FM's lower end again and enables stereo, though nothing is stored
    // yet.
    d->btFM->click(); // the band's lower end
    EXPECT_EQ(d->Freq->text(), "76.000");
    EXPECT_TRUE(d->FreqStereo->isEnabled());
    // Reload shows the stored AM action once more.
    d->Reload->click();
    EXPECT_TRUE(d->btAM->isChecked());
    EXPECT_EQ(d->Freq->text(), "0.999");
}

TEST_F(ProgrTest, PresetPanelFollowsThePresetsBand) {
    auto w = Window();
    auto& stereo = static_cast<zPreset&>(Add(w->Script, kActionPreset, "06:00", {bFM, true}));
    stereo.Preset = 5;
    // Preset 40 is not in the preset list, so the editor cannot show it as stored.
    static_cast<zPreset&>(Add(w->Script, kActionPreset, "07:00")).Preset = 40; // not used
    auto d = Editor(*w);
    EXPECT_EQ(d->Presets->currentText(), "05 - Five");
    EXPECT_TRUE(d->PresetStereo->isEnabled());
    EXPECT_TRUE(d->PresetStereo->isChecked());

    // `setCurrentIndex` alone does not emit `activated`, which Qt sends only on user choice, so
    // the test emits it as a user's pick would. Index 3 is "25 - Talk", the AM preset.
    d->Presets->setCurrentIndex(3);
    emit d->Presets->activated(3); // the AM preset
    EXPECT_FALSE(d->PresetStereo->isEnabled());
    EXPECT_FALSE(d->PresetStereo->isChecked());
    d->Presets->setCurrentIndex(2);
    // Index 2 is an FM preset, and the stereo box returns to the stored action's choice.
    emit d->Presets->activated(2); // back on FM: the stored choice
    EXPECT_TRUE(d->PresetStereo->isChecked());
    d->Presets->setCurrentIndex(3);
    emit d->Presets->activated(3);
    d->Save->click();
    const auto* first = static_cast<const zPreset*>(d->Action(0));
    // The AM preset is stored as mono, whatever the stereo box held before.
    EXPECT_EQ(std::make_pair(int(first->Preset), first->Stereo), std::make_pair(25, false));

    // A preset cleared in the main window shows the first one listed, which Store takes.
    d->SelectAction(1);
    // The unknown preset 40 is shown as the first listed preset.
    EXPECT_EQ(d->Presets->currentText(), "02 - Two");
    d->Save->click();
    EXPECT_EQ(static_cast<const zPreset*>(d->Action(1))->Preset, 2);
}

TEST_F(ProgrTest, DeleteKeepsTheSelectionInPlaceAndTheLastActionOwnsTheDay) {
    auto w = Window();
    for (const char* t : {"06:00", "07:00", "08:00", "09:00"}) {
        Add(w->Script, kActionMuteOn, t);
    }
    auto d = Editor(*w);
    d->SelectAction(1);
    // Left deletes the selected row; the selection stays at row 1, which now holds the 08:00
    // action.
    d->Left->click();
    EXPECT_EQ(Texts(d->Script), QStringList({"Mute on 06:00", "Mute on 08:00", "Mute on 09:00"}));
    EXPECT_EQ(d->Selected(), 1);
    EXPECT_EQ(d->TimeHH->value(), 8);
    d->SelectAction(2);
    // Deleting the last row selects the new last row, whose window now runs to the end of the day.
    d->iDelete->trigger();
    EXPECT_EQ(d->Selected(), 1);
    EXPECT_EQ(d->eTime->text(), "23:59");
    // Dragged back onto the palette: deleted too.
    EXPECT_FALSE(d->ActionsDragOver(d->Actions));
    // A script row dropped on the palette is deleted; the remaining lone action then owns the
    // whole day.
    d->ActionsDragDrop(d->Script, 0);
    EXPECT_EQ(Texts(d->Script), QStringList({"Mute on 08:00"}));
    EXPECT_EQ(d->bTime->text(), "00:00");
    EXPECT_EQ(d->eTime->text(), "23:59");
    EXPECT_FALSE(d->ProgDragOver(d->Script, 0)); // nothing to move a lone action past

    // After the last action goes, the editor is back in its empty state: no panels and no buttons
    // that need an action.
    d->Left->click();
    EXPECT_EQ(d->ActionCount(), 0);
    EXPECT_TRUE(ShownPanels(*d).isEmpty());
    EXPECT_FALSE(d->gCommon->isVisibleTo(d.get()));
    for (QWidget* off : std::initializer_list<QWidget*>{d->btOk, d->btSave, d->btNew, d->Left}) {
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    }
    EXPECT_FALSE(d->ActionsDragOver(d->Script));
    // With nothing selected, Left neither deletes nor beeps.
    d->Left->click(); // nothing selected: nothing happens
    EXPECT_EQ(beeps, 0);
}

TEST_F(ProgrTest, RowsDraggedBetweenTheListsAddMoveAndDelete) {
    auto w = Window();
    Add(w->Script, kActionMuteOn, "08:00");
    Add(w->Script, kActionMuteOff, "09:00");
    auto d = Editor(*w);
    // The dialog is shown so the lists have a laid-out viewport for the drop points.
    d->show();
    QCoreApplication::processEvents();

    // Dropping on a row's centre puts the dragged row in front of that row.
    const auto center = [&](int row) {
        return d->Script->visualItemRect(d->Script->item(row)).center();
    };
    // A point near the bottom of the viewport, below every row, so a drop there appends.
    const QPoint below(5, d->Script->viewport()->height() - 3);
    // Builds the drag's MIME data from a row of the source list and delivers it at the given point
    // through the helper's drag and drop, returning whether the drop was taken.
    const auto drop = [&](TProgList* from, int row, QWidget* onto, QPoint at) {
        std::unique_ptr<QMimeData> data(from->DragData(row));
        return DragOver(onto, at, data.get()).dropped;
    };
    QWidget* script = d->Script->viewport();
    QWidget* palette = d->Actions->viewport();

    // Beep dropped in front of "Mute off 09:00" takes the minute after 08:00.
    EXPECT_TRUE(drop(d->Actions, PaletteRow(*d, "Beep"), script, center(1)));
    // Off appended below the last row goes a minute after 09:00 and becomes the selection, row 3.
    EXPECT_TRUE(drop(d->Actions, PaletteRow(*d, "Off"), script, below));
    EXPECT_EQ(Texts(d->Script),
              QStringList({"Mute on 08:00", "Beep 08:01", "Mute off 09:00", "Off 09:01"}));
    EXPECT_EQ(d->Selected(), 3);

    // Mute on moves in front of "Mute off" at a minute after Beep, 08:02, and stays selected at
    // its new row 1.
    EXPECT_TRUE(drop(d->Script, 0, script, center(2))); // in front of "Mute off"
    EXPECT_EQ(Texts(d->Script),
              QStringList({"Beep 08:01", "Mute on 08:02", "Mute off 09:00", "Off 09:01"}));
    EXPECT_EQ(d->Selected(), 1);
    // In front of "Off 09:01" the only minute after "Mute off 09:00" is 09:01, which Off already
    // holds, so the move is refused with a beep.
    drop(d->Script, 1, script, center(3)); // no free minute in front of "Off": refused
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(Texts(d->Script),
              QStringList({"Beep 08:01", "Mute on 08:02", "Mute off 09:00", "Off 09:01"}));

    d->SelectAction(0);
    // A script row dropped on the palette is deleted.
    EXPECT_TRUE(drop(d->Script, 0, palette, QPoint(5, 5)));
    EXPECT_EQ(Texts(d->Script), QStringList({"Mute on 08:02", "Mute off 09:00", "Off 09:01"}));
    EXPECT_FALSE(drop(d->Actions, 0, palette, QPoint(5, 5))); // the palette keeps its rows
    EXPECT_EQ(d->Actions->count(), 7);
    d->hide();
}

TEST_F(ProgrTest, CloseAsksExactlyWhenTheScriptDiffersAndAlwaysPutsTheCardBack) {
    struct Case {
        const char* name;
        std::function<void(tdProgr&)> edit;
        bool asks;
    };
    // A title that differs only by blanks counts as unchanged, but a change of letter case does
    // not; adding or storing an action always counts as a change.
    const Case cases[] = {
        {"nothing changed", [](tdProgr&) {}, false},
        {"blanks around the title", [](tdProgr& d) { d.Title->setText("  Morning \t"); }, false},
        {"the title's letter case", [](tdProgr& d) { d.Title->setText("morning"); }, true},
        {"an action added", [](tdProgr& d) { d.RightClick(); }, true},
        {"a time stored",
         [](tdProgr& d) {
             d.TimeMM->setValue(1);
             d.SaveClick();
         },
         true},
    };
    for (const Case& c : cases) {
        for (const bool byCloseBox : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byCloseBox ? " (close box)" : " (Cancel)"));
            auto w = Window();
            w->Script.Title = QStringLiteral("Morning");
            Add(w->Script, kActionMuteOn, "06:00");
            // The window's mute state is what the card must return to at the close.
            w->Muted = true;
            auto d = Editor(*w);
            d->show();
            c.edit(*d);
            // The preview tunes the card away to 98.5 MHz and unmutes it, so the close has to
            // restore both the station and the mute.
            d->Freq->SetValue(98.5);
            d->btPrFreqClick(true); // the card leaves its station for a preview
            w->RadioCard->Unmute();
            ASSERT_FALSE(rig->radioTrack.muted);
            // Earlier answers and requests are cleared, and the first question is answered No,
            // which must keep the dialog open.
            boxes->requests.clear();
            boxes->answers.clear();
            boxes->Answer(mbNo);
            // `close()` goes through the close box's path and Cancel through the button's; both
            // must behave the same.
            const auto close = [&] { byCloseBox ? (void)d->close() : d->btCancel->click(); };
            close();
            if (c.asks) {
                // Exactly one question, raised only when the editor's script differs from the
                // window's.
                ASSERT_EQ(boxes->requests.size(), 1);
                const MessageRequest& r = boxes->requests.at(0);
                EXPECT_EQ(r.text, "Script is changed!\rAre you sure ?");
                EXPECT_EQ(r.caption, "Exit without save");
                EXPECT_EQ(r.icon, MsgIcon::Error);
                EXPECT_EQ(r.buttons, mbYes | mbNo);
                EXPECT_TRUE(r.beep);
                EXPECT_TRUE(d->isVisible()); // No: it stays open
                // Answering Yes this time lets the same close go through.
                boxes->Answer(mbYes);
                close();
            } else {
                EXPECT_TRUE(boxes->requests.isEmpty());
            }
            EXPECT_FALSE(d->isVisible());
            // Either way the dialog is rejected, so the window's script and title stay as they
            // were.
            EXPECT_EQ(d->result(), QDialog::Rejected);
            // The card is on its station again and muted as the main window says.
            EXPECT_NEAR(rig->radioTrack.tunedMHz, 87.5, 1e-9);
            EXPECT_TRUE(rig->radioTrack.muted);
            EXPECT_EQ(w->Script.Count(), 1);
            EXPECT_EQ(w->Script.Title, "Morning");
        }
    }
}

// The window's mute may change while the editor is open (its mixer line reports one): the
// close leaves the card as the window says at that moment.
TEST_F(ProgrTest, TheCloseMutesTheCardAsTheWindowSaysAtTheClose) {
    for (const bool ok : {false, true}) {
        for (const bool mutedAtClose : {true, false}) {
            SCOPED_TRACE(std::string(ok ? "Ok" : "Cancel") + (mutedAtClose ? ", muted" : ""));
            auto w = Window();
            // The mute state flips between opening and closing, so the check shows the close reads
            // the window's state at that moment, not at opening.
            w->Muted = !mutedAtClose;
            auto d = Editor(*w);
            d->show();
            // A change is made so that Cancel raises its question, which the default Yes answers.
            d->RightClick();
            w->Muted = mutedAtClose;
            (ok ? d->btOk : d->btCancel)->click(); // Cancel's question answered Yes
            EXPECT_FALSE(d->isVisible());
            EXPECT_EQ(rig->radioTrack.muted, mutedAtClose);
        }
    }
}

// Everything the editor reads comes through its constructor: a card, a script and a table
// will do, and Ok leaves the script for the opener to take.
TEST_F(ProgrTest, TheEditorNeedsNoMainWindow) {
    rig = std::make_unique<EmulatedRig>(mRadioTrack);
    // A card opened straight from the emulated rig and tuned by hand, with no main window around
    // it.
    const std::unique_ptr<TRadioCard> card = rig->OpenCard();
    card->Tune(false, bFM, 87.5);
    // The fake host stands in for the window's dialog host, its `muted` flag taking the part of
    // the window's mute state.
    FakeDialogHost host(*card);
    host.muted = true;
    tScript script;
    script.Title = QStringLiteral("Morning");
    Add(script, kActionMuteOn, "06:00");
    // A preset table with only preset 12 filled in, so the combo box lists it alone.
    tFavorites presets = EmptyFavorites();
    presets[12] = {QStringLiteral("Twelve"), 101.3, bFM, false, true};
    tdProgr d(host, script, presets,
              {.ScriptFileName = FilePath(QStringLiteral("morning.vts")),
               .CheckIfTunedST = 3,
               .ProgramFolder = dir.path(),
               .Now = [this] { return now; },
               .Tone = [this](int hertz, int msecs) { tones.emplace_back(hertz, msecs); }},
              nullptr);
    d.Beep = [this] { ++beeps; };
    EXPECT_EQ(d.windowTitle(), "Script - (" + FilePath(QStringLiteral("morning.vts")) + ")");
    EXPECT_EQ(Texts(d.Actions), kPaletteWithPreset);
    EXPECT_EQ(d.Presets->itemText(0), QStringLiteral("12 - Twelve"));
    EXPECT_EQ(Texts(d.Script), QStringList({"Mute on 06:00"}));
    AddFromPalette(d, QStringLiteral("Beep"));
    d.btPrBeep->click();
    // The preview's tick plays through the `Tone` hook given in `Opening`, so the tone is recorded
    // here.
    d.BeepPreviewTick();
    EXPECT_EQ(tones.size(), 1U);
    d.Freq->SetValue(98.5);
    d.btPrFreqClick(true);
    // The preview tunes the card passed in through the host.
    EXPECT_EQ(rig->radioTrack.tunedMHz, 98.5);
    d.btOk->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.HandedScript.Title, QStringLiteral("Morning"));
    EXPECT_EQ(d.HandedScript.Count(), 2);
    // Ok leaves the script for the opener to take from `HandedScript`; the script passed in is not
    // changed.
    EXPECT_EQ(script.Count(), 1); // the opener takes it
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 87.5, 1e-9);
    // The card is back on its start station and muted as the host reports.
    EXPECT_TRUE(rig->radioTrack.muted);
}

TEST_F(ProgrTest, ASessionEndClosesWithoutTheQuestion) {
    auto w = Window();
    auto d = Editor(*w);
    d->show();
    d->RightClick();
    // Set after the change, so the close would otherwise ask its question.
    w->SessionEnding = true; // nothing may wait for an answer now
    d->reject();
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(boxes->requests.isEmpty());
    // Rejected without a hand-back, the window's script stays empty.
    EXPECT_EQ(w->Script.Count(), 0);
}

TEST_F(ProgrTest, CancelAfterSaveStillAsksAndTheSavedFileBecomesTheWindowsScriptFile) {
    MainWindowEnv env = EnvFor(mRadioTrack);
    // Stands in for the modal run: it drives the editor to a file save and then Cancel, and
    // returns the result the window would get from `exec`.
    env.execDialog = [&](QDialog& dialog) {
        auto& d = dynamic_cast<tdProgr&>(dialog);
        d.show();
        d.RightClick();
        chooser.Answer(FilePath("saved.vts"));
        d.btSave->click();
        boxes->Answer(mbYes);
        // The saved script still differs from the window's, so Cancel asks, and the queued Yes
        // lets it close.
        d.btCancel->click();
        return d.result();
    };
    // The window reads this ini at construction, so it has to be written first.
    WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nVolumeLine=1\n") +
             QString::fromLatin1(kStationIni) + QString::fromLatin1(kPresetsIni));
    auto w = std::make_unique<tdMain>(env);
    EXPECT_FALSE(w->OpenScriptEditor());
    // The question was asked once, and nothing else raised a box.
    EXPECT_EQ(boxes->Texts(), QStringList({"Script is changed!\rAre you sure ?"}));
    // The window takes the saved file's name even on Cancel, but not its script.
    EXPECT_EQ(w->ScriptFileName, FilePath("saved.vts"));
    EXPECT_EQ(w->Script.Count(), 0);
}

TEST_F(ProgrTest, OkHandsTheScriptToTheMainWindowWhichRunsIt) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        MainWindowEnv env = EnvFor(mRadioTrack);
        int shown = 0;
        std::vector<std::pair<int, int>> windowTones;
        // The window's clock; its hour and minute place the first added action at 06:00.
        env.now = [] { return QDateTime(QDate(2024, 5, 6), QTime(6, 0, 30)); };
        // Preview tones from an editor opened by the window go through the window's tone hook, not
        // the fixture's.
        env.tone = [&](int hertz, int msecs) { windowTones.emplace_back(hertz, msecs); };
        env.execDialog = [&](QDialog& dialog) {
            auto* d = qobject_cast<tdProgr*>(&dialog);
            EXPECT_NE(d, nullptr);
            if (d == nullptr) {
                return int(QDialog::Rejected);
            }
            ++shown;
            EXPECT_FALSE(d->btOk->isEnabled());
            // Ok on an empty script is refused and the dialog is not accepted.
            d->btOkClick(); // an empty script is never handed back
            EXPECT_EQ(d->result(), 0);
            // The title is trimmed when the script is handed over, so the window gets "Evening".
            d->Title->setText(QStringLiteral("  Evening "));
            d->Actions->setCurrentRow(PaletteRow(*d, "Mute on"));
            d->RightClick();
            d->Actions->setCurrentRow(PaletteRow(*d, "Beep"));
            d->RightClick();
            d->btPrBeep->click();
            // One tick plays one tone of the default 5000 Hz for 300 ms.
            d->BeepPreviewTick(); // the window's tone
            if (ok) {
                d->btOk->click();
            } else {
                d->btCancel->click(); // answered Yes
            }
            return d->result();
        };
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nVolumeLine=1\n") +
                 QString::fromLatin1(kStationIni) + QString::fromLatin1(kPresetsIni));
        auto w = std::make_unique<tdMain>(env);
        const QString hint = w->btProg->toolTip();
        // `OpenScriptEditor` reports whether the script was accepted, and programming mode turns
        // on only then.
        EXPECT_EQ(w->OpenScriptEditor(), ok);
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(windowTones, (std::vector<std::pair<int, int>>{{5000, 300}}));
        EXPECT_FALSE(w->InDialog);
        EXPECT_EQ(w->ScriptOn, ok);
        if (ok) {
            // The tooltip changes with an accepted script; otherwise it keeps the text it had
            // before.
            EXPECT_EQ(w->btProg->toolTip(), "Programming mode on/off (internal)");
            EXPECT_EQ(w->Script.Title, "Evening");
            ASSERT_EQ(w->Script.Count(), 2);
            // The first addition took the window clock's minute, 06:00.
            EXPECT_EQ(TimeKey(w->Script.Item(0)->Time), "0600");
            EXPECT_EQ(w->Script.Item(1)->Kind, kActionBeep);
            EXPECT_TRUE(boxes->requests.isEmpty()); // no close question after OK
        } else {
            EXPECT_EQ(w->btProg->toolTip(), hint);
            EXPECT_EQ(w->Script.Count(), 0);
        }
        EXPECT_NEAR(rig->radioTrack.tunedMHz, 87.5, 1e-9);
        EXPECT_FALSE(rig->radioTrack.muted);
        // Cancel's question is recorded, so it is cleared before the next loop.
        boxes->requests.clear();
    }
}

TEST_F(ProgrTest, WhatTheEditorSavesLoadsAgainInEveryLocale) {
    for (const QChar separator : {QChar('.'), QChar(',')}) {
        SCOPED_TRACE(std::string("decimal separator ") + char(separator.unicode()));
        // The decimal separator is switched for this scope, so both forms are written and read
        // back.
        ScopedLocaleSeparators locale(separator);
        auto w = Window(mRadioTrack);
        auto d = Editor(*w);
        d->Title->setText(QStringLiteral(" Every kind "));
        // Each kind is added once from 07:30 on, one minute apart, in palette order.
        for (const QString& kind : kPaletteWithPreset) {
            AddFromPalette(*d, kind);
        }
        d->SelectAction(3);
        d->Times->setValue(3);
        d->BFreq->setValue(440);
        d->MSecs->setValue(100);
        d->Save->click();
        d->SelectAction(4);
        d->Volume->setValue(10);
        d->Save->click();
        d->SelectAction(5);
        d->Freq->setText(QStringLiteral("98") + separator + QStringLiteral("5"));
        d->FreqStereo->setChecked(true);
        d->Save->click();
        // A snapshot of the edited actions, compared against what the file loads back.
        const tScript saved = Copy(*d);

        const QString path = FilePath(QStringLiteral("every.vts"));
        chooser.Answer(path);
        d->btSave->click();
        // The title line comes first, trimmed, and each action follows as its name, its four-digit
        // time and its fields separated by dots. The "Jump to" frequency keeps the locale's
        // separator.
        EXPECT_EQ(Lines(path),
                  QStringList({";Every kind", "Preset.0730.2.MN", "Mute on.0731", "Mute off.0732",
                               "Beep.0733.3.440.100", "Volume.0734.10",
                               "Jump to.0735.098" + QString(separator) + "500.FM.ST", "Off.0736"}));
        EXPECT_EQ(d->windowTitle(), "Script - (" + path + ")");

        // New is answered Yes by the default answer, which empties the list.
        d->btNew->click(); // answered Yes
        EXPECT_EQ(d->ActionCount(), 0);
        chooser.Answer(path);
        // With an empty list there is nothing to lose, so Load opens the chooser without asking.
        d->btLoad->click(); // the list is empty: no question
        EXPECT_EQ(d->Title->text(), "Every kind");
        ASSERT_EQ(d->ActionCount(), saved.Count());
        for (int i = 0; i < saved.Count(); ++i) {
            const zAction& a = *d->Action(i);
            // "Jump to" frequencies may differ in the last bit after the text round trip, so they
            // are compared with `SameFrequency` and their other fields one by one.
            if (a.Kind == kActionJumpTo) {
                const auto& loaded = static_cast<const zJumpTo&>(a);
                const auto& before = static_cast<const zJumpTo&>(*saved.Item(i));
                EXPECT_TRUE(SameFrequency(loaded.Frequency, before.Frequency));
                EXPECT_EQ(std::make_pair(loaded.Band, loaded.Stereo),
                          std::make_pair(before.Band, before.Stereo));
                EXPECT_EQ(a.Time, before.Time);
            } else {
                EXPECT_TRUE(a.SameAs(*saved.Item(i))) << i;
            }
        }
        // After a load the first action is selected, and it is the "Preset" one.
        EXPECT_EQ(d->Selected(), 0);
        EXPECT_EQ(ShownPanels(*d), QStringList({"gPreset"}));
    }
}

// The editor stores "Jump to" frequencies on the band's grid, the file holds their text and reads
// back the text's value; on the grid points where the two differ in the last bit, the script
// loaded back is the one handed to the window, also after storing its actions unchanged.
TEST_F(ProgrTest, AScriptSavedAndLoadedBackIsUnchangedOnEveryGridPoint) {
    // One grid per band: AM between its limits in the dialog's AM step, and FM from the lower
    // Japanese limit in 0.005 MHz steps.
    struct Grid {
        bool fm;
        double low, high, step;
    } grids[] = {{false, kAMLowerLimit, kAMUpperLimit, kDialogAMStep},
                 {true, kJapaneseFMLowerLimit, kFMUpperLimit, 0.005}};
    auto w = Window(mZoltrix); // FM in 5 kHz steps
    auto d = Editor(*w);
    d->Title->setText(QStringLiteral("Grid"));
    for (const Grid& g : grids) {
        // Rounding the span divided by the step keeps floating-point error from dropping the last
        // point.
        const int points = static_cast<int>(RoundHalfEven((g.high - g.low) / g.step));
        for (int k = 0; k <= points; ++k) {
            const double grid = SnapFrequency(g.low + k * g.step, g.step, g.low, g.high);
            // Points whose text reads back to the same double are skipped; only those differing in
            // the last bit become actions.
            if (*ParseFrequencyText(FrequencyText(grid)) == grid) {
                continue;
            }
            AddFromPalette(*d, QStringLiteral("Jump to"));
            (g.fm ? d->btFM : d->btAM)->click();
            d->Freq->SetValue(grid);
            d->Save->click();
        }
    }
    // The loop must find more than two such points, or the check below proves little.
    ASSERT_GT(d->ActionCount(), 2);
    const QString path = FilePath(QStringLiteral("grid.vts"));
    chooser.Answer(path);
    d->btSave->click();
    // Ok hands the script over, and `HandBack` gives it to the window as the opener would.
    d->btOkClick();
    HandBack(*d, *w);
    ASSERT_EQ(w->Script.Count(), d->ActionCount());

    auto again = Editor(*w);
    chooser.Answer(path);
    again->btLoad->click();
    ASSERT_EQ(again->ActionCount(), w->Script.Count());
    // The script read from the file equals the window's script even at these points.
    EXPECT_TRUE(again->ScriptUnchanged()) << "loaded back";
    for (int i = 0; i < again->ActionCount(); ++i) {
        again->SelectAction(i);
        // Storing each action unchanged, text back to value, must leave the script equal to the
        // window's.
        again->Save->click();
        ASSERT_TRUE(again->ScriptUnchanged())
            << "stored unchanged: "
            << FrequencyText(static_cast<const zJumpTo*>(again->Action(i))->Frequency)
                   .toStdString();
    }
    boxes->requests.clear();
    again->btCancel->click();
    // Cancel asks only when the script differs, so no question shows that nothing drifted.
    EXPECT_TRUE(boxes->requests.isEmpty()) << boxes->Texts().join(' ').toStdString();
}

TEST_F(ProgrTest, TheFirstSaveOfAScriptWithoutFileAsksForAName) {
    auto w = Window();
    auto d = Editor(*w);
    d->RightClick();

    // The first save opens the chooser; no answer was queued, so it returns no name and nothing is
    // written.
    d->btSave->click(); // cancelled
    ASSERT_EQ(chooser.requests.size(), 1);
    const FileRequest& r = chooser.requests.at(0);
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.fileName, "NoName.Vts");
    EXPECT_EQ(r.folder, dir.path());
    EXPECT_EQ(r.filter, "Veltora scripts (*.vts);;Plain text (*.txt);;All files (*)");
    EXPECT_EQ(r.defaultSuffix, "vts");
    // The cancelled dialog left no script file behind.
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.vts", "*.Vts"}).isEmpty());
    EXPECT_TRUE(d->AskFileName);
    EXPECT_EQ(d->windowTitle(), "Programming -");

    const QString first = FilePath(QStringLiteral("first.vts"));
    chooser.Answer(first);
    d->iSave->trigger();
    // Two lines: the title line and the one action.
    EXPECT_EQ(Lines(first).size(), 2);
    EXPECT_FALSE(d->AskFileName);
    d->Title->setText(QStringLiteral("Again"));
    // With a known file, Save writes straight to it, and the chooser count stays at 2.
    d->btSave->click(); // the file is known now
    EXPECT_EQ(chooser.requests.size(), 2);
    EXPECT_EQ(Lines(first).at(0), ";Again");

    // Save as always asks, starting where the file is; a failed write changes no name.
    const QString bad = FilePath(QStringLiteral("no/such/folder.vts"));
    chooser.Answer(bad);
    d->iSaveAs->trigger();
    // Save as starts from the current file's name.
    EXPECT_EQ(chooser.requests.at(2).fileName, "first.vts");
    // The write into a missing folder fails with an error box, and the file name and title stay on
    // the first file.
    EXPECT_EQ(boxes->Texts(), QStringList({"Script write error"}));
    EXPECT_EQ(boxes->requests.at(0).icon, MsgIcon::Error);
    EXPECT_TRUE(boxes->requests.at(0).beep);
    EXPECT_EQ(d->FileName, first);
    EXPECT_EQ(d->windowTitle(), "Script - (" + first + ")");
    const QString second = FilePath(QStringLiteral("second.vts"));
    chooser.Answer(second);
    d->iSaveAs->trigger();
    EXPECT_EQ(d->FileName, second);
    EXPECT_EQ(Lines(second).at(0), ";Again");

    // A file named by the main window is written at once.
    auto w2 = Window();
    w2->ScriptFileName = first;
    auto d2 = Editor(*w2);
    d2->RightClick();
    d2->Title->setText(QStringLiteral("Named"));
    d2->btSave->click();
    // No chooser was opened for this editor: the count is the 4 reached above.
    EXPECT_EQ(chooser.requests.size(), 4);
    EXPECT_EQ(Lines(first).at(0), ";Named");
}

TEST_F(ProgrTest, AnEmptyScriptIsWrittenByNoPath) {
    const QString path = FilePath(QStringLiteral("kept.vts"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Written here so the test can show that the file is left untouched.
        file.write(";Kept\r\nOff.2300\r\n");
    }
    auto w = Window();
    w->ScriptFileName = path;
    Add(w->Script, kActionOff, "23:00");
    auto d = Editor(*w);
    // Deleting the only action leaves the script empty.
    d->Left->click(); // the list is empty now
    for (QWidget* off : std::initializer_list<QWidget*>{d->btSave, d->btOk}) {
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    }
    EXPECT_FALSE(d->iSave->isEnabled());
    EXPECT_FALSE(d->iSaveAs->isEnabled());
    chooser.Answer(FilePath(QStringLiteral("other.vts")));
    // Every save path is tried, both through disabled controls and through direct slot calls; none
    // writes a file or opens the chooser.
    d->btSave->click();
    d->iSave->trigger();
    d->iSaveAs->trigger();
    d->btSaveClick();
    d->iSaveAsClick();
    d->btOkClick();
    EXPECT_TRUE(chooser.requests.isEmpty());
    EXPECT_EQ(Lines(path), QStringList({";Kept", "Off.2300"}));
    EXPECT_FALSE(QFile::exists(FilePath(QStringLiteral("other.vts"))));
    // Ok on an empty script is refused too.
    EXPECT_EQ(d->result(), 0);
    HandBack(*d, *w);
    // Not accepted, so the window keeps its one action.
    EXPECT_EQ(w->Script.Count(), 1);
}

TEST_F(ProgrTest, NewAndLoadAskFirstAndABadFileChangesNothing) {
    auto w = Window();
    w->Script.Title = QStringLiteral("Old");
    Add(w->Script, kActionMuteOn, "06:00");
    auto d = Editor(*w);

    // Answered No, New keeps the script as it was.
    boxes->Answer(mbNo);
    d->btNew->click();
    EXPECT_EQ(d->ActionCount(), 1);
    ASSERT_EQ(boxes->requests.size(), 1);
    EXPECT_EQ(boxes->requests.at(0).text, "This script will be erased.\rAre you sure ?");
    EXPECT_EQ(boxes->requests.at(0).caption, "Warning");
    EXPECT_EQ(boxes->requests.at(0).icon, MsgIcon::Information);
    EXPECT_EQ(boxes->requests.at(0).buttons, mbYes | mbNo);
    EXPECT_TRUE(boxes->requests.at(0).beep);

    boxes->Answer(mbNo);
    d->btLoad->click();
    // Answered No, Load does not even open the chooser.
    EXPECT_TRUE(chooser.requests.isEmpty());
    EXPECT_EQ(boxes->requests.at(1).text,
              "If you load a new script, the\rcurrent script will be erased.\rAre you sure ?");

    const QString corrupt = FilePath(QStringLiteral("bad.vts"));
    {
        QFile file(corrupt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A volume of 21 lies one past the 20 shown as 100%, and the file is reported corrupt.
        file.write(";Bad\r\nVolume.0631.21\r\n");
    }
    struct Case {
        QString path;
        const char* message;
    };
    for (const Case& c :
         {Case{corrupt, "The script files is corrupt"},
          Case{FilePath(QStringLiteral("none.vts")), "Read error or disk not ready"}}) {
        boxes->requests.clear();
        chooser.Answer(c.path);
        d->btLoad->click(); // Yes to the question
        // Two boxes each: the erase question (Yes by default) and the error.
        ASSERT_EQ(boxes->requests.size(), 2);
        EXPECT_EQ(boxes->requests.at(1).text, c.message);
        EXPECT_EQ(boxes->requests.at(1).icon, MsgIcon::Error);
        EXPECT_TRUE(boxes->requests.at(1).beep);
        EXPECT_EQ(Texts(d->Script), QStringList({"Mute on 06:00"}));
        EXPECT_EQ(d->Title->text(), "Old");
        // A failed load changes neither the list, the title nor the file name.
        EXPECT_TRUE(d->FileName.isEmpty());
    }

    // Emptying keeps the title, and New disables itself on the empty list.
    d->btNew->click(); // Yes: emptied, title and file name kept
    EXPECT_EQ(d->ActionCount(), 0);
    EXPECT_TRUE(ShownPanels(*d).isEmpty());
    EXPECT_EQ(d->Title->text(), "Old");
    EXPECT_FALSE(d->btNew->isEnabled());
}

TEST_F(ProgrTest, TestTunesTheCardForFiveSecondsWithinItsBandOnly) {
    auto w = Window();
    w->CheckIfTunedST = 0;
    Add(w->Script, kActionJumpTo, "06:00");
    Add(w->Script, kActionMuteOn, "07:00");
    auto d = Editor(*w);
    // The card's frame count, so the test can check that nothing was sent to it.
    const int frames = rig->radioTrack.frames;

    // The card used here has no AM band, so a preview on AM is not offered.
    d->btAM->click(); // a band this card does not have: nothing to try
    EXPECT_FALSE(d->btPrFreq->isEnabled());
    d->btFM->click();
    EXPECT_TRUE(d->btPrFreq->isEnabled());

    d->Freq->SetValue(80.0); // on the panel, below this card's FM band
    // 80.0 lies below this card's FM band, so the press is undone, no frame reaches the card and
    // no action is marked as previewed.
    d->btPrFreq->click();
    EXPECT_FALSE(d->btPrFreq->isChecked());
    EXPECT_EQ(rig->radioTrack.frames, frames);
    EXPECT_EQ(d->PreviewItem, -1);

    struct Case {
        double mhz;
        const char* shown;
    };
    // The card reports its tuned state at each frequency, and the label shows it.
    for (const Case& c : {Case{98.5, "Tuned"}, Case{99.0, "Not tuned"}}) {
        d->Freq->SetValue(c.mhz);
        d->btPrFreq->click();
        EXPECT_TRUE(d->btPrFreq->isChecked());
        EXPECT_NEAR(rig->radioTrack.tunedMHz, c.mhz, 1e-9);
        EXPECT_TRUE(d->Tuned->isVisibleTo(d.get()));
        EXPECT_EQ(d->Tuned->text(), c.shown);
        EXPECT_TRUE(d->Preview->isActive());
        EXPECT_TRUE(d->Preview->isSingleShot());
        // The preview runs once, for 5000 ms, for the action in row 0.
        EXPECT_EQ(d->Preview->interval(), 5000);
        EXPECT_EQ(d->PreviewItem, 0);
        if (c.mhz == 98.5) {
            // Called directly, as the timer's end would call it.
            d->EndFrequencyPreview(); // the five seconds are over
        } else {
            d->btPrFreq->click(); // released
        }
        EXPECT_FALSE(d->btPrFreq->isChecked());
        EXPECT_FALSE(d->Preview->isActive());
        EXPECT_FALSE(d->Tuned->isVisibleTo(d.get()));
        // Ended either way, the preview puts the card back on 87.5 MHz.
        EXPECT_NEAR(rig->radioTrack.tunedMHz, 87.5, 1e-9);
        EXPECT_EQ(d->PreviewItem, -1);
    }

    // Choosing another action ends it as well.
    d->Freq->SetValue(101.3);
    d->btPrFreq->click();
    // Selecting another row ends a running preview at once.
    d->Script->setCurrentRow(1);
    EXPECT_FALSE(d->Preview->isActive());
    EXPECT_FALSE(d->btPrFreq->isChecked());
    EXPECT_NEAR(rig->radioTrack.tunedMHz, 87.5, 1e-9);
}

TEST_F(ProgrTest, BeepPreviewSoundsTheFieldsToneOncePerSecond) {
    auto w = Window();
    Add(w->Script, kActionBeep, "06:00");
    Add(w->Script, kActionMuteOn, "07:00");
    auto d = Editor(*w);
    // The preview plays the fields, not the stored action.
    d->Times->setValue(3); // not stored: the fields count
    d->BFreq->setValue(440);
    d->MSecs->setValue(100);
    d->btPrBeep->click();
    EXPECT_TRUE(d->Preview->isActive());
    EXPECT_FALSE(d->Preview->isSingleShot());
    // A repeating one-second timer; the first tone comes with the first tick.
    EXPECT_EQ(d->Preview->interval(), 1000);
    EXPECT_TRUE(tones.empty()); // the first one a second after the press
    for (int tick = 0; tick < 3; ++tick) {
        d->BeepPreviewTick();
    }
    EXPECT_EQ(tones, (std::vector<std::pair<int, int>>(3, {440, 100})));
    EXPECT_TRUE(d->btPrBeep->isChecked());
    // The fourth tick finds all three tones played and ends the preview.
    d->BeepPreviewTick(); // a second after the last
    EXPECT_FALSE(d->btPrBeep->isChecked());
    EXPECT_FALSE(d->Preview->isActive());
    EXPECT_EQ(d->PreviewItem, -1);

    tones.clear();
    d->btPrBeep->click();
    d->BeepPreviewTick();
    // A row change stops the timer, so the next tick plays nothing.
    d->Script->setCurrentRow(1); // stops at once
    EXPECT_FALSE(d->Preview->isActive());
    EXPECT_FALSE(d->btPrBeep->isChecked());
    d->BeepPreviewTick();
    EXPECT_EQ(tones.size(), 1u);
}

TEST_F(ProgrTest, ThePreviewPlaysWhatIsTypedAndStoreKeepsIt) {
    auto w = Window();
    Add(w->Script, kActionBeep, "06:00"); // 1 tone of 5000 Hz for 300 ms
    using Tones = std::vector<std::pair<int, int>>;
    struct Case {
        const char* field;
        const char* keys;
        Tones played;
    };
    // Typed values are read without being committed. "75" lands on the field's maximum, 50 tones,
    // and an empty field keeps its old value of 1.
    const Case cases[] = {
        {"Times", "3", Tones(3, {5000, 300})},
        {"Times", "75", Tones(50, {5000, 300})}, // past the end: the end
        {"Times", "", Tones(1, {5000, 300})},    // nothing typed yet: the value it had
        {"BFreq", "800", Tones(1, {800, 300})},
        {"MSecs", "120", Tones(1, {5000, 120})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.keys + "\"");
        // A new editor per case over the same window; the window's script keeps its default beep.
        auto d = Editor(*w);
        ShowActive(*d);
        auto* field = d->findChild<QSpinBox*>(QLatin1String(c.field));
        ASSERT_NE(field, nullptr);
        TypeKeys(field, QString::fromLatin1(c.keys));
        tones.clear();
        QTest::mouseClick(d->btPrBeep, Qt::LeftButton); // at once: the field is not left
        ASSERT_TRUE(field->hasFocus());
        ASSERT_TRUE(d->btPrBeep->isChecked());
        // The preview is ticked until it ends, capped at 60 ticks.
        for (int tick = 0; tick <= 60 && d->btPrBeep->isChecked(); ++tick) {
            d->BeepPreviewTick();
        }
        EXPECT_EQ(tones, c.played);

        QTest::mouseClick(d->Save, Qt::LeftButton);
        const auto* beep = static_cast<const zBeep*>(d->Action(0));
        // Store keeps the same count, frequency and duration that the preview played.
        EXPECT_EQ(Tones(beep->Count, {beep->Frequency, beep->Duration}), c.played);
    }

    // Each tick reads the fields as they are then.
    auto d = Editor(*w);
    ShowActive(*d);
    TypeKeys(d->Times, QStringLiteral("2"));
    tones.clear();
    QTest::mouseClick(d->btPrBeep, Qt::LeftButton);
    d->BeepPreviewTick();
    TypeKeys(d->BFreq, QStringLiteral("440"));
    d->BeepPreviewTick();
    TypeKeys(d->Times, QStringLiteral("5"));
    d->BeepPreviewTick();
    TypeKeys(d->Times, QStringLiteral("3"));
    d->BeepPreviewTick();
    // Tick 1 plays the default beep. Tick 2 plays 440 Hz, still within a count of 2. Tick 3 plays
    // again, since 5 is now the count. Tick 4 finds 3 tones already played against a count of 3
    // and ends the preview.
    EXPECT_EQ(tones, (Tones{{5000, 300}, {440, 300}, {440, 300}}));
    EXPECT_FALSE(d->btPrBeep->isChecked());
}

TEST_F(ProgrTest, SevenIconsDistinctOnOliveThatIsLeftTransparent) {
    // The icons' background colour; the pixmaps shown in the lists make it transparent.
    const QRgb olive = qRgb(0x80, 0x80, 0x00);
    std::set<QByteArray> distinct;
    // Kinds run from `kActionMuteOn` to `kActionOff`, seven in all; kinds 0 and 8 have no icon.
    for (std::uint8_t kind = kActionMuteOn; kind <= kActionOff; ++kind) {
        SCOPED_TRACE(int(kind));
        const QImage icon = ActionIcon(kind).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(icon.size(), QSize(16, 16));
        int drawn = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                drawn += icon.pixel(x, y) != olive;
            }
        }
        // Of the 256 pixels, between 30 and 200 are not background.
        EXPECT_GE(drawn, 30);  // a picture, not a few dots
        EXPECT_LE(drawn, 200); // on its ground
        EXPECT_EQ(icon.pixel(0, 15), olive);
        // The raw bytes are compared, so any two identical icons would make the set smaller than
        // seven.
        distinct.insert(QByteArray(reinterpret_cast<const char*>(icon.constBits()),
                                   static_cast<int>(icon.sizeInBytes())));
        const QImage shown = ActionIconPixmap(kind).toImage();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Background pixels become fully transparent and every other pixel fully opaque.
                EXPECT_EQ(qAlpha(shown.pixel(x, y)), icon.pixel(x, y) == olive ? 0 : 255);
            }
        }
    }
    EXPECT_EQ(distinct.size(), 7u);
    EXPECT_TRUE(ActionIcon(0).isNull());
    EXPECT_TRUE(ActionIcon(8).isNull());
}

TEST_F(ProgrTest, RowsShowTheIconNameAndTimeInOneColumn) {
    auto w = Window();
    const char* times[] = {"01:00", "02:00", "03:00", "04:00", "05:00", "06:00", "07:00"};
    for (std::uint8_t kind = kActionMuteOn; kind <= kActionOff; ++kind) {
        auto& a = Add(w->Script, kind, times[kind - 1]);
        if (kind == kActionPreset) {
            static_cast<zPreset&>(a).Preset = 2;
        }
    }
    auto d = Editor(*w);
    // Without a selection or current row, no highlight changes the pixels compared.
    d->Script->clearSelection();
    d->Script->setCurrentRow(-1);
    d->show();
    QCoreApplication::processEvents();
    // The lists' background colour, which shows through the icon's transparent pixels.
    const QRgb ground = qRgb(0xF0, 0xFB, 0xFF);

    const auto check = [&](TProgList* list, int textLeft, bool times) {
        const QImage image =
            list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The x position where the time column begins, taken from the list's font.
        const int timeLeft = TActionRowDelegate::TimeLeft(list->fontMetrics());
        for (int row = 0; row < list->count(); ++row) {
            SCOPED_TRACE(list->objectName().toStdString() + " row " + std::to_string(row));
            const auto kind =
                static_cast<std::uint8_t>(list->item(row)->data(kActionKindRole).toInt());
            const QImage icon = ActionIcon(kind).convertToFormat(QImage::Format_RGB32);
            // Rows are `kActionRowHeight` pixels tall, and the icon sits 5 pixels in and 2 pixels
            // down from each row's top.
            const int top = row * kActionRowHeight;
            int mismatches = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    const QRgb want =
                        icon.pixel(x, y) == qRgb(0x80, 0x80, 0x00) ? ground : icon.pixel(x, y);
                    mismatches += image.pixel(5 + x, top + 2 + y) != want;
                }
            }
            EXPECT_EQ(mismatches, 0);
            // Where the name and the time begin: the first column with ink right of the icon.
            const auto firstInk = [&](int from, int to) {
                for (int x = from; x < to; ++x) {
                    for (int y = top + 3; y < top + kActionRowHeight - 1; ++y) {
                        if (qGray(image.pixel(x, y)) < 128) {
                            return x;
                        }
                    }
                }
                return -1;
            };
            // The name is looked for between the icon and the time column.
            const int name = firstInk(5 + 16 + 1, timeLeft - 1);
            EXPECT_GE(name, textLeft - 1); // a glyph may lean one pixel left
            EXPECT_LE(name, textLeft + 3);
            if (times) {
                const int time = firstInk(timeLeft - 6, image.width());
                EXPECT_GE(time, timeLeft);
                EXPECT_LE(time, timeLeft + 3);
            }
        }
    };
    // Script rows start their text at x 25 and show a time; palette rows start at x 27 and show no
    // time.
    check(d->Script, 25, true);
    check(d->Actions, 27, false);
    d->hide();
}

TEST_F(ProgrTest, Screenshot) {
    const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
    // Runs only when the variable names a folder to save the pictures in.
    if (shots.isEmpty()) {
        GTEST_SKIP() << "VELTORA_SCREENSHOT_DIR names no folder";
    }
    auto w = Window();
    w->Script.Title = QStringLiteral("Weekday morning");
    const char* times[] = {"06:25", "06:30", "06:31", "06:32", "06:40", "07:15", "07:30"};
    const std::uint8_t kinds[] = {kActionMuteOff, kActionPreset, kActionVolume, kActionBeep,
                                  kActionJumpTo,  kActionMuteOn, kActionOff};
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
        // One action of each kind; the preset, volume and jump values give their panels something
        // to show.
        zAction& a = Add(w->Script, kinds[i], times[i], {bFM, true});
        if (auto* preset = dynamic_cast<zPreset*>(&a)) {
            preset->Preset = 5;
        } else if (auto* volume = dynamic_cast<zVolume*>(&a)) {
            volume->Volume = 14;
        } else if (auto* jump = dynamic_cast<zJumpTo*>(&a)) {
            jump->Frequency = 101.3;
        }
    }
    w->ScriptFileName = FilePath(QStringLiteral("weekday.vts"));
    auto d = Editor(*w);
    d->show();
    for (const auto& [row, name] :
         {std::pair{4, "progr-jumpto"}, std::pair{1, "progr-preset"}, std::pair{3, "progr-beep"},
          std::pair{2, "progr-volume"}, std::pair{6, "progr-off"}}) {
        // Each row's panel is selected and laid out before the grab.
        d->SelectAction(row);
        QCoreApplication::processEvents();
        d->grab().save(QString::fromLocal8Bit(shots) + QChar('/') + QLatin1String(name) +
                       QStringLiteral(".png"));
    }
    // A window without presets, so the empty editor shows the palette without "Preset".
    auto empty = Window(mRadioTrack, {});
    auto e = Editor(*empty);
    e->show();
    QCoreApplication::processEvents();
    e->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/progr-empty.png"));
}

} // namespace
