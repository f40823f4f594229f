#pragma once

#include "platform/TextCoding.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <vector>

namespace veltora {

// Raised when the system refuses to store an INI file; the text is "Unable to write to <file>".
class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const QString& message);
    QString Message() const { return message_; }

private:
    QString message_;
};

// An INI file with the profile-string rules: sections and keys are found without regard to
// letter case, the file's order is kept, values come back as written (trimmed, one pair of
// matching quotes around them removed, at most 1023 UTF-16 units and never half a character of
// two), integers are decimal or
// hexadecimal after "0x"/"0X".
//
// The file is read once, when the object is made (after RecoverFile has put back the old content
// of a save of it that was cut short), by the text rule of DecodeText: a line that is not UTF-8
// is Windows-1252. Writes change the object only; UpdateFile stores the whole file at once
// through StoreFile, so a refused write leaves the user's file as it was, and through a link the
// file it points to is written. A file that came in Windows-1252 is written back in
// it while every character fits, otherwise in UTF-8; a file that came with CR LF line ends
// keeps them, any other is written with LF.
class IniFile {
public:
    static constexpr int kMaxValueLength = 1023;

    // A missing or unreadable file gives an empty object.
    explicit IniFile(const QString& fileName);

    const QString& FileName() const { return fileName_; }

    QStringList Sections() const;
    QStringList Keys(const QString& section) const;
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) const;
    // Every entry of the section in the file's order, a key that occurs twice as often, each
    // value as ReadString gives it: a section of many keys read whole, without a look-up each.
    std::vector<std::pair<QString, QString>> Entries(const QString& section) const;
    // A missing key or a value that does not convert gives the default.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // An integer with the default 1 or 0; any value other than 0 is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // Line breaks in names and values become blanks: one value never turns into several lines.
    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

    // Removes the section with every line in it, keys this program does not know included.
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& key);

    // Stores the file; throws EIniFileException when the system refuses the write.
    void UpdateFile();

    // The whole text as UpdateFile would store it.
    QByteArray ToBytes() const;

    // Decimal, or hexadecimal after a leading "0x"/"0X"; false when the text does not convert.
    static bool ParseInteger(const QString& text, int& value);

private:
    struct Line {
        bool isEntry = false;
        QString key;   // entries
        QString value; // entries, trimmed
        QString raw;   // anything else (comments, damaged lines), kept as it was
    };
    struct Section {
        QString name;
        std::vector<Line> lines;
        // Case-folded key to the place of its first entry in lines: a section of many keys is
        // read and written without walking it for each one. A short section is walked instead,
        // which costs less than an index for each of many small sections. Made at the first
        // look-up, so a section read whole (Entries) or only replaced costs no index.
        mutable QHash<QString, std::size_t> keyIndex;
        mutable bool indexed = false;
    };

    void Parse(const QByteArray& bytes);
    Section* FindSection(const QString& name);
    const Section* FindSection(const QString& name) const;
    Section& AddSection(const QString& name);
    static const Line* FindEntry(const Section& section, const QString& key);
    static QString ValueOf(const Line& entry);
    static void AddLine(Section& section, Line line);
    static void IndexKeys(const Section& section);

    QString fileName_;
    QStringList preamble_; // lines before the first section
    // What the file came in; it is written back in it while every character fits, and with
    // its line ends.
    TextCoding coding_ = TextCoding::Utf8;
    QByteArray lineEnd_ = "\n";
    std::vector<Section> sections_;
    // Case-folded section name to its place in sections_: a file of many sections is read and
    // looked up without walking all of them for each one.
    QHash<QString, std::size_t> sectionIndex_;
};

// Makes every following UpdateFile (and every other StoreFile) fail after the new text was
// written (to the temporary file, or over the file itself), as a full disk does; false restores
// normal writing.
void SetIniWriteRefusedForTesting(bool refused);
// Makes every following UpdateFile find its folder closed to new files, as a folder the user
// may not write to is; false restores normal writing.
void SetIniFolderClosedForTesting(bool closed);

} // namespace veltora
