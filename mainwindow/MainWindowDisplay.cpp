// Display modes, always on top, colours, and the glyphs of buttons and indicators.
#include "mainwindow/MainWindow.h"

#include "controls/Display.h"
#include "controls/DisplayPanel.h"
#include "controls/Glyphs.h"
#include "mainwindow/DisplayTemplates.h"
#include "tunerdata/TunerTypes.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QSlider>
#include <QToolButton>

#include <array>
#include <functional>

namespace veltora {

namespace {

constexpr int kPaletteLast = 15;  // palette indices 0..15
constexpr int kColourSetLast = 7; // glyph colour sets and text colour choices 0..7

// The published handlers of the six modes, in mode order.
using ModeHandler = void (tdMain::*)();
constexpr std::array<ModeHandler, std::tuple_size_v<decltype(kDisplayTemplates)>> kModeHandlers = {
    &tdMain::Display_Complete,   &tdMain::Display_Minimal,   &tdMain::Display_MinTuner,
    &tdMain::Display_MinPresets, &tdMain::Display_MinVolBtn, &tdMain::Display_MinVolBtnPre,
};

// The items of both menus whose check mark shows one of the window's switches.
struct CheckedItems {
    bool tdMain::*state;
    const char* mainItem;
    const char* trayItem;
};
constexpr CheckedItems kCheckedItems[] = {
    {&tdMain::AlarmOn, "msAlarm", "tsmAlarm"},
    {&tdMain::SleepOn, "msSleep", "tsmSleep"},
    {&tdMain::ScriptOn, "msScripting", "tsmScripting"},
    {&tdMain::Muted, "msMute", "tsmMute"},
    {&tdMain::AlwaysOnTop, "msAlwaysOnTop", "tsmAlwaysOnTop"},
};

// Colour indices beyond their ranges can only come from a hand-edited configuration file; they
// fall back to the defaults instead of naming colours and bitmaps that do not exist, and are
// saved repaired.
void KeepColourIndicesInRange(MainSettings& s) {
    static const MainSettings defaults;
    const auto keep = [](std::uint8_t& field, std::uint8_t fallback, int last) {
        if (field > last) {
            field = fallback;
        }
    };
    keep(s.Background, defaults.Background, kPaletteLast);
    keep(s.Foreground, defaults.Foreground, kPaletteLast);
    keep(s.ColorPanel, defaults.ColorPanel, kPaletteLast);
    keep(s.ColorText, defaults.ColorText, kColourSetLast);
    keep(s.ColorGenericButton, defaults.ColorGenericButton, kColourSetLast);
    keep(s.ColorFlag, defaults.ColorFlag, kColourSetLast);
    keep(s.ColorFavAssButtonFM, defaults.ColorFavAssButtonFM, kColourSetLast);
    keep(s.ColorFavAssButtonAM, defaults.ColorFavAssButtonAM, kColourSetLast);
    keep(s.ColorFavNotAssButton, defaults.ColorFavNotAssButton, kColourSetLast);
}

// Runs the window's resize handler on its resize events.
class ResizeWatch : public QObject {
public:
    ResizeWatch(QWidget* window, std::function<void()> onResize)
        : QObject(window)
        , onResize_(std::move(onResize)) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize) {
            onResize_();
        }
        return false;
    }

private:
    std::function<void()> onResize_;
};

} // namespace

void tdMain::ConnectDisplay() {
    for (std::size_t mode = 0; mode < kDisplayTemplates.size(); ++mode) {
        for (const char* item :
             {kDisplayTemplates[mode].mainItem, kDisplayTemplates[mode].trayItem}) {
            connect(MenuItem(item), &QAction::triggered, this, kModeHandlers[mode]);
        }
    }
    for (const char* item : {"msAlwaysOnTop", "tsmAlwaysOnTop"}) {
        connect(MenuItem(item), &QAction::triggered, this, &tdMain::Display_AlwaysOnTop);
    }
    // A resize that leaves the window at its mode's size needs no new layout.
    new ResizeWatch(this, [this] {
        if (FormResizeAttached_ && size() != LaidOutSize_) {
            FormResize();
        }
    });
}

DisplayPanelFields tdMain::PanelFields() {
    return {Panel, StationNum, Station, HHMMSS,       Dig,          Point,        Sep,
            AM_FM, HZ,         Tuned,   icAlarmOnOff, icSleepOnOff, icMusicOnOff, icProgOnOff};
}

QAction* tdMain::MenuItem(const char* name) const {
    return findChild<QAction*>(QLatin1String(name));
}

void tdMain::SetDisplayMode(int mode) {
    DisplayType = mode;
    LayOutForDisplayMode();
}

