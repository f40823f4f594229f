/*
 * Tests that drive the preset editor dialog through its own widgets, checking both what it shows
 * and what it hands back to the main window. The fixture writes an ini text, builds a main window
 * from it and selects preset 5. Every dialog the window executes is routed to `drive`, which a
 * test sets before calling Stations_EditPresets. Editor() builds the dialog the way the window's
 * opener does, through OpeningOf, and HandBack copies the result back the way the opener does
 * after Ok. Message boxes and file choosers are scripted objects that record each request, so
 * tests can check whether a question or a chooser appeared.
 */
#include "dialogs/EditFavorites.h"
#include "controls/Display.h"
#include "mainwindow/MainWindow.h"
#include "platform/IniFile.h"
#include "radiocard/FrequencyText.h"
#include "support/Fake/FakeDialogHost.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "support/Services.h"
#include "tunerdata/Configuration.h"
#include "tunerdata/PresetsFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

using namespace veltora;
using namespace veltora::test;

namespace {

// Presets 1 (98.5 FM, a station in stereo), 3 (AM 999 kHz), 5 (101.3 FM, a station in mono,
// current) and 7 (an FM frequency without a station, its name in blanks).
const char* const kIni = "[Presets]\nCurrent=5\nList=1,3,5,7,\n"
                         "Station01=M 098.500 One\nStation03=K 000.999 Talk\n"
                         "Station05=M 101.300 Five\nStation07=M 090.000   Seven  \n";

// Fixture whose tests each build their own window, so no editor state is shared between tests
// except the scripted boxes and chooser.
class EditFavoritesTest : public MainWindowFixture {
protected:
    // Builds a configured main window for a card model. The ini is written before the window is
    // constructed, so its Favorites table is already loaded when the constructor returns.
    std::unique_ptr<tdMain> Window(tModel model = mRadioTrack, const QString& ini = kIni,
                                   const QString& extra = {}) {
        MainWindowEnv env = EnvFor(model);
        // Stands in for QDialog::exec. Only a preset editor is accepted, and only when a test has
        // set `drive`. Any other dialog fails the test and returns Rejected, so stray dialogs
        // cannot block the run.
        env.execDialog = [this](QDialog& dialog) {
            auto* editor = qobject_cast<tdEditFavorites*>(&dialog);
            if (editor == nullptr || !drive) {
                ADD_FAILURE() << "an unexpected dialog";
                return int(QDialog::Rejected);
            }
            ++opened;
            return drive(*editor);
        };
        // `extra` lands inside the [Configuration] section after the fixed keys, as with
        // "JapaneseFM=1" for the Japanese band. The presets text follows as its own sections.
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nLastStation=0\n%2\n")
                     .arg(ModelToConfig(model))
                     .arg(extra) +
                 ini);
        auto w = std::make_unique<tdMain>(env);
        // Presets such as "List=" with no entries leave entry 5 unused, so nothing is selected and
        // the current preset stays as loaded.
        if (w->Favorites[5].Used) {
            w->SelectPreset(5, true); // the station playing when the editor opens
        }
        return w;
    }

    void SetUp() override {
        // The base fixture sets up its services first; the scripted message answers are created
        // only afterwards.
        MainWindowFixture::SetUp();
        boxes.emplace(mbYes); // after the fixture's own answers
    }

    // What the window's opener hands the editor.
    static tdEditFavorites::Opening OpeningOf(const tdMain& w) {
        // FileFolder is the folder of the window's ini file, so a chooser opened without a known
        // presets file starts there. The step range is copied from the window's own step slider.
        return {.CurrentPreset = w.CurrentPreset,
                .PresetsFileName = w.PresetsFileName,
                .FileFolder = QFileInfo(w.Ini->FileName()).absolutePath(),
                .TuneStep = w.TuneStep,
                .StepMinimum = w.sStep->minimum(),
                .StepMaximum = w.sStep->maximum(),
                .CheckIfTunedST = w.CheckIfTunedST};
    }

    // An editor over the window's table and card, opened as the window opens it.
    static tdEditFavorites Editor(tdMain& w) {
        // Returning the dialog by value relies on C++17 guaranteed copy elision, so no copy of the
        // QDialog is made. The constructor also tidies w.Favorites in place, which several tests
        // check on the window's table.
        return tdEditFavorites(w.DialogHost(), w.Favorites, OpeningOf(w), &w);
    }

    // What the window's opener takes back after Ok.
    static void HandBack(const tdEditFavorites& d, tdMain& w) {
        // An ASSERT inside a void helper returns only from this helper on failure, so the test
        // itself continues.
        ASSERT_TRUE(d.OkPressed);
        w.Favorites = d.WorkFavorites;
        // The narrowing is harmless because the marker stays within 0..100, as
        // TheCurrentMarkerNeverLeavesTheTable checks.
        w.CurrentPreset = static_cast<std::uint8_t>(d.CurrentPreset);
        w.PresetsFileName = d.FileName;
    }

    static void Select(tdEditFavorites& d, int n) {
        // List rows are zero-based while entries are numbered from 1, so entry n sits at row n-1.
        d.Presets->setCurrentRow(n - 1); // as the keys do
    }

    // Formats an entry the way the cases spell it. An unused entry gives "-". FrequencyText pads
    // to three integer digits, so 98.5 FM gives "098.500 FM One". AM is stored in MHz, so 999 kHz
    // gives "000.999 AM Talk". An empty name leaves a trailing blank, as in "095.000 FM ".
    static QString Row(const tdEditFavorites& d, int n) {
        const tFavorite& e = d.WorkFavorites[static_cast<std::size_t>(n)];
        if (!e.Used) {
            return QStringLiteral("-");
        }
        return FrequencyText(e.Frequency) + (e.Band == bAM ? " AM " : " FM ") + e.Name;
    }

    // Joins the seven-segment displays' characters, with blanks for unlit places. For example
    // 98.500 MHz reads " 98500" and 999 kHz reads "   999".
    static QString Digits(const tdEditFavorites& d) {
        QString s;
        for (const TDisplay* dig : d.Dig) {
            s += QChar(dig->Digit());
        }
        return s;
    }

    // The fixture's temporary folder, which also holds Veltora.ini.
    QString FilePath(const QString& name) const { return dir.filePath(name); }

    // Receives the editor inside the window's exec. Whatever it returns becomes exec's result.
    std::function<int(tdEditFavorites&)> drive;
    // Counts editors handed to drive. A test that builds several windows resets it itself.
    int opened = 0;
    // Held in an optional so it can be created in SetUp after the base fixture.
    std::optional<ScriptedMessages> boxes;
    // Answer queues a path for the next chooser. `requests` records each chooser opened, with its
    // save flag, default suffix, filter and starting folder.
    ScriptedFileChooser chooser;
};

