/*
 * Tests IniFile from end to end: how values are parsed and converted, how names are matched in any
 * letter case, how damaged input is read, and how UpdateFile puts the text on disk. Input comes
 * from raw bytes written by WriteFile into a QTemporaryDir, and results are checked through the
 * object's readers, ToBytes, or Contents on the stored file. The shown tests prove that changes
 * reach the file only at UpdateFile: a refused store leaves the old bytes and the object keeps its
 * changes. Failure paths are forced with SetIniWriteRefusedForTesting,
 * SetIniFolderClosedForTesting and FileSizeLimit, each turned off again before the test goes on.
 * StatOf compares inode and owner to tell an overwrite in place from a new file.
 */
#include "platform/IniFile.h"
#include "support/BuildSpeed.h"
#include "tunerdata/FileTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltora::test {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString PathOf(const QString& name) const { return dir_.filePath(name); }

    QString WriteFile(const QByteArray& bytes, const QString& name = QStringLiteral("t.ini")) {
        const QString path = PathOf(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A failing stat is recorded as a test failure and gives a zeroed struct, so later inode or
    // owner checks fail instead of reading garbage.
    static struct stat StatOf(const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        return st;
    }

    // "<missing>" can never equal expected INI text, so an absent file shows up as a plain
    // mismatch.
    static QByteArray Contents(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir_;
    ScopedStateFolder state_;
};

// Sections and keys are listed in the order of their first write, not by name, and booleans are
// stored as 1 and 0.
TEST_F(IniFileTest, ValuesSurviveAStoreAndAReloadInTheirOrder) {
    const QString path = PathOf("t.ini");
    {
        IniFile ini(path);
        ini.WriteInteger("WinPos", "X", -12);
        ini.WriteString("Alarm", "Time", "06:30");
        ini.WriteBool("Alarm", "On", true);
        ini.WriteBool("Alarm", "Off", false);
        ini.WriteString("Presets", "Station01", "M 098.700 Radio One");
        ini.WriteInteger("WinPos", "Y", 2147483647);
        ini.UpdateFile();
    }
    IniFile ini(path);
    EXPECT_EQ(ini.Sections(), QStringList({"WinPos", "Alarm", "Presets"}));
    EXPECT_EQ(ini.Keys("WinPos"), QStringList({"X", "Y"}));
    EXPECT_EQ(ini.Keys("Alarm"), QStringList({"Time", "On", "Off"}));
    EXPECT_EQ(ini.ReadInteger("WinPos", "X", 0), -12);
    EXPECT_EQ(ini.ReadInteger("WinPos", "Y", 0), 2147483647);
    EXPECT_EQ(ini.ReadString("Alarm", "Time", ""), "06:30");
    EXPECT_TRUE(ini.ReadBool("Alarm", "On", false));
    EXPECT_FALSE(ini.ReadBool("Alarm", "Off", true));
    EXPECT_EQ(ini.ReadString("Presets", "Station01", ""), "M 098.700 Radio One");
    // Keys are joined to values by "=" with no spaces, and each section after the first is set off
    // by one empty line, with no blank line at the end.
    EXPECT_EQ(Contents(path),
              "[WinPos]\nX=-12\nY=2147483647\n\n[Alarm]\nTime=06:30\nOn=1\nOff=0\n\n"
              "[Presets]\nStation01=M 098.700 Radio One\n");
}

TEST_F(IniFileTest, NamesAreFoundInAnyLetterCaseAndKeepTheirSpelling) {
    // The spaces around "=" in "Hardware = 3" are not part of the name or the value, and the
    // file's CRLF line ends are used for the lines it writes back.
    const QString path = WriteFile("[Configuration]\r\nHardware = 3\r\nPort=2\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("CONFIGURATION", "hardware", 0), 3);
    EXPECT_TRUE(ini.ValueExists("configuration", "PORT"));
    EXPECT_TRUE(ini.SectionExists("cOnFiGuRaTiOn"));
    EXPECT_FALSE(ini.ValueExists("Configuration", "Volume"));

    // A write under another letter case changes the existing key and keeps the spelling the file
    // already had.
    ini.WriteInteger("configuration", "HARDWARE", 5);
    EXPECT_EQ(ini.Sections(), QStringList({"Configuration"}));
    EXPECT_EQ(ini.Keys("Configuration"), QStringList({"Hardware", "Port"}));
    // A file from Windows keeps its line ends.
    EXPECT_EQ(ini.ToBytes(), "[Configuration]\r\nHardware=5\r\nPort=2\r\n");
}

TEST_F(IniFileTest, IntegersAndBooleansConvertOrGiveTheDefault) {
    struct Case {
        const char* value;
        int expected; // the default is -99
    };
    // Decimal takes a leading sign, hex takes 0x or 0X, and 0xFFFFFFFF reads as -1 through 32-bit
    // wraparound. A bare prefix, trailing text, a decimal point, a value too large for 32 bits,
    // more than 8 hex digits or a negative hex value all give the default.
    const Case cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"0xFFFFFFFF", -1},
        {"0x7fffffff", 2147483647},
        {"abc", -99},
        {"", -99},
        {"0x", -99},
        {"12abc", -99},
        {"1.5", -99},
        {"99999999999", -99},
        {"0x123456789", -99},
        {"-0x10", -99},
        {"0xG1", -99},
    };
    for (const Case& c : cases) {
        IniFile ini(WriteFile(QByteArray("[S]\nK=") + c.value + "\n"));
        EXPECT_EQ(ini.ReadInteger("S", "K", -99), c.expected) << "value '" << c.value << "'";
    }
    // ReadBool reads an integer: zero is false, any other number is true, and text that does not
    // parse (Junk) gives whichever default is passed, as the two Junk calls show.
    IniFile ini(WriteFile("[S]\nZero=0\nTwo=2\nJunk=yes\nHex=0x0\n"));
    EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "Two", false));
    EXPECT_TRUE(ini.ReadBool("S", "Junk", true));
    EXPECT_FALSE(ini.ReadBool("S", "Junk", false));
    EXPECT_FALSE(ini.ReadBool("S", "Hex", true));
    EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

