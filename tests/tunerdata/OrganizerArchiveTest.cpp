#include "tunerdata/OrganizerArchive.h"
#include "FileTestSupport.h"
#include "platform/IniFile.h"
#include "platform/Locale.h"
#include "support/BuildSpeed.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

tArchiveRow Folder(int id, int parentId, const QString& name) {
    tArchiveRow row;
    row.Kind = tFolder::kKindFolder;
    row.Id = id;
    row.ParentId = parentId;
    row.Name = name;
    return row;
}

tArchiveRow Station(int id, int parentId, tBand band, double f, const QString& name) {
    tArchiveRow row = Folder(id, parentId, name);
    row.Kind = tFolder::kKindStation;
    row.Band = band;
    row.Frequency = f;
    return row;
}

void ExpectSameRows(const std::vector<tArchiveRow>& actual,
                    const std::vector<tArchiveRow>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].Kind, expected[i].Kind) << i;
        EXPECT_EQ(actual[i].Id, expected[i].Id) << i;
        EXPECT_EQ(actual[i].ParentId, expected[i].ParentId) << i;
        EXPECT_EQ(actual[i].Name, expected[i].Name) << i;
        if (expected[i].Kind == tFolder::kKindStation) {
            EXPECT_EQ(actual[i].Band, expected[i].Band) << i;
            EXPECT_NEAR(actual[i].Frequency, expected[i].Frequency, 1e-9) << i;
        }
    }
}

std::vector<int> Ids(const std::vector<tArchiveRow>& rows) {
    std::vector<int> ids;
    for (const tArchiveRow& row : rows) {
        ids.push_back(row.Id);
    }
    return ids;
}

class OrganizerArchiveTest : public ::testing::Test {
protected:
    QString Path() const { return dir_.filePath(kArchiveFileName); }
    void Write(const QByteArray& text) { WriteBytes(Path(), text); }
    QTemporaryDir dir_;
    ScopedLocaleSeparators point_{QChar('.')};
};

// A tree of folders and stations: nested, both bands, a name with blanks inside and around.
const std::vector<tArchiveRow> kTree = {
    Folder(1, 0, "Jazz"),
    Station(4, 1, bFM, 98.5, "Smooth  FM 98"),
    Folder(2, 1, "Late night"),
    Station(3, 2, bAM, 0.531, "  Night talk"),
    Station(5, 0, bFM, 107.95, "Top"),
};

} // namespace

TEST_F(OrganizerArchiveTest, WritesTheRowsInTheLocaleAndReadsThemBackInAnother) {
    {
        ScopedLocaleSeparators comma(QChar(','));
        ASSERT_TRUE(WriteOrganizerArchive(Path(), kTree));
    }
    EXPECT_EQ(ReadBytes(Path()), QByteArray("[Archive]\n"
                                            "Rows=5\n"
                                            "Row1=1 1 0 X 000,000 Jazz\n"
                                            "Row2=2 4 1 M 098,500 Smooth  FM 98\n"
                                            "Row3=1 2 1 X 000,000 Late night\n"
                                            "Row4=2 3 2 K 000,531   Night talk\n"
                                            "Row5=2 5 0 M 107,950 Top\n"));
    const tArchive archive = ReadOrganizerArchive(Path());
    EXPECT_EQ(archive.State, ArchiveState::Read);
    ExpectSameRows(archive.Rows, kTree);
}

// What the writer writes reads back as written: a name that would not fit into the row is cut
// between whole characters first, line breaks are blanks and no blank ends a row.
TEST_F(OrganizerArchiveTest, EveryRowReadsBackAsWritten) {
    const QString emoji = QString::fromUtf8("\U0001F600");
    struct Case {
        tArchiveRow row;
        QString name; // as it reads back
    } cases[] = {
        {Folder(1, 0, QString(1100, 'a')), QString(1007, 'a')},
        // Ten-digit ids leave less room for the name.
        {Station(2147483647, 1, bFM, 98.5, QString(1000, 'b')), QString(1023 - 25, 'b')},
        // The cut falls inside the emoji, which goes whole.
        {Folder(3, 1, QString(1006, 'c') + emoji + "cc"), QString(1006, 'c')},
        {Folder(4, 1, "Line\nbreak\r\n"), "Line break"},
        {Folder(5, 1, QString::fromUtf8("Late \u3000")), "Late"},
        {Folder(6, 1, "  Leading blanks stay"), "  Leading blanks stay"},
    };
    std::vector<tArchiveRow> rows;
    for (const Case& c : cases) {
        rows.push_back(c.row);
    }
    ASSERT_TRUE(WriteOrganizerArchive(Path(), rows));
    const IniFile stored(Path());
    const tArchive archive = ReadOrganizerArchive(Path());
    ASSERT_EQ(archive.Rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(archive.Rows[i].Name, cases[i].name) << i;
        EXPECT_EQ(stored.ReadString(kArchiveSection, "Row" + QString::number(i + 1), {}),
                  ArchiveRowText(cases[i].row))
            << i;
    }
}

