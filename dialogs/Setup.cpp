// The settings dialog: its frame, the volume control and general pages, and the order in which
// it is filled from the main window's settings.
#include "dialogs/Setup.h"

#include "controls/ComPortCombo.h"
#include "controls/DialogButtons.h"
#include "controls/Help.h"
#include "dialogs/SetupControls.h"
#include "radiocard/Mixer.h"
#include "radiocard/RadioCard.h"
#include "tunerdata/MainSettings.h"
#include "tunerdata/TunerTypes.h"

#include <QCheckBox>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>

namespace veltora {

using namespace setup;

namespace {

// The fixed client size frames the controls with a 6-pixel margin. The buttons end at 466 + 75 =
// 541 and the tabs at 76 + 465 = 541, so the width is 547. The buttons' bottom is 250 + 24 = 274,
// so the height is 280.
constexpr int kClientWidth = 547;
constexpr int kClientHeight = 280;
// The double-click slider moves in 50 ms steps over its 0 to 1000 range, giving 21 positions, with
// a tick every 100 ms.
constexpr int kDoubleClickStep = 50;

// The rows of the volume list and the mixer controls each needs (volume and mute).
struct VolumeRow {
    // The caption of the list row. It is turned back into a line through VolumeLineOfText, so this
    // text is what ties a row to its line.
    const char* text;
    int volumeControl;
    int muteControl;
};
// FillVolumeLines lists a mixer row only when the mixer has both of its controls.
constexpr VolumeRow kMixerRows[] = {
    {"Line In", mcLineInVolume, mcLineInMute},
    {"Microphone", mcMicVolume, mcMicMute},
    {"Compact disk", mcCdVolume, mcCdMute},
};

// The picture at the top left: a radio card with its dial.
QPixmap FormPicture(int w, int h) {
    // RGB32 has no alpha; the gradient fills every pixel, so nothing is left undefined.
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0x00, 0x00, 0x80));
    sky.setColorAt(1, QColor(0x00, 0x80, 0x80));
    p.fillRect(img.rect(), sky);
    // The card spans 30% to 64% of the height with 8-pixel side margins. For the 64 by 238 picture
    // it is 48 wide, from y 71.4, and 80.9 high.
    const QRectF card(8, h * 0.30, w - 16, h * 0.34);
    p.setPen(QPen(QColor(0x00, 0x40, 0x00), 1.5));
    p.setBrush(QColor(0x00, 0x80, 0x00));
    p.drawRoundedRect(card, 3, 3);
    p.setBrush(QColor(0xFF, 0xD7, 0x00));
    // There are six contacts, (width - 12) / 6 apart and (width - 12) / 8 wide, hanging 5 pixels
    // below the card. At width 48 that is 6 apart and 4.5 wide.
    for (int i = 0; i < 6; ++i) { // the edge connector
        p.drawRect(QRectF(card.left() + 6 + i * (card.width() - 12) / 6.0, card.bottom() - 1,
                          (card.width() - 12) / 8.0, 6));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const QRectF dial(card.left() + 6, card.top() + 8, card.width() - 12, 18);
    p.drawRect(dial);
    p.setPen(QPen(QColor(0x00, 0xFF, 0x00), 1));
    // Eleven ticks are drawn; those at i = 0, 5 and 10 are 10 pixels long, the rest 6.
    for (int i = 0; i <= 10; ++i) {
        const double x = dial.left() + 3 + i * (dial.width() - 6) / 10.0;
        p.drawLine(QPointF(x, dial.bottom() - 3), QPointF(x, dial.bottom() - (i % 5 ? 6 : 10)));
    }
    p.setPen(QPen(Qt::red, 2));
    p.drawLine(QPointF(dial.center().x() + 5, dial.top() + 2),
               QPointF(dial.center().x() + 5, dial.bottom() - 2));
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::NoBrush);
    const QPointF mast(w / 2.0, card.top());
    p.drawLine(mast, QPointF(w / 2.0 + w * 0.25, h * 0.08));
    // There are three waves of radius 5, 10 and 15 around the antenna tip. Qt's arc angles are in
    // sixteenths of a degree, so each arc runs from -30 to +30 degrees, opening to the right.
    for (int r = 1; r <= 3; ++r) {
        const QPointF tip(w / 2.0 + w * 0.25, h * 0.08);
        p.drawArc(QRectF(tip.x() - 5 * r, tip.y() - 5 * r, 10 * r, 10 * r), -30 * 16, 60 * 16);
    }
    return QPixmap::fromImage(img);
}

