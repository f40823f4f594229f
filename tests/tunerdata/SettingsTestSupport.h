#pragma once

#include "platform/IniFile.h"
#include "tunerdata/Configuration.h"
#include "tunerdata/MainSettings.h"

namespace veltora::test {

// Everything the main window reads of Veltora.ini at its start, for a card of 0.05 MHz steps.
inline MainSettings ReadWholeSettings(const IniFile& ini) {
    MainSettings s;
    SetDefaults(s);
    ReadSettings(ini, s);
    ReadTuneStep(ini, s, 0.05);
    ReadStartFrequency(ini, s);
    LoadPresetsFromIni(ini, s.Favorites);
    return s;
}

} // namespace veltora::test
