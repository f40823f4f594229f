// The preset table as the buttons, menus, labels and caption show it.
#include "mainwindow/MainWindow.h"

#include "controls/FormParts.h"
#include "controls/Glyphs.h"
#include "controls/Tray95.h"
#include "radiocard/FrequencyText.h"
#include "tunerdata/TunerTypes.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

namespace veltora {

// Presets sit in rows of ten, so a multiple of ten closes its row: 20 gives 20/10 = 2 with no
// remainder, which is row 2, while 21 gives 2 + 1 = 3.
int PresetRowOf(int n) {
    return n / 10 + (n % 10 != 0 ? 1 : 0);
}

// The column runs from 1 to 10, and multiples of ten land in column 10: 20 gives 10, and 23 gives
// 3.
int PresetColumnOf(int n) {
    return n % 10 == 0 ? 10 : n % 10;
}

// Zero is never valid, which lets CurrentPreset == 0 mean that no preset is current.
bool ValidPreset(int n) {
    return n >= 1 && n <= kPresetCount;
}

namespace {

// "00" names preset 100; anything that is not two digits names none.
int PresetOfDigits(const QString& digits) {
    // "07" gives 7 and "00" gives 100; a string of another length gives 0 even when it parses as a
    // number.
    bool ok = false;
    const int nn = digits.toInt(&ok);
    if (!ok || digits.size() != 2) {
        return 0;
    }
    return nn == 0 ? 100 : nn;
}

} // namespace

// Only the suffix changes, and the colour part is digits, so "BT5OFF" becomes "BT5ON".
QString tdMain::PresetGlyphOn(int n) const {
    return PresetGlyphOff(n).replace(QStringLiteral("OFF"), QStringLiteral("ON"));
}

// Out-of-range and unused entries share the unassigned colour; a used entry takes its colour from
// its band.
QString tdMain::PresetGlyphOff(int n) const {
    int colour = ColorFavNotAssButton;
    if (ValidPreset(n) && Favorites[static_cast<std::size_t>(n)].Used) {
        colour = Favorites[static_cast<std::size_t>(n)].Band == bAM ? ColorFavAssButtonAM
                                                                    : ColorFavAssButtonFM;
    }
    return QStringLiteral("BT%1OFF").arg(colour);
}

// Joins the stored name with the band's frequency text, and gives an empty string for an invalid
// number.
QString tdMain::PresetText(int n) const {
    if (!ValidPreset(n)) {
        return {};
    }
    const tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
    return NamedStationText(preset.Name, BandFrequencyText(preset.Band, preset.Frequency));
}

// The glyph name is kept in the "Glyph" property next to the icon made from it.
void tdMain::SetButtonGlyph(QToolButton* button, const QString& name) {
    button->setIcon(GlyphIcon(name));
    button->setProperty("Glyph", name);
}

int tdMain::PresetOfButton(const QObject* button) const {
    // The two characters from index 7 of the button's name are read as its column digits.
    const int nn = PresetOfDigits(button->objectName().mid(7, 2));
    if (nn == 0) {
        return 0;
    }
    // Column digits map onto the row on show: "03" on row 4 gives 3 + 30 = 33, while "00" gives
    // 100 whatever the row.
    return nn == 100 ? 100 : nn + 10 * (PresetRow - 1);
}

// Redraws all ten buttons of row r, putting each back to its off glyph before the current preset
// is lit again.
void tdMain::RefreshRow(int r) {
    for (int c = 1; c <= 10; ++c) {
        const int n = c + 10 * (r - 1);
        QToolButton* button = btRadio[static_cast<std::size_t>(c - 1)];
        button->setText(PresetNumberText(n));
        SetButtonGlyph(button, PresetGlyphOff(n));
        const bool used = ValidPreset(n) && Favorites[static_cast<std::size_t>(n)].Used;
        const QString hint = PresetText(n);
        button->setProperty("Hint", hint);
        // An unused entry keeps its Hint text but shows no tooltip.
        button->setToolTip(used ? hint : QString());
    }
    if (CurrentPreset != 0 && PresetRowOf(CurrentPreset) == r) {
        SetButtonGlyph(btRadio[static_cast<std::size_t>(PresetColumnOf(CurrentPreset) - 1)],
                       PresetGlyphOn(CurrentPreset));
    }
}

// Both Clear items are enabled only while some preset is current.
void tdMain::SetCurrentPreset(int n) {
    CurrentPreset = static_cast<std::uint8_t>(n);
    msClear->setEnabled(n != 0);
    tmClear->setEnabled(n != 0);
}

// Compares each used entry with the readout frequency and the card's band, and returns at the
// first match.
bool tdMain::FrequencyStored() const {
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
        if (preset.Used && SameFrequency(preset.Frequency, ReadoutFrequency()) &&
            preset.Band == RadioCard->Band()) {
            return true;
        }
    }
    return false;
}

