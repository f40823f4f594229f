#pragma once

#include "controls/SpinButton.h"
#include "dialogs/DialogHost.h"
#include "radiocard/RadioCard.h"
#include "tunerdata/Configuration.h"
#include "tunerdata/MainSettings.h"
#include "tunerdata/Script.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace veltora {

class IniFile;
class TDisplay;
class TGradientBand;
struct ComPortRefusal;
struct DisplayPanelFields;
class TMixer;
class TTipOfTheDayDlg;
class TTrayIcon95;
class TrayShell;
class tdSetup;

// What the main window needs of its surroundings. The program takes the defaults; tests give
// their own card environment, program folder and command line.
struct MainWindowEnv {
    RadioCardEnv card = SystemRadioCardEnv();
    QString folder;        // empty: the program's folder
    QStringList arguments; // parameters 1..n of the command line (not the program's path)
    // Shows the tip dialog modally; empty: the real dialog.
    std::function<void(TTipOfTheDayDlg&)> showTip;
    // Runs a dialog of the window modally and answers its result; empty: QDialog::exec. Tests
    // drive the dialog inside it.
    std::function<int(QDialog&)> execDialog;
    // The local date and time; empty: the system clock. Tests run minutes and days at once.
    std::function<QDateTime()> now;
    // Sounds one tone (Hz, ms) and returns when it has ended; empty: the sound card's.
    std::function<void(int frequency, int duration)> tone;
    // The notification area the tray icon goes into; empty: the desktop's.
    std::function<std::unique_ptr<TrayShell>()> trayShell;
    // Whether the window system tells and takes the window's place; empty: the platform's
    // answer (a Wayland compositor places its windows itself).
    std::function<bool()> windowPlaceKnown;
};

// The tuner's main window: it owns the radio card, the settings, the preset table, the script,
// the timers and the tray icon for the whole run.
class tdMain : public QMainWindow, public MainSettings {
    Q_OBJECT

public:
    explicit tdMain(MainWindowEnv env = {}, QWidget* parent = nullptr);
    ~tdMain() override;

    // The design width all run-time positions are scaled from.
    static constexpr int kDesignWidth = 623;

    // Shared state (the settings themselves come from MainSettings).
    TRadioCard* RadioCard = nullptr;
    TMixer* fMixer = nullptr;
    std::unique_ptr<IniFile> Ini;
    int DesignWidth = kDesignWidth;
    int DesignHeight = 0;
    int DesignClientHeight = 0;
    std::uint8_t PresetRow = 1;
    QString PresetsFileName;
    tScript Script;
    QString ScriptFileName;
    bool StereoOn = false;
    bool Muted = false;
    bool MemoryMode = false;
    bool ClearMode = false;
    bool AlarmOn = false;
    bool SleepOn = false;
    std::uint8_t SleepMinutes = 20;
    bool ScriptOn = false;
    QString LastActionKey;
    std::uint8_t BeepCount = 0;
    std::uint8_t BeepIndex = 0;
    int BeepFrequency = 0;
    int BeepDuration = 0;
    bool Busy = false;
    bool StopRequest = false;
    bool InDialog = false;
    bool MainHidden = false;
    bool SessionEnding = false;
    std::array<bool, 4> SavedTimerStates{};

    // Tuning and the frequency display.
    std::uint8_t TuneTo(tBand band, bool skipLookup, double frequency);
    void ShowTuneStatus(int status);
    void SetBandControls(tBand band);
    void SetTuningRanges();
    void SetBandButtons();
    void ShowFrequencyDigits();
    void ShowStation();
    void UpdateLimitControls();
    void UpdateStepMenus();
    int ScaleX(int x) const;
    QString FrequencyHint() const; // the card's band and frequency as "98.5 MHz" or "531 kHz"
    // The card's frequency as the readout shows it: inside the band also while the card was
    // never tuned (it stayed closed). What is stored and compared as the station tuned.
    double ReadoutFrequency() const;
    // The station the window is on: the card's frequency; while the card is closed (its port
    // held), the last one chosen on its band, which the card tunes once it opens.
    double ShownFrequency() const;