// The limit is 1023 UTF-16 units. In split the emoji fills units 1022 and 1023, so taking it would
// need 1024 and it is dropped, leaving 1022. In whole it fills units 1021 and 1022, so it is kept
// and only the z is cut.
TEST_F(IniFileTest, StringsAreReadUpTo1023Characters) {
    const QByteArray longValue(3000, 'x');
    // A character of two units across the limit is not cut in half.
    const QString split = QString(1022, 'y') + QString::fromUtf8("\U0001F600") + "z";
    const QString whole = QString(1021, 'y') + QString::fromUtf8("\U0001F600") + "z";
    IniFile ini(WriteFile("[S]\nLong=" + longValue + "\nEmpty=\nSplit=" + split.toUtf8() +
                          "\nWhole=" + whole.toUtf8() + "\n"));
    EXPECT_EQ(ini.ReadString("S", "Long", "").size(), 1023);
    EXPECT_EQ(ini.ReadString("S", "Split", ""), QString(1022, 'y'));
    EXPECT_EQ(ini.ReadString("S", "Whole", ""), whole.left(1023));
    // A key that is present with an empty value gives "", not the default. A missing key or
    // section gives the default.
    EXPECT_EQ(ini.ReadString("S", "Empty", "dflt"), "");
    EXPECT_EQ(ini.ReadString("S", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadString("Nowhere", "Long", "dflt"), "dflt");
    // The stored value itself is not cut.
    EXPECT_TRUE(ini.ToBytes().contains(longValue));
}

// Quotes come off only when the first and last characters are the same kind of quote and the value
// is longer than one character. So a lone quote, an open quote, mismatched quotes and inner quotes
// all stay as written.
TEST_F(IniFileTest, MatchingQuotesAroundAValueAreNotPartOfIt) {
    IniFile ini(WriteFile("[S]\nPadded=\" ab \"\nSingle='x'\nOpen=\"x\nMixed=\"x'\nInner=a \"b\" "
                          "c\nQuote=\"\n"));
    EXPECT_EQ(ini.ReadString("S", "Padded", ""), " ab ");
    EXPECT_EQ(ini.ReadString("S", "Single", ""), "x");
    EXPECT_EQ(ini.ReadString("S", "Open", ""), "\"x");
    EXPECT_EQ(ini.ReadString("S", "Mixed", ""), "\"x'");
    EXPECT_EQ(ini.ReadString("S", "Inner", ""), "a \"b\" c");
    EXPECT_EQ(ini.ReadString("S", "Quote", ""), "\"");
}

TEST_F(IniFileTest, ErasingASectionRemovesEveryLineOfItAndAWriteAppendsItAnew) {
    IniFile ini(
        WriteFile("[Presets]\nList=1,2,\nStation01=M 087.500 A\n; note\nStation02=M 090.000 "
                  "B\n[Audio]\nVolume=100\n"));
    // The erase finds the section in any case and removes every line of it, the "; note" comment
    // too. The later WriteString adds Presets again after Audio.
    ini.EraseSection("PRESETS");
    EXPECT_FALSE(ini.SectionExists("Presets"));
    EXPECT_EQ(ini.ReadString("Presets", "Station01", "none"), "none");
    ini.WriteString("Presets", "List", "");
    ini.DeleteKey("audio", "VOLUME");
    // DeleteKey takes the only key of Audio but leaves its header, hence the empty [Audio] before
    // the blank separator line.
    EXPECT_EQ(ini.ToBytes(), "[Audio]\n\n[Presets]\nList=\n");
    ini.EraseSection("NotThere"); // nothing to do, no harm
    EXPECT_EQ(ini.Sections(), QStringList({"Audio", "Presets"}));
}

// Building on a path with no file raises nothing, and every read gives its default.
TEST_F(IniFileTest, AMissingFileReadsAsEmpty) {
    IniFile ini(PathOf("nothing.ini"));
    EXPECT_TRUE(ini.Sections().isEmpty());
    EXPECT_EQ(ini.ReadInteger("Configuration", "Hardware", 0), 0);
    EXPECT_EQ(ini.ReadString("Alarm", "Time", "06:30"), "06:30");
}

TEST_F(IniFileTest, ADamagedFileReadsAsFarAsItMakesSenseAndKeepsItsOtherLines) {
    // The key before any header, placed after a UTF-8 byte order mark, belongs to no section and
    // is never found under Audio.
    QByteArray damaged("\xEF\xBB\xBFstray=before any section\n");
    damaged += QByteArray("\x00\x01\xff\xfe binary junk\x00\n", 18);
    damaged += "[Audio\nVolume=77\n"; // header without its bracket
    damaged += "no equals sign here\n";
    damaged += "=value without a key\n";
    damaged += "[Configuration]\nPort=2\nPort=5\n";       // a key twice: the first counts
    damaged += "Style=" + QByteArray(100000, '7') + "\n"; // an overlong line
    damaged += "[audio]\nMuted=1\n";                      // a section twice is one section
    damaged += "Last=line without end";
    const QString path = WriteFile(damaged);

    IniFile ini(path);
    // "[Audio" still opens a section named Audio, and the later "[audio]" adds to that same
    // section under its first spelling, so Muted and the unterminated Last line are read there.
    EXPECT_EQ(ini.Sections(), QStringList({"Audio", "Configuration"}));
    EXPECT_EQ(ini.ReadInteger("Audio", "Volume", 0), 77);
    EXPECT_TRUE(ini.ReadBool("Audio", "Muted", false));
    EXPECT_EQ(ini.ReadString("Audio", "Last", ""), "line without end");
    EXPECT_EQ(ini.ReadInteger("Configuration", "Port", 0), 2);
    // The 100000-character line is not read as a value, so Style gives its default.
    EXPECT_EQ(ini.ReadInteger("Configuration", "Style", 2), 2);
    EXPECT_FALSE(ini.ValueExists("Audio", "stray"));

    // Writing keeps the lines it could not read, byte for byte.
    ini.WriteInteger("Audio", "Volume", 78);
    ini.UpdateFile();
    const QByteArray stored = Contents(path);
    EXPECT_TRUE(stored.contains(QByteArray("\x00\x01\xff\xfe binary junk\x00", 17)));
    EXPECT_TRUE(stored.contains("no equals sign here\n=value without a key\n"));
    EXPECT_EQ(IniFile(path).ReadInteger("Audio", "Volume", 0), 78);
}

TEST_F(IniFileTest, ALineBreakInAValueCannotAddKeys) {
    const QString path = PathOf("t.ini");
    IniFile ini(path);
    // The value holds a CRLF pair and a lone LF.
    ini.WriteString("Presets", "Station01", "M 087.500 Evil\r\n[Configuration]\nHardware=3");
    ini.UpdateFile();
    IniFile back(path);
    EXPECT_EQ(back.Sections(), QStringList({"Presets"}));
    // Each CR and each LF becomes one space, so the CRLF pair becomes two spaces and the lone LF
    // one, and no [Configuration] section appears.
    EXPECT_EQ(back.ReadString("Presets", "Station01", ""),
              "M 087.500 Evil  [Configuration] Hardware=3");
}

TEST_F(IniFileTest, ARefusedWriteRaisesTheErrorAndLeavesTheOldFile) {
    const QByteArray original("[Presets]\nList=1,\nStation01=M 087.500 Keep me\n");
    const QString path = WriteFile(original);
    IniFile ini(path);
    ini.EraseSection("Presets");
    ini.WriteString("Presets", "List", "");

    // The store is forced to fail, and the switch is turned off again right after so later stores
    // in this test work.
    SetIniWriteRefusedForTesting(true);
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "no error raised";
    } catch (const EIniFileException& e) {
        // Message() and what() both carry "Unable to write to " followed by the path, what() as
        // UTF-8.
        EXPECT_EQ(e.Message(), "Unable to write to " + path);
        EXPECT_STREQ(e.what(), ("Unable to write to " + path).toUtf8().constData());
    }
    SetIniWriteRefusedForTesting(false);
    EXPECT_EQ(Contents(path), original);
    // Listing hidden files too shows that no temporary file was left next to t.ini.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"t.ini"}));

    // The object still holds the changes: a later write that succeeds stores them.
    ini.UpdateFile();
    EXPECT_EQ(Contents(path), "[Presets]\nList=\n");
}

