// The script editor's form, its opening, the panels of the selected action, Store and Restore,
// the time fields, Ok and the close check.
#include "dialogs/Progr.h"

#include "controls/FloatEdit.h"
#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "dialogs/ProgrList.h"
#include "mainwindow/MainWindow.h"
#include "platform/ProgramFolder.h"
#include "tunerdata/ScriptTimeRules.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace veltora {

namespace {

const QString kDesignCaption = QStringLiteral("Programming -");
const QString kCloseQuestion = QStringLiteral("Script is changed!\rAre you sure ?");
constexpr int kPreviewMsecs = 5000;
constexpr int kFMPanelLow = 76; // the "Jump to" panel spans both FM bands

// The kinds of the palette, in its order; "Preset" only while a preset is used.
constexpr std::uint8_t kPaletteKinds[] = {kActionPreset, kActionMuteOn, kActionMuteOff, kActionBeep,
                                          kActionVolume, kActionJumpTo, kActionOff};

QLabel* NewLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QToolButton* NewSpeedButton(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    return button;
}

// A spin edit whose number typed outside its range is pulled to the nearer end.
class TSpinEdit : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    void fixup(QString& input) const override {
        QSpinBox::fixup(input);
        bool ok = false;
        const int value = input.trimmed().toInt(&ok);
        if (ok) {
            input = QString::number(std::clamp(value, minimum(), maximum()));
        }
    }
};

QSpinBox* NewSpinEdit(int lo, int hi, const char* name, QWidget* parent) {
    auto* spin = new TSpinEdit(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(lo, hi);
    // A value counts once it is committed (Enter, the arrows, leaving the field), so that the
    // first digit of a number being typed is not pulled to the window yet.
    spin->setKeyboardTracking(false);
    return spin;
}

QFrame* NewPanel(const char* name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame); // the panels lose their bevel inside the group
    QSizePolicy policy = panel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    panel->setSizePolicy(policy);
    return panel;
}

void SetSpin(QSpinBox* spin, int value) {
    const QSignalBlocker block(spin);
    spin->setValue(value);
}

template <class T> T* As(zAction* action) {
    return dynamic_cast<T*>(action);
}

template <class T> const T* As(const zAction* action) {
    return dynamic_cast<const T*>(action);
}

} // namespace

tdProgr::tdProgr(tdMain& owner, const QString& programFolder)
    : QDialog(&owner)
    , owner_(owner)
    , programFolder_(programFolder.isEmpty() ? ProgramFolder() : programFolder) {
    Beep = [] { QApplication::beep(); };
    Tone = [](int, int) { QApplication::beep(); }; // until the tone layer is in: the beep
    Now = [] { return QTime::currentTime(); };
    BuildForm();
    ConnectForm();

    const TRadioCard& card = *owner_.RadioCard;
    SavedFrequency = card.Frequency();
    SavedBand = card.Band();
    SavedStereo = card.Stereo();
    PanelBand = card.Band();
    if (PanelBand == bAM) {
        btAM->setChecked(true);
        SetAMPanel();
    } else {
        btFM->setChecked(true);
        SetFMPanel();
    }
    Open();
}

tdProgr::~tdProgr() = default;

