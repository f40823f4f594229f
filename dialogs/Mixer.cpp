/*
 * A mixer dialog with four panels (master, line in, CD and microphone), each with volume, balance
 * and mute, plus bass and treble sliders, all bound to TMixer controls. The constructor builds the
 * form, opens the mixer and loads every widget before it connects any handler, so loading writes
 * nothing back. After that, a moved slider writes to the device through WriteLine, which turns
 * volume and balance into left and right levels, and a mute click goes through WriteMute. Changes
 * made on the device come in through fMixerControlChange, which updates the widgets under signal
 * blockers so that nothing echoes back. VolumeBalanceToChannels and ChannelsToVolumeBalance
 * convert between the two views.
 */
#include "dialogs/Mixer.h"

#include "controls/DialogButtons.h"
#include "controls/Help.h"
#include "controls/PixelFont.h"
#include "radiocard/Mixer.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOptionSlider>

#include <algorithm>
#include <utility>

namespace veltora {

namespace {

constexpr int kClientWidth = 368;
constexpr int kClientHeight = 239;
constexpr int kBalanceRange = 100; // the balance sliders run -100..100
constexpr int kIncrement = 10;

// A small loudspeaker facing outwards, on the side of the balance slider it stands.
QPixmap Loudspeaker(bool left) {
    // The icon is drawn facing right in a 12×12 image. For the left speaker the painter is
    // mirrored, so the same shape faces left.
    QImage img(12, 12, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (left) {
        p.translate(12, 0);
        p.scale(-1, 1);
    }
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 0.8));
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawPolygon(QPolygonF({QPointF(0.5, 4), QPointF(3, 4), QPointF(6.5, 1), QPointF(6.5, 11),
                             QPointF(3, 8), QPointF(0.5, 8)}));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.0));
    // Qt angles are in sixteenths of a degree. Each arc sweeps from -60 to +60 degrees around the
    // right-facing direction, drawing two sound waves.
    p.drawArc(QRectF(5, 3.5, 4, 5), -60 * 16, 120 * 16);
    p.drawArc(QRectF(5, 1.5, 6.5, 9), -60 * 16, 120 * 16);
    p.end();
    return QPixmap::fromImage(img);
}

// The mixer's sliders paint with one kept palette for each set of colours. The style files a
// slider's pictures under its palette's key, and the toolkit gives every widget under a panel's
// own palette a copy with a new key, so each open would file the panels' sliders anew.
class TMixerSlider : public QSlider {
public:
    using QSlider::QSlider;

protected:
    void initStyleOption(QStyleOptionSlider* option) const override {
        QSlider::initStyleOption(option);
        // The list is static, so it is shared by every mixer slider and every open of the dialog
        // for the program's life. Palettes are compared by value: the first of a kind is kept, and
        // later equal ones are swapped for the kept copy so that its key stays the same.
        static QList<QPalette> kept;
        auto it = std::find(kept.cbegin(), kept.cend(), option->palette);
        if (it == kept.cend()) {
            kept.append(option->palette);
            return;
        }
        const QPalette::ColorGroup group = option->palette.currentColorGroup();
        option->palette = *it;
        // The kept copy may carry another colour group, so the slider's current group is put back.
        option->palette.setCurrentColorGroup(group); // disabled, inactive or active
    }
};

QSlider* MakeSlider(QWidget* parent, const QString& name, Qt::Orientation orientation,
                    QRect geometry) {
    auto* slider = new TMixerSlider(orientation, parent);
    slider->setObjectName(name);
    slider->setGeometry(geometry);
    // Both steps start at 10, and SetRange may widen the page step.
    slider->setSingleStep(kIncrement);
    slider->setPageStep(kIncrement);
    return slider;
}

// A control's range, widened to a page of a tenth where the range is long.
void SetRange(QSlider* slider, int minimum, int maximum) {
    slider->setRange(minimum, maximum);
    // A range of 0..65535 gets a page of 6553; a range of 0..15 keeps the page at 10.
    slider->setPageStep(std::max(kIncrement, (maximum - minimum) / 10));
}

int HalfRange(const QSlider* balance) {
    // For the -100..100 balance sliders this gives 100.
    return (balance->maximum() - balance->minimum()) / 2;
}

} // namespace

// A zero half-range has no balance to apply, which also avoids dividing by zero. The side the
// balance leans to keeps the full volume, and the other side is scaled. With balance -50, volume
// 80 and c 100, the right channel gets (100 - 50) × 80 / 100 = 40. The long long arithmetic keeps
// products such as 65535 × 200 from overflowing int.
tChannels VolumeBalanceToChannels(int balance, int volume, int c) {
    if (c == 0) {
        return {volume, volume};
    }
    const long long b = balance;
    const long long v = volume;
    if (balance < 0) {
        return {volume, static_cast<int>((c + b) * v / c)};
    }
    return {static_cast<int>((c - b) * v / c), volume};
}

