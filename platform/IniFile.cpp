/*
 * Reads the file once, at construction, into the lines before the first section and a list of
 * sections. Each section holds its lines in file order, and lines that are not entries keep their
 * raw text. Sections are found through a hash of case-folded names; keys are found by walking the
 * section or, in a long section, through an index built at the first look-up. Writes change only
 * the object: ToBytes rebuilds the whole text and UpdateFile hands it to StoreFile. The two test
 * switches are combined into one store fault function.
 */
#include "platform/IniFile.h"

#include "platform/FileStore.h"

#include <QFile>
#include <algorithm>

namespace veltora {

namespace {

// Both test flags are kept, so that setting one switch does not clear the other when
// ApplyIniFaults rebuilds the fault function.
bool& WriteRefused() {
    static bool refused = false;
    return refused;
}

bool& FolderClosed() {
    static bool closed = false;
    return closed;
}

// The single key form used by the section hash, the key index and the walks alike; changing it
// changes every look-up at once.
QString IndexKey(const QString& name) {
    return FoldCase(name);
}

// Sections of fewer lines find their keys by walking them.
constexpr std::size_t kKeyIndexFrom = 16;

// Each CR and LF becomes its own blank, so "a\r\nb" becomes "a  b" with two blanks.
QString OneLine(QString text) {
    text.replace(QChar('\r'), QChar(' '));
    text.replace(QChar('\n'), QChar(' '));
    return text;
}

// Checked before toUInt, so that only the ASCII digits 0-9, a-f and A-F are let through as
// hexadecimal.
bool IsHexDigit(QChar c) {
    return (c >= QChar('0') && c <= QChar('9')) || (c >= QChar('a') && c <= QChar('f')) ||
           (c >= QChar('A') && c <= QChar('F'));
}

} // namespace

EIniFileException::EIniFileException(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message) {}

// An object whose file fails to open keeps the defaults of UTF-8 and LF line ends.
IniFile::IniFile(const QString& fileName)
    : fileName_(fileName) {
    // Runs before the open, so a store in place that was cut short is undone before the text is
    // read.
    RecoverFile(fileName_); // a save of it that was cut short
    QFile file(fileName_);
    if (file.open(QIODevice::ReadOnly)) {
        Parse(file.readAll());
    }
}

void IniFile::Parse(const QByteArray& bytes) {
    tDecodedText text = DecodeText(bytes);
    coding_ = text.Coding;
    lineEnd_ = text.LineEnd;
    Section* current = nullptr;
    for (QString& rawLine : text.Lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty()) {
            continue; // blank lines are laid out anew when the file is written
        }
        // A header with no ']' runs to the end of the line, and text after ']' is dropped: "[ A
        // ]x" gives "A", and "[Main" gives "Main".
        if (line.startsWith(QChar('['))) {
            qsizetype close = line.indexOf(QChar(']'));
            if (close < 0) {
                close = line.size();
            }
            // For "[ab]", close is 3, so mid(1, 2) gives "ab".
            const QString name = line.mid(1, close - 1).trimmed();
            // A section that occurs twice is read as one.
            current = FindSection(name);
            if (current == nullptr) {
                current = &AddSection(name);
            }
            continue;
        }
        Line entry;
        const qsizetype equals = line.indexOf(QChar('='));
        // A line that starts with '=' has no key and stays raw, and no line before the first
        // header becomes an entry.
        if (equals > 0 && current != nullptr) {
            entry.key = line.left(equals).trimmed();
            entry.value = line.mid(equals + 1).trimmed();
            entry.isEntry = !entry.key.isEmpty();
        }
        if (!entry.isEntry) {
            entry.raw = rawLine;
        }
        if (current == nullptr) {
            preamble_.push_back(std::move(rawLine));
        } else {
            AddLine(*current, std::move(entry));
        }
    }
}

// The pointer indexes into sections_, so it is invalid after AddSection, whose push_back may move
// the vector.
IniFile::Section* IniFile::FindSection(const QString& name) {
    const auto it = sectionIndex_.constFind(IndexKey(name));
    return it == sectionIndex_.cend() ? nullptr : &sections_[*it];
}

