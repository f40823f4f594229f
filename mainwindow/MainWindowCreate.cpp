// Creation of the main window: defaults, the configuration file, the card, the start station.
#include "mainwindow/MainWindow.h"

#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "controls/TipDlg.h"
#include "controls/Tray95.h"
#include "mainwindow/Application.h"
#include "mainwindow/Startup.h"
#include "mainwindow/WindowPlace.h"
#include "platform/IniFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SessionEnd.h"
#include "radiocard/ComPorts.h"
#include "radiocard/FrequencyText.h"
#include "radiocard/Mixer.h"
#include "tunerdata/Configuration.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

namespace veltora {

namespace {

void WarnUser(QWidget* parent, const QString& text) {
    ShowWarning(parent, text, MsgIcon::Warning, true);
}

QList<ScreenArea> ScreenAreas() {
    QList<ScreenArea> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        areas.append({screen->geometry(), screen->availableGeometry()});
    }
    return areas;
}

} // namespace

tdMain::tdMain(MainWindowEnv env, QWidget* parent)
    : QMainWindow(parent)
    , env_(std::move(env)) {
    if (env_.folder.isEmpty()) {
        env_.folder = ProgramFolder();
    }
    CreateWindow();
    // From here on a session end closes the window; while the tip of the day was still open at
    // the start, the tip's own session-end handling ended the program.
    connect(&SessionEnd::Instance(), &SessionEnd::sessionEnding, this, &tdMain::WMQueryEndSession);
}

tdMain::~tdMain() {
    // The application outlives the window: its hooks must not call into it any more.
    if (auto* app = qobject_cast<VeltoraApplication*>(QCoreApplication::instance())) {
        app->OnException = {};
    }
}

void tdMain::closeEvent(QCloseEvent* event) {
    // Once the close has run, the application's own close of its windows at the end agrees.
    if (CloseDone_) {
        event->accept();
        return;
    }
    event->ignore();
    TakeWayOut();
    if (!AskExitBeforeDialogsClose()) {
        GiveUpWayOut(); // "Not exit": the dialogs go on as they were
        return;
    }
    if (DeferCloseForNestedLoops()) {
        return; // dialogs and scans unwind first; the close comes back after them
    }
    bool canClose = false;
    try {
        FormCloseQuery(canClose);
    } catch (...) {
        // Through Qt's close the window would stay "closing" for good and never close again:
        // the error only sounds the beep, and the window stays as it was.
        GiveUpWayOut();
        AppException();
        return;
    }
    if (canClose) {
        event->accept();
        QCoreApplication::quit();
    }
}

