/*
 * Tests TPresetButtons, the 10 by 10 grid of tool buttons for presets 1 to 100. The buttons hold a
 * tFavorites table and a current-preset byte by reference. So after Store, the menu actions iClear
 * and iClearAll, or a drop, the tests read both directly and check each button's glyph name and
 * tooltip. The fixture fills presets 3, 7 and 100 and supplies a glyph function whose blocks tell
 * the glyphs apart by colour. Static helpers for button names, stored stations and name lengths
 * are tested without a grid, and the last test counts the pictures the real glyph table makes over
 * repeated grids.
 */
#include "controls/PresetButtons.h"
#include "controls/Glyphs.h"
#include "platform/Locale.h"
#include "support/DragEvents.h"
#include "support/PixmapCacheUse.h"
#include "support/Services.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QPixmapCache>
#include <QSet>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Each glyph a plain block whose colour tells which one it is.
QIcon FakeGlyph(const QString& name) {
    QImage image(10, 16, QImage::Format_RGB32);
    // A glyph name carries its colour set as its third character and ends in ON when lit; BT2OFF,
    // for one, gives a block coloured (40, 60, 7).
    const int set = name.mid(2, 1).toInt();
    image.fill(QColor(20 * set, name.endsWith(QStringLiteral("ON")) ? 255 : 60, 7));
    return QIcon(QPixmap::fromImage(image));
}

tFavorite Preset(const QString& name, double f, tBand band) {
    tFavorite p;
    p.Name = name;
    p.Frequency = f;
    p.Band = band;
    // Preset marks the entry as used; tests that need an unused one clear the flag afterwards.
    p.Used = true;
    return p;
}

class PresetButtonsTest : public ::testing::Test {
protected:
    // The members are built before this body runs, with buttons last, because it keeps references
    // to table and current; ShowAll then draws the entries set here.
    PresetButtonsTest() {
        table[3] = Preset("Radio One", 87.5, bFM);
        table[3].Active = true;
        table[7] = Preset("  ", 0.531, bAM);
        table[100] = Preset("Hundred", 101.3, bFM);
        // The colour set for each kind of preset, as the glyph names below bear out: FM presets
        // use set 2, AM presets set 0 and unused ones set 4.
        buttons.Colours = {2, 0, 4};
        buttons.SetCard(DefaultDevCaps()[mRadioMan]);
        buttons.ShowAll();
    }

    QString Glyph(int n) const { return buttons.Button(n)->property("Glyph").toString(); }
    QString Hint(int n) const { return buttons.Button(n)->toolTip(); }
    // Opens preset n's popup menu as a right click does.
    void OpenMenu(int n) {
        // Emitting the signal runs the button's menu handler, which enables the actions for preset
        // n. The menu is hidden at once, so nothing waits on it.
        emit buttons.Button(n)->customContextMenuRequested(QPoint(2, 2));
        buttons.BtMenu->hide();
    }

    // Hints format frequencies with the separator, so a point is fixed here.
    ScopedLocaleSeparators point{QChar('.')};
    tFavorites table = EmptyFavorites();
    // Preset 3 is current from the start.
    std::uint8_t current = 3;
    TPresetButtons buttons{table, current, FakeGlyph};
};

} // namespace

TEST_F(PresetButtonsTest, TenRowsOfTenNamedAndCaptionedByTheirPreset) {
    for (int n : {1, 10, 11, 57, 99, 100}) {
        QToolButton* b = buttons.Button(n);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), "btRadio" + PresetNumberText(n));
        EXPECT_EQ(b->text(), PresetNumberText(n));
        // Rows of ten buttons, each 25 by 22: preset 57 sits in column 6 and row 5, at (150, 110).
        EXPECT_EQ(b->geometry(), QRect(25 * ((n - 1) % 10), 22 * ((n - 1) / 10), 25, 22)) << n;
        EXPECT_EQ(TPresetButtons::PresetOfButtonName(b->objectName()), n);
    }
    EXPECT_EQ(buttons.Button(0), nullptr);
    EXPECT_EQ(buttons.size(), QSize(250, 220));
    // Only the exact text that PresetNumberText makes is read back. btRadio7, letters, a sign, a
    // space or no number at all give 0.
    for (const char* name : {"btRadio", "btRadio7", "btRadioAB", "btRadio+1", "btRadio 1"}) {
        EXPECT_EQ(TPresetButtons::PresetOfButtonName(name), 0) << name;
    }
}

