#pragma once

#include "controls/MessageBox.h"
#include "dialogs/CloseCheck.h"
#include "dialogs/ProgrSpinEdit.h"
#include "radiocard/CardModels.h"
#include "tunerdata/Script.h"
#include "tunerdata/TunerTypes.h"

#include <QDialog>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace veltora {

class tDialogHost;
struct tTimeFields;
class TFloatEdit;
class TProgList;

// The script editor: the title and the timed actions of the programming mode's script, kept
// one a minute in rising time, tried on the card and the speaker, loaded and saved as script
// files; Ok hands the script to the main window.
class tdProgr : public QDialog {
    Q_OBJECT

public:
    // What the editor reads of the main window when it opens, besides its script and presets.
    struct Opening {
        QString ScriptFileName;     // the window's script file; empty while it has none
        int CheckIfTunedST = 3;     // the threshold of the tune status the Test preview shows
        QString ProgramFolder;      // where a script without a file is offered to be saved
        std::function<QTime()> Now; // the window's time of day
        std::function<void(int hertz, int msecs)> Tone; // returns when the tone has ended
    };

    // script and presets are the window's, read while the editor is open; the card, the
    // session's end and the mute state come through host.
    tdProgr(tDialogHost& host, const tScript& script, const tFavorites& presets,
            const Opening& opening, QWidget* parent);
    ~tdProgr() override;

    // Time window of the selected action.
    std::uint8_t BeginHour = 0;
    std::uint8_t BeginMinute = 0;
    std::uint8_t EndHour = 23;
    std::uint8_t EndMinute = 59;
    std::uint8_t FirstUsedPreset = 0; // 0: no preset is used
    bool AskFileName = true;          // Save asks for a name first: no file is known yet
    QString FileName;                 // empty while no file is known
    int PreviewItem = -1;
    int BeepCount = 0;
    double SavedFrequency = 0;
    tBand SavedBand = bFM;
    tBand PanelBand = bFM;
    bool SavedStereo = false;

    // The script Ok hands back, the title trimmed; empty until then. FileName is handed back
    // on every close.
    tScript HandedScript;

    // The default beep; tests put their own in.
    std::function<void()> Beep;

    // The editor's own actions, one per row of Script.
    int ActionCount() const { return rows_.Count(); }
    const zAction* Action(int i) const { return rows_.Item(i); }
    // The selected row of Script, -1 when none.
    int Selected() const;
    // Selects row i of Script and shows its action.
    void SelectAction(int i);

    void ShowAction();
    void UpdateControls();
    void SetFMPanel();
    void SetAMPanel();
    void SetTimeWindow(int i);
    void ApplyTimeWindow();
    bool ScriptUnchanged() const;
    int PresetComboIndex(int n) const;
    int ComboPresetNumber() const;

    // Handlers.
    void ScriptClick();
    bool ProgDragOver(QWidget* source, int sourceRow) const;
    void ProgDragDrop(QWidget* source, int sourceRow, int targetRow);
    bool ActionsDragOver(QWidget* source) const;
    void ActionsDragDrop(QWidget* source, int sourceRow);
    void RightClick();
    void LeftClick();
    void SaveClick();
    void ReloadClick();
    void TimeHHChange();
    void TimeMMChange();
    void VolumeChange(int value);
    void btFMClick();
    void btAMClick();
    void PresetsClick();
    void btPrFreqClick(bool down);
    void btPrBeepClick(bool down);
    void EndFrequencyPreview();
    void BeepPreviewTick();
    void btNewClick();
    void btLoadClick();
    void btSaveClick();
    void iSaveAsClick();
    void btOkClick();
    void btHelpClick();

    // Every way of closing comes here: the close question, then the card back on its station.
    void done(int result) override;

    // Controls of the form.
    QMenuBar* MainMenu = nullptr;
    QMenu* iFile = nullptr;
    QAction *iNew = nullptr, *iLoad = nullptr, *iSave = nullptr, *iSaveAs = nullptr;
    QMenu* ProgMenu = nullptr;
    QAction *iAdd = nullptr, *iDelete = nullptr;
    QToolButton *btNew = nullptr, *btLoad = nullptr, *btSave = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* Title = nullptr;
    QLabel *RxLabel1 = nullptr, *RxLabel2 = nullptr;
    TProgList *Actions = nullptr, *Script = nullptr;
    QToolButton *Right = nullptr, *Left = nullptr;
    QLabel *Label6 = nullptr, *Label7 = nullptr;
    QGroupBox* GroupBox1 = nullptr;