// A row read at the value's limit with a short frequency field is wider when written back; it
// is written cut between whole characters, and reads back as written.
TEST_F(OrganizerArchiveTest, ARowReadAtTheLimitIsWrittenBackWhole) {
    const QString name = QString(1006, 'x') + QString::fromUtf8("\U0001F600") + "yyyy";
    Write(("[Archive]\nRows=1\nRow1=2 1 0 M 88 " + name + "\n").toUtf8());
    const tArchive read = ReadOrganizerArchive(Path());
    ASSERT_EQ(read.Rows.size(), 1u);
    EXPECT_EQ(read.Rows[0].Name, name);
    ASSERT_TRUE(WriteOrganizerArchive(Path(), read.Rows));
    const tArchive again = ReadOrganizerArchive(Path());
    ASSERT_EQ(again.Rows.size(), 1u);
    EXPECT_EQ(again.Rows[0].Name, QString(1006, 'x'));
}

// The writer never writes a row its reader would skip; the old archive stays as it was.
TEST_F(OrganizerArchiveTest, RowsTheReaderWouldSkipAreNotWritten) {
    const std::vector<tArchiveRow> refused[] = {
        {Folder(1, 0, "")},
        {Folder(1, 0, QString::fromUtf8("\u3000 \u00A0"))},
        {Folder(1, 0, "\r\n")},
        {Folder(0, 0, "The root's id")},
        {Station(2, 1, bFM, 98.5, "Before its folder"), Folder(1, 0, "Folder")},
        {Folder(1, 0, "Twice"), Folder(1, 0, "Twice")},
    };
    ASSERT_TRUE(WriteOrganizerArchive(Path(), kTree));
    const QByteArray before = ReadBytes(Path());
    for (const std::vector<tArchiveRow>& rows : refused) {
        QString message;
        EXPECT_FALSE(WriteOrganizerArchive(Path(), rows, &message)) << rows[0].Name.toStdString();
        EXPECT_EQ(message, "Unable to write to " + Path());
        EXPECT_EQ(ReadBytes(Path()), before);
    }
}

TEST_F(OrganizerArchiveTest, RowFields) {
    struct Case {
        const char* value;
        bool read;
        tBand band;
        const char* name;
    } cases[] = {
        {"2 7 0 M 098.500 Radio One", true, bFM, "Radio One"},
        {"2 7 0 k 000.531 Talk", true, bAM, "Talk"},             // the letter in any case
        {"2 7 0 Q 098.500 Odd letter", true, bFM, "Odd letter"}, // anything but K is FM
        {"1 7 0 X 000.000 A  B ", true, bFM, "A  B "},           // everything after the fifth blank
        {"1 7 0 X 000.000 ", true, bFM, ""},
        {"1 7 0 X 000.000", false, bFM, ""}, // five fields
        {"", false, bFM, ""},
        {"1 7 0 X", false, bFM, ""},
        {"one 7 0 X 000.000 Name", false, bFM, ""},
        {"1 7.5 0 X 000.000 Name", false, bFM, ""},
        {"1 7 zero X 000.000 Name", false, bFM, ""},
        {"2 7 0 M 98,5x Name", false, bFM, ""},
        {"2 7 0 M -98.5 Name", false, bFM, ""},
        {"1  7 0 X 000.000 Name", false, bFM, ""}, // two blanks make an empty field
        {"3 7 0 X 000.000 Name", false, bFM, ""},  // no such kind
        {"1 0 0 X 000.000 Name", false, bFM, ""},  // the root's id
        {"1 -4 0 X 000.000 Name", false, bFM, ""},
        {"1 99999999999 0 X 000.000 Name", false, bFM, ""},
    };
    for (const Case& c : cases) {
        const std::optional<tArchiveRow> row = ParseArchiveRow(QString::fromUtf8(c.value));
        ASSERT_EQ(row.has_value(), c.read) << c.value;
        if (c.read) {
            EXPECT_EQ(row->Id, 7) << c.value;
            EXPECT_EQ(row->Band, c.band) << c.value;
            EXPECT_EQ(row->Name, QString::fromUtf8(c.name)) << c.value;
        }
    }
}