TEST_F(PresetButtonsTest, EveryButtonShowsItsPresetDarkWithItsHint) {
    EXPECT_EQ(Glyph(3), "BT2OFF"); // current, but not lit at the start
    EXPECT_EQ(Hint(3), "087.500 - Radio One");
    EXPECT_EQ(Glyph(7), "BT0OFF");
    EXPECT_EQ(Hint(7), "000.531"); // a blank name leaves the frequency alone
    EXPECT_EQ(Glyph(100), "BT2OFF");
    EXPECT_EQ(Glyph(50), "BT4OFF");
    EXPECT_TRUE(Hint(50).isEmpty());

    // The lamp is drawn inside the button beside its digits.
    const QImage image = buttons.grab().toImage();
    const QRect button = buttons.Button(3)->geometry();
    // The grid is painted into an image so that the lamp's pixels can be counted.
    int lamp = 0;
    for (int y = button.top(); y <= button.bottom(); ++y) {
        for (int x = button.left(); x <= button.right(); ++x) {
            lamp += image.pixelColor(x, y) == QColor(40, 60, 7) ? 1 : 0;
        }
    }
    // All 160 pixels of the 10 by 16 BT2OFF block, coloured (40, 60, 7), lie inside button 3, so
    // the whole glyph is drawn within the button.
    EXPECT_EQ(lamp, 10 * 16);
}

TEST_F(PresetButtonsTest, StoringMakesThePresetCurrentAndLit) {
    tFavorite station = Preset("Jazz", 0.999, bAM);
    // Store sets Used and Active itself, whatever the station passed in carries.
    station.Used = false;
    buttons.Store(7, station);
    EXPECT_EQ(current, 7);
    EXPECT_TRUE(table[7].Used);
    EXPECT_TRUE(table[7].Active);
    EXPECT_EQ(table[7].Name, "Jazz");
    EXPECT_EQ(table[7].Band, bAM);
    EXPECT_EQ(Glyph(7), "BT0ON");
    EXPECT_EQ(Hint(7), "000.999 - Jazz");
    // The previously current preset loses its Active flag and its lamp.
    EXPECT_FALSE(table[3].Active);
    EXPECT_EQ(Glyph(3), "BT2OFF");

    buttons.Store(100, Preset("Other", 90.0, bFM));
    EXPECT_EQ(Glyph(7), "BT0OFF");
    EXPECT_EQ(Glyph(100), "BT2ON");
    EXPECT_EQ(current, 100);
}

TEST_F(PresetButtonsTest, ClearIsOfferedForUsedPresetsAndEmptiesOne) {
    OpenMenu(50);
    // Clear needs a used preset, while Clear all is offered even from an empty one.
    EXPECT_FALSE(buttons.iClear->isEnabled());
    EXPECT_TRUE(buttons.iClearAll->isEnabled());

    OpenMenu(100);
    EXPECT_TRUE(buttons.iClear->isEnabled());
    buttons.iClear->trigger();
    EXPECT_FALSE(table[100].Used);
    EXPECT_TRUE(table[100].Name.isEmpty());
    EXPECT_EQ(table[100].Frequency, 0);
    // The band is kept while the name and frequency are emptied.
    EXPECT_EQ(table[100].Band, bFM);
    EXPECT_EQ(Glyph(100), "BT4OFF");
    EXPECT_TRUE(Hint(100).isEmpty());
    EXPECT_EQ(current, 3); // another preset was current

    OpenMenu(3);
    buttons.iClear->trigger();
    // Clearing the current preset leaves no preset current.
    EXPECT_EQ(current, 0);
    EXPECT_TRUE(table[3].Active); // the flag is left to whoever selects next
}