// The inverse conversion: the louder channel is the volume, and balance = (right - left) × c /
// volume. Left 80, right 40 and c 100 give -50, matching the example above. Both channels at 0
// leave the balance undefined, which nonzero = false reports. Integer division truncates, so a
// round trip can lose a unit.
tVolumeBalance ChannelsToVolumeBalance(int left, int right, int c) {
    const int volume = std::max(left, right);
    if (volume == 0) {
        return {0, 0, false};
    }
    const long long difference = static_cast<long long>(right) - left;
    return {volume, static_cast<int>(difference * c / volume), true};
}

tdMixer::tdMixer(MixerDeviceOpener opener, tVolumeLine radioLine, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dMixer"));
    setWindowTitle(QStringLiteral("Mixer control"));
    // A dialog border with the system menu only: no resizing, no help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The dialog's size is fixed to the laid-out client area.
    setFixedSize(kClientWidth, kClientHeight);
    setFont(PixelFont(11));
    BuildForm();

    // The mixer is created after BuildForm, because LoadLine writes into the sliders it builds.
    fMixer = new TMixer(this, std::move(opener));
    fMixer->setObjectName(QStringLiteral("fMixer"));
    fMixer->SetMidiDeviceID(kMixerDevice0);

    // Filled from the card before a handler is attached: loading writes nothing back.
    for (const Line& line : lines_) {
        LoadLine(line);
    }
    MicPanning->setEnabled(false); // set like the others, but it cannot be moved
    LoadTone(aTreble, mcTreble);
    LoadTone(aBass, mcBass);
    // The label of the input the radio uses is set in bold. Any other radioLine leaves all four
    // labels plain.
    QLabel* radioInput = nullptr;
    switch (radioLine) {
    case vlLineIn:
        radioInput = LiLabel;
        break;
    case vlMicIn:
        radioInput = MicLabel;
        break;
    case vlCd:
        radioInput = CdLabel;
        break;
    default:
        break;
    }
    if (radioInput != nullptr) {
        radioInput->setFont(PixelFont(11, true));
    }

    // Both arrays follow the order of lines_ (master, line in, CD, mic), which BuildForm takes
    // from its specs table.
    const std::array<void (tdMixer::*)(), 4> volumeChange{
        &tdMixer::mVolumeChange, &tdMixer::LiVolumeChange, &tdMixer::CdVolumeChange,
        &tdMixer::MicVolumeChange};
    const std::array<void (tdMixer::*)(), 4> muteClick{
        &tdMixer::mMuteClick, &tdMixer::LiMuteClick, &tdMixer::CdMuteClick, &tdMixer::MicMuteClick};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        connect(lines_[i].volume, &QSlider::valueChanged, this, volumeChange[i]);
        // Volume and balance share one handler, because WriteLine reads both sliders to compute
        // the two channels.
        connect(lines_[i].balance, &QSlider::valueChanged, this, volumeChange[i]);
        // clicked comes only from the user; the program's setChecked raises none.
        connect(lines_[i].mute, &QPushButton::clicked, this, muteClick[i]);
    }
    connect(aBass, &QSlider::valueChanged, this, &tdMixer::aBassChange);
    connect(aTreble, &QSlider::valueChanged, this, &tdMixer::aTrebleChange);
    connect(fMixer, &TMixer::OnControlChange, this, &tdMixer::fMixerControlChange);
    connect(btHelp, &QPushButton::clicked, this, &tdMixer::btHelpClick);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
}

tdMixer::~tdMixer() = default;