TEST_F(EditFavoritesTest, OpensOnATidiedCopyShowingTheFirstEntry) {
    // Station09 loads entry 9 with 95 MHz and no name. The next line then marks it unused while
    // leaving those fields behind.
    auto w = Window(mRadioTrack, QString::fromLatin1(kIni) + "Station09=M 095.000\n");
    w->Favorites[9].Used = false; // an entry the window emptied, its fields left behind
    // Without a file name the title reads "Internal" and the first Save must ask for a file.
    w->PresetsFileName.clear();
    tdEditFavorites d = Editor(*w);

    EXPECT_EQ(w->Favorites[7].Name, QStringLiteral("Seven")); // the window's own table too
    EXPECT_EQ(w->Favorites[9].Frequency, 0.0);
    EXPECT_EQ(w->Favorites[9].Name, QString());
    EXPECT_EQ(d.WorkFavorites[7].Name, QStringLiteral("Seven"));
    EXPECT_EQ(d.CurrentPreset, 5);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit presets - Internal"));
    EXPECT_TRUE(d.NeedsFileName);
    // Four entries are stored: 1, 3, 5 and 7.
    EXPECT_EQ(d.StoredEntries->text(), QStringLiteral("Stored entries: 4"));
    EXPECT_EQ(d.Presets->count(), 100);
    EXPECT_EQ(d.Selected(), 1);
    EXPECT_EQ(d.StationName->text(), QStringLiteral("One"));
    EXPECT_EQ(Digits(d), QStringLiteral(" 98500"));
    EXPECT_TRUE(d.btFM->isChecked());
    // Cyan digits mean the frequency lies inside the card's band; red, as on entry 2 below, means
    // it lies outside.
    EXPECT_EQ(d.Dig[0]->OnColor(), QColor(0x00, 0xFF, 0xFF));
    EXPECT_FALSE(d.ErrMsg->isVisibleTo(&d));
    EXPECT_TRUE(d.btOk->isEnabled());
    // Fifteen whole rows show.
    EXPECT_EQ(d.Presets->visualItemRect(d.Presets->item(0)).height(), 16);
    EXPECT_EQ(d.Presets->height(), 16 * 16 - 3);

    // An empty entry shows FM 76.000, red on a card whose band starts at 87.
    Select(d, 2);
    EXPECT_EQ(Digits(d), QStringLiteral(" 76000"));
    EXPECT_EQ(d.StationName->text(), QString());
    EXPECT_EQ(d.Dig[0]->OnColor(), QColor(0xFF, 0x00, 0x00));
    EXPECT_FALSE(d.WorkFavorites[2].Used);
    EXPECT_EQ(d.AM_FM->text(), QStringLiteral("FM"));
    // AM: three blanks, no point, the kHz scale.
    Select(d, 3);
    EXPECT_EQ(Digits(d), QStringLiteral("   999"));
    EXPECT_FALSE(d.Point->isVisibleTo(&d));
    EXPECT_EQ(d.HZ->text(), QStringLiteral("kHz"));
    EXPECT_TRUE(d.Freq[11]->isVisibleTo(&d));
    EXPECT_EQ(d.Freq[11]->text(), QStringLiteral("1620"));
    EXPECT_FALSE(d.StepSlider->isVisibleTo(&d));

    // Records every help topic asked for while it lives.
    HelpRecorder help;
    d.btHelp->click();
    EXPECT_EQ(help.topics, QStringList{QStringLiteral("Edit_presets")});
}

// Checks that the nine FM labels are placed by value. Label 0 is centred within 16 px of the
// slider's left edge and label 8 within 16 px of its right edge. Label 4 sits within 1 px of half
// way, and label 9 stays hidden on FM.
TEST_F(EditFavoritesTest, ScaleLabelsStandUnderTheirValuesOnTheSlider) {
    auto w = Window();
    tdEditFavorites d = Editor(*w);
    // 76 at the left end, 108 at the right end, 92 half way, each centred on its value.
    const auto centre = [&](int i) {
        return d.Freq[static_cast<std::size_t>(i)]->geometry().center().x();
    };
    const int left = centre(0);
    const int right = centre(8);
    EXPECT_LT(left, d.Frequency->x() + 16);
    EXPECT_GT(right, d.Frequency->geometry().right() - 16);
    EXPECT_NEAR(centre(4), (left + right) / 2, 1);
    EXPECT_FALSE(d.Freq[9]->isVisibleTo(&d));
}

