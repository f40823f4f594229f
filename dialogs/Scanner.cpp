/*
 * The scanner dialog sweeps the card's band one step at a time. Each step is kept in FoundList for
 * the spectrum, and each step where the card tuned something also becomes a row of Found.
 * TPaintBox hands its painting and mouse events to callbacks the dialog installs, and TFoundList
 * drags the first row's frequency text so it can be dropped on a preset button. The sweep runs
 * inside btScanClick and pumps events at every step, so Scanning keeps clicks, fine tuning, drops
 * and closing out until it returns. Fine tuning then shifts a row's frequency, but never past its
 * neighbouring rows.
 */
#include "dialogs/Scanner.h"

#include "controls/DialogButtons.h"
#include "controls/FormParts.h"
#include "controls/Glyphs.h"
#include "controls/Help.h"
#include "controls/PresetButtons.h"
#include "dialogs/DialogHost.h"
#include "dialogs/StationDialogs.h"
#include "radiocard/FrequencyText.h"
#include "radiocard/RadioCard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <cmath>
#include <optional>

namespace veltora {

namespace {

constexpr int kClientWidth = 524;
constexpr int kClientHeight = 373;
// Passed to TuneStatus at every sweep step.
constexpr int kSweepThreshold = 3;
// A station's bar is (3 + 1) * 13 + 20 = 72 design units high, which meets the upper line
// DrawFrame draws at b - SY(72).
constexpr std::uint8_t kLevelStation = 3;
// Marks a step where nothing was tuned; DrawBar draws no bar for it.
constexpr std::uint8_t kLevelNone = 255;
const QColor kStereoColour(0xFF, 0x00, 0xFF); // magenta
const QColor kMonoColour(0xFF, 0xFF, 0x00);   // yellow

// Labels paint with WindowText, so only that role of a copy of the palette is changed and the copy
// is then set back.
void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

// Text with its top-left corner at (x, y), as the design places it.
void TextAt(QPainter& painter, int x, int y, const QString& text) {
    // drawText places text by its baseline, so adding the ascent puts the text's top at y.
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

} // namespace

// ---- TPaintBox

TPaintBox::TPaintBox(QWidget* parent)
    : QWidget(parent) {
    // Without tracking, moves with no button held would not reach mouseMoveEvent, and the
    // frequency readout would not follow the pointer.
    setMouseTracking(true);
    // Qt does not clear the background first; DrawFrame fills the whole area black itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Nothing is painted until OnPaint is set.
void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (OnPaint) {
        OnPaint(painter);
    }
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown) {
        OnMouseDown(event->position().toPoint());
    }
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) {
        OnMouseMove(event->position().toPoint());
    }
}

// ---- TFoundList

const QString TFoundList::kMimeType = QStringLiteral("application/x-veltora-found-station");

TFoundList::TFoundList(QWidget* parent)
    : QTreeWidget(parent) {}

QStringList TFoundList::mimeTypes() const {
    return {kMimeType};
}

// Only the first item counts: its column 0 frequency text goes out as UTF-8. An empty selection
// gives no data, so no drag starts.
QMimeData* TFoundList::mimeData(const QList<QTreeWidgetItem*>& items) const {
    if (items.isEmpty()) {
        return nullptr;
    }
    auto* data = new QMimeData;
    data->setData(kMimeType, items.first()->text(0).toUtf8());
    return data;
}

// Whatever actions are offered, the drag is a copy, so rows never leave the list.
void TFoundList::startDrag(Qt::DropActions) {
    QTreeWidget::startDrag(Qt::CopyAction);
}

// Uses the current item even when it is not selected. Gives null when there is none.
QMimeData* TFoundList::RowMimeData() const {
    QTreeWidgetItem* row = currentItem();
    return row ? mimeData({row}) : nullptr;
}

bool TFoundList::Carries(const QMimeData& data) {
    return data.hasFormat(kMimeType);
}

// ---- tdScanner

