#pragma once

#include "controls/PresetButtons.h"
#include "dialogs/OrganizerTree.h"
#include "radiocard/CardModels.h"
#include "tunerdata/OrganizerArchive.h"
#include "tunerdata/TunerTypes.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <vector>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;

namespace veltora {

class TDisplay;
class TSpinButton;
class tDialogHost;

// What the organiser reads of the main window when it opens.
struct tOrganizerSettings {
    double TuneStep = 0;    // the FM fine-tuning step (MHz), the panel's own from then on
    int CheckIfTunedST = 3; // the threshold of the tuned status
    bool JapaneseFM = false;
    TPresetButtons::tColours Colours; // of the preset buttons
    QString ArchiveFolder;            // the archive lies beside the configuration file
    // The main window's step slider range and its frequency slider's maximum and increment.
    int StepMinimum = 0;
    int StepMaximum = 0;
    int FrequencyMaximum = 0;
    int FrequencySingleStep = 0;
};

// The station organiser: the user's tree of folders and stations, kept in the archive beside
// the program and saved by OK; a tuner panel that plays, moves and scans the selected station;
// and the hundred preset buttons, on which a station dropped becomes a preset of the main
// window at once: it writes the table it is given and the host's current preset.
class tdOrganizer : public QDialog {
    Q_OBJECT
public:
    // The form's design size; run-time positions scale from it.
    static constexpr int kDesignWidth = 528;
    static constexpr int kDesignHeight = 386;

    tdOrganizer(tDialogHost& host, tFavorites& favorites, const tOrganizerSettings& settings,
                QWidget* parent);
    ~tdOrganizer() override;

    // State.
    int NextId = 0; // the last id handed out
    QString OldName;
    bool NotEditing = true;
    int WidthAtCreate = kDesignWidth;
    int HeightAtCreate = kDesignHeight;
    bool Scanning = false;
    bool StopRequest = false;
    tBand Band = bFM; // the band the tuner panel is laid out for
    double TuneStep = 0;
    int Threshold = 0;

    int ScaleX(int v) const;
    int ScaleY(int v) const;

    // The tree.
    void AddFolderClick();
    void AddStationClick();
    void iDeleteClick();
    void iRenameClick();
    void RadioTreeEditing(QTreeWidgetItem* node);
    void RadioTreeEdited(QTreeWidgetItem* node, const QString& text);
    void RadioTreeDragDrop(QTreeWidgetItem* target);
    void RadioTreeExpanded(QTreeWidgetItem* node);
    void RadioTreeCollapsed(QTreeWidgetItem* node);
    void SelectionChanged();
    tOrganizerNode* SelectedNode() const;
    // Every node but the root as archive rows, in the tree's pre-order.
    std::vector<tArchiveRow> TreeRows() const;
    QString ArchiveFileName() const;

    void btSaveExitClick();
    void btCancelClick();
    // Cancel, Escape and the close box: a running scan ends and the tree is not saved.
    void reject() override;

    // The tuner panel.
    std::uint8_t SetStation(tBand band, bool noStatus, double x);
    void SetBand(tBand band);
    void ShowDigits(double x);
    void ShowOutOfRange(bool flag);
    void ShowTuneStatus();
    void UpdateStepButtons(double x);
    // The card can receive the band.
    bool Receives(tBand band) const;
    void btFMClick();
    void btAMClick();
    void FrequencyChange(int value);
    void FrequencyEndSliding();
    void btTunePrevClick();
    void btTuneNextClick();
    void btSpinStepBottomClick();
    void btSpinStepTopClick();
    void StepSliderChange(int value);
    void btScanPrevClick();
    void btScanNextClick();
    void btStopScanClick();
    void btRadio();

    // Controls of the form.
    tOrganizerTree* RadioTree = nullptr;
    tOrganizerNode* Root = nullptr;
    QMenu* OrgMenu = nullptr;
    QAction *iRename = nullptr, *iDelete = nullptr, *AddFolder = nullptr, *AddStation = nullptr;
    QMenu* iAdd = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TPresetButtons* Presets = nullptr;
    QGroupBox* StationData = nullptr;
    QSlider* Frequency = nullptr;
    std::array<QLabel*, 12> Freq{};
    QLabel *AM_FM = nullptr, *HZ = nullptr;
    QToolButton *btFM = nullptr, *btAM = nullptr;
    QFrame* Panel = nullptr;
    std::array<TDisplay*, 6> Dig{};
    QFrame* Point = nullptr;
    QLabel *Tuned = nullptr, *ScanningLabel = nullptr, *LOut = nullptr;
    QLabel* LFine = nullptr;
    QToolButton *btTunePrev = nullptr, *btTuneNext = nullptr;
    QLabel *Step = nullptr, *LStep = nullptr;
    TSpinButton* btSpinStep = nullptr;
    QSlider* StepSlider = nullptr;
    QLabel* LScan = nullptr;
    QToolButton *btScanPrev = nullptr, *btScanNext = nullptr, *btStopScan = nullptr;
    QPushButton *btHelp = nullptr, *btCancel = nullptr, *btOk = nullptr;

private:
    void BuildForm();
    void BuildTunerPanel();
    void ConnectForm();
    void LoadArchive();
    void SetUpPanel();
    void AddNode(bool station);
    tOrganizerNode* AppendNode(QTreeWidgetItem* parent, std::unique_ptr<tFolder> data,
                               const QString& text);
    // The dialog's client height and the bottom buttons' top, both in design units.
    void SetFormHeight(int formHeight, int buttonsTop);
    // SetStation; with store false the selected station's data is left as it is.
    std::uint8_t TuneStation(tBand band, bool noStatus, double x, bool store);
    void ShowStation(const tStation& station);
    void Scan(bool up);
    bool ScanStopped() const;
    void SetSliderHint(double x, bool clamped);
    void SetStatus(const QString& text, bool bright);
    void PlaceScale(int count);
    void Refuse(const QString& text, bool beep);

    tDialogHost& host_;
    tFavorites& favorites_;
    const tOrganizerSettings settings_;
    bool frequencyHandler_ = true; // detached while a scan runs
};

} // namespace veltora