// The two pictures of the volume page: a loudspeaker and a sound card.
QPixmap SpeakerPicture() {
    // The image is filled white first, so the ARGB picture shows no transparent corners on the
    // white panel.
    QImage img(40, 40, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(QColor(0x80, 0x80, 0x80));
    QPainterPath cone;
    cone.moveTo(6, 15);
    cone.lineTo(13, 15);
    cone.lineTo(22, 6);
    cone.lineTo(22, 34);
    cone.lineTo(13, 25);
    cone.lineTo(6, 25);
    cone.closeSubpath();
    p.drawPath(cone);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x00, 0x00, 0x80), 2));
    // Two sound waves sit right of the cone, each spanning -45 to +45 degrees. For r = 1 the box
    // is 14,13,18,14 and for r = 2 it is 8,6,30,28.
    for (int r = 1; r <= 2; ++r) {
        p.drawArc(QRectF(20 - 6 * r, 20 - 7 * r, 12 * r + 6, 14 * r), -45 * 16, 90 * 16);
    }
    return QPixmap::fromImage(img);
}

// A green board with six gold contacts, a black chip and three grey sockets, drawn at fixed pixel
// positions for a 40 by 40 label.
QPixmap SoundCardPicture() {
    QImage img(40, 40, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(QColor(0x00, 0x40, 0x00), 1));
    p.setBrush(QColor(0x00, 0x80, 0x00));
    p.drawRect(3, 10, 34, 18);
    p.setBrush(QColor(0xFF, 0xD7, 0x00));
    for (int i = 0; i < 6; ++i) {
        p.drawRect(6 + i * 5, 28, 3, 5);
    }
    p.setBrush(Qt::black);
    p.drawRect(8, 14, 10, 8);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    for (int i = 0; i < 3; ++i) {
        p.drawEllipse(QPointF(24 + i * 4.5, 19), 1.8, 1.8);
    }
    return QPixmap::fromImage(img);
}

} // namespace

tdSetup::tdSetup(const MainSettings& settings, const TRadioCard& card, const TMixer& mixer,
                 QWidget* parent)
    : QDialog(parent)
    , card_(card)
    , mixer_(mixer) {
    // The controls must exist before the Build steps below fill them.
    MakeForm();

    BlinkOn = true;
    PortAtOpen = settings.Port;
    ModelAtOpen = settings.Model;
    OkPressed = false;
    // The Windows NT panel starts hidden.
    ShowWinNTPanel(false);

    // This must precede every Build step, which all read the copied fields and the model table it
    // resets.
    CopyMainSettings(settings);
    BuildVolumePage();
    BuildHardwarePage();
    BuildGeneralPage();
    BuildColorsPage();
    BuildButtonsPage();
    // The key commands come straight from the settings, since CopyMainSettings does not copy them.
    BuildKeysPage(settings.KeyboardCommands);

    // The Japanese band is kept only when the chosen model has it.
    JapaneseFM = JapaneseFM && Cap().HasJapaneseFM;
    // A model without signal strength gets the default of 3, whatever the settings hold.
    CheckIfTunedST = Cap().SignalStrength ? settings.CheckIfTunedST : 3;
    ShowTuningOptions();
    EnableStrength(Cap().SignalStrength);
    // The entry holds what is shown, the configured Japanese band included.
    StoreModelEntry();

    // Handlers are connected only after filling, so the fills above write no control values back
    // into the fields.
    ConnectHandlers();
    // ColorTimerTimer then runs every second until the dialog goes.
    Timer->start();
}

