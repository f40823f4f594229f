#pragma once

#include "radiocard/CardModels.h"
#include "tunerdata/TunerTypes.h"

#include <QIcon>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QMimeData;
class QToolButton;

namespace veltora {

// The hundred preset buttons of the station dialogs, over a preset table and a current preset
// that the dialog owns (the main window's own, or a working copy it hands back later).
//
// The buttons are btRadio01..btRadio99 and btRadio00 (preset 100) in ten rows of ten, 25 by 22
// pixels, captioned with their two digits. A button shows the lamp glyph "BT" + colour + "OFF"
// ("ON" for the preset stored last), its colour being Colours.fm or Colours.am for a used preset
// by its band and Colours.empty for an empty one; a used preset's hint is its frequency
// "000.000", then " - " and its name when it has one. Every button carries the popup menu
// BtMenu: "Clear" (offered for a used preset, or for every one: ClearAlwaysEnabled) and
// "Clear all" (asks first).
//
// Drops: while something is dragged over button n the control asks DropRule; the drag is
// accepted exactly when it answers a preset, and the drop stores that preset in n (Store).
//
// Usage: make it, set Colours, the card (SetCard) and the rules, then ShowAll once.
class TPresetButtons : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 25;
    static constexpr int kButtonHeight = 22;

    struct tColours {
        int fm = 2;    // colour set 0..7 of a used FM preset
        int am = 0;    // of a used AM preset
        int empty = 4; // of an empty entry
    };

    // The picture of a glyph by its name ("BT2ON"): the program's glyph table (GlyphIcon),
    // which makes each picture once; the buttons share what it gives.
    using GlyphSource = std::function<QIcon(const QString& name)>;
    // What dropping the dragged data onto preset n stores; nothing refuses the drop.
    using DropRule = std::function<std::optional<tFavorite>(int n, const QMimeData& data)>;

    TPresetButtons(tFavorites& table, std::uint8_t& currentPreset, GlyphSource glyphs,
                   QWidget* parent = nullptr);

    tColours Colours;
    DropRule CanDrop;                   // unset: nothing can be dropped
    std::function<void(int n)> OnClick; // a click on preset n's button
    std::function<bool()> Busy;         // while true, Clear and Clear all do nothing
    // "Clear" also on an empty preset, where it can still make the current preset none.
    bool ClearAlwaysEnabled = false;

    // What Clear all leaves in every entry: FM 87.0 on a card with FM, else FM 76.0 on one with
    // the Japanese band, else AM 0.531.
    void SetCard(const tDevCap& cap);

    // Every button from the table: glyph, hint and menu; none is lit.
    void ShowAll();
    // Preset n := entry, used and current; the previous current preset goes dark, n is lit.
    void Store(int n, const tFavorite& entry);
    // Preset n emptied (its band and current flag stay); no longer current.
    void Clear(int n);
    // Every entry emptied after the question "Are you sure ?"; the current preset stays.
    void ClearAll();

    QToolButton* Button(int n) const;
    // The preset a button's name stands for: characters 8 and 9, "00" being 100; 0 for none.
    static int PresetOfButtonName(const QString& name);
    // The hint of a used preset: "087.500 - Radio One", or the frequency alone without a name.
    static QString PresetHint(const tFavorite& preset);
    // Some used preset has the frequency text and the band already.
    static bool StationStored(const tFavorites& table, double frequency, tBand band);
    // A text as a preset name: its first 40 characters, a character pair never split.
    static QString PresetNameOf(const QString& text);

    QMenu* BtMenu = nullptr;
    QAction* iClear = nullptr;
    QAction* iClearAll = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowButton(int n, bool lit);
    QString GlyphName(int n, bool lit) const;
    void BtMenuPopup(int n, const QPoint& where);
    bool Blocked() const { return Busy && Busy(); }

    tFavorites& table_;
    std::uint8_t& current_;
    GlyphSource glyphs_;
    std::array<QToolButton*, kPresetCount + 1> buttons_{}; // [1..100]
    int menuPreset_ = 0;
    tBand clearedBand_ = bFM;
    double clearedFrequency_ = kFMLowerLimit;
};

} // namespace veltora