// FM is checked against the card's own limits; AM is checked against AMMin and AMMax, and each
// band also needs the card's capability.
bool tdMain::PresetReceivable(int n) const {
    if (!ValidPreset(n)) {
        return false;
    }
    const tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
    if (preset.Band == bFM) {
        return RadioCard->Cap.HasFM && preset.Frequency >= RadioCard->FMMin() &&
               preset.Frequency <= RadioCard->FMMax();
    }
    return RadioCard->Cap.HasAM && preset.Frequency >= AMMin() && preset.Frequency <= AMMax();
}

void tdMain::SelectPreset(int n, bool tune) {
    if (!ValidPreset(n)) {
        return;
    }
    const tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
    // Here the preset is not made current: only the band start is tuned, so an FM preset on an
    // AM-only card lands at AMMin.
    if (!PresetReceivable(n)) {
        // The start of a band the card has: the preset's own when it has it, else the other.
        const bool hasOwn = preset.Band == bFM ? RadioCard->Cap.HasFM : RadioCard->Cap.HasAM;
        const tBand band = hasOwn ? preset.Band : (preset.Band == bFM ? bAM : bFM);
        TuneTo(band, false, band == bFM ? RadioCard->FMMin() : AMMin());
        return;
    }

    const int previous = CurrentPreset;
    if (ValidPreset(previous)) {
        Favorites[static_cast<std::size_t>(previous)].Active = false;
    }
    // Current before the row is drawn: the row would otherwise light the previous preset too.
    SetCurrentPreset(n);
    // On the same row only the previous button is turned off, because ShowCurrentPreset lights the
    // new one below; another row means switching PresetRow and redrawing it.
    if (PresetRowOf(n) == PresetRow) {
        if (ValidPreset(previous) && PresetRowOf(previous) == PresetRow) {
            SetButtonGlyph(btRadio[static_cast<std::size_t>(PresetColumnOf(previous) - 1)],
                           PresetGlyphOff(previous));
        }
    } else {
        PresetRow = static_cast<std::uint8_t>(PresetRowOf(n));
        RefreshRow(PresetRow);
    }

    const tBand band = preset.Band;
    // The band controls are switched only when the band actually changes.
    if (band != RadioCard->Band()) {
        SetBandControls(band);
    }
    // With tune false the card keeps its station, but the readout, the limits and the labels are
    // still refreshed.
    if (tune) {
        TuneCard(band, SnapToBand(band, preset.Frequency));
    }
    const QString text = ShowSliderFrequency(band);
    if (tune) {
        ShowTuneStatus(RadioCard->TuneStatus(CheckIfTunedST));
    }
    UpdateLimitControls();
    ShowFrequencyDigits();
    EnableMemoryItems();

    StationNum->setText(QString::number(n));
    MarkPresetItems(n);
    ShowCurrentPreset(n, NamedStationText(preset.Name, text));
    Station->setText(preset.Name);
}

void tdMain::MarkPresetItems(int n) {
    // The two submenus hold the same presets in the same order; the tray's count rules.
    const QList<QAction*> trayItems = tmPresets->actions();
    const QList<QAction*> mainItems = msPresets->actions();
    // Main-menu items past the tray menu's count are left as they are.
    for (int i = 0; i < trayItems.size(); ++i) {
        trayItems.at(i)->setChecked(false);
        if (i < mainItems.size()) {
            mainItems.at(i)->setChecked(false);
        }
    }
    // An invalid number, such as 0, leaves both menus with nothing checked.
    if (!ValidPreset(n)) {
        return;
    }
    const QString number = PresetNumberText(n);
    if (QAction* item = FindPresetItem(tmPresets, QStringLiteral("f") + number)) {
        item->setChecked(true);
    }
    if (QAction* item = FindPresetItem(msPresets, QStringLiteral("m") + number)) {
        item->setChecked(true);
    }
}