tdSetup::~tdSetup() = default;

// The abilities follow Model as the user changes it, not ModelAtOpen.
tDevCap tdSetup::Cap() const {
    return card_.GetDevCap(Model);
}

// ---- the form

void tdSetup::MakeForm() {
    setObjectName(QStringLiteral("dSetup"));
    setWindowTitle(QStringLiteral("Settings"));
    setFont(DialogFont());
    setFixedSize(kClientWidth, kClientHeight);

    Picture = MakeLabel(this, "Picture", {}, {6, 6, 64, 238});
    Picture->setPixmap(FormPicture(64, 238));

    // The page lambda creates parentless widgets; addTab reparents them to the tab widget, which
    // then owns them.
    sSetup = Named(new QTabWidget(this), "sSetup", {76, 6, 465, 238});
    const auto page = [this](const char* name, const QString& caption) {
        auto* widget = new QWidget;
        widget->setObjectName(QString::fromLatin1(name));
        sSetup->addTab(widget, caption);
        return widget;
    };
    sRadioCard = page("sRadioCard", QStringLiteral("Radio card"));
    sSoundCard = page("sSoundCard", QStringLiteral("Volume control"));
    sGeneral = page("sGeneral", QStringLiteral("General"));
    sColors = page("sColors", QStringLiteral("Colors"));
    sButton = page("sButton", QStringLiteral("Buttons"));
    sKeys = page("sKeys", QStringLiteral("Keys"));
    // The "Radio card" tab is shown on opening.
    sSetup->setCurrentWidget(sRadioCard);

    btHelp = Named(new QPushButton(QStringLiteral("Help"), this), "btHelp", {76, 250, 75, 24});
    btCancel =
        Named(new QPushButton(QStringLiteral("Cancel"), this), "btCancel", {385, 250, 75, 24});
    btOk = Named(new QPushButton(QStringLiteral("OK"), this), "btOk", {466, 250, 75, 24});

    // The pages need sSetup's page widgets, made just above.
    MakeRadioCardPage();
    MakeVolumeControlPage();
    MakeGeneralPage();
    MakeColorsPage();
    MakeButtonsPage();
    MakeKeysPage();
    UseDefaultButton(*this, btOk);

    // The timer is a child of the dialog, so it is deleted with it; it is started at the end of
    // the constructor.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
}

void tdSetup::MakeVolumeControlPage() {
    // The caption is a placeholder that ShowCapabilityText replaces.
    LMessage = MakeLabel(sSoundCard, "LMessage", QStringLiteral("LMessage"), {8, 4, 441, 64});
    LMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScPanel = Named(new QFrame(sSoundCard), "ScPanel", {8, 72, 441, 134});
    ScPanel->setFrameShape(QFrame::Box);
    ScPanel->setFrameShadow(QFrame::Plain);
    // Without autoFillBackground the palette's white Window colour would not be painted behind the
    // pictures.
    ScPanel->setAutoFillBackground(true);
    QPalette white = ScPanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    ScPanel->setPalette(white);
    MakeLabel(ScPanel, "ScImage1", {}, {16, 16, 40, 40})->setPixmap(SpeakerPicture());
    MakeLabel(ScPanel, "ScImage2", {}, {16, 74, 40, 40})->setPixmap(SoundCardPicture());
    ScLabel = MakeLabel(ScPanel, "ScLabel", QStringLiteral("The sound volume is controlled trough"),
                        {72, 14, 300, 16});
    ScList = Named(new QListWidget(ScPanel), "ScList", {72, 34, 200, 80});
}