    // Presets as the tuning panel shows them.
    void RefreshRow(int r);
    void SelectPreset(int n, bool tune);
    void SetCurrentPreset(int n);
    bool FrequencyStored() const;
    // The card can receive preset n's band and the frequency lies inside that band's limits.
    bool PresetReceivable(int n) const;
    QString PresetGlyphOn(int n) const;
    QString PresetGlyphOff(int n) const;
    QString PresetText(int n) const;
    void RebuildPresetMenus();
    void AddPresetMenuItems(int n);
    void EnablePresetMenus();

    // A command-line parameter, in any letter case, is "\CONFIGURE" (or "CONFIGURE", as a shell
    // passes it on unquoted).
    bool ConfigureSwitchGiven() const;
    // Tells the user that no sound-card mixer could be opened, when the chosen volume line
    // needs one; at start, and for the settings' aftermath.
    void ReportMissingMixer();

    // The periodic tuned/stereo poll.
    void StartTuneTest();

    // ---- Commands, dialogs, tray and close (MainWindowCommands.cpp, MainWindowDialogs.cpp) ----
    // What a dialog of the window is, for the protocol run around it.
    enum class DialogKind {
        Plain,   // timers off, tray reduced to "Exit", the window hidden while it is open
        Station, // the organiser and the presets editor: also alarm and sleep off, then re-select
        Scanner, // as Station, but the preset menus are rebuilt only after OK and no glyphs
    };
    // Runs the modal-dialog protocol around `body`, which creates the dialog, runs it through
    // ExecDialog, reads its result and frees it; answers what `body` answers (true: OK). The
    // protocol's state comes back on every path, an exception included.
    bool RunDialog(DialogKind kind, const std::function<bool()>& body);
    // Where a dialog opens: the window's forms open in the middle of the screen, the preset-name
    // prompt over the window.
    enum class DialogPlace { ScreenCentre, OverOwner };
    // Runs the dialog modally. While it runs it is known to the window, so that a close or a
    // session end can reject it; answers the dialog's result.
    int ExecDialog(QDialog& dialog, DialogPlace place = DialogPlace::ScreenCentre);
    // A close or a session end is waiting for the nested loops (dialogs, scans) to unwind.
    // A loop of a dialog ends at its next step when this is set, and its dialog then closes.
    bool ClosePending() const { return ClosePending_; }
    // What the station dialogs and editors reach of the window while they run.
    tDialogHost& DialogHost() { return Host_; }
    // Bracket a nested event loop of the window (the scan); a pending close completes when the
    // last one has ended.
    void EnterNestedLoop();
    void LeaveNestedLoop();
    int NestedLoopDepth() const { return NestedLoops_; }

    void SuspendTimers();
    void ResumeTimers();
    void HideMainWindow();
    void ShowMainWindow();
    void SetTrayDoubleClick();
    void SetSignalStrengthMenus();
    // Keyboard dispatch of a key typed on `sender`; the key is not consumed.
    void KeyPress(QObject* sender, const QString& text);
    void Help_About();
    void Help_Topics();
    void Actions_Jump();
    void Options_SetSignalStrenght();
    void TrayIcon951Click();
    void TrayIcon951DblClick();
    // The open dialog, with whatever it opened itself, back on the screen, on top and active:
    // the window manager minimises a window's dialog with the window.
    void BringBackOpenDialog();
    void Do_Hide();
    void Do_Show();
    void AppMinimize();
    void AppRestore();
    void FormResize();
    void File_Exit();
    void amExitClick();
    void FormCloseQuery(bool& canClose);
    void WMQueryEndSession();
    void WMEndSession();
    void TODShutdown();
    void AppException();
    // Writes Veltora.ini from the window's state; throws EIniFileException when it is refused.
    void SaveConfiguration();
    // The close has run (radio-off policy and saving): the program is ending.
    bool CloseCompleted() const { return CloseDone_; }

