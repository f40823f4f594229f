#include "tunerdata/OrganizerArchive.h"

#include "platform/IniFile.h"
#include "platform/TextCoding.h"
#include "radiocard/FrequencyText.h"
#include "tunerdata/WholeCharacters.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <unordered_map>
#include <utility>

namespace veltora {

namespace {

constexpr int kLeadingFields = 5; // kind, id, parent id, letter, frequency; the name follows

const QString kRowsKey = QStringLiteral("Rows");
const QString kRowKey = QStringLiteral("Row");
constexpr qsizetype kFrequencyTextSize = 7; // "000.000"

std::optional<int> WholeNumber(const QString& text) {
    // Up to nine digits, as every row the dialog writes has them, are a number at once.
    constexpr qsizetype kShortDigits = 9;
    if (!text.isEmpty() && text.size() <= kShortDigits) {
        int value = 0;
        qsizetype i = 0;
        for (; i < text.size() && text.at(i) >= QChar('0') && text.at(i) <= QChar('9'); ++i) {
            value = value * 10 + (text.at(i).unicode() - u'0');
        }
        if (i == text.size()) {
            return value;
        }
    }
    if (!IsNumberInRange(text, INT_MIN, INT_MAX)) {
        return std::nullopt;
    }
    return text.toInt();
}

// The frequency field: "000.000" with the point or the comma, as every row the dialog writes
// has it, read at once; any other form by the rule of the frequency texts.
std::optional<double> FrequencyField(const QString& text) {
    constexpr qsizetype kPoint = 3;
    char ascii[kFrequencyTextSize] = {};
    bool plain = text.size() == kFrequencyTextSize;
    for (qsizetype i = 0; plain && i < kFrequencyTextSize; ++i) {
        const QChar c = text.at(i);
        if (i == kPoint) {
            plain = c == QChar('.') || c == QChar(',');
            ascii[i] = '.';
        } else {
            plain = c >= QChar('0') && c <= QChar('9');
            ascii[i] = static_cast<char>(c.unicode());
        }
    }
    double value = 0;
    if (plain && std::from_chars(ascii, ascii + kFrequencyTextSize, value).ec == std::errc()) {
        return value;
    }
    return ParseFrequencyText(text);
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

// Which of the rows fit into the tree, in their order.
std::vector<bool> Placeable(const std::vector<tArchiveRow>& rows) {
    // Id to kind of the rows placed; 0 is the root.
    std::unordered_map<int, std::uint8_t> placed{{0, tFolder::kKindFolder}};
    placed.reserve(rows.size() + 1);
    std::vector<bool> fits(rows.size(), false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto parent = placed.find(rows[i].ParentId);
        fits[i] = parent != placed.end() && parent->second == tFolder::kKindFolder &&
                  placed.emplace(rows[i].Id, rows[i].Kind).second;
    }
    return fits;
}

} // namespace

QString ArchiveNameOf(const QString& text) {
    // Only what the file's UTF-8 holds: a lone surrogate would come back as another character.
    const QString name = OneLine(QString::fromUtf8(text.toUtf8()));
    return TrimBlanks(LeftWholeCharacters(TrimBlanks(name), kArchiveNameMax));
}

QString ArchiveRowText(const tArchiveRow& row) {
    const bool station = row.Kind == tFolder::kKindStation;
    QString fields;
    fields.reserve(40);
    const QChar blank(' ');
    fields.append(QString::number(row.Kind)).append(blank);
    fields.append(QString::number(row.Id)).append(blank);
    fields.append(QString::number(row.ParentId)).append(blank);
    fields.append(station ? BandLetter(row.Band) : QStringLiteral("X")).append(blank);
    fields.append(FrequencyText(station ? row.Frequency : 0.0)).append(blank);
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
    const std::optional<double> frequency = FrequencyField(fields[4]);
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

std::vector<tArchiveRow> PlaceableRows(std::vector<tArchiveRow> rows) {
    const std::vector<bool> fits = Placeable(rows);
    std::vector<tArchiveRow> result;
    result.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (fits[i]) {
            result.push_back(std::move(rows[i]));
        }
    }
    return result;
}

tArchive ReadOrganizerArchive(const QString& fileName) {
    tArchive archive;
    archive.State = StateOf(fileName);
    if (archive.State != ArchiveState::Read) {
        return archive;
    }
    // The section read once, whole: "Rows" as ReadInteger takes it (its first entry, 0 when it
    // does not convert), and the keys of rows that are there, rather than every number up to
    // Rows, so that a damaged count of millions costs nothing. Each number is read once, the
    // first of its keys as a read of it finds it, in the order of the numbers.
    const QString rowsKey = FoldCase(kRowsKey);
    std::optional<int> count;
    std::vector<std::pair<int, QString>> entries;
    for (auto& [key, value] : IniFile(fileName).Entries(kArchiveSection)) {
        if (!count && key.size() == rowsKey.size() && FoldCase(key) == rowsKey) {
            int rows = 0;
            count = IniFile::ParseInteger(value, rows) ? rows : 0;
        } else if (const std::optional<int> n = RowNumber(key)) {
            entries.emplace_back(*n, std::move(value));
        }
    }
    if (count.value_or(0) <= 0) {
        return archive;
    }
    std::erase_if(entries, [&count](const auto& entry) { return entry.first > *count; });
    const auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(entries.begin(), entries.end(), byNumber)) {
        std::stable_sort(entries.begin(), entries.end(), byNumber);
    }
    std::vector<tArchiveRow> rows;
    rows.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0 && entries[i].first == entries[i - 1].first) {
            continue;
        }
        if (std::optional<tArchiveRow> row = ParseArchiveRow(entries[i].second)) {
            rows.push_back(std::move(*row));
        }
    }
    archive.Rows = PlaceableRows(std::move(rows));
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
    if (const std::vector<bool> fits = Placeable(rows);
        std::find(fits.begin(), fits.end(), false) != fits.end()) {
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