void tdSetup::MakeGeneralPage() {
    // The rows start under the group's title, where the style begins its inside.
    QGroupBox* startup =
        MakeGroup(sGeneral, "gStartup", QStringLiteral("Startup"), {4, 2, 214, 130});
    // Rows sit 18 pixels apart from y 19. The sixth row (row 5) spans 109 to 127, inside the
    // group's 130-pixel height.
    const auto check = [startup](const char* name, const QString& text, int row) {
        return Named(new QCheckBox(text, startup), name, {10, 19 + 18 * row, 198, 18});
    };
    oLastStation = check("oLastStation", QStringLiteral("Tune to last station"), 0);
    oMinimized = check("oMinimized", QStringLiteral("Start minimized"), 1);
    oStartMuted = check("oStartMuted", QStringLiteral("Start muted"), 2);
    oStartAlarm = check("oStartAlarm", QStringLiteral("Start alarm if set"), 3);
    oShowTOD = check("oShowTOD", QStringLiteral("Show Tip Of The Day"), 4);
    oStereoOff = check("oStereoOff", QStringLiteral("Force stereo off"), 5);

    QGroupBox* shutdown =
        MakeGroup(sGeneral, "gShutdown", QStringLiteral("Shutdown"), {4, 134, 214, 76});
    // The order mute, leave, ask matches the ShutDown values 0, 1 and 2 used by ConnectHandlers
    // and BuildGeneralPage.
    oMute = MakeRadio(shutdown, "oMute", QStringLiteral("Mute audio"), {10, 19, 198, 18});
    oLeave =
        MakeRadio(shutdown, "oLeave", QStringLiteral("Leave in current state"), {10, 37, 198, 18});
    oAsk = MakeRadio(shutdown, "oAsk", QStringLiteral("Ask at shutdown"), {10, 55, 198, 18});

    QGroupBox* others =
        MakeGroup(sGeneral, "gOthers", QStringLiteral("Others"), {222, 2, 231, 208});
    Label47 = MakeLabel(others, "Label47",
                        QStringLiteral("Hide the main form\nof Veltora when\nfiring a dialog box\n"
                                       "(About, Alarm, etc.)"),
                        {10, 19, 150, 60});
    oGenHide = Named(new QCheckBox(others), "oGenHide", {170, 38, 20, 20});
    Label50 =
        MakeLabel(others, "Label50", QStringLiteral("Double click speed\non the tray icon (ms)"),
                  {10, 94, 190, 32});
    DblClk = Named(new QSlider(Qt::Horizontal, others), "DblClk", {8, 130, 150, 28});
    DblClk->setRange(0, 1000);
    DblClk->setSingleStep(kDoubleClickStep);
    DblClk->setPageStep(kDoubleClickStep);
    DblClk->setTickInterval(kDoubleClickStep * 2);
    DblClk->setTickPosition(QSlider::TicksBelow);
    ms = MakeLabel(others, "ms", QStringLiteral("0"), {164, 134, 44, 18});
}

