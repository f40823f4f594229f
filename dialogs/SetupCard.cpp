// The settings dialog's Radio card page: the model list, the port panels by model and the
// tuning options, each model keeping its own choices while the dialog is open.
#include "dialogs/Setup.h"

#include "controls/ComPortCombo.h"
#include "dialogs/SetupControls.h"
#include "radiocard/ComPorts.h"
#include "radiocard/RadioCard.h"
#include "tunerdata/StartupFlags.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

namespace veltora {

using namespace setup;

namespace {

constexpr int kComPortsListed = 8;

const QColor kNavy(0x00, 0x00, 0x80);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kGray(0x80, 0x80, 0x80);

int ComNumberOfRow(const QString& row) {
    return row.mid(3).toInt();
}

} // namespace

// ---- the form

void tdSetup::MakeRadioCardPage() {
    // Every port panel and both warning panels share one rectangle on the right of this group, so
    // ShowPortPanels only has to choose which of them to show.
    gHardware = MakeGroup(sRadioCard, "gHardware", QStringLiteral("Hardware"), {4, 2, 449, 146});
    Label1 = MakeLabel(gHardware, "Label1", QStringLiteral("FM/AM devices"), {8, 19, 180, 14});
    HwList = Named(new QListWidget(gHardware), "HwList", {8, 33, 204, 110});

    const QRect panel(220, 19, 221, 124);
    const QString installed = QStringLiteral("This radio card is currently\n"
                                             "installed in your computer");
    // Builds a "Connected to" group with its caption label and its navy "installed" notice, and
    // hands both labels back through the reference parameters so the caller's fields are set.
    const auto portPanel = [&](const char* group, const char* label, const char* installedName,
                               QLabel*& labelField, QLabel*& installedField) {
        QGroupBox* g = MakeGroup(gHardware, group, QStringLiteral("Connected to"), panel);
        labelField = MakeLabel(g, label, QStringLiteral("I/O Port"), {8, 19, 200, 14});
        installedField = MakeLabel(g, installedName, installed, {8, 86, 205, 34});
        PaintNotice(installedField, kNavy);
        return g;
    };
    // Adds the default and alternate address radios to a port panel. The default radio starts
    // checked, and ShowPortPanels later checks the one that the model's entry asks for.
    const auto portCardPanel = [&](const char* group, const char* label, const char* installedName,
                                   QLabel*& labelField, QLabel*& installedField,
                                   const char* primaryName, const QString& primary,
                                   QRadioButton*& primaryField, const char* alternateName,
                                   const QString& alternate, QRadioButton*& alternateField) {
        QGroupBox* g = portPanel(group, label, installedName, labelField, installedField);
        primaryField = MakeRadio(g, primaryName, primary, {14, 34, 190, 18});
        alternateField = MakeRadio(g, alternateName, alternate, {14, 56, 190, 18});
        primaryField->setChecked(true);
        return g;
    };
    gPort_030C_020C =
        portCardPanel("gPort_030C_020C", "LPort1", "Installed_030C_020C", LPort1,
                      Installed_030C_020C, "Port_030C", QStringLiteral("30Ch (default)"), Port_030C,
                      "Port_020C", QStringLiteral("20Ch (alternate)"), Port_020C);
    gPort_0350_0358 =
        portCardPanel("gPort_0350_0358", "LPort2", "Installed_0350_0358", LPort2,
                      Installed_0350_0358, "Port_0350", QStringLiteral("350h (default)"), Port_0350,
                      "Port_0358", QStringLiteral("358h (alternate)"), Port_0358);
    // The serial panel has no radios: the port list added below takes their place, and its caption
    // is replaced.
    gPort_Serial =
        portPanel("gPort_Serial", "LSerial", "Installed_Serial", LSerial, Installed_Serial);
    LSerial->setText(QStringLiteral("Avalaible comms port"));
    // BuildHardwarePage fills its rows, one per listed port, as "Com" followed by the number.
    Port_Serial = Named(new TComPortCombo(gPort_Serial), "Port_Serial", {14, 34, 110, 22});
    Port_Serial->setMaxVisibleItems(4);

    // Named for what it warns of on Linux: the form's name for it is a Windows system's.
    gWinNT = MakeGroup(gHardware, "gPortAccess", QStringLiteral("Warning"), panel);
    Label44 = MakeLabel(gWinNT, "Label44",
                        QStringLiteral("Veltora has no I/O port access:\n"
                                       "give it CAP_SYS_RAWIO with\n"
                                       "IoDriverManager (\"Install and\n"
                                       "start\") or setcap"),
                        {6, 30, 209, 60});
    PaintNotice(Label44, kRed);
    // Shown in place of the serial panel when no port could be listed. BuildHardwarePage may
    // replace its text with advice about a port that this user may not open.
    gNoSerials = MakeGroup(gHardware, "gNoSerials", QStringLiteral("Warning"), panel);
    Label46 = MakeLabel(gNoSerials, "Label46",
                        QStringLiteral("In your computer seems that\n"
                                       "there aren't free serial ports.\n"
                                       "In this case you can't use this\n"
                                       "device. If a serial radio device\n"
                                       "was installed, try launch to\n"
                                       "launch Veltora with\n"
                                       "\\CONFIGURE on the\n"
                                       "command line."),
                        {6, 19, 209, 102});
    PaintNotice(Label46, kRed);
    // Replaces the 11-pixel bold font that PaintNotice gave it with a 10-pixel bold one.
    Label46->setFont(DialogFont(10, true));

    gTuning = MakeGroup(sRadioCard, "gTuning", QStringLiteral("Tuning options"), {4, 150, 449, 60});
    xCheckIfTuned = Named(new QCheckBox(QStringLiteral("Check signal strenght every"), gTuning),
                          "xCheckIfTuned", {8, 21, 180, 18});
    StTime = Named(new QSpinBox(gTuning), "StTime", {190, 19, 44, 22});
    // The check interval in seconds, from 1 to 60. It is enabled only while the signal check is
    // on.
    StTime->setRange(1, 60);
    LSecs = MakeLabel(gTuning, "LSecs", QStringLiteral("secs"), {238, 21, 30, 18});
    LStrenght = MakeLabel(gTuning, "LStrenght", QStringLiteral("Strenght"), {276, 21, 52, 18});
    LWeak = MakeLabel(gTuning, "LWeak", QStringLiteral("wk"), {330, 21, 18, 18});
    SStrenght = Named(new QSlider(Qt::Horizontal, gTuning), "SStrenght", {348, 19, 60, 26});
    // Four strength levels, 0 to 3, with one level per page step and per tick.
    SStrenght->setRange(0, 3);
    SStrenght->setPageStep(1);
    SStrenght->setTickInterval(1);
    SStrenght->setTickPosition(QSlider::TicksBelow);
    LStrong = MakeLabel(gTuning, "LStrong", QStringLiteral("st"), {411, 21, 16, 18});
    xJapFM = Named(new QCheckBox(QStringLiteral("Japanese FM frequencies"), gTuning), "xJapFM",
                   {8, 39, 220, 18});
}

// ---- filling the page from the settings

void tdSetup::BuildHardwarePage() {
    // Port starts from the value the dialog opened with. ShowPortPanels below may still change it
    // to fit the chosen model's panel.
    Port = PortAtOpen;
    {
        // Blocks the list's signals while rows are added and the current row is set, so filling
        // the page emits no change signal.
        const QSignalBlocker blocker(HwList);
        for (int i = 0; i < ModelCount(); ++i) {
            // Rows follow configuration order: row i is configuration number i + 1, so
            // configuration 1 is row 0. ConfigToModel turns that number into a model.
            const tDevCap cap = card_.GetDevCap(ConfigToModel(i + 1));
            HwList->addItem(cap.Maker + QLatin1Char(' ') + cap.Name);
        }
        HwList->setCurrentRow(ModelToConfig(Model) - 1);
    }
    // The configured serial radio holds its port open, so it is listed without a probe.
    const bool serialCard = card_.GetDevCap(ModelAtOpen).PortKind == kPortKindSerial;
    int deniedCom = 0; // the first port there that this user may not open
    ComPortRefusal denied;
    // Probes Com1 to Com8 in order. A port that passes is listed. Of the rest, only the first one
    // refused for lack of permission is kept, along with its refusal, for the notice.
    for (int n = 1; n <= kComPortsListed; ++n) {
        ComPortRefusal refusal;
        if ((serialCard && n == card_.Port()) || ComPortAvailable(n, &refusal)) {
            Port_Serial->addItem(QStringLiteral("Com%1").arg(n));
        } else if (deniedCom == 0 && refusal.cause == ComPortRefusal::Cause::Denied) {
            deniedCom = n;
            denied = refusal;
        }
    }
    // The first listed port is current until SelectSerialRow picks the model's own. If nothing is
    // listed and no port was denied, the default notice text stays.
    if (Port_Serial->count() > 0) {
        Port_Serial->setCurrentIndex(0);
    } else if (deniedCom != 0) {
        // No free port, but one that is there and closed to this user: say what opens it.
        Label46->setWordWrap(true);
        Label46->setText(QStringLiteral("Your user may not open the serial port COM%1. To use "
                                        "it, %2.")
                             .arg(deniedCom)
                             .arg(ComPortAccessAdvice(denied)));
    }
    ShowCapabilityText();
    // Must run after the serial list is filled, because the serial branch of ShowPortPanels
    // decides by its row count.
    ShowPortPanels();
}

// Copies the page's tuning fields into their controls. The Japanese FM box is enabled only for a
// card that offers it, but it keeps its checked state either way.
void tdSetup::ShowTuningOptions() {
    const tDevCap cap = Cap();
    // Blocks the four controls' signals so that setting them here emits no change signals.
    const QSignalBlocker b1(xJapFM), b2(xCheckIfTuned), b3(SStrenght), b4(StTime);
    xJapFM->setEnabled(cap.HasJapaneseFM);
    xJapFM->setChecked(JapaneseFM);
    xCheckIfTuned->setChecked(CheckIfTuned);
    SStrenght->setValue(CheckIfTunedST);
    StTime->setValue(CheckIfTunedSec);
    // The seconds count only while the check is on.
    StTime->setEnabled(CheckIfTuned);
}

// ---- port panels

void tdSetup::ShowPort030CPanel(bool show) {
    // The group and its radios are shown or hidden together. When hidden they are also disabled,
    // so a hidden panel takes no input.
    for (QWidget* w : std::initializer_list<QWidget*>{gPort_030C_020C, Port_030C, Port_020C}) {
        w->setVisible(show);
        w->setEnabled(show);
    }
    // The notice is only shown or hidden here. ShowPortPanels then hides it again when the chosen
    // model is not the one the dialog opened with.
    Installed_030C_020C->setVisible(show);
}

void tdSetup::ShowPort0350Panel(bool show) {
    for (QWidget* w : std::initializer_list<QWidget*>{gPort_0350_0358, Port_0350, Port_0358}) {
        w->setVisible(show);
        w->setEnabled(show);
    }
    Installed_0350_0358->setVisible(show);
}

void tdSetup::ShowSerialPanel(bool show) {
    // Works as the address panels do, with the port list in place of the radios.
    for (QWidget* w : std::initializer_list<QWidget*>{gPort_Serial, Port_Serial}) {
        w->setVisible(show);
        w->setEnabled(show);
    }
    Installed_Serial->setVisible(show);
}

void tdSetup::ShowNoSerialsPanel(bool show) {
    gNoSerials->setVisible(show);
    gNoSerials->setEnabled(show);
}

void tdSetup::ShowWinNTPanel(bool show) {
    gWinNT->setVisible(show);
    gWinNT->setEnabled(show);
}

// True when BuildHardwarePage listed at least one serial port.
bool tdSetup::HasSerialPorts() const {
    return Port_Serial->count() > 0;
}

// Shows the panels for the current model's port kind. An I/O card gets one address panel, or the
// warning when port access is missing. Any other kind is handled as serial.
void tdSetup::ShowPortPanels() {
    const tDevCap cap = Cap();
    // A model counts as installed only when it is the model configured when the dialog opened;
    // only then is its notice shown.
    const bool installed = Model == ModelAtOpen;
    if (cap.PortKind == kPortKindIo) {
        // Without port access the OK button is disabled and only the warning panel shows, so an
        // I/O card cannot be confirmed in that state.
        const bool blocked = IsWinNT && !GiveIOPresent;
        // The Aztech model uses the second address panel, and every other I/O model uses the
        // first.
        const bool aztech = Model == mAztech;
        btOk->setEnabled(!blocked);
        ShowNoSerialsPanel(false);
        ShowSerialPanel(false);
        ShowPort030CPanel(!aztech && !blocked);
        ShowPort0350Panel(aztech && !blocked);
        ShowWinNTPanel(blocked);
        if (!blocked) {
            // One of the two is always checked, and the port is the checked one.
            Port = Entry().Port == 2 ? 2 : 1;
            // Any stored value other than 2 becomes 1, so an entry holding 0 or a COM number reads
            // as the default address and is written back that way.
            Entry().Port = Port;
            (Port == 2 ? (aztech ? Port_0358 : Port_020C) : (aztech ? Port_0350 : Port_030C))
                ->setChecked(true);
            (aztech ? Installed_0350_0358 : Installed_030C_020C)->setVisible(installed);
        }
        return;
    }
    // A serial radio needs no port access: a refusal shown for a port card goes.
    btOk->setEnabled(true);
    ShowWinNTPanel(false);
    ShowPort030CPanel(false);
    ShowPort0350Panel(false);
    // Exactly one of the serial list and the no-ports warning is shown, depending on whether any
    // port was listed.
    ShowSerialPanel(HasSerialPorts());
    ShowNoSerialsPanel(!HasSerialPorts());
    if (HasSerialPorts()) {
        // Reached only when a port is listed, so SelectSerialRow has a current row to fall back
        // on.
        SelectSerialRow();
        Installed_Serial->setVisible(installed);
    }
}

// Makes the model's stored COM number the current row. With port 3 stored and rows Com1 and Com3,
// row 1 is chosen.
void tdSetup::SelectSerialRow() {
    for (int row = 0; row < Port_Serial->count(); ++row) {
        if (ComNumberOfRow(Port_Serial->itemText(row)) == Entry().Port) {
            Port_Serial->setCurrentIndex(row);
            return;
        }
    }
    // The port chosen for this model is not listed now: the shown port is the one taken.
    Port = ComNumberOfRow(Port_Serial->currentText());
    Entry().Port = Port;
}

// ---- handlers

void tdSetup::HwListChange() {
    // No row is current, as when the list is empty, so nothing is changed.
    if (HwList->currentRow() < 0) {
        return;
    }
    // Row 0 is configuration 1, as in BuildHardwarePage.
    Model = ConfigToModel(HwList->currentRow() + 1);
    const ModelSettings& entry = Entry();
    // The new model's stored choices replace the page's fields before any control is shown, so
    // ShowTuningOptions and EnableStrength work from them.
    JapaneseFM = entry.JapaneseFM;
    CheckIfTuned = entry.CheckIfTuned;
    CheckIfTunedST = entry.Strength;
    CheckIfTunedSec = entry.Seconds;
    FillVolumeLines();
    ShowTuningOptions();
    EnableStrength(Cap().SignalStrength && CheckIfTuned);
    ShowCapabilityText();
    // Port is set before ShowPortPanels, which may still normalise it to the shown panel's
    // choices.
    Port = entry.Port;
    VolumeLine = entry.VolumeLine;
    SelectModelVolumeLine();
    ShowPortPanels();
}

// Handlers of the address radios, for whichever of the two panels is shown: 1 is the default
// address and 2 the alternate. Each value is stored both in Port and in the model's entry.
void tdSetup::PrimaryAddr() {
    Port = 1;
    Entry().Port = Port;
}

void tdSetup::AlternateAddr() {
    Port = 2;
    Entry().Port = Port;
}

// Takes the COM number from the chosen row's text, for example 4 for "Com4".
void tdSetup::Port_SerialChange() {
    Port = ComNumberOfRow(Port_Serial->currentText());
    Entry().Port = Port;
}

// The slider is enabled only when the card reports signal strength and the check is on. The
// seconds box depends on the check alone.
void tdSetup::xCheckIfTunedClick() {
    CheckIfTuned = xCheckIfTuned->isChecked();
    Entry().CheckIfTuned = CheckIfTuned;
    StTime->setEnabled(CheckIfTuned);
    EnableStrength(Cap().SignalStrength && CheckIfTuned);
}

void tdSetup::xJapFMClick() {
    JapaneseFM = xJapFM->isChecked();
    Entry().JapaneseFM = JapaneseFM;
}

void tdSetup::SStrenghtChange() {
    CheckIfTunedST = SStrenght->value();
    Entry().Strength = CheckIfTunedST;
}

void tdSetup::StTimeChange() {
    CheckIfTunedSec = StTime->value();
    Entry().Seconds = CheckIfTunedSec;
}

// The labels are recoloured rather than disabled: black when on and gray when off, through the
// palette that SetTextColor sets.
void tdSetup::EnableStrength(bool enabled) {
    SStrenght->setEnabled(enabled);
    for (QLabel* label : {LStrenght, LWeak, LStrong}) {
        SetTextColor(label, enabled ? QColor(Qt::black) : kGray);
    }
}

} // namespace veltora
