// Display modes, always on top, colours, and the glyphs of the buttons and indicators.
#include "controls/Display.h"
#include "controls/Glyphs.h"
#include "mainwindow/MainWindow.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "tunerdata/TunerTypes.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>

using namespace veltora;
using namespace veltora::test;

namespace {

// The command's key typed on the window, as the key table dispatches it.
void TypeKey(tdMain& w, TKeyCommand command) {
    // KeyboardCommands holds one character per command, and KeyCommandPos is 1-based; subtracting
    // 1 takes the character at that index and hands it to KeyPress as the window's own key.
    w.KeyPress(&w, w.KeyboardCommands.mid(KeyCommandPos(command) - 1, 1));
}

using MainWindowDisplayTest = MainWindowFixture;

// The lit colour of a colour set: its display colour index, looked up in the palette.
QColor Lit(int set) {
    return PaletteQColor(DisplayColorIndex(set));
}
// The unlit colour: the dimmed index of the same display colour.
QColor Dim(int set) {
    return PaletteQColor(DimColorIndex(DisplayColorIndex(set)));
}

void SaveShot(QWidget& w, const QString& name) {
    // Screenshots are saved only when VELTORA_SCREENSHOT_DIR is set; each one is written as
    // <name>.png in that directory.
    const QByteArray dir = qgetenv("VELTORA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        w.grab().save(QString::fromLocal8Bit(dir) + QChar('/') + name + QStringLiteral(".png"));
    }
}

QAction* Item(const tdMain& w, const char* name) {
    return w.findChild<QAction*>(QLatin1String(name));
}

// The user sees the control: shown, inside the client area, and on top at its centre.
bool Seen(const tdMain& w, const QWidget* control) {
    if (!control->isVisibleTo(&w)) {
        return false;
    }
    const QPoint centre = control->mapTo(w.Client, control->rect().center());
    if (!w.Client->rect().contains(centre)) {
        return false;
    }
    // childAt returns the topmost widget at the point, which may be a child of the control.
    // Walking up its parents accepts that case.
    for (QWidget* at = w.Client->childAt(centre); at != nullptr; at = at->parentWidget()) {
        if (at == control) {
            return true;
        }
    }
    return false;
}

// Counts the events of one type that reach any of the window's widgets.
class EventCounter : public QObject {
public:
    // Filters the root and only the children present now; widgets created later are not counted.
    EventCounter(QWidget* root, QEvent::Type type)
        : type_(type) {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>()) {
            child->installEventFilter(this);
        }
    }
    // Unwatched objects read as 0 without adding an entry to the map.
    int Of(const QObject* o) const { return counts_.count(o) ? counts_.at(o) : 0; }
    int Total() const {
        int n = 0;
        for (const auto& [o, c] : counts_) {
            n += c;
        }
        return n;
    }
    void Reset() { counts_.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == type_) {
            ++counts_[watched];
        }
        // Returning false lets every event go on to its widget, so counting changes nothing.
        return false;
    }

private:
    QEvent::Type type_;
    std::map<const QObject*, int> counts_;
};

// One row per display mode: the control that selects it, the client size, which groups show, and
// the places of the volume group and buttons.
struct ModeCase {
    int mode;
    const char* item; // chosen through this menu item; null: through the mode's key
    TKeyCommand key;
    QSize client;
    // Whether the tuner, presets and volume groups and the button block are seen in this mode.
    bool tuner, presets, volume, buttons;
    QRect volumeGroup; // checked when the group shows
    int volumeSlider;  // its width
    QPoint mixer;      // btMixer
    QPoint muteButton; // btMute's place when the buttons show
    const char* caption;
};

