// The settings dialog's Colors and Buttons pages: the display colours with their live preview,
// and the glyph colours of the main window's buttons.
#include "dialogs/Setup.h"

#include "controls/ColorGrid.h"
#include "controls/Display.h"
#include "controls/DisplayPanel.h"
#include "controls/Glyphs.h"
#include "dialogs/SetupControls.h"
#include "tunerdata/TunerTypes.h"

#include <QButtonGroup>
#include <QFrame>
#include <QToolButton>

namespace veltora {

using namespace setup;

namespace {

// Colours offered in each button row and in the text and flag sets. A button's colour is the digit
// 0 to 7 in its name.
constexpr int kColourSets = 8;

// Glyph name of a lamp in a given colour: colour 3 lit gives "BT3ON", and unlit gives "BT3OFF".
QString LampName(int colour, bool on) {
    return QStringLiteral("BT%1%2").arg(colour).arg(on ? QStringLiteral("ON")
                                                       : QStringLiteral("OFF"));
}

// An auto-raised tool button showing its colour's lit lamp. The name given is what ColourOfButton
// and RowOfButton later read the colour and row from.
QToolButton* ColourButton(QWidget* parent, const QString& name, int colour, QRect geometry) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setIcon(GlyphIcon(LampName(colour, true)));
    button->setIconSize({10, 16});
    button->setAutoRaise(true);
    return button;
}

// The row of a colour button by its name: "g" generic, "a" with "F" or "A" assigned, "n" empty.
enum ButtonRow { kGeneric = 0, kAssignedFM, kAssignedAM, kNotAssigned };

// Decides by the first letter, and for 'a' by the fifth character: "abt2AM" is the AM row and
// "abt2FM" the FM row. Any name not starting with g or a falls to kNotAssigned.
int RowOfButton(const QString& name) {
    if (name.startsWith(QLatin1Char('g'))) {
        return kGeneric;
    }
    if (name.startsWith(QLatin1Char('a'))) {
        return name.size() > 4 && name.at(4) == QLatin1Char('A') ? kAssignedAM : kAssignedFM;
    }
    return kNotAssigned;
}

} // namespace

// ---- the form

void tdSetup::MakeColorsPage() {
    QGroupBox* digits = MakeGroup(sColors, "gDigits", QStringLiteral("Digits"), {4, 0, 190, 116});
    oDigit = Named(new TColorGrid(digits), "oDigit", {8, 19, 84, 84});
    QGroupBox* style = MakeGroup(digits, "gStyle", QStringLiteral("Style"), {98, 19, 86, 94});
    oSeg16 = MakeRadio(style, "oSeg16", QStringLiteral("Seg 16"), {6, 19, 76, 18});
    oSeg7 = MakeRadio(style, "oSeg7", QStringLiteral("Seg 7"), {6, 37, 76, 18});
    oDot5x7 = MakeRadio(style, "oDot5x7", QStringLiteral("Dot 5x7"), {6, 55, 76, 18});
    oBulb5x7 = MakeRadio(style, "oBulb5x7", QStringLiteral("Bulb 5x7"), {6, 73, 76, 18});
    // Style values by radio. This order must match byStyle in BuildColorsPage, where Style indexes
    // the radio to check.
    const std::pair<QRadioButton*, int> styles[] = {
        {oSeg16, 0}, {oBulb5x7, 1}, {oDot5x7, 2}, {oSeg7, 3}};
    for (const auto& [radio, value] : styles) {
        // value is copied into the closure, so each radio sets its own style.
        connect(radio, &QRadioButton::clicked, this, [this, value = value] { SetStyle(value); });
    }

    QGroupBox* back =
        MakeGroup(sColors, "gBackground", QStringLiteral("Background"), {198, 0, 100, 116});
    oPanel = Named(new TColorGrid(back), "oPanel", {8, 19, 84, 84});
    // The panel grid offers a foreground only, and oPanelColorChange reads that index as the panel
    // colour.
    oPanel->SetBackgroundEnabled(false);

    // Builds one exclusive row of eight checkable colour buttons, 16 pixels apart and named prefix
    // plus digit ("tbt0" to "tbt7"). It stores them in the given array and routes each click, with
    // its button, to the given member handler.
    const auto buttonSet = [this](const char* groupName, const QString& title, int top,
                                  const char* prefix, std::array<QToolButton*, 8>& buttons,
                                  void (tdSetup::*handler)(QToolButton*)) {
        QGroupBox* g = MakeGroup(sColors, groupName, title, {306, top, 146, 52});
        auto* group = new QButtonGroup(g);
        group->setExclusive(true);
        for (int n = 0; n < kColourSets; ++n) {
            QToolButton* b =
                ColourButton(g, QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(n), n,
                             {8 + 16 * n, 20, 16, 24});
            b->setCheckable(true);
            group->addButton(b);
            buttons[static_cast<std::size_t>(n)] = b;
            connect(b, &QToolButton::clicked, this, [this, b, handler] { (this->*handler)(b); });
        }
    };
    buttonSet("gText", QStringLiteral("Text"), 0, "tbt", tbt, &tdSetup::TextChoose);
    buttonSet("gFlags", QStringLiteral("Flags"), 58, "fbt", fbt, &tdSetup::FlagChoose);

    MakeLabel(sColors, "LPreview", QStringLiteral("Display preview"), {6, 117, 200, 14});
    MakePreviewPanel(sColors);
}