void tdMain::ShowCurrentPreset(int n, const QString& text) {
    // The button is taken from n's column on the row on show, so n has to be on PresetRow, as
    // SelectPreset arranges.
    QToolButton* button = btRadio[static_cast<std::size_t>(PresetColumnOf(n) - 1)];
    SetButtonGlyph(button, PresetGlyphOn(n));
    button->setProperty("Hint", text);
    button->setToolTip(text);
    setWindowTitle(QStringLiteral("Veltora - ") + text);
    TrayIcon951->SetHint(text);
}

// Searches the menu in order by object name, the "f" or "m" prefix followed by the preset number,
// and returns nullptr when nothing matches.
QAction* tdMain::FindPresetItem(QMenu* menu, const QString& name) const {
    for (QAction* item : menu->actions()) {
        if (item->objectName() == name) {
            return item;
        }
    }
    return nullptr;
}

void tdMain::AddPresetMenuItems(int n) {
    const QString number = PresetNumberText(n);
    const QString caption = LiteralCaption(Favorites[static_cast<std::size_t>(n)].Name);
    // Items are appended at the end, so keeping them in preset order is left to the caller.
    for (QMenu* menu : {tmPresets, msPresets}) {
        QAction* item = new QAction(caption, this);
        item->setObjectName((menu == tmPresets ? QStringLiteral("f") : QStringLiteral("m")) +
                            number);
        item->setCheckable(true);
        item->setChecked(false);
        menu->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] { FavMenu(item); });
    }
}

void tdMain::RebuildPresetMenus() {
    for (QMenu* menu : {tmPresets, msPresets}) {
        // The list is copied before each action is removed and deleted, so the loop never walks a
        // list it is changing.
        const QList<QAction*> items = menu->actions();
        for (QAction* item : items) {
            menu->removeAction(item);
            delete item;
        }
    }
    // Items are added in ascending preset order, one tray and one main item for each used entry.
    for (int n = 1; n <= kPresetCount; ++n) {
        if (Favorites[static_cast<std::size_t>(n)].Used) {
            AddPresetMenuItems(n);
        }
    }
    EnablePresetMenus();
}

void tdMain::EnablePresetMenus() {
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& preset = Favorites[static_cast<std::size_t>(n)];
        if (!preset.Used) {
            continue;
        }
        bool receivable = false;
        if (preset.Band == bAM) {
            receivable = RadioCard->Cap.HasAM;
        } else {
            // For FM the decision rests on the frequency against the Japanese or the standard
            // band, not on the card's FM capability.
            receivable =
                JapaneseFM ? InJapaneseFMBand(preset.Frequency) : InFMBand(preset.Frequency);
        }
        const QString number = PresetNumberText(n);
        if (QAction* f = FindPresetItem(tmPresets, QStringLiteral("f") + number)) {
            f->setEnabled(receivable);
        }
        if (QAction* m = FindPresetItem(msPresets, QStringLiteral("m") + number)) {
            m->setEnabled(receivable);
        }
    }
}

void tdMain::FavMenu(QAction* item) {
    if (Refuses(Command::PresetMenu)) {
        MarkPresetItems(CurrentPreset); // the click checked the item: show the current preset
        return;
    }
    // Every item in both menus is unchecked first, so that only the chosen one ends up checked.
    for (QMenu* menu : {tmPresets, msPresets}) {
        for (QAction* other : menu->actions()) {
            other->setChecked(false);
        }
    }
    // Index 1 skips the "f" or "m" prefix: "f07" gives 7, and "m00" gives 100.
    const int n = PresetOfDigits(item->objectName().mid(1, 2));
    item->setChecked(true);
    if (!ValidPreset(n)) {
        return;
    }
    Favorites[static_cast<std::size_t>(n)].Active = true;
    SelectPreset(n, true);
}

} // namespace veltora
