#pragma once

#include "tunerdata/Script.h"
#include "tunerdata/TextFile.h"
#include "tunerdata/TunerTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

namespace veltora {

inline const QString kScriptCorruptMessage = QStringLiteral("The script files is corrupt");
inline const QString kScriptWriteErrorMessage = QStringLiteral("Script write error");
inline const QString kScriptUnreadableMessage =
    QStringLiteral("This script cannot be saved: it needs an action, each within its limits");

// The file's lines: ";" and the trimmed title, then one line per action in list order.
// presets tells whether a "Preset" action's preset is on AM (written mono).
QStringList ScriptFileLines(const tScript& script, const tFavorites& presets);

// A script the reader would refuse (no action, a value beyond its field's limits) is not
// written, and a write that fails leaves the old file as it was: either way the result is false
// and the message to show is left in errorMessage.
bool SaveScriptFile(const QString& fileName, const tScript& script, const tFavorites& presets,
                    QString* errorMessage = nullptr);

// A script file holds a title line and at least one action, blank lines between them. The
// actions may stand in any order of time (00:00 allowed); a loaded script has them in rising
// time, one per minute. What the script editor writes keeps its own stricter rule.
bool ValidateScriptLines(const QStringList& lines);

// kFileRead: script is a new script with the file's title and actions; kFileInvalid or
// kFileUnreadable: script is null.
std::uint8_t LoadScriptFile(const QString& fileName, std::unique_ptr<tScript>& script);

} // namespace veltora
