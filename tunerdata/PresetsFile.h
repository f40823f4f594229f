#pragma once

#include "tunerdata/TextFile.h"
#include "tunerdata/TunerTypes.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace veltora {

inline const QString kPresetsCorruptMessage = QStringLiteral("The presets files is corrupt");
inline const QString kPresetsWriteErrorMessage = QStringLiteral("Presets write error");
inline const QString kPresetsEmptyMessage = QStringLiteral("There are no presets to save");
inline const QString kPresetsUnreadableMessage =
    QStringLiteral("These presets cannot be saved: a frequency is missing, out of range or used "
                   "twice");

// One line of a presets file: number, frequency text, band and the name padded to 40.
QString PresetsFileLine(int n, const tFavorite& preset);

// Why a file of the table's used presets would not read back (no preset at all, a frequency
// text 000.000, one the field cannot hold, two alike); empty when it would.
QString PresetsFileRefusal(const tFavorites& table);

// Writes every used preset 1..100 in rising order. A table the reader would refuse is not
// written, and a write that fails leaves the old file as it was: either way the result is false
// and the message to show is left in errorMessage.
bool SavePresetsFile(const QString& fileName, const tFavorites& table,
                     QString* errorMessage = nullptr);

// kFileRead: table is replaced by the file's presets; kFileInvalid or kFileUnreadable:
// table is left as it was.
std::uint8_t LoadPresetsFile(const QString& fileName, tFavorites& table);

// The line checks of the reader; fills table (which the caller has emptied) and stops at the
// first line that fails or after 100 lines.
bool ParsePresetsLines(const QStringList& lines, tFavorites& table);

// A preset at f reads back from a presets file: its text fits the field and is not 000.000,
// the frequency of every empty entry.
bool PresetFrequencyWritable(double f);

// Some entry 1..100 other than n has the same frequency text as f, used or not.
bool PresetFrequencyUsed(int n, double f, const tFavorites& table);

} // namespace veltora