void tdMain::LayOutForDisplayMode() {
    FormResizeAttached_ = false;
    ApplyDisplayMode();
    FormResizeAttached_ = true;
}

void tdMain::Display_Complete() {
    SetDisplayMode(0);
}
void tdMain::Display_Minimal() {
    SetDisplayMode(1);
}
void tdMain::Display_MinTuner() {
    SetDisplayMode(2);
}
void tdMain::Display_MinPresets() {
    SetDisplayMode(3);
}
void tdMain::Display_MinVolBtn() {
    SetDisplayMode(4);
}
void tdMain::Display_MinVolBtnPre() {
    SetDisplayMode(5);
}

void tdMain::ApplyDisplayMode() {
    if (DisplayType < 0 || DisplayType >= static_cast<int>(kDisplayTemplates.size())) {
        return;
    }
    const DisplayTemplate& t = kDisplayTemplates[static_cast<std::size_t>(DisplayType)];
    // The window is painted once, in its new layout, and never in one on the way there.
    const bool painted = isVisible() && updatesEnabled();
    if (painted) {
        setUpdatesEnabled(false);
    }

    const std::pair<QGroupBox*, bool> groups[] = {
        {gpVolume, t.volume}, {gpPresets, t.presets}, {gpTuner, t.tuner}};
    for (const auto& [group, shown] : groups) {
        group->setVisible(shown);
        group->setEnabled(shown);
    }
    for (const TemplatePlace& place : t.places) {
        QWidget* control = findChild<QWidget*>(QLatin1String(place.control));
        control->setGeometry(place.left, place.top,
                             place.width < 0 ? control->width() : place.width,
                             place.height < 0 ? control->height() : place.height);
    }
    if (t.buttonsLeft >= 0) {
        QToolButton* const rows[2][4] = {{btMute, btAlarm, btSleep, btProg},
                                         {btClr, btMem, btStr, OnOff}};
        for (int r = 0; r < 2; ++r) {
            for (int i = 0; i < 4; ++i) {
                rows[r][i]->move(t.buttonsLeft + i * kFunctionButtonPitch,
                                 t.buttonsTop + r * kFunctionRowPitch);
            }
        }
    }
    // The notice of an unusable volume group fills the group at either width.
    VcDisabled->setGeometry(gpVolume->contentsRect().adjusted(3, 12, -3, -2));

    // The templates carry the window's border and menu bar: the client area takes their size.
    Client->setFixedSize(t.client);
    LaidOutSize_ =
        QSize(t.client.width(), t.client.height() + menuBar()->heightForWidth(t.client.width()));
    // One resize: a fixed size set in two steps could grow and then shrink the window.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(LaidOutSize_);
    setFixedSize(LaidOutSize_);

    ShowFunctionButtons(t.functionButtons);
    ShowDisplayModeChecks();
    if (painted) {
        setUpdatesEnabled(true);
    }
}

void tdMain::ShowDisplayModeChecks() {
    for (std::size_t mode = 0; mode < kDisplayTemplates.size(); ++mode) {
        const bool chosen = static_cast<int>(mode) == DisplayType;
        MenuItem(kDisplayTemplates[mode].mainItem)->setChecked(chosen);
        MenuItem(kDisplayTemplates[mode].trayItem)->setChecked(chosen);
    }
}

void tdMain::ShowChecksOf(bool tdMain::*state) {
    for (const CheckedItems& items : kCheckedItems) {
        if (items.state == state) {
            MenuItem(items.mainItem)->setChecked(this->*state);
            MenuItem(items.trayItem)->setChecked(this->*state);
        }
    }
}

void tdMain::RefreshCheckMarks() {
    for (const CheckedItems& items : kCheckedItems) {
        ShowChecksOf(items.state);
    }
    if (DisplayType >= 0 && DisplayType < static_cast<int>(kDisplayTemplates.size())) {
        ShowDisplayModeChecks();
    }
}

void tdMain::KeepChecksShowingState() {
    // Qt flips a checkable item on every click, also for a command that then refuses or
    // changes nothing: once the command has run, every check shows the state again.
    for (QAction* item : findChildren<QAction*>()) {
        if (item->isCheckable()) {
            connect(item, &QAction::triggered, this, &tdMain::RefreshCheckMarks);
        }
    }
}

void tdMain::ShowFunctionButtons(bool show) {
    for (QToolButton* button : {btMute, btAlarm, btSleep, btProg, OnOff}) {
        button->setVisible(show);
        button->setEnabled(show);
    }
    // The programming mode keeps the alarm and sleep buttons disabled in every layout.
    if (ScriptOn) {
        btSleep->setEnabled(false);
        btAlarm->setEnabled(false);
    }
}