TEST_F(OrganizerArchiveTest, RowsThatDoNotFitAreLeftOutWithTheirSubtrees) {
    Write("[archive]\n"
          "rows=14\n"
          "Row1=1 1 0 X 000.000 Pop\n"
          "Row2=2 11 10 M 090.000 Child before its parent\n"
          "Row3=1 10 0 X 000.000 Late parent\n"
          "Row4=2 12 11 M 091.000 Below the lost child\n"
          "Row5=2 2 1 M 095.000 Pop One\n"
          "Row6=2 3 7 M 096.000 No parent 7\n"
          "Row7=1 1 0 X 000.000 Repeated id\n"
          "Row8=2 4 2 M 097.000 Below a station\n"
          "Row9=garbage\n"
          "Row10=\n"
          "Row11=1 5 0 X 000.000 Second top level\n"
          "ROW13=2 6 5 K 000.999 Key in capitals\n"
          "Row012=2 8 5 M 099.000 Not the key of row 12\n"
          "Row14=2 9 0 M 100.000 Last\n"
          "Row15=2 20 0 M 101.000 Beyond Rows\n");
    const tArchive archive = ReadOrganizerArchive(Path());
    EXPECT_EQ(archive.State, ArchiveState::Read);
    EXPECT_EQ(Ids(archive.Rows), (std::vector<int>{1, 10, 2, 5, 6, 9}));
}

