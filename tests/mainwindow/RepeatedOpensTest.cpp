// The tuner lives in the tray for days, so its memory must stay flat: opening and closing a
// dialog again and again, or changing presets, leaves nothing behind once the first rounds have
// painted what there is to paint. What grew before was the toolkit's pixmap cache: every new
// pixmap a button paints is filed there under a key of its own that is never given back, and
// each open of the organiser made its hundred preset buttons' pictures anew.
#include "controls/PresetButtons.h"
#include "mainwindow/Exit.h"
#include "mainwindow/MainWindow.h"
#include "support/MainWindowFixture.h"
#include "support/PixmapCacheUse.h"

#include <QApplication>
#include <QDialog>
#include <QPixmapCache>
#include <QSet>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Used presets of both bands on rows 1 and 3, so that buttons of several glyphs show.
const char* const kPresetsIni = "[Presets]\nList=2,5,25,\nStation02=M 095.000 Two\n"
                                "Station05=M 098.500 Five\nStation25=K 000.999 Talk\n";

// The pixmaps that buttons paint, told apart by their cache keys, and their glyphs' names.
struct Pictures {
    QSet<qint64> keys;
    QSet<QString> glyphs;
};

void Add(Pictures& pictures, const QToolButton* button) {
    pictures.keys.insert(button->icon().pixmap(button->iconSize()).cacheKey());
    pictures.glyphs.insert(button->property("Glyph").toString());
}

class RepeatedOpensTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        MainWindowEnv env = EnvFor(mRadioTrack);
        env.card.waveOutDeviceCount = [] { return 1; };
        // Each dialog is shown and painted as a user would see it, then cancelled.
        env.execDialog = [this](QDialog& dialog) {
            ++opens;
            dialog.show();
            dialog.grab();
            if (const auto* presets = dialog.findChild<TPresetButtons*>()) {
                for (int n = 1; n <= kPresetCount; ++n) {
                    Add(dialogPictures, presets->Button(n));
                }
            }
            dialog.hide();
            return qobject_cast<tdExit*>(&dialog) != nullptr ? tdExit::kNotExit
                                                             : int(QDialog::Rejected);
        };
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\n") +
                 QString::fromLatin1(kPresetsIni));
        w = std::make_unique<tdMain>(env);
        w->show();
        QApplication::processEvents();
        // What other tests left there must not fill the cache up to where it drops entries.
        QPixmapCache::clear();
    }

    // The pixmap cache's use after some rounds of `round`, each painting the window after.
    int UseAfterRounds(const std::function<void()>& round, int rounds) {
        for (int i = 0; i < rounds; ++i) {
            round();
            w->grab();
        }
        return PixmapCacheCost();
    }

    static constexpr int kWarmUpRounds = 3;
    static constexpr int kRounds = 20;

    // Warms up with a few rounds, then expects many more to file nothing new.
    void ExpectFlat(const std::function<void()>& round) {
        const int settled = UseAfterRounds(round, kWarmUpRounds);
        EXPECT_EQ(UseAfterRounds(round, kRounds), settled) << "pictures in the pixmap cache";
    }

    Pictures WindowPictures() const {
        Pictures pictures;
        for (const QToolButton* button : w->btRadio) {
            Add(pictures, button);
        }
        return pictures;
    }

    Pictures dialogPictures;
    int opens = 0;
    std::unique_ptr<tdMain> w;
};

} // namespace

// Every open of the organiser paints the same pictures, one per glyph its buttons show.
TEST_F(RepeatedOpensTest, TheOrganizerPaintsOnePicturePerGlyphAtEveryOpen) {
    ExpectFlat([this] { w->Stations_Organize(); });
    dialogPictures = {};
    for (int i = 0; i < 5; ++i) {
        w->Stations_Organize();
    }
    EXPECT_GE(dialogPictures.glyphs.size(), 3);
    EXPECT_EQ(dialogPictures.keys.size(), dialogPictures.glyphs.size())
        << "pictures made anew at an open";
}

// The window redraws its preset buttons after every dialog. A dialog files new pictures too
// where it makes a new pixmap at every open, or sets a palette of its own over widgets whose
// pictures the style keeps: each open gives those widgets palettes of new keys.
TEST_F(RepeatedOpensTest, OpeningAndClosingADialogFilesNothingNew) {
    struct Case {
        const char* name;
        void (tdMain::*opener)();
    } const cases[] = {
        {"settings", &tdMain::Options_Settings},
        {"jump to", &tdMain::Actions_Jump},
        {"threshold", &tdMain::Options_SetSignalStrenght},
        {"organiser", &tdMain::Stations_Organize},
        {"presets editor", &tdMain::Stations_EditPresets},
        {"scanner", &tdMain::Stations_Scanner},
        {"mixer", &tdMain::Volume_Mixer},
        {"script editor", &tdMain::Actions_Prog},
        {"alarm", &tdMain::Actions_Alarm},
        {"sleep", &tdMain::Actions_Sleep},
        {"preset name", &tdMain::Stations_Rename},
        {"about", &tdMain::Help_About},
        {"exit", &tdMain::File_Exit},
    };
    w->RadioCard->Cap.SignalStrength = true; // the threshold opens only then
    w->btRadio[1]->click();                  // the name prompt renames the current preset
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opens = 0;
        ExpectFlat([this, &c] { (w.get()->*c.opener)(); });
        EXPECT_EQ(opens, kWarmUpRounds + kRounds) << "opens of the dialog";
    }
}

// Preset after preset, on one row and across rows, the window's buttons show the same pictures.
TEST_F(RepeatedOpensTest, ChangingPresetsPaintsTheSamePictures) {
    const auto round = [this] {
        w->btRadio[1]->click(); // preset 2
        w->btRadio[4]->click(); // preset 5
        w->btNextPrevBottomClick();
        w->btNextPrevBottomClick();
        w->btRadio[4]->click(); // preset 25
        w->btNextPrevTopClick();
        w->btNextPrevTopClick();
    };
    ExpectFlat(round);
    const Pictures first = WindowPictures();
    round();
    w->grab();
    const Pictures after = WindowPictures();
    EXPECT_EQ(after.glyphs, first.glyphs);
    EXPECT_EQ(after.keys, first.keys);
}