tdScanner::tdScanner(tDialogHost& host, const tFavorites& favorites,
                     const tScannerSettings& settings, QWidget* parent)
    : QDialog(parent)
    , host_(host) {
    const TRadioCard& card = host_.RadioCard();
    // The preset buttons edit this working copy, not the favorites that were passed in.
    WorkFavorites = favorites;
    CurrentPreset = host_.CurrentPreset();
    // The form must exist before the spectrum's size is read for SX and SY.
    BuildForm();
    SpectrumWidth = Spectrum->width();
    SpectrumHeight = Spectrum->height();
    Scanning = false;
    // The sweep's state starts out stopped; btScanClick clears it only for the length of a sweep.
    StopRequest = true;
    // By default the sweep covers the card's whole band.
    SweepLow = card.BandMin();
    SweepHigh = card.BandMax();

    // Only a card that reports signal strength offers the threshold.
    const bool strength = card.Cap.SignalStrength;
    GroupBox3->setEnabled(strength);
    // A card without strength readings shows the slider at 3, its top value.
    SStrenght->setValue(strength ? settings.CheckIfTunedST : 3);
    for (QLabel* label : {LWeak, LStrong}) {
        SetTextColour(label, strength ? Qt::black : Qt::gray);
    }

    // The buttons show the working copy; a row of the list dropped on one stores it there.
    Presets->Colours = settings.Colours;
    Presets->SetCard(card.Cap);
    // The button takes whatever PresetFromRow gives, which is nothing while scanning or for data
    // that is not a row of Found.
    Presets->CanDrop = [this](int, const QMimeData& data) { return PresetFromRow(data); };
    // The preset buttons are told they are busy while a sweep runs.
    Presets->Busy = [this] { return Scanning; };
    Presets->ClearAlwaysEnabled = true;
    Presets->ShowAll();

    TuneStep = settings.TuneStep;
    fineStep_ = new tFineStep(
        StepSlider, btSpinStep, Step, TuneStep, card.BandStep(), [this] { return Scanning; }, this);
    fineStep_->SetUp(settings.StepMinimum, settings.StepMaximum);

    rowChoice_ = new tRowChoice(Found, [this] { FoundClick(); });
    // Key presses on the list reach eventFilter, which tunes to the row the keys land on.
    Found->installEventFilter(this);
    connect(btScan, &QToolButton::clicked, this, &tdScanner::btScanClick);
    connect(btStop, &QToolButton::clicked, this, &tdScanner::btStopClick);
    connect(btTunePrev, &QToolButton::clicked, this, &tdScanner::btTunePrevClick);
    connect(btTuneNext, &QToolButton::clicked, this, &tdScanner::btTuneNextClick);
    connect(btOk, &QPushButton::clicked, this, &tdScanner::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, &tdScanner::btHelpClick);
    Spectrum->OnPaint = [this](QPainter& painter) { SpectrumPaint(painter); };
    Spectrum->OnMouseDown = [this](const QPoint& p) { SpectrumMouseDown(p); };
    Spectrum->OnMouseMove = [this](const QPoint& p) { SpectrumMouseMove(p); };
    // No row is selected yet, so this disables both fine buttons.
    UpdateFineButtons();
}

tdScanner::~tdScanner() = default;

