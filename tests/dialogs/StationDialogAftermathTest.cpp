// What the main window shows after its station dialogs (organiser, presets editor, scanner)
// have closed and it has taken the preset table back: a real window, the real dialogs.
#include "controls/PresetButtons.h"
#include "dialogs/EditFavorites.h"
#include "dialogs/Organizer.h"
#include "dialogs/Scanner.h"
#include "mainwindow/MainWindow.h"
#include "support/MainWindowFixture.h"
#include "support/Services.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

using namespace veltora;
using namespace veltora::test;

namespace {

using StationDialogAftermathTest = MainWindowFixture;

// Presets 2 (Alpha) and 5 (Five), both FM; the window starts at the FM band's start.
const char* const kPresets =
    "[Presets]\nList=2,5,\nStation02=M 101.300 Alpha\nStation05=M 095.000 Five\n";

// The row redrawn from the table taken back, glyphs and hints, whatever preset is current.
TEST_F(StationDialogAftermathTest, ThePresetRowShowsTheTableTakenBack) {
    const QStringList none(10, QString());
    struct Case {
        const char* what;
        int current; // made current before the dialog; 0: none
        void (tdMain::*open)();
        std::function<int(QDialog&)> drive;
        QStringList hints; // of buttons 01..10 afterwards
    } const cases[] = {
        {"organiser: clear all, then Cancel", 5, &tdMain::Stations_Organize,
         [](QDialog& dialog) {
             auto& d = dynamic_cast<tdOrganizer&>(dialog);
             d.Presets->iClearAll->trigger();
             d.btCancel->click(); // the organiser's changes stay
             return d.result();
         },
         none},
        {"scanner: clear all, then OK", 5, &tdMain::Stations_Scanner,
         [](QDialog& dialog) {
             auto& d = dynamic_cast<tdScanner&>(dialog);
             d.Presets->iClearAll->trigger();
             d.btOk->click();
             return d.result();
         },
         none},
        {"presets editor: a rename with no preset current",
         0,
         &tdMain::Stations_EditPresets,
         [](QDialog& dialog) {
             auto& d = dynamic_cast<tdEditFavorites&>(dialog);
             d.Presets->setCurrentRow(1);
             d.StationName->setText(QStringLiteral("Omega"));
             d.btOk->click();
             return d.result();
         },
         {"", "Omega (101.3 MHz)", "", "", "Five (95. MHz)", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedMessages answers(mbYes); // "Are you sure ?"
        MainWindowEnv env = EnvFor(mRadioTrack);
        int opened = 0;
        env.execDialog = [&](QDialog& dialog) {
            ++opened;
            return c.drive(dialog);
        };
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nLastStation=0\n") + kPresets);
        tdMain w(env);
        if (c.current != 0) {
            w.SelectPreset(c.current, true);
        }
        ASSERT_EQ(w.CurrentPreset, c.current);
        ASSERT_EQ(w.btRadio[1]->toolTip(), "Alpha (101.3 MHz)");
        ASSERT_EQ(w.btRadio[4]->toolTip(), "Five (95. MHz)");

        (w.*c.open)();
        ASSERT_EQ(opened, 1);
        EXPECT_EQ(w.CurrentPreset, 0);
        for (int i = 0; i < 10; ++i) {
            const QToolButton* button = w.btRadio[static_cast<std::size_t>(i)];
            const QString& hint = c.hints[i];
            EXPECT_EQ(button->toolTip(), hint) << button->objectName().toStdString();
            // Used FM presets in the FM colour, the rest unused; none lit.
            EXPECT_EQ(button->property("Glyph").toString(), hint.isEmpty() ? "BT4OFF" : "BT2OFF")
                << button->objectName().toStdString();
        }
    }
}

} // namespace
