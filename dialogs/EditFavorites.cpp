// The presets editor's form, its opening, Ok, Cancel and the close check.
#include "dialogs/EditFavorites.h"

#include "controls/DialogButtons.h"
#include "controls/Display.h"
#include "controls/FormParts.h"
#include "controls/Help.h"
#include "controls/SpinButton.h"
#include "controls/WholeCharacterEdit.h"
#include "dialogs/DialogHost.h"
#include "dialogs/EditFavoritesHelpers.h"
#include "dialogs/StationDialogs.h"
#include "radiocard/RadioCard.h"

#include <QAction>
#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltora {

using namespace editfavorites;

namespace {

// Fixed size of the client area under the menu bar; every control is placed in it by absolute
// pixel coordinates.
constexpr int kClientWidth = 498;
constexpr int kClientHeight = 418;
// The list's height as built; the constructor derives the row height from it before it resizes the
// list.
constexpr int kDesignListHeight = 242;
// Interval of the single-shot Preview timer, 5 s.
constexpr int kPreviewMs = 5000;

// The close check's Yes/No question; Yes closes the editor without handing the working copy back.
const QString kChangedQuestion =
    QStringLiteral("Presets are changed!\rAre you sure that you want\rexit without save?");

// Used names lose their surrounding blanks; empty entries are empty through and through (their
// current flag stays).
void Normalise(tFavorites& table) {
    // Applied to the window's table at open and to the working copy in PresetsChanged, so both
    // sides compare trimmed names.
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

// Each row drawn by the editor itself.
class PresetRowDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the editor for its list palette and PresetsDrawItem; the list is its
    // parent and owns it.
    PresetRowDelegate(const tdEditFavorites& editor, QObject* parent)
        : QStyledItemDelegate(parent)
        , editor_(editor) {}

    // 16 px until the constructor replaces it with a height scaled from the list. sizeHint gives
    // every row this height, and with uniform item sizes the list uses it for all rows.
    int rowHeight = 16;

    // Fills the row itself: the highlight when selected, otherwise the viewport's Base. It sets
    // the matching pen and the font, then leaves the text to PresetsDrawItem with the row number;
    // save and restore keep these settings out of the next row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        // The silver Base is set on the viewport alone, so it is read from the viewport's palette
        // and not from the option's.
        const QPalette& ground = editor_.Presets->viewport()->palette();
        painter->fillRect(option.rect, selected ? option.palette.highlight()
                                                : ground.brush(option.palette.currentColorGroup(),
                                                               QPalette::Base));
        painter->setPen(selected ? option.palette.highlightedText().color()
                                 : option.palette.text().color());
        painter->setFont(option.font);
        editor_.PresetsDrawItem(*painter, option.rect, index.row());
        painter->restore();
    }

    // The width follows the row rectangle; only the height is fixed.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), rowHeight};
    }

private:
    const tdEditFavorites& editor_;
};

// Returns the label so that it can wrap MakeLabel in one expression.
QLabel* Bold(QLabel* label, int pixels) {
    label->setFont(PixelFont(pixels, true));
    return label;
}

void SetColours(QWidget* widget, const QColor& text, const QColor& back) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, back);
    widget->setPalette(p);
    // Without auto-fill, the Window colour set here would not be painted.
    widget->setAutoFillBackground(true);
}

} // namespace

// Order matters here. The table is normalised before it is copied, and the form exists before its
// sizes are read. Handlers are connected only after the first entry is shown.
tdEditFavorites::tdEditFavorites(tDialogHost& host, tFavorites& presets, const Opening& opening,
                                 QWidget* parent)
    : QDialog(parent)
    , host_(host)
    , presets_(presets)
    , fileFolder_(opening.FileFolder)
    , closeCheck_(*this, host,
                  {.caption = QStringLiteral("Warning"),
                   .text = kChangedQuestion,
                   .icon = MsgIcon::Information,
                   .beep = true}) {
    // The main window's table is tidied in place whether or not the editor ends with Ok.
    Normalise(presets_);
    // The working copy starts equal to the normalised table, so an untouched copy makes
    // PresetsChanged return false.
    WorkFavorites = presets_;
    // CurrentPreset is what Ok hands back, and a load resets it to 0. OpenPreset keeps the value
    // the editor opened with.
    CurrentPreset = opening.CurrentPreset;
    OpenPreset = opening.CurrentPreset;

    BuildForm();
    // Read before the resize below, so both hold the design size: 400 by 242.
    ListWidth = Presets->width();
    ListHeight = Presets->height();
    StatusThreshold = opening.CheckIfTunedST;
    // Fifteen whole rows show.
    auto* delegate = static_cast<PresetRowDelegate*>(Presets->itemDelegate());
    // With ListHeight 242, 242 * 17 / 259 is about 15.88, which rounds to 16. The list is then
    // made 16 * 16 - 3 = 253 px tall.
    delegate->rowHeight = static_cast<int>(RoundHalfEven(ListHeight * 17.0 / 259.0));
    Presets->resize(Presets->width(), 16 * delegate->rowHeight - 3);
    // One blank item per preset. Item text is not drawn, since the delegate paints each row
    // through PresetsDrawItem.
    for (int r = 0; r < kPresetCount; ++r) {
        Presets->addItem(QString());
    }
    // Row clicks reach PresetsClick through tRowChoice. Row 0 (entry 1) is made current to match
    // ShowEntry(1) below.
    rowChoice_ = new tRowChoice(Presets, [this] { PresetsClick(); });
    rowChoice_->SetCurrentRowQuietly(0);

    const TRadioCard& card = host_.RadioCard();
    // The card's frequency, band and stereo state at open are kept so that TuneSavedStation can
    // put the card back after previews.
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
    // Without a file, Save goes through Save as (see btSaveClick).
    NeedsFileName = FileName.isEmpty();
    SetCaptionForFile();
    OkPressed = false;
    // Connected only now, so any field that ShowEntry sets above fires no change handler.
    Connect();
    UpdateDerived();
}