// Rows are in table order, not mode order: mode 0 is the last row, index 5.
const ModeCase kModes[] = {
    {1, "msMinimal", cmMinimal, {301, 74}, false, false, false, false, {}, 0, {}, {}, "Display"},
    {2,
     "tsmMinTuner",
     cmMinimalTuner,
     {615, 73},
     true,
     false,
     false,
     false,
     {},
     0,
     {},
     {},
     "Display + tuner"},
    {3,
     nullptr,
     cmMinimalFavs,
     {300, 121},
     false,
     true,
     false,
     false,
     {},
     0,
     {},
     {},
     "Display + presets"},
    {4,
     "msMinVolBtn",
     cmMinimalVolBtn,
     {301, 121},
     false,
     false,
     true,
     true,
     {0, 73, 119, 47},
     75,
     {80, 19},
     {121, 78},
     "Display + volume + buttons"},
    {5,
     nullptr,
     cmMinimalVolBtnPre,
     {301, 169},
     false,
     true,
     true,
     true,
     {0, 121, 119, 47},
     75,
     {80, 19},
     {121, 126},
     "Display + volume + buttons + presets"},
    {0,
     "tsmComplete",
     cmComplete,
     {615, 121},
     true,
     true,
     true,
     true,
     {301, 73, 133, 47},
     85,
     {90, 19},
     {436, 78},
     "Complete"},
};

} // namespace

// Each mode from a menu or its key, one after the other and back to the complete window: the
// groups and buttons a user sees, the client size, the places copied from the template, and
// the check marks of both menus.
TEST_F(MainWindowDisplayTest, EachModeShowsItsControlsAtItsClientSize) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 98.5);
    w->show();
    // Indexed by mode number. With the "ms" or "tsm" prefix, each stem names the mode's item in
    // the main menu or the tray menu.
    const char* modeItems[] = {"Complete",   "Minimal",   "MinTuner",
                               "MinPresets", "MinVolBtn", "MinVolBtnPre"};
    // Modes 1, 2, 3, 4, 3, 5, 0, 4, 0: each from another, 4 -> 3 leaving the buttons under
    // the presets and 4 -> 0 moving the volume group back.
    const int order[] = {0, 1, 2, 3, 2, 4, 5, 3, 5};
    for (const int index : order) {
        const ModeCase& c = kModes[index];
        // Modes 3 and 5 have no item in the table, so they are chosen by their key.
        if (c.item != nullptr) {
            Item(*w, c.item)->trigger();
        } else {
            TypeKey(*w, c.key);
        }
        // Lets the layout and resize events land before sizes are read.
        QApplication::processEvents();
        const std::string name = "mode " + std::to_string(c.mode);
        EXPECT_EQ(w->DisplayType, c.mode) << name;
        EXPECT_EQ(w->Client->size(), c.client) << name;
        // The client always sits just under the menu bar, and the window is exactly the client
        // plus the menu bar's height.
        EXPECT_EQ(w->Client->geometry().topLeft(), QPoint(0, w->menuBar()->height())) << name;
        EXPECT_EQ(w->size(), QSize(c.client.width(), c.client.height() + w->menuBar()->height()))
            << name;
        EXPECT_EQ(Seen(*w, w->Panel), true) << name;
        // The display panel keeps the same place in every mode.
        EXPECT_EQ(w->Panel->geometry(), QRect(0, 4, 300, 69)) << name;
        EXPECT_EQ(Seen(*w, w->gpTuner), c.tuner) << name;
        EXPECT_EQ(Seen(*w, w->gpPresets), c.presets) << name;
        EXPECT_EQ(Seen(*w, w->gpVolume), c.volume) << name;
        EXPECT_EQ(w->gpVolume->isEnabled(), c.volume) << name;
        // These buttons are enabled only in the modes where they are seen.
        for (QToolButton* b : {w->btMute, w->btAlarm, w->btSleep, w->btProg, w->OnOff}) {
            EXPECT_EQ(Seen(*w, b), c.buttons) << name << " " << b->objectName().toStdString();
            EXPECT_EQ(b->isEnabled(), c.buttons) << name << " " << b->objectName().toStdString();
        }
        // Moved, never hidden: without the buttons they lie outside or under the presets.
        for (QToolButton* b : {w->btClr, w->btMem, w->btStr}) {
            EXPECT_FALSE(b->isHidden()) << name;
            EXPECT_EQ(Seen(*w, b), c.buttons) << name << " " << b->objectName().toStdString();
        }
        if (c.volume) {
            EXPECT_EQ(w->gpVolume->geometry(), c.volumeGroup) << name;
            EXPECT_EQ(w->sVolume->geometry().topLeft(), QPoint(3, 15)) << name;
            EXPECT_EQ(w->sVolume->width(), c.volumeSlider) << name;
            EXPECT_EQ(w->btMixer->pos(), c.mixer) << name;
        }
        if (c.buttons) {
            const QPoint m = c.muteButton;
            EXPECT_EQ(w->btMute->pos(), m) << name;
            // The buttons form a grid: 135 px across and 21 px down from btMute.
            EXPECT_EQ(w->btProg->pos(), m + QPoint(135, 0)) << name;
            EXPECT_EQ(w->btClr->pos(), m + QPoint(0, 21)) << name;
            EXPECT_EQ(w->OnOff->pos(), m + QPoint(135, 21)) << name;
        }
        if (c.presets) {
            EXPECT_EQ(w->gpPresets->pos(), QPoint(0, 73)) << name;
        }
        if (c.tuner) {
            EXPECT_EQ(w->gpTuner->pos(), QPoint(301, -2)) << name;
        }
        // In each menu, exactly one mode item is checked: the current one.
        for (int m = 0; m < 6; ++m) {
            const QByteArray item(modeItems[m]);
            EXPECT_EQ(Item(*w, ("ms" + item).constData())->isChecked(), m == c.mode) << name;
            EXPECT_EQ(Item(*w, ("tsm" + item).constData())->isChecked(), m == c.mode) << name;
        }
        const QByteArray stem(modeItems[c.mode]);
        EXPECT_EQ(Item(*w, ("ms" + stem).constData())->text(), c.caption);
        EXPECT_EQ(Item(*w, ("tsm" + stem).constData())->text(), c.caption);
        SaveShot(*w, QStringLiteral("mode-%1").arg(c.mode));
    }
}

