// The settings dialog's Keys page: one key list per keyboard command, no key twice.
#include "dialogs/Setup.h"

#include "dialogs/SetupControls.h"
#include "tunerdata/KeyCommands.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QSignalBlocker>

namespace veltora {

using namespace setup;

namespace {

constexpr QRgb kNavy = 0x000080;
constexpr QRgb kMaroon = 0x800000;
constexpr QRgb kPurple = 0x800080;
constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kRed = 0xFF0000;

// One command's label on the Keys page. The colour tints the caption by command group.
struct KeyRow {
    TKeyCommand command;
    const char* caption;
    QRgb colour; // by group: tuning, volume, display and settings, stations, help
};

// Ten rows per column, each 20 pixels high, with a 35-pixel key list beside every label.
constexpr int kRowsPerColumn = 10;
constexpr int kListWidth = 35;
constexpr int kRowHeight = 20;

// Column by column, top to bottom; the tab order runs the same way.
constexpr KeyRow kKeyRows[] = {
    {cmJump, "Quick jump", kNavy},
    {cmDecFreq, "Tune left", kNavy},
    {cmIncFreq, "Tune right", kNavy},
    {cmDecStep, "Step -", kNavy},
    {cmIncStep, "Step +", kNavy},
    {cmScanLeft, "Scan left", kNavy},
    {cmScanRight, "Scan right", kNavy},
    {cmStopScan, "Stop scan", kNavy},
    {cmSleepOnOff, "Sleep", kNavy},
    {cmAlarmOnOff, "Alarm", kNavy},

    {cmProgr, "Scripting", kNavy},
    {cmStereo, "Stereo", kNavy},
    {cmVolumeUp, "Volume up", kMaroon},
    {cmVolumeDown, "Volume down", kMaroon},
    {cmMuteOnOff, "Mute on/off", kMaroon},
    {cmVolumeTo0, "Volume reset", kMaroon},
    {cmMixer, "Mixer", kMaroon},
    {cmSetup, "Settings", kPurple},
    {cmSignalStrenght, "Signal strenght", kPurple},
    {cmOnTop, "Always on top", kPurple},

    {cmComplete, "Complete disp.", kPurple},
    {cmMinimal, "Minimal", kPurple},
    {cmMinimalTuner, "Min+tuner", kPurple},
    {cmMinimalFavs, "Min+presets", kPurple},
    {cmMinimalVolBtn, "Min+vol+btn", kPurple},
    {cmMinimalVolBtnPre, "Min+vol+btn+pre", kPurple},
    {cmOrganize, "Organize", kBlue},
    {cmScanner, "Scanner", kBlue},
    {cmEditFavs, "Edit presets", kBlue},
    {cmClear, "Clear", kBlue},

    {cmClearAll, "Clear all", kBlue},
    {cmMemory, "Memory", kBlue},
    {cmRename, "Rename", kBlue},
    {cmHelp, "Help topics", kRed},
    {cmAbout, "About", kRed},
    {cmLoadScript, "Load script", kBlue},
    {cmLoadPresets, "Load presets", kBlue},
    {cmExit, "Exit", kBlue},
};

} // namespace

// Every printable ASCII character from space to tilde except the lowercase letters: 95 less 26, so
// 69 keys, in code order.
QString tdSetup::SelectableKeys() {
    QString keys;
    for (char c = 32; c <= 126; ++c) {
        if (c < 'a' || c > 'z') {
            keys += QLatin1Char(c);
        }
    }
    return keys;
}

void tdSetup::MakeKeysPage() {
    // Narrow letters: forty labels and their lists share one page.
    QFont font = DialogFont();
    font.setStretch(QFont::Condensed);
    const QFontMetrics metrics(font);
    // Columns needed for the table, rounded up: 38 rows give 4 columns, the last holding 8 rows.
    constexpr int kColumns = (std::size(kKeyRows) + kRowsPerColumn - 1) / kRowsPerColumn;
    int left = 6;
    for (int column = 0; column < kColumns; ++column) {
        // Each column's labels are as wide as its widest caption plus 4 pixels, measured in the
        // condensed font, and the lists sit right after them.
        int labelWidth = 0;
        for (int r = column * kRowsPerColumn;
             r < std::min<int>((column + 1) * kRowsPerColumn, std::size(kKeyRows)); ++r) {
            labelWidth = std::max(
                labelWidth, metrics.horizontalAdvance(QString::fromLatin1(kKeyRows[r].caption)));
        }
        labelWidth += 4;
        for (int r = column * kRowsPerColumn;
             r < std::min<int>((column + 1) * kRowsPerColumn, std::size(kKeyRows)); ++r) {
            const KeyRow& row = kKeyRows[r];
            // A row's top depends only on its place in its column. The 13th row is the third in
            // column two, at 6 + 2 * 20 = 46.
            const int top = 6 + (r % kRowsPerColumn) * kRowHeight;
            const QString name = KeyCommandName(row.command);
            QLabel* label = MakeLabel(sKeys, ("L" + name).toLatin1().constData(),
                                      QString::fromLatin1(row.caption),
                                      {left, top, labelWidth, kRowHeight - 2});
            label->setFont(font);
            SetTextColor(label, QColor::fromRgb(row.colour));
            auto* list = Named(new QComboBox(sKeys), name.toLatin1().constData(),
                               {left + labelWidth, top, kListWidth, kRowHeight - 1});
            label->setBuddy(list);
            // Lists are stored by command value. ShowKeys and BuildKeysPage skip any entry that is
            // null.
            KeyLists[static_cast<std::size_t>(row.command)] = list;
            // activated fires only on a user's choice, not on setCurrentIndex.
            connect(list, &QComboBox::activated, this, [this, list] { CmdChange(list); });
        }
        left += labelWidth + kListWidth + 6;
    }
    btDefault = Named(new QPushButton(QStringLiteral("Reset to default"), sKeys), "btDefault",
                      {337, 6 + 8 * kRowHeight + 12, 114, 24});
    connect(btDefault, &QPushButton::clicked, this, &tdSetup::btDefaultClick);
}

void tdSetup::ShowKeys() {
    for (int i = 0; i < kKeyCommandCount; ++i) {
        QComboBox* list = KeyLists[static_cast<std::size_t>(i)];
        if (list != nullptr) {
            const QSignalBlocker blocker(list);
            // A key missing from KeyList would give index -1 and an empty list. BuildKeysPage
            // keeps that from happening.
            list->setCurrentIndex(KeyList.indexOf(KeyboardCommands.at(i)));
        }
    }
}

void tdSetup::BuildKeysPage(const QString& keyboardCommands) {
    KeyList = SelectableKeys();
    KeyboardCommands = ValidKeyCommandsOrDefault(keyboardCommands);
    // A key that no list offers could be shown by none: the whole string is refused, as a
    // damaged one is when it is read.
    for (QChar key : KeyboardCommands) {
        // Lowercase letters are not offered, so a stored string holding one, such as 'q', is
        // replaced whole by the default.
        if (!KeyList.contains(key)) {
            KeyboardCommands = DefaultKeyCommands();
            break;
        }
    }
    for (QComboBox* list : KeyLists) {
        if (list != nullptr) {
            const QSignalBlocker blocker(list);
            // Every list offers the same keys in KeyList order, so a list index and a KeyList
            // index name the same key.
            for (QChar key : KeyList) {
                list->addItem(QString(key));
            }
        }
    }
    ShowKeys();
}

void tdSetup::CmdChange(QComboBox* sender) {
    const std::optional<TKeyCommand> command = KeyCommandByName(sender->objectName());
    if (!command || sender->currentIndex() < 0) {
        return;
    }
    // KeyCommandPos is one-based, hence pos - 1 as the index into the string.
    const int pos = KeyCommandPos(*command);
    const QChar key = KeyList.at(sender->currentIndex());
    if (KeyCharUsedElsewhere(key, KeyboardCommands, pos) != 0) {
        // Taken by another command: the list goes back to its own key, without a word.
        const QSignalBlocker blocker(sender);
        sender->setCurrentIndex(KeyList.indexOf(KeyboardCommands.at(pos - 1)));
        return;
    }
    KeyboardCommands[pos - 1] = key;
}

// Resets every command to its default key and redraws all the lists.
void tdSetup::btDefaultClick() {
    KeyboardCommands = DefaultKeyCommands();
    ShowKeys();
}

} // namespace veltora
