#include "tunerdata/OrganizerArchive.h"

#include "platform/IniFile.h"
#include "radiocard/FrequencyText.h"
#include "tunerdata/WholeCharacters.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <map>
#include <set>

namespace veltora {

namespace {

constexpr int kLeadingFields = 5; // kind, id, parent id, letter, frequency; the name follows

const QString kRowsKey = QStringLiteral("Rows");
const QString kRowKey = QStringLiteral("Row");

std::optional<int> WholeNumber(const QString& text) {
    if (!IsNumberInRange(text, INT_MIN, INT_MAX)) {
        return std::nullopt;
    }
    return text.toInt();
}

// A missing file is no error; anything else that cannot be opened for reading, or that is no
// plain file (a folder, a device or a pipe, which could block the reader), is.
ArchiveState StateOf(const QString& fileName) {
    const QFileInfo info(fileName);
    if (!info.exists()) {
        return ArchiveState::Missing;
    }
    if (!info.isFile()) {
        return ArchiveState::Unreadable;
    }
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? ArchiveState::Read : ArchiveState::Unreadable;
}

QString OneLine(QString text) {
    return text.replace(QChar('\r'), QChar(' ')).replace(QChar('\n'), QChar(' '));
}

// Blanks as the tuner trims them (codes up to 32) and as the INI reader does (Unicode blanks).
bool IsBlank(QChar c) {
    return c.unicode() <= 32 || c.isSpace();
}

QString TrimBlanks(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && IsBlank(text.at(end - 1))) {
        --end;
    }
    return text.mid(begin, end - begin);
}

// What the reader takes back of a name written in room units: the INI file writes a line break
// as a blank, trims the Unicode blanks at the line's end and cuts the value at its limit.
QString FittedName(const QString& name, int room) {
    QString text = LeftWholeCharacters(OneLine(name), room);
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) {
        --end;
    }
    return text.left(end);
}

} // namespace

QString ArchiveNameOf(const QString& text) {
    // Only what the file's UTF-8 holds: a lone surrogate would come back as another character.
    const QString name = OneLine(QString::fromUtf8(text.toUtf8()));
    return TrimBlanks(LeftWholeCharacters(TrimBlanks(name), kArchiveNameMax));
}

QString ArchiveRowText(const tArchiveRow& row) {
    const bool station = row.Kind == tFolder::kKindStation;
    const QString letter = station ? BandLetter(row.Band) : QStringLiteral("X");
    const QString fields = QStringLiteral("%1 %2 %3 %4 %5 ")
                               .arg(row.Kind)
                               .arg(row.Id)
                               .arg(row.ParentId)
                               .arg(letter, FrequencyText(station ? row.Frequency : 0.0));
    return fields +
           FittedName(row.Name, IniFile::kMaxValueLength - static_cast<int>(fields.size()));
}

std::optional<tArchiveRow> ParseArchiveRow(const QString& value) {
    QStringList fields;
    QString rest = value;
    for (int i = 0; i < kLeadingFields; ++i) {
        const qsizetype blank = rest.indexOf(QChar(' '));
        if (blank < 0) {
            return std::nullopt; // fewer than six fields
        }
        fields << rest.left(blank);
        rest.remove(0, blank + 1);
    }
    const std::optional<int> kind = WholeNumber(fields.at(0));
    const std::optional<int> id = WholeNumber(fields.at(1));
    const std::optional<int> parentId = WholeNumber(fields.at(2));
    const std::optional<double> frequency = ParseFrequencyText(fields.at(4));
    if (!kind || !id || !parentId || !frequency) {
        return std::nullopt;
    }
    if ((*kind != tFolder::kKindFolder && *kind != tFolder::kKindStation) || *id <= 0) {
        return std::nullopt;
    }
    tArchiveRow row;
    row.Kind = static_cast<std::uint8_t>(*kind);
    row.Id = *id;
    row.ParentId = *parentId;
    row.Band = LetterToBand(fields.at(3));
    row.Frequency = *frequency;
    row.Name = rest;
    return row;
}

std::vector<tArchiveRow> PlaceableRows(const std::vector<tArchiveRow>& rows) {
    std::map<int, std::uint8_t> placed{{0, tFolder::kKindFolder}}; // id -> kind; 0 is the root
    std::vector<tArchiveRow> result;
    for (const tArchiveRow& row : rows) {
        const auto parent = placed.find(row.ParentId);
        if (parent == placed.end() || parent->second != tFolder::kKindFolder ||
            placed.contains(row.Id)) {
            continue;
        }
        placed.emplace(row.Id, row.Kind);
        result.push_back(row);
    }
    return result;
}

tArchive ReadOrganizerArchive(const QString& fileName) {
    tArchive archive;
    archive.State = StateOf(fileName);
    if (archive.State != ArchiveState::Read) {
        return archive;
    }
    const IniFile ini(fileName);
    const int count = ini.ReadInteger(kArchiveSection, kRowsKey, 0);
    if (count <= 0) {
        return archive;
    }
    // The keys that are there, rather than every number up to Rows: a damaged count of millions
    // costs nothing. "Row05" is not the key of row 5.
    static const QRegularExpression rowKey(QStringLiteral("^row([1-9][0-9]{0,9})$"),
                                           QRegularExpression::CaseInsensitiveOption);
    std::set<int> numbers;
    for (const QString& key : ini.Keys(kArchiveSection)) {
        const QRegularExpressionMatch match = rowKey.match(key);
        bool ok = false;
        const long long n = match.hasMatch() ? match.captured(1).toLongLong(&ok) : 0;
        if (ok && n <= count) {
            numbers.insert(static_cast<int>(n));
        }
    }
    std::vector<tArchiveRow> rows;
    for (const int n : numbers) {
        const QString value = ini.ReadString(kArchiveSection, kRowKey + QString::number(n), {});
        if (const std::optional<tArchiveRow> row = ParseArchiveRow(value)) {
            rows.push_back(*row);
        }
    }
    archive.Rows = PlaceableRows(rows);
    return archive;
}

bool WriteOrganizerArchive(const QString& fileName, const std::vector<tArchiveRow>& rows,
                           QString* errorMessage) {
    const auto refuse = [&] {
        if (errorMessage) {
            *errorMessage = QStringLiteral("Unable to write to %1").arg(fileName);
        }
        return false;
    };
    // A folder or a device in the archive's place is not replaced, nor read.
    const QFileInfo info(fileName);
    if (info.exists() && !info.isFile()) {
        return refuse();
    }
    // Every row must read back, and in its place: the reader skips a row without a name and
    // one whose parent comes after it.
    QStringList texts;
    for (const tArchiveRow& row : rows) {
        texts << ArchiveRowText(row);
        const std::optional<tArchiveRow> back = ParseArchiveRow(texts.back());
        if (!back || back->Name.isEmpty()) {
            return refuse();
        }
    }
    if (PlaceableRows(rows).size() != rows.size()) {
        return refuse();
    }
    IniFile ini(fileName);
    ini.EraseSection(kArchiveSection);
    ini.WriteInteger(kArchiveSection, kRowsKey, static_cast<int>(rows.size()));
    int n = 0;
    for (const QString& text : texts) {
        ini.WriteString(kArchiveSection, kRowKey + QString::number(++n), text);
    }
    try {
        ini.UpdateFile();
    } catch (const EIniFileException& e) {
        if (errorMessage) {
            *errorMessage = e.Message();
        }
        return false;
    }
    return true;
}

} // namespace veltora