void tdSetup::ConnectHandlers() {
    connect(HwList, &QListWidget::currentRowChanged, this, &tdSetup::HwListChange);
    connect(Port_030C, &QRadioButton::clicked, this, &tdSetup::PrimaryAddr);
    connect(Port_0350, &QRadioButton::clicked, this, &tdSetup::PrimaryAddr);
    connect(Port_020C, &QRadioButton::clicked, this, &tdSetup::AlternateAddr);
    connect(Port_0358, &QRadioButton::clicked, this, &tdSetup::AlternateAddr);
    // activated fires only on a user's choice, not when code sets the row.
    connect(Port_Serial, &QComboBox::activated, this, &tdSetup::Port_SerialChange);
    // currentRowChanged also fires on programmatic changes, which is why FillVolumeLines and
    // SelectModelVolumeLine block this list's signals.
    connect(ScList, &QListWidget::currentRowChanged, this, &tdSetup::ScListClick);
    connect(xCheckIfTuned, &QCheckBox::clicked, this, &tdSetup::xCheckIfTunedClick);
    connect(xJapFM, &QCheckBox::clicked, this, &tdSetup::xJapFMClick);
    connect(SStrenght, &QSlider::valueChanged, this, &tdSetup::SStrenghtChange);
    connect(StTime, &QSpinBox::valueChanged, this, &tdSetup::StTimeChange);

    // Each check box is paired with a pointer to its field, so one lambda writes a click into the
    // matching member.
    const std::pair<QCheckBox*, bool tdSetup::*> boxes[] = {
        {oLastStation, &tdSetup::LastStation}, {oMinimized, &tdSetup::StartMinimized},
        {oShowTOD, &tdSetup::TipOfTheDay},     {oStartMuted, &tdSetup::StartMuted},
        {oStartAlarm, &tdSetup::LaunchAlarm},  {oStereoOff, &tdSetup::ForceStereoOff},
        {oGenHide, &tdSetup::HideMainForm},
    };
    for (const auto& [box, field] : boxes) {
        connect(box, &QCheckBox::clicked, this,
                [this, field](bool checked) { this->*field = checked; });
    }
    const std::pair<QRadioButton*, std::uint8_t> shutdowns[] = {{oMute, 0}, {oLeave, 1}, {oAsk, 2}};
    for (const auto& [radio, value] : shutdowns) {
        connect(radio, &QRadioButton::clicked, this, [this, value = value] { ShutDown = value; });
    }
    connect(DblClk, &QSlider::valueChanged, this, &tdSetup::DblClkChange);
    // A drag moves in the slider's steps too.
    connect(DblClk, &QSlider::sliderMoved, this, [this](int value) {
        DblClk->setValue(qRound(static_cast<double>(value) / kDoubleClickStep) * kDoubleClickStep);
    });
    connect(btHelp, &QPushButton::clicked, this, &tdSetup::btHelpClick);
    // Cancel leaves OkPressed false.
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btOk, &QPushButton::clicked, this, &tdSetup::btOkClick);
    connect(Timer, &QTimer::timeout, this, &tdSetup::ColorTimerTimer);
}

// ---- filling the pages from the settings

void tdSetup::ResetModelTable() {
    // Every model starts from defaults and its own default port. Serial-port models default to the
    // line-in volume line, all others to the card's own control.
    const tDevCaps caps = DefaultDevCaps();
    for (int m = 0; m < kModelCount; ++m) {
        ModelSettings& entry = ModelTable[static_cast<std::size_t>(m)];
        entry = ModelSettings{};
        entry.Port = caps[static_cast<std::size_t>(m)].DefaultPort;
        entry.VolumeLine =
            caps[static_cast<std::size_t>(m)].PortKind == kPortKindSerial ? vlLineIn : vlNative;
    }
}

void tdSetup::CopyMainSettings(const MainSettings& settings) {
    // The table is reset before the copy, so models other than the opened one start from their
    // defaults.
    ResetModelTable();
    Model = settings.Model;
    Port = settings.Port;
    VolumeLine = settings.VolumeLine;
    CopyStartAndLook(*this, settings);
    CheckIfTuned = settings.CheckIfTuned;
    JapaneseFM = settings.JapaneseFM;
    CheckIfTunedST = settings.CheckIfTunedST;
    CheckIfTunedSec = settings.CheckIfTunedSec;
}

void tdSetup::StoreModelEntry() {
    // Saves the shown values under the current Model, so returning to that model restores them.
    ModelSettings& entry = Entry();
    entry.Port = Port;
    entry.VolumeLine = VolumeLine;
    entry.Strength = CheckIfTunedST;
    entry.Seconds = CheckIfTunedSec;
    entry.CheckIfTuned = CheckIfTuned;
    entry.JapaneseFM = JapaneseFM;
}

