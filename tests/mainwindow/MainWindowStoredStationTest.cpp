// What the window stores as a preset and how it recognises a stored station again: always by
// what the readout shows.
#include "mainwindow/AskName.h"
#include "mainwindow/MainWindow.h"
#include "platform/CommPortDriver.h"
#include "radiocard/FrequencyText.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "support/RecordingSleeper.h"
#include "tunerdata/PresetsFile.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

class MainWindowStoredStationTest : public MainWindowFixture {
protected:
    // The name prompt answers `name` with OK.
    void AnswerPrompt(MainWindowEnv& env) {
        env.execDialog = [this](QDialog& dialog) {
            auto* prompt = qobject_cast<tdAskName*>(&dialog);
            if (prompt == nullptr) {
                ADD_FAILURE() << "a dialog other than the name prompt";
                return int(QDialog::Rejected);
            }
            prompt->sName->setText(name);
            return int(QDialog::Accepted);
        };
    }

    std::unique_ptr<tdMain> Window(tModel model, const QString& ini = {}) {
        MainWindowEnv env = EnvFor(model);
        AnswerPrompt(env);
        WriteIni(QStringLiteral("[Configuration]\nHardware=%1\nPort=1\nLastStation=0\n")
                     .arg(ModelToConfig(model)) +
                 ini);
        return std::make_unique<tdMain>(env);
    }

    // A serial radio whose port is missing: the start leaves the card closed. The ini is kept.
    std::unique_ptr<tdMain> ClosedCardWindow() {
        SetComPortDeviceMapForTesting(
            [this](int n) { return dir.filePath(QStringLiteral("no-such-tty%1").arg(n)); });
        MainWindowEnv env;
        env.folder = dir.path();
        env.card.sleeper = &sleeper;
        env.card.waveOutDeviceCount = [] { return 0; };
        env.card.makeSerialPort = [] { return MakeSystemCommPortDriver(); };
        env.card.mixerOpener = soundCard.Opener();
        AnswerPrompt(env);
        return std::make_unique<tdMain>(env);
    }

    QString name;
    RecordingSleeper sleeper;
};

// The readout shows the band's lower limit while the card never tuned: that is what MEM stores,
// what the caption names and what every file keeps.
TEST_F(MainWindowStoredStationTest, WithTheCardClosedAPresetIsStoredAsTheReadoutShowsIt) {
    WriteIni(
        QStringLiteral("[Configuration]\nHardware=%1\nPort=3\n").arg(ModelToConfig(mRadioMan)));
    auto w = ClosedCardWindow();
    ASSERT_FALSE(w->RadioCard->Active);
    ASSERT_EQ(Digits(*w), " 87000");
    name = QStringLiteral("Kiss FM");
    w->btMem->click();
    ASSERT_TRUE(w->MemoryMode);
    w->btRadio[2]->click(); // preset 3

    const tFavorite& stored = w->Favorites[3];
    ASSERT_TRUE(stored.Used);
    EXPECT_EQ(FrequencyText(stored.Frequency), "087.000");
    EXPECT_EQ(stored.Band, bFM);
    EXPECT_EQ(w->windowTitle(), "Veltora - Kiss FM (87. MHz)");
    EXPECT_FALSE(w->msMemory->isEnabled()) << "the station shown is stored now";
    w->Stations_Memory();
    EXPECT_FALSE(w->MemoryMode);

    // The presets file and Veltora.ini read it back.
    const QString path = dir.filePath(QStringLiteral("kiss.vtp"));
    ASSERT_TRUE(SavePresetsFile(path, w->Favorites));
    tFavorites file = EmptyFavorites();
    ASSERT_EQ(LoadPresetsFile(path, file), kFileRead);
    EXPECT_EQ(file[3].Name, "Kiss FM");
    EXPECT_TRUE(SameFrequency(file[3].Frequency, 87.0));
    w->SaveConfiguration();
    w.reset();
    auto again = ClosedCardWindow();
    EXPECT_TRUE(again->Favorites[3].Used);
    EXPECT_EQ(again->Favorites[3].Name, "Kiss FM");
    EXPECT_TRUE(SameFrequency(again->Favorites[3].Frequency, 87.0));
    EXPECT_EQ(again->windowTitle(), "Veltora - Kiss FM (87. MHz)");
}