tdEditFavorites::~tdEditFavorites() = default;

// Builds the whole widget tree with absolute geometry. The vertical layout only stacks the menu
// bar above the fixed-size client.
void tdEditFavorites::BuildForm() {
    setObjectName(QStringLiteral("dEditFavorites"));
    setWindowTitle(QStringLiteral("Edit presets"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Menu = new QMenuBar(this);
    Menu->setObjectName(QStringLiteral("Menu"));
    QMenu* file = Menu->addMenu(QStringLiteral("File"));
    file->setObjectName(QStringLiteral("iFile"));
    // Adds a File menu action with its object name; Connect gives these actions the same handlers
    // as the Controls buttons.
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
    // Placed at design size; the constructor later resizes it to a whole number of rows.
    Presets->setGeometry(8, 19, kDesignListWidth, kDesignListHeight);
    Presets->setUniformItemSizes(true);
    Presets->setSelectionMode(QAbstractItemView::SingleSelection);
    Presets->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Presets->setFont(PixelFont(10));
    // The silver ground on the rows' area alone: the style files the scroll bar's pictures under
    // its palette's key, and under a list of its own palette that key is new at every open.
    QPalette listPalette = Presets->viewport()->palette();
    listPalette.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    Presets->viewport()->setPalette(listPalette);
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
        // Zero-padded two-digit names: i = 0 gives Freq01, and i = 11 gives Freq12.
        const QByteArray name = QStringLiteral("Freq%1").arg(i + 1, 2, 10, QChar('0')).toLatin1();
        QLabel* label =
            MakeLabel(StationData, name.constData(), {}, {6, 38, 30, 11}, 9, Qt::AlignCenter);
        // Navy text over the current Window colour. The auto-fill that SetColours switches on is
        // then turned off, so the labels paint no background of their own.
        SetColours(label, QColor(0x00, 0x00, 0x80), label->palette().color(QPalette::Window));
        label->setAutoFillBackground(false);
        // All twelve start at the same position and without text.
        Freq[static_cast<std::size_t>(i)] = label;
    }
    btFM = MakeToolButton(StationData, "btFM", QStringLiteral("fm"), {6, 62, 26, 22});
    btAM = MakeToolButton(StationData, "btAM", QStringLiteral("am"), {33, 62, 26, 22});
    // A button group is exclusive by default, so checking fm unchecks am, and the other way round.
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
        // x = 4 + 19 i, plus 6 after the third digit: 4, 23, 42, then 67, 86, 105. The 6 px gap
        // holds Point at x = 62, between the third and fourth digits.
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
    // Buttons stack 22 px apart from y = 18. Row 8, Listen, sits at 194, and the arrow pair
    // follows at 216.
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
    // Checkable, so its clicked signal carries the down state into btListenClick.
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
    UseDefaultButton(*this, btOk);

    Preview = new QTimer(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setInterval(kPreviewMs);
    // Single-shot: each start gives one timeout, to PreviewTimer, after 5 s.
    Preview->setSingleShot(true);
}

// Menu items and Controls buttons share handlers. iNew, iLoad and iSave call the same slots as
// btNew, btLoad and btSave; Save as exists only as a menu item.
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

// No current row (-1) counts as entry 1. Otherwise row 0 gives entry 1 and row 99 gives entry 100.
int tdEditFavorites::Selected() const {
    const int row = Presets->currentRow();
    return row < 0 ? 1 : row + 1;
}

// FM needs the card's FM capability and the card's own FM limits. Every other band is judged as
// AM, against AMMin and AMMax, which are called without the card.
bool tdEditFavorites::Receivable(const tFavorite& entry) const {
    const TRadioCard& card = host_.RadioCard();
    if (entry.Band == bFM) {
        return card.Cap.HasFM && InLimits(entry.Frequency, card.FMMin(), card.FMMax());
    }
    return card.Cap.HasAM && InLimits(entry.Frequency, AMMin(), AMMax());
}

// ---- Ok, Cancel and the close check

void tdEditFavorites::btOkClick() {
    // While duplicates are found, Ok does nothing and the editor stays open.
    if (DuplicatesFound()) {
        return;
    }
    // Set before accept, so the changed test in done() is false and the close check closes without
    // asking.
    OkPressed = true;
    accept();
}

void tdEditFavorites::btCancelClick() {
    // Cleared so that done() tests the working copy for changes before Cancel may close.
    OkPressed = false;
    reject();
}

void tdEditFavorites::btHelpClick() {
    ShowHelpTopic(this, QStringLiteral("Edit_presets"));
}

// Used entries compare band, frequency (through SameFrequency) and trimmed name,
// case-insensitively. For example, " Jazz" in the table and "JAZZ" in the copy count as unchanged.
bool tdEditFavorites::PresetsChanged() {
    // This changes the working copy itself, which is why done() refreshes the form after a Stay.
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
    // Every close runs through here, whether from accept, reject, Escape or the close box. The
    // lambda runs only when the check needs to ask, and Ok's flag makes it false.
    switch (closeCheck_.Check([this] { return !OkPressed && PresetsChanged(); })) {
    case tCloseCheck::Verdict::Stay:
        // PresetsChanged may have trimmed names and blanked unused entries of the working copy, so
        // the list and the panel are shown again.
        RefreshAll();
        return;
    case tCloseCheck::Verdict::Pending:
        // Nothing happens: an open question decides, or an earlier Close has already closed the
        // dialog.
        return;
    case tCloseCheck::Verdict::Close:
        break;
    }
    QDialog::done(result);
}

} // namespace veltora
