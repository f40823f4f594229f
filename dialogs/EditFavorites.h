#pragma once

#include "dialogs/CloseCheck.h"
#include "radiocard/CardModels.h"
#include "tunerdata/TunerTypes.h"

#include <QDialog>
#include <QString>
#include <array>
#include <cstdint>

class QAction;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;
class QPainter;
class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

namespace veltora {

class TDisplay;
class TSpinButton;
class tDialogHost;
class tFineStep;
class tRowChoice;

// The presets editor: the hundred presets as one list, edited in a working copy of the main
// window's table that only Ok hands back. Row r of the list always shows entry r + 1.
class tdEditFavorites : public QDialog {
    Q_OBJECT

public:
    // What the editor reads of the main window when it opens, besides its preset table.
    struct Opening {
        std::uint8_t CurrentPreset = 0; // 0 = none
        QString PresetsFileName;        // empty while the presets come from Veltora.ini
        QString FileFolder;             // where the file choosers start while no file is known
        double TuneStep = 0;            // the window's FM fine-tuning step, MHz
        int StepMinimum = 0;            // the range of the window's step slider
        int StepMaximum = 0;
        int CheckIfTunedST = 3;
    };

    // presets is the window's table: tidied in place at open, then read by Undo, Reload and
    // the close check. The card and the session's end come through host. Ok leaves what it
    // hands back in WorkFavorites, CurrentPreset and FileName.
    tdEditFavorites(tDialogHost& host, tFavorites& presets, const Opening& opening,
                    QWidget* parent);
    ~tdEditFavorites() override;

    // The design width of the list; row drawing scales from it.
    static constexpr int kDesignListWidth = 400;

    int StoredCount = 0;
    bool SavedStereo = false;
    double SavedFrequency = 0;
    tBand SavedBand = bFM;
    double TuneStep = 0;
    tBand PanelBand = bAM;
    bool NeedsFileName = true;
    QString FileName;
    tFavorites WorkFavorites;
    int CurrentPreset = 0;
    int OpenPreset = 0;
    bool OkPressed = false;
    int ListWidth = 0;
    int ListHeight = 0;
    int StatusThreshold = 3;

    // The selected entry, 1..100.
    int Selected() const;

    void ShowEntry(int n);
    void SetBand(tBand band);
    // Stores f (f <= 0: the band's lower end, the used flag unchanged) and the band into the
    // selected entry and shows it.
    void SetFrequency(tBand band, double f);
    void CheckDuplicates();
    void UpdateButtons();
    void SwapEntries(int a, int b);
    void ClearEntry(int n);
    void RefreshList();
    // Writes the used entries to FileName; false (the user told why) when the table would not
    // read back or the write failed.
    bool SavePresetsFile();
    // The table can be written so that it reads back; otherwise the user is told why.
    bool Savable();
    // True when the working copy differs from the main window's table; normalises the copy.
    bool PresetsChanged();
    // The entry can be heard on this card: its band exists and the frequency is inside it.
    bool Receivable(const tFavorite& entry) const;

    // Handlers.
    void PresetsClick();
    void PresetsDrawItem(QPainter& painter, const QRect& rect, int row) const;
    void StationNameChange(const QString& text);
    void FrequencyChange(int value);
    void btFMClick();
    void btAMClick();
    void btTunePrevClick();
    void btTuneNextClick();
    void btUndoClick();
    void btReloadClick();
    void btMoveUpClick();
    void btMoveDownClick();
    void btClearClick();
    void btDeleteClick();
    void btInsertClick();
    void btNewClick();
    void btListenClick(bool down);
    void PreviewTimer();
    void btLoadClick();
    void btSaveClick();
    void iSaveAsClick();
    void btOkClick();
    void btCancelClick();
    void btHelpClick();

    // Closing by Cancel, Escape, the close box or the program's exit asks first when the
    // presets were changed; Ok and the end of the session close at once.
    void done(int result) override;

    // Controls of the form.
    QMenuBar* Menu = nullptr;
    QAction *iNew = nullptr, *iLoad = nullptr, *iSave = nullptr, *iSaveAs = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label4 = nullptr, *StoredEntries = nullptr;
    QListWidget* Presets = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* StationName = nullptr;
    QGroupBox* StationData = nullptr;
    QSlider* Frequency = nullptr;
    std::array<QLabel*, 12> Freq{};
    QToolButton *btFM = nullptr, *btAM = nullptr;
    QButtonGroup* BandGroup = nullptr;
    QFrame* Panel = nullptr;
    std::array<TDisplay*, 6> Dig{};
    QFrame* Point = nullptr;
    QLabel *AM_FM = nullptr, *HZ = nullptr, *ErrMsg = nullptr;
    QLabel* RxLabel3 = nullptr;
    QToolButton *btTunePrev = nullptr, *btTuneNext = nullptr;
    QLabel *LStep = nullptr, *Step = nullptr;
    TSpinButton* btSpinStep = nullptr;
    QSlider* StepSlider = nullptr;
    QGroupBox* Controls = nullptr;
    QToolButton *btNew = nullptr, *btLoad = nullptr, *btSave = nullptr, *btUndo = nullptr,
                *btReload = nullptr, *btInsert = nullptr, *btDelete = nullptr, *btClear = nullptr,
                *btListen = nullptr, *btMoveUp = nullptr, *btMoveDown = nullptr;
    QPushButton *btHelp = nullptr, *btCancel = nullptr, *btOk = nullptr;
    QTimer* Preview = nullptr;

private:
    void BuildForm();
    void Connect();
    // The stored-entries count, the duplicate check and the buttons, after every change.
    void UpdateDerived();
    // The list and the panel show the working copy again after a change of many entries.
    void RefreshAll();
    // The card back on the station it had when the editor opened.
    void TuneSavedStation();
    // Listen up, its caption back, the preview timer off, the card back on its station.
    void EndPreview();
    // The scale labels under the slider, placed where the slider shows their values.
    void PlaceScale(const char* const* texts, int count, int valueFactor);
    void SetReadoutColour(bool receivable);
    // The panel shows the entry's band and frequency: slider, hint, readout, tuning buttons.
    void ShowFrequency(const tFavorite& entry);
    void SetCaptionForFile();
    // The chooser of a presets file; empty when the user cancelled.
    QString ChoosePresetsFile(bool save);
    bool DuplicatesFound() const { return duplicates_; }

    tDialogHost& host_;
    tFavorites& presets_; // the window's table
    QString fileFolder_;
    tFineStep* fineStep_ = nullptr;
    tRowChoice* rowChoice_ = nullptr;
    bool duplicates_ = false;
    bool showingName_ = false; // ShowEntry puts a name into the field
    tCloseCheck closeCheck_;
};

} // namespace veltora
