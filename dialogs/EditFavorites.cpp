#include "dialogs/EditFavorites.h"

#include "controls/Display.h"
#include "controls/FileChooser.h"
#include "controls/FormParts.h"
#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "controls/SpinButton.h"
#include "controls/WholeCharacterEdit.h"
#include "dialogs/DialogHost.h"
#include "dialogs/StationDialogs.h"
#include "platform/Locale.h"
#include "radiocard/FrequencyText.h"
#include "radiocard/RadioCard.h"
#include "tunerdata/PresetsFile.h"

#include <QAction>
#include <QButtonGroup>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace veltora {

namespace {

constexpr int kClientWidth = 498;
constexpr int kClientHeight = 418;
constexpr int kDesignListHeight = 242;
constexpr int kPreviewMs = 5000;
// This editor's FM scale and lower end, whatever the card's band.
constexpr double kEditorFMLow = kJapaneseFMLowerLimit;
constexpr double kEditorFMHigh = kFMUpperLimit;

const char* const kFMScale[] = {"76", "80", "84", "88", "92", "96", "100", "104", "108"};
const char* const kAMScale[] = {"531",  "630",  "729",  "828",  "927",  "1026",
                                "1125", "1224", "1323", "1422", "1521", "1620"};

const QString kChangedQuestion =
    QStringLiteral("Presets are changed!\rAre you sure that you want\rexit without save?");
const QString kLoadQuestion = QStringLiteral(
    "If you load a new presets set, the\rcurrent presets will be erased.\rAre you sure ?");

int Thousandths(double f) {
    return static_cast<int>(RoundHalfEven(f * 1000));
}

// lo <= f <= hi, on the kHz the program shows, so that a sum of steps a hair beyond a limit
// still counts as the limit.
bool InLimits(double f, double lo, double hi) {
    return Thousandths(f) >= Thousandths(lo) && Thousandths(f) <= Thousandths(hi);
}

tFavorite& Entry(tFavorites& table, int n) {
    return table[static_cast<std::size_t>(n)];
}
const tFavorite& Entry(const tFavorites& table, int n) {
    return table[static_cast<std::size_t>(n)];
}

// Used names lose their surrounding blanks; empty entries are empty through and through (their
// current flag stays).
void Normalise(tFavorites& table) {
    for (int n = 1; n <= kPresetCount; ++n) {
        tFavorite& e = Entry(table, n);
        if (e.Used) {
            e.Name = TrimText(e.Name);
        } else {
            e.Name.clear();
            e.Frequency = 0;
            e.Band = bFM;
        }
    }
}

int Ask(QWidget* parent, const QString& caption, const QString& text, MsgIcon icon, bool beep) {
    MessageRequest request;
    request.caption = caption;
    request.text = text;
    request.icon = icon;
    request.buttons = mbYes | mbNo;
    request.beep = beep;
    return ShowMessage(parent, request);
}

void Tell(QWidget* parent, const QString& text) {
    MessageRequest request;
    request.caption = QStringLiteral("Warning");
    request.text = text;
    request.icon = MsgIcon::Error;
    request.beep = true;
    ShowMessage(parent, request);
}

// Each row drawn by the editor itself.
class PresetRowDelegate : public QStyledItemDelegate {
public:
    PresetRowDelegate(const tdEditFavorites& editor, QObject* parent)
        : QStyledItemDelegate(parent)
        , editor_(editor) {}

    int rowHeight = 16;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          selected ? option.palette.highlight() : option.palette.base());
        painter->setPen(selected ? option.palette.highlightedText().color()
                                 : option.palette.text().color());
        painter->setFont(option.font);
        editor_.PresetsDrawItem(*painter, option.rect, index.row());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowHeight};
    }

private:
    const tdEditFavorites& editor_;
};

QLabel* Bold(QLabel* label, int pixels) {
    label->setFont(PixelFont(pixels, true));
    return label;
}

void SetColours(QWidget* widget, const QColor& text, const QColor& back) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, back);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

} // namespace

