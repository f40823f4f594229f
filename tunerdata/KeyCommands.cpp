/*
 * Keeps one default key and one name per keyboard command, in TKeyCommand order, and converts
 * between commands, names, 1-based positions and typed characters. A key string holds one
 * character per table entry, so the character at position pos belongs to command pos - 1. A stored
 * string of the wrong length, with a repeated character or with a line break is replaced by the
 * defaults.
 */
#include "tunerdata/KeyCommands.h"

#include <QSet>
#include <array>

namespace veltora {

namespace {

struct KeyCommandInfo {
    const char* name;
    char defaultKey;
};

// Entry i is TKeyCommand i, since KeyCommandName indexes by the command's value; the unnamed entry
// still takes a place and a character in the key string.
constexpr std::array<KeyCommandInfo, kKeyCommandCount> kCommands = {{
    {"cmVolumeUp", 'U'},
    {"cmVolumeDown", 'D'},
    {"cmVolumeTo0", '0'},
    {"cmMixer", 'X'},
    {"cmMuteOnOff", 'M'},
    {"cmDecFreq", '-'},
    {"cmIncFreq", '+'},
    {"cmDecStep", ','},
    {"cmIncStep", '.'},
    {"cmSleepOnOff", 'S'},
    {"cmAlarmOnOff", 'A'},
    {"cmScanLeft", '<'},
    {"cmScanRight", '>'},
    {"cmStopScan", '!'},
    {"cmEditFavs", 'E'},
    {"cmSetup", 'I'},
    {"cmOrganize", 'O'},
    {"cmProgr", 'P'},
    {"cmExit", 'Q'},
    {"cmJump", 'J'},
    {"cmOnTop", 'T'},
    {"cmMinimal", '1'},
    {"cmMinimalTuner", '2'},
    {"cmMinimalFavs", '3'},
    {"cmStereo", 'Z'},
    {"cmComplete", 'C'},
    {"cmClear", 'R'},
    {"cmClearAll", 'L'},
    {"cmMemory", 'Y'},
    {"cmRename", 'K'},
    {"cmHelp", 'H'},
    {"cmAbout", '6'},
    {"", '7'},
    {"cmLoadScript", '8'},
    {"cmLoadPresets", '9'},
    {"cmMinimalVolBtn", '4'},
    {"cmMinimalVolBtnPre", '5'},
    {"cmScanner", 'B'},
    {"cmSignalStrenght", 'F'},
}};

} // namespace

QString DefaultKeyCommands() {
    QString keys;
    keys.reserve(kKeyCommandCount);
    for (const KeyCommandInfo& info : kCommands) {
        keys += QChar::fromLatin1(info.defaultKey);
    }
    return keys;
}

QString KeyCommandName(TKeyCommand command) {
    const int i = static_cast<int>(command);
    if (i < 0 || i >= kKeyCommandCount) {
        return QString();
    }
    return QString::fromLatin1(kCommands[static_cast<std::size_t>(i)].name);
}

// Compares upper-cased, so "cmmuteonoff" finds cmMuteOnOff; the unnamed entry never matches.
std::optional<TKeyCommand> KeyCommandByName(const QString& name) {
    const QString wanted = name.toUpper();
    for (int i = 0; i < kKeyCommandCount; ++i) {
        const QString own = QString::fromLatin1(kCommands[static_cast<std::size_t>(i)].name);
        if (!own.isEmpty() && own.toUpper() == wanted) {
            return static_cast<TKeyCommand>(i);
        }
    }
    return std::nullopt;
}

int KeyCommandPos(TKeyCommand command) {
    return static_cast<int>(command) + 1;
}

std::optional<TKeyCommand> KeyCommandAtPos(int pos) {
    if (pos < 1 || pos > kKeyCommandCount || pos == kReservedKeyPos) {
        return std::nullopt;
    }
    return static_cast<TKeyCommand>(pos - 1);
}

// Gives the 1-based position of another place holding ch, or 0; pos itself is skipped, so keeping
// a command's own key is no clash. With keys "UD0": 'D' at pos 2 gives 0, at pos 1 gives 2.
int KeyCharUsedElsewhere(QChar ch, const QString& keys, int pos) {
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (keys.at(i) == ch && i + 1 != pos) {
            return static_cast<int>(i + 1);
        }
    }
    return 0;
}

// Case-sensitive: 'a' and 'A' count as different keys.
bool HasDuplicateKeys(const QString& keys) {
    QSet<QChar> seen;
    for (QChar c : keys) {
        if (seen.contains(c)) {
            return true;
        }
        seen.insert(c);
    }
    return false;
}

QString ValidKeyCommandsOrDefault(const QString& stored) {
    // The configuration file cannot hold a line break: it would come back as a blank.
    const bool lineBreak = stored.contains(QChar('\r')) || stored.contains(QChar('\n'));
    if (stored.size() != kKeyCommandCount || HasDuplicateKeys(stored) || lineBreak) {
        return DefaultKeyCommands();
    }
    return stored;
}

// Example: '+' at index 6 gives position 7, so command 6; the reserved position yields nothing.
std::optional<TKeyCommand> KeyCommandForChar(QChar typed, const QString& keys) {
    const qsizetype index = keys.indexOf(typed.toUpper());
    if (index < 0) {
        return std::nullopt;
    }
    return KeyCommandAtPos(static_cast<int>(index) + 1);
}

} // namespace veltora
