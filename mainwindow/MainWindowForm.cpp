// The main window's controls and menus at their design places (a 615 x 121 client area).
#include "mainwindow/MainWindow.h"

#include "controls/Display.h"
#include "controls/DisplayPanel.h"
#include "controls/FormParts.h"
#include "controls/Glyphs.h"
#include "controls/Tray95.h"
#include "mainwindow/DisplayTemplates.h"
#include "tunerdata/TunerTypes.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace veltora {

namespace {

// The client area is held at this size until ApplyDisplayMode fixes it to the chosen template's
// size; the design places below fill it exactly, e.g. the tuner group's left 301 plus width 314
// gives 615, and the presets group's top 73 plus height 48 gives 121.
constexpr int kClientWidth = 615;
constexpr int kClientHeight = 121;

// The object name is how the slider is found again by name, as ApplyDisplayMode does with
// findChild for each control a template places.
QSlider* MakeSlider(QWidget* parent, const char* name, QRect geometry) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setGeometry(geometry);
    return slider;
}

// Each group gets the same PixelFont(10) as its title font and a fixed geometry in its parent's
// coordinates.
QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title, QRect geometry) {
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(geometry);
    group->setFont(PixelFont(10));
    return group;
}

// The object name given here is the key that MenuItem, the check mark tables and the display
// templates use to find the item, so a renamed item is no longer found by them.
QAction* AddItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// The Actions and Volume items, which the main menu and the tray menu both carry under their
// own names; a row without a caption is a separator.
struct CommandItem {
    // Object name of the item in the main menu bar.
    const char* mainName;
    // Object name of the same command in the tray menu.
    const char* trayName;
    const char* caption;
    // Window field that receives the main menu's action, or null.
    QAction* tdMain::*mainField;
    QAction* tdMain::*trayField;
};

// Sleep must stay directly before Alarm here: AddCommandItems swaps only those two neighbouring
// rows for the tray menu.
const CommandItem kActionItems[] = {
    {"msJump", "tsmJump", "Jump to", &tdMain::msJump, &tdMain::tsmJump},
    {"msTuneLeft", "tsmTuneLeft", "Tune left", &tdMain::msTuneLeft, &tdMain::tsmTuneLeft},
    {"msTuneRight", "tsmTuneRight", "Tune right", &tdMain::msTuneRight, &tdMain::tsmTuneRight},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"msStepInc", "tmsStepInc", "Step +", &tdMain::msStepInc, &tdMain::tmsStepInc},
    {"msStepDec", "tmsStepDec", "Step -", &tdMain::msStepDec, &tdMain::tmsStepDec},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"msScanLeft", "tsmScanLeft", "Scan left", &tdMain::msScanLeft, &tdMain::tsmScanLeft},
    {"msScanRight", "tsmScanRight", "Scan right", &tdMain::msScanRight, &tdMain::tsmScanRight},
    {"msStopScan", "tsmStopScan", "Scan stop", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"msSleep", "tsmSleep", "Sleep", nullptr, nullptr},
    {"msAlarm", "tsmAlarm", "Alarm", nullptr, nullptr},
    {"msScripting", "tsmScripting", "Scripting", nullptr, nullptr},
    {"msStereo", "tsmStereo", "Stereo", nullptr, nullptr},
};

// No row here ends in "StopScan" or is Sleep or Alarm, so these rows are added in order and all
// stay enabled.
const CommandItem kVolumeItems[] = {
    {"msVolUp", "tsmVolUp", "Up", &tdMain::msVolUp, &tdMain::tsmVolUp},
    {"msVolDown", "tsmVolDown", "Down", &tdMain::msVolDown, &tdMain::tsmVolDown},
    {"msMute", "tsmMute", "Mute", nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {"msMixer", "tsmMixer", "Mixer", nullptr, nullptr},
    {"msVol0", "tsmVol0", "Reset", nullptr, nullptr},
};

// Adds the rows of one table to one menu, under the main or the tray names, and stores each action
// in the window field the row names.
template <std::size_t N>
void AddCommandItems(tdMain& window, QMenu* menu, const CommandItem (&items)[N], bool tray) {
    for (std::size_t i = 0; i < N; ++i) {
        // The tray swap maps by index: in kActionItems Sleep is row 11 and Alarm row 12, so at i =
        // 11 the tray adds row 12 (Alarm) and at i = 12 row 11 (Sleep); if the two rows were not
        // neighbours, other rows would be added twice and some never.
        std::size_t row = i;
        // The tray menu names the alarm before the sleep timer.
        if (tray && items[i].mainName != nullptr) {
            if (qstrcmp(items[i].mainName, "msSleep") == 0 && i + 1 < N) {
                row = i + 1;
            } else if (qstrcmp(items[i].mainName, "msAlarm") == 0 && i > 0) {
                row = i - 1;
            }
        }
        const CommandItem& item = items[row];
        if (item.caption == nullptr) {
            menu->addSeparator();
            continue;
        }
        QAction* action =
            AddItem(menu, tray ? item.trayName : item.mainName, QString::fromLatin1(item.caption));
        QAction* tdMain::*field = tray ? item.trayField : item.mainField;
        if (field != nullptr) {
            // Writes through the pointer to member, so e.g. the main "Jump to" action lands in
            // tdMain::msJump and the tray one in tdMain::tsmJump.
            window.*field = action;
        }
    }
    // The menu is new, so it holds only the rows just added; this disables msStopScan or
    // tsmStopScan, whichever the table yields.
    for (QAction* action : menu->actions()) {
        if (action->objectName().endsWith(QLatin1String("StopScan"))) {
            action->setEnabled(false); // only while a scan runs
        }
    }
}

} // namespace

