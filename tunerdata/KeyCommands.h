#pragma once

#include <QChar>
#include <QString>
#include <optional>

namespace veltora {

// The keyboard commands in key-string order: position p (1..39) belongs to ordinal p - 1.
enum TKeyCommand : int {
    cmVolumeUp = 0,
    cmVolumeDown,
    cmVolumeTo0,
    cmMixer,
    cmMuteOnOff,
    cmDecFreq,
    cmIncFreq,
    cmDecStep,
    cmIncStep,
    cmSleepOnOff,
    cmAlarmOnOff,
    cmScanLeft,
    cmScanRight,
    cmStopScan,
    cmEditFavs,
    cmSetup,
    cmOrganize,
    cmProgr,
    cmExit,
    cmJump,
    cmOnTop,
    cmMinimal,
    cmMinimalTuner,
    cmMinimalFavs,
    cmStereo,
    cmComplete,
    cmClear,
    cmClearAll,
    cmMemory,
    cmRename,
    cmHelp,
    cmAbout,
    cmReserved, // position 33 holds a key but runs nothing
    cmLoadScript,
    cmLoadPresets,
    cmMinimalVolBtn,
    cmMinimalVolBtnPre,
    cmScanner,
    cmSignalStrenght,
};

constexpr int kKeyCommandCount = 39;
constexpr int kReservedKeyPos = 33;

QString DefaultKeyCommands();

// The command's name ("cmVolumeUp"), also the name of its key list; empty for the reserved one.
QString KeyCommandName(TKeyCommand command);
// Letter case does not matter; empty for any text that names no command.
std::optional<TKeyCommand> KeyCommandByName(const QString& name);
int KeyCommandPos(TKeyCommand command);
// Empty for position 33 and for anything outside 1..39.
std::optional<TKeyCommand> KeyCommandAtPos(int pos);

// First 1-based position of ch in keys other than pos; 0 when there is none.
int KeyCharUsedElsewhere(QChar ch, const QString& keys, int pos);
bool HasDuplicateKeys(const QString& keys);

// The stored key string when it is usable (39 characters, none twice, no line break), else the
// defaults.
QString ValidKeyCommandsOrDefault(const QString& stored);

// The command a typed character runs: upper-cased, its first position in keys.
std::optional<TKeyCommand> KeyCommandForChar(QChar typed, const QString& keys);

} // namespace veltora
