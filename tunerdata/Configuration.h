#pragma once

#include "platform/IniFile.h"
#include "radiocard/CardModels.h"
#include "tunerdata/MainSettings.h"

#include <QString>

namespace veltora {

// Veltora.ini in the given folder.
QString ConfigurationFileName(const QString& folder);

// The model and port values as the file holds them; the first start is recognised by a 0 in
// either. A value that names no model, or no port of the model, reads as 0.
struct ConfiguredHardware {
    int Hardware = 0;
    int Port = 0;
};

// The main window's creation reads the file in this order; the card is set up between
// ReadSettings and ReadTuneStep.
ConfiguredHardware ReadHardwareAndPort(const IniFile& ini);
void ReadTuningChecks(const IniFile& ini, MainSettings& settings);
void ReadStartVolume(const IniFile& ini, MainSettings& settings);
void ReadDisplayAlarmAndKeys(const IniFile& ini, MainSettings& settings);
void ReadWindowPosition(const IniFile& ini, MainSettings& settings);
void ApplyHardware(const ConfiguredHardware& hardware, MainSettings& settings);
void ReadAppearanceAndBehaviour(const IniFile& ini, MainSettings& settings);

// The steps above, in that order.
ConfiguredHardware ReadSettings(const IniFile& ini, MainSettings& settings);

// The stored count of FM steps times the card's FM step; one step when the count is above what
// fits in 1 MHz or below 1.
void ReadTuneStep(const IniFile& ini, MainSettings& settings, double bandStep);
void ReadStartFrequency(const IniFile& ini, MainSettings& settings);
// Fills the used presets into the table; the Active flags are left as they are.
void LoadPresetsFromIni(const IniFile& ini, tFavorites& favorites);

// What the file takes at close from the window and the card rather than from the settings.
struct WindowPosition {
    int Left = 0;
    int Top = 0;
    // False where the window system does not tell where the window is (Wayland): the file
    // keeps the place it holds, and a file that holds none gets none.
    bool Known = true;
};
struct CardAtClose {
    int Volume = 0;
    tBand Band = bFM;
    double Frequency = 0;
    double FMStep = 0; // the model's
};

// Erases and writes every section in the file's order, then stores the file; throws
// EIniFileException when the system refuses the write (the file on disk is then unchanged).
// A card that never played in this run (cardPlayed false) leaves the volume, the station and the
// current preset as the file holds them: only the card's FMStep is used.
void SaveConfiguration(IniFile& ini, const MainSettings& settings, const WindowPosition& window,
                       const CardAtClose& card, bool cardPlayed = true);

// Reads only "Hardware" of Veltora.ini in the folder: whether that model is driven through
// I/O ports.
bool ConfiguredCardNeedsPortIO(const QString& folder);

} // namespace veltora