// A frequency read from a file holds the value of its text; the card holds its grid value. On the
// grid points where the two differ in the last bit, a preset read back is still the station.
TEST_F(MainWindowStoredStationTest, APresetReadFromAFileIsTheTunedStationOnEveryGridPoint) {
    struct Grid {
        const char* name;
        tModel model;
        tBand band;
        double low, high, step;
    } grids[] = {
        {"AM channels", mRadioMan, bAM, kAMLowerLimit, kAMUpperLimit, 0.009},
        {"5 kHz FM steps", mZoltrix, bFM, kFMLowerLimit, kFMUpperLimit, 0.005},
    };
    for (const Grid& g : grids) {
        SCOPED_TRACE(g.name);
        auto w = Window(g.model);
        const int points = static_cast<int>(RoundHalfEven((g.high - g.low) / g.step));
        int apart = 0;
        for (int k = 0; k <= points; ++k) {
            const double grid = SnapFrequency(g.low + k * g.step, g.step, g.low, g.high);
            const double read = *ParseFrequencyText(FrequencyText(grid));
            if (read == grid) {
                continue; // the same Double: nothing to tell apart
            }
            ++apart;
            w->Favorites[1] = {QStringLiteral("Read"), read, g.band, false, true};
            w->TuneTo(g.band, false, read);
            ASSERT_NE(w->RadioCard->Frequency(), read) << "the card holds its grid value";
            EXPECT_EQ(w->CurrentPreset, 1) << FrequencyText(read).toStdString();
            EXPECT_FALSE(w->msMemory->isEnabled()) << FrequencyText(read).toStdString();
            w->Stations_Memory();
            EXPECT_FALSE(w->MemoryMode) << FrequencyText(read).toStdString();
            w->btMenuPopup(w->btRadio[0]);
            EXPECT_FALSE(w->pmMemory->isEnabled()) << FrequencyText(read).toStdString();
        }
        EXPECT_GT(apart, 0);
    }
}

// Qt reads "&" in a menu item as the mark of its mnemonic; a preset's name reads as typed in
// both preset menus after it is loaded, stored and renamed.
TEST_F(MainWindowStoredStationTest, PresetNamesReadAsTypedInThePresetMenus) {
    auto w = Window(mRadioTrack, QStringLiteral("[Presets]\nList=1,2,\n"
                                                "Station01=M 095.000 Rock & Roll\n"
                                                "Station02=M 098.500 AT&T Radio &&\n"));
    const auto shown = [&w](QMenu* menu) {
        QStringList items;
        for (const QAction* item : menu->actions()) {
            // What the menu draws: the text without its mnemonic marks, and no mnemonic.
            EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty())
                << item->text().toStdString();
            items << item->iconText();
        }
        return items;
    };
    for (QMenu* menu : {w->tmPresets, w->msPresets}) {
        EXPECT_EQ(shown(menu), (QStringList{"Rock & Roll", "AT&T Radio &&"}));
    }
    w->TuneTo(bFM, false, 101.3);
    name = QStringLiteral("Drum & Bass");
    w->btMenuPopup(w->btRadio[2]);
    w->pmMemory->trigger(); // preset 3
    name = QStringLiteral("R&B");
    w->Stations_Rename(); // the current preset, 3
    for (QMenu* menu : {w->tmPresets, w->msPresets}) {
        EXPECT_EQ(shown(menu), (QStringList{"Rock & Roll", "AT&T Radio &&", "R&B"}));
    }
    EXPECT_EQ(w->Favorites[3].Name, "R&B") << "the name itself is kept as typed";
    EXPECT_EQ(w->Station->text(), "R&B");
}

} // namespace