// The stored mode applies at start; a mode outside 0..5 lays nothing out.
TEST_F(MainWindowDisplayTest, TheStoredModeAppliesAtStartAndABadOneChangesNothing) {
    // DisplayType=4 from the ini gives the 301 by 121 layout at start.
    auto w = Make(mRadioTrack, QStringLiteral("[DisplayMode]\nDisplayType=4\n"));
    EXPECT_EQ(w->Client->size(), QSize(301, 121));
    EXPECT_TRUE(Item(*w, "tsmMinVolBtn")->isChecked());
    // Mode 6 is outside 0..5, so ApplyDisplayMode leaves the client size and the volume group
    // where they were.
    w->DisplayType = 6;
    w->ApplyDisplayMode();
    EXPECT_EQ(w->Client->size(), QSize(301, 121));
    EXPECT_EQ(w->gpVolume->pos(), QPoint(0, 73));
}

// A switch shows the window once, in its new layout: nothing is painted while the controls
// move, each control moves once and the window is resized once.
TEST_F(MainWindowDisplayTest, ASwitchLaysTheWindowOutInOneStep) {
    auto w = Make(mRadioTrack);
    w->show();
    QApplication::processEvents();
    // Counters are installed after the first show and its events, so they see only the switch.
    EventCounter paints(w.get(), QEvent::Paint);
    EventCounter moves(w.get(), QEvent::Move);
    EventCounter resizes(w.get(), QEvent::Resize);
    w->Display_MinVolBtn();
    // No paint arrives before the event loop runs, so the moves and resize are not shown step by
    // step.
    EXPECT_EQ(paints.Total(), 0);
    QApplication::processEvents();
    EXPECT_EQ(resizes.Of(w.get()), 1);
    EXPECT_GT(paints.Of(w->gpVolume), 0);
    for (QWidget* moved : std::initializer_list<QWidget*>{w->gpVolume, w->btMute, w->OnOff}) {
        EXPECT_EQ(moves.Of(moved), 1) << moved->objectName().toStdString();
    }
}