void tdMain::CreateWindow() {
    // The form as designed: its components, with the card's stored model and its band on FM.
    BuildForm();
    SetHelpFile(QDir(env_.folder).filePath(kHelpFileName));
    RadioCard = new TRadioCard(this, env_.card);
    RadioCard->setObjectName(QStringLiteral("RadioCard"));
    RadioCard->SetModel(mRadioTrack);
    RadioCard->SetBand(bFM);
    RadioCard->OnPortLost = [this](TRadioCard*) { RadioPortLost(); };
    // The form's mixer: device 0 with change notification, opened once the form is loaded.
    fMixer = new TMixer(this, env_.card.mixerOpener, true);
    fMixer->setObjectName(QStringLiteral("fMixer"));
    fMixer->SetMidiDeviceID(-2);
    try {
        fMixer->Loaded();
    } catch (const eMMError& error) {
        // Told once the settings say whether the volume line needs it.
        MixerError_ = error.Message();
    }
    BuildTray();
    TOD = new TTipOfTheDayDlg(this);
    TOD->setObjectName(QStringLiteral("TOD"));

    connect(sFrequency, &QSlider::valueChanged, this, &tdMain::sFrequencyChange);
    connect(sFrequency, &QSlider::sliderReleased, this, &tdMain::EndSliding);
    connect(sStep, &QSlider::valueChanged, this, &tdMain::sStepChange);
    connect(btFM, &QToolButton::clicked, this, &tdMain::btFMClick);
    connect(btAM, &QToolButton::clicked, this, &tdMain::btAMClick);
    connect(btTunePrev, &QToolButton::clicked, this, &tdMain::Actions_TunePrev);
    connect(btTuneNext, &QToolButton::clicked, this, &tdMain::Actions_TuneNext);
    connect(msTuneLeft, &QAction::triggered, this, &tdMain::Actions_TunePrev);
    connect(msTuneRight, &QAction::triggered, this, &tdMain::Actions_TuneNext);
    connect(tsmTuneLeft, &QAction::triggered, this, &tdMain::Actions_TunePrev);
    connect(tsmTuneRight, &QAction::triggered, this, &tdMain::Actions_TuneNext);
    // The handler names run opposite to their effect: StepDec steps up.
    connect(btSpinStep, &TSpinButton::TopClick, this, &tdMain::Actions_StepDec);
    connect(btSpinStep, &TSpinButton::BottomClick, this, &tdMain::Actions_StepInc);
    connect(msStepInc, &QAction::triggered, this, &tdMain::Actions_StepDec);
    connect(tmsStepInc, &QAction::triggered, this, &tdMain::Actions_StepDec);
    connect(msStepDec, &QAction::triggered, this, &tdMain::Actions_StepInc);
    connect(tmsStepDec, &QAction::triggered, this, &tdMain::Actions_StepInc);
    connect(btNextPrev, &TSpinButton::TopClick, this, &tdMain::btNextPrevTopClick);
    connect(btNextPrev, &TSpinButton::BottomClick, this, &tdMain::btNextPrevBottomClick);
    connect(Test, &QTimer::timeout, this, &tdMain::TestTimer);
    connect(OnOff, &QToolButton::clicked, this, &tdMain::File_Exit);
    ConnectCommands();
    ConnectScanning();
    ConnectVolume();
    ConnectPresets();
    ConnectClock();
    ConnectDisplay();
    ConnectStations();
    ConnectSettings();
    KeepChecksShowingState(); // after the commands: it runs when they have

    DesignWidth = kDesignWidth;
    adjustSize(); // the size as designed, not the default a window has before it is laid out
    DesignHeight = height();
    DesignClientHeight = Client->height();

    // Defaults, then the file.
    SetDefaults(*this);
    Script.Clear();
    Script.Title.clear();
    PresetRow = 1;
    SleepMinutes = 20;
    PresetsFileName.clear();
    ScriptFileName.clear();
    LastActionKey.clear();

    Ini = std::make_unique<IniFile>(ConfigurationFileName(env_.folder));
    const ConfiguredHardware hardware = ReadSettings(*Ini, *this);
    // The stored window position applies at once, moved onto a screen when it was saved beside
    // one that is gone. A window system that places the windows itself takes none.
    if (WindowPlaceKnown()) {
        move(PlaceOnScreens({Left, Top}, size(), ScreenAreas()));
    }
    ReportMissingMixer();

    // First start: no card or no port configured, or asked for on the command line. Without a
    // choice the program ends at once: nothing is saved and the card is never opened.
    if (hardware.Hardware == 0 || hardware.Port == 0 || ConfigureSwitchGiven()) {
        if (hardware.Port == 0) {
            Port = static_cast<std::uint8_t>(RadioCard->GetDevCap(Model).DefaultPort);
        }
        if (!FirstStartSettings()) {
            throw EEndProgram();
        }
    }

    SetUpCard(Volume, true);

    ReadTuneStep(*Ini, *this, RadioCard->BandStep());
    ReadStartFrequency(*Ini, *this);
    if (StartBand == bAM) {
        RadioCard->SetLastAM(StartFrequency);
    } else {
        RadioCard->SetLastFM(StartFrequency);
    }
    if (CurrentPreset != 0 && CurrentPreset <= kPresetCount) {
        Favorites[CurrentPreset].Active = true;
    }
    LoadPresetsFromIni(*Ini, Favorites);
    ApplyConfiguration();
    // The tip comes after the window: the program shows the window once it is made, and this
    // runs when the event loop starts.
    QTimer::singleShot(0, this, &tdMain::ShowTipAtStart);
}

bool tdMain::ConfigureSwitchGiven() const {
    return veltora::ConfigureSwitchGiven(env_.arguments);
}

void tdMain::ReportMissingMixer() {
    if (MixerError_.isEmpty() || !TRadioCard::IsMixerLine(VolumeLine)) {
        return;
    }
    WarnUser(this, QStringLiteral("No sound-card mixer can be opened (%1), so the volume cannot "
                                  "be set on the chosen mixer line.")
                       .arg(MixerError_));
}