// With JapaneseFM=1 the card's FM top is 91 MHz.
TEST_F(EditFavoritesTest, ViewingAnEntryLeavesItAsItIs) {
    // On a card with the Japanese band an FM preset above 91 is shown, not moved to 91.
    auto w = Window(mWizard,
                    "[Presets]\nList=1,2,\nStation01=M 100.000 Far\n"
                    "Station02=M 088.010 Odd\n",
                    "JapaneseFM=1");
    ASSERT_EQ(w->RadioCard->FMMax(), 91.0);
    {
        tdEditFavorites d = Editor(*w);
        // Choosing entry 2 and then entry 1 re-shows entry 1 through the selection path and not
        // only the opening path. Entry 2's off-grid 88.01 is also left alone.
        Select(d, 2);
        Select(d, 1);
        EXPECT_EQ(d.WorkFavorites[1].Frequency, 100.0);
        EXPECT_EQ(d.WorkFavorites[2].Frequency, 88.01);
        EXPECT_EQ(Digits(d), QStringLiteral("100000"));
        EXPECT_EQ(d.Dig[0]->OnColor(), QColor(0xFF, 0x00, 0x00));
        // Nothing was changed by looking: Cancel closes without a question.
        d.btCancel->click();
        EXPECT_TRUE(boxes->requests.isEmpty());
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
    // Editing snaps: the next step up lands on the card's upper limit.
    tdEditFavorites d = Editor(*w);
    // A fresh editor, since the first one was rejected. Stepping up from 100 MHz is clamped to the
    // 91 MHz top.
    d.btTuneNext->click();
    EXPECT_EQ(FrequencyText(d.WorkFavorites[1].Frequency), QStringLiteral("091.000"));
    EXPECT_EQ(Digits(d), QStringLiteral(" 91000"));
}

// Each case starts from a fresh window with one entry selected, applies one edit, and checks the
// entry's row and the digits. The slider works in kHz and snaps: 95012 gives 95.000. The default
// card step of 25 kHz moves 76.000 up to 76.025. A name typed on an empty entry puts it at 87.000,
// the card's band start. Switching band resets a used entry to 531 kHz or 76.000 MHz. An AM step
// is 9 kHz, so 999 becomes 990.
TEST_F(EditFavoritesTest, EditingBandFrequencyAndName) {
    struct Case {
        const char* name;
        int entry;
        std::function<void(tdEditFavorites&)> edit;
        const char* row; // the entry afterwards
        const char* digits;
    } cases[] = {
        {"the slider on an empty entry makes it used, without a name", 2,
         [](tdEditFavorites& d) { d.Frequency->setValue(95012); }, "095.000 FM ", " 95000"},
        {"fine tuning on an empty entry", 2, [](tdEditFavorites& d) { d.btTuneNext->click(); },
         "076.025 FM ", " 76025"},
        {"the first character of a name: FM 87.000", 2,
         [](tdEditFavorites& d) { QTest::keyClicks(d.StationName, "J"); }, "087.000 FM J",
         " 87000"},
        {"a name keeps its blanks while typed", 1,
         [](tdEditFavorites& d) { QTest::keyClicks(d.StationName, " x"); }, "098.500 FM One x",
         " 98500"},
        {"am moves a used entry to 531 kHz", 1, [](tdEditFavorites& d) { d.btAM->click(); },
         "000.531 AM One", "   531"},
        {"fm moves a used entry to 76.000", 1, [](tdEditFavorites& d) { d.btFM->click(); },
         "076.000 FM One", " 76000"},
        {"am on an empty entry changes the panel only", 2,
         [](tdEditFavorites& d) { d.btAM->click(); }, "-", "   531"},
        {"AM fine tuning steps 9 kHz", 3, [](tdEditFavorites& d) { d.btTunePrev->click(); },
         "000.990 AM Talk", "   990"},
        {"a step of 50 kHz", 1,
         [](tdEditFavorites& d) {
             // Step slider value 2 means two 25 kHz steps, so 98.500 + 0.050 = 98.550.
             d.StepSlider->setValue(2);
             d.btTuneNext->click();
         },
         "098.550 FM One", " 98550"},
        {"the spin button adds one card step", 1,
         [](tdEditFavorites& d) {
             // The spin button raises the step from 1 to 2, so Prev gives 98.500 - 0.050 = 98.450.
             d.btSpinStep->Top->click();
             d.btTunePrev->click();
         },
         "098.450 FM One", " 98450"},
    };
    // A new window and editor per case, so edits never carry over from one case to the next.
    for (const Case& c : cases) {
        auto w = Window();
        tdEditFavorites d = Editor(*w);
        Select(d, c.entry);
        c.edit(d);
        EXPECT_EQ(Row(d, c.entry), QString::fromLatin1(c.row)) << c.name;
        EXPECT_EQ(Digits(d), QString::fromLatin1(c.digits)) << c.name;
        // The stored-entries label must follow StoredCount after every kind of edit.
        EXPECT_EQ(d.StoredEntries->text(), QStringLiteral("Stored entries: %1").arg(d.StoredCount))
            << c.name;
    }
}

// With the card tuned to AM, the step slider still counts in FMStep units. Its start is TuneStep /
// FMStep rounded. Setting it to 4 gives TuneStep = 4 × FMStep, and the Step label shows that in
// kHz, rounded.
TEST_F(EditFavoritesTest, TheStepCountsFMStepsAlsoWithTheCardOnAM) {
    auto w = Window(mRadioMan);
    w->TuneTo(bAM, false, 0.999);
    ASSERT_EQ(w->RadioCard->Band(), bAM);
    tdEditFavorites d = Editor(*w);
    const double step = w->RadioCard->Cap.FMStep;
    EXPECT_EQ(d.StepSlider->value(), static_cast<int>(std::lround(w->TuneStep / step)));
    d.StepSlider->setValue(4);
    EXPECT_DOUBLE_EQ(d.TuneStep, 4 * step);
    EXPECT_EQ(d.Step->text(), QString::number(std::lround(4 * step * 1000)));
}

TEST_F(EditFavoritesTest, ListenTunesTheEntryAndEveryEndTunesTheCardBack) {
    auto w = Window();
    const double saved = rig->Tuner().tunedMHz;
    // The card must start elsewhere, so that returning to `saved` proves the card was tuned back.
    ASSERT_NE(saved, 98.5);
    tdEditFavorites d = Editor(*w);
    d.show();

    // Each case ends a preview of entry 1 a different way. Every way must uncheck Listen, reset
    // its caption, stop the timer and retune the card to `saved`.
    struct Case {
        const char* name;
        std::function<void()> end;
    } ends[] = {
        {"released by the user", [&] { d.btListen->click(); }},
        {"the preview's time is up",
         [&] {
             // The preview runs 5000 ms. Restarting it with 1 ms makes it time out at once, and
             // QTRY_VERIFY processes events until it does.
             EXPECT_EQ(d.Preview->interval(), 5000);
             d.Preview->start(1);
             QTRY_VERIFY(!d.Preview->isActive());
         }},
        {"another row chosen", [&] { QTest::keyClick(d.Presets, Qt::Key_Down); }},
        {"the same row clicked again",
         [&] {
             const QRect r = d.Presets->visualItemRect(d.Presets->currentItem());
             QTest::mouseClick(d.Presets->viewport(), Qt::LeftButton, {}, r.center());
         }},
    };
    for (const auto& e : ends) {
        Select(d, 1);
        d.btListen->click();
        EXPECT_TRUE(d.btListen->isChecked()) << e.name;
        EXPECT_EQ(rig->Tuner().tunedMHz, 98.5) << e.name;
        // " T" is added when the card finds a station on the previewed frequency. At 90.0 MHz,
        // which has no station, the caption stays "Listen".
        EXPECT_EQ(d.btListen->text(), QStringLiteral("Listen T")) << e.name;
        EXPECT_TRUE(d.Preview->isActive()) << e.name;
        e.end();
        EXPECT_FALSE(d.btListen->isChecked()) << e.name;
        EXPECT_EQ(d.btListen->text(), QStringLiteral("Listen")) << e.name;
        EXPECT_EQ(rig->Tuner().tunedMHz, saved) << e.name;
        EXPECT_FALSE(d.Preview->isActive()) << e.name;
    }

    // A frequency without a station: "Listen"; an entry outside the card's band: refused.
    Select(d, 7);
    d.btListen->click();
    EXPECT_EQ(rig->Tuner().tunedMHz, 90.0);
    EXPECT_EQ(d.btListen->text(), QStringLiteral("Listen"));
    d.btListen->click();
    Select(d, 2);
    // 76.025 MHz lies below the card's 87 MHz band start. Listen stays enabled there, but pressing
    // it must neither check it nor tune.
    d.btTuneNext->click(); // FM 76.025, below the card's 87
    ASSERT_TRUE(d.btListen->isEnabled());
    // An unchanged frame count on the emulated tuner shows the card received nothing.
    const int frames = rig->Tuner().frames;
    d.btListen->click();
    EXPECT_FALSE(d.btListen->isChecked());
    EXPECT_EQ(rig->Tuner().frames, frames);
    // AM on an FM card cannot even be pressed.
    Select(d, 3);
    EXPECT_FALSE(d.btListen->isEnabled());
}

// The cases run in turn on one editor, and each mend leaves the table free of duplicates before
// the next case. Entry 7 is set to entry 1's 98.500. Entry 2 is set to entry 3's AM 999. Entry 4
// is set to entry 5's 101.300, and deleting entry 4 removes that copy.
TEST_F(EditFavoritesTest, ADuplicateBlocksOkAndEverySave) {
    auto w = Window();
    tdEditFavorites d = Editor(*w);
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> mend;
    } cases[] = {
        {"two FM entries",
         [&] {
             Select(d, 7);
             d.Frequency->setValue(98500);
         },
         [&] { d.btTuneNext->click(); }},
        {"two AM entries",
         [&] {
             Select(d, 2);
             d.btAM->click();
             d.Frequency->setValue(999);
         },
         [&] { d.btClear->click(); }},
        {"moved onto the other's place and deleted",
         [&] {
             Select(d, 4);
             d.Frequency->setValue(101300);
         },
         [&] { d.btDelete->click(); }},
    };
    for (const Case& c : cases) {
        c.make();
        EXPECT_TRUE(d.ErrMsg->isVisibleTo(&d)) << c.name;
        EXPECT_EQ(d.ErrMsg->text(), QStringLiteral("Duplicated frequency"));
        for (QWidget* b : std::initializer_list<QWidget*>{d.btOk, d.btSave}) {
            EXPECT_FALSE(b->isEnabled()) << c.name << " " << b->objectName().toStdString();
        }
        EXPECT_FALSE(d.iSave->isEnabled()) << c.name;
        EXPECT_FALSE(d.iSaveAs->isEnabled()) << c.name;
        // The menu's own shortcut paths refuse too: no chooser, no file.
        chooser.Answer(FilePath("dup.vtp"));
        d.iSave->trigger();
        d.iSaveAs->trigger();
        d.btSaveClick();
        d.iSaveAsClick();
        EXPECT_TRUE(chooser.requests.isEmpty()) << c.name;
        EXPECT_FALSE(QFile::exists(FilePath("dup.vtp"))) << c.name;
        // Drops the unused answer so it cannot reach a later case.
        chooser.answers.clear();
        c.mend();
        EXPECT_FALSE(d.ErrMsg->isVisibleTo(&d)) << c.name;
        EXPECT_TRUE(d.btOk->isEnabled()) << c.name;
        EXPECT_TRUE(d.iSaveAs->isEnabled()) << c.name;
    }
}

