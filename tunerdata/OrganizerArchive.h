#pragma once

#include "platform/IniFile.h"
#include "radiocard/CardModels.h"
#include "tunerdata/TunerTypes.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace veltora {

// The station organiser's archive: an INI file beside the program whose section "Archive"
// holds "Rows" and the keys "Row1".."RowN", one node of the tree each, a parent always before
// its children. A row is six fields separated by one blank: kind (1 folder, 2 station), id,
// parent id (0 = the root), band letter ("X" for a folder), frequency "000.000" with the
// user's decimal separator, and the name, which is everything after the fifth blank.
inline const QString kArchiveFileName = QStringLiteral("Veltora.db");
inline const QString kArchiveSection = QStringLiteral("Archive");

// One node as a row of the archive. The root (id 0) is never a row.
struct tArchiveRow {
    std::uint8_t Kind = tFolder::kKindFolder;
    int Id = 0;
    int ParentId = 0;
    tBand Band = bFM; // stations only
    double Frequency = 0;
    QString Name;
};

// The longest name that every row keeps, whatever its ids and frequency: the INI value limit
// less the widest fields before the name (kind, two ids of ten digits, letter, "000.000" and
// the five blanks).
constexpr int kArchiveNameMax = IniFile::kMaxValueLength - (1 + 10 + 10 + 1 + 7 + 5);

// A name as the dialog takes it, so that the archive reads it back as it stands: line breaks
// become blanks, blanks (codes up to 32 and the Unicode blanks) go at both ends, and it is cut
// to kArchiveNameMax units between whole characters. Empty when nothing is left.
QString ArchiveNameOf(const QString& text);

// The row's value as the archive stores it. The name is kept as the reader would read it back:
// within the value limit, cut between whole characters, line breaks as blanks, no blank at its
// end.
QString ArchiveRowText(const tArchiveRow& row);

// A row value read back; empty for a row that cannot be read: fewer than six fields, a kind,
// id or parent id that is not a whole number, a frequency that is not a number, a kind other
// than 1 or 2, or an id of 0 or below. The frequency reads with the point, the comma or the
// user's separator, so an archive written in one locale loads in another.
std::optional<tArchiveRow> ParseArchiveRow(const QString& value);

// The rows that fit into the tree, in their order: each one's parent (0 = the root) is a folder
// placed before it and its id is not taken yet. A row that does not fit is left out, and with
// it every row below it.
std::vector<tArchiveRow> PlaceableRows(std::vector<tArchiveRow> rows);

enum class ArchiveState {
    Read,      // the file was read (it may hold no rows)
    Missing,   // there is no file: the tree is the root alone
    Unreadable // a file is there but cannot be read (no right to read it, or not a plain file)
};

struct tArchive {
    ArchiveState State = ArchiveState::Missing;
    std::vector<tArchiveRow> Rows; // placeable, in the file's row order
};

// Reads the rows 1..Rows that fit into the tree.
tArchive ReadOrganizerArchive(const QString& fileName);

// Replaces the file's "Archive" section with the rows, numbered 1.. in the given order; other
// sections stay. The file is written whole through a temporary file beside it, so a refused
// write leaves the old archive as it was: false, with the message to show. Rows the reader
// would not take back (a row without a name, one before its parent) are refused the same way,
// and nothing is written.
bool WriteOrganizerArchive(const QString& fileName, const std::vector<tArchiveRow>& rows,
                           QString* errorMessage = nullptr);

} // namespace veltora
