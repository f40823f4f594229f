#pragma once

#include "controls/PresetButtons.h"
#include "radiocard/CardModels.h"
#include "tunerdata/TunerTypes.h"

#include <QDialog>
#include <QTreeWidget>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;
class QSlider;
class QToolButton;

namespace veltora {

class TSpinButton;
class tDialogHost;
class tFineStep;
class tRowChoice;

// One step of a sweep.
struct tSweepRecord {
    double Frequency = 0;     // MHz
    bool Stereo = false;      // the card answered stereo
    std::uint8_t Level = 255; // 3: a station was reported; 255: none
};

// A box the dialog paints itself, with its mouse presses and moves.
class TPaintBox : public QWidget {
    Q_OBJECT
public:
    explicit TPaintBox(QWidget* parent = nullptr);

    std::function<void(QPainter&)> OnPaint;
    std::function<void(const QPoint&)> OnMouseDown;
    std::function<void(const QPoint&)> OnMouseMove;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
};

// The list of stations found; a drag of its rows carries this list's own data type.
class TFoundList : public QTreeWidget {
    Q_OBJECT
public:
    static const QString kMimeType;
    explicit TFoundList(QWidget* parent = nullptr);

    // What a drag of the current row carries; null without one.
    QMimeData* RowMimeData() const;
    static bool Carries(const QMimeData& data);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    // A found station is only ever copied: a move would take its row out of the list.
    void startDrag(Qt::DropActions supportedActions) override;
};

// What the scanner reads of the main window when it opens.
struct tScannerSettings {
    double TuneStep = 0;    // the FM fine-tuning step (MHz), the dialog's own from then on
    int CheckIfTunedST = 3; // shown as the signal strength wanted
    TPresetButtons::tColours Colours; // of the preset buttons
    // The main window's step slider range.
    int StepMinimum = 0;
    int StepMaximum = 0;
};

// The scanner: sweeps the card's FM band step by step, lists and draws the stations found and
// stores them, by dragging a row onto a preset button, in a copy of the presets that OK hands
// back: after OK the opener takes WorkFavorites and CurrentPreset. It plays the host's card and
// cannot be closed while a sweep runs.
class tdScanner : public QDialog {
    Q_OBJECT

public:
    // favorites: the main window's table, copied; the current preset is the host's at opening.
    tdScanner(tDialogHost& host, const tFavorites& favorites, const tScannerSettings& settings,
              QWidget* parent);
    ~tdScanner() override;

    static constexpr int kDesignSpectrumWidth = 515;
    static constexpr int kDesignSpectrumHeight = 90;

    tFavorites WorkFavorites;
    std::uint8_t CurrentPreset = 0;
    double SweepLow = 0;
    double SweepHigh = 0;
    double TuneStep = 0;
    std::vector<tSweepRecord> FoundList;
    int SpectrumWidth = kDesignSpectrumWidth;
    int SpectrumHeight = kDesignSpectrumHeight;
    bool Scanning = false;
    bool StopRequest = true;

    // Design positions of the spectrum scaled to its size at creation.
    int SX(double v) const;
    int SY(double v) const;
    // The frequency under a point of the spectrum, on the card's grid; false outside the scale.
    bool FrequencyAt(const QPoint& point, double& f) const;

    // Handlers.
    void btScanClick();
    void btStopClick();
    void SpectrumPaint(QPainter& painter) const;
    void SpectrumMouseDown(const QPoint& point);
    void SpectrumMouseMove(const QPoint& point);
    void FoundClick();
    // A key pressed or let go on the list, whether or not it moves the selection.
    void FoundKeyDown();
    void FoundKeyUp();
    void btTunePrevClick();
    void btTuneNextClick();
    void btOkClick();
    void btHelpClick();

    void DrawFrame(QPainter& painter) const;
    void DrawBar(QPainter& painter, std::size_t i) const;
    void DrawBars(QPainter& painter) const;
    void ClearFound();
    void UpdateFineButtons();

    // No way of closing works while a sweep runs.
    void done(int result) override;
    // The list's keys: FoundKeyDown before the list moves, FoundKeyUp after.
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Controls of the form.
    QToolButton *btScan = nullptr, *btStop = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel *LWeak = nullptr, *LStrong = nullptr;
    QSlider* SStrenght = nullptr;
    QCheckBox* All = nullptr;
    TFoundList* Found = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* LFine = nullptr;
    QToolButton *btTunePrev = nullptr, *btTuneNext = nullptr;
    QLabel *LStep = nullptr, *Step = nullptr;
    TSpinButton* btSpinStep = nullptr;
    QSlider* StepSlider = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TPresetButtons* Presets = nullptr;
    TPaintBox* Spectrum = nullptr;
    QLabel* LFreq = nullptr;
    QPushButton *btHelp = nullptr, *btCancel = nullptr, *btOk = nullptr;

private:
    void BuildForm();
    // The buttons and controls for a sweep running or not.
    void ShowSweeping(bool sweeping);
    // The name of the first used preset with this frequency text on the card's band.
    QString DescriptionOf(double f) const;
    // The row current and selected in the list; -1 for none.
    int SelectedRow() const;
    // Frequency of a row of the list, read back from its caption; 0 when it does not read.
    double RowFrequency(int row) const;
    // The card tuned to a row of the list, on its band, in stereo.
    void ListenTo(int row);
    // The step of fine tuning on the card's band.
    double FineStep() const;
    // Row r's caption moves to f when its text lies between the bound's text and r's own.
    void FineTune(int direction);
    // The preset a drop of the dragged row stores: the row's frequency on the card's band with
    // its description or "????"; none while sweeping, for data of another source, without a row,
    // and when a used preset holds that frequency and band already.
    std::optional<tFavorite> PresetFromRow(const QMimeData& data) const;
    // Where the sweep must end: its own stop, or the main window's stop or close.
    bool SweepMustEnd() const;

    tDialogHost& host_;
    tFineStep* fineStep_ = nullptr;
    tRowChoice* rowChoice_ = nullptr;
};

} // namespace veltora