    // ---- Scanning (MainWindowScan.cpp) ----
    void Actions_ScanPrev();
    void Actions_ScanNext();
    void Actions_StopScan();
    bool AtLowerLimit() const;
    bool AtUpperLimit() const;

    // The commands of the window that a running scan concerns, named by their handlers. Which
    // of them refuse while Busy is one table (MainWindowScan.cpp); a handler asks Refuses.
    enum class Command {
        TuneFine,       // Actions_TunePrev, Actions_TuneNext
        StepButtons,    // Actions_StepDec, Actions_StepInc
        StepSlider,     // sStepChange
        BandButtons,    // btFMClick, btAMClick
        Jump,           // Actions_Jump
        Scan,           // Actions_ScanPrev, Actions_ScanNext
        About,          // Help_About
        Organize,       // Stations_Organize
        Settings,       // Options_Settings
        EditPresets,    // Stations_EditPresets
        VolumeTo0,      // Volume_0
        Alarm,          // Actions_Alarm
        Sleep,          // Actions_Sleep
        Scripting,      // Actions_Prog
        PresetButton,   // btRadioClick
        PresetMenu,     // FavMenu
        PopupMemory,    // Popup_Memory
        PopupClear,     // Popup_Clear
        PopupRename,    // Popup_Rename
        ClearAll,       // Stations_ClearAll
        MemoryButton,   // Stations_Memory
        ClearButton,    // btClrClick
        ClearCurrent,   // Stations_Clear
        Rename,         // Stations_Rename
        LoadPresets,    // File_LoadPresets
        LoadScript,     // File_LoadScript
        StopScan,       // Actions_StopScan
        Mute,           // Volume_Mute
        VolumeStep,     // Volume_Up, Volume_Down
        VolumeSlider,   // sVolumeChange
        Mixer,          // Volume_Mixer
        Stereo,         // Actions_Stereo
        Scanner,        // Stations_Scanner
        SignalStrength, // Options_SetSignalStrenght
        DisplayMode,    // Display_Complete .. Display_MinVolBtnPre
        AlwaysOnTop,    // Display_AlwaysOnTop
        Help,           // Help_Topics
        HideShow,       // Do_Hide, Do_Show
        TrayClicks,     // TrayIcon951Click, TrayIcon951DblClick
        Exit,           // File_Exit
        Count
    };
    // The command does nothing at all while a scan runs.
    static bool RefusedWhileBusy(Command command);
    // A scan runs and the command is one that refuses meanwhile.
    bool Refuses(Command command) const { return Busy && RefusedWhileBusy(command); }

    // ---- Volume, mute and stereo (MainWindowVolume.cpp) ----
    void Volume_Mute();
    void Volume_Up();
    void Volume_Down();
    void sVolumeChange(int value);
    void Volume_0();
    void Volume_Mixer();
    void RadioCardMixerChange(TRadioCard* sender, int volume, bool mute);
    void Actions_Stereo();
    void ShowMuteState();
    void SetVolumeSlider();
    void SetVolumeControls();
    // The indicators show "muted": Muted, or a volume of 0 on a line that sets a volume.
    bool ShownMuted() const;
    // The slider's value as a percentage of its maximum: "50%".
    QString PercentText() const;
    // How the window's mixers reach the sound card (the dialogs open their own through it).
    MixerDeviceOpener MixerOpener() const;

private:
    // One scan, down (-1) or up (+1).
    void Scan(int direction);
    // Lets the window's events run between two steps; a step that could not move the card
    // waits for them a little instead of spinning.
    void ProcessScanEvents(bool idle);
    // Disables the scan commands and offers "Scan stop" (TuneTo's limit refresh enables them).
    void OfferOnlyScanStop();
    // The volume is 0 on a line that sets a volume at all: nothing is heard.
    bool VolumeSilent() const;
    // Without a volume line the card mutes nowhere: a mute would only change the indicators,
    // which would then say muted while the radio plays.
    bool MutesNowhere() const;
    // Reset silences the radio: it zeroes the card's own volume, where the volume is set.
    bool ResetSilences() const;
    // One volume step up or down, on the card or its line.
    void StepVolume(bool up);
    // The volume group as a whole usable or not.
    void SetVolumeGroupUsable(bool usable);
    // The line sets a volume the slider can move: the card's own, or a mixer line.
    bool VolumeSettable() const;
    // "Up" and "Down" of both menus offered exactly where they step the volume.
    void EnableVolumeSteps();

public:
    // ---- Presets (MainWindowPresets.cpp, MainWindowPresetCommands.cpp) ----
    void StorePreset(int n);
    void ClearPreset(int n);
    void RenamePreset(int n);
    void btRadioClick(QToolButton* sender);
    void btMenuPopup(QToolButton* sender);
    void Popup_Memory();
    void Popup_Clear();
    void Popup_Rename();
    void Stations_Memory();
    void btClrClick();
    void Stations_Clear();
    void Stations_ClearAll();
    void Stations_Rename();
    void File_LoadPresets();
    void File_LoadScript();