// Creates every control of the window in its design place, then the four timers, then the menus;
// the controls are parented to Client or to a group inside it, so moving or hiding a group takes
// its controls along.
void tdMain::BuildForm() {
    setObjectName(QStringLiteral("dMain"));
    setWindowTitle(QStringLiteral("Veltora"));
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    // Set again per display mode by ApplyDisplayMode, which also adds the menu bar's height to get
    // the window size.
    Client->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(Client);

    // The display panel, with the design look of its digits; the colour settings replace it.
    MakeDisplayPanel(Client, {0, 4, 300, 69}, PanelFields());
    StationNum->setText(QStringLiteral("??"));
    Tuned->setText(QStringLiteral("?????"));
    // The four design colours are passed in the same order as ApplyColors passes its palette
    // colours: foreground, background, panel, text.
    ShowDisplayColours(
        PanelFields(),
        {QColor(0x00, 0xFF, 0x00), QColor(0x00, 0x40, 0x00), Qt::black, QColor(0xFF, 0x00, 0xFF)},
        DigitLook{ds7Seg, 5});
    // Parented to the display panel, not the client, so its rectangle is in the panel's
    // coordinates.
    icScan = MakeLabel(Panel, "icScan", {}, {34, 35, 16, 11});

    // The tuner group.
    gpTuner = MakeGroup(Client, "gpTuner", QStringLiteral("Tuner "), {301, -2, 314, 75});
    sFrequency = MakeSlider(gpTuner, "sFrequency", {4, 11, 306, 20});
    sFrequency->setTickPosition(QSlider::TicksBelow);
    // The scale: captions and places follow the band and the slider (SetBandControls).
    for (int i = 0; i < 12; ++i) {
        // Names are zero-padded to two digits: i = 0 gives "Freq01", i = 11 gives "Freq12".
        Freq[static_cast<std::size_t>(i)] = MakeLabel(
            gpTuner, QStringLiteral("Freq%1").arg(i + 1, 2, 10, QChar('0')).toLatin1().constData(),
            {}, {0, 30, 30, 10}, 9, Qt::AlignCenter);
    }
    btFM = MakeToolButton(gpTuner, "btFM", QStringLiteral("fm"), {4, 46, 24, 22});
    btAM = MakeToolButton(gpTuner, "btAM", QStringLiteral("am"), {29, 46, 24, 22});
    for (QToolButton* b : {btFM, btAM}) {
        b->setCheckable(true);
    }
    // With an exclusive group, checking one band button unchecks the other, so at most one of FM
    // and AM shows checked.
    BandGroup = new QButtonGroup(this);
    BandGroup->setExclusive(true);
    BandGroup->addButton(btFM);
    BandGroup->addButton(btAM);

    LStep = MakeLabel(gpTuner, "LStep", QStringLiteral("kHz"), {58, 41, 24, 10}, 9,
                      Qt::AlignHCenter | Qt::AlignVCenter);
    Step = MakeLabel(gpTuner, "Step", {}, {58, 52, 24, 16}, 10, Qt::AlignCenter);
    Step->setFrameShape(QFrame::Panel);
    Step->setFrameShadow(QFrame::Sunken);
    btSpinStep = new TSpinButton(gpTuner);
    btSpinStep->setObjectName(QStringLiteral("btSpinStep"));
    btSpinStep->setGeometry(83, 46, 13, 22);
    btSpinStep->setToolTip(QStringLiteral("Adjust step"));
    sStep = MakeSlider(gpTuner, "sStep", {98, 48, 94, 18});
    // The step slider starts at 1, never 0.
    sStep->setMinimum(1);
    sStep->setToolTip(QStringLiteral("Adjust step"));

    btJump = new QPushButton(QStringLiteral("Go"), gpTuner);
    btJump->setObjectName(QStringLiteral("btJump"));
    btJump->setGeometry(196, 46, 26, 22);
    btJump->setFont(PixelFont(10));
    btJump->setToolTip(QStringLiteral("Jump directly to a frequency"));

    LTune = MakeLabel(gpTuner, "LTune", QStringLiteral("Fine"), {226, 41, 40, 10}, 9,
                      Qt::AlignHCenter | Qt::AlignVCenter);
    btTunePrev =
        MakeArrowButton(gpTuner, "btTunePrev", Qt::LeftArrow, {226, 51, 20, 17}, "Tune previous");
    btTuneNext =
        MakeArrowButton(gpTuner, "btTuneNext", Qt::RightArrow, {246, 51, 20, 17}, "Tune next");
    LScan = MakeLabel(gpTuner, "LScan", QStringLiteral("Scan"), {270, 41, 40, 10}, 9,
                      Qt::AlignHCenter | Qt::AlignVCenter);
    btScanPrev = MakeArrowButton(gpTuner, "btScanPrev", Qt::LeftArrow, {270, 51, 20, 17}, {});
    btScanNext = MakeArrowButton(gpTuner, "btScanNext", Qt::RightArrow, {290, 51, 20, 17}, {});
    // The stop button takes the same rectangle as both scan arrows together (270 to 310), and
    // starts hidden with them showing.
    btStopScan = MakeToolButton(gpTuner, "btStopScan", QStringLiteral("Stop"), {270, 51, 40, 17},
                                QStringLiteral("Halt scanning"));
    btStopScan->hide();

    // The presets group.
    gpPresets = MakeGroup(Client, "gpPresets", QStringLiteral("Presets"), {0, 73, 300, 48});
    for (int c = 1; c <= 10; ++c) {
        const QString name = QStringLiteral("btRadio") + PresetNumberText(c);
        // Button c sits at x = 4 + 27 * (c - 1): c = 10 gives 247, ending at 274, just left of the
        // row spin button at 278; button c goes into btRadio[c - 1], the index RefreshButtonGlyphs
        // uses.
        QToolButton* b = MakeToolButton(gpPresets, name.toLatin1().constData(), PresetNumberText(c),
                                        {4 + 27 * (c - 1), 14, 27, 30});
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(10, 16));
        b->setFont(PixelFont(9));
        // The lamp and the two digits only fit without the style's padding.
        b->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
        btRadio[static_cast<std::size_t>(c - 1)] = b;
    }
    btNextPrev = new TSpinButton(gpPresets);
    btNextPrev->setObjectName(QStringLiteral("btNextPrev"));
    btNextPrev->setGeometry(278, 14, 18, 30);
    btNextPrev->setToolTip(QStringLiteral("Next/Prev row of favorites"));

    // The volume group.
    gpVolume = MakeGroup(Client, "gpVolume", QStringLiteral("Volume"), {301, 73, 133, 47});
    sVolume = MakeSlider(gpVolume, "sVolume", {3, 15, 85, 20});
    btMixer = MakeToolButton(gpVolume, "btMixer", QStringLiteral("Mixer"), {90, 19, 40, 20});
    VcDisabled =
        MakeLabel(gpVolume, "VcDisabled", QStringLiteral("Veltora can't control\nthe volume sound"),
                  {3, 14, 127, 30}, 9, Qt::AlignCenter);
    VcDisabled->hide();

    // The function buttons.
    struct FunctionButton {
        QToolButton** field;
        const char* name;
        const char* caption;
        int left, top;
    } const functions[] = {
        {&btMute, "btMute", "MTE", 436, 78},   {&btAlarm, "btAlarm", "ALM", 481, 78},
        {&btSleep, "btSleep", "SLP", 526, 78}, {&btProg, "btProg", "PRG", 571, 78},
        {&btClr, "btClr", "CLR", 436, 99},     {&btMem, "btMem", "MEM", 481, 99},
        {&btStr, "btStr", "STR", 526, 99},     {&OnOff, "OnOff", "OFF", 571, 99},
    };
    for (const FunctionButton& f : functions) {
        QToolButton* b =
            MakeToolButton(Client, f.name, QString::fromLatin1(f.caption), {f.left, f.top, 43, 20});
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(10, 16));
        b->setFont(PixelFont(10, true));
        b->setFocusPolicy(Qt::NoFocus); // speed buttons: a click, never the keyboard focus
        *f.field = b;
    }
    // Layouts without the buttons leave some of them behind the presets group.
    gpPresets->raise();
    OnOff->setToolTip(QStringLiteral("Exit Veltora"));
    btMem->setToolTip(QStringLiteral("Store a favorite"));
    btClr->setToolTip(QStringLiteral("Clear a favorite"));

    // The four window timers.
    Clock = new QTimer(this);
    Clock->setInterval(1000);
    TSleep = new QTimer(this);
    Beeper = new QTimer(this);
    Beeper->setInterval(1000);
    Test = new QTimer(this);
    Test->setInterval(1000);
    // All four start stopped; SuspendTimers and ResumeTimers keep their states in the order Clock,
    // Test, Beeper, TSleep, which differs from the creation order here.
    for (QTimer* t : {Clock, TSleep, Beeper, Test}) {
        t->stop();
    }
    Clock->setObjectName(QStringLiteral("Clock"));
    TSleep->setObjectName(QStringLiteral("TSleep"));
    Beeper->setObjectName(QStringLiteral("Beeper"));
    Test->setObjectName(QStringLiteral("Test"));

    // The menus come last: the preset menus and check items refer to nothing created above, but
    // BuildTray needs TrayMenu from here.
    BuildMenus();
}

