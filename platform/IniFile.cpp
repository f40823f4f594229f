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

bool& FolderClosed() {
    static bool closed = false;
    return closed;
}

QString IndexKey(const QString& name) {
    return name.toCaseFolded();
}

// Sections of fewer lines find their keys by walking them.
constexpr std::size_t kKeyIndexFrom = 16;

QString OneLine(QString text) {
    text.replace(QChar('\r'), QChar(' '));
    text.replace(QChar('\n'), QChar(' '));
    return text;
}

bool IsHexDigit(QChar c) {
    return (c >= QChar('0') && c <= QChar('9')) || (c >= QChar('a') && c <= QChar('f')) ||
           (c >= QChar('A') && c <= QChar('F'));
}

// Closes the descriptor when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd)
        : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Closes now; false when the close reports an error (a write the disk could not take).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAt(int fd, const QByteArray& bytes, off_t offset) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(left), offset);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        left -= n;
        offset += n;
    }
    return true;
}

// The whole content of the open file; false when it cannot be read.
bool ReadAll(int fd, QByteArray& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    QByteArray bytes(static_cast<qsizetype>(st.st_size), '\0');
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                                  static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            bytes.truncate(done); // the file got shorter meanwhile
            break;
        }
        done += n;
    }
    out = bytes;
    return true;
}

// The file holds exactly these bytes and they reached the disk.
bool PutContent(int fd, const QByteArray& bytes) {
    return WriteAt(fd, bytes, 0) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
           ::fsync(fd) == 0;
}

enum class Stored { Done, Failed, NotHere };

// Writes the bytes into a new file beside the target and puts it in the target's place only
// when every byte reached the disk; otherwise the target is left as it was. NotHere when a new
// file cannot stand in for the target: the folder takes no new file, the target has other hard
// links, or the new file cannot have the target's owner and group.
Stored ReplaceWhole(const QString& target, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(name.constData(), &old) == 0;
    if (exists && old.st_nlink > 1) {
        return Stored::NotHere;
    }
    QByteArray temp = name + ".XXXXXX";
    const int fd = FolderClosed() ? -1 : ::mkstemp(temp.data());
    if (fd < 0) {
        return Stored::NotHere;
    }
    Fd file(fd);
    const auto giveUp = [&](Stored result) {
        file.Close();
        ::unlink(temp.constData());
        return result;
    };
    if (exists) {
        struct stat made {};
        if (::fstat(fd, &made) != 0) {
            return giveUp(Stored::Failed);
        }
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            return giveUp(Stored::NotHere);
        }
    }
    const mode_t mode = exists ? (old.st_mode & 07777) : (S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    bool ok = ::fchmod(fd, mode) == 0 && WriteAt(fd, bytes, 0) && ::fsync(fd) == 0;
    ok = file.Close() && ok;
    ok = ok && !WriteRefused();
    ok = ok && ::rename(temp.constData(), name.constData()) == 0;
    if (!ok) {
        ::unlink(temp.constData());
        return Stored::Failed;
    }
    return Stored::Done;
}

// Writes the bytes over the existing target itself, which keeps its links, owner and
// permissions. The old text is read first; when the new one cannot be written whole, or does not
// read back as written, the old text is put back.
bool WriteInPlace(const QString& target, const QByteArray& bytes) {
    Fd file(::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC));
    QByteArray old;
    if (file.get() < 0 || !ReadAll(file.get(), old)) {
        return false;
    }
    // Room first: a full disk then refuses before the old text is touched.
    if (bytes.size() > old.size()) {
        const int err = ::posix_fallocate(file.get(), 0, static_cast<off_t>(bytes.size()));
        if (err == ENOSPC || err == EFBIG || err == EIO) {
            return false;
        }
    }
    QByteArray back;
    const bool ok = PutContent(file.get(), bytes) && !WriteRefused() && ReadAll(file.get(), back) &&
                    back == bytes;
    if (!ok) {
        PutContent(file.get(), old);
        return false;
    }
    return file.Close();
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
            // A section that occurs twice is read as one.
            current = FindSection(name);
            if (current == nullptr) {
                current = &AddSection(name);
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
            AddLine(*current, std::move(entry));
        }
    }
}

IniFile::Section* IniFile::FindSection(const QString& name) {
    const auto it = sectionIndex_.constFind(IndexKey(name));
    return it == sectionIndex_.cend() ? nullptr : &sections_[*it];
}

IniFile::Section& IniFile::AddSection(const QString& name) {
    sectionIndex_.insert(IndexKey(name), sections_.size());
    sections_.push_back(Section{name, {}, {}, false});
    return sections_.back();
}

const IniFile::Section* IniFile::FindSection(const QString& name) const {
    return const_cast<IniFile*>(this)->FindSection(name);
}

const IniFile::Line* IniFile::FindEntry(const Section& section, const QString& key) {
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
        if (section.lines.size() >= kKeyIndexFrom) {
            IndexKeys(section);
        }
        return;
    }
    if (line.isEntry) {
        const QString key = IndexKey(line.key);
        if (!section.keyIndex.contains(key)) {
            section.keyIndex.insert(key, section.lines.size());
        }
    }
    section.lines.push_back(std::move(line));
}

void IniFile::IndexKeys(Section& section) {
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
    if (value.size() > kMaxValueLength) {
        value.truncate(kMaxValueLength);
        // A character of two units is kept whole or not at all.
        if (value.back().isHighSurrogate()) {
            value.chop(1);
        }
    }
    return value;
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
        s = &AddSection(sectionName);
    }
    Line* entry = const_cast<Line*>(FindEntry(*s, keyName));
    if (entry == nullptr) {
        AddLine(*s, Line{true, keyName, QString(), QByteArray()});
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
    sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(*it));
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        sectionIndex_.insert(IndexKey(sections_[i].name), i);
    }
}

void IniFile::DeleteKey(const QString& section, const QString& key) {
    if (Section* s = FindSection(section)) {
        const QString folded = IndexKey(key);
        std::erase_if(s->lines,
                      [&](const Line& l) { return l.isEntry && IndexKey(l.key) == folded; });
        IndexKeys(*s);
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
    bool stored = false;
    if (!refused) {
        switch (ReplaceWhole(target, bytes)) {
        case Stored::Done:
            stored = true;
            break;
        case Stored::Failed:
            break;
        case Stored::NotHere:
            stored = WriteInPlace(target, bytes);
            break;
        }
    }
    if (!stored) {
        throw EIniFileException(QStringLiteral("Unable to write to %1").arg(fileName_));
    }
}

void SetIniWriteRefusedForTesting(bool refused) {
    WriteRefused() = refused;
}

void SetIniFolderClosedForTesting(bool closed) {
    FolderClosed() = closed;
}

} // namespace veltora