void tdMixer::BuildForm() {
    struct PanelSpec {
        const char* panel;
        const char* label;
        const char* caption;
        const char* volume;
        const char* balance;
        const char* mute;
        int volumeControl;
    };
    const PanelSpec specs[] = {
        {"gMaster", "mLabel", "Master", "mVolume", "mPanning", "mMute", mcMasterVolume},
        {"gLineIn", "LiLabel", "Line in", "LiVolume", "LiPanning", "LiMute", mcLineInVolume},
        {"gCD", "CdLabel", "Compact Disc", "CdVolume", "CdPanning", "CdMute", mcCdVolume},
        {"gMic", "MicLabel", "Microphone", "MicVolume", "MicPanning", "MicMute", mcMicVolume},
    };
    const QPixmap leftSpeaker = Loudspeaker(true);
    const QPixmap rightSpeaker = Loudspeaker(false);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const PanelSpec& spec = specs[i];
        auto* panel = new QFrame(this);
        panel->setObjectName(QString::fromLatin1(spec.panel));
        // The 87-pixel panels sit 91 pixels apart from x = 4, at 4, 95, 186 and 277.
        panel->setGeometry(4 + 91 * static_cast<int>(i), 4, 87, 190);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAutoFillBackground(true);
        QPalette silver = panel->palette();
        silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
        panel->setPalette(silver);

        auto* label = new QLabel(QString::fromLatin1(spec.caption), panel);
        label->setObjectName(QString::fromLatin1(spec.label));
        label->setGeometry(2, 4, 83, 15);
        label->setAlignment(Qt::AlignCenter);

        auto* left = new QLabel(panel);
        left->setPixmap(leftSpeaker);
        left->setGeometry(3, 24, 12, 12);
        QSlider* balance =
            MakeSlider(panel, QString::fromLatin1(spec.balance), Qt::Horizontal, {15, 21, 57, 18});
        // The balance range is fixed at ±100 on every line, so HalfRange is 100 whatever the
        // device's volume range.
        balance->setRange(-kBalanceRange, kBalanceRange);
        auto* right = new QLabel(panel);
        right->setPixmap(rightSpeaker);
        right->setGeometry(72, 24, 12, 12);

        QSlider* volume =
            MakeSlider(panel, QString::fromLatin1(spec.volume), Qt::Vertical, {33, 44, 21, 120});
        volume->setTickPosition(QSlider::TicksBothSides);

        auto* mute = new QPushButton(QStringLiteral("Mute"), panel);
        mute->setObjectName(QString::fromLatin1(spec.mute));
        mute->setGeometry(12, 166, 63, 20);
        mute->setCheckable(true);
        // Down must read as muted at a glance; the style's own checked shade is faint.
        mute->setStyleSheet(QStringLiteral("QPushButton:checked { background-color: #5a5a5a; "
                                           "color: white; border: 1px solid #303030; "
                                           "border-radius: 3px; }"));

        // Each line's mute control id is taken as its volume control id plus one.
        lines_[i] = {
            spec.volumeControl, spec.volumeControl + 1, panel, label, volume, balance, mute};
    }
    // The named members alias the lines_ entries, so both names refer to the same widgets.
    gMaster = lines_[0].panel;
    gLineIn = lines_[1].panel;
    gCD = lines_[2].panel;
    gMic = lines_[3].panel;
    mLabel = lines_[0].label;
    LiLabel = lines_[1].label;
    CdLabel = lines_[2].label;
    MicLabel = lines_[3].label;
    mVolume = lines_[0].volume;
    LiVolume = lines_[1].volume;
    CdVolume = lines_[2].volume;
    MicVolume = lines_[3].volume;
    mPanning = lines_[0].balance;
    LiPanning = lines_[1].balance;
    CdPanning = lines_[2].balance;
    MicPanning = lines_[3].balance;
    mMute = lines_[0].mute;
    LiMute = lines_[1].mute;
    CdMute = lines_[2].mute;
    MicMute = lines_[3].mute;

    gAdvanced = new QGroupBox(QStringLiteral("Advanced"), this);
    gAdvanced->setObjectName(QStringLiteral("gAdvanced"));
    gAdvanced->setGeometry(4, 195, 250, 41);
    auto* bassLabel = new QLabel(QStringLiteral("Bass"), gAdvanced);
    bassLabel->setGeometry(8, 17, 28, 16);
    aBass = MakeSlider(gAdvanced, QStringLiteral("aBass"), Qt::Horizontal, {38, 15, 80, 20});
    auto* trebleLabel = new QLabel(QStringLiteral("Treble"), gAdvanced);
    trebleLabel->setGeometry(126, 17, 38, 16);
    aTreble = MakeSlider(gAdvanced, QStringLiteral("aTreble"), Qt::Horizontal, {164, 15, 80, 20});

    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btHelp->setGeometry(260, 206, 50, 26);
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setGeometry(314, 206, 50, 26);
    UseDefaultButton(*this, btOk);
}

void tdMixer::LoadLine(const Line& line) {
    // A missing volume control disables both sliders of the line; the mute is handled on its own
    // below.
    if (fMixer->ControlExists(line.volumeControl)) {
        SetRange(line.volume, fMixer->ControlMin(line.volumeControl),
                 fMixer->ControlMax(line.volumeControl));
        const tVolumeBalance shown = ChannelsToVolumeBalance(
            fMixer->ControlValue(line.volumeControl, 0),
            fMixer->ControlValue(line.volumeControl, 1), HalfRange(line.balance));
        line.balance->setValue(shown.balance);
        line.volume->setValue(shown.volume);
        // One channel has no balance: moved, it would only cut the volume.
        if (fMixer->ControlChannels(line.volumeControl) < 2) {
            line.balance->setEnabled(false);
        }
    } else {
        line.balance->setEnabled(false);
        line.volume->setEnabled(false);
    }
    if (fMixer->ControlExists(line.muteControl)) {
        // The mute button shows checked whenever the control's value differs from its minimum.
        line.mute->setChecked(fMixer->ControlValue(line.muteControl, 0) !=
                              fMixer->ControlMin(line.muteControl));
    } else {
        line.mute->setEnabled(false);
    }
}