TEST_F(MainWindowDisplayTest, AlwaysOnTopTogglesAndKeepsThePlaceAndSize) {
    // The stored place gives a known geometry to compare against after each toggle.
    auto w = Make(mRadioTrack, QStringLiteral("[WinPos]\nX=120\nY=85\n"));
    w->show();
    QApplication::processEvents();
    const QRect before = w->geometry();
    // The first trigger turns it on and the second off. Both menus' checks follow, and the window
    // keeps its geometry and stays visible.
    for (const bool onTop : {true, false}) {
        w->findChild<QAction*>(QStringLiteral("tsmAlwaysOnTop"))->trigger();
        QApplication::processEvents();
        EXPECT_EQ(w->AlwaysOnTop, onTop);
        EXPECT_EQ(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_EQ(Item(*w, "msAlwaysOnTop")->isChecked(), onTop);
        EXPECT_EQ(Item(*w, "tsmAlwaysOnTop")->isChecked(), onTop);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->geometry(), before);
    }
    // Hidden in the tray, the window stays hidden.
    w->hide();
    // The flag is off after the loop, so the key turns it on while the hidden window stays hidden.
    TypeKey(*w, cmOnTop);
    EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(w->isVisible());
}

// Every kind of picture in every colour set: its size, its lit and unlit colours, drawn on
// black (the indicators) or on the button face (the lamps).
TEST_F(MainWindowDisplayTest, GlyphsOfEveryColourSet) {
    struct Kind {
        const char* name;
        QSize size;
        // A pixel that must carry the symbol's colour, lit or unlit.
        QPoint ink; // a pixel of the symbol
    } const kinds[] = {
        {"ALARM", {11, 11}, {5, 5}},
        {"SLEEP", {11, 11}, {1, 5}},
        {"RADIO", {11, 11}, {3, 4}},
        {"PROG", {26, 11}, {1, 2}},
    };
    // Colour sets 0 to 7; "BT8ON" below shows that 8 names no bitmap.
    for (int set = 0; set < 8; ++set) {
        const QImage on = GlyphBitmap(QStringLiteral("BT%1ON").arg(set));
        const QImage off = GlyphBitmap(QStringLiteral("BT%1OFF").arg(set));
        ASSERT_EQ(on.size(), QSize(10, 16));
        ASSERT_EQ(off.size(), QSize(10, 16));
        EXPECT_EQ(on.pixelColor(5, 8), Lit(set)) << set;
        // Set 0's unlit lamp is plain black; every other set uses its dim colour.
        EXPECT_EQ(off.pixelColor(5, 8), set == 0 ? QColor(Qt::black) : Dim(set)) << set;
        EXPECT_EQ(on.pixelColor(0, 0).alpha(), 0) << "the lamp sits on the button face";
        for (const Kind& k : kinds) {
            for (const bool lit : {true, false}) {
                const QString name =
                    QStringLiteral("%1%2%3").arg(k.name).arg(set).arg(lit ? "ON" : "OFF");
                const QImage img = GlyphBitmap(name);
                ASSERT_EQ(img.size(), k.size) << name.toStdString();
                EXPECT_EQ(img.pixelColor(k.ink), lit ? Lit(set) : Dim(set)) << name.toStdString();
                // The bottom-left pixel is black, the background the indicators are drawn on.
                EXPECT_EQ(img.pixelColor(0, img.height() - 1), QColor(Qt::black))
                    << name.toStdString();
            }
        }
        const QImage left = GlyphBitmap(QStringLiteral("SCAN%1L").arg(set));
        const QImage right = GlyphBitmap(QStringLiteral("SCAN%1R").arg(set));
        ASSERT_EQ(left.size(), QSize(16, 11));
        // The right scan arrow is the left one mirrored horizontally.
        EXPECT_EQ(right, left.mirrored(true, false));
        EXPECT_EQ(left.pixelColor(3, 5), Lit(set));
    }
    // Names with a set out of range, a wrong or missing suffix, a negative number or lower case
    // all give a null image.
    for (const char* bad : {"BT8ON", "ALARM5", "SCAN3ON", "PROG0L", "RADIO-1ON", "bt1on"}) {
        EXPECT_TRUE(GlyphBitmap(QString::fromLatin1(bad)).isNull()) << bad;
    }
}