    // ---- Clock, alarm, sleep and scripts (MainWindowClock.cpp) ----
    int FindScriptAction(int hour, int minute) const;
    void ExecuteScriptAction(int i);
    void ClockTimer();
    void TSleepTimer();
    void BeeperTimer();
    void Actions_Alarm();
    void Actions_Sleep();
    void Actions_Prog();
    // Opens the script editor under the dialog protocol; on OK the editor has replaced the
    // script, which is then named "internal" and run in the programming mode. True for OK.
    bool OpenScriptEditor();

    // ---- Display modes and colours (MainWindowDisplay.cpp) ----
    void ApplyDisplayMode();
    void ShowFunctionButtons(bool show);
    void SetAlwaysOnTop();
    void ApplyColors();
    void RefreshButtonGlyphs(bool withPresets);
    void RefreshAlarm();
    void RefreshSleep();
    void RefreshScriptMode();
    void RefreshMemButton();
    void RefreshClrButton();
    void RefreshStrButton();
    void Display_Complete();
    void Display_Minimal();
    void Display_MinTuner();
    void Display_MinPresets();
    void Display_MinVolBtn();
    void Display_MinVolBtnPre();
    void Display_AlwaysOnTop();

    // ---- Settings and the station dialogs (MainWindowSettings.cpp, MainWindowStations.cpp) ----
    // The first-start settings dialog; false: the user cancelled, the program ends.
    bool FirstStartSettings();
    void Options_Settings();
    void Stations_Organize();
    void Stations_EditPresets();
    void Stations_Scanner();

    // Handlers.
    void sFrequencyChange(int value);
    void EndSliding();
    void Actions_TunePrev();
    void Actions_TuneNext();
    void Actions_StepDec();
    void Actions_StepInc();
    void sStepChange(int value);
    void btFMClick();
    void btAMClick();
    void TestTimer();
    void btNextPrevTopClick();
    void btNextPrevBottomClick();
    void FavMenu(QAction* item);

    // Controls of the form, named as the form names them.
    QWidget* Client = nullptr;
    QFrame* Panel = nullptr;
    TGradientBand* Sep = nullptr;
    std::array<TDisplay*, 6> Dig{};
    QFrame* Point = nullptr;
    QLabel *AM_FM = nullptr, *HZ = nullptr, *Tuned = nullptr, *Station = nullptr,
           *StationNum = nullptr, *HHMMSS = nullptr;
    QLabel *icAlarmOnOff = nullptr, *icSleepOnOff = nullptr, *icMusicOnOff = nullptr,
           *icProgOnOff = nullptr, *icScan = nullptr;