void tdMixer::LoadTone(QSlider* slider, int control) {
    if (!fMixer->ControlExists(control)) {
        slider->setEnabled(false);
        return;
    }
    SetRange(slider, fMixer->ControlMin(control), fMixer->ControlMax(control));
    slider->setValue(fMixer->ControlValue(control, 0));
}

void tdMixer::WriteLine(const Line& line) {
    if (!fMixer->ControlExists(line.volumeControl)) {
        return;
    }
    const tChannels channels = VolumeBalanceToChannels(line.balance->value(), line.volume->value(),
                                                       HalfRange(line.balance));
    // A range that does not start at 0 would refuse the quieter side's value.
    const int lo = fMixer->ControlMin(line.volumeControl);
    // hi is raised to at least lo, so std::clamp always gets lo <= hi, even from a device that
    // reports an inverted range.
    const int hi = std::max(lo, fMixer->ControlMax(line.volumeControl));
    fMixer->SetControlValues(line.volumeControl, std::clamp(channels.left, lo, hi),
                             std::clamp(channels.right, lo, hi));
}

void tdMixer::WriteMute(const Line& line) {
    if (!fMixer->ControlExists(line.muteControl)) {
        return;
    }
    // A checked mute writes the control's maximum; an unchecked one writes its minimum.
    fMixer->SetControlValue(line.muteControl, 0,
                            line.mute->isChecked() ? fMixer->ControlMax(line.muteControl)
                                                   : fMixer->ControlMin(line.muteControl));
}

void tdMixer::WriteTone(QSlider* slider, int control) {
    if (fMixer->ControlExists(control)) {
        // A tone control is written as the same value on both channels. It is read back from
        // channel 0 only.
        fMixer->SetControlValues(control, slider->value(), slider->value());
    }
}

void tdMixer::mVolumeChange() {
    WriteLine(lines_[0]);
}

void tdMixer::LiVolumeChange() {
    WriteLine(lines_[1]);
}

void tdMixer::CdVolumeChange() {
    WriteLine(lines_[2]);
}

void tdMixer::MicVolumeChange() {
    WriteLine(lines_[3]);
}

void tdMixer::mMuteClick() {
    WriteMute(lines_[0]);
}

void tdMixer::LiMuteClick() {
    WriteMute(lines_[1]);
}

void tdMixer::CdMuteClick() {
    WriteMute(lines_[2]);
}

void tdMixer::MicMuteClick() {
    WriteMute(lines_[3]);
}

void tdMixer::aBassChange() {
    WriteTone(aBass, mcBass);
}

void tdMixer::aTrebleChange() {
    WriteTone(aTreble, mcTreble);
}

// The search matches either control id of a line and returns nullptr for a control no panel shows.
const tdMixer::Line* tdMixer::LineOf(int control) const {
    for (const Line& line : lines_) {
        if (line.volumeControl == control || line.muteControl == control) {
            return &line;
        }
    }
    return nullptr;
}

void tdMixer::fMixerControlChange(QObject*, int control) {
    const int left = fMixer->ControlValue(control, 0);
    const int right = fMixer->ControlValue(control, 1);
    if (control == mcTreble || control == mcBass) {
        QSlider* tone = control == mcTreble ? aTreble : aBass;
        // The blocker keeps setValue from firing the change handler, which would write the value
        // straight back to the device.
        const QSignalBlocker detached(tone);
        tone->setValue(left);
        return;
    }
    const Line* line = LineOf(control);
    if (line == nullptr) {
        return;
    }
    if (control == line->volumeControl) {
        const tVolumeBalance shown = ChannelsToVolumeBalance(left, right, HalfRange(line->balance));
        const QSignalBlocker volumeDetached(line->volume);
        const QSignalBlocker balanceDetached(line->balance);
        // When both channels are 0, the balance is left where it was and only the volume drops to
        // 0, so turning a line down to silence does not reset its balance.
        if (shown.nonzero) {
            line->balance->setValue(shown.balance);
        }
        line->volume->setValue(shown.volume);
    } else {
        // Like LoadLine, this shows a mute as checked when the control's value differs from its
        // minimum.
        line->mute->setChecked(left != fMixer->ControlMin(control));
    }
}

void tdMixer::btHelpClick() {
    ShowHelpTopic(this, QStringLiteral("Volume_controls"));
}

} // namespace veltora