TEST_F(PresetButtonsTest, ClearAllAsksAndLeavesTheCardsStartStationEverywhere) {
    ScriptedMessages messages;
    // The first question is answered No, and the table keeps preset 3.
    messages.Answer(mbNo);
    buttons.iClearAll->trigger();
    ASSERT_EQ(messages.requests.size(), 1);
    EXPECT_EQ(messages.requests[0].caption, "Clear all favorites");
    EXPECT_EQ(messages.requests[0].text, "Are you sure ?");
    EXPECT_EQ(messages.requests[0].icon, MsgIcon::Error);
    EXPECT_EQ(messages.requests[0].buttons, mbYes | mbNo);
    EXPECT_TRUE(table[3].Used);

    // The card decides the start station that every preset gets: FM at 87.0 when the card has it,
    // even alongside Japanese FM; otherwise Japanese FM at 76.0; otherwise AM at 0.531.
    struct Case {
        bool hasFM, japanese;
        tBand band;
        double f;
    } cases[] = {{true, true, bFM, 87.0}, {false, true, bFM, 76.0}, {false, false, bAM, 0.531}};
    for (const Case& c : cases) {
        table[3] = Preset("Radio One", 87.5, bFM);
        table[3].Active = true;
        tDevCap cap;
        cap.HasFM = c.hasFM;
        cap.HasJapaneseFM = c.japanese;
        buttons.SetCard(cap);
        messages.Answer(mbYes);
        buttons.iClearAll->trigger();
        for (int n = 1; n <= kPresetCount; ++n) {
            EXPECT_FALSE(table[n].Used) << n;
            EXPECT_TRUE(table[n].Name.isEmpty()) << n;
            EXPECT_EQ(table[n].Band, c.band) << n;
            EXPECT_EQ(table[n].Frequency, c.f) << n;
            EXPECT_EQ(Glyph(n), "BT4OFF") << n;
            EXPECT_TRUE(Hint(n).isEmpty()) << n;
        }
        // Clear all keeps preset 3's Active flag and the current number, unlike a single Clear of
        // the current preset.
        EXPECT_TRUE(table[3].Active);
        EXPECT_EQ(current, 3);
    }
}

TEST_F(PresetButtonsTest, NothingIsClearedWhileBusy) {
    ScriptedMessages messages(mbYes);
    // While Busy answers true, neither action changes anything or asks a question, even though an
    // answer of Yes is ready.
    buttons.Busy = [] { return true; };
    OpenMenu(3);
    buttons.iClear->trigger();
    buttons.iClearAll->trigger();
    EXPECT_TRUE(table[3].Used);
    EXPECT_TRUE(messages.requests.isEmpty());
}

TEST_F(PresetButtonsTest, ADropStoresWhatTheRuleAnswers) {
    QMimeData data;
    data.setText(QStringLiteral("station"));
    std::vector<int> asked;
    // The rule is asked with the button's number and the dragged data, and the preset it returns
    // is what gets stored.
    buttons.CanDrop = [&asked](int n, const QMimeData& d) -> std::optional<tFavorite> {
        asked.push_back(n);
        if (n == 12 || d.text() != QLatin1String("station")) {
            return std::nullopt;
        }
        return Preset("Dropped", 95.0, bFM);
    };
    const QPoint inside(5, 5);

    const DragResult refused = DragOver(buttons.Button(12), inside, &data);
    EXPECT_FALSE(refused.accepted);
    EXPECT_FALSE(table[12].Used);

    // A last argument of false moves over the button without dropping; the rule still accepts, but
    // nothing is stored.
    const DragResult passing = DragOver(buttons.Button(20), inside, &data, false);
    EXPECT_TRUE(passing.accepted);
    EXPECT_FALSE(table[20].Used); // moving over a button stores nothing

    const DragResult dropped = DragOver(buttons.Button(20), inside, &data);
    EXPECT_TRUE(dropped.dropped);
    EXPECT_EQ(table[20].Name, "Dropped");
    EXPECT_EQ(current, 20);
    EXPECT_EQ(Glyph(20), "BT2ON");
    EXPECT_EQ(asked.front(), 12);
    EXPECT_EQ(asked.back(), 20);

    // Without a rule, no drop is accepted.
    buttons.CanDrop = nullptr;
    EXPECT_FALSE(DragOver(buttons.Button(30), inside, &data).accepted);
}