// The colours of the settings reach the readout, the panel and its texts, and the indicators
// take the panel colour exactly where they are black.
TEST_F(MainWindowDisplayTest, ColoursReachTheReadoutAndOnlyTheBlackOfTheIndicators) {
    // A card whose mute state the start leaves settled: the volume set on the card itself.
    auto w = Make(mRadioTrack, QStringLiteral("ColorPanel=4\nForeground=14\nBackground=6\n"
                                              "ColorText=3\nColorFlag=2\nColorGenericButton=5\n"
                                              "VolumeLine=1\n[Audio]\nVolume=128\n"));
    // With these settings the test expects navy as both the digits' background and their
    // PenOnColor.
    const QColor navy(0x00, 0x00, 0x80);
    for (TDisplay* d : w->Dig) {
        EXPECT_EQ(d->BackColor(), navy);
        EXPECT_EQ(d->PenOnColor(), navy);
        EXPECT_EQ(d->OnColor(), QColor(0x00, 0xFF, 0xFF));  // aqua
        EXPECT_EQ(d->OffColor(), QColor(0x00, 0x80, 0x80)); // teal
    }
    EXPECT_EQ(w->Panel->palette().color(QPalette::Window), navy);
    EXPECT_EQ(w->Point->palette().color(QPalette::Window), QColor(0x00, 0xFF, 0xFF));
    EXPECT_EQ(w->HZ->palette().color(QPalette::WindowText), Lit(3));
    // Generic buttons take their lamp set from ColorGenericButton, here 5.
    EXPECT_EQ(w->btStr->property("Glyph").toString(), "BT5OFF");
    const struct {
        QLabel* indicator;
        const char* glyph;
    } indicators[] = {{w->icAlarmOnOff, "ALARM2OFF"},
                      {w->icSleepOnOff, "SLEEP2OFF"},
                      {w->icProgOnOff, "PROG2OFF"}};
    for (const auto& i : indicators) {
        EXPECT_EQ(i.indicator->property("Glyph").toString(), i.glyph);
        const QImage shown = i.indicator->pixmap().toImage();
        const QImage drawn = GlyphBitmap(QString::fromLatin1(i.glyph));
        ASSERT_EQ(shown.size(), drawn.size());
        int recoloured = 0;
        // Compares the shown pixmap with the raw glyph pixel by pixel. Black pixels must become
        // navy and every other pixel must stay as drawn; at least one black pixel has to exist for
        // the check to mean anything.
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const bool black = drawn.pixelColor(x, y) == QColor(Qt::black);
                recoloured += black ? 1 : 0;
                EXPECT_EQ(shown.pixelColor(x, y), black ? navy : drawn.pixelColor(x, y))
                    << i.glyph << " at " << x << "," << y;
            }
        }
        EXPECT_GT(recoloured, 0);
    }

    // Nothing changed: nothing is painted again. One colour changed: each digit once.
    w->show();
    QApplication::processEvents();
    EventCounter paints(w.get(), QEvent::Paint);
    // Applying unchanged colours must not schedule any repaint.
    w->ApplyColors();
    QApplication::processEvents();
    EXPECT_EQ(paints.Total(), 0);
    w->Foreground = 12;
    w->ApplyColors();
    // A changed colour paints nothing until the event loop runs, and then each digit paints
    // exactly once.
    EXPECT_EQ(paints.Total(), 0) << "painted on the way to the new colours";
    QApplication::processEvents();
    for (TDisplay* d : w->Dig) {
        EXPECT_EQ(d->OnColor(), QColor(0x00, 0x00, 0xFF)); // blue
        EXPECT_EQ(paints.Of(d), 1);
    }
    SaveShot(*w, QStringLiteral("colours-navy-blue"));
}