tdEditFavorites::tdEditFavorites(tDialogHost& host, tFavorites& presets, const Opening& opening,
                                 QWidget* parent)
    : QDialog(parent)
    , host_(host)
    , presets_(presets)
    , fileFolder_(opening.FileFolder) {
    // The main window's table is tidied in place whether or not the editor ends with Ok.
    Normalise(presets_);
    WorkFavorites = presets_;
    CurrentPreset = opening.CurrentPreset;
    OpenPreset = opening.CurrentPreset;

    BuildForm();
    ListWidth = Presets->width();
    ListHeight = Presets->height();
    StatusThreshold = opening.CheckIfTunedST;
    // Fifteen whole rows show.
    auto* delegate = static_cast<PresetRowDelegate*>(Presets->itemDelegate());
    delegate->rowHeight = static_cast<int>(RoundHalfEven(ListHeight * 17.0 / 259.0));
    Presets->resize(Presets->width(), 16 * delegate->rowHeight - 3);
    for (int r = 0; r < kPresetCount; ++r) {
        Presets->addItem(QString());
    }
    rowChoice_ = new tRowChoice(Presets, [this] { PresetsClick(); });
    rowChoice_->SetCurrentRowQuietly(0);

    const TRadioCard& card = host_.RadioCard();
    SavedFrequency = card.Frequency();
    SavedBand = card.Band();
    SavedStereo = card.Stereo();
    TuneStep = opening.TuneStep;
    // The step counts FM steps of the card, whichever band the card is on.
    fineStep_ = new tFineStep(
        StepSlider, btSpinStep, Step, TuneStep, card.Cap.FMStep, [] { return false; }, this);

    ShowEntry(1);
    fineStep_->SetUp(opening.StepMinimum, opening.StepMaximum);

    FileName = opening.PresetsFileName;
    NeedsFileName = FileName.isEmpty();
    SetCaptionForFile();
    OkPressed = false;
    Connect();
    UpdateDerived();
}

tdEditFavorites::~tdEditFavorites() = default;

