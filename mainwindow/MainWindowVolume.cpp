// The volume group, mute and stereo, on the card or on a mixer line.
#include "mainwindow/MainWindow.h"

#include "controls/FormParts.h"
#include "controls/Glyphs.h"
#include "controls/MessageBox.h"
#include "controls/Tray95.h"
#include "dialogs/Mixer.h"
#include "radiocard/Mixer.h"
#include "tunerdata/TunerTypes.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

namespace veltora {

namespace {

// The form's range of the volume slider, kept while the card sets no volume.
constexpr int kDesignVolumeMaximum = 255;

} // namespace

MixerDeviceOpener tdMain::MixerOpener() const {
    return env_.card.mixerOpener;
}

void tdMain::ConnectVolume() {
    RadioCard->OnMixerChange = [this](TRadioCard* sender, int volume, bool mute) {
        RadioCardMixerChange(sender, volume, mute);
    };
    sVolume->setRange(0, kDesignVolumeMaximum);
    connect(sVolume, &QSlider::valueChanged, this, &tdMain::sVolumeChange);
    btMute->setToolTip(QStringLiteral("Mute on/off"));
    btStr->setToolTip(QStringLiteral("Force Mono/Stereo"));
    btMixer->setToolTip(QStringLiteral("Goto sound card mixer"));

    connect(btMute, &QToolButton::clicked, this, &tdMain::Volume_Mute);
    connect(btMixer, &QToolButton::clicked, this, &tdMain::Volume_Mixer);
    connect(btStr, &QToolButton::clicked, this, &tdMain::Actions_Stereo);
    const struct {
        const char* name;
        void (tdMain::*handler)();
    } items[] = {
        {"msVolUp", &tdMain::Volume_Up},       {"tsmVolUp", &tdMain::Volume_Up},
        {"msVolDown", &tdMain::Volume_Down},   {"tsmVolDown", &tdMain::Volume_Down},
        {"msMute", &tdMain::Volume_Mute},      {"tsmMute", &tdMain::Volume_Mute},
        {"msMixer", &tdMain::Volume_Mixer},    {"tsmMixer", &tdMain::Volume_Mixer},
        {"msVol0", &tdMain::Volume_0},         {"tsmVol0", &tdMain::Volume_0},
        {"msStereo", &tdMain::Actions_Stereo}, {"tsmStereo", &tdMain::Actions_Stereo},
    };
    for (const auto& item : items) {
        connect(MenuItem(item.name), &QAction::triggered, this, item.handler);
    }
    for (const char* name : {"msMute", "tsmMute"}) {
        MenuItem(name)->setCheckable(true);
    }
}

bool tdMain::VolumeSilent() const {
    // Where the line sets no volume at all (none, or a card without volume control), the
    // stored volume says nothing about what is heard.
    return RadioCard->MaxVolume > 0 && RadioCard->Volume() == 0;
}

bool tdMain::ShownMuted() const {
    return Muted || VolumeSilent();
}

QString tdMain::PercentText() const {
    const int maximum = qMax(1, sVolume->maximum());
    return QString::number(std::round(sVolume->value() * 100.0 / maximum), 'f', 0) +
           QStringLiteral("%");
}

void tdMain::ShowMuteState() {
    const bool muted = ShownMuted();
    SetLamp(btMute, muted);
    SetIndicatorPicture(icMusicOnOff,
                        QStringLiteral("RADIO%1%2")
                            .arg(ColorFlag)
                            .arg(muted ? QStringLiteral("OFF") : QStringLiteral("ON")));
    // Only a change of picture is handed on: the same one again would repaint the window.
    const QIcon icon = MuteStateIcon(muted);
    if (TrayIcon951->Icon().cacheKey() != icon.cacheKey()) {
        TrayIcon951->SetIcon(icon);
    }
    if (windowIcon().cacheKey() != icon.cacheKey()) {
        setWindowIcon(icon);
    }
    ShowChecksOf(&tdMain::Muted);
}

bool tdMain::MutesNowhere() const {
    return RadioCard->VolumeLine() == vlNone;
}

bool tdMain::ResetSilences() const {
    // The card's zero volume moves the card's own volume only; a mixer line keeps playing.
    return RadioCard->Cap.CanVolume && RadioCard->VolumeLine() == vlNative;
}

void tdMain::Volume_Mute() {
    if (Refuses(Command::Mute) || !RadioCard->Cap.CanMute || VolumeSilent() || MutesNowhere()) {
        return;
    }
    const bool wasMuted = Muted;
    Muted = !Muted;
    if (wasMuted) {
        RadioCard->Unmute();
    } else {
        RadioCard->Mute();
    }
    ShowMuteState();
}

void tdMain::sVolumeChange(int value) {
    if (Refuses(Command::VolumeSlider)) {
        return;
    }
    RadioCard->SetVolume(value);
    Muted = RadioCard->Muted || VolumeSilent();
    ShowMuteState();
    sVolume->setToolTip(PercentText());
    UpdateLimitControls();
}

void tdMain::Volume_Up() {
    StepVolume(true);
}

void tdMain::Volume_Down() {
    StepVolume(false);
}

void tdMain::StepVolume(bool up) {
    if (Refuses(Command::VolumeStep) || !RadioCard->Cap.CanVolume) {
        return;
    }
    up ? RadioCard->VolumeUp() : RadioCard->VolumeDown();
    Muted = RadioCard->Muted || VolumeSilent();
    ShowMuteState();
    // Attached: when the value moves, sVolumeChange finds the volume already set.
    sVolume->setValue(RadioCard->Volume());
    sVolume->setToolTip(PercentText());
    UpdateLimitControls();
}

void tdMain::Volume_0() {
    if (Refuses(Command::VolumeTo0) || !ResetSilences()) {
        return;
    }
    RadioCard->ZeroVolume();
    SetSliderValue(sVolume, 0);
    sVolume->setToolTip(PercentText());
    Muted = true;
    ShowMuteState();
    UpdateLimitControls(); // "Down" has nothing left to do
}

void tdMain::Volume_Mixer() {
    if (Refuses(Command::Mixer) || !RadioCard->SoundCardPresent) {
        return;
    }
    try {
        RunDialog(DialogKind::Plain, [this] {
            tdMixer dialog(MixerOpener(), RadioCard->VolumeLine(), this);
            ExecDialog(dialog);
            return false; // nothing is read from it
        });
    } catch (const eMMError& error) {
        ShowWarning(
            this,
            QStringLiteral("The sound-card mixer cannot be opened (%1).").arg(error.Message()),
            MsgIcon::Warning, true);
    }
}

void tdMain::RadioCardMixerChange(TRadioCard*, int volume, bool mute) {
    if (RadioCard->VolumeLine() == vlNone) {
        return;
    }
    SetSliderValue(sVolume, volume);
    sVolume->setToolTip(PercentText());
    // A closed card is not driven: its ports may not even be reachable.
    if (!mute && RadioCard->Active) {
        RadioCard->UnmuteCard();
    }
    Muted = mute;
    ShowMuteState();
    UpdateLimitControls();
}

void tdMain::Actions_Stereo() {
    if (Refuses(Command::Stereo) || !RadioCard->Cap.HasStereo) {
        return;
    }
    StereoOn = !StereoOn;
    RadioCard->SetStereo(StereoOn);
    TuneTo(RadioCard->Band(), false, ShownFrequency());
    RefreshStrButton();
}

void tdMain::SetVolumeSlider() {
    const QSignalBlocker detached(sVolume);
    SetSliderMaximum(sVolume, RadioCard->MaxVolume);
    SetSliderIncrement(sVolume, RadioCard->VolumeIncrement);
    sVolume->setValue(RadioCard->Volume());
    sVolume->setToolTip(PercentText());
}

void tdMain::SetVolumeGroupUsable(bool usable) {
    const bool sound = RadioCard->SoundCardPresent;
    gpVolume->setEnabled(usable);
    sVolume->setVisible(usable);
    sVolume->setEnabled(usable);
    btMixer->setVisible(usable);
    btMixer->setEnabled(usable && sound);
    VcDisabled->setVisible(!usable);
}

void tdMain::SetVolumeControls() {
    const tDevCap cap = RadioCard->GetDevCap(Model);
    const bool sound = RadioCard->SoundCardPresent;
    // Stereo and Reset would do nothing without the ability: they are not offered.
    btStr->setEnabled(RadioCard->Cap.HasStereo);
    MenuItem("msStereo")->setEnabled(RadioCard->Cap.HasStereo);
    MenuItem("tsmStereo")->setEnabled(RadioCard->Cap.HasStereo);
    MenuItem("msVol0")->setEnabled(ResetSilences());
    MenuItem("tsmVol0")->setEnabled(ResetSilences());
    if (!cap.CanVolume && !cap.CanMute && !sound) {
        SetVolumeGroupUsable(false);
        return;
    }
    SetVolumeGroupUsable(true);
    const bool canMute = RadioCard->Cap.CanMute;
    btMute->setEnabled(canMute);
    MenuItem("msMute")->setEnabled(canMute);
    MenuItem("tsmMute")->setEnabled(canMute);
    btMixer->setEnabled(sound);
    MenuItem("msMixer")->setEnabled(sound);
    MenuItem("tsmMixer")->setEnabled(sound);

    sVolume->setEnabled(VolumeSettable());
    EnableVolumeSteps();
}

bool tdMain::VolumeSettable() const {
    switch (RadioCard->VolumeLine()) {
    case vlNative:
        return RadioCard->Cap.CanVolume;
    case vlLineIn:
    case vlMicIn:
    case vlCd:
        return RadioCard->SoundCardPresent;
    case vlNone:
        break; // no line sets a volume: a slider or step that would set nothing is not offered
    }
    return false;
}

void tdMain::EnableVolumeSteps() {
    // Up and Down step only a card with a volume of its own (also on a mixer line), and only
    // where the volume has room.
    const bool steps = VolumeSettable() && RadioCard->Cap.CanVolume;
    const int volume = RadioCard->Volume();
    msVolUp->setEnabled(steps && volume < RadioCard->MaxVolume);
    tsmVolUp->setEnabled(steps && volume < RadioCard->MaxVolume);
    msVolDown->setEnabled(steps && volume > 0);
    tsmVolDown->setEnabled(steps && volume > 0);
}

} // namespace veltora