void tdMain::SetUpCard(int startVolume, bool open) {
    RadioCard->SetMutedStartup(StartMuted);
    try {
        RadioCard->SetModel(Model);
        RadioCard->SetPort(Port);
    } catch (const ePortNotFound&) {
        // A port the model does not have: the card stays without a port until the settings
        // choose one.
        RadioCard->SetPort(0);
        WarnUser(this, QStringLiteral("The configured port of the radio card \"%1\" does not "
                                      "exist. Choose the port in the settings.")
                           .arg(RadioCard->Cap.Name));
    }
    try {
        RadioCard->SetVolumeLine(VolumeLine);
    } catch (const std::exception&) {
        RadioCard->SetVolumeLine(vlNative);
    }
    RadioCard->SetJapaneseFM(JapaneseFM);
    Muted = StartMuted;
    RadioCard->SetMuteOnExit(false);
    RadioCard->SetStereo(!ForceStereoOff);
    if (StartMuted && TRadioCard::IsMixerLine(RadioCard->VolumeLine())) {
        RadioCard->MuteLine();
    }
    RadioCard->StoreVolume(startVolume); // before the open, which fits it to the card's steps
    if (open) {
        OpenCard();
    }
    SetVolumeSlider();
    StereoOn = RadioCard->Stereo();
}

void tdMain::OpenCard() {
    try {
        RadioCard->Open();
    } catch (const ePortAlreayOpen&) {
        // The card counts as open after this error; close it so the settings can change it.
        const ComPortRefusal refusal = RadioCard->SerialPort->Refusal();
        RadioCard->Close();
        WarnPortUnavailable(refusal);
    }
}

void tdMain::WarnPortUnavailable(const ComPortRefusal& refusal) {
    const int com =
        RadioCard->Cap.Ports[static_cast<std::size_t>(qBound(0, RadioCard->Port(), kMaxPorts - 1))];
    QString why;
    QString until;
    switch (refusal.cause) {
    case ComPortRefusal::Cause::Held:
        why = QStringLiteral("it is held by another program");
        if (refusal.holderPid > 0) {
            const QString process = QStringLiteral("process %1").arg(refusal.holderPid);
            why += QStringLiteral(" (%1)").arg(
                refusal.holderProgram.isEmpty() ? process : refusal.holderProgram + ", " + process);
        }
        until = QStringLiteral("the port is free");
        break;
    case ComPortRefusal::Cause::Denied: {
        QString advice = ComPortAccessAdvice(refusal);
        advice[0] = advice[0].toUpper();
        why = QStringLiteral("your user may not open it. ") + advice;
        until = QStringLiteral("your user may open it");
        break;
    }
    case ComPortRefusal::Cause::None:
    case ComPortRefusal::Cause::Missing:
        why = QStringLiteral("it is missing");
        until = QStringLiteral("the device is there");
        break;
    }
    WarnUser(this, QStringLiteral("The serial port COM%1 (%2) of the radio card cannot be "
                                  "opened: %3. The radio stays off until %4 or another port is "
                                  "chosen in the settings.")
                       .arg(com)
                       .arg(ComPortDevice(com), why, until));
}

void tdMain::RadioPortLost() {
    // The card still holds what it played; a preset chosen just now, whose tune found the
    // device gone, never played.
    const double played = RadioCard->Frequency();
    if (played > 0) {
        std::uint8_t preset = CurrentPreset;
        if (ValidPreset(preset)) {
            const tFavorite& current = Favorites[static_cast<std::size_t>(preset)];
            if (current.Band != RadioCard->Band() || !SameFrequency(current.Frequency, played)) {
                preset = 0;
            }
        }
        PlayedBeforeClose_ = CardStation{
            {RadioCard->Volume(), RadioCard->Band(), played, RadioCard->Cap.FMStep}, preset, true};
    }
    // Every loop that steps the card ends at its next step: nothing after this reaches it.
    StopRequest = true;
    if (Busy) {
        LostDuringScan_ = true; // the scan goes back to the station that played and tells
        return;
    }
    // Not inside the card's routine: the operation that found the loss runs to its end first.
    QMetaObject::invokeMethod(this, &tdMain::ReportLostPort, Qt::QueuedConnection);
}

void tdMain::ReportLostPort() {
    if (RadioCard->Active) {
        return; // opened again meanwhile
    }
    ShowTuneStatus(0);
    WarnPortUnavailable(ComPortRefusal::Of(ComPortRefusal::Cause::Missing, QString()));
}