    QGroupBox* gpTuner = nullptr;
    QSlider* sFrequency = nullptr;
    std::array<QLabel*, 12> Freq{};
    QToolButton *btFM = nullptr, *btAM = nullptr;
    QButtonGroup* BandGroup = nullptr;
    QLabel* LTune = nullptr;
    QToolButton *btTunePrev = nullptr, *btTuneNext = nullptr;
    QLabel *LStep = nullptr, *Step = nullptr;
    TSpinButton* btSpinStep = nullptr;
    QSlider* sStep = nullptr;
    QPushButton* btJump = nullptr;
    QLabel* LScan = nullptr;
    QToolButton *btScanPrev = nullptr, *btScanNext = nullptr, *btStopScan = nullptr;

    QGroupBox* gpPresets = nullptr;
    std::array<QToolButton*, 10> btRadio{};
    TSpinButton* btNextPrev = nullptr;

    QGroupBox* gpVolume = nullptr;
    QSlider* sVolume = nullptr;
    QToolButton* btMixer = nullptr;
    QLabel* VcDisabled = nullptr;

    QToolButton *btMute = nullptr, *btAlarm = nullptr, *btSleep = nullptr, *btProg = nullptr,
                *btClr = nullptr, *btMem = nullptr, *btStr = nullptr, *OnOff = nullptr;

    // Menus: the main menu's items ("ms...") and the tray menu's ("tsm...", "tm...").
    QMenu *msPresets = nullptr, *tmPresets = nullptr;
    QMenu* TrayMenu = nullptr;
    QMenu* TrayMenuAlt = nullptr;
    QMenu* btMenu = nullptr;
    QAction *msTuneLeft = nullptr, *msTuneRight = nullptr, *msScanLeft = nullptr,
            *msScanRight = nullptr, *msStepInc = nullptr, *msStepDec = nullptr, *msVolUp = nullptr,
            *msVolDown = nullptr, *msMemory = nullptr, *msClear = nullptr, *msJump = nullptr;
    QAction *tsmTuneLeft = nullptr, *tsmTuneRight = nullptr, *tsmScanLeft = nullptr,
            *tsmScanRight = nullptr, *tmsStepInc = nullptr, *tmsStepDec = nullptr,
            *tsmVolUp = nullptr, *tsmVolDown = nullptr, *tmMemory = nullptr, *tmClear = nullptr,
            *tsmJump = nullptr;
    QAction *pmMemory = nullptr, *pmClear = nullptr, *pmClearAll = nullptr, *pmRename = nullptr;

    QTimer *Clock = nullptr, *TSleep = nullptr, *Beeper = nullptr, *Test = nullptr;
    TTrayIcon95* TrayIcon951 = nullptr;
    TTipOfTheDayDlg* TOD = nullptr;

    // The preset of a button, read from its name ("btRadio" + two digits; "00" is 100).
    int PresetOfButton(const QObject* button) const;

protected:
    // The program ends with its main window; the tray keeps it alive otherwise.
    void closeEvent(QCloseEvent* event) override;

private:
    // Each concern binds its own controls, menu items and timers.
    void ConnectCommands();
    void ConnectScanning();
    void ConnectVolume();
    void ConnectPresets();
    void ConnectClock();
    void ConnectDisplay();
    void ConnectStations();
    void ConnectSettings();
    // The presets editor's and the scanner's menu items (called from ConnectStations).
    void ConnectStationEditors();

    // The re-selection after a station dialog: the current preset again, else a start station.
    void ReselectAfterStationDialog();
    // A close that arrives while nested loops run: stop them, end the boxes, reject the dialogs,
    // and answer true (the close waits). CompletePendingClose closes once the last loop has
    // unwound.
    bool DeferCloseForNestedLoops();
    void CompletePendingClose();
    // A dialog's user chose to stay in it: the close waiting for it is given up.
    void CancelPendingClose();

