// The script editor's form: its controls, their places and their handlers.
#include "controls/DialogButtons.h"
#include "controls/FloatEdit.h"
#include "dialogs/Progr.h"
#include "dialogs/ProgrList.h"
#include "dialogs/ProgrSpinEdit.h"
#include "tunerdata/TunerTypes.h"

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
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltora {

namespace {

// The caption until a file is loaded or saved, when ShowFileCaption replaces it.
const QString kDesignCaption = QStringLiteral("Programming -");
// Only the starting interval: btPrFreqClick and btPrBeepClick pass their own interval each time
// they start the timer.
constexpr int kPreviewMsecs = 5000;

QLabel* NewLabel(const QString& text, const char* name, QWidget* parent) {
    // Every widget gets an object name equal to its member name. The lists depend on this, because
    // drag data names the source list and TProgList::Decode finds it by that name.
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

TSpinEdit* NewSpinEdit(int lo, int hi, const char* name, QWidget* parent) {
    // lo and hi are the only values the field accepts; Store and the previews read whatever it
    // shows.
    auto* spin = new TSpinEdit(lo, hi, parent);
    spin->setObjectName(QLatin1String(name));
    // A value counts once it is committed (Enter, the arrows, leaving the field), so that the
    // first digit of a number being typed is not pulled to the window yet. What Store and the
    // previews read is what the fields show (TSpinEdit::Typed), committed or not.
    spin->setKeyboardTracking(false);
    return spin;
}

QFrame* NewPanel(const char* name, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameShape(QFrame::NoFrame); // the panels lose their bevel inside the group
    // A hidden panel keeps its space. All four kind panels share one grid cell, so the group box
    // keeps one size whichever panel is shown.
    QSizePolicy policy = panel->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    panel->setSizePolicy(policy);
    return panel;
}

} // namespace

void tdProgr::BuildForm() {
    setObjectName(QStringLiteral("dProgr"));
    setWindowTitle(kDesignCaption);

    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    iFile = MainMenu->addMenu(QStringLiteral("File"));
    iFile->setObjectName(QStringLiteral("iFile"));
    // Adds a named action to a menu and returns it, so the handlers in ConnectForm can be
    // connected to it.
    const auto item = [](QMenu* menu, const QString& text, const char* name) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    iNew = item(iFile, QStringLiteral("New"), "iNew");
    iLoad = item(iFile, QStringLiteral("Load"), "iLoad");
    iSave = item(iFile, QStringLiteral("Save"), "iSave");
    iSaveAs = item(iFile, QStringLiteral("Save as"), "iSaveAs");
    // ProgMenu is never placed in the menu bar: it is the Script list's context menu, popped up by
    // ConnectForm at the clicked point, and offers Add and Delete.
    ProgMenu = new QMenu(this);
    ProgMenu->setObjectName(QStringLiteral("ProgMenu"));
    iAdd = item(ProgMenu, QStringLiteral("Add"), "iAdd");
    iDelete = item(ProgMenu, QStringLiteral("Delete"), "iDelete");

    // Icon-only tool buttons with the glyphs drawn in ProgrList.cpp; the tool tips give their
    // names.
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
        // Only the title field gets its own colours and a bold font; the rest keeps the style's
        // palette.
        QPalette palette = Title->palette();
        palette.setColor(QPalette::Base, QColor(0x00, 0x80, 0x00));
        palette.setColor(QPalette::Text, QColor(0x00, 0x00, 0x80));
        Title->setPalette(palette);
        QFont font = Title->font();
        font.setBold(true);
        Title->setFont(font);
    }

    // Both lists are TProgList with a row delegate. For "Script", scriptRows is true and the time
    // column is painted; palette rows show only icon and keyword. The names passed here are what
    // drag data carries.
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
    // The custom policy makes right clicks emit customContextMenuRequested, which ConnectForm
    // turns into the ProgMenu popup.
    Script->setContextMenuPolicy(Qt::CustomContextMenu);
    RxLabel1->setBuddy(Actions);
    RxLabel2->setBuddy(Script);
    const QFontMetrics metrics = Script->fontMetrics();
    const int scrollBar = Script->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The palette is as wide as the icon space, the widest keyword and a margin, plus both frame
    // edges. With "Mute off" 50 px wide and a 1 px frame, that is 27+50+12+2 = 91 px.
    Actions->setFixedWidth(27 + metrics.horizontalAdvance(QStringLiteral("Mute off")) + 12 +
                           2 * Actions->frameWidth());
    // The width fits the time column's start, "00:00", a margin, the vertical scroll bar and both
    // frame edges, so the time is not hidden behind the scroll bar.
    Script->setFixedWidth(TActionRowDelegate::TimeLeft(metrics) +
                          metrics.horizontalAdvance(QStringLiteral("00:00")) + 10 + scrollBar +
                          2 * Script->frameWidth());

    // Right is wired to RightClick (add the current palette kind), and Left to LeftClick (delete
    // the selected row).
    Right = NewSpeedButton({}, "Right", this);
    Right->setArrowType(Qt::RightArrow);
    Label6 = NewLabel(QStringLiteral("Add"), "Label6", this);
    Left = NewSpeedButton({}, "Left", this);
    Left->setArrowType(Qt::LeftArrow);
    Label7 = NewLabel(QStringLiteral("Delete"), "Label7", this);

    // The group holds the stack of kind panels above the common time fields.
    GroupBox1 = new QGroupBox(QStringLiteral("Property for this item"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    QWidget* kinds = BuildKindPanels();

    gCommon = NewPanel("gCommon", GroupBox1);
    Label1 = NewLabel(QStringLiteral("Event time"), "Label1", gCommon);
    Label2 = NewLabel(QStringLiteral("HH"), "Label2", gCommon);
    // The hours field takes 0 to 23 and the minutes field 0 to 59, one day in minutes.
    TimeHH = NewSpinEdit(0, 23, "TimeHH", gCommon);
    Label3 = NewLabel(QStringLiteral("MM"), "Label3", gCommon);
    TimeMM = NewSpinEdit(0, 59, "TimeMM", gCommon);
    Label2->setBuddy(TimeHH);
    Label3->setBuddy(TimeMM);
    Label4 = NewLabel(QStringLiteral("The range is from"), "Label4", gCommon);
    // bTime and eTime show the range a time may take; they start at the whole day, 00:00 to 23:59.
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
        // Column 4 takes all spare width, so the time fields stay packed at the left, and the Save
        // and Reload row is pushed right by its stretch.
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
    // The stretch at the bottom keeps the panels at the top of the group when the group is taller
    // than they are.
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(kinds);
    group->addWidget(gCommon);
    group->addStretch();

    btHelp = new QPushButton(QStringLiteral("Help"), this);
    btHelp->setObjectName(QStringLiteral("btHelp"));
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // btOk becomes the default button, so Enter in the dialog runs btOkClick.
    UseDefaultButton(*this, btOk);

    // One timer for both previews: btPrFreqClick makes it single shot, btPrBeepClick makes it
    // repeat, and previewKind_ tells PreviewTimer which one is running.
    Preview = new QTimer(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setInterval(kPreviewMsecs);

    // Top row: file buttons, then the title field taking all spare width.
    auto* top = new QHBoxLayout;
    top->addWidget(btNew);
    top->addWidget(btLoad);
    top->addWidget(btSave);
    top->addSpacing(12);
    top->addWidget(Label8);
    top->addWidget(Title, 1);

    // Middle row from left to right: palette, arrow buttons, script list, and the property group,
    // which takes the spare width.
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

    // The dialog buttons sit at the right; Cancel goes straight to reject.
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(btHelp);
    bottom->addWidget(btCancel);
    bottom->addWidget(btOk);

    auto* layout = new QVBoxLayout(this);
    // The layout places the menu bar above the top row.
    layout->setMenuBar(MainMenu);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    // A dialog border: the size the controls need, fixed.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* tdProgr::BuildKindPanels() {
    // The panels share one cell, so only the shown panel is visible. Each panel keeps its size
    // when hidden, so the cell is as big as the largest panel.
    auto* area = new QWidget(GroupBox1);
    auto* stack = new QGridLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);

    gVolume = NewPanel("gVolume", area);
    lVolume = NewLabel(QStringLiteral("Volume"), "lVolume", gVolume);
    Volume = new QSlider(Qt::Horizontal, gVolume);
    Volume->setObjectName(QStringLiteral("Volume"));
    // The slider runs 0 to 20 with a tick per step; a page step of 1 makes a click beside the
    // handle move it one step.
    Volume->setRange(0, 20);
    Volume->setPageStep(1);
    Volume->setTickPosition(QSlider::TicksBelow);
    Volume->setTickInterval(1);
    Perc = NewLabel(QStringLiteral("100%"), "Perc", gVolume);
    // Perc is reserved the width of "100%" and right-aligned, so its text does not shift the
    // slider as it changes.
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
    // Three decimals, at most 7 characters, right-justified. The field is sized to "0000.0000"
    // plus a margin.
    Freq->SetDigits(3);
    Freq->setMaxLength(7);
    Freq->SetAlignment(taRightJustify);
    Freq->SetErrorMessage(TFloatEdit::kNoText);
    Freq->setFixedWidth(Freq->fontMetrics().horizontalAdvance(QStringLiteral("0000.0000")) + 12);
    lFreq->setBuddy(Freq);
    btFM = NewSpeedButton(QStringLiteral("fm"), "btFM", gFreq);
    btAM = NewSpeedButton(QStringLiteral("am"), "btAM", gFreq);
    // Exclusive: checking fm unchecks am and the reverse. The click handlers still get each click
    // on their own.
    BandGroup = new QButtonGroup(this);
    for (QToolButton* b : {btFM, btAM}) {
        b->setCheckable(true);
        BandGroup->addButton(b);
    }
    BandGroup->setExclusive(true);
    btPrFreq = NewSpeedButton(QStringLiteral("Test"), "btPrFreq", gFreq);
    // Checkable, so clicked(bool) gives btPrFreqClick the down state, and PopUp can lift it from
    // code.
    btPrFreq->setCheckable(true);
    Tuned = NewLabel(QStringLiteral("Tuned"), "Tuned", gFreq);
    {
        // The label keeps its space when hidden and is as wide as "Not tuned", so showing either
        // text never shifts the row. It stays hidden until a frequency preview starts.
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
    // The box is made wide enough for half of kPresetNameMax characters, and no wider.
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
    // The beep preview reads these three fields on every tick, so edits take effect while it runs.
    Times = NewSpinEdit(1, 50, "Times", gBeep);
    lBeepFreq = NewLabel(QStringLiteral("Frequency"), "lBeepFreq", gBeep);
    BFreq = NewSpinEdit(1, 20000, "BFreq", gBeep);
    lBeepMSecs = NewLabel(QStringLiteral("Duration"), "lBeepMSecs", gBeep);
    MSecs = NewSpinEdit(1, 1000, "MSecs", gBeep);
    lBeepTimes->setBuddy(Times);
    lBeepFreq->setBuddy(BFreq);
    lBeepMSecs->setBuddy(MSecs);
    btPrBeep = NewSpeedButton(QStringLiteral("Preview"), "btPrBeep", gBeep);
    // Checkable like btPrFreq; releasing it stops the beeps.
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
        // Every panel starts hidden and disabled.
        panel->hide();
        panel->setEnabled(false);
    }
    return area;
}

void tdProgr::ConnectForm() {
    // A click and a keyboard move of the current row both reach ScriptClick. Row changes made by
    // InsertRow, TakeRow and ClearRows block these signals.
    connect(Script, &QListWidget::clicked, this, &tdProgr::ScriptClick);
    connect(Script, &QListWidget::currentRowChanged, this, &tdProgr::ScriptClick);
    connect(Script, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { ProgMenu->popup(Script->viewport()->mapToGlobal(pos)); });
    // TProgList calls CanDrop while a drag hovers and Dropped on a drop. The Script list passes
    // the target row from DropRow.
    Script->CanDrop = [this](QWidget* source, int row) { return ProgDragOver(source, row); };
    Script->Dropped = [this](QWidget* source, int row, int target) {
        ProgDragDrop(source, row, target);
    };
    Actions->CanDrop = [this](QWidget* source, int) { return ActionsDragOver(source); };
    // On the palette the target row is ignored: any accepted drop there deletes the dragged script
    // row.
    Actions->Dropped = [this](QWidget* source, int row, int) { ActionsDragDrop(source, row); };
    connect(Right, &QToolButton::clicked, this, &tdProgr::RightClick);
    connect(iAdd, &QAction::triggered, this, &tdProgr::RightClick);
    connect(Left, &QToolButton::clicked, this, &tdProgr::LeftClick);
    connect(iDelete, &QAction::triggered, this, &tdProgr::LeftClick);
    connect(Save, &QToolButton::clicked, this, &tdProgr::SaveClick);
    connect(Reload, &QToolButton::clicked, this, &tdProgr::ReloadClick);
    // With keyboard tracking off, these handlers run on a committed value, not on every digit
    // typed.
    connect(TimeHH, &QSpinBox::valueChanged, this, &tdProgr::TimeHHChange);
    connect(TimeMM, &QSpinBox::valueChanged, this, &tdProgr::TimeMMChange);
    connect(Volume, &QSlider::valueChanged, this, &tdProgr::VolumeChange);
    connect(btFM, &QToolButton::clicked, this, &tdProgr::btFMClick);
    connect(btAM, &QToolButton::clicked, this, &tdProgr::btAMClick);
    // activated fires only on the user's choice, not when code sets the current preset.
    connect(Presets, &QComboBox::activated, this, &tdProgr::PresetsClick);
    connect(btPrFreq, &QToolButton::clicked, this, &tdProgr::btPrFreqClick);
    connect(btPrBeep, &QToolButton::clicked, this, &tdProgr::btPrBeepClick);
    // Every timeout goes to PreviewTimer, which dispatches on previewKind_.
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

} // namespace veltora