void tdProgr::BuildForm() {
    setObjectName(QStringLiteral("dProgr"));
    setWindowTitle(kDesignCaption);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    iFile = MainMenu->addMenu(QStringLiteral("File"));
    iFile->setObjectName(QStringLiteral("iFile"));
    const auto item = [](QMenu* menu, const QString& text, const char* name) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    iNew = item(iFile, QStringLiteral("New"), "iNew");
    iLoad = item(iFile, QStringLiteral("Load"), "iLoad");
    iSave = item(iFile, QStringLiteral("Save"), "iSave");
    iSaveAs = item(iFile, QStringLiteral("Save as"), "iSaveAs");
    ProgMenu = new QMenu(this);
    ProgMenu->setObjectName(QStringLiteral("ProgMenu"));
    iAdd = item(ProgMenu, QStringLiteral("Add"), "iAdd");
    iDelete = item(ProgMenu, QStringLiteral("Delete"), "iDelete");

    btNew = NewSpeedButton({}, "btNew", this);
    btNew->setIcon(NewGlyph());
    btNew->setToolTip(QStringLiteral("New"));
    btLoad = NewSpeedButton({}, "btLoad", this);
    btLoad->setIcon(LoadGlyph());
    btLoad->setToolTip(QStringLiteral("Load"));
    btSave = NewSpeedButton({}, "btSave", this);
    btSave->setIcon(SaveGlyph());
    btSave->setToolTip(QStringLiteral("Save"));
    Label8 = NewLabel(QStringLiteral("Title"), "Label8", this);
    Title = new QLineEdit(this);
    Title->setObjectName(QStringLiteral("Title"));
    Label8->setBuddy(Title);
    {
        QPalette palette = Title->palette();
        palette.setColor(QPalette::Base, QColor(0x00, 0x80, 0x00));
        palette.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
        Title->setPalette(palette);
        QFont font = Title->font();
        font.setBold(true);
        Title->setFont(font);
    }

    const auto list = [this](const char* name, bool scriptRows) {
        auto* l = new TProgList(this);
        l->setObjectName(QLatin1String(name));
        l->setItemDelegate(new TActionRowDelegate(scriptRows, l));
        QPalette palette = l->palette();
        palette.setColor(QPalette::Base, QColor(0xF0, 0xFB, 0xFF));
        l->setPalette(palette);
        return l;
    };
    RxLabel1 = NewLabel(QStringLiteral("Events"), "RxLabel1", this);
    Actions = list("Actions", false);
    RxLabel2 = NewLabel(QStringLiteral("Program"), "RxLabel2", this);
    Script = list("Script", true);
    Script->setContextMenuPolicy(Qt::CustomContextMenu);
    RxLabel1->setBuddy(Actions);
    RxLabel2->setBuddy(Script);
    const QFontMetrics metrics = Script->fontMetrics();
    const int scrollBar = Script->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    Actions->setFixedWidth(27 + metrics.horizontalAdvance(QStringLiteral("Mute off")) + 12 +
                           2 * Actions->frameWidth());
    Script->setFixedWidth(TActionRowDelegate::TimeLeft(metrics) +
                          metrics.horizontalAdvance(QStringLiteral("00:00")) + 10 + scrollBar +
                          2 * Script->frameWidth());

    Right = NewSpeedButton({}, "Right", this);
    Right->setArrowType(Qt::RightArrow);
    Label6 = NewLabel(QStringLiteral("Add"), "Label6", this);
    Left = NewSpeedButton({}, "Left", this);
    Left->setArrowType(Qt::LeftArrow);
    Label7 = NewLabel(QStringLiteral("Delete"), "Label7", this);

    GroupBox1 = new QGroupBox(QStringLiteral("Property for this item"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    QWidget* kinds = BuildKindPanels();

    gCommon = NewPanel("gCommon", GroupBox1);
    Label1 = NewLabel(QStringLiteral("Event time"), "Label1", gCommon);
    Label2 = NewLabel(QStringLiteral("HH"), "Label2", gCommon);
    TimeHH = NewSpinEdit(0, 23, "TimeHH", gCommon);
    Label3 = NewLabel(QStringLiteral("MM"), "Label3", gCommon);
    TimeMM = NewSpinEdit(0, 59, "TimeMM", gCommon);
    Label2->setBuddy(TimeHH);
    Label3->setBuddy(TimeMM);
    Label4 = NewLabel(QStringLiteral("The range is from"), "Label4", gCommon);
    bTime = NewLabel(QStringLiteral("00:00"), "bTime", gCommon);
    Label5 = NewLabel(QStringLiteral("to"), "Label5", gCommon);
    eTime = NewLabel(QStringLiteral("23:59"), "eTime", gCommon);
    Save = NewSpeedButton(QStringLiteral("Save"), "Save", gCommon);
    Reload = NewSpeedButton(QStringLiteral("Reload"), "Reload", gCommon);
    {
        QFont bold = bTime->font();
        bold.setBold(true);
        bTime->setFont(bold);
        eTime->setFont(bold);
        auto* grid = new QGridLayout(gCommon);
        grid->setContentsMargins(0, 4, 0, 0);
        grid->addWidget(Label1, 0, 0, 1, 5);
        grid->addWidget(Label2, 1, 0);
        grid->addWidget(TimeHH, 1, 1);
        grid->addWidget(Label3, 1, 2);
        grid->addWidget(TimeMM, 1, 3);
        auto* range = new QHBoxLayout;
        range->addWidget(Label4);
        range->addWidget(bTime);
        range->addWidget(Label5);
        range->addWidget(eTime);
        range->addStretch();
        grid->addLayout(range, 2, 0, 1, 5);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(Save);
        buttons->addWidget(Reload);
        grid->addLayout(buttons, 3, 0, 1, 5);
        grid->setColumnStretch(4, 1);
    }
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(kinds);
    group->addWidget(gCommon);
    group->addStretch();

    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btHelp->setAutoDefault(false);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);

    Preview = new QTimer(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setInterval(kPreviewMsecs);

    auto* top = new QHBoxLayout;
    top->addWidget(btNew);
    top->addWidget(btLoad);
    top->addWidget(btSave);
    top->addSpacing(12);
    top->addWidget(Label8);
    top->addWidget(Title, 1);

    auto* palette = new QVBoxLayout;
    palette->addWidget(RxLabel1);
    palette->addWidget(Actions);
    palette->addStretch();
    auto* arrows = new QVBoxLayout;
    arrows->addStretch();
    arrows->addWidget(Right, 0, Qt::AlignHCenter);
    arrows->addWidget(Label6, 0, Qt::AlignHCenter);
    arrows->addSpacing(12);
    arrows->addWidget(Left, 0, Qt::AlignHCenter);
    arrows->addWidget(Label7, 0, Qt::AlignHCenter);
    arrows->addStretch();
    auto* program = new QVBoxLayout;
    program->addWidget(RxLabel2);
    program->addWidget(Script, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(palette);
    middle->addLayout(arrows);
    middle->addLayout(program);
    middle->addWidget(GroupBox1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btHelp);
    bottom->addWidget(btCancel);
    bottom->addWidget(btOk);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    // A dialog border: the size the controls need, fixed.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* tdProgr::BuildKindPanels() {
    auto* area = new QWidget(GroupBox1);
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);

    gVolume = NewPanel("gVolume", area);
    lVolume = NewLabel(QStringLiteral("Volume"), "lVolume", gVolume);
    Volume = new QSlider(Qt::Horizontal, gVolume);
    Volume->setObjectName(QStringLiteral("Volume"));
    Volume->setRange(0, 20);
    Volume->setPageStep(1);
    Volume->setTickPosition(QSlider::TicksBelow);
    Volume->setTickInterval(1);
    Perc = NewLabel(QStringLiteral("100%"), "Perc", gVolume);
    Perc->setMinimumWidth(Perc->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    Perc->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lVolume->setBuddy(Volume);
    {
        auto* grid = new QGridLayout(gVolume);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(lVolume, 0, 0, 1, 2);
        grid->addWidget(Volume, 1, 0);
        grid->addWidget(Perc, 1, 1);
        grid->setRowStretch(2, 1);
    }

    gFreq = NewPanel("gFreq", area);
    lFreq = NewLabel(QStringLiteral("Freq"), "lFreq", gFreq);
    Freq = new TFloatEdit(gFreq);
    Freq->setObjectName(QStringLiteral("Freq"));
    Freq->SetDigits(3);
    Freq->setMaxLength(7);
    Freq->SetAlignment(taRightJustify);
    Freq->SetErrorMessage(TFloatEdit::kNoText);
    Freq->setFixedWidth(Freq->fontMetrics().horizontalAdvance(QStringLiteral("0000.0000")) + 12);
    lFreq->setBuddy(Freq);
    btFM = NewSpeedButton(QStringLiteral("fm"), "btFM", gFreq);
    btAM = NewSpeedButton(QStringLiteral("am"), "btAM", gFreq);
    BandGroup = new QButtonGroup(this);
    for (QToolButton* b : {btFM, btAM}) {
        b->setCheckable(true);
        BandGroup->addButton(b);
    }
    BandGroup->setExclusive(true);
    btPrFreq = NewSpeedButton(QStringLiteral("Test"), "btPrFreq", gFreq);
    btPrFreq->setCheckable(true);
    Tuned = NewLabel(QStringLiteral("Tuned"), "Tuned", gFreq);
    {
        QSizePolicy policy = Tuned->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        Tuned->setSizePolicy(policy);
        Tuned->setMinimumWidth(Tuned->fontMetrics().horizontalAdvance(QStringLiteral("Not tuned")));
    }
    Tuned->hide();
    FreqStereo = new QCheckBox(QStringLiteral("Stereo"), gFreq);
    FreqStereo->setObjectName(QStringLiteral("FreqStereo"));
    {
        auto* grid = new QGridLayout(gFreq);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(lFreq, 0, 0);
        grid->addWidget(Freq, 0, 1);
        grid->addWidget(btFM, 0, 2);
        grid->addWidget(btAM, 0, 3);
        grid->addWidget(btPrFreq, 1, 1);
        grid->addWidget(Tuned, 1, 2, 1, 3);
        grid->addWidget(FreqStereo, 2, 1, 1, 3);
        grid->setColumnStretch(4, 1);
        grid->setRowStretch(3, 1);
    }

    gPreset = NewPanel("gPreset", area);
    lPreset = NewLabel(QStringLiteral("Jump to"), "lPreset", gPreset);
    PresetStereo = new QCheckBox(QStringLiteral("Stereo"), gPreset);
    PresetStereo->setObjectName(QStringLiteral("PresetStereo"));
    Presets = new QComboBox(gPreset);
    Presets->setObjectName(QStringLiteral("Presets"));
    Presets->setMinimumContentsLength(kPresetNameMax / 2);
    Presets->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lPreset->setBuddy(Presets);
    {
        auto* grid = new QGridLayout(gPreset);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(lPreset, 0, 0);
        grid->addWidget(Presets, 1, 0);
        grid->addWidget(PresetStereo, 2, 0);
        grid->setRowStretch(3, 1);
    }

    gBeep = NewPanel("gBeep", area);
    lBeepTimes = NewLabel(QStringLiteral("Times"), "lBeepTimes", gBeep);
    Times = NewSpinEdit(1, 50, "Times", gBeep);
    lBeepFreq = NewLabel(QStringLiteral("Frequency"), "lBeepFreq", gBeep);
    BFreq = NewSpinEdit(1, 20000, "BFreq", gBeep);
    lBeepMSecs = NewLabel(QStringLiteral("Duration"), "lBeepMSecs", gBeep);
    MSecs = NewSpinEdit(1, 1000, "MSecs", gBeep);
    lBeepTimes->setBuddy(Times);
    lBeepFreq->setBuddy(BFreq);
    lBeepMSecs->setBuddy(MSecs);
    btPrBeep = NewSpeedButton(QStringLiteral("Preview"), "btPrBeep", gBeep);
    btPrBeep->setCheckable(true);
    {
        auto* grid = new QGridLayout(gBeep);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->addWidget(lBeepTimes, 0, 0);
        grid->addWidget(Times, 0, 1);
        grid->addWidget(btPrBeep, 0, 2);
        grid->addWidget(lBeepFreq, 1, 0);
        grid->addWidget(BFreq, 1, 1);
        grid->addWidget(lBeepMSecs, 2, 0);
        grid->addWidget(MSecs, 2, 1);
        grid->setColumnStretch(3, 1);
        grid->setRowStretch(3, 1);
    }

    // One place for the four panels: whichever is shown sits above the common fields.
    for (QFrame* panel : {gVolume, gFreq, gPreset, gBeep}) {
        stack->addWidget(panel, 0, 0);
        panel->hide();
        panel->setEnabled(false);
    }
    return area;
}

void tdProgr::ConnectForm() {
    connect(Script, &QListWidget::clicked, this, &tdProgr::ScriptClick);
    connect(Script, &QListWidget::currentRowChanged, this, &tdProgr::ScriptClick);
    connect(Script, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ProgMenu->popup(Script->viewport()->mapToGlobal(pos)); });
    Script->CanDrop = [this](QWidget* source, int row) { return ProgDragOver(source, row); };
    Script->Dropped = [this](QWidget* source, int row, int target) {
        ProgDragDrop(source, row, target);
    };
    Actions->CanDrop = [this](QWidget* source, int) { return ActionsDragOver(source); };
    Actions->Dropped = [this](QWidget* source, int row, int) { ActionsDragDrop(source, row); };
    connect(Right, &QToolButton::clicked, this, &tdProgr::RightClick);
    connect(iAdd, &QAction::triggered, this, &tdProgr::RightClick);
    connect(Left, &QToolButton::clicked, this, &tdProgr::LeftClick);
    connect(iDelete, &QAction::triggered, this, &tdProgr::LeftClick);
    connect(Save, &QToolButton::clicked, this, &tdProgr::SaveClick);
    connect(Reload, &QToolButton::clicked, this, &tdProgr::ReloadClick);
    connect(TimeHH, &QSpinBox::valueChanged, this, &tdProgr::TimeHHChange);
    connect(TimeMM, &QSpinBox::valueChanged, this, &tdProgr::TimeMMChange);
    connect(Volume, &QSlider::valueChanged, this, &tdProgr::VolumeChange);
    connect(btFM, &QToolButton::clicked, this, &tdProgr::btFMClick);
    connect(btAM, &QToolButton::clicked, this, &tdProgr::btAMClick);
    connect(Presets, &QComboBox::activated, this, &tdProgr::PresetsClick);
    connect(btPrFreq, &QToolButton::clicked, this, &tdProgr::btPrFreqClick);
    connect(btPrBeep, &QToolButton::clicked, this, &tdProgr::btPrBeepClick);
    connect(Preview, &QTimer::timeout, this, &tdProgr::PreviewTimer);
    connect(btNew, &QToolButton::clicked, this, &tdProgr::btNewClick);
    connect(iNew, &QAction::triggered, this, &tdProgr::btNewClick);
    connect(btLoad, &QToolButton::clicked, this, &tdProgr::btLoadClick);
    connect(iLoad, &QAction::triggered, this, &tdProgr::btLoadClick);
    connect(btSave, &QToolButton::clicked, this, &tdProgr::btSaveClick);
    connect(iSave, &QAction::triggered, this, &tdProgr::btSaveClick);
    connect(iSaveAs, &QAction::triggered, this, &tdProgr::iSaveAsClick);
    connect(btOk, &QPushButton::clicked, this, &tdProgr::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this, &tdProgr::btHelpClick);
}

void tdProgr::Open() {
    FirstUsedPreset = 0;
    PreviewItem = -1;

    // Without a file the first Save asks for a name; the caption names a known file.
    FileName = owner_.ScriptFileName;
    AskFileName = FileName.isEmpty();
    if (!AskFileName) {
        ShowFileCaption();
    }

    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& preset = owner_.Favorites[static_cast<std::size_t>(n)];
        if (!preset.Used) {
            continue;
        }
        Presets->addItem(PresetNumberText(n) + QStringLiteral(" - ") + preset.Name);
        if (FirstUsedPreset == 0) {
            FirstUsedPreset = static_cast<std::uint8_t>(n);
        }
    }
    if (Presets->count() > 0) {
        Presets->setCurrentIndex(0);
    }

    for (std::uint8_t kind : kPaletteKinds) {
        if (kind == kActionPreset && FirstUsedPreset == 0) {
            continue;
        }
        auto* row = new QListWidgetItem(ActionKeyword(kind), Actions);
        row->setData(kActionKindRole, kind);
    }
    Actions->setFixedHeight(Actions->count() * kActionRowHeight + 2 * Actions->frameWidth());

    Title->setText(owner_.Script.Title);
    for (const auto& action : owner_.Script.Actions) {
        InsertRow(ActionCount(), action->Clone());
    }

    UpdateControls();
    if (ActionCount() > 0) {
        SelectAction(0);
        Script->setFocus();
    } else {
        Actions->setFocus();
    }
}

// ---- The selected action ----

int tdProgr::Selected() const {
    const int row = Script->currentRow();
    return row >= 0 && row < ActionCount() ? row : -1;
}

void tdProgr::SelectAction(int i) {
    {
        const QSignalBlocker block(Script);
        Script->setCurrentRow(i);
    }
    Script->viewport()->update();
    ShowAction();
}

void tdProgr::ScriptClick() {
    ShowAction();
}

QFrame* tdProgr::PanelOf(std::uint8_t kind) const {
    switch (kind) {
    case kActionVolume:
        return gVolume;
    case kActionJumpTo:
        return gFreq;
    case kActionPreset:
        return gPreset;
    case kActionBeep:
        return gBeep;
    default:
        return nullptr;
    }
}

void tdProgr::ShowPanelOf(std::uint8_t kind) {
    QFrame* shown = PanelOf(kind);
    for (QFrame* panel : {gVolume, gFreq, gPreset, gBeep}) {
        panel->setVisible(panel == shown);
        panel->setEnabled(panel == shown);
    }
}

void tdProgr::FocusIfShown(QWidget* widget) {
    // At open the dialog is not on screen yet: the focus stays where the opening put it.
    if (isVisible()) {
        widget->setFocus();
    }
}

void tdProgr::ShowAction() {
    const int i = Selected();
    if (i < 0) {
        ShowPanelOf(0);
        return;
    }
    const zAction& a = *rows_.Item(i);
    ShowPanelOf(a.Kind);
    ShowFields(a);
    switch (a.Kind) {
    case kActionBeep:
        FocusIfShown(Times);
        break;
    case kActionVolume:
        FocusIfShown(Volume);
        break;
    case kActionPreset:
        FocusIfShown(Presets);
        break;
    case kActionJumpTo:
        break;
    default:
        FocusIfShown(TimeHH);
        break;
    }
    if (PreviewItem >= 0 && PreviewItem != i) {
        EndPreviews();
    }
}

void tdProgr::ShowTime(const zAction& a) {
    SetTimeWindow(Selected());
    {
        const QSignalBlocker blockHour(TimeHH);
        const QSignalBlocker blockMinute(TimeMM);
        TimeHH->setRange(0, 23);
        TimeMM->setRange(0, 59);
        TimeHH->setValue(HourOfTime(a.Time));
        TimeMM->setValue(MinuteOfTime(a.Time));
    }
    ApplyTimeWindow();
}

void tdProgr::ShowFields(const zAction& a) {
    const zAction* action = &a;
    if (const auto* beep = As<zBeep>(action)) {
        SetSpin(Times, beep->Count);
        SetSpin(BFreq, beep->Frequency);
        SetSpin(MSecs, beep->Duration);
    } else if (const auto* volume = As<zVolume>(action)) {
        Volume->setValue(volume->Volume);
        VolumeChange(Volume->value());
    } else if (const auto* jump = As<zJumpTo>(action)) {
        PanelBand = jump->Band;
        if (jump->Band == bAM) {
            btAM->setChecked(true);
            SetAMPanel();
        } else {
            btFM->setChecked(true);
            SetFMPanel();
            FreqStereo->setChecked(jump->Stereo);
        }
        Freq->SetValue(jump->Frequency);
    } else if (const auto* preset = As<zPreset>(action)) {
        Presets->setCurrentIndex(PresetComboIndex(preset->Preset));
        ShowPresetStereo(preset->Stereo);
    }
    ShowTime(a);
}

void tdProgr::ShowPresetStereo(bool stored) {
    // The preset as the list shows it: a preset no longer used shows the first one listed.
    const int n = Presets->count() > 0 ? ComboPresetNumber() : 0;
    const bool am = n != 0 && owner_.Favorites[static_cast<std::size_t>(n)].Band == bAM;
    PresetStereo->setEnabled(!am);
    PresetStereo->setChecked(!am && stored);
}

void tdProgr::PresetsClick() {
    const int i = Selected();
    const auto* preset = i >= 0 ? dynamic_cast<const zPreset*>(rows_.Item(i)) : nullptr;
    ShowPresetStereo(preset != nullptr && preset->Stereo);
}

int tdProgr::PresetComboIndex(int n) const {
    const QString number = PresetNumberText(n);
    for (int i = 0; i < Presets->count(); ++i) {
        if (Presets->itemText(i).left(2) == number) {
            return i;
        }
    }
    return 0;
}

int tdProgr::ComboPresetNumber() const {
    const int n = Presets->currentText().left(2).toInt();
    return n == 0 ? kPresetCount : n;
}

void tdProgr::SetFreqRange(double lo, double hi, double value) {
    Freq->SetMin(0); // so that the minimum never passes the maximum on the way
    Freq->SetMax(hi);
    Freq->SetMin(lo);
    Freq->SetValue(value);
}

double tdProgr::ActionFrequency(double f) const {
    return PanelBand == bFM
               ? SnapFrequency(f, owner_.RadioCard->Cap.FMStep, kFMPanelLow, kFMUpperLimit)
               : SnapFrequency(f, kDialogAMStep, kAMLowerLimit, kAMUpperLimit);
}

void tdProgr::SetFMPanel() {
    btPrFreq->setEnabled(owner_.RadioCard->Cap.HasFM);
    PanelBand = bFM;
    SetFreqRange(kFMPanelLow, kFMUpperLimit, kFMPanelLow);
    FreqStereo->setEnabled(true);
}

void tdProgr::SetAMPanel() {
    btPrFreq->setEnabled(owner_.RadioCard->Cap.HasAM);
    PanelBand = bAM;
    SetFreqRange(kAMLowerLimit, kAMUpperLimit, kAMLowerLimit);
    // AM is always mono: the file holds it so, and the box shows it so.
    FreqStereo->setEnabled(false);
    FreqStereo->setChecked(false);
}

void tdProgr::btFMClick() {
    if (btFM->isChecked()) {
        SetFMPanel();
    }
}

void tdProgr::btAMClick() {
    if (btAM->isChecked()) {
        SetAMPanel();
    }
}

void tdProgr::VolumeChange(int value) {
    Perc->setText(QString::number(5 * value) + QChar('%'));
}

void tdProgr::UpdateControls() {
    const bool any = ActionCount() > 0;
    gCommon->setVisible(any);
    gCommon->setEnabled(any);
    for (QWidget* w : std::initializer_list<QWidget*>{btNew, btSave, Left, btOk}) {
        w->setEnabled(any);
    }
    // The menu's items do what their buttons do, and only when they may.
    for (QAction* a : {iNew, iSave, iSaveAs, iDelete}) {
        a->setEnabled(any);
    }
}

// ---- The time fields ----

void tdProgr::SetTimeWindow(int i) {
    const tTimeWindow window = TimeWindowOf(ActionMinutes(rows_), i);
    BeginHour = static_cast<std::uint8_t>(window.BeginHour);
    BeginMinute = static_cast<std::uint8_t>(window.BeginMinute);
    EndHour = static_cast<std::uint8_t>(window.EndHour);
    EndMinute = static_cast<std::uint8_t>(window.EndMinute);
}

void tdProgr::ApplyTimeWindow() {
    const tTimeWindow window{BeginHour, BeginMinute, EndHour, EndMinute};
    const tFieldRange hours = HourFieldRange(window);
    const tFieldRange minutes = MinuteFieldRange(window);
    {
        const QSignalBlocker blockHour(TimeHH);
        const QSignalBlocker blockMinute(TimeMM);
        TimeHH->setRange(hours.Low, hours.High);
        TimeMM->setRange(minutes.Low, minutes.High);
    }
    bTime->setText(WindowBeginText(window));
    eTime->setText(WindowEndText(window));
    HoldTimeFields();
}

void tdProgr::HoldTimeFields() {
    const tTimeWindow window{BeginHour, BeginMinute, EndHour, EndMinute};
    const tTimeFields held = veltora::HoldTimeFields(window, TimeHH->value(), TimeMM->value());
    SetSpin(TimeHH, held.Hour);
    SetSpin(TimeMM, held.Minute);
}

void tdProgr::TimeHHChange() {
    HoldTimeFields();
}

void tdProgr::TimeMMChange() {
    HoldTimeFields();
}

// ---- Store and Restore ----

void tdProgr::SaveClick() {
    const int i = Selected();
    if (i < 0) {
        return;
    }
    zAction* action = rows_.Item(i);
    if (As<zPreset>(action) != nullptr && Presets->count() == 0) {
        Beep(); // no preset is used: there is none to store
        return;
    }
    for (QSpinBox* field : {TimeHH, TimeMM, Times, BFreq, MSecs}) {
        field->interpretText(); // what is typed and not yet committed counts
    }
    HoldTimeFields();
    action->Time = TimeOfDay(TimeHH->value(), TimeMM->value(), 0);
    if (auto* beep = As<zBeep>(action)) {
        beep->Count = static_cast<std::uint8_t>(Times->value());
        beep->Frequency = BFreq->value();
        beep->Duration = MSecs->value();
    } else if (auto* volume = As<zVolume>(action)) {
        volume->Volume = static_cast<std::uint8_t>(Volume->value());
    } else if (auto* jump = As<zJumpTo>(action)) {
        const auto f = static_cast<double>(Freq->Value());
        jump->Band = PanelBand;
        jump->Stereo = PanelBand == bFM && FreqStereo->isChecked();
        jump->Frequency = ActionFrequency(f);
    } else if (auto* preset = As<zPreset>(action)) {
        preset->Preset = static_cast<std::uint8_t>(ComboPresetNumber());
        preset->Stereo = PresetStereo->isEnabled() && PresetStereo->isChecked();
    }
    Script->setFocus();
    RefreshRow(i);
    ShowAction();
}

void tdProgr::ReloadClick() {
    const int i = Selected();
    if (i >= 0) {
        ShowFields(*rows_.Item(i));
    }
}

// ---- Ok and the close check ----

bool tdProgr::ScriptUnchanged() const {
    const tScript& main = owner_.Script;
    if (TrimText(Title->text()) != main.Title || main.Count() != ActionCount()) {
        return false;
    }
    for (int i = 0; i < ActionCount(); ++i) {
        if (!rows_.Item(i)->SameAs(*main.Item(i))) {
            return false;
        }
    }
    return true;
}

void tdProgr::btOkClick() {
    if (ActionCount() == 0) {
        return; // an empty script is never handed back
    }
    tScript& main = owner_.Script;
    main.CopyFrom(rows_);
    main.Title = TrimText(Title->text());
    okPressed_ = true;
    accept();
}

void tdProgr::done(int result) {
    if (closing_) {
        return; // a second close while the question is open waits for its answer
    }
    if (!okPressed_ && !ScriptUnchanged() && !owner_.SessionEnding) {
        closing_ = true;
        MessageRequest request;
        request.caption = QStringLiteral("Exit without save");
        request.text = kCloseQuestion;
        request.icon = MsgIcon::Error;
        request.buttons = mbYes | mbNo;
        request.beep = true;
        const int answer = ShowMessage(this, request);
        closing_ = false;
        if (answer != mbYes) {
            return;
        }
    }
    Preview->stop();
    previewKind_ = PreviewKind::None;
    TRadioCard& card = *owner_.RadioCard;
    card.Tune(SavedStereo, SavedBand, SavedFrequency);
    if (owner_.Muted) {
        card.Mute();
    } else {
        card.Unmute();
    }
    owner_.ScriptFileName = FileName;
    QDialog::done(result);
}

void tdProgr::btHelpClick() {
    ShowHelpTopic(this, QStringLiteral("Scripting"));
}

} // namespace veltora