// Storing through a symbolic link writes the file it points to and leaves the link as a link, with
// the target's permissions kept.
TEST_F(IniFileTest, StoringKeepsTheFilesPermissionsAndLinks) {
    const QString real = WriteFile("[S]\nK=1\n", "real.ini");
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner |
                                                QFile::ReadGroup | QFile::ReadOther));
    const QString link = PathOf("link.ini");
    ASSERT_TRUE(QFile::link(real, link));

    IniFile ini(link);
    EXPECT_EQ(ini.ReadInteger("S", "K", 0), 1);
    ini.WriteInteger("S", "K", 2);
    ini.UpdateFile();

    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(Contents(real), "[S]\nK=2\n");
    EXPECT_EQ(QFile::permissions(real) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QFileInfo fresh(PathOf("new.ini"));
    IniFile created(fresh.filePath());
    created.WriteInteger("S", "K", 3);
    created.UpdateFile();
    // A file that UpdateFile creates anew is readable by others.
    EXPECT_TRUE(QFile::permissions(fresh.filePath()) & QFile::ReadOther);
}

// Restores normal writing however the test ends.
struct ClosedFolder {
    ClosedFolder() { SetIniFolderClosedForTesting(true); }
    ~ClosedFolder() { SetIniFolderClosedForTesting(false); }
};