void tdScanner::BuildForm() {
    setObjectName(QStringLiteral("dScanner"));
    setWindowTitle(QStringLiteral("Scanner"));
    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);

    Spectrum = new TPaintBox(this);
    Spectrum->setObjectName(QStringLiteral("Spectrum"));
    Spectrum->setGeometry(4, 4, kDesignSpectrumWidth, kDesignSpectrumHeight);
    LFreq = new QLabel(Spectrum);
    LFreq->setObjectName(QStringLiteral("LFreq"));
    LFreq->setFont(PixelFont(10, true));
    // Sits inside the spectrum's top-right corner.
    LFreq->setGeometry(kDesignSpectrumWidth - 62, 2, 58, 14);
    LFreq->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The pointer goes through the label, so the spectrum keeps getting moves beneath it.
    LFreq->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetTextColour(LFreq, Qt::white);
    LFreq->hide();

    btScan = MakeToolButton(this, "btScan", QStringLiteral("SCAN"), {4, 100, 56, 22});
    btStop = MakeToolButton(this, "btStop", QStringLiteral("STOP"), {4, 124, 56, 22});
    btStop->setEnabled(false);

    GroupBox3 = MakeGroup(this, "GroupBox3", QStringLiteral("Check for this signal strenght"),
                          {64, 96, 190, 50});
    LWeak = MakeLabel(GroupBox3, "LWeak", QStringLiteral("Weak"), {6, 24, 32, 16}, 10);
    SStrenght = new QSlider(Qt::Horizontal, GroupBox3);
    SStrenght->setObjectName(QStringLiteral("SStrenght"));
    SStrenght->setGeometry(38, 20, 60, 24);
    SStrenght->setRange(0, 3);
    SStrenght->setTickPosition(QSlider::TicksBelow);
    SStrenght->setTickInterval(1);
    LStrong = MakeLabel(GroupBox3, "LStrong", QStringLiteral("Strong"), {100, 24, 40, 16}, 10);
    All = new QCheckBox(QStringLiteral("All"), GroupBox3);
    All->setObjectName(QStringLiteral("All"));
    All->setGeometry(142, 23, 44, 18);
    All->setFont(PixelFont(10));

    Found = new TFoundList(this);
    Found->setObjectName(QStringLiteral("Found"));
    Found->setGeometry(4, 150, 250, 136);
    Found->setColumnCount(3);
    Found->setHeaderLabels(
        {QStringLiteral("Freq"), QStringLiteral("S"), QStringLiteral("Description")});
    Found->headerItem()->setTextAlignment(1, Qt::AlignCenter);
    Found->setRootIsDecorated(false);
    Found->setItemsExpandable(false);
    Found->setUniformRowHeights(true);
    Found->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Found->setSelectionMode(QAbstractItemView::SingleSelection);
    Found->setDragEnabled(true);
    // The list only gives drags; it takes no drops.
    Found->setDragDropMode(QAbstractItemView::DragOnly);
    Found->setDefaultDropAction(Qt::CopyAction);
    Found->header()->setSectionsClickable(false);
    Found->header()->setStretchLastSection(true);
    Found->setColumnWidth(0, 64);
    Found->setColumnWidth(1, 24);
    Found->setFont(PixelFont(11));

    // Qt draws a group's title above its frame line: what a group holds starts under the line.
    GroupBox2 = MakeGroup(this, "GroupBox2", QStringLiteral("Adjust tuning"), {4, 290, 250, 52});
    MakeFineControls(*this, &tdScanner::LFine, GroupBox2, "LFine", {8, 19}, 136);

    GroupBox1 = MakeGroup(this, "GroupBox1", QStringLiteral("Presets"), {260, 96, 260, 246});
    Presets = new TPresetButtons(WorkFavorites, CurrentPreset, GlyphIcon, GroupBox1);
    Presets->setObjectName(QStringLiteral("Presets"));
    Presets->move(5, 20);

    const auto push = [this](const char* name, const QString& text, QRect geometry) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        button->setFont(PixelFont(11));
        return button;
    };
    btHelp = push("btHelp", QStringLiteral("Help"), {4, 346, 80, 24});
    btCancel = push("btCancel", QStringLiteral("Cancel"), {362, 346, 76, 24});
    btOk = push("btOk", QStringLiteral("OK"), {444, 346, 76, 24});
    // OK becomes the default button.
    UseDefaultButton(*this, btOk);
}

// Scales a design x to the spectrum's real width, rounding half to even. At the design width a
// value comes back unchanged.
int tdScanner::SX(double v) const {
    return static_cast<int>(RoundHalfEven(v * SpectrumWidth / kDesignSpectrumWidth));
}

int tdScanner::SY(double v) const {
    return static_cast<int>(RoundHalfEven(v * SpectrumHeight / kDesignSpectrumHeight));
}