void tdEditFavorites::BuildForm() {
    setObjectName(QStringLiteral("dEditFavorites"));
    setWindowTitle(QStringLiteral("Edit presets"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Menu = new QMenuBar(this);
    Menu->setObjectName(QStringLiteral("Menu"));
    QMenu* file = Menu->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("iFile"));
    const auto item = [file](const char* name, const char* caption) {
        QAction* action = file->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    iNew = item("iNew", "New");
    iLoad = item("iLoad", "Load");
    iSave = item("iSave", "Save");
    iSaveAs = item("iSaveAs", "Save as");
    layout->setMenuBar(Menu);
    auto* client = new QWidget(this);
    client->setFixedSize(kClientWidth, kClientHeight);
    layout->addWidget(client);

    // The list with its heads.
    Label1 = Bold(MakeLabel(client, "Label1", QStringLiteral("CH"), {18, 3, 24, 14}), 11);
    Label2 = Bold(MakeLabel(client, "Label2", QStringLiteral("Frequency"), {48, 3, 70, 14}), 11);
    Label4 = Bold(MakeLabel(client, "Label4", QStringLiteral("Name"), {123, 3, 60, 14}), 11);
    StoredEntries = MakeLabel(client, "StoredEntries", QStringLiteral("Stored entries: 100"),
                              {250, 3, 158, 14}, 11, Qt::AlignRight | Qt::AlignVCenter);
    Presets = new QListWidget(client);
    Presets->setObjectName(QStringLiteral("Presets"));
    Presets->setGeometry(8, 19, kDesignListWidth, kDesignListHeight);
    Presets->setUniformItemSizes(true);
    Presets->setSelectionMode(QAbstractItemView::SingleSelection);
    Presets->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Presets->setFont(PixelFont(10));
    QPalette listPalette = Presets->palette();
    listPalette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    Presets->setPalette(listPalette);
    Presets->setItemDelegate(new PresetRowDelegate(*this, Presets));

    Label3 =
        MakeLabel(client, "Label3", QStringLiteral("Enter the station name"), {8, 278, 140, 18});
    StationName = new QLineEdit(client);
    StationName->setObjectName(QStringLiteral("StationName"));
    StationName->setGeometry(150, 277, 258, 20);
    // Whole characters, as the presets file keeps them and as the name prompt takes them.
    LimitToWholeCharacters(StationName, kPresetNameMax);
    Label3->setBuddy(StationName);

    // The tuner panel.
    StationData = new QGroupBox(QStringLiteral("Tuner"), client);
    StationData->setObjectName(QStringLiteral("StationData"));
    StationData->setGeometry(8, 300, 400, 112);
    StationData->setFont(PixelFont(11));
    Frequency = new QSlider(Qt::Horizontal, StationData);
    Frequency->setObjectName(QStringLiteral("Frequency"));
    Frequency->setGeometry(6, 16, 388, 22);
    Frequency->setTickPosition(QSlider::TicksBelow);
    for (int i = 0; i < 12; ++i) {
        const QByteArray name = QStringLiteral("Freq%1").arg(i + 1, 2, 10, QChar('0')).toLatin1();
        QLabel* label =
            MakeLabel(StationData, name.constData(), {}, {6, 38, 30, 11}, 9, Qt::AlignCenter);
        SetColours(label, QColor(0x00, 0x00, 0x80), label->palette().color(QPalette::Window));
        label->setAutoFillBackground(false);
        Freq[static_cast<std::size_t>(i)] = label;
    }
    btFM = MakeToolButton(StationData, "btFM", QStringLiteral("fm"), {6, 62, 26, 22});
    btAM = MakeToolButton(StationData, "btAM", QStringLiteral("am"), {33, 62, 26, 22});
    BandGroup = new QButtonGroup(this);
    for (QToolButton* b : {btFM, btAM}) {
        b->setCheckable(true);
        BandGroup->addButton(b);
    }
    MakeFineControls(*this, &tdEditFavorites::RxLabel3, StationData, "RxLabel3", {64, 56}, 70);

    Panel = new QFrame(StationData);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setGeometry(234, 56, 160, 46);
    SetColours(Panel, Qt::white, Qt::black);
    for (int i = 0; i < 6; ++i) {
        auto* d = new TDisplay(Panel);
        d->setObjectName(QStringLiteral("Dig%1").arg(i + 1));
        d->setGeometry(4 + 19 * i + (i >= 3 ? 6 : 0), 8, 19, 30);
        d->SetDigitStyle(ds5x7Dot);
        d->SetSegWidth(5);
        d->SetMargin(2);
        d->SetBackColor(Qt::black);
        d->SetOffColor(QColor(0x00, 0x30, 0x30));
        d->SetPenOnColor(Qt::black);
        d->SetPenOffColor(Qt::black);
        d->setToolTip(QStringLiteral("Frequency"));
        Dig[static_cast<std::size_t>(i)] = d;
    }
    Point = new QFrame(Panel);
    Point->setObjectName(QStringLiteral("Point"));
    Point->setGeometry(62, 32, 4, 4);
    AM_FM = Bold(MakeLabel(Panel, "AM_FM", QStringLiteral("FM"), {128, 8, 30, 14}), 11);
    HZ = Bold(MakeLabel(Panel, "HZ", QStringLiteral("MHz"), {128, 24, 30, 14}), 10);
    for (QLabel* label : {AM_FM, HZ}) {
        SetColours(label, Qt::white, Qt::black);
    }
    ErrMsg = Bold(MakeLabel(StationData, "ErrMsg", QStringLiteral("Duplicated frequency"),
                            {6, 89, 224, 17}, 10, Qt::AlignCenter),
                  10);
    SetColours(ErrMsg, Qt::white, Qt::red);
    ErrMsg->hide();

    // The buttons.
    Controls = new QGroupBox(QStringLiteral("Controls"), client);
    Controls->setObjectName(QStringLiteral("Controls"));
    Controls->setGeometry(414, 13, 78, 244);
    Controls->setFont(PixelFont(11));
    const auto control = [this](const char* name, const char* text, int row) {
        return MakeToolButton(Controls, name, QString::fromLatin1(text),
                              {6, 18 + 22 * row, 66, 20});
    };
    btNew = control("btNew", "Clear all", 0);
    btLoad = control("btLoad", "Open", 1);
    btSave = control("btSave", "Save", 2);
    btUndo = control("btUndo", "Undo", 3);
    btReload = control("btReload", "Reload", 4);
    btInsert = control("btInsert", "Insert", 5);
    btDelete = control("btDelete", "Delete", 6);
    btClear = control("btClear", "Clear", 7);
    btListen = control("btListen", "Listen", 8);
    btListen->setCheckable(true);
    btMoveUp = MakeArrowButton(Controls, "btMoveUp", Qt::UpArrow, {6, 216, 32, 20}, {});
    btMoveDown = MakeArrowButton(Controls, "btMoveDown", Qt::DownArrow, {40, 216, 32, 20}, {});

    const auto push = [client](const char* name, const char* text, int top) {
        auto* button = new QPushButton(QString::fromLatin1(text), client);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(414, top, 78, 24);
        button->setFont(PixelFont(11));
        return button;
    };
    btHelp = push("btHelp", "Help", 334);
    btCancel = push("btCancel", "Cancel", 361);
    btOk = push("btOk", "Ok", 388);
    btOk->setDefault(true);
    btOk->setAutoDefault(true);
    btHelp->setAutoDefault(false);
    btCancel->setAutoDefault(false);

    Preview = new QTimer(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setInterval(kPreviewMs);
    Preview->setSingleShot(true);
}

void tdEditFavorites::Connect() {
    connect(StationName, &QLineEdit::textChanged, this, &tdEditFavorites::StationNameChange);
    connect(Frequency, &QSlider::valueChanged, this, &tdEditFavorites::FrequencyChange);
    connect(btFM, &QToolButton::clicked, this, &tdEditFavorites::btFMClick);
    connect(btAM, &QToolButton::clicked, this, &tdEditFavorites::btAMClick);
    connect(btTunePrev, &QToolButton::clicked, this, &tdEditFavorites::btTunePrevClick);
    connect(btTuneNext, &QToolButton::clicked, this, &tdEditFavorites::btTuneNextClick);
    connect(btUndo, &QToolButton::clicked, this, &tdEditFavorites::btUndoClick);
    connect(btReload, &QToolButton::clicked, this, &tdEditFavorites::btReloadClick);
    connect(btMoveUp, &QToolButton::clicked, this, &tdEditFavorites::btMoveUpClick);
    connect(btMoveDown, &QToolButton::clicked, this, &tdEditFavorites::btMoveDownClick);
    connect(btClear, &QToolButton::clicked, this, &tdEditFavorites::btClearClick);
    connect(btDelete, &QToolButton::clicked, this, &tdEditFavorites::btDeleteClick);
    connect(btInsert, &QToolButton::clicked, this, &tdEditFavorites::btInsertClick);
    connect(btNew, &QToolButton::clicked, this, &tdEditFavorites::btNewClick);
    connect(iNew, &QAction::triggered, this, &tdEditFavorites::btNewClick);
    connect(btListen, &QToolButton::clicked, this, &tdEditFavorites::btListenClick);
    connect(Preview, &QTimer::timeout, this, &tdEditFavorites::PreviewTimer);
    connect(btLoad, &QToolButton::clicked, this, &tdEditFavorites::btLoadClick);
    connect(iLoad, &QAction::triggered, this, &tdEditFavorites::btLoadClick);
    connect(btSave, &QToolButton::clicked, this, &tdEditFavorites::btSaveClick);
    connect(iSave, &QAction::triggered, this, &tdEditFavorites::btSaveClick);
    connect(iSaveAs, &QAction::triggered, this, &tdEditFavorites::iSaveAsClick);
    connect(btOk, &QPushButton::clicked, this, &tdEditFavorites::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &tdEditFavorites::btCancelClick);
    connect(btHelp, &QPushButton::clicked, this, &tdEditFavorites::btHelpClick);
}

int tdEditFavorites::Selected() const {
    const int row = Presets->currentRow();
    return row < 0 ? 1 : row + 1;
}

bool tdEditFavorites::Receivable(const tFavorite& entry) const {
    const TRadioCard& card = host_.RadioCard();
    if (entry.Band == bFM) {
        return card.Cap.HasFM && InLimits(entry.Frequency, card.FMMin(), card.FMMax());
    }
    return card.Cap.HasAM && InLimits(entry.Frequency, AMMin(), AMMax());
}

// ---- The list

void tdEditFavorites::PresetsDrawItem(QPainter& painter, const QRect& rect, int row) const {
    const int n = row + 1;
    const auto s = [this](int x) {
        return static_cast<int>(
            RoundHalfEven(static_cast<double>(x) * ListWidth / kDesignListWidth));
    };
    const QPoint origin = rect.topLeft();
    if (n == CurrentPreset) {
        painter.save();
        painter.setPen(Qt::red);
        painter.setBrush(Qt::red);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawEllipse(QRect(origin + QPoint(s(4), s(5)), origin + QPoint(s(11), s(12))));
        painter.restore();
    }
    painter.drawLine(origin.x() + s(33), rect.top(), origin.x() + s(33), rect.bottom());
    painter.drawLine(origin.x() + s(108), rect.top(), origin.x() + s(108), rect.bottom());
    const auto text = [&](int x, int right, const QString& t) {
        painter.drawText(
            QRect(origin.x() + s(x), rect.top() + s(2), s(right) - s(x), rect.height() - s(2)),
            Qt::AlignLeft | Qt::AlignTop, t);
    };
    text(15, 33, PresetNumberText(n));
    const tFavorite& e = Entry(WorkFavorites, n);
    if (e.Used) {
        text(40, 85, FrequencyText(e.Frequency));
        text(85, 108, e.Band == bAM ? QStringLiteral("AM") : QStringLiteral("FM"));
        text(115, kDesignListWidth, e.Name);
    }
    if (row > 0) {
        painter.save();
        QPen pen = painter.pen();
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.restore();
    }
}

void tdEditFavorites::RefreshList() {
    Presets->viewport()->update();
}

void tdEditFavorites::RefreshAll() {
    RefreshList();
    ShowEntry(Selected());
    UpdateDerived();
}

void tdEditFavorites::PresetsClick() {
    ShowEntry(Selected());
    EndPreview();
    UpdateButtons();
}

// ---- The panel

void tdEditFavorites::ShowEntry(int n) {
    const tFavorite& e = Entry(WorkFavorites, n);
    const QString name = e.Used ? e.Name : QString();
    if (StationName->text() != name) {
        // Shown, not typed: the limit follows the text, the entry stays as it is.
        showingName_ = true;
        StationName->setText(name);
        showingName_ = false;
    }
    if (e.Used) {
        // Looking at an entry leaves it as it is: only an edit snaps it onto the card's grid.
        ShowFrequency(e);
        CheckDuplicates();
    } else {
        PanelBand = bAM; // laid out anew for FM
        SetBand(bFM);
        SetFrequency(bFM, -1);
    }
}

void tdEditFavorites::ShowFrequency(const tFavorite& e) {
    const bool fm = e.Band == bFM;
    const double f = e.Frequency;
    const double low = fm ? kEditorFMLow : kAMLowerLimit;
    const double high = fm ? kEditorFMHigh : kAMUpperLimit;
    SetReadoutColour(Receivable(e));
    SetBand(e.Band);
    {
        const QSignalBlocker quiet(Frequency);
        Frequency->setValue(Thousandths(f));
    }
    Frequency->setToolTip(fm ? QString::number(f, 'f', 3).replace(QChar('.'), DecimalSeparator()) +
                                   QStringLiteral(" MHz")
                             : QString::number(Thousandths(f)) + QStringLiteral(" kHz"));
    btTunePrev->setEnabled(Thousandths(f) > Thousandths(low));
    btTuneNext->setEnabled(Thousandths(f) < Thousandths(high));
    ShowReadout(Dig, Point, FormatFrequencyClamped(f, low, high));
    RefreshList();
}

void tdEditFavorites::SetBand(tBand band) {
    if (band == PanelBand) {
        return;
    }
    const bool fm = band == bFM;
    btAM->setChecked(!fm);
    btFM->setChecked(fm);
    for (QWidget* w : std::initializer_list<QWidget*>{LStep, Step, btSpinStep, StepSlider}) {
        w->setVisible(fm);
    }
    btSpinStep->setEnabled(fm);
    StepSlider->setEnabled(fm);
    AM_FM->setText(fm ? QStringLiteral("FM") : QStringLiteral("AM"));
    HZ->setText(fm ? QStringLiteral("MHz") : QStringLiteral("kHz"));
    {
        const QSignalBlocker quiet(Frequency);
        Frequency->setMinimum(0);
        if (fm) {
            Frequency->setRange(Thousandths(kEditorFMLow), Thousandths(kEditorFMHigh));
            Frequency->setSingleStep(1000);
            Frequency->setPageStep(1000);
            Frequency->setTickInterval(4000);
        } else {
            Frequency->setRange(Thousandths(kAMLowerLimit), Thousandths(kAMUpperLimit));
            Frequency->setSingleStep(9);
            Frequency->setPageStep(9);
            Frequency->setTickInterval(99);
        }
    }
    if (fm) {
        PlaceScale(kFMScale, 9, 1000);
    } else {
        PlaceScale(kAMScale, 12, 1);
    }
    PanelBand = band;
}

void tdEditFavorites::PlaceScale(const char* const* texts, int count, int valueFactor) {
    for (int i = 0; i < 12; ++i) {
        QLabel* label = Freq[static_cast<std::size_t>(i)];
        label->setVisible(i < count);
        if (i >= count) {
            continue;
        }
        const QString text = QString::fromLatin1(texts[i]);
        const double centre = SliderHandleCentre(*Frequency, text.toInt() * valueFactor);
        label->setText(text);
        const int width = label->fontMetrics().horizontalAdvance(text) + 2;
        label->setGeometry(static_cast<int>(std::lround(centre - width / 2.0)), label->y(), width,
                           label->height());
    }
}

void tdEditFavorites::SetReadoutColour(bool receivable) {
    const QColor colour = receivable ? QColor(0x00, 0xFF, 0xFF) : QColor(0xFF, 0x00, 0x00);
    for (TDisplay* d : Dig) {
        d->SetOnColor(colour);
    }
    QPalette p = Point->palette();
    p.setColor(QPalette::Window, colour);
    Point->setPalette(p);
    Point->setAutoFillBackground(true);
}

void tdEditFavorites::SetFrequency(tBand band, double f) {
    const int n = Selected();
    tFavorite& e = Entry(WorkFavorites, n);
    const TRadioCard& card = host_.RadioCard();
    if (f <= 0) {
        f = band == bAM ? kAMLowerLimit : kEditorFMLow;
    } else if (!e.Used) {
        e.Used = true;
        e.Name.clear();
    }
    if (band == bFM) {
        f = SnapFrequency(f, card.Cap.FMStep, kEditorFMLow, card.FMMax());
    } else {
        f = SnapFrequency(f, kDialogAMStep, kAMLowerLimit, kAMUpperLimit);
    }
    e.Frequency = f;
    e.Band = band;
    ShowFrequency(e);
    UpdateDerived();
}

void tdEditFavorites::FrequencyChange(int value) {
    SetFrequency(PanelBand, value / 1000.0);
}

void tdEditFavorites::btFMClick() {
    SetFrequency(bFM, -1);
}

void tdEditFavorites::btAMClick() {
    SetFrequency(bAM, -1);
}

void tdEditFavorites::btTunePrevClick() {
    const double step = PanelBand == bFM ? TuneStep : kDialogAMStep;
    SetFrequency(PanelBand, Frequency->value() / 1000.0 - step);
}

void tdEditFavorites::btTuneNextClick() {
    const double step = PanelBand == bFM ? TuneStep : kDialogAMStep;
    SetFrequency(PanelBand, Frequency->value() / 1000.0 + step);
}

void tdEditFavorites::StationNameChange(const QString& text) {
    // A text cut to the limit has been handled already, inside this change.
    if (showingName_ || text != StationName->text()) {
        return;
    }
    const int n = Selected();
    tFavorite& e = Entry(WorkFavorites, n);
    if (!e.Used && !text.isEmpty()) {
        e.Used = true;
        e.Band = bFM;
        e.Frequency = kFMLowerLimit;
    }
    e.Name = text;
    ShowEntry(n);
    RefreshList();
    UpdateDerived();
}

// ---- Derived state

void tdEditFavorites::UpdateDerived() {
    StoredCount = 0;
    for (int n = 1; n <= kPresetCount; ++n) {
        StoredCount += Entry(WorkFavorites, n).Used ? 1 : 0;
    }
    StoredEntries->setText(QStringLiteral("Stored entries: ") + QString::number(StoredCount));
    CheckDuplicates();
    UpdateButtons();
}

void tdEditFavorites::CheckDuplicates() {
    duplicates_ = false;
    for (int i = 1; i <= kPresetCount && !duplicates_; ++i) {
        const tFavorite& a = Entry(WorkFavorites, i);
        if (!a.Used) {
            continue;
        }
        for (int j = 1; j < i; ++j) {
            const tFavorite& b = Entry(WorkFavorites, j);
            if (b.Used && SameFrequency(a.Frequency, b.Frequency)) {
                duplicates_ = true;
                break;
            }
        }
    }
    // Every way of saving refuses a table the reader would reject.
    btOk->setEnabled(!duplicates_);
    btSave->setEnabled(!duplicates_);
    iSave->setEnabled(!duplicates_);
    iSaveAs->setEnabled(!duplicates_);
    ErrMsg->setVisible(duplicates_);
}

void tdEditFavorites::UpdateButtons() {
    const int n = Selected();
    const tFavorite& e = Entry(WorkFavorites, n);
    const TRadioCard& card = host_.RadioCard();
    btInsert->setEnabled(!Entry(WorkFavorites, kPresetCount).Used && n < kPresetCount &&
                         StoredCount > 0);
    btDelete->setEnabled(StoredCount > 0);
    btClear->setEnabled(e.Used);
    btMoveUp->setEnabled(n > 1);
    btMoveDown->setEnabled(n < kPresetCount);
    btListen->setEnabled(e.Used && (e.Band == bAM ? card.Cap.HasAM : card.Cap.HasFM));
}

// ---- List operations

void tdEditFavorites::SwapEntries(int a, int b) {
    std::swap(Entry(WorkFavorites, a), Entry(WorkFavorites, b));
}

void tdEditFavorites::ClearEntry(int n) {
    Entry(WorkFavorites, n) = tFavorite{};
}

void tdEditFavorites::btUndoClick() {
    const int n = Selected();
    Entry(WorkFavorites, n) = Entry(presets_, n);
    ShowEntry(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btReloadClick() {
    if (Ask(this, QStringLiteral("Warning!"),
            QStringLiteral("Do you wish restore previous presets?"), MsgIcon::Error,
            false) != mbYes) {
        return;
    }
    WorkFavorites = presets_;
    CurrentPreset = OpenPreset;
    RefreshAll();
}

void tdEditFavorites::btMoveUpClick() {
    const int n = Selected();
    if (n <= 1) {
        return;
    }
    SwapEntries(n, n - 1);
    if (CurrentPreset == n) {
        CurrentPreset = n - 1;
    } else if (CurrentPreset == n - 1) {
        CurrentPreset = n;
    }
    rowChoice_->SetCurrentRowQuietly(n - 2);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btMoveDownClick() {
    const int n = Selected();
    if (n >= kPresetCount) {
        return;
    }
    SwapEntries(n, n + 1);
    if (CurrentPreset == n) {
        CurrentPreset = n + 1;
    } else if (CurrentPreset == n + 1) {
        CurrentPreset = n;
    }
    rowChoice_->SetCurrentRowQuietly(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btClearClick() {
    const int n = Selected();
    if (!Entry(WorkFavorites, n).Used) {
        return;
    }
    if (CurrentPreset == n) {
        CurrentPreset = 0;
    }
    ClearEntry(n);
    ShowEntry(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btDeleteClick() {
    if (StoredCount <= 0) {
        return;
    }
    const int n = Selected();
    if (CurrentPreset == n) {
        CurrentPreset = 0;
    } else if (CurrentPreset > n) {
        --CurrentPreset;
    }
    for (int i = n; i < kPresetCount; ++i) {
        Entry(WorkFavorites, i) = Entry(WorkFavorites, i + 1);
    }
    ClearEntry(kPresetCount);
    ShowEntry(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btInsertClick() {
    const int n = Selected();
    if (Entry(WorkFavorites, kPresetCount).Used || n >= kPresetCount || StoredCount <= 0) {
        return;
    }
    if (CurrentPreset >= n) {
        // The marked entry moves down with the others; entry 100 (empty) leaves the table.
        CurrentPreset = CurrentPreset < kPresetCount ? CurrentPreset + 1 : 0;
    }
    for (int i = kPresetCount; i > n; --i) {
        Entry(WorkFavorites, i) = Entry(WorkFavorites, i - 1);
    }
    ClearEntry(n);
    rowChoice_->SetCurrentRowQuietly(n);
    RefreshList();
    UpdateDerived();
}

void tdEditFavorites::btNewClick() {
    if (Ask(this, QStringLiteral("Warning!"), QStringLiteral("Do you wish clear all presets?"),
            MsgIcon::Error, false) != mbYes) {
        return;
    }
    for (int n = 1; n <= kPresetCount; ++n) {
        ClearEntry(n);
    }
    CurrentPreset = 0;
    RefreshAll();
}

// ---- Preview

void tdEditFavorites::TuneSavedStation() {
    host_.RadioCard().Tune(SavedStereo, SavedBand, SavedFrequency);
}

void tdEditFavorites::btListenClick(bool down) {
    if (!down) {
        Preview->stop();
        TuneSavedStation();
        btListen->setText(QStringLiteral("Listen"));
        return;
    }
    const tFavorite& e = Entry(WorkFavorites, Selected());
    TRadioCard& card = host_.RadioCard();
    const bool inLimits = e.Band == bFM ? InLimits(e.Frequency, card.FMMin(), card.FMMax())
                                        : InLimits(e.Frequency, AMMin(), AMMax());
    if (!e.Used || !inLimits) {
        btListen->setChecked(false);
        return;
    }
    card.Tune(SavedStereo, e.Band, e.Frequency);
    const std::uint8_t status = card.TuneStatus(StatusThreshold);
    btListen->setText(status != 0 ? QStringLiteral("Listen T") : QStringLiteral("Listen"));
    Preview->start();
}

void tdEditFavorites::EndPreview() {
    Preview->stop();
    TuneSavedStation();
    btListen->setChecked(false);
    btListen->setText(QStringLiteral("Listen"));
}

void tdEditFavorites::PreviewTimer() {
    EndPreview();
}

// ---- Presets files

void tdEditFavorites::SetCaptionForFile() {
    setWindowTitle(QStringLiteral("Edit presets - ") +
                   (FileName.isEmpty() ? QStringLiteral("Internal") : FileName));
}

QString tdEditFavorites::ChoosePresetsFile(bool save) {
    FileRequest request;
    request.save = save;
    request.filter = QStringLiteral("Veltora presets (*.vtp);;Plain text (*.txt);;All files (*)");
    request.defaultSuffix = QStringLiteral("vtp");
    request.folder = FileName.isEmpty() ? fileFolder_ : QFileInfo(FileName).absolutePath();
    return ChooseFile(this, request);
}

void tdEditFavorites::btLoadClick() {
    if (StoredCount > 0 &&
        Ask(this, QStringLiteral("Warning"), kLoadQuestion, MsgIcon::Information, true) != mbYes) {
        return;
    }
    const QString file = ChoosePresetsFile(false);
    if (file.isEmpty()) {
        return;
    }
    const std::uint8_t result = LoadPresetsFile(file, WorkFavorites);
    if (result != kFileRead) {
        Tell(this, result == kFileInvalid ? kPresetsCorruptMessage : kReadErrorMessage);
        return;
    }
    CurrentPreset = 0;
    FileName = file;
    NeedsFileName = false;
    SetCaptionForFile();
    rowChoice_->SetCurrentRowQuietly(0);
    RefreshAll();
}

bool tdEditFavorites::SavePresetsFile() {
    QString error;
    if (!veltora::SavePresetsFile(FileName, WorkFavorites, &error)) {
        Tell(this, error);
        return false;
    }
    NeedsFileName = false;
    SetCaptionForFile();
    return true;
}

bool tdEditFavorites::Savable() {
    const QString refusal = PresetsFileRefusal(WorkFavorites);
    if (!refusal.isEmpty()) {
        Tell(this, refusal); // nothing is written: the file keeps what it holds
    }
    return refusal.isEmpty();
}

void tdEditFavorites::btSaveClick() {
    if (DuplicatesFound() || !Savable()) {
        return;
    }
    if (!NeedsFileName) {
        SavePresetsFile();
        return;
    }
    iSaveAsClick();
}

void tdEditFavorites::iSaveAsClick() {
    if (DuplicatesFound() || !Savable()) {
        return;
    }
    const QString file = ChoosePresetsFile(true);
    if (file.isEmpty()) {
        return;
    }
    // A file that could not be written is not the working copy's file.
    const QString previous = FileName;
    FileName = file;
    if (!SavePresetsFile()) {
        FileName = previous;
    }
}

// ---- Ok, Cancel and the close check

void tdEditFavorites::btOkClick() {
    if (DuplicatesFound()) {
        return;
    }
    OkPressed = true;
    accept();
}

void tdEditFavorites::btCancelClick() {
    OkPressed = false;
    reject();
}

void tdEditFavorites::btHelpClick() {
    ShowHelpTopic(this, QStringLiteral("Edit_presets"));
}

bool tdEditFavorites::PresetsChanged() {
    Normalise(WorkFavorites);
    for (int i = 1; i <= kPresetCount; ++i) {
        const tFavorite& main = Entry(presets_, i);
        const tFavorite& work = Entry(WorkFavorites, i);
        // A preset added in an empty place is a change too.
        if (!main.Used && !work.Used) {
            continue;
        }
        if (main.Used != work.Used || main.Band != work.Band ||
            TrimText(main.Name).compare(work.Name, Qt::CaseInsensitive) != 0 ||
            !SameFrequency(main.Frequency, work.Frequency)) {
            return true;
        }
    }
    return false;
}

void tdEditFavorites::done(int result) {
    // A second close while the question is open waits for its answer, unless the session ends.
    if (closed_ || (asking_ && !host_.SessionEnding())) {
        return;
    }
    if (!asking_ && !OkPressed && !host_.SessionEnding() && PresetsChanged()) {
        asking_ = true;
        const int answer =
            Ask(this, QStringLiteral("Warning"), kChangedQuestion, MsgIcon::Information, true);
        asking_ = false;
        if (closed_) {
            return; // the session ended meanwhile
        }
        if (answer != mbYes) {
            RefreshAll();
            return;
        }
    }
    closed_ = true;
    QDialog::done(result);
}

} // namespace veltora