void tdMain::ApplyConfiguration() {
    // The application's minimise, restore and exception events are the window's.
    const QPointer<tdMain> self(this);
    TrayApplication& app = TrayApplication::Instance();
    app.OnMinimize = [self] {
        if (self) {
            self->AppMinimize();
        }
    };
    app.OnRestore = [self] {
        if (self) {
            self->AppRestore();
        }
    };
    if (auto* application = qobject_cast<VeltoraApplication*>(QCoreApplication::instance())) {
        application->OnException = [this](const std::exception*) { AppException(); };
    }
    // Qt has no application window of its own to hide into the tray (the tray's HideApplication
    // would only close every other open form): the window is hidden or shown as it starts.
    if (StartMinimized) {
        HideMainWindow();
    } else {
        ShowMainWindow();
    }

    RebuildPresetMenus();
    SetAlwaysOnTop();
    LayOutForDisplayMode();
    // The volume slider as the card has it, then the limits of the tuning controls.
    SetVolumeSlider();
    UpdateLimitControls();
    RefreshSleep();
    RefreshScriptMode();
    RefreshMemButton();
    RefreshClrButton();
    ApplyColors();
    SetTrayDoubleClick();
    RefreshButtonGlyphs(true);
    SetTuningRanges();
    SetVolumeSlider();
    SetBandButtons();

    if (LastStation) {
        StartAtLastStation();
    } else {
        StartAtBandDefault();
    }

    ShowMuteState();
    RefreshRow(PresetRow);
    SetStepCaption();
    UpdateStepMenus();
    gpPresets->setToolTip(QStringLiteral("Internal"));
    btProg->setToolTip(QStringLiteral("Programming mode on/off (empty)"));
    SetVolumeControls();
    SetSignalStrengthMenus();

    // Arm the alarm only for a preset the card can receive.
    AlarmOn = false;
    if (LaunchAlarm && AlarmStation != 0 && AlarmStation <= kPresetCount) {
        const tFavorite& alarm = Favorites[AlarmStation];
        if (alarm.Band == bFM) {
            const QString text = FrequencyText(alarm.Frequency);
            AlarmOn = RadioCard->Cap.HasFM && text >= FrequencyText(RadioCard->FMMin()) &&
                      text <= FrequencyText(RadioCard->FMMax());
        } else {
            AlarmOn = RadioCard->Cap.HasAM;
        }
    }
    RefreshAlarm();
    StartTuneTest();
}

void tdMain::StartAtLastStation() {
    const tCardCap& cap = RadioCard->Cap;
    if (CurrentPreset != 0 && CurrentPreset <= kPresetCount) {
        const tFavorite& preset = Favorites[CurrentPreset];
        const bool receivable = preset.Band == bFM ? cap.HasFM : cap.HasAM;
        if (receivable) {
            SetBandControls(preset.Band);
            SelectPreset(CurrentPreset, true);
        } else {
            TuneFMBandStart();
        }
    } else {
        const bool receivable = StartBand == bFM ? cap.HasFM : cap.HasAM;
        if (receivable) {
            SetBandControls(StartBand);
            TuneTo(StartBand, false, StartFrequency);
        } else {
            // Tuning nothing would leave the card untuned and the scale and readout blank.
            TuneFMBandStart();
        }
    }
    UnmuteCardAtStart();
}

void tdMain::StartAtBandDefault() {
    TuneFMBandStart();
    UnmuteCardAtStart();
}

void tdMain::TuneFMBandStart() {
    SetBandControls(bFM);
    TuneTo(bFM, false,
           RadioCard->Cap.HasJapaneseFM && JapaneseFM ? kJapaneseFMLowerLimit : kFMLowerLimit);
}

void tdMain::UnmuteCardAtStart() {
    // A card that is not open has nothing to unmute, and its ports may not be reachable.
    if (!StartMuted && RadioCard->Active) {
        RadioCard->UnmuteCard();
    }
}

void tdMain::ShowTipAtStart() {
    if (!TipOfTheDay) {
        return;
    }
    TOD->SetTipFile(QDir(env_.folder).filePath(QStringLiteral("Veltora.txt")));
    TOD->SetShowOnStart(true);
    if (env_.showTip) {
        env_.showTip(*TOD);
    } else {
        TOD->Execute();
    }
    TipOfTheDay = TOD->ShowOnStart();
}

void tdMain::StartTuneTest() {
    Test->start();
    if (CheckIfTuned) {
        // A period below one second would poll without pause.
        Test->setInterval(qMax(1, CheckIfTunedSec) * 1000);
        Test->start();
    }
}

} // namespace veltora