void tdSetup::MakePreviewPanel(QWidget* page) {
    MakeDisplayPanel(page, {4, 132, 300, 70}, PanelFields());
    // The design texts, in place of the main window's.
    StationNum->setText(QStringLiteral("99"));
    Station->setText(QStringLiteral("Station"));
    HHMMSS->setText(QStringLiteral("11:22:33"));
    HHMMSS->setToolTip(QStringLiteral("Current time"));
    Tuned->setText(QStringLiteral("Tuned"));
    icProgOnOff->setToolTip(QStringLiteral("Music on/off indicator"));
    // One digit character per frequency cell, shown left to right.
    const char designDigits[6] = {'1', '0', '6', '6', '0', '0'};
    for (std::size_t i = 0; i < Dig.size(); ++i) {
        Dig[i]->SetDigit(designDigits[i]);
        Dig[i]->setToolTip(QStringLiteral("Frequency"));
    }
}

// Bundles the dialog's preview fields for MakeDisplayPanel and ShowDisplayColours. The values are
// positional, so their order must follow DisplayPanelFields.
DisplayPanelFields tdSetup::PanelFields() {
    return {Panel, StationNum, Station, HHMMSS,       Dig,          Point,        Sep,
            AM_FM, HZ,         Tuned,   icAlarmOnOff, icSleepOnOff, icMusicOnOff, icProgOnOff};
}

void tdSetup::MakeButtonsPage() {
    // One table row per button kind: the label, the names and member pointers of its two sample
    // buttons, its colour-button array, and the name prefix and suffix.
    struct Row {
        const char* label;
        const char* active;
        const char* inactive;
        QToolButton* tdSetup::*activeField;
        QToolButton* tdSetup::*inactiveField;
        std::array<QToolButton*, 8> tdSetup::*buttons;
        const char* prefix;
        const char* suffix;
    };
    // The order of these rows is the row number used by RowOfButton, ShowRowSamples and
    // ButtonChoose: generic, FM, AM, not assigned.
    const Row rows[] = {
        {"Generic button", "gActivated", "gDeactivated", &tdSetup::gActivated,
         &tdSetup::gDeactivated, &tdSetup::gbt, "gbt", ""},
        {"Preset assigned (FM)", "aActivatedFM", "aDeactivatedFM", &tdSetup::aActivatedFM,
         &tdSetup::aDeactivatedFM, &tdSetup::abtFM, "abt", "FM"},
        {"Preset assigned (AM)", "aActivatedAM", "aDeactivatedAM", &tdSetup::aActivatedAM,
         &tdSetup::aDeactivatedAM, &tdSetup::abtAM, "abt", "AM"},
        {"Preset not assigned", "nActivated", "nDeactivated", &tdSetup::nActivated,
         &tdSetup::nDeactivated, &tdSetup::nbt, "nbt", ""},
    };
    constexpr int kRowHeight = 52;
    for (int r = 0; r < 4; ++r) {
        const Row& row = rows[r];
        // Rows are 52 pixels apart, with tops at 4, 56, 108 and 160.
        const int top = 4 + r * kRowHeight;
        MakeLabel(sButton, QStringLiteral("LButtons%1").arg(r).toLatin1().constData(),
                  QString::fromLatin1(row.label), {8, top, 200, 16});
        const auto sample = [this, top](const char* name, const QString& caption, int left,
                                        int width) {
            auto* b = Named(new QToolButton(sButton), name, {left, top + 18, width, 24});
            b->setText(caption);
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setIconSize({10, 16});
            return b;
        };
        this->*row.activeField = sample(row.active, QStringLiteral("Active"), 8, 84);
        this->*row.inactiveField = sample(row.inactive, QStringLiteral("Not active"), 96, 100);
        for (int n = 0; n < kColourSets; ++n) {
            // Names such as "gbt3", "abt3FM", "abt3AM" and "nbt3" put the digit in the fourth
            // character, which is where ColourOfButton reads it.
            const QString name = QStringLiteral("%1%2%3")
                                     .arg(QLatin1String(row.prefix))
                                     .arg(n)
                                     .arg(QLatin1String(row.suffix));
            QToolButton* b = ColourButton(sButton, name, n, {238 + 26 * n, top + 18, 24, 24});
            (this->*row.buttons)[static_cast<std::size_t>(n)] = b;
            connect(b, &QToolButton::clicked, this, [this, b] { ButtonChoose(b); });
        }
        // A sunken line goes under each row except the last.
        if (r < 3) {
            auto* line = Named(new QFrame(sButton), "Bevel", {4, top + kRowHeight - 7, 449, 2});
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
        }
    }
}

