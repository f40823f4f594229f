// The settings dialog: at the first start, from the menus, and applying its result.
#include "mainwindow/MainWindow.h"

#include "controls/Tray95.h"
#include "dialogs/Setup.h"
#include "radiocard/Mixer.h"

#include <QAction>

namespace veltora {

namespace {

constexpr int kOpenDelayMs = 600; // a serial radio needs this long after its port is opened

// The mixer controls (volume, mute) of a sound-card line.
bool LineControls(tVolumeLine line, int& volume, int& mute) {
    switch (line) {
    case vlLineIn:
        volume = mcLineInVolume;
        mute = mcLineInMute;
        return true;
    case vlMicIn:
        volume = mcMicVolume;
        mute = mcMicMute;
        return true;
    case vlCd:
        volume = mcCdVolume;
        mute = mcCdMute;
        return true;
    default:
        return false;
    }
}

} // namespace

void tdMain::ConnectSettings() {
    for (QAction* item : findChildren<QAction*>()) {
        if (item->objectName() == QLatin1String("msSettings") ||
            item->objectName() == QLatin1String("tsmSetup")) {
            connect(item, &QAction::triggered, this, &tdMain::Options_Settings);
        }
    }
}

bool tdMain::FirstStartSettings() {
    InDialog = true;
    TrayIcon951->SetPopupMenu(nullptr);
    bool ok = false;
    {
        tdSetup dSetup(*this, *RadioCard, *fMixer, this);
        if (ExecDialog(dSetup) == QDialog::Accepted) {
            VolumeLine = dSetup.VolumeLine;
            JapaneseFM = dSetup.JapaneseFM;
            CheckIfTuned = dSetup.CheckIfTuned;
            CheckIfTunedST = dSetup.CheckIfTunedST;
            CheckIfTunedSec = dSetup.CheckIfTunedSec;
            TakeSetupFields(dSetup); // the keys stay as they are
            ok = true;
        }
    }
    TrayIcon951->SetPopupMenu(TrayMenu);
    InDialog = false;
    return ok;
}

void tdMain::TakeSetupFields(const tdSetup& s) {
    Model = s.Model;
    Port = static_cast<std::uint8_t>(s.Port & 0xFF);
    CopyStartAndLook(*this, s);
}

void tdMain::Options_Settings() {
    if (Refuses(Command::Settings)) {
        return;
    }
    RunDialog(DialogKind::Plain, [this] {
        const int volumeAtOpen = RadioCard->Volume();
        tdSetup dSetup(*this, *RadioCard, *fMixer, this);
        if (ExecDialog(dSetup) != QDialog::Accepted) {
            return false;
        }
        ApplySettings(dSetup, volumeAtOpen);
        return true;
    });
}

void tdMain::ApplySettings(const tdSetup& s, int volumeAtOpen) {
    VolumeLine = s.VolumeLine;
    JapaneseFM = s.JapaneseFM;
    RadioCard->SetMutedStartup(false);

    // A card its port kept closed is opened too: the port may be free now.
    const bool reopen =
        s.Model != RadioCard->Model() || s.Port != RadioCard->Port() || !RadioCard->Active;
    if (reopen) {
        if (RadioCard->Active) {
            PlayedBeforeClose_ = CardNow(); // kept should the new port be held
        }
        RadioCard->Close();
        RadioCard->SetModel(s.Model);
        RadioCard->SetPort(s.Port);
        OpenCard();
        if (RadioCard->Active && RadioCard->GetDevCap(s.Model).OpenDelay) {
            RadioCard->Wait(kOpenDelayMs);
        }
        // The new model may lack the band the card was on; every model has FM.
        if (RadioCard->Band() == bAM && !RadioCard->Cap.HasAM) {
            RadioCard->SetBand(bFM);
        }
    }

    if (s.JapaneseFM != RadioCard->JapaneseFM()) {
        RadioCard->SetJapaneseFM(JapaneseFM);
        SetTuningRanges();
        SetBandControls(RadioCard->Band());
        if (RadioCard->Band() == bFM) {
            TuneTo(bFM, false, RadioCard->FMMin());
        }
    }

    if (VolumeLine != RadioCard->VolumeLine()) {
        try {
            RadioCard->SetVolumeLine(VolumeLine);
        } catch (const std::exception&) {
            RadioCard->SetVolumeLine(vlNative); // the card's own volume is always there
        }
        if (TRadioCard::IsMixerLine(RadioCard->VolumeLine())) {
            RadioCard->Unmute();
        } else if (RadioCard->VolumeLine() == vlNative) {
            RadioCard->UnmuteCard();
        }
        RadioCard->SetVolume(volumeAtOpen);
        // The card takes over the line's present volume and mute and reports them.
        int volumeControl = 0;
        int muteControl = 0;
        if (LineControls(VolumeLine, volumeControl, muteControl)) {
            RadioCard->MixerControlChange(RadioCard->Mixer, volumeControl);
            RadioCard->MixerControlChange(RadioCard->Mixer, muteControl);
        }
    }

    TuneStep = RadioCard->Cap.FMStep;
    SetBandControls(RadioCard->Band());
    SetTuningRanges();
    if (CurrentPreset > 0) {
        SelectPreset(CurrentPreset, true);
    } else {
        // A card just opened has not tuned the station shown while it was closed: its band's
        // last frequency.
        TuneTo(RadioCard->Band(), false, reopen ? 0 : RadioCard->Frequency());
    }
    SetVolumeSlider();
    SetBandButtons();

    CheckIfTuned = s.CheckIfTuned;
    CheckIfTunedST = s.CheckIfTunedST;
    CheckIfTunedSec = s.CheckIfTunedSec;
    SetVolumeControls();

    TakeSetupFields(s);
    KeyboardCommands = s.KeyboardCommands;

    SetTrayDoubleClick();
    StartTuneTest();
    ApplyColors();
    RefreshButtonGlyphs(true);
    EnablePresetMenus();
    SetSignalStrengthMenus();
}

} // namespace veltora