IniFile::Section& IniFile::AddSection(const QString& name) {
    // The index is stored before the push_back, so it equals the new section's place.
    sectionIndex_.insert(IndexKey(name), sections_.size());
    sections_.push_back(Section{name, {}, {}, false});
    return sections_.back();
}

const IniFile::Section* IniFile::FindSection(const QString& name) const {
    // The non-const overload changes nothing, so calling it through const_cast only shares the
    // look-up.
    return const_cast<IniFile*>(this)->FindSection(name);
}

// The returned pointer points into lines, and the next AddLine may move them.
const IniFile::Line* IniFile::FindEntry(const Section& section, const QString& key) {
    // The count includes comment lines: a section of 15 lines is walked, and once it reaches 16
    // the next look-up builds the index.
    if (!section.indexed && section.lines.size() >= kKeyIndexFrom) {
        IndexKeys(section);
    }
    if (!section.indexed) {
        const QString folded = IndexKey(key);
        for (const Line& line : section.lines) {
            if (line.isEntry && IndexKey(line.key) == folded) {
                return &line;
            }
        }
        return nullptr;
    }
    const auto it = section.keyIndex.constFind(IndexKey(key));
    return it == section.keyIndex.cend() ? nullptr : &section.lines[*it];
}

// A key that occurs twice is found at its first entry, as the walk of the file would find it.
void IniFile::AddLine(Section& section, Line line) {
    if (!section.indexed) {
        section.lines.push_back(std::move(line));
        return;
    }
    if (line.isEntry) {
        const QString key = IndexKey(line.key);
        // Only the first entry of a key is indexed, matching the walk above.
        if (!section.keyIndex.contains(key)) {
            section.keyIndex.insert(key, section.lines.size());
        }
    }
    section.lines.push_back(std::move(line));
}

// Also turns the index off when the section has shrunk below kKeyIndexFrom, for example after
// DeleteKey.
void IniFile::IndexKeys(const Section& section) {
    section.keyIndex.clear();
    section.indexed = section.lines.size() >= kKeyIndexFrom;
    if (!section.indexed) {
        return;
    }
    for (std::size_t i = 0; i < section.lines.size(); ++i) {
        const QString key = IndexKey(section.lines[i].key);
        if (section.lines[i].isEntry && !section.keyIndex.contains(key)) {
            section.keyIndex.insert(key, i);
        }
    }
}

QStringList IniFile::Sections() const {
    QStringList names;
    for (const Section& s : sections_) {
        names << s.name;
    }
    return names;
}

QStringList IniFile::Keys(const QString& section) const {
    QStringList keys;
    if (const Section* s = FindSection(section)) {
        for (const Line& line : s->lines) {
            if (line.isEntry) {
                keys << line.key;
            }
        }
    }
    return keys;
}

bool IniFile::SectionExists(const QString& section) const {
    return FindSection(section) != nullptr;
}

bool IniFile::ValueExists(const QString& section, const QString& key) const {
    const Section* s = FindSection(section);
    return s != nullptr && FindEntry(*s, key) != nullptr;
}

// The default is returned only when the key is missing; a key present with an empty value gives an
// empty string.
QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const Section* s = FindSection(section);
    const Line* entry = s != nullptr ? FindEntry(*s, key) : nullptr;
    return entry == nullptr ? defaultValue : ValueOf(*entry);
}

std::vector<std::pair<QString, QString>> IniFile::Entries(const QString& section) const {
    std::vector<std::pair<QString, QString>> entries;
    if (const Section* s = FindSection(section)) {
        entries.reserve(s->lines.size());
        for (const Line& line : s->lines) {
            if (line.isEntry) {
                entries.emplace_back(line.key, ValueOf(line));
            }
        }
    }
    return entries;
}

// With the quote rule below, "\"  x  \"" gives "  x  "; a lone quote of size 1 is kept.
QString IniFile::ValueOf(const Line& entry) {
    QString value = entry.value;
    // One pair of matching quotes around a value is not part of it: that is how a value keeps
    // blanks at its ends.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QChar('"') || value.front() == QChar('\''))) {
        value = value.mid(1, value.size() - 2);
    }
    // If unit 1023 (index 1022) is a high surrogate, the value is cut to 1022 units.
    if (value.size() > kMaxValueLength) {
        value.truncate(kMaxValueLength);
        // A character of two units is kept whole or not at all.
        if (value.back().isHighSurrogate()) {
            value.chop(1);
        }
    }
    return value;
}

