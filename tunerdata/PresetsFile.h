#pragma once

#include "tunerdata/TextFile.h"
#include "tunerdata/TunerTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace veltora {

inline const QString kPresetsCorruptMessage = QStringLiteral("The presets files is corrupt");
inline const QString kPresetsWriteErrorMessage = QStringLiteral("Presets write error");

// One line of a presets file: number, frequency text, band and the name padded to 40.
QString PresetsFileLine(int n, const tFavorite& preset);

// Writes every used preset 1..100 in rising order. On failure the file is erased and the
// message to show is left in errorMessage.
bool SavePresetsFile(const QString& fileName, const tFavorites& table,
                     QString* errorMessage = nullptr);

// kFileRead: table is replaced by the file's presets; kFileInvalid or kFileUnreadable:
// table is left as it was.
std::uint8_t LoadPresetsFile(const QString& fileName, tFavorites& table);

// The line checks of the reader; fills table (which the caller has emptied) and stops at the
// first line that fails or after 100 lines.
bool ParsePresetsLines(const QStringList& lines, tFavorites& table);

// Some entry 1..100 other than n has the same frequency text as f, used or not.
bool PresetFrequencyUsed(int n, double f, const tFavorites& table);

} // namespace veltora