TEST_F(MainWindowDisplayTest, DigitStyleAndSegmentWidthByTheStyleSetting) {
    const struct {
        int style;
        TDigitStyle digits;
        int width;
    } cases[] = {{0, ds16Seg, 3}, {1, ds5x7Bulb, 6}, {2, ds5x7Dot, 6}, {3, ds7Seg, 4}};
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 101.3);
    w->show();
    for (const auto& c : cases) {
        w->Style = static_cast<std::uint8_t>(c.style);
        w->ApplyColors();
        for (TDisplay* d : w->Dig) {
            EXPECT_EQ(d->DigitStyle(), c.digits) << c.style;
            EXPECT_EQ(d->SegWidth(), c.width) << c.style;
        }
        if (c.style == 0) {
            // Only for style 0 are other colours applied, for a screenshot; ColorPanel goes back
            // to 0 afterwards.
            w->ColorPanel = 1;
            w->Foreground = 11;
            w->Background = 3;
            w->ColorText = 5;
            w->ColorFlag = 0;
            w->ColorGenericButton = 2;
            w->ApplyColors();
            w->RefreshButtonGlyphs(true); // as after the settings dialog
            SaveShot(*w, QStringLiteral("colours-maroon-16seg"));
            w->ColorPanel = 0;
        }
    }
    // Style 9 is unknown, so the digits keep style 3's look: ds7Seg with width 4.
    w->Style = 9; // no such style: the digits stay as they are
    w->ApplyColors();
    EXPECT_EQ(w->Dig[0]->DigitStyle(), ds7Seg);
    EXPECT_EQ(w->Dig[0]->SegWidth(), 4);
}