// ---- The sweep

bool tdScanner::SweepMustEnd() const {
    // A stop from this dialog, a pending close, or a stop from the host each end the sweep.
    return StopRequest || host_.ClosePending() || host_.StopRequest();
}

void tdScanner::ShowSweeping(bool sweeping) {
    btScan->setEnabled(!sweeping);
    btStop->setEnabled(sweeping);
    // While a sweep runs, nothing that would close the dialog or fine tune can be clicked.
    for (QWidget* w : std::initializer_list<QWidget*>{btCancel, btOk, btHelp, GroupBox2}) {
        w->setEnabled(!sweeping);
    }
    // A drag would hold the sweep in its own loop until the drop.
    Found->setDragEnabled(!sweeping);
}

void tdScanner::btScanClick() {
    // processEvents in the loop can deliver more clicks; this keeps a second sweep from starting
    // inside the first.
    if (Scanning || host_.ClosePending()) {
        return;
    }
    TRadioCard& card = host_.RadioCard();
    Scanning = true;
    StopRequest = false;
    // Both the rows and the step records of the last sweep are dropped.
    ClearFound();
    ShowSweeping(true);
    Spectrum->update();

    // A stop left over from the main window's last scan is not meant for this sweep.
    host_.SetStopRequest(false);
    const bool playing = card.Active;
    const double step = card.BandStep();
    // Each step counted from the low end: a sum of steps would drift off the card's grid.
    const long steps =
        step > 0 ? static_cast<long>(std::floor((SweepHigh - SweepLow) / step + 1e-6)) : 0;
    for (long i = 0; i <= steps; ++i) {
        const double f = SweepLow + static_cast<double>(i) * step;
        card.Tune(true, card.Band(), f);
        // 0 means nothing was tuned. 1 is listed as T and 2 as S (stereo). Any other code is
        // listed as M.
        const std::uint8_t r = card.TuneStatus(kSweepThreshold);
        tSweepRecord record;
        record.Frequency = f;
        record.Stereo = r == 2;
        record.Level = r != 0 ? kLevelStation : kLevelNone;
        if (r != 0) {
            auto* row = new QTreeWidgetItem(Found);
            row->setText(0, FrequencyText(f));
            row->setText(1, r == 1   ? QStringLiteral("T")
                            : r == 2 ? QStringLiteral("S")
                                     : QStringLiteral("M"));
            row->setTextAlignment(1, Qt::AlignCenter);
            row->setText(2, DescriptionOf(f));
        }
        // Every step is recorded, found or not; steps at kLevelNone only leave no bar.
        FoundList.push_back(record);
        Spectrum->update();
        // The device gone at this step ends the sweep before anything else runs: its notice
        // comes once the sweep is over.
        if (SweepMustEnd()) {
            break;
        }
        // Lets Stop be clicked and the spectrum repaint while the sweep runs.
        QCoreApplication::processEvents();
        if (SweepMustEnd()) {
            break;
        }
    }
    if (playing && !card.Active) {
        card.KeepPlayedAsLast(); // the step that met the device gone never played
    }

    ShowSweeping(false);
    // Scanning is cleared before reject, so done lets the close through.
    Scanning = false;
    UpdateFineButtons();
    if (host_.ClosePending()) {
        reject(); // the program is closing and waits for this dialog
    }
}

void tdScanner::btStopClick() {
    StopRequest = true;
}

// Gives the name of the first used preset, from slot 1 up to kPresetCount, on the current band at
// the same frequency. Gives an empty name when there is none.
QString tdScanner::DescriptionOf(double f) const {
    const tBand band = host_.RadioCard().Band();
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& preset = WorkFavorites[static_cast<std::size_t>(n)];
        if (preset.Used && preset.Band == band && SameFrequency(preset.Frequency, f)) {
            return preset.Name;
        }
    }
    return {};
}

void tdScanner::ClearFound() {
    FoundList.clear();
    Found->clear();
}