    QFrame* gVolume = nullptr;
    QLabel* lVolume = nullptr;
    QSlider* Volume = nullptr;
    QLabel* Perc = nullptr;

    QFrame* gFreq = nullptr;
    QLabel* lFreq = nullptr;
    TFloatEdit* Freq = nullptr;
    QToolButton *btFM = nullptr, *btAM = nullptr, *btPrFreq = nullptr;
    QButtonGroup* BandGroup = nullptr;
    QLabel* Tuned = nullptr;
    QCheckBox* FreqStereo = nullptr;

    QFrame* gPreset = nullptr;
    QLabel* lPreset = nullptr;
    QCheckBox* PresetStereo = nullptr;
    QComboBox* Presets = nullptr;

    QFrame* gBeep = nullptr;
    QLabel *lBeepTimes = nullptr, *lBeepFreq = nullptr, *lBeepMSecs = nullptr;
    TSpinEdit *Times = nullptr, *BFreq = nullptr, *MSecs = nullptr;
    QToolButton* btPrBeep = nullptr;

    QFrame* gCommon = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
           *Label5 = nullptr, *bTime = nullptr, *eTime = nullptr;
    TSpinEdit *TimeHH = nullptr, *TimeMM = nullptr;
    QToolButton *Save = nullptr, *Reload = nullptr;

    QPushButton *btHelp = nullptr, *btCancel = nullptr, *btOk = nullptr;
    QTimer* Preview = nullptr;

private:
    void BuildForm();
    QWidget* BuildKindPanels();
    void ConnectForm();
    void Open();

    // The panel of a kind (none for the kinds without parameters); shows it alone.
    QFrame* PanelOf(std::uint8_t kind) const;
    void ShowPanelOf(std::uint8_t kind);
    // The stored values of action a in the fields; the time too.
    void ShowFields(const zAction& a);
    void ShowTime(const zAction& a);
    // The stereo box of the "Preset" panel for the preset chosen, with the stored choice.
    void ShowPresetStereo(bool stored);
    void SetFreqRange(double lo, double hi, double value);
    // The frequency a "Jump to" action stores for f on the panel's band: on the band's grid.
    double ActionFrequency(double f) const;
    void FocusIfShown(QWidget* widget);
    // The hour and minute fields held inside the window.
    void HoldTimeFields();

    // The fields as Store reads them, typed text included: what the previews play is what
    // Store keeps.
    struct tBeepFields {
        int Count;
        int Frequency; // Hz
        int Duration;  // ms
    };
    struct tJumpToFields {
        tBand Band;
        bool Stereo;
        double Shown;     // the number in Freq
        double Frequency; // on the band's grid
    };
    tBeepFields BeepFields() const;
    tJumpToFields JumpToFields() const;
    // The time in the fields, held inside the window.
    tTimeFields FieldsTime() const;

    // The row of the list.
    void InsertRow(int i, std::unique_ptr<zAction> action);
    std::unique_ptr<zAction> TakeRow(int i);
    void ClearRows();
    void RefreshRow(int i);
    std::uint8_t PaletteKind(int row) const;
    tCardStation CardStation() const;
    int NowMinute() const;
    // After a new action at row i: selected, shown, the window of a lone action the whole day.
    void ShowAdded(int i);
    void WholeDayForLoneAction();
    void AppendAction(std::uint8_t kind);
    void InsertAction(std::uint8_t kind, int c);
    void MoveAction(int s, int target);

    // Previews.
    enum class PreviewKind { None, Frequency, Beep };
    void PreviewTimer();
    void StopBeepPreview();
    void EndPreviews();

    // Script files.
    QString ChooseSaveFile();
    void SaveScriptFile(const QString& fileName);
    void ShowFileCaption();
    // The default beep and a Yes/No question; true for Yes.
    bool Confirm(const QString& caption, const QString& text, MsgIcon icon);
    void ShowError(const QString& text);

    tDialogHost& host_;
    const tScript& script_;     // the window's script, which Ok replaces
    const tFavorites& presets_; // the window's presets
    int checkIfTunedST_;
    QString programFolder_;
    std::function<QTime()> now_;
    std::function<void(int hertz, int msecs)> tone_;
    tScript rows_; // the actions of the rows; its title is not used
    PreviewKind previewKind_ = PreviewKind::None;
    bool okPressed_ = false;
    tCloseCheck closeCheck_;
};

} // namespace veltora