// Colour indices that name no colour or bitmap fall back to the defaults, in the settings too.
TEST_F(MainWindowDisplayTest, DamagedColourIndicesFallBackToTheDefaults) {
    // Bad values are replaced already while the ini is read: ColorPanel becomes 0 and ColorFlag
    // becomes 5.
    auto w = Make(mRadioTrack, QStringLiteral("ColorPanel=99\nColorFlag=-3\n"));
    EXPECT_EQ(w->ColorPanel, 0);
    EXPECT_EQ(w->ColorFlag, 5);
    w->ColorPanel = 16;
    w->Foreground = 200;
    w->ColorText = 8;
    w->ColorGenericButton = 9;
    w->ColorFlag = 255;
    w->ColorFavAssButtonFM = 12;
    // ApplyColors puts every bad index back to its default, and the glyph names are built from the
    // corrected values, such as BT4OFF and ALARM5OFF.
    w->ApplyColors();
    EXPECT_EQ(w->ColorPanel, 0);
    EXPECT_EQ(w->Foreground, 10);
    EXPECT_EQ(w->ColorText, 7);
    EXPECT_EQ(w->ColorGenericButton, 4);
    EXPECT_EQ(w->ColorFlag, 5);
    EXPECT_EQ(w->ColorFavAssButtonFM, 2);
    EXPECT_EQ(w->Panel->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(w->btMem->property("Glyph").toString(), "BT4OFF");
    EXPECT_FALSE(w->btMem->icon().isNull());
    EXPECT_EQ(w->icAlarmOnOff->property("Glyph").toString(), "ALARM5OFF");
}

// The lamps, indicators and check marks follow the alarm, sleep, programming, memory, clear
// and stereo states.
TEST_F(MainWindowDisplayTest, LampsIndicatorsAndChecksFollowTheStates) {
    // Lamps take set 3 from ColorGenericButton; the alarm, sleep and programming indicators take
    // set 6 from ColorFlag.
    auto w = Make(mRadioTrack, QStringLiteral("ColorGenericButton=3\nColorFlag=6\n"));
    w->AlarmOn = true;
    w->RefreshButtonGlyphs(true);
    EXPECT_EQ(w->btAlarm->property("Glyph").toString(), "BT3ON");
    w->AlarmOn = false;
    w->RefreshAlarm();
    EXPECT_EQ(w->btAlarm->property("Glyph").toString(), "BT3OFF");
    w->AlarmOn = true;
    w->RefreshAlarm();
    EXPECT_EQ(w->icAlarmOnOff->property("Glyph").toString(), "ALARM6ON");
    EXPECT_TRUE(Item(*w, "msAlarm")->isChecked());
    EXPECT_TRUE(Item(*w, "tsmAlarm")->isChecked());

    w->SleepOn = true;
    w->RefreshSleep();
    EXPECT_EQ(w->btSleep->property("Glyph").toString(), "BT3ON");
    EXPECT_EQ(w->icSleepOnOff->property("Glyph").toString(), "SLEEP6ON");
    EXPECT_TRUE(Item(*w, "tsmSleep")->isChecked());

    // Programming mode disables the sleep and alarm buttons, but their menu items stay enabled.
    w->ScriptOn = true;
    w->RefreshScriptMode();
    EXPECT_EQ(w->icProgOnOff->property("Glyph").toString(), "PROG6ON");
    EXPECT_TRUE(Item(*w, "msScripting")->isChecked());
    EXPECT_FALSE(w->btSleep->isEnabled());
    EXPECT_FALSE(w->btAlarm->isEnabled());
    EXPECT_TRUE(Item(*w, "msSleep")->isEnabled());
    EXPECT_TRUE(Item(*w, "tsmAlarm")->isEnabled());
    // Another layout keeps them disabled while the programming mode is on.
    w->Display_MinVolBtn();
    EXPECT_TRUE(w->btProg->isEnabled());
    EXPECT_FALSE(w->btSleep->isEnabled());
    w->ScriptOn = false;
    w->RefreshScriptMode();
    EXPECT_TRUE(w->btAlarm->isEnabled());
    EXPECT_FALSE(Item(*w, "tsmScripting")->isChecked());

    // Each lamp is given by its state member, its button and its refresh method, all driven
    // through pointers to members.
    const struct {
        bool tdMain::*state;
        QToolButton* button;
        void (tdMain::*refresh)();
    } lamps[] = {{&tdMain::MemoryMode, w->btMem, &tdMain::RefreshMemButton},
                 {&tdMain::ClearMode, w->btClr, &tdMain::RefreshClrButton},
                 {&tdMain::StereoOn, w->btStr, &tdMain::RefreshStrButton}};
    for (const auto& l : lamps) {
        for (const bool on : {true, false}) {
            (*w).*l.state = on;
            ((*w).*l.refresh)();
            EXPECT_EQ(l.button->property("Glyph").toString(), on ? "BT3ON" : "BT3OFF")
                << l.button->objectName().toStdString();
        }
    }
    EXPECT_EQ(w->OnOff->property("Glyph").toString(), "BT3OFF");

    // The preset row: every button by its preset, the current one lit.
    w->Favorites[12] = {QStringLiteral("A"), 98.5, bFM, false, true};
    w->Favorites[15] = {QStringLiteral("B"), 0.999, bAM, false, true};
    w->PresetRow = 2;
    w->CurrentPreset = 12;
    w->RefreshButtonGlyphs(true);
    EXPECT_EQ(w->btRadio[1]->property("Glyph").toString(), "BT2ON");
    EXPECT_EQ(w->btRadio[4]->property("Glyph").toString(), "BT0OFF");
    EXPECT_EQ(w->btRadio[0]->property("Glyph").toString(), "BT4OFF");
}

// A click on a checkable item flips its check before the command runs; after the command,
// refused or not, every checkable item of both menus shows the window's state.
TEST_F(MainWindowDisplayTest, EveryCheckMarkShowsTheWindowsStateAfterAClick) {
    // Maps each menu stem to the window state its check must show.
    const auto expectChecksShowState = [](const tdMain& w, const std::string& what) {
        const std::map<std::string, bool> states = {
            {"Alarm", w.AlarmOn},
            {"Sleep", w.SleepOn},
            {"Scripting", w.ScriptOn},
            {"Mute", w.Muted},
            {"AlwaysOnTop", w.AlwaysOnTop},
            {"Complete", w.DisplayType == 0},
            {"Minimal", w.DisplayType == 1},
            {"MinTuner", w.DisplayType == 2},
            {"MinPresets", w.DisplayType == 3},
            {"MinVolBtn", w.DisplayType == 4},
            {"MinVolBtnPre", w.DisplayType == 5},
        };
        int checkable = 0;
        for (const QAction* item : w.findChildren<QAction*>()) {
            const std::string name = item->objectName().toStdString();
            // The preset items are skipped by shape: three characters with a digit in second
            // place.
            if (!item->isCheckable() || (name.size() == 3 && std::isdigit(name[1]))) {
                continue; // the preset items ("f01", "m01") show the current preset
            }
            ++checkable;
            // Strips "tsm" from tray items and "ms" from main-menu items, leaving a stem from the
            // map.
            const std::string stem = name.substr(name[0] == 't' ? 3 : 2);
            ASSERT_TRUE(states.count(stem)) << name;
            EXPECT_EQ(item->isChecked(), states.at(stem)) << what << ": " << name;
        }
        // 22 is the 11 stems times the two menus; a missing or extra checkable item fails here.
        EXPECT_EQ(checkable, 22);
    };
    struct Case {
        const char* what;
        const char* item;
        std::function<void(tdMain&)> before;
    } const cases[] = {
        {"alarm without a preset used", "msAlarm", [](tdMain&) {}},
        {"alarm from the tray without a preset used", "tsmAlarm", [](tdMain&) {}},
        {"armed alarm during a scan", "tsmAlarm",
         [](tdMain& w) {
             w.Favorites[1] = {QStringLiteral("One"), 98.5, bFM, false, true};
             w.AlarmOn = true;
             w.RefreshAlarm();
             w.Busy = true;
         }},
        {"sleep during a scan", "msSleep", [](tdMain& w) { w.Busy = true; }},
        {"scripting during a scan", "tsmScripting", [](tdMain& w) { w.Busy = true; }},
        {"mute of a card at volume 0", "msMute", [](tdMain&) {}},
        {"the display mode shown", "tsmComplete", [](tdMain&) {}},
        {"always on top", "msAlwaysOnTop", [](tdMain&) {}},
        {"alarm dialog cancelled", "msAlarm",
         [](tdMain& w) {
             w.Favorites[1] = {QStringLiteral("One"), 98.5, bFM, false, true};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindowEnv env = EnvFor(mRadioTrack);
        // Every dialog is cancelled, so commands that need a dialog are refused after their item
        // has already flipped its check.
        env.execDialog = [](QDialog&) { return int(QDialog::Rejected); };
        WriteIni(QStringLiteral("[Configuration]\nHardware=1\nPort=1\nVolumeLine=1\n"));
        tdMain w(env);
        // Sets up the case's state, then checks the marks both before and after the click.
        c.before(w);
        expectChecksShowState(w, "before");
        Item(w, c.item)->trigger();
        expectChecksShowState(w, "after");
    }
}