// Each case selects an entry, runs one list operation, then checks entries 1 to 8, the
// current-preset marker and the selection. Moves, inserts and deletes carry the marker along with
// the marked entry. For example, inserting at 2 shifts entries 2 and up down one place, so the
// marker goes from 5 to 6. Deleting or clearing the marked entry, or clearing all, sets the marker
// to 0. Undo restores the selected entry from the window's table. Reload restores the whole table
// and the marker 5.
TEST_F(EditFavoritesTest, ListOperationsAndTheCurrentMarker) {
    struct Case {
        const char* name;
        int selected;
        std::function<void(tdEditFavorites&)> run;
        QStringList rows; // entries 1..8 afterwards
        int current;
        int selectedAfter;
    } cases[] = {
        {"move up",
         5,
         [](tdEditFavorites& d) { d.btMoveUp->click(); },
         {"098.500 FM One", "-", "000.999 AM Talk", "101.300 FM Five", "-", "-", "090.000 FM Seven",
          "-"},
         4,
         4},
        {"move down over the marker",
         4,
         [](tdEditFavorites& d) { d.btMoveDown->click(); },
         {"098.500 FM One", "-", "000.999 AM Talk", "101.300 FM Five", "-", "-", "090.000 FM Seven",
          "-"},
         4,
         5},
        {"insert before the marker",
         2,
         [](tdEditFavorites& d) { d.btInsert->click(); },
         {"098.500 FM One", "-", "-", "000.999 AM Talk", "-", "101.300 FM Five", "-",
          "090.000 FM Seven"},
         6,
         3},
        {"delete before the marker",
         2,
         [](tdEditFavorites& d) { d.btDelete->click(); },
         {"098.500 FM One", "000.999 AM Talk", "-", "101.300 FM Five", "-", "090.000 FM Seven", "-",
          "-"},
         4,
         2},
        {"delete the marked entry",
         5,
         [](tdEditFavorites& d) { d.btDelete->click(); },
         {"098.500 FM One", "-", "000.999 AM Talk", "-", "-", "090.000 FM Seven", "-", "-"},
         0,
         5},
        {"clear the marked entry",
         5,
         [](tdEditFavorites& d) { d.btClear->click(); },
         {"098.500 FM One", "-", "000.999 AM Talk", "-", "-", "-", "090.000 FM Seven", "-"},
         0,
         5},
        {"clear all",
         3,
         [](tdEditFavorites& d) { d.btNew->click(); },
         {"-", "-", "-", "-", "-", "-", "-", "-"},
         0,
         3},
        {"undo brings the window's entry back",
         1,
         [](tdEditFavorites& d) {
             d.btAM->click();
             d.btUndo->click();
         },
         {"098.500 FM One", "-", "000.999 AM Talk", "-", "101.300 FM Five", "-", "090.000 FM Seven",
          "-"},
         5,
         1},
        {"reload brings back the table and the marker of the opening",
         7,
         [](tdEditFavorites& d) {
             d.btNew->click();
             d.btReload->click();
         },
         {"098.500 FM One", "-", "000.999 AM Talk", "-", "101.300 FM Five", "-", "090.000 FM Seven",
          "-"},
         5,
         7},
    };
    // Fresh window and editor per case, so each case starts from kIni.
    for (const Case& c : cases) {
        auto w = Window();
        tdEditFavorites d = Editor(*w);
        Select(d, c.selected);
        c.run(d);
        QStringList rows;
        for (int n = 1; n <= 8; ++n) {
            rows << Row(d, n);
        }
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(d.CurrentPreset, c.current) << c.name;
        EXPECT_EQ(d.Selected(), c.selectedAfter) << c.name;
        // The panel shows the selected entry.
        const tFavorite& e = d.WorkFavorites[static_cast<std::size_t>(d.Selected())];
        EXPECT_EQ(d.StationName->text(), e.Used ? e.Name : QString()) << c.name;
    }
}