// Builds the main menu bar, the tray menu, the reduced tray menu and the preset buttons' menu,
// each item named for lookup by findChild.
void tdMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("RadioMenu"));

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    AddItem(file, "msLoadScript", QStringLiteral("Load script"));
    AddItem(file, "msLoadPresets", QStringLiteral("Load presets"));
    file->addSeparator();
    // The only item wired here; the tray Exit below triggers this action, so both exits run
    // File_Exit.
    QAction* exit = AddItem(file, "msExit", QStringLiteral("Exit"));
    connect(exit, &QAction::triggered, this, &tdMain::File_Exit);

    AddCommandItems(*this, bar->addMenu(QStringLiteral("&Actions")), kActionItems, false);
    AddCommandItems(*this, bar->addMenu(QStringLiteral("&Volume")), kVolumeItems, false);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    AddItem(options, "msSettings", QStringLiteral("&Settings"));
    AddItem(options, "msSetSignalStrenght", QStringLiteral("Set signal strenght"));
    QMenu* display = options->addMenu(QStringLiteral("D&isplay"));
    AddItem(display, "msAlwaysOnTop", QStringLiteral("Always on top"));
    // One item per display template, under the template's main name; ConnectDisplay connects them
    // to the mode handlers in the same template order.
    for (const DisplayTemplate& mode : kDisplayTemplates) {
        AddItem(display, mode.mainItem, QString::fromLatin1(mode.caption));
    }

    QMenu* stations = bar->addMenu(QStringLiteral("&Stations"));
    AddItem(stations, "msOrganize", QStringLiteral("Organize"));
    AddItem(stations, "msEditPresets", QStringLiteral("Edit presets"));
    AddItem(stations, "msScanner", QStringLiteral("Scanner"));
    stations->addSeparator();
    msClear = AddItem(stations, "msClear", QStringLiteral("Clear"));
    AddItem(stations, "msClearAll", QStringLiteral("Clear all"));
    msMemory = AddItem(stations, "msMemory", QStringLiteral("Memory"));
    AddItem(stations, "msRename", QStringLiteral("Rename"));
    stations->addSeparator();
    // Kept in a field as an empty submenu, with its own object name for lookup.
    msPresets = stations->addMenu(QStringLiteral("Presets"));
    msPresets->setObjectName(QStringLiteral("msPresets"));

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    AddItem(help, "msHelpTopics", QStringLiteral("Help topics"));
    AddItem(help, "msAbout", QStringLiteral("About"));

    // The tray menu.
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName(QStringLiteral("TrayMenu"));
    AddCommandItems(*this, TrayMenu->addMenu(QStringLiteral("Actions")), kActionItems, true);
    AddCommandItems(*this, TrayMenu->addMenu(QStringLiteral("Volume")), kVolumeItems, true);
    TrayMenu->addSeparator();
    AddItem(TrayMenu, "tsmSetup", QStringLiteral("Setup"));
    AddItem(TrayMenu, "tsmSetSignalStrenght", QStringLiteral("Set signal strenght"));
    QMenu* trayDisplay = TrayMenu->addMenu(QStringLiteral("Display"));
    AddItem(trayDisplay, "tsmAlwaysOnTop", QStringLiteral("Always on top"));
    trayDisplay->addSeparator();
    for (const DisplayTemplate& mode : kDisplayTemplates) {
        AddItem(trayDisplay, mode.trayItem, QString::fromLatin1(mode.caption));
    }
    TrayMenu->addSeparator();
    AddItem(TrayMenu, "tmOrganize", QStringLiteral("Organize"));
    AddItem(TrayMenu, "tmEditPresets", QStringLiteral("Edit presets"));
    AddItem(TrayMenu, "tmScanner", QStringLiteral("Scanner"));
    tmClear = AddItem(TrayMenu, "tmClear", QStringLiteral("Clear"));
    AddItem(TrayMenu, "tmClearAll", QStringLiteral("Clear all"));
    tmMemory = AddItem(TrayMenu, "tmMemory", QStringLiteral("Memory"));
    AddItem(TrayMenu, "tmRename", QStringLiteral("Rename"));
    tmPresets = TrayMenu->addMenu(QStringLiteral("Presets"));
    tmPresets->setObjectName(QStringLiteral("tmPresets"));
    TrayMenu->addSeparator();
    QMenu* trayHelp = TrayMenu->addMenu(QStringLiteral("Help"));
    AddItem(trayHelp, "tmHelpTopics", QStringLiteral("Help topics"));
    AddItem(trayHelp, "tmAbout", QStringLiteral("About"));
    TrayMenu->addSeparator();
    AddItem(TrayMenu, "tmShow", QStringLiteral("Show"));
    AddItem(TrayMenu, "tmHide", QStringLiteral("Hide"));
    TrayMenu->addSeparator();
    QAction* trayExit = AddItem(TrayMenu, "tmExit", QStringLiteral("Exit"));
    connect(trayExit, &QAction::triggered, exit, &QAction::trigger);

    // Holds only Exit; RunDialog shows this menu from the tray icon while a dialog runs and puts
    // TrayMenu back when it ends.
    TrayMenuAlt = new QMenu(this);
    TrayMenuAlt->setObjectName(QStringLiteral("TrayMenuAlt"));
    AddItem(TrayMenuAlt, "amExit", QStringLiteral("Exit"));

    // The preset buttons' menu.
    btMenu = new QMenu(this);
    btMenu->setObjectName(QStringLiteral("btMenu"));
    pmMemory = AddItem(btMenu, "pmMemory", QStringLiteral("Memory"));
    pmClear = AddItem(btMenu, "pmClear", QStringLiteral("Clear"));
    pmClearAll = AddItem(btMenu, "pmClearAll", QStringLiteral("Clear all"));
    pmRename = AddItem(btMenu, "pmRename", QStringLiteral("Rename"));

    // Items that show a state with their check mark.
    for (const char* name : {"msAlwaysOnTop", "tsmAlwaysOnTop", "msAlarm", "tsmAlarm", "msSleep",
                             "tsmSleep", "msScripting", "tsmScripting", "msMute", "tsmMute"}) {
        findChild<QAction*>(QLatin1String(name))->setCheckable(true);
    }
    // ShowDisplayModeChecks then checks exactly the item pair of the current mode.
    for (const DisplayTemplate& mode : kDisplayTemplates) {
        for (const char* name : {mode.mainItem, mode.trayItem}) {
            findChild<QAction*>(QLatin1String(name))->setCheckable(true);
        }
    }
}

void tdMain::BuildTray() {
    // A shell from env_.trayShell is passed when one is set; otherwise the icon gets nullptr.
    TrayIcon951 = new TTrayIcon95(this, env_.trayShell ? env_.trayShell() : nullptr);
    TrayIcon951->setObjectName(QStringLiteral("TrayIcon951"));
    // TrayMenu exists only after BuildMenus, so BuildTray has to run after it.
    TrayIcon951->SetPopupMenu(TrayMenu);
    TrayIcon951->SetAutoPopup(true);
    TrayIcon951->SetHint(QStringLiteral("Veltora"));
    // In the notification area from the start, with the mute state's picture, as the window.
    TrayIcon951->SetIcon(MuteStateIcon(ShownMuted()));
    setWindowIcon(MuteStateIcon(ShownMuted()));
    TrayIcon951->SetActive(true);
}

} // namespace veltora