// ---- filling the pages

void tdSetup::ShowPreviewColours() {
    // A style out of range shows as the first.
    const std::optional<DigitLook> look = DigitLookOfStyle(Style);
    // Passes the foreground, background, panel and text colours by palette index. The text index
    // goes through DisplayColorIndex, as the bright colour of the blinking Tuned label does.
    ShowDisplayColours(PanelFields(),
                       {PaletteQColor(Foreground), PaletteQColor(Background),
                        PaletteQColor(ColorPanel), PaletteQColor(DisplayColorIndex(ColorText))},
                       look ? look : DigitLookOfStyle(0));
}

// Sets the grids and radios from the current fields, then draws the preview.
void tdSetup::BuildColorsPage() {
    oPanel->SetForegroundIndex(ColorPanel);
    oDigit->SetBackgroundIndex(Background);
    oDigit->SetForegroundIndex(Foreground);
    QRadioButton* const byStyle[] = {oSeg16, oBulb5x7, oDot5x7, oSeg7};
    // A Style of 4 or more checks no radio, though the preview still shows the first look.
    if (Style < 4) {
        byStyle[Style]->setChecked(true);
    }
    ShowPreviewColours();
    // After the start values: the grids report only the user's choices.
    connect(oDigit, &TColorGrid::Change, this, &tdSetup::oDigitColorChange);
    connect(oPanel, &TColorGrid::Change, this, &tdSetup::oPanelColorChange);
    // A text or flag colour out of range leaves its row with no button checked.
    if (ColorText < kColourSets) {
        tbt[ColorText]->setChecked(true);
    }
    if (ColorFlag < kColourSets) {
        fbt[ColorFlag]->setChecked(true);
    }
}

// Redraws one row's two samples with that row's colour: a lit lamp on the active sample and an
// unlit one on the other. row must be 0 to 3.
void tdSetup::ShowRowSamples(int row) {
    const std::array<std::pair<QToolButton*, QToolButton*>, 4> samples = {{
        {gActivated, gDeactivated},
        {aActivatedFM, aDeactivatedFM},
        {aActivatedAM, aDeactivatedAM},
        {nActivated, nDeactivated},
    }};
    // Same order as samples and as the rows in MakeButtonsPage.
    const std::array<std::uint8_t, 4> colours = {ColorGenericButton, ColorFavAssButtonFM,
                                                 ColorFavAssButtonAM, ColorFavNotAssButton};
    const auto [on, off] = samples[static_cast<std::size_t>(row)];
    on->setIcon(GlyphIcon(LampName(colours[static_cast<std::size_t>(row)], true)));
    off->setIcon(GlyphIcon(LampName(colours[static_cast<std::size_t>(row)], false)));
}