// ---- The spectrum

void tdScanner::DrawFrame(QPainter& painter) const {
    // The real right and bottom edges of the design area.
    const int r = SX(kDesignSpectrumWidth);
    const int b = SY(kDesignSpectrumHeight);
    painter.fillRect(QRect(0, 0, r, b), Qt::black);
    painter.setFont(PixelFont(9, true));
    painter.setPen(Qt::white);
    const QFontMetrics bold = painter.fontMetrics();
    const QString band =
        host_.RadioCard().Band() == bAM ? QStringLiteral("AM") : QStringLiteral("FM");
    TextAt(painter, SX(10), SY(3), band);
    // The legend starts 30 design units to the right of the band name.
    int c = SX(bold.horizontalAdvance(band)) + SX(30);
    // The upper line, 72 design units above the bottom, is as high as a station's bar reaches.
    painter.drawLine(SX(10), b - SY(72), r - SX(10), b - SY(72));

    // The legend names the colours this card's bars are drawn in.
    const int legendY = SY(9);
    const auto sample = [&](int x, const QColor& colour) {
        painter.setPen(colour);
        painter.drawLine(x, legendY, x + SX(20), legendY);
        painter.setPen(Qt::white);
    };
    if (host_.RadioCard().Cap.StereoDetect) {
        TextAt(painter, c, SY(3), QStringLiteral("Stereo"));
        c += SX(bold.horizontalAdvance(QStringLiteral("Stereo"))) + SX(2);
        sample(c, kStereoColour);
        c += SX(20);
        TextAt(painter, c + SX(20), SY(3), QStringLiteral("Mono"));
        c += SX(20) + SX(bold.horizontalAdvance(QStringLiteral("Mono"))) + SX(2);
        sample(c, kMonoColour);
    } else {
        TextAt(painter, c, SY(3), QStringLiteral("Tuned"));
        c += SX(bold.horizontalAdvance(QStringLiteral("Tuned"))) + SX(2);
        sample(c, kMonoColour);
    }

    painter.setFont(PixelFont(9));
    const QFontMetrics normal = painter.fontMetrics();
    // The axis, 20 design units above the bottom. Bars stand on it and ticks hang below it.
    painter.drawLine(SX(10), b - SY(20), r - SX(10), b - SY(20));
    if (SweepHigh <= SweepLow) {
        return;
    }
    // Pixels per unit of frequency across the area between the two 10-unit margins.
    const double k = (r - SX(20)) / (SweepHigh - SweepLow);
    // One tick for each whole number from the rounded low end to the rounded high end. With 87.5
    // to 108 that is 88 to 108, so 21 ticks, tick j sitting j * k from the left margin.
    const int first = static_cast<int>(RoundHalfEven(SweepLow));
    const int last = static_cast<int>(RoundHalfEven(SweepHigh));
    for (int j = 0; j <= last - first; ++j) {
        const int x = SX(RoundHalfEven(j * k) + 10);
        // Three lines side by side give a tick 3 pixels wide.
        for (int dx = -1; dx <= 1; ++dx) {
            painter.drawLine(x + dx, b - SY(20), x + dx, b - SY(15));
        }
        const QString label = QString::number(first + j);
        // The label is centred on its tick.
        TextAt(painter, x - SX(normal.horizontalAdvance(label) / 2), b - SY(14), label);
    }
}

void tdScanner::DrawBar(QPainter& painter, std::size_t i) const {
    const tSweepRecord& record = FoundList.at(i);
    // No bar for an empty step, or when the sweep range is empty, where the division below would
    // fail.
    if (record.Level == kLevelNone || SweepHigh <= SweepLow) {
        return;
    }
    // Uses the same frequency-to-x mapping as the frame's ticks.
    const int x = SX(RoundHalfEven((SX(kDesignSpectrumWidth) - SX(20)) / (SweepHigh - SweepLow) *
                                   (record.Frequency - SweepLow)) +
                     10);
    painter.setPen(record.Stereo ? kStereoColour : kMonoColour);
    // Rises from just above the axis to (Level + 1) * 13 + 20 design units above the bottom.
    painter.drawLine(x, SY(kDesignSpectrumHeight) - SY(20) - 1, x,
                     SY(kDesignSpectrumHeight) - SY((record.Level + 1) * 13 + 20));
}