void tdSetup::FillVolumeLines() {
    // The blocker keeps clear, addItem and setCurrentRow from reaching ScListClick.
    const QSignalBlocker blocker(ScList);
    ScList->clear();
    const tDevCap cap = Cap();
    // The card's own row comes first, and only when the model can set volume or mute.
    if (cap.CanVolume || cap.CanMute) {
        ScList->addItem(QStringLiteral("Radio card"));
    }
    if (card_.SoundCardPresent) {
        for (const VolumeRow& row : kMixerRows) {
            if (mixer_.ControlExists(row.volumeControl) && mixer_.ControlExists(row.muteControl)) {
                ScList->addItem(QString::fromLatin1(row.text));
            }
        }
    }
    // With no rows, nothing is selected and VolumeLine is left alone.
    if (ScList->count() > 0) {
        ScList->setCurrentRow(0);
    }
}

void tdSetup::SelectModelVolumeLine() {
    const QSignalBlocker blocker(ScList);
    for (int row = 0; row < ScList->count(); ++row) {
        if (VolumeLineOfText(ScList->item(row)->text()) == VolumeLine) {
            ScList->setCurrentRow(row);
            return;
        }
    }
    // The line is not listed, so row 0 is taken and stored in the model's entry as well. With an
    // empty list the line is kept as it is.
    if (ScList->count() > 0) {
        ScList->setCurrentRow(0);
        VolumeLine = VolumeLineOfText(ScList->item(0)->text());
        Entry().VolumeLine = VolumeLine;
    }
}

void tdSetup::BuildVolumePage() {
    FillVolumeLines();
    const tDevCap cap = Cap();
    const bool ownControl = cap.CanVolume || cap.CanMute;
    if (card_.SoundCardPresent) {
        // With a sound card, the native line is unusable when the card can neither set volume nor
        // mute, so line-in is used instead.
        if (VolumeLine == vlNative && !ownControl) {
            VolumeLine = vlLineIn;
        }
    } else if (TRadioCard::IsMixerLine(VolumeLine)) {
        VolumeLine = ownControl ? vlNative : vlNone;
    }
    SelectModelVolumeLine();
    StoreModelEntry();
}

void tdSetup::ShowCapabilityText() {
    const tDevCap cap = Cap();
    QString text = CardCapabilityText(cap.CanVolume, cap.CanMute, card_.SoundCardPresent);
    // The label breaks lines at \n, so carriage returns are turned into newlines.
    text.replace(QChar('\r'), QChar('\n'));
    LMessage->setText(text);
}

void tdSetup::BuildGeneralPage() {
    oLastStation->setChecked(LastStation);
    oMinimized->setChecked(StartMinimized);
    oStartMuted->setChecked(StartMuted);
    oStartAlarm->setChecked(LaunchAlarm);
    oShowTOD->setChecked(TipOfTheDay);
    oStereoOff->setChecked(ForceStereoOff);
    oGenHide->setChecked(HideMainForm);
    // Exactly one radio is checked for the values 0 to 2; any other value checks none.
    oMute->setChecked(ShutDown == 0);
    oLeave->setChecked(ShutDown == 1);
    oAsk->setChecked(ShutDown == 2);
    // This runs before ConnectHandlers, so DblClkChange does not fire and the label is set
    // directly below.
    DblClk->setValue(DoubleClick);
    ms->setText(QString::number(DoubleClick));
}

// ---- handlers of the volume control and general pages

void tdSetup::ScListClick() {
    QListWidgetItem* item = ScList->currentItem();
    // There is no current item while the list is empty.
    if (item == nullptr) {
        return;
    }
    VolumeLine = VolumeLineOfText(item->text());
    // The value is also kept in the model's entry, so it survives switching models.
    Entry().VolumeLine = VolumeLine;
}

void tdSetup::DblClkChange() {
    DoubleClick = DblClk->value();
    ms->setText(QString::number(DoubleClick));
}

void tdSetup::btHelpClick() {
    ShowHelpTopic(this, QStringLiteral("Tuning_the_configuration"));
}

void tdSetup::btOkClick() {
    // The opener reads this to tell OK from any other close.
    OkPressed = true;
    accept();
}

} // namespace veltora
