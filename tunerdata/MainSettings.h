#pragma once

#include "radiocard/CardModels.h"
#include "tunerdata/KeyCommands.h"
#include "tunerdata/TunerTypes.h"

#include <QString>
#include <cstdint>

namespace veltora {

// The main window's settings that Veltora.ini holds. The member initialisers are the values the
// window starts with before the file is read.
struct MainSettings {
    // WinPos: the window's left and top edge.
    int Left = 0;
    int Top = 0;

    // Audio: the card's volume on its 0..256 scale, handed to the card before it is used.
    int Volume = 0;

    // Alarm.
    std::uint8_t AlarmStation = 0; // preset number, 0 = none
    int AlarmHour = 6;
    int AlarmMinute = 30;

    // Frequency: the station at the last close and the FM fine-tuning step (MHz).
    tBand StartBand = bFM;
    double StartFrequency = 0;
    double TuneStep = 0;

    // Configuration.
    tModel Model = mRadioTrack;
    std::uint8_t Port = 1; // the model's port index, 0 = its default port
    tVolumeLine VolumeLine = vlNone;
    bool CheckIfTuned = false;
    int CheckIfTunedSec = 2;
    int CheckIfTunedST = 3;
    bool JapaneseFM = false;
    QString KeyboardCommands = DefaultKeyCommands();
    bool LastStation = true;
    bool StartMinimized = false;
    bool TipOfTheDay = false;
    std::uint8_t ShutDown = 2; // 0 radio off, 1 leave playing, 2 ask
    std::uint8_t Background = 2;
    std::uint8_t Foreground = 10;
    std::uint8_t Style = 2;
    std::uint8_t ColorGenericButton = 4;
    std::uint8_t ColorFavAssButtonFM = 2;
    std::uint8_t ColorFavAssButtonAM = 0;
    std::uint8_t ColorFavNotAssButton = 4;
    std::uint8_t ColorPanel = 0;
    std::uint8_t ColorText = 7;
    std::uint8_t ColorFlag = 5;
    bool LaunchAlarm = false;
    bool StartMuted = false;
    bool ForceStereoOff = false;
    bool HideMainForm = true;
    int DoubleClick = 400;

    // DisplayMode.
    int DisplayType = 0;
    bool AlwaysOnTop = false;

    // Presets.
    std::uint8_t CurrentPreset = 0; // 0 = none
    tFavorites Favorites = EmptyFavorites();
};

// Every setting back to its start value.
void SetDefaults(MainSettings& settings);

} // namespace veltora
