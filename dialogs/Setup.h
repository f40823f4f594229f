#pragma once

#include "radiocard/CardModels.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;
class QToolButton;

namespace veltora {

class TColorGrid;
class TComPortCombo;
class TDisplay;
class TGradientBand;
class TMixer;
class TRadioCard;
struct DisplayPanelFields;
struct MainSettings;

// What the dialog remembers of one card model while it is open, so that clicking through the
// model list and back loses nothing.
struct ModelSettings {
    int Port = 0;
    tVolumeLine VolumeLine = vlNone;
    bool JapaneseFM = false;
    int Strength = 3;
    int Seconds = 2;
    bool CheckIfTuned = false;
};

// The start-up, shut-down and look settings, which the dialog and the main window hold under
// the same names: copied one way when the dialog opens, the other way after OK.
template <typename To, typename From> void CopyStartAndLook(To& to, const From& from) {
    to.LastStation = from.LastStation;
    to.StartMinimized = from.StartMinimized;
    to.TipOfTheDay = from.TipOfTheDay;
    to.ShutDown = from.ShutDown;
    to.LaunchAlarm = from.LaunchAlarm;
    to.StartMuted = from.StartMuted;
    to.ForceStereoOff = from.ForceStereoOff;
    to.Background = from.Background;
    to.Foreground = from.Foreground;
    to.Style = from.Style;
    to.ColorGenericButton = from.ColorGenericButton;
    to.ColorFavAssButtonFM = from.ColorFavAssButtonFM;
    to.ColorFavAssButtonAM = from.ColorFavAssButtonAM;
    to.ColorFavNotAssButton = from.ColorFavNotAssButton;
    to.ColorPanel = from.ColorPanel;
    to.ColorText = from.ColorText;
    to.ColorFlag = from.ColorFlag;
    to.HideMainForm = from.HideMainForm;
    to.DoubleClick = from.DoubleClick;
}

// The settings dialog. It works on a copy of the main window's settings and writes nothing
// outside itself; after OK the window takes the result fields. While it is open it reads the
// card (the models' abilities, its sound card and port) and which lines the mixer has.
class tdSetup : public QDialog {
    Q_OBJECT
public:
    tdSetup(const MainSettings& settings, const TRadioCard& card, const TMixer& mixer,
            QWidget* parent);
    ~tdSetup() override;

    // ---- State and results
    bool BlinkOn = true;
    int PortAtOpen = 0;
    tModel ModelAtOpen = mRadioTrack;
    tModel Model = mRadioTrack;
    int Port = 0; // the port index: 1 or 2 for an I/O-port card, the COM number of a serial radio
    bool LastStation = false;
    bool StartMinimized = false;
    bool TipOfTheDay = false;
    bool LaunchAlarm = false;
    bool StartMuted = false;
    bool ForceStereoOff = false;
    std::uint8_t ShutDown = 0;
    std::uint8_t Background = 0;
    std::uint8_t Foreground = 0;
    std::uint8_t Style = 0;
    std::uint8_t ColorPanel = 0;
    std::uint8_t ColorGenericButton = 0;
    std::uint8_t ColorFavAssButtonFM = 0;
    std::uint8_t ColorFavAssButtonAM = 0;
    std::uint8_t ColorFavNotAssButton = 0;
    std::uint8_t ColorText = 0;
    std::uint8_t ColorFlag = 0;
    tVolumeLine VolumeLine = vlNone;
    bool CheckIfTuned = false;
    bool JapaneseFM = false;
    QString KeyboardCommands;
    QString KeyList;
    bool OkPressed = false;
    int CheckIfTunedST = 3;
    int CheckIfTunedSec = 2;
    bool HideMainForm = false;
    int DoubleClick = 0;
    std::array<ModelSettings, kModelCount> ModelTable{};

    // The 69 selectable key characters: codes 32 to 126 without the lower-case letters.
    static QString SelectableKeys();

    // ---- Handlers
    void HwListChange();
    void PrimaryAddr();
    void AlternateAddr();
    void Port_SerialChange();
    void ScListClick();
    void xCheckIfTunedClick();
    void xJapFMClick();
    void SStrenghtChange();
    void StTimeChange();
    void DblClkChange();
    void btHelpClick();
    void btOkClick();
    void oDigitColorChange();
    void oPanelColorChange();
    void SetStyle(int style); // oSeg16Click, oBulb5x7Click, oDot5x7Click, oSeg7Click
    void TextChoose(QToolButton* sender);
    void FlagChoose(QToolButton* sender);
    void ButtonChoose(QToolButton* sender);
    void CmdChange(QComboBox* sender);
    void btDefaultClick();
    void ColorTimerTimer();

    // ---- Controls of the form
    QLabel* Picture = nullptr;
    QTabWidget* sSetup = nullptr;
    QPushButton *btHelp = nullptr, *btCancel = nullptr, *btOk = nullptr;