TEST_F(EditFavoritesTest, ButtonsFollowTheSelectedEntry) {
    // Key "Station00" fills entry 100, so both ends of the table are used.
    auto w = Window(mRadioTrack, "[Presets]\nList=1,100,\nStation01=M 098.500 One\n"
                                 "Station00=M 104.000 Last\n");
    tdEditFavorites d = Editor(*w);
    EXPECT_FALSE(d.btMoveUp->isEnabled());
    // Inserting at entry 1 would push the used entry 100 off the end, so Insert is off.
    EXPECT_FALSE(d.btInsert->isEnabled()); // entry 100 is used
    Select(d, 100);
    EXPECT_FALSE(d.btMoveDown->isEnabled());
    d.btDelete->click(); // entry 100 emptied
    Select(d, 99);
    // Once entry 100 is empty, inserting at 99 is allowed. Insert stays off with entry 100 itself
    // selected.
    EXPECT_TRUE(d.btInsert->isEnabled());
    Select(d, 100);
    EXPECT_FALSE(d.btInsert->isEnabled());
    Select(d, 1);
    // With no stored entries left, every button that works on an entry turns off.
    d.btDelete->click(); // the last used entry
    EXPECT_EQ(d.StoredCount, 0);
    EXPECT_FALSE(d.btDelete->isEnabled());
    EXPECT_FALSE(d.btInsert->isEnabled());
    EXPECT_FALSE(d.btClear->isEnabled());
    EXPECT_FALSE(d.btListen->isEnabled());
}

TEST_F(EditFavoritesTest, SaveAndOpenRoundTrip) {
    auto w = Window();
    tdEditFavorites d = Editor(*w);
    // No file yet: Save asks for a new one; the chooser is a save chooser for .vtp files.
    const QString file = FilePath("new.vtp");
    chooser.Answer(file);
    d.btSave->click();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_TRUE(chooser.requests[0].save);
    EXPECT_EQ(chooser.requests[0].defaultSuffix, QStringLiteral("vtp"));
    EXPECT_TRUE(chooser.requests[0].filter.contains(QStringLiteral("(*.vtp)")));
    EXPECT_EQ(QDir(chooser.requests[0].folder), QDir(dir.path()));
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit presets - ") + file);
    EXPECT_FALSE(d.NeedsFileName);
    // A known file is written at once.
    Select(d, 1);
    d.StationName->setText(QStringLiteral("Renamed"));
    // Once a file is known, Save writes at once without a chooser, so the request count stays at
    // 1.
    d.btSave->click();
    EXPECT_EQ(chooser.requests.size(), 1);

    // Reads the file back and compares entry by entry. Frequencies are compared with SameFrequency
    // rather than ==.
    tFavorites read = EmptyFavorites();
    ASSERT_EQ(LoadPresetsFile(file, read), kFileRead);
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& a = read[static_cast<std::size_t>(n)];
        const tFavorite& b = d.WorkFavorites[static_cast<std::size_t>(n)];
        ASSERT_EQ(a.Used, b.Used) << n;
        if (a.Used) {
            EXPECT_EQ(a.Name, b.Name) << n;
            EXPECT_EQ(a.Band, b.Band) << n;
            EXPECT_TRUE(SameFrequency(a.Frequency, b.Frequency)) << n;
        }
    }

    // Open asks first (presets are stored), then reads the file into the copy.
    d.btNew->click();
    Select(d, 9);
    d.Frequency->setValue(93000);
    boxes->Clear();
    chooser.Answer(file);
    d.iLoad->trigger();
    ASSERT_EQ(boxes->requests.size(), 1);
    EXPECT_EQ(boxes->requests[0].text,
              QStringLiteral("If you load a new presets set, the\rcurrent presets will be "
                             "erased.\rAre you sure ?"));
    EXPECT_TRUE(boxes->requests[0].beep);
    EXPECT_FALSE(chooser.requests.last().save);
    EXPECT_EQ(Row(d, 1), QStringLiteral("098.500 FM Renamed"));
    EXPECT_EQ(Row(d, 9), QStringLiteral("-"));
    // A loaded set starts with no marker and the selection on entry 1.
    EXPECT_EQ(d.CurrentPreset, 0);
    EXPECT_EQ(d.Selected(), 1);
    EXPECT_EQ(d.StationName->text(), QStringLiteral("Renamed"));
}