void tdScanner::DrawBars(QPainter& painter) const {
    for (std::size_t i = 0; i < FoundList.size(); ++i) {
        DrawBar(painter, i);
    }
}

void tdScanner::SpectrumPaint(QPainter& painter) const {
    DrawFrame(painter);
    DrawBars(painter);
}

// Points within 10 design units of either side, or 20 of the top or bottom, give no frequency.
// Inside, x maps linearly onto the sweep range and the result snaps to the grid of the card's
// band.
bool tdScanner::FrequencyAt(const QPoint& point, double& f) const {
    const int width = Spectrum->width();
    const int height = Spectrum->height();
    if (point.x() < SX(10) || point.x() > width - SX(10) || point.y() < SY(20) ||
        point.y() > height - SY(20) || width - 2 * SX(10) <= 0) {
        return false;
    }
    f = (point.x() - SX(10)) * (SweepHigh - SweepLow) / (width - 2 * SX(10)) + SweepLow;
    const TRadioCard& card = host_.RadioCard();
    if (card.Band() == bFM) {
        f = SnapFrequency(f, card.Cap.FMStep, card.FMMin(), card.FMMax());
    } else {
        f = SnapFrequency(f, card.Cap.AMStep, AMMin(), AMMax());
    }
    return true;
}

void tdScanner::SpectrumMouseMove(const QPoint& point) {
    double f = 0;
    if (!FrequencyAt(point, f)) {
        LFreq->hide();
        return;
    }
    LFreq->setText(FrequencyText(f));
    LFreq->show();
}

void tdScanner::SpectrumMouseDown(const QPoint& point) {
    double f = 0;
    // Picks the first row whose frequency matches the point. The row is shown, but nothing is
    // tuned.
    if (!FrequencyAt(point, f) || Found->topLevelItemCount() == 0) {
        return;
    }
    for (int row = 0; row < Found->topLevelItemCount(); ++row) {
        if (SameFrequency(RowFrequency(row), f)) {
            Found->setFocus();
            rowChoice_->SetCurrentRowQuietly(row); // shown, not tuned
            UpdateFineButtons();
            return;
        }
    }
}

// ---- Listening and fine tuning

int tdScanner::SelectedRow() const {
    // Gives -1 when there is no current item or it is not selected.
    QTreeWidgetItem* item = Found->currentItem();
    return item && item->isSelected() ? Found->indexOfTopLevelItem(item) : -1;
}

double tdScanner::RowFrequency(int row) const {
    const QTreeWidgetItem* item = Found->topLevelItem(row);
    // A missing row or text that cannot be parsed reads as 0.
    const std::optional<double> f = item ? ParseFrequencyText(item->text(0)) : std::nullopt;
    return f ? *f : 0;
}

double tdScanner::FineStep() const {
    // AM always moves by the dialog's fixed AM step; FM uses the step from the settings.
    return host_.RadioCard().Band() == bAM ? kDialogAMStep : TuneStep;
}

void tdScanner::FoundClick() {
    const int row = SelectedRow();
    if (Scanning || row < 0) {
        return;
    }
    // A click updates the buttons first and then tunes; a key does both in the other order.
    UpdateFineButtons();
    ListenTo(row);
}

void tdScanner::FoundKeyDown() {
    const int row = SelectedRow();
    if (Scanning || row < 0) {
        return;
    }
    ListenTo(row);
    UpdateFineButtons();
}

void tdScanner::FoundKeyUp() {
    // A key release tunes the same way, so the row a key has moved to gets tuned.
    FoundKeyDown();
}