// When no new file can be made in the folder, UpdateFile overwrites the existing file itself. It
// must cut the file when the text shrinks (the 300 j's go) and extend it when the text grows, on
// the same inode and with no other file left behind. With no file to overwrite it throws and
// creates nothing.
TEST_F(IniFileTest, AFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
    const QString path = WriteFile("[WinPos]\nX=5\n[Junk]\n" + QByteArray(300, 'j') + "\n");
    const ino_t inode = StatOf(path).st_ino;
    ClosedFolder closed;

    IniFile shorter(path);
    shorter.EraseSection("Junk");
    shorter.WriteInteger("WinPos", "X", 6);
    shorter.UpdateFile();
    EXPECT_EQ(Contents(path), "[WinPos]\nX=6\n");

    IniFile longer(path);
    longer.WriteString("Presets", "List", "1,2,3,");
    longer.UpdateFile();
    EXPECT_EQ(Contents(path), "[WinPos]\nX=6\n\n[Presets]\nList=1,2,3,\n");
    EXPECT_EQ(StatOf(path).st_ino, inode) << "the file itself was written";
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"t.ini"}));

    IniFile fresh(PathOf("new.ini")); // nothing to write over, and no file can be made
    fresh.WriteInteger("WinPos", "X", 1);
    EXPECT_THROW(fresh.UpdateFile(), EIniFileException);
    EXPECT_FALSE(QFile::exists(PathOf("new.ini")));
}

