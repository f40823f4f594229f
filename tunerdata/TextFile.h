#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace veltora {

// Results of the preset and script file readers.
constexpr std::uint8_t kFileRead = 0;
constexpr std::uint8_t kFileInvalid = 1;
constexpr std::uint8_t kFileUnreadable = 2;

inline const QString kReadErrorMessage = QStringLiteral("Read error or disk not ready");

// The lines of a text file without their line ends (CR LF or LF); a line end after the last
// line adds no empty line. False when the file cannot be opened or read, or is no regular file.
bool ReadTextLines(const QString& fileName, QStringList& lines);

// Writes the lines, each ended by CR LF, replacing the file; a CR or LF inside a line is
// written as a blank. When a write fails the file
// is closed and erased, so no half-written file is left behind; the result is then false.
bool WriteTextLines(const QString& fileName, const QStringList& lines);

} // namespace veltora
