/*
 * Checks that IniFile::Entries hands back a whole section as key and value pairs that agree with
 * ReadString, and that FoldCase folds letter case the way QString::toCaseFolded does. Each fixture
 * test writes raw bytes into t.ini inside a fresh QTemporaryDir through WriteFile and then builds
 * an IniFile on that path, with a ScopedStateFolder held for the test's whole run. The second test
 * checks that lookups and writes stay right both in a section read whole from the file and in one
 * that grows through writes alone.
 */
#include "platform/IniFile.h"
#include "platform/TextCoding.h"
#include "tunerdata/FileTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

using tEntries = std::vector<std::pair<QString, QString>>;

class IniFileEntriesTest : public ::testing::Test {
protected:
    // An open failure is recorded as a test failure, but the path is still returned, so the
    // IniFile built on it then sees a missing file.
    QString WriteFile(const QByteArray& bytes) {
        const QString path = dir_.filePath("t.ini");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir_;
    ScopedStateFolder state_;
};

TEST_F(IniFileEntriesTest, ASectionReadWholeGivesEachEntryInOrderAsReadStringDoes) {
    const QByteArray longValue(1500, 'x');
    IniFile ini(WriteFile("; a comment\n[Other]\nA=1\n[Archive]\nRows=3\n\n; note\nRow2=\" b \"\n"
                          "row1=a\nROW2=again\nLong=" +
                          longValue + "\nEmpty=\n[Next]\nB=2\n"));
    // Traced from the text: the comment and the blank line give no entry, the quotes around Row2
    // go but its spaces stay, Long is cut from 1500 to 1023 characters, Empty stays as an empty
    // value, the second spelling ROW2 is still listed in file order, and nothing from [Other] or
    // [Next] appears.
    const tEntries expected{{"Rows", "3"},
                            {"Row2", " b "},
                            {"row1", "a"},
                            {"ROW2", "again"},
                            {"Long", QString(1023, 'x')},
                            {"Empty", ""}};
    EXPECT_EQ(ini.Entries("archive"), expected);
    for (const auto& [key, value] : expected) {
        // ReadString gives the first entry of a key, " b " from Row2, so ROW2's "again" would not
        // match.
        if (key != "ROW2") { // a key twice reads as its first entry
            EXPECT_EQ(ini.ReadString("Archive", key, "dflt"), value) << key.toStdString();
        }
    }
    // A section that is not there gives an empty list, not a failure.
    EXPECT_TRUE(ini.Entries("Missing").empty());
    EXPECT_EQ(ini.Entries("Next"), tEntries({{"B", "2"}}));
}

TEST_F(IniFileEntriesTest, ALongSectionReadWholeStillFindsAndWritesEachKey) {
    QByteArray text = "[Archive]\n";
    for (int i = 1; i <= 40; ++i) {
        text += "Row" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
    }
    text += "ROW7=the second Row7\n";
    IniFile ini(WriteFile(text));
    // 41 is the 40 RowN lines plus the second ROW7, which Entries keeps as its own entry.
    ASSERT_EQ(ini.Entries("Archive").size(), 41U);
    // Lower-case names still find the first entry, Row7=7, not the later ROW7 line.
    EXPECT_EQ(ini.ReadString("archive", "row7", ""), "7");
    EXPECT_EQ(ini.ReadInteger("Archive", "Row40", 0), 40);
    // ROW40 replaces the existing Row40 rather than adding a key, while Row41 is new.
    ini.WriteInteger("Archive", "ROW40", -40);
    ini.WriteInteger("Archive", "Row41", 41);
    EXPECT_EQ(ini.ReadInteger("Archive", "row40", 0), -40);
    EXPECT_EQ(ini.ReadInteger("Archive", "row41", 0), 41);
    // 42 is the 41 entries read from the file, the duplicate ROW7 included, plus the new Row41.
    EXPECT_EQ(ini.Keys("Archive").size(), 42);

    // A section that grows past the walking size by writes alone.
    for (int i = 1; i <= 30; ++i) {
        ini.WriteInteger("Grown", "Key" + QString::number(i), i);
    }
    // KEY3 overwrites Key3 in place, so the count stays at 30.
    ini.WriteInteger("Grown", "KEY3", 33);
    EXPECT_EQ(ini.Keys("Grown").size(), 30);
    EXPECT_EQ(ini.ReadInteger("grown", "key3", 0), 33);
    EXPECT_EQ(ini.ReadInteger("grown", "key30", 0), 30);
}

TEST(FoldCaseTest, FoldsAsQtDoesInAsciiAndBeyond) {
    // The texts cover the empty string, plain ASCII, ASCII punctuation next to the letters,
    // non-ASCII Latin, Greek, a dotted capital letter, a character outside the basic plane stored
    // as two UTF-16 units, and a ligature.
    const QString texts[] = {"",
                             "abc",
                             "ABC xyz 09 @[`{",
                             "Radio ONE",
                             QString::fromUtf8("Straße"),
                             QString::fromUtf8("ÉCOLE"),
                             QString::fromUtf8("ΣΊΣΥΦΟΣ"),
                             QString::fromUtf8("İstanbul"),
                             QString::fromUtf8("A\U0001D400Z"),
                             QString::fromUtf8("ﬁ")};
    for (const QString& text : texts) {
        EXPECT_EQ(FoldCase(text), text.toCaseFolded()) << text.toStdString();
    }
    // FoldCase returns a new string, so the caller's text must stay unchanged.
    const QString original = "MiXeD";
    const QString folded = FoldCase(original);
    EXPECT_EQ(original, "MiXeD"); // the text given is left as it was
    EXPECT_EQ(folded, "mixed");
}

} // namespace
} // namespace veltora::test