bool tdScanner::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the list also reports events while it is taken down.
    if (event->type() == QEvent::KeyPress && watched == Found) {
        FoundKeyDown();
    } else if (event->type() == QEvent::KeyRelease && watched == Found) {
        FoundKeyUp();
    }
    // The event is never eaten; the list still handles its own keys.
    return QDialog::eventFilter(watched, event);
}

void tdScanner::ListenTo(int row) {
    TRadioCard& card = host_.RadioCard();
    card.Tune(true, card.Band(), RowFrequency(row));
}

void tdScanner::UpdateFineButtons() {
    const int row = SelectedRow();
    const int count = Found->topLevelItemCount();
    if (row < 0 || count == 0) {
        btTunePrev->setEnabled(false);
        btTuneNext->setEnabled(false);
        return;
    }
    // A row may move no lower than one TuneStep above the row before it, or to SweepLow for the
    // first row. The high side is the same. The bounds are compared as FrequencyText strings.
    const QString low = FrequencyText(row == 0 ? SweepLow : RowFrequency(row - 1) + TuneStep);
    const QString high =
        FrequencyText(row == count - 1 ? SweepHigh : RowFrequency(row + 1) - TuneStep);
    const QString caption = Found->topLevelItem(row)->text(0);
    btTunePrev->setEnabled(caption > low);
    btTuneNext->setEnabled(caption < high);
}

void tdScanner::FineTune(int direction) {
    const int row = SelectedRow();
    if (Scanning || row < 0) {
        return;
    }
    const int count = Found->topLevelItemCount();
    // The move is allowed only while the new text stays strictly between the neighbouring rows'
    // texts. The first and last rows may reach one TuneStep past the sweep's ends.
    const double f = RowFrequency(row) + direction * FineStep();
    const QString text = FrequencyText(f);
    bool within = false;
    if (direction < 0) {
        const double bound = row == 0 ? SweepLow - TuneStep : RowFrequency(row - 1);
        within = text > FrequencyText(bound);
    } else {
        const double bound = row == count - 1 ? SweepHigh + TuneStep : RowFrequency(row + 1);
        within = text < FrequencyText(bound);
    }
    if (!within) {
        return;
    }
    TRadioCard& card = host_.RadioCard();
    card.Tune(false, card.Band(), f);
    // The row's text holds its frequency, so RowFrequency and later moves read the new value.
    Found->topLevelItem(row)->setText(0, text);
    UpdateFineButtons();
}

void tdScanner::btTunePrevClick() {
    FineTune(-1);
}

void tdScanner::btTuneNextClick() {
    FineTune(+1);
}

// ---- Presets

std::optional<tFavorite> tdScanner::PresetFromRow(const QMimeData& data) const {
    const int row = SelectedRow();
    // Gives no preset while scanning, for a drag that is not from Found, or when no row is
    // selected.
    if (Scanning || !TFoundList::Carries(data) || row < 0) {
        return std::nullopt;
    }
    const double f = RowFrequency(row);
    const tBand band = host_.RadioCard().Band();
    // A row with no frequency, or whose station is already stored on this band, gives no preset.
    if (f <= 0 || TPresetButtons::StationStored(WorkFavorites, f, band)) {
        return std::nullopt;
    }
    const QString description = Found->topLevelItem(row)->text(2);
    tFavorite preset;
    preset.Frequency = f;
    preset.Band = band;
    preset.Name = TrimText(description).isEmpty() ? QStringLiteral("????")
                                                  : TPresetButtons::PresetNameOf(description);
    preset.Active = true;
    preset.Used = true;
    return preset;
}

// ---- Closing

void tdScanner::btOkClick() {
    if (Scanning) {
        return;
    }
    accept(); // the opener takes the working copy and its current preset
}

void tdScanner::btHelpClick() {
    ShowHelpTopic(this, QStringLiteral("The_scanner"));
}

void tdScanner::done(int result) {
    // While a sweep runs, every close is ignored, including Cancel and Escape.
    if (Scanning) {
        return;
    }
    QDialog::done(result);
}

} // namespace veltora