    // A way out of the program (any close request, a session end) notes the card's station as it
    // plays at that moment: the close saves that one, whatever the unwinding dialogs and loops
    // would do to the card, and nothing is tuned or unmuted after it. Given up when the close
    // is refused.
    void TakeWayOut();
    void GiveUpWayOut();
    // What the configuration keeps of the card: its volume and station (with the current
    // preset) as they are now; of a closed card, those it had when the settings closed it after
    // it played, else none.
    struct CardStation {
        CardAtClose card;
        std::uint8_t preset = 0;
        bool played = true;
    };
    CardStation CardNow() const;
    // The window's place as the window system tells it; unknown on Wayland.
    WindowPosition PlaceNow() const;
    bool WindowPlaceKnown() const;
    std::optional<CardStation> PlayedBeforeClose_;
    bool WayOutTaken() const { return WayOut_.has_value() || ClosePending_ || SessionEnding; }
    struct WayOut {
        CardStation card;
        bool stopRequest; // the stop request before the way out, given back when it is given up
    };
    std::optional<WayOut> WayOut_;
    // The re-selection after a station dialog was left out for a way out that was then refused.
    bool ReselectSkipped_ = false;

    // The settings dialog's result, taken after OK: the card reopened when its model or port
    // changed, the window following it. volumeAtOpen is the card's volume before the dialog.
    void ApplySettings(const tdSetup& dSetup, int volumeAtOpen);
    // The dialog's fields that the first start and the settings sequence both take.
    void TakeSetupFields(const tdSetup& dSetup);

    // The window as its dialogs see it.
    class Host final : public tDialogHost {
    public:
        explicit Host(tdMain& window)
            : window_(window) {}
        TRadioCard& RadioCard() override;
        bool StopRequest() const override;
        void SetStopRequest(bool on) override;
        bool ClosePending() const override;
        bool SessionEnding() const override;
        void CancelPendingClose() override;
        std::uint8_t& CurrentPreset() override;
        bool Muted() const override;

    private:
        tdMain& window_;
    };
    Host Host_{*this};

    bool ClosePending_ = false;
    bool CloseScheduled_ = false;
    int NestedLoops_ = 0;
    QList<QDialog*> OpenDialogs_;

    friend class CommandEventFilter; // keys and the double click on "Scan"
    // The exit question of the close; its answer (tdExit's results, 0 for its close box).
    int AskExitQuestion();
    // A close while dialogs are open asks the exit question over them, before they close:
    // false for "Not exit", which leaves them as they are. The answer waits for the close.
    bool AskExitBeforeDialogsClose();
    std::optional<int> ExitAnswer_;
    // The end of every close that goes ahead: the configuration saved, once; a refusal told.
    void FinishClose();
    // The session end once the display is gone: it completes at once, with nothing shown.
    void EndSessionNow();
    bool CloseDone_ = false;
    // Clock, alarm, sleep and scripts.
    QDateTime Now() const;
    void ShowClock(const QDateTime& now);
    // A run of the programming mode starts at its first tick: no action has run yet, and the
    // run lasts to the end of this day.
    void BeginScriptRun(const QDate& day);
    void EndScriptMode();
    void RunTone(int frequency, int duration);
    bool ScriptRunStarted_ = false;
    QDate ScriptRunDay_;
    // The sleep timer started (or started again) for a full sleep time, whose end is noted on
    // the wall clock too: the timer counts only the time the machine is awake.
    void StartSleepTimer();
    // At the clock's tick: a sleep whose end on the wall clock has passed (the machine slept
    // over it) ends as at the sleep timer's own tick.
    void EndSleepDueOnWallClock(const QDateTime& now);
    QDateTime SleepEnd_;

