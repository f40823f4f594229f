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

// Far more than any presets or script file holds: a larger file is not read into memory.
constexpr qint64 kMaxTextFileBytes = 4 * 1024 * 1024;

// The bytes of a regular file of at most kMaxTextFileBytes, held in room for what the file
// holds, once RecoverFile has put back the old content of a save of it that was cut short;
// false as for ReadTextLines.
bool ReadTextFileBytes(const QString& fileName, QByteArray& bytes);

// The lines of a text file by the text rule of DecodeText (UTF-8, a line that is not UTF-8 in
// Windows-1252) without their line ends (CR LF or LF); a line end after the last line adds no
// empty line, and a CR inside a line reads as a blank, as the writer puts it.
// False when the file cannot be opened or read, is no regular file, or is larger than
// kMaxTextFileBytes.
bool ReadTextLines(const QString& fileName, QStringList& lines);

// Writes the lines, each ended by CR LF, in place of the file through StoreFile; a CR or LF
// inside a line is written as a blank. A file that came in Windows-1252 is written back in it
// while every character fits, anything else in UTF-8. False when the file could not be stored:
// the old file is then as it was.
bool WriteTextLines(const QString& fileName, const QStringList& lines);

} // namespace veltora