void tdSetup::EnablePresetRows() {
    // Each preset row offers every colour but those of the other two preset kinds.
    const auto enable = [](std::array<QToolButton*, 8>& row, int a, int b) {
        // With FM colour 1, AM colour 2 and not-assigned colour 5, the FM row disables 2 and 5 and
        // keeps the other six. The generic row is not touched here.
        for (int n = 0; n < kColourSets; ++n) {
            row[static_cast<std::size_t>(n)]->setEnabled(n != a && n != b);
        }
    };
    enable(abtFM, ColorFavAssButtonAM, ColorFavNotAssButton);
    enable(abtAM, ColorFavAssButtonFM, ColorFavNotAssButton);
    enable(nbt, ColorFavAssButtonFM, ColorFavAssButtonAM);
}

void tdSetup::BuildButtonsPage() {
    for (int row = 0; row < 4; ++row) {
        ShowRowSamples(row);
    }
    EnablePresetRows();
}

// ---- handlers

void tdSetup::oDigitColorChange() {
    // Both indices are read back, because a change may be to either of them.
    Background = static_cast<std::uint8_t>(oDigit->BackgroundIndex());
    Foreground = static_cast<std::uint8_t>(oDigit->ForegroundIndex());
    ShowPreviewColours();
}

void tdSetup::oPanelColorChange() {
    ColorPanel = static_cast<std::uint8_t>(oPanel->ForegroundIndex());
    ShowPreviewColours();
}

// Stores the clicked radio's style value from the table in MakeColorsPage.
void tdSetup::SetStyle(int style) {
    Style = static_cast<std::uint8_t>(style);
    ShowPreviewColours();
}

// Reads the fourth character of the name as the colour digit, so "tbt5" gives 5. A name that is
// too short, or has no digit 0 to 7 there, returns false and leaves colour unchanged.
bool tdSetup::ColourOfButton(const QToolButton* button, std::uint8_t& colour) {
    const QString name = button->objectName();
    const int digit = name.size() > 3 ? name.at(3).digitValue() : -1;
    if (digit < 0 || digit >= kColourSets) {
        return false;
    }
    colour = static_cast<std::uint8_t>(digit);
    return true;
}

void tdSetup::TextChoose(QToolButton* sender) {
    if (ColourOfButton(sender, ColorText)) {
        ShowPreviewColours();
    }
}

void tdSetup::FlagChoose(QToolButton* sender) {
    ColourOfButton(sender, ColorFlag); // the indicators follow at the next tick
}

// Stores the colour in the field for the button's row, in kGeneric to kNotAssigned order, then
// redraws that row's samples. A change in a preset row re-limits the preset rows, so no two preset
// kinds share a colour.
void tdSetup::ButtonChoose(QToolButton* sender) {
    const int row = RowOfButton(sender->objectName());
    std::uint8_t* const fields[] = {&ColorGenericButton, &ColorFavAssButtonFM, &ColorFavAssButtonAM,
                                    &ColorFavNotAssButton};
    if (!ColourOfButton(sender, *fields[row])) {
        return;
    }
    ShowRowSamples(row);
    if (row != kGeneric) {
        EnablePresetRows();
    }
}

// Runs on each blink tick. The Tuned label alternates between the bright text colour and its dim
// form. The four indicators are redrawn on the panel colour, with the flag colour and phase in
// their image names, for example "PROG3ON". Then the phase flips.
void tdSetup::ColorTimerTimer() {
    const QString phase = BlinkOn ? QStringLiteral("ON") : QStringLiteral("OFF");
    const int bright = DisplayColorIndex(ColorText);
    SetTextColor(Tuned, PaletteQColor(BlinkOn ? bright : DimColorIndex(bright)));
    const QColor panel = PaletteQColor(ColorPanel);
    const std::pair<QLabel*, const char*> images[] = {{icProgOnOff, "PROG"},
                                                      {icAlarmOnOff, "ALARM"},
                                                      {icMusicOnOff, "RADIO"},
                                                      {icSleepOnOff, "SLEEP"}};
    for (const auto& [image, name] : images) {
        image->setPixmap(QPixmap::fromImage(IndicatorOnPanel(
            QString::fromLatin1(name) + QString::number(ColorFlag) + phase, panel)));
    }
    BlinkOn = !BlinkOn;
}

} // namespace veltora