    void BuildForm();
    void BuildMenus();
    void BuildTray();
    void CreateWindow(); // the constructor's steps
    void SetUpCard(int startVolume, bool open);
    // Opens the card; a serial port that cannot be opened is reported and leaves it closed.
    void OpenCard();
    // The notice of a serial port that cannot be opened, with why: its device is missing, held
    // by another program (named where its lock says who), or closed to this user, and then
    // what to do.
    void WarnPortUnavailable(const ComPortRefusal& refusal);
    // The serial radio's device went away under the open card, which closed itself: the window
    // goes on as after a start without the port, a way out keeps the station that played, and
    // the user is told once the operation that found it has ended.
    void RadioPortLost();
    void ReportLostPort();
    // The device went away while the window's scan ran: the scan ends, then says so.
    bool LostDuringScan_ = false;
    void ApplyConfiguration();
    void StartAtLastStation();
    void StartAtBandDefault();
    void ShowTipAtStart();
    void SetSliderValue(QSlider* slider, int value);
    // The band's snap: its step between its limits.
    double SnapToBand(tBand band, double f) const;
    // Tunes the card to a snapped frequency; a closed card keeps it as its band's last.
    void TuneCard(tBand band, double f);
    // The band buttons and the frequency slider follow the card; answers the hint text.
    QString ShowSliderFrequency(tBand band);
    // The Memory items are offered while the card's frequency is not stored.
    void EnableMemoryItems();
    // Both preset submenus unchecked, then preset n's pair checked (none for 0).
    void MarkPresetItems(int n);
    // Preset n's button lit and its text as the button's hint, the caption and the tray hint.
    void ShowCurrentPreset(int n, const QString& text);
    // The start of the FM band (the Japanese one when chosen and possible).
    void TuneFMBandStart();
    void UnmuteCardAtStart();
    void SetButtonGlyph(QToolButton* button, const QString& name);
    void SetStepCaption();
    // The step slider at the step in force (TuneStep in card steps).
    void ShowStepOnSlider();
    // The scale labels under the frequency slider for the band, where the slider shows them.
    void PlaceScaleLabels(tBand band);
    QAction* FindPresetItem(QMenu* menu, const QString& name) const;

    // Display modes and colours.
    void SetDisplayMode(int mode);
    // The layout for the display mode with the resize handler detached, then attached again;
    // the resize handler FormResize lays the window out through it.
    void LayOutForDisplayMode();
    void SetLamp(QToolButton* button, bool on);
    void SetIndicatorPicture(QLabel* indicator, const QString& name);
    void RefreshIndicator(bool tdMain::*state, const char* bitmap, QLabel* indicator,
                          QToolButton* button);
    // The two menu items of a switch (alarm, sleep, scripting, mute, always on top) checked
    // exactly when it is on; the six display modes' items by the mode.
    void ShowChecksOf(bool tdMain::*state);
    void ShowDisplayModeChecks();
    // Every checkable item of both menus from the window's state, after any of their commands.
    void RefreshCheckMarks();
    void KeepChecksShowingState();
    QAction* MenuItem(const char* name) const;
    // The display panel's controls, as the panel's maker and painter take them.
    DisplayPanelFields PanelFields();
    bool FormResizeAttached_ = false;
    QSize LaidOutSize_; // the window's size for its display mode

    QString MixerError_; // why the window's mixer could not be opened; empty: it is open

    // Presets (MainWindowPresetCommands.cpp).
    // Asks a name in the preset-name prompt, filled with `name`; true for OK. The prompt is
    // modal but keeps the timers running.
    bool AskPresetName(QString& name);
    // Preset n's button, when its row is shown, as an unused entry's: no hint, the unused glyph.
    void ShowEmptyPresetButton(int n);
    // The captions of preset n's two menu items.
    void RenamePresetItems(int n);
    int PopupPreset_ = 0; // the preset of the button whose menu was opened last

    MainWindowEnv env_;
};

// Round(x × designWidth / 623).
int ScaleX(int x, int designWidth);

// The text without insignificant zeros: 98.500 gives 98.5, 100.000 gives "100.", 531 stays.
QString TrimZeros(const QString& text);

bool InFMBand(double f);
bool InJapaneseFMBand(double f);

// The name followed by the frequency text in brackets; the text alone for an empty name.
QString NamedStationText(const QString& name, const QString& text);

// "98.5 MHz" / "100. MHz" for FM, "531 kHz" for AM.
QString BandFrequencyText(tBand band, double mhz);

// Some preset of the table is used.
bool AnyPresetUsed(const tFavorites& presets);

// Preset rows and columns: button c of row r shows preset c + 10 × (r − 1).
int PresetRowOf(int n);
int PresetColumnOf(int n);
// A preset number 1..100.
bool ValidPreset(int n);

} // namespace veltora