TEST(PresetButtonsHelpers, StationStoredComparesFrequencyTextAndBandOfUsedPresets) {
    ScopedLocaleSeparators point(QChar('.'));
    tFavorites table = EmptyFavorites();
    table[4] = Preset("A", 87.5, bFM);
    table[5] = Preset("B", 0.999, bAM);
    table[5].Used = false;
    // Frequencies compare as text with three decimals: 87.5004 rounds to the stored 87.500, while
    // 87.5006 rounds to 87.501.
    EXPECT_TRUE(TPresetButtons::StationStored(table, 87.5004, bFM));
    EXPECT_FALSE(TPresetButtons::StationStored(table, 87.5006, bFM));
    EXPECT_FALSE(TPresetButtons::StationStored(table, 87.5, bAM));
    EXPECT_FALSE(TPresetButtons::StationStored(table, 0.999, bAM)); // not used
}

TEST(PresetButtonsHelpers, NamesAreCutToWhatAPresetHolds) {
    EXPECT_EQ(TPresetButtons::PresetNameOf("Short"), "Short");
    // Names are cut to 40 code units.
    EXPECT_EQ(TPresetButtons::PresetNameOf(QString(45, QChar('x'))), QString(40, QChar('x')));
    // A character of two code units at the cut is left out whole.
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E");
    // Placed after 39 units, the pair would take units 40 and 41, so it is dropped along with
    // everything after it. One place earlier it ends exactly at 40 and stays.
    EXPECT_EQ(TPresetButtons::PresetNameOf(QString(39, QChar('a')) + clef + "b"),
              QString(39, QChar('a')));
    EXPECT_EQ(TPresetButtons::PresetNameOf(QString(38, QChar('a')) + clef + "b"),
              QString(38, QChar('a')) + clef);
}

// A station dialog makes its buttons at every open and drops them at its close. Set after set,
// painted and changed, the buttons show the glyph table's own pictures, one per glyph, and the
// toolkit's pixmap cache takes nothing new after the first set.
TEST(PresetButtonsPictures, SetAfterSetPaintsOnePicturePerGlyph) {
    ScopedLocaleSeparators point{QChar('.')};
    tFavorites table = EmptyFavorites();
    table[3] = Preset("Radio One", 87.5, bFM);
    table[7] = Preset("Talk", 0.999, bAM);
    std::uint8_t current = 0;
    QPixmapCache::clear();
    // Pixmap cache keys, where equal keys mean the same picture.
    QSet<qint64> pictures;
    QSet<QString> glyphs;
    int settled = 0;
    for (int open = 0; open < 10; ++open) {
        // GlyphIcon, the real glyph table, takes the fake one's place.
        TPresetButtons buttons(table, current, GlyphIcon);
        buttons.ShowAll();
        buttons.grab();
        buttons.Store(7, table[7]);
        buttons.Store(3, table[3]); // 7 dark again, 3 lit
        buttons.grab();
        for (int n = 1; n <= kPresetCount; ++n) {
            const QToolButton* b = buttons.Button(n);
            pictures.insert(b->icon().pixmap(b->iconSize()).cacheKey());
            glyphs.insert(b->property("Glyph").toString());
        }
        // The cache cost is taken after the second set, once the first set has filled the cache;
        // later sets must not add to it.
        if (open == 1) {
            settled = PixmapCacheCost();
        }
    }
    EXPECT_EQ(glyphs.size(), 3); // the lit FM preset, the dark AM one, the empty ones
    // One cache key per glyph name means that every button with the same glyph, in every set,
    // shares one picture.
    EXPECT_EQ(pictures.size(), glyphs.size());
    EXPECT_EQ(PixmapCacheCost(), settled) << "pictures in the pixmap cache";
}