    // "Radio card"
    QWidget* sRadioCard = nullptr;
    QGroupBox* gHardware = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* HwList = nullptr;
    QGroupBox* gPort_030C_020C = nullptr;
    QLabel* LPort1 = nullptr;
    QRadioButton *Port_030C = nullptr, *Port_020C = nullptr;
    QLabel* Installed_030C_020C = nullptr;
    QGroupBox* gPort_0350_0358 = nullptr;
    QLabel* LPort2 = nullptr;
    QRadioButton *Port_0350 = nullptr, *Port_0358 = nullptr;
    QLabel* Installed_0350_0358 = nullptr;
    QGroupBox* gPort_Serial = nullptr;
    QLabel* LSerial = nullptr;
    TComPortCombo* Port_Serial = nullptr;
    QLabel* Installed_Serial = nullptr;
    QGroupBox* gWinNT = nullptr;
    QLabel* Label44 = nullptr;
    QGroupBox* gNoSerials = nullptr;
    QLabel* Label46 = nullptr;
    QGroupBox* gTuning = nullptr;
    QCheckBox* xCheckIfTuned = nullptr;
    QSpinBox* StTime = nullptr;
    QLabel* LSecs = nullptr;
    QLabel *LStrenght = nullptr, *LWeak = nullptr, *LStrong = nullptr;
    QSlider* SStrenght = nullptr;
    QCheckBox* xJapFM = nullptr;

    // "Volume control"
    QWidget* sSoundCard = nullptr;
    QLabel* LMessage = nullptr;
    QFrame* ScPanel = nullptr;
    QLabel* ScLabel = nullptr;
    QListWidget* ScList = nullptr;

    // "General"
    QWidget* sGeneral = nullptr;
    QCheckBox *oLastStation = nullptr, *oMinimized = nullptr, *oStartMuted = nullptr,
              *oStartAlarm = nullptr, *oShowTOD = nullptr, *oStereoOff = nullptr;
    QRadioButton *oMute = nullptr, *oLeave = nullptr, *oAsk = nullptr;
    QLabel* Label47 = nullptr;
    QCheckBox* oGenHide = nullptr;
    QLabel* Label50 = nullptr;
    QSlider* DblClk = nullptr;
    QLabel* ms = nullptr;

    // "Colors"
    QWidget* sColors = nullptr;
    TColorGrid* oDigit = nullptr;
    QRadioButton *oSeg16 = nullptr, *oSeg7 = nullptr, *oDot5x7 = nullptr, *oBulb5x7 = nullptr;
    std::array<QToolButton*, 8> tbt{};
    std::array<QToolButton*, 8> fbt{};
    TColorGrid* oPanel = nullptr;
    QFrame* Panel = nullptr;
    std::array<TDisplay*, 6> Dig{};
    QFrame* Point = nullptr;
    QLabel *AM_FM = nullptr, *HZ = nullptr, *Tuned = nullptr, *StationNum = nullptr,
           *Station = nullptr, *HHMMSS = nullptr;
    TGradientBand* Sep = nullptr;
    QLabel *icMusicOnOff = nullptr, *icAlarmOnOff = nullptr, *icSleepOnOff = nullptr,
           *icProgOnOff = nullptr;

    // "Buttons": the rows generic, assigned FM, assigned AM, not assigned.
    QWidget* sButton = nullptr;
    QToolButton *gActivated = nullptr, *gDeactivated = nullptr;
    QToolButton *aActivatedFM = nullptr, *aDeactivatedFM = nullptr;
    QToolButton *aActivatedAM = nullptr, *aDeactivatedAM = nullptr;
    QToolButton *nActivated = nullptr, *nDeactivated = nullptr;
    std::array<QToolButton*, 8> gbt{}, abtFM{}, abtAM{}, nbt{};

    // "Keys": one list per command, in key-string order; none for the reserved position.
    QWidget* sKeys = nullptr;
    std::array<QComboBox*, 39> KeyLists{};
    QPushButton* btDefault = nullptr;

    QTimer* Timer = nullptr;

private:
    const TRadioCard& card_;
    const TMixer& mixer_;

    tDevCap Cap() const; // of the chosen model
    ModelSettings& Entry() { return ModelTable[static_cast<std::size_t>(Model)]; }

    // The controls at their places; the pages are filled from the settings afterwards.
    void MakeForm();
    void MakeRadioCardPage();
    void MakeVolumeControlPage();
    void MakeGeneralPage();
    void MakeColorsPage();
    void MakePreviewPanel(QWidget* page);
    void MakeButtonsPage();
    void MakeKeysPage();
    void ConnectHandlers();

    void CopyMainSettings(const MainSettings& settings);
    void ResetModelTable();
    void StoreModelEntry();
    void BuildVolumePage();
    void BuildHardwarePage();
    void BuildGeneralPage();
    void BuildColorsPage();
    void BuildButtonsPage();
    void BuildKeysPage(const QString& keyboardCommands);

    void FillVolumeLines();
    // The row of the volume line is shown; with no such row, row 0 and its line are taken.
    void SelectModelVolumeLine();
    void ShowCapabilityText();
    void ShowPortPanels();
    // The combo shows the entry's COM number; with no such row, the shown row's number is taken.
    void SelectSerialRow();
    void ShowTuningOptions();
    void EnableStrength(bool enabled);
    bool HasSerialPorts() const;
    void ShowPort030CPanel(bool show);
    void ShowPort0350Panel(bool show);
    void ShowSerialPanel(bool show);
    void ShowNoSerialsPanel(bool show);
    void ShowWinNTPanel(bool show);

    // The preview shows the chosen colours and digit style.
    void ShowPreviewColours();
    DisplayPanelFields PanelFields();
    void ShowRowSamples(int row);
    void EnablePresetRows();
    void ShowKeys();
    // The colour digit of a button's name ("tbt3" gives 3); false for a name without one.
    static bool ColourOfButton(const QToolButton* button, std::uint8_t& colour);
};

} // namespace veltora