// When an overwrite in place fails partway, the original text must be restored, whether the
// failure comes from running out of room or from a refusal reported after the new text went out.
TEST_F(IniFileTest, AWriteInPlaceThatFailsPutsTheOldTextBack) {
    const QByteArray original("[Presets]\nList=1,\nStation01=M 087.500 Keep me\n");
    const QString path = WriteFile(original);
    ClosedFolder closed;
    IniFile ini(path);
    ini.WriteString("Presets", "Station02", QString(500, QChar('x')));

    // The disk is full: no room for the longer text.
    {
        // The file may grow only 10 bytes past the original, far less than the 500-character value
        // needs, and the limit is held only inside this block.
        FileSizeLimit full(static_cast<rlim_t>(original.size() + 10));
        EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    }
    EXPECT_EQ(Contents(path), original);

    // The write reports a failure after the new text went out.
    SetIniWriteRefusedForTesting(true);
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    SetIniWriteRefusedForTesting(false);
    EXPECT_EQ(Contents(path), original);

    // With nothing forced to fail, the changes kept in the object are stored.
    ini.UpdateFile();
    EXPECT_EQ(IniFile(path).ReadString("Presets", "Station02", "").size(), 500);
}

// Hard links and the owner and group must survive a store, so the file must still be one inode
// under both names.
TEST_F(IniFileTest, StoringKeepsHardLinksAndTheOwner) {
    const QString path = WriteFile("[S]\nK=1\n");
    const QString other = PathOf("other.ini");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    IniFile ini(path);
    ini.WriteInteger("S", "K", 2);
    ini.UpdateFile();
    EXPECT_EQ(Contents(other), "[S]\nK=2\n") << "both names still show one file";
    EXPECT_EQ(StatOf(path).st_ino, StatOf(other).st_ino);
    ASSERT_TRUE(QFile::remove(other));

    // The owner part needs root to give the file away. The hard-link checks above run for anyone.
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can give the file to another owner";
    }
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    ini.WriteInteger("S", "K", 3);
    ini.UpdateFile();
    EXPECT_EQ(Contents(path), "[S]\nK=3\n");
    EXPECT_EQ(StatOf(path).st_uid, kNobody);
    EXPECT_EQ(StatOf(path).st_gid, kNobody);
}