// The section is read whole: the first "Rows" counts in any spelling, rows come in the order of
// their numbers whatever the file's order, and a number given twice reads as its first row.
TEST_F(OrganizerArchiveTest, RowsReadInTheOrderOfTheirNumbersEachNumberOnce) {
    Write("[Archive]\n"
          "Row4=2 4 1 M 090.000 Four\n"
          "ROWS=4\n"
          "Rows=1\n"
          "Row2=\"2 2 1 M 091.000  Two \"\n"
          "row3=2 3 1 M 092.000 First three\n"
          "Row1=1 1 0 X 000.000 One\n"
          "Row3=2 30 1 M 093.000 Second three\n"
          "Row5=2 5 1 M 094.000 Beyond Rows\n");
    const tArchive archive = ReadOrganizerArchive(Path());
    EXPECT_EQ(Ids(archive.Rows), (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(archive.Rows.size(), 4u);
    EXPECT_EQ(archive.Rows[1].Name, " Two ");
    EXPECT_EQ(archive.Rows[2].Name, "First three");
}

// Numbers and frequencies in the form the writer gives them and in every other form their
// rules allow read alike.
TEST_F(OrganizerArchiveTest, NumbersAndFrequenciesReadInEveryFormTheirRulesAllow) {
    ScopedLocaleSeparators semicolon(QChar(';'));
    struct Case {
        const char* value;
        std::optional<int> id;
        double frequency;
    } cases[] = {
        {"2 7 1 M 098.500 A", 7, 98.5},
        {"2 7 1 M 098,500 A", 7, 98.5},
        {"2 7 1 M 098;500 A", 7, 98.5}, // the locale's separator
        {"2 7 1 M 98.5 A", 7, 98.5},
        {"2 7 1 M 0098.50 A", 7, 98.5}, // seven characters, the point elsewhere
        {"2 7 1 M 999.999 A", 7, 999.999},
        {"2 7 1 M 1000.000 A", std::nullopt, 0}, // beyond the frequency texts
        {"2 7 1 M 098:500 A", std::nullopt, 0},
        {"2 7 1 M 09a.500 A", std::nullopt, 0},
        {"2 007 1 M 098.500 A", 7, 98.5},
        {"2 123456789 1 M 098.500 A", 123456789, 98.5},
        {"2 2147483647 1 M 098.500 A", 2147483647, 98.5},
        {"2 2147483648 1 M 098.500 A", std::nullopt, 0},
        {"2 7a 1 M 098.500 A", std::nullopt, 0},
        {"02 7 01 M 098.500 A", 7, 98.5},
    };
    for (const Case& c : cases) {
        const std::optional<tArchiveRow> row = ParseArchiveRow(QString::fromUtf8(c.value));
        ASSERT_EQ(row.has_value(), c.id.has_value()) << c.value;
        if (row) {
            EXPECT_EQ(row->Id, *c.id) << c.value;
            EXPECT_EQ(row->ParentId, 1) << c.value;
            EXPECT_EQ(row->Kind, tFolder::kKindStation) << c.value;
            EXPECT_DOUBLE_EQ(row->Frequency, c.frequency) << c.value;
        }
    }
}

TEST_F(OrganizerArchiveTest, NoRowsGiveAnEmptyTree) {
    for (const char* text :
         {"", "[Archive]\n", "[Archive]\nRows=0\nRow1=1 1 0 X 000.000 A\n",
          "[Archive]\nRows=-3\nRow1=1 1 0 X 000.000 A\n", "[Other]\nRows=1\nRow1=1 1 0 X 0 A\n"}) {
        Write(text);
        EXPECT_TRUE(ReadOrganizerArchive(Path()).Rows.empty()) << text;
    }
    QFile::remove(Path());
    const tArchive missing = ReadOrganizerArchive(Path());
    EXPECT_EQ(missing.State, ArchiveState::Missing);
    EXPECT_TRUE(missing.Rows.empty());
}

// A damaged count costs no time: only the keys that are there are read.
TEST_F(OrganizerArchiveTest, AHugeRowCountReadsTheRowsThatExist) {
    Write("[Archive]\nRows=2147483647\nRow1=1 1 0 X 000.000 A\nRow2000000000=1 2 0 X 000.000 B\n");
    EXPECT_EQ(Ids(ReadOrganizerArchive(Path()).Rows), (std::vector<int>{1, 2}));
}

// Opening and saving the organiser read and write every row; a large tree takes no longer per
// row than a small one.
TEST_F(OrganizerArchiveTest, FortyThousandRowsAreWrittenAndReadQuickly) {
    std::vector<tArchiveRow> rows;
    for (int id = 1; id <= 40000; ++id) {
        rows.push_back(id % 20 == 1 ? Folder(id, 0, QString::number(id))
                                    : Station(id, id - (id - 1) % 20, bFM, 98.5, "S"));
    }
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(WriteOrganizerArchive(Path(), rows));
    const tArchive archive = ReadOrganizerArchive(Path());
    EXPECT_EQ(Ids(archive.Rows), Ids(rows));
    // Looking up each row's key by walking the section takes many seconds here.
    EXPECT_LT(timer.elapsed(), 3000 * test::kSlowBuildFactor);
}

TEST_F(OrganizerArchiveTest, WritingReplacesOnlyTheArchiveSection) {
    Write("[Notes]\nOwner=me\n[Archive]\nRows=3\nRow1=1 1 0 X 000.000 Old\nRow3=1 3 0 X 0 Old\n");
    ASSERT_TRUE(WriteOrganizerArchive(Path(), {Folder(8, 0, "New")}));
    EXPECT_EQ(ReadBytes(Path()),
              QByteArray("[Notes]\nOwner=me\n\n[Archive]\nRows=1\nRow1=1 8 0 X 000.000 New\n"));
    ASSERT_TRUE(WriteOrganizerArchive(Path(), {}));
    EXPECT_TRUE(ReadOrganizerArchive(Path()).Rows.empty());
}

TEST_F(OrganizerArchiveTest, ARefusedWriteKeepsTheOldArchive) {
    ASSERT_TRUE(WriteOrganizerArchive(Path(), kTree));
    const QByteArray before = ReadBytes(Path());
    SetIniWriteRefusedForTesting(true);
    QString message;
    const bool written = WriteOrganizerArchive(Path(), {Folder(1, 0, "Other")}, &message);
    SetIniWriteRefusedForTesting(false);
    EXPECT_FALSE(written);
    EXPECT_EQ(message, "Unable to write to " + Path());
    EXPECT_EQ(ReadBytes(Path()), before);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{kArchiveFileName});
}

TEST_F(OrganizerArchiveTest, AFolderInTheArchivesPlaceIsNeitherReadNorReplaced) {
    ASSERT_TRUE(QDir(dir_.path()).mkdir(kArchiveFileName));
    EXPECT_EQ(ReadOrganizerArchive(Path()).State, ArchiveState::Unreadable);
    QString message;
    EXPECT_FALSE(WriteOrganizerArchive(Path(), kTree, &message));
    EXPECT_EQ(message, "Unable to write to " + Path());
    EXPECT_TRUE(QFileInfo(Path()).isDir());
}
