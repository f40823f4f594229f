#include "platform/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora {

namespace {

bool& WriteRefused() {
    static bool refused = false;
    return refused;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString OneLine(QString text) {
    text.replace(QChar('\r'), QChar(' '));
    text.replace(QChar('\n'), QChar(' '));
    return text;
}

bool IsHexDigit(QChar c) {
    return (c >= QChar('0') && c <= QChar('9')) || (c >= QChar('a') && c <= QChar('f')) ||
           (c >= QChar('A') && c <= QChar('F'));
}

// Writes the bytes into a new file beside the target and puts it in the target's place only
// when every byte reached the disk; otherwise the target is left as it was.
bool StoreWhole(const QString& target, const QByteArray& bytes) {
    QByteArray temp = QFile::encodeName(target) + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return false;
    }
    struct stat old {};
    const mode_t mode = ::stat(QFile::encodeName(target).constData(), &old) == 0
                            ? (old.st_mode & 07777)
                            : (S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    bool ok = ::fchmod(fd, mode) == 0;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        if (ok) {
            data += n;
            left -= n;
        }
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && !WriteRefused();
    ok = ok && ::rename(temp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
    }
    return ok;
}

} // namespace

EIniFileException::EIniFileException(const QString& message)
    : std::runtime_error(message.toStdString())
    , message_(message) {}

IniFile::IniFile(const QString& fileName)
    : fileName_(fileName) {
    QFile file(fileName_);
    if (file.open(QIODevice::ReadOnly)) {
        Parse(file.readAll());
    }
}

void IniFile::Parse(const QByteArray& bytes) {
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF")) {
        text.remove(0, 3);
    }
    Section* current = nullptr;
    for (QByteArray rawLine : text.split('\n')) {
        if (rawLine.endsWith('\r')) {
            rawLine.chop(1);
        }
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty()) {
            continue; // blank lines are laid out anew when the file is written
        }
        if (line.startsWith(QChar('['))) {
            qsizetype close = line.indexOf(QChar(']'));
            if (close < 0) {
                close = line.size();
            }
            const QString name = line.mid(1, close - 1).trimmed();
            current = FindSection(name);
            if (current == nullptr) {
                // A section that occurs twice is read as one.
                sections_.push_back(Section{name, {}});
                current = &sections_.back();
            }
            continue;
        }
        Line entry;
        const qsizetype equals = line.indexOf(QChar('='));
        if (equals > 0 && current != nullptr) {
            entry.key = line.left(equals).trimmed();
            entry.value = line.mid(equals + 1).trimmed();
            entry.isEntry = !entry.key.isEmpty();
        }
        if (!entry.isEntry) {
            entry.raw = rawLine;
        }
        if (current == nullptr) {
            preamble_.push_back(rawLine);
        } else {
            current->lines.push_back(std::move(entry));
        }
    }
}

IniFile::Section* IniFile::FindSection(const QString& name) {
    for (Section& s : sections_) {
        if (SameName(s.name, name)) {
            return &s;
        }
    }
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const QString& name) const {
    return const_cast<IniFile*>(this)->FindSection(name);
}

const IniFile::Line* IniFile::FindEntry(const Section& section, const QString& key) {
    for (const Line& line : section.lines) {
        if (line.isEntry && SameName(line.key, key)) {
            return &line;
        }
    }
    return nullptr;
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

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const Section* s = FindSection(section);
    const Line* entry = s != nullptr ? FindEntry(*s, key) : nullptr;
    if (entry == nullptr) {
        return defaultValue;
    }
    QString value = entry->value;
    // One pair of matching quotes around a value is not part of it: that is how a value keeps
    // blanks at its ends.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QChar('"') || value.front() == QChar('\''))) {
        value = value.mid(1, value.size() - 2);
    }
    return value.left(kMaxValueLength);
}

bool IniFile::ParseInteger(const QString& text, int& value) {
    bool ok = false;
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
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

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
    int value = defaultValue;
    if (!ParseInteger(ReadString(section, key, QString()), value)) {
        return defaultValue;
    }
    return value;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = OneLine(section).trimmed();
    const QString keyName = OneLine(key).trimmed();
    Section* s = FindSection(sectionName);
    if (s == nullptr) {
        sections_.push_back(Section{sectionName, {}});
        s = &sections_.back();
    }
    Line* entry = const_cast<Line*>(FindEntry(*s, keyName));
    if (entry == nullptr) {
        s->lines.push_back(Line{true, keyName, QString(), QByteArray()});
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
    std::erase_if(sections_, [&](const Section& s) { return SameName(s.name, section); });
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    if (Section* s = FindSection(section)) {
        std::erase_if(s->lines, [&](const Line& l) { return l.isEntry && SameName(l.key, key); });
    }
}

QByteArray IniFile::ToBytes() const {
    QByteArray out;
    for (const QByteArray& raw : preamble_) {
        out += raw + '\n';
    }
    for (const Section& s : sections_) {
        if (!out.isEmpty()) {
            out += '\n';
        }
        out += '[' + s.name.toUtf8() + "]\n";
        for (const Line& line : s.lines) {
            out += line.isEntry ? line.key.toUtf8() + '=' + line.value.toUtf8() : line.raw;
            out += '\n';
        }
    }
    return out;
}

void IniFile::UpdateFile() {
    const QByteArray bytes = ToBytes();
    QFileInfo info(fileName_);
    // A file the user made read-only stays as it is, although the folder would let us replace it.
    const bool refused = info.exists() && !info.isWritable();
    // Through a link the file it points to is replaced, not the link.
    const QString linked = info.isSymLink() ? info.canonicalFilePath() : QString();
    const QString target = linked.isEmpty() ? fileName_ : linked;
    if (refused || !StoreWhole(target, bytes)) {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));
    }
}

void SetIniWriteRefusedForTesting(bool refused) {
    WriteRefused() = refused;
}

} // namespace veltora