// Whatever is edited is saved so that the presets file and Veltora.ini read it back as it was
// made; a table the file could not hold is refused with a message and nothing is written.
TEST_F(EditFavoritesTest, WhatIsEditedReadsBackFromEveryFileOrIsRefused) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xBB"); // one character, two units
    // Text from the keyboard or an input method arrives as one commit.
    const auto type = [](tdEditFavorites& d, const QString& typed) {
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QApplication::sendEvent(d.StationName, &commit);
    };
    struct Case {
        const char* name;
        std::function<void(tdMain&)> window; // the window's table before the editor opens
        std::function<void(tdEditFavorites&)> edit;
        QString refusal; // empty: saved and read back
        QString name1;   // what entry 1 is named then, when it matters
    };
    // The cases show the name limit is 40 UTF-16 units. A two-unit character after 39 units would
    // make 41 and is dropped. After 38 units it makes exactly 40 and is kept. A full 40-unit name
    // shown from the list refuses one more letter.
    const Case cases[] = {
        {"an emoji typed as the 40th character",
         {},
         [&](tdEditFavorites& d) {
             d.StationName->setText(QString(39, QChar('a')));
             type(d, emoji);
         },
         {},
         QString(39, QChar('a'))},
        {"an emoji that fits",
         {},
         [&](tdEditFavorites& d) {
             d.StationName->setText(QString(38, QChar('a')));
             type(d, emoji);
         },
         {},
         QString(38, QChar('a')) + emoji},
        {"typing into a full name shown from the list",
         [](tdMain& w) { w.Favorites[1].Name = QString(40, QChar('b')); },
         [&](tdEditFavorites& d) {
             Select(d, 3);
             Select(d, 1);
             d.StationName->setCursorPosition(5);
             type(d, QStringLiteral("x"));
         },
         {},
         QString(40, QChar('b'))},
        {"an AM channel on the slider",
         {},
         [](tdEditFavorites& d) {
             Select(d, 2);
             d.btAM->click();
             d.Frequency->setValue(567);
         },
         {},
         {}},
        {"every preset cleared",
         {},
         [](tdEditFavorites& d) { d.btNew->click(); },
         kPresetsEmptyMessage,
         {}},
        {"a preset at 0 MHz in the window's table",
         [](tdMain& w) {
             // A used FM preset at 0 MHz, put into the window's table before the editor opens.
             w.Favorites[9] = {QStringLiteral("Zero"), 0, bFM, false, true};
         },
         {},
         kPresetsUnreadableMessage,
         {}},
    };
    // Written before each Save, so a refused save can be shown to have left these exact bytes.
    const QByteArray kept = "001.087.500.FM.Kept\r\n";
    const QString path = FilePath("edited.vtp");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = Window();
        if (c.window) {
            c.window(*w);
        }
        // A known file name, so Save writes at once. Save As then uses the queued other.vtp.
        w->PresetsFileName = path; // Save writes at once
        tdEditFavorites d = Editor(*w);
        if (c.edit) {
            c.edit(d);
        }
        if (!c.name1.isEmpty()) {
            EXPECT_EQ(d.WorkFavorites[1].Name, c.name1);
            EXPECT_EQ(d.StationName->text(), c.name1);
        }
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(kept);
        }
        boxes->Clear();
        chooser.Answer(FilePath("other.vtp"));
        d.btSave->click();
        d.iSaveAs->trigger();
        // A refused table shows its message once for Save and once for Save As. No chooser opens,
        // the file keeps `kept`, and FileName stays.
        if (!c.refusal.isEmpty()) {
            EXPECT_EQ(boxes->Texts(), QStringList({c.refusal, c.refusal}));
            EXPECT_TRUE(chooser.requests.isEmpty()) << "refused before a file is chosen";
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), kept) << "nothing written";
            EXPECT_EQ(d.FileName, path);
            chooser.answers.clear();
            continue;
        }
        EXPECT_TRUE(boxes->requests.isEmpty()) << boxes->Texts().join(' ').toStdString();
        chooser.requests.clear();
        tFavorites fromFile = EmptyFavorites();
        ASSERT_EQ(LoadPresetsFile(path, fromFile), kFileRead);
        // After Ok the window takes the table and SaveConfiguration writes Veltora.ini. Both the
        // presets file and the ini must read back exactly what the editor holds.
        d.btOkClick();
        HandBack(d, *w);
        w->SaveConfiguration();
        tFavorites fromIni = EmptyFavorites();
        LoadPresetsFromIni(IniFile(dir.filePath(QStringLiteral("Veltora.ini"))), fromIni);
        for (const tFavorites* read : {&fromFile, &fromIni}) {
            for (int n = 1; n <= kPresetCount; ++n) {
                const tFavorite& a = (*read)[static_cast<std::size_t>(n)];
                const tFavorite& b = d.WorkFavorites[static_cast<std::size_t>(n)];
                ASSERT_EQ(a.Used, b.Used) << n;
                if (b.Used) {
                    EXPECT_EQ(a.Name, b.Name) << n;
                    EXPECT_EQ(a.Band, b.Band) << n;
                    EXPECT_TRUE(SameFrequency(a.Frequency, b.Frequency)) << n;
                }
            }
        }
        // Opened again, the editor finds the table it handed back.
        tdEditFavorites again = Editor(*w);
        EXPECT_FALSE(again.ErrMsg->isVisibleTo(&again));
        EXPECT_FALSE(again.PresetsChanged());
    }
}