// 50000 sections, with timing from the constructor on. Erasing Row100 must not shift earlier
// sections, so Row7 is still at index 7 and the count drops by one.
TEST_F(IniFileTest, ManySectionsAreReadAndFoundQuickly) {
    constexpr int kSections = 50000;
    QByteArray text;
    for (int i = 0; i < kSections; ++i) {
        text += "[Row" + QByteArray::number(i) + "]\nK=" + QByteArray::number(i) + "\n";
    }
    const QString path = WriteFile(text);
    QElapsedTimer timer;
    timer.start();
    IniFile ini(path);
    ini.EraseSection("row100");
    EXPECT_EQ(ini.ReadInteger("ROW49999", "k", -1), 49999);
    EXPECT_EQ(ini.ReadInteger("Row100", "K", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Row101", "K", -1), 101);
    ini.WriteInteger("Row7", "K", 70);
    EXPECT_EQ(ini.Sections().size(), kSections - 1);
    EXPECT_EQ(ini.Sections().at(7), "Row7");
    EXPECT_EQ(ini.ReadInteger("Row7", "K", -1), 70);
    // Walking every section for each one takes many seconds here.
    EXPECT_LT(timer.elapsed(), 3000 * test::kSlowBuildFactor);
}

// The organiser's archive keeps one key per node in one section.
TEST_F(IniFileTest, ManyKeysOfOneSectionAreReadAndWrittenQuickly) {
    // 40000 keys plus a second ROW7 at the end. The sum of 1 to 40000 is 800020000, and the check
    // compares it as long long.
    constexpr int kKeys = 40000;
    QByteArray text = "[Archive]\nRows=" + QByteArray::number(kKeys) + "\n";
    for (int i = 1; i <= kKeys; ++i) {
        text += "Row" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    }
    text += "ROW7=the second Row7\n";
    const QString path = WriteFile(text);
    QElapsedTimer timer;
    timer.start();
    IniFile ini(path);
    long long sum = 0;
    for (int i = 1; i <= kKeys; ++i) {
        sum += ini.ReadInteger("archive", "row" + QString::number(i), 0);
    }
    EXPECT_EQ(sum, 1LL * kKeys * (kKeys + 1) / 2);
    EXPECT_EQ(ini.ReadString("Archive", "Row7", ""), "7"); // a key twice: its first entry
    // After DeleteKey, ValueExists finds no Row7 at all, the later ROW7 line included.
    ini.DeleteKey("Archive", "row7");
    EXPECT_FALSE(ini.ValueExists("Archive", "Row7"));
    EXPECT_EQ(ini.ReadInteger("Archive", "Row8", 0), 8);

    // The section is erased and built again by 40000 single writes, so appending keys must also
    // stay fast.
    ini.EraseSection("Archive");
    for (int i = 1; i <= kKeys; ++i) {
        ini.WriteInteger("Archive", "Row" + QString::number(i), -i);
    }
    ini.WriteInteger("Archive", "ROW5", 55); // the same key, not a new one
    EXPECT_EQ(ini.Keys("Archive").size(), kKeys);
    EXPECT_EQ(ini.ReadInteger("Archive", "Row5", 0), 55);
    EXPECT_EQ(ini.ReadInteger("Archive", "Row40000", 0), -kKeys);
    // Walking the section for each key takes many seconds here.
    EXPECT_LT(timer.elapsed(), 3000 * test::kSlowBuildFactor);
}

// UpdateFile makes no missing folders: it throws and leaves no file at the path.
TEST_F(IniFileTest, AFileInAFolderThatDoesNotExistCannotBeStored) {
    const QString path = PathOf("missing/folder/Veltora.ini");
    IniFile ini(path);
    ini.WriteInteger("WinPos", "X", 1);
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    EXPECT_FALSE(QFile::exists(path));
}

// The skip is for root, whom file permissions do not stop. For other users the store must throw
// and leave the read-only file's bytes as they were.
TEST_F(IniFileTest, AReadOnlyFileIsNotReplaced) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "file permissions do not stop root";
    }
    const QByteArray original("[WinPos]\nX=5\n");
    const QString path = WriteFile(original);
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    IniFile ini(path);
    ini.WriteInteger("WinPos", "X", 6);
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    EXPECT_EQ(Contents(path), original);
}

} // namespace
} // namespace veltora::test
