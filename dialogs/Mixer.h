#pragma once

#include "platform/MixerDevice.h"
#include "radiocard/CardModels.h"

#include <QDialog>

#include <array>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace veltora {

class TMixer;

// A line's two channels from a volume and a balance, and back. c is half the balance range;
// every division truncates toward zero, products are formed first.
struct tChannels {
    int left = 0;
    int right = 0;
};
struct tVolumeBalance {
    int volume = 0;
    int balance = 0;
    bool nonzero = false; // false: both channels 0, the balance is undefined
};
tChannels VolumeBalanceToChannels(int balance, int volume, int c);
tVolumeBalance ChannelsToVolumeBalance(int left, int right, int c);

// The sound card's mixer: volume, balance and mute of the master output and the line-in, CD
// and microphone inputs, bass and treble. Every move is written to the card at once, and the
// controls follow changes that other programs make; there is nothing to hand back.
class tdMixer : public QDialog {
    Q_OBJECT
public:
    // Opens a mixer of its own on the sound card through the opener; a mixer that fails raises
    // eMMError. The radio's line (the card's volume line) shows in bold.
    tdMixer(MixerDeviceOpener opener, tVolumeLine radioLine, QWidget* parent);
    ~tdMixer() override;

    // Panels, in the order master, line in, compact disc, microphone.
    QFrame *gMaster = nullptr, *gLineIn = nullptr, *gCD = nullptr, *gMic = nullptr;
    QLabel *mLabel = nullptr, *LiLabel = nullptr, *CdLabel = nullptr, *MicLabel = nullptr;
    QSlider *mVolume = nullptr, *LiVolume = nullptr, *CdVolume = nullptr, *MicVolume = nullptr;
    QSlider *mPanning = nullptr, *LiPanning = nullptr, *CdPanning = nullptr, *MicPanning = nullptr;
    QPushButton *mMute = nullptr, *LiMute = nullptr, *CdMute = nullptr, *MicMute = nullptr;
    QGroupBox* gAdvanced = nullptr;
    QSlider *aBass = nullptr, *aTreble = nullptr;
    QPushButton *btHelp = nullptr, *btOk = nullptr;
    TMixer* fMixer = nullptr;

    // The user's moves, each written to the card.
    void mVolumeChange();
    void LiVolumeChange();
    void CdVolumeChange();
    void MicVolumeChange();
    void mMuteClick();
    void LiMuteClick();
    void CdMuteClick();
    void MicMuteClick();
    void aBassChange();
    void aTrebleChange();
    // Another program changed a control: the dialog shows it and writes nothing back.
    void fMixerControlChange(QObject* sender, int control);
    void btHelpClick();

private:
    struct Line {
        int volumeControl;
        int muteControl;
        QFrame* panel;
        QLabel* label;
        QSlider* volume;
        QSlider* balance;
        QPushButton* mute;
    };

    void BuildForm();
    void LoadLine(const Line& line);
    void LoadTone(QSlider* slider, int control);
    void WriteLine(const Line& line);
    void WriteMute(const Line& line);
    void WriteTone(QSlider* slider, int control);
    const Line* LineOf(int control) const;

    std::array<Line, 4> lines_{};
};

} // namespace veltora