void tdMain::Display_AlwaysOnTop() {
    AlwaysOnTop = !AlwaysOnTop;
    SetAlwaysOnTop();
}

void tdMain::SetAlwaysOnTop() {
    ShowChecksOf(&tdMain::AlwaysOnTop);
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == AlwaysOnTop) {
        return;
    }
    // On X11 a new window flag makes a new native window, hidden: show it again where it was.
    const bool shown = isVisible();
    const bool minimised = isMinimized();
    const QPoint place = pos();
    const QSize extent = size();
    setWindowFlag(Qt::WindowStaysOnTopHint, AlwaysOnTop);
    if (shown) {
        resize(extent);
        move(place);
        if (minimised) {
            showMinimized();
        } else {
            show();
        }
    }
}

void tdMain::ApplyColors() {
    KeepColourIndicesInRange(*this);
    ShowDisplayColours(PanelFields(),
                       {PaletteQColor(Foreground), PaletteQColor(Background),
                        PaletteQColor(ColorPanel), PaletteQColor(DisplayColorIndex(ColorText))},
                       DigitLookOfStyle(Style));

    ShowTuneStatus(RadioCard->TuneStatus(CheckIfTunedST));
    Muted = RadioCard->Muted;
    ShowMuteState();
    RefreshScriptMode();
    RefreshAlarm();
    RefreshSleep();
    RefreshMemButton();
    RefreshClrButton();
    RefreshStrButton();
}

void tdMain::SetLamp(QToolButton* button, bool on) {
    const QString name = QStringLiteral("BT%1%2")
                             .arg(ColorGenericButton)
                             .arg(on ? QLatin1String("ON") : QLatin1String("OFF"));
    if (button->property("Glyph").toString() != name) {
        SetButtonGlyph(button, name);
    }
}

void tdMain::SetIndicatorPicture(QLabel* indicator, const QString& name) {
    const QRgb panel = PaletteQColor(ColorPanel).rgb();
    if (indicator->property("Glyph").toString() == name &&
        indicator->property("Panel").toUInt() == panel) {
        return;
    }
    indicator->setPixmap(QPixmap::fromImage(IndicatorOnPanel(name, QColor::fromRgb(panel))));
    indicator->setProperty("Glyph", name);
    indicator->setProperty("Panel", panel);
}

void tdMain::RefreshButtonGlyphs(bool withPresets) {
    SetLamp(OnOff, false);
    SetLamp(btClr, ClearMode);
    SetLamp(btMem, MemoryMode);
    SetLamp(btStr, StereoOn);
    SetLamp(btMute, ShownMuted());
    SetLamp(btSleep, SleepOn);
    SetLamp(btProg, ScriptOn);
    SetLamp(btAlarm, AlarmOn);
    if (!withPresets || PresetRow < 1 || PresetRow > 10) {
        return;
    }
    for (int c = 1; c <= 10; ++c) {
        const int n = c + 10 * (PresetRow - 1);
        SetButtonGlyph(btRadio[static_cast<std::size_t>(c - 1)],
                       n == CurrentPreset ? PresetGlyphOn(n) : PresetGlyphOff(n));
    }
}

void tdMain::RefreshIndicator(bool tdMain::*state, const char* bitmap, QLabel* indicator,
                              QToolButton* button) {
    const bool on = this->*state;
    SetLamp(button, on);
    SetIndicatorPicture(indicator, QStringLiteral("%1%2%3")
                                       .arg(QLatin1String(bitmap))
                                       .arg(ColorFlag)
                                       .arg(on ? QLatin1String("ON") : QLatin1String("OFF")));
    ShowChecksOf(state);
}

void tdMain::RefreshAlarm() {
    RefreshIndicator(&tdMain::AlarmOn, "ALARM", icAlarmOnOff, btAlarm);
}

void tdMain::RefreshSleep() {
    RefreshIndicator(&tdMain::SleepOn, "SLEEP", icSleepOnOff, btSleep);
}

void tdMain::RefreshScriptMode() {
    RefreshIndicator(&tdMain::ScriptOn, "PROG", icProgOnOff, btProg);
    // Their menu items and keys stay available.
    btSleep->setEnabled(!ScriptOn);
    btAlarm->setEnabled(!ScriptOn);
}

void tdMain::RefreshMemButton() {
    SetLamp(btMem, MemoryMode);
}

void tdMain::RefreshClrButton() {
    SetLamp(btClr, ClearMode);
}

void tdMain::RefreshStrButton() {
    SetLamp(btStr, StereoOn);
}

} // namespace veltora
