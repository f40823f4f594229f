#include "tunerdata/OrganizerArchive.h"

#include "platform/IniFile.h"
#include "radiocard/FrequencyText.h"
#include "tunerdata/WholeCharacters.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <climits>
#include <unordered_map>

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

// The number of a row's key: "Row" in any letter case and a number without leading zeros, of at
// most ten digits ("Row05" is not the key of row 5); nothing for any other key, or a number
// beyond any count.
std::optional<int> RowNumber(const QString& key) {
    constexpr qsizetype kPrefix = 3;
    const qsizetype digits = key.size() - kPrefix;
    if (digits < 1 || digits > 10 || !key.startsWith(kRowKey, Qt::CaseInsensitive) ||
        key.at(kPrefix) == QChar('0')) {
        return std::nullopt;
    }
    long long n = 0;
    for (qsizetype i = kPrefix; i < key.size(); ++i) {
        const char16_t c = key.at(i).unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        n = n * 10 + (c - u'0');
    }
    return n <= INT_MAX ? std::optional<int>(static_cast<int>(n)) : std::nullopt;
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
    std::array<QString, kLeadingFields> fields;
    QStringView rest(value);
    for (QString& field : fields) {
        const qsizetype blank = rest.indexOf(QChar(' '));
        if (blank < 0) {
            return std::nullopt; // fewer than six fields
        }
        // The field as it stands in the value, not copied.
        field = QString::fromRawData(rest.data(), blank);
        rest = rest.mid(blank + 1);
    }
    const std::optional<int> kind = WholeNumber(fields[0]);
    const std::optional<int> id = WholeNumber(fields[1]);
    const std::optional<int> parentId = WholeNumber(fields[2]);
    const std::optional<double> frequency = ParseFrequencyText(fields[4]);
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
    row.Band = LetterToBand(fields[3]);
    row.Frequency = *frequency;
    row.Name = rest.toString();
    return row;
}

std::vector<tArchiveRow> PlaceableRows(const std::vector<tArchiveRow>& rows) {
    // Id to kind of the rows placed; 0 is the root.
    std::unordered_map<int, std::uint8_t> placed{{0, tFolder::kKindFolder}};
    placed.reserve(rows.size() + 1);
    std::vector<tArchiveRow> result;
    result.reserve(rows.size());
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
    // costs nothing. Each number is read once, by the first of its keys (as a read by any
    // spelling of it finds), in the order of the numbers.
    std::vector<std::pair<int, QString>> keys;
    for (const QString& key : ini.Keys(kArchiveSection)) {
        if (const std::optional<int> n = RowNumber(key); n && *n <= count) {
            keys.emplace_back(*n, key);
        }
    }
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<tArchiveRow> rows;
    rows.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && keys[i].first == keys[i - 1].first) {
            continue;
        }
        const QString value = ini.ReadString(kArchiveSection, keys[i].second, {});
        if (std::optional<tArchiveRow> row = ParseArchiveRow(value)) {
            rows.push_back(std::move(*row));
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
