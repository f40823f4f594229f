#pragma once

#include "tunerdata/TunerTypes.h"

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace veltora {

class TDisplay;
class TRadioCard;

// The alarm dialog: the alarm's time of day and the preset it selects. The main window hands
// its alarm in through the three fields before showing it and reads them back after OK.
class tdAlarm : public QDialog {
    Q_OBJECT
public:
    // Lists the presets of the table that the card can receive; the current preset (0 = none)
    // is preselected.
    tdAlarm(const tFavorites& favorites, std::uint8_t currentPreset, const TRadioCard& card,
            QWidget* parent);

    std::uint8_t AlarmHour = 6;
    std::uint8_t AlarmMinute = 30;
    std::uint8_t AlarmStation = 0; // 1..100, valid after OK

    // Handlers.
    void HHChange();
    void MMChange();
    void FavoritesChange();
    void UpdateOk();
    void AddPresetItem(int n);
    void btOkClick();
    void btHelpClick();

    QLabel* Picture = nullptr;
    QSpinBox* HH = nullptr;
    QSpinBox* MM = nullptr;
    TDisplay *H1 = nullptr, *H2 = nullptr, *M1 = nullptr, *M2 = nullptr;
    QComboBox* Favorites = nullptr;
    QPushButton *btHelp = nullptr, *btCancel = nullptr, *btOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowDigits();
    void FillPresets(const TRadioCard& card);

    const tFavorites& favorites_;
    std::uint8_t currentPreset_;
    bool shown_ = false;
};

} // namespace veltora