TEST_F(EditFavoritesTest, RefusedFilesAndFailedWritesLoseNothing) {
    auto w = Window();
    w->PresetsFileName = FilePath("known.vtp");
    tdEditFavorites d = Editor(*w);
    Select(d, 1);
    d.StationName->setText(QStringLiteral("Kept"));
    const tFavorites before = d.WorkFavorites;

    // A line the presets reader rejects.
    QFile corrupt(FilePath("corrupt.vtp"));
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write("001.098,500.fm.x\r\n");
    corrupt.close();
    struct Case {
        const char* name;
        QString file;
        QString message;
    } cases[] = {
        {"invalid content", FilePath("corrupt.vtp"),
         QStringLiteral("The presets files is corrupt")},
        {"not readable", FilePath("missing.vtp"), QStringLiteral("Read error or disk not ready")},
    };
    // Load asks its erase question first (request 0). The read failure is the second box, request
    // 1: a Warning with an error icon and a beep. The table and file name stay as they were.
    for (const Case& c : cases) {
        boxes->Clear();
        chooser.Answer(c.file);
        d.btLoad->click();
        ASSERT_EQ(boxes->requests.size(), 2) << c.name;
        EXPECT_EQ(boxes->requests[1].text, c.message) << c.name;
        EXPECT_EQ(boxes->requests[1].caption, QStringLiteral("Warning"));
        EXPECT_EQ(boxes->requests[1].icon, MsgIcon::Error);
        EXPECT_TRUE(boxes->requests[1].beep);
        EXPECT_EQ(d.WorkFavorites[1].Name, before[1].Name) << c.name;
        EXPECT_EQ(d.FileName, FilePath("known.vtp")) << c.name;
    }

    // A write that fails keeps the file name and the caption that were.
    boxes->Clear();
    // The folder does not exist, so the write fails.
    chooser.Answer(FilePath("no/such/folder/x.vtp"));
    d.iSaveAs->trigger();
    ASSERT_EQ(boxes->Texts(), QStringList{QStringLiteral("Presets write error")});
    EXPECT_EQ(d.FileName, FilePath("known.vtp"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit presets - ") + FilePath("known.vtp"));
    // Declining the question or the chooser does nothing.
    boxes->Clear();
    boxes->Answer(mbNo);
    d.btLoad->click();
    d.iSaveAs->trigger();
    EXPECT_EQ(d.WorkFavorites[1].Name, QStringLiteral("Kept"));
    EXPECT_EQ(d.FileName, FilePath("known.vtp"));
}

// Each case is run with all three ways of closing. The close question compares against the table
// the editor opened on, not against any saved file, so saving still counts as a change. A name
// that differs only in letter case and surrounding blanks does not count.
TEST_F(EditFavoritesTest, TheCloseQuestion) {
    struct Case {
        const char* name;
        std::function<void(tdEditFavorites&)> edit;
        bool asks;
    } cases[] = {
        {"nothing changed", [](tdEditFavorites&) {}, false},
        {"a name's letter case and blanks only",
         [](tdEditFavorites& d) { d.StationName->setText(QStringLiteral(" ONE ")); }, false},
        {"a frequency", [](tdEditFavorites& d) { d.btTuneNext->click(); }, true},
        {"a preset added in an empty place",
         [](tdEditFavorites& d) {
             Select(d, 50);
             d.StationName->setText(QStringLiteral("New"));
         },
         true},
        {"a preset cleared", [](tdEditFavorites& d) { d.btClear->click(); }, true},
        {"saved to a file still counts",
         [this](tdEditFavorites& d) {
             d.btAM->click();
             chooser.Answer(FilePath("saved.vtp"));
             d.btSave->click();
         },
         true},
    };
    // Closes by 0, the Cancel button; 1, the Escape key; or 2, close().
    const auto closeBy = [](tdEditFavorites& d, int how) {
        switch (how) {
        case 0:
            d.btCancel->click();
            break;
        case 1:
            QTest::keyClick(&d, Qt::Key_Escape);
            break;
        default:
            d.close();
            break;
        }
    };
    for (const Case& c : cases) {
        for (int how = 0; how < 3; ++how) {
            auto w = Window();
            auto d = std::make_unique<tdEditFavorites>(w->DialogHost(), w->Favorites, OpeningOf(*w),
                                                       w.get());
            d->show();
            c.edit(*d);
            boxes->Clear();
            // No keeps the dialog open; the second close is then answered Yes.
            boxes->answers = {mbNo};
            closeBy(*d, how);
            if (!c.asks) {
                EXPECT_TRUE(boxes->requests.isEmpty()) << c.name << how;
                EXPECT_FALSE(d->isVisible()) << c.name << how;
                continue;
            }
            ASSERT_EQ(boxes->requests.size(), 1) << c.name << how;
            const MessageRequest& q = boxes->requests[0];
            EXPECT_EQ(q.text,
                      QStringLiteral(
                          "Presets are changed!\rAre you sure that you want\rexit without save?"));
            EXPECT_EQ(q.caption, QStringLiteral("Warning"));
            EXPECT_EQ(q.icon, MsgIcon::Information);
            EXPECT_TRUE(q.beep);
            EXPECT_TRUE(d->isVisible()) << c.name << how; // No: it stays open
            boxes->Answer(mbYes);
            closeBy(*d, how);
            EXPECT_FALSE(d->isVisible()) << c.name << how;
            EXPECT_EQ(d->result(), QDialog::Rejected);
        }
    }
}

TEST_F(EditFavoritesTest, OkHandsTheCopyBackAndTheWindowSelectsTheCurrentPreset) {
    auto w = Window();
    // Moving 7 up puts "Seven" at 6. Moving the marked 5 down swaps it with 6: "Five" and the
    // marker go to 6 and "Seven" to 5. The selection follows, so Next raises Five from 101.300 to
    // 101.325.
    drive = [&](tdEditFavorites& d) {
        Select(d, 7);
        d.btMoveUp->click(); // 90.0 "Seven" is now preset 6
        Select(d, 5);
        d.btMoveDown->click(); // the current preset 5 becomes 6, "Seven" 5
        d.btTuneNext->click();
        d.btOk->click();
        EXPECT_TRUE(boxes->requests.isEmpty());
        return d.result();
    };
    w->Stations_EditPresets();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(w->CurrentPreset, 6);
    EXPECT_EQ(w->Favorites[5].Name, QStringLiteral("Seven"));
    EXPECT_EQ(FrequencyText(w->Favorites[6].Frequency), QStringLiteral("101.325"));
    // The window tunes its current preset again.
    EXPECT_EQ(rig->Tuner().tunedMHz, 101.325);
    // One action for each of the four stored entries.
    EXPECT_EQ(w->msPresets->actions().size(), 4);

    // Cancel (after the question) leaves the window's table as it was.
    const tFavorites kept = w->Favorites;
    drive = [&](tdEditFavorites& d) {
        d.btNew->click();
        d.btCancel->click();
        return d.result();
    };
    w->Stations_EditPresets();
    for (int n = 1; n <= kPresetCount; ++n) {
        EXPECT_EQ(w->Favorites[static_cast<std::size_t>(n)].Used,
                  kept[static_cast<std::size_t>(n)].Used);
    }
    EXPECT_EQ(w->CurrentPreset, 6);
}

// The editor opens on the window's own state and the window takes the table, the marker and
// the file back after Ok only; the window's table is tidied either way.
TEST_F(EditFavoritesTest, TheWindowOpensTheEditorOnItsStateAndTakesItBackAfterOkOnly) {
    // The same edits are made under Ok and under Cancel. opened and chooser requests are reset
    // because both runs share the fixture.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "Ok" : "Cancel");
        opened = 0;
        chooser.requests.clear();
        auto w = Window();
        w->PresetsFileName.clear();
        // These values must reach the editor as StatusThreshold 1 and a step slider of 2.
        w->CheckIfTunedST = 1;
        w->TuneStep = 2 * w->RadioCard->Cap.FMStep;
        const QString saved = FilePath("saved.vtp");
        drive = [&](tdEditFavorites& d) {
            EXPECT_EQ(d.CurrentPreset, 5);
            EXPECT_EQ(d.StatusThreshold, 1);
            EXPECT_EQ(d.StepSlider->value(), 2);
            EXPECT_EQ(d.StepSlider->minimum(), w->sStep->minimum());
            EXPECT_EQ(d.StepSlider->maximum(), w->sStep->maximum());
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit presets - Internal"));
            // Without a file the chooser starts in the program's folder.
            chooser.Answer(saved);
            d.btSave->click();
            EXPECT_EQ(QDir(chooser.requests.value(0).folder), QDir(dir.path()));
            EXPECT_EQ(d.FileName, saved);
            d.StationName->setText(QStringLiteral("Handed"));
            // Entry 1 was selected at opening, so it is the one renamed. Clearing entry 5 then
            // drops the marker to 0.
            Select(d, 5);
            d.btClear->click();
            (ok ? d.btOk : d.btCancel)->click(); // Cancel's question answered Yes
            return d.result();
        };
        w->Stations_EditPresets();
        ASSERT_EQ(opened, 1);
        // Entry 7's name was trimmed in the window's own table at opening, so it reads "Seven"
        // after Cancel as well.
        EXPECT_EQ(w->Favorites[7].Name, QStringLiteral("Seven"));
        EXPECT_EQ(w->Favorites[1].Name, ok ? QStringLiteral("Handed") : QStringLiteral("One"));
        EXPECT_EQ(w->Favorites[5].Used, !ok);
        EXPECT_EQ(w->PresetsFileName, ok ? saved : QString());
        EXPECT_EQ(w->CurrentPreset, ok ? 0 : 5);
    }
}

// Everything the editor reads comes through its constructor: a card and a table will do.
TEST_F(EditFavoritesTest, TheEditorNeedsNoMainWindow) {
    // No main window: the dialog host wraps a card opened from an emulated rig with one station at
    // 98.5.
    rig = std::make_unique<EmulatedRig>(mRadioTrack);
    rig->Tuner().stations = {{98.5, true}};
    const std::unique_ptr<TRadioCard> card = rig->OpenCard();
    card->Tune(false, bFM, 87.5);
    FakeDialogHost host(*card);
    tFavorites table = EmptyFavorites();
    // Blanks around the name, so the in-place tidying at construction can be seen.
    table[1] = {QStringLiteral(" One "), 98.5, bFM, false, true};
    tdEditFavorites d(host, table,
                      {.CurrentPreset = 1,
                       .PresetsFileName = {},
                       .FileFolder = dir.path(),
                       .TuneStep = card->Cap.FMStep,
                       .StepMinimum = 1,
                       .StepMaximum = 10,
                       .CheckIfTunedST = 3},
                      nullptr);
    EXPECT_EQ(table[1].Name, QStringLiteral("One")); // tidied in place
    EXPECT_EQ(d.StationName->text(), QStringLiteral("One"));
    EXPECT_EQ(d.StepSlider->maximum(), 10);
    d.btListen->click();
    EXPECT_EQ(rig->Tuner().tunedMHz, 98.5);
    EXPECT_EQ(d.btListen->text(), QStringLiteral("Listen T"));
    d.btListen->click();
    // Releasing Listen returns the card to the 87.5 MHz it was tuned to before.
    EXPECT_EQ(rig->Tuner().tunedMHz, 87.5);
    d.StationName->setText(QStringLiteral("Two"));
    d.btOk->click();
    EXPECT_TRUE(d.OkPressed);
    EXPECT_EQ(d.WorkFavorites[1].Name, QStringLiteral("Two"));
    EXPECT_EQ(d.CurrentPreset, 1);
    EXPECT_EQ(table[1].Name, QStringLiteral("One")); // Ok hands back; the opener takes
}

// The marker stays on an entry of the table: one pushed past entry 100 takes the marker along.
TEST_F(EditFavoritesTest, TheCurrentMarkerNeverLeavesTheTable) {
    // Entry 99 is current, so one move down puts the marker on the last entry.
    auto w = Window(mRadioTrack, QStringLiteral("[Presets]\nList=1,99,\nStation01=M 098.500 One\n"
                                                "Station99=M 101.300 Ninety-nine\n"));
    w->SelectPreset(99, true);
    ASSERT_EQ(w->CurrentPreset, 99);
    drive = [&](tdEditFavorites& d) {
        Select(d, 99);
        d.btMoveDown->click();
        EXPECT_EQ(d.CurrentPreset, 100);
        // Undo restores entry 100 from the window's table, where it is empty.
        d.btUndo->click(); // entry 100 is empty again; the marker stays on it
        EXPECT_EQ(d.CurrentPreset, 100);
        Select(d, 1);
        EXPECT_TRUE(d.btInsert->isEnabled());
        d.btInsert->click();
        EXPECT_EQ(d.CurrentPreset, 0);
        EXPECT_EQ(Row(d, 2), QStringLiteral("098.500 FM One"));
        d.btOk->click();
        return d.result();
    };
    w->Stations_EditPresets();
    ASSERT_EQ(opened, 1);
    EXPECT_EQ(w->CurrentPreset, 0);
    EXPECT_EQ(w->StationNum->text(), QStringLiteral("??"));
}

TEST_F(EditFavoritesTest, TheEditorDoesNotOpenWithoutPresetsOrDuringAScan) {
    // No stored presets: the editor is not opened and no message appears.
    auto w = Window(mRadioTrack, "[Presets]\nList=\n");
    drive = [](tdEditFavorites& d) { return d.result(); };
    w->Stations_EditPresets();
    EXPECT_EQ(opened, 0);
    auto w2 = Window();
    w2->Busy = true;
    w2->Stations_EditPresets();
    EXPECT_EQ(opened, 0);
    w2->Busy = false;
    // Once the scan ends, the menu action opens the editor through the same path.
    w2->findChild<QAction*>(QStringLiteral("tmEditPresets"))->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(boxes->requests.isEmpty());
}

TEST_F(EditFavoritesTest, TheEndOfTheSessionClosesWithoutTheQuestion) {
    auto w = Window();
    tdEditFavorites d = Editor(*w);
    d.show();
    // Clearing all is a change, so a reject must ask the question.
    d.btNew->click(); // a change
    // The program's exit rejects the dialog: the question comes first.
    boxes->Clear();
    boxes->answers = {mbNo};
    d.reject();
    EXPECT_EQ(boxes->requests.size(), 1);
    EXPECT_TRUE(d.isVisible());
    // The session ends while the question is open: the dialog closes, and the answer that
    // comes later changes nothing.
    boxes->Clear();
    // Runs while the question is showing. A second reject only waits for the answer. Once
    // SessionEnding is set, reject closes at once, and the No that arrives afterwards does not
    // reopen the dialog.
    boxes->onMessage = [&](const MessageRequest&) {
        d.reject(); // a second close waits for the answer
        EXPECT_TRUE(d.isVisible());
        w->SessionEnding = true;
        d.reject();
        EXPECT_FALSE(d.isVisible());
    };
    boxes->answers = {mbNo};
    d.reject();
    EXPECT_EQ(boxes->requests.size(), 1);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    // After that no question at all.
    boxes->onMessage = nullptr;
    // SessionEnding is still set, so this editor closes without a question even after a change.
    tdEditFavorites again = Editor(*w);
    again.show();
    again.btNew->click();
    boxes->Clear();
    again.reject();
    EXPECT_TRUE(boxes->requests.isEmpty());
    EXPECT_FALSE(again.isVisible());
}

TEST_F(EditFavoritesTest, RowsShowNumberFrequencyBandNameAndTheMarker) {
    auto w = Window();
    tdEditFavorites d = Editor(*w);
    // Sizing, showing and processing events lay the list out before it is grabbed.
    d.resize(d.sizeHint());
    d.show();
    QApplication::processEvents();
    const QImage image = d.Presets->viewport()->grab().toImage();
    const QRect row5 = d.Presets->visualItemRect(d.Presets->item(4));
    // The red marker of the current preset 5 at its place, none on row 1.
    EXPECT_EQ(QColor(image.pixel(row5.left() + 7, row5.top() + 8)), QColor(Qt::red));
    const QRect row1 = d.Presets->visualItemRect(d.Presets->item(1));
    EXPECT_NE(QColor(image.pixel(row1.left() + 7, row1.top() + 8)), QColor(Qt::red));
}

} // namespace

namespace {

// Runs only when VELTORA_SCREENSHOT_DIR names a folder. It saves the editor showing the duplicate
// error, then showing an AM entry.
TEST_F(EditFavoritesTest, Screenshot) {
    const QByteArray shots = qgetenv("VELTORA_SCREENSHOT_DIR");
    if (shots.isEmpty()) {
        GTEST_SKIP() << "VELTORA_SCREENSHOT_DIR names no folder";
    }
    auto w = Window();
    tdEditFavorites d = Editor(*w);
    d.show();
    Select(d, 7);
    d.Frequency->setValue(98500); // the same frequency as preset 1
    QApplication::processEvents();
    d.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("editor-duplicate.png"));
    Select(d, 3);
    QApplication::processEvents();
    d.grab().save(QDir(QString::fromLocal8Bit(shots)).filePath("editor-am.png"));
}

} // namespace