// On failure, value is left as it was.
bool IniFile::ParseInteger(const QString& text, int& value) {
    bool ok = false;
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        // A ninth digit is refused before conversion, so "0x1FFFFFFFF" is false rather than
        // wrapped.
        if (digits.isEmpty() || digits.size() > 8 ||
            !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
            return false;
        }
        // Eight hex digits fill the 32 bits, as the Windows readers take them (0xFFFFFFFF is -1).
        const uint parsed = digits.toUInt(&ok, 16);
        if (ok) {
            value = static_cast<int>(parsed);
        }
        return ok;
    }
    const int parsed = text.toInt(&ok, 10);
    if (ok) {
        value = parsed;
    }
    return ok;
}

// An empty or missing value fails toInt and gives the default.
int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    int value = defaultValue;
    if (!ParseInteger(ReadString(section, key, QString()), value)) {
        return defaultValue;
    }
    return value;
}

// "2" reads as true, and "abc" gives the default.
bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // Names are cleaned as Parse would read them back, so the entry is found again after a reload.
    const QString sectionName = OneLine(section).trimmed();
    const QString keyName = OneLine(key).trimmed();
    Section* s = FindSection(sectionName);
    if (s == nullptr) {
        s = &AddSection(sectionName);
    }
    // FindEntry is static on a const Section; this section is not const, so the line may be
    // changed.
    Line* entry = const_cast<Line*>(FindEntry(*s, keyName));
    if (entry == nullptr) {
        AddLine(*s, Line{true, keyName, QString(), QString()});
        // AddLine appends at the end, so back() is the new entry whether or not the section is
        // indexed.
        entry = &s->lines.back();
    }
    entry->value = OneLine(value);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::EraseSection(const QString& section) {
    const auto it = sectionIndex_.constFind(IndexKey(section));
    if (it == sectionIndex_.cend()) {
        return;
    }
    // Every section after the erased one moves down one place, so the whole index is rebuilt: with
    // 3 sections, erasing place 1 moves old place 2 to 1.
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(*it));
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        sectionIndex_.insert(IndexKey(sections_[i].name), i);
    }
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    if (Section* s = FindSection(section)) {
        const QString folded = IndexKey(key);
        // Removes every entry of the key, repeats included; comment lines stay.
        std::erase_if(s->lines,
                      [&](const Line& l) { return l.isEntry && IndexKey(l.key) == folded; });
        // Erasing shifts positions, so the index is rebuilt or dropped.
        IndexKeys(*s);
    }
}

QByteArray IniFile::ToBytes() const {
    QStringList lines = preamble_;
    for (const Section& s : sections_) {
        // A blank line precedes each header unless nothing comes before it: with an empty preamble
        // and sections A and B, the lines are "[A]", A's lines, "", "[B]".
        if (!lines.isEmpty()) {
            lines << QString();
        }
        lines << QChar('[') + s.name + QChar(']');
        for (const Line& line : s.lines) {
            lines << (line.isEntry ? line.key + QChar('=') + line.value : line.raw);
        }
    }
    return EncodeText(lines, lineEnd_, coding_);
}

void IniFile::UpdateFile() {
    // The object is unchanged on failure, so a later call writes the same text again.
    if (!StoreFile(fileName_, ToBytes())) {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));
    }
}

namespace {

void ApplyIniFaults() {
    const bool refused = WriteRefused();
    const bool closed = FolderClosed();
    // With both flags off, the fault function is cleared entirely rather than set to one that
    // never fails.
    if (!refused && !closed) {
        SetStoreFaultForTesting({});
        return;
    }
    SetStoreFaultForTesting([refused, closed](StoreStep step) {
        return (refused && step == StoreStep::Write) ||
               (closed && step == StoreStep::CreateTemporary);
    });
}

} // namespace

void SetIniWriteRefusedForTesting(bool refused) {
    WriteRefused() = refused;
    ApplyIniFaults();
}

void SetIniFolderClosedForTesting(bool closed) {
    FolderClosed() = closed;
    ApplyIniFaults();
}

} // namespace veltora
