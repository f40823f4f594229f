/*
 * Tests the presets file, which holds a favorites table indexed by preset number. The table is
 * written as fixed-width lines and read back under either decimal separator. SampleTable builds a
 * table with a current preset, and ExpectSameTable compares a loaded table with the one written,
 * expecting the live Active flag never to come back. The loader either fills the whole table or
 * leaves it untouched when any line is bad, the file is missing or the file is too large. The
 * saver refuses any table whose file the loader would refuse, and it keeps the old file when it
 * does.
 */
#include "tunerdata/PresetsFile.h"
#include "FileTestSupport.h"
#include "platform/Locale.h"
#include "tunerdata/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Sets Used, as a loaded entry has it, and leaves Active as constructed.
tFavorite Preset(const QString& name, double f, tBand band) {
    tFavorite p;
    p.Name = name;
    p.Frequency = f;
    p.Band = band;
    p.Used = true;
    return p;
}

// A table the way the main window holds one, with a current preset.
tFavorites SampleTable() {
    // Covers an empty name, a name of the full 40 characters, an AM frequency below 1, and the
    // highest preset number, 100.
    tFavorites table = EmptyFavorites();
    table[1] = Preset("Radio One", 87.5, bFM);
    table[1].Active = true;
    table[7] = Preset("News. Talk. Sport.", 0.999, bAM);
    table[42] = Preset("", 107.95, bFM);
    table[100] = Preset(QString(40, QChar('N')), 76.0, bFM);
    return table;
}

// A loaded Active is always expected false because the file has no field for it. Frequencies are
// compared within 1e-9 since they come back from three decimals.
void ExpectSameTable(const tFavorites& actual, const tFavorites& expected) {
    for (std::size_t n = 0; n < expected.size(); ++n) {
        EXPECT_EQ(actual[n].Used, expected[n].Used) << n;
        EXPECT_EQ(actual[n].Name, expected[n].Name) << n;
        EXPECT_NEAR(actual[n].Frequency, expected[n].Frequency, 1e-9) << n;
        EXPECT_EQ(actual[n].Band, expected[n].Band) << n;
        EXPECT_FALSE(actual[n].Active) << n;
    }
}

class PresetsFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name = "presets.vtp") const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

} // namespace

TEST_F(PresetsFileTest, WritesFixedWidthLinesInTheLocale) {
    ScopedLocaleSeparators comma(QChar(','));
    tFavorites table = EmptyFavorites();
    table[1] = Preset("Radio One", 87.5, bFM);
    ASSERT_TRUE(SavePresetsFile(Path(), table));
    // The fields are joined by points: 3 + 1 + 7 + 1 + 2 + 1 + 40 = 55 characters. Here the name
    // is 9 letters padded with 31 blanks, then CR LF follows, and the frequency uses the locale's
    // comma.
    EXPECT_EQ(ReadBytes(Path()),
              QByteArray("001.087,500.FM.Radio One") + QByteArray(31, ' ') + "\r\n");
    EXPECT_EQ(PresetsFileLine(1, table[1]).size(), 55);
}

TEST_F(PresetsFileTest, AnyNameIsWrittenSoThatItReadsBack) {
    ScopedLocaleSeparators point(QChar('.'));
    const QString clef = QString::fromUtf8("\xF0\x9D\x84\x9E"); // two UTF-16 units
    struct Case {
        QString name;
        QString readBack;
    } cases[] = {
        {QString(45, QChar('L')), QString(40, QChar('L'))},
        // A character cut in half at the end would leave a broken text behind.
        {QString(39, QChar('a')) + clef, QString(39, QChar('a'))},
        {QString(38, QChar('a')) + clef + "b", QString(38, QChar('a')) + clef},
        // A pasted line break must not split the line and spoil the file.
        {"Radio\r\nOne\n", "Radio  One"},
    };
    // The line stays 55 characters for every name. A long name is cut to 40 UTF-16 units, and a
    // two-unit character that would straddle the cut is dropped whole. CR and LF become blanks,
    // and the trailing one is trimmed on reading.
    for (const Case& c : cases) {
        tFavorites table = EmptyFavorites();
        table[2] = Preset(c.name, 90.0, bFM);
        EXPECT_EQ(PresetsFileLine(2, table[2]).size(), 55);
        ASSERT_TRUE(SavePresetsFile(Path(), table));
        tFavorites loaded = EmptyFavorites();
        ASSERT_EQ(LoadPresetsFile(Path(), loaded), kFileRead) << c.name.size();
        EXPECT_EQ(loaded[2].Name, c.readBack);
    }
}

// Every writer and reader pairing of point and comma must give the same table, so the reader takes
// either separator under any locale.
TEST_F(PresetsFileTest, RoundTripsInEveryLocaleAndAcrossLocales) {
    const tFavorites table = SampleTable();
    for (QChar writer : {QChar('.'), QChar(',')}) {
        {
            ScopedLocaleSeparators locale(writer);
            ASSERT_TRUE(SavePresetsFile(Path(), table));
        }
        for (QChar reader : {QChar('.'), QChar(',')}) {
            ScopedLocaleSeparators locale(reader);
            tFavorites loaded = EmptyFavorites();
            ASSERT_EQ(LoadPresetsFile(Path(), loaded), kFileRead)
                << "written with " << writer.toLatin1() << " read with " << reader.toLatin1();
            ExpectSameTable(loaded, table);
        }
    }
}

TEST_F(PresetsFileTest, RefusesInvalidContentAndKeepsTheTable) {
    ScopedLocaleSeparators point(QChar('.'));
    const QByteArray good = "001.087.500.FM.Radio One\r\n";
    struct Case {
        const char* why;
        QByteArray content;
    } cases[] = {
        {"empty file", ""},
        {"blank line", good + "\r\n" + "002.090.000.FM.B\r\n"},
        {"blank line at the end", good + "\r\n"},
        {"number of two digits", "01.087.500.FM.A\r\n"},
        {"number 0", "000.087.500.FM.A\r\n"},
        {"number 101", "101.087.500.FM.A\r\n"},
        {"number not digits", "0x1.087.500.FM.A\r\n"},
        {"short frequency", "001.87.500.FM.A\r\n"},
        {"frequency not a number", "001.087.5x0.FM.A\r\n"},
        {"frequency 000.000", "001.000.000.FM.A\r\n"},
        {"frequency of eight characters", "001.087.5000.FM.A\r\n"},
        {"band in small letters", "001.087.500.fm.A\r\n"},
        {"band SW", "001.087.500.SW.A\r\n"},
        {"no name field", "001.087.500.FM\r\n"},
        {"name of 41", "001.087.500.FM." + QByteArray(41, 'x') + "\r\n"},
        {"same number twice", good + "001.090.000.FM.B\r\n"},
        {"same frequency text twice", good + "002.87.5000.FM.B\r\n"},
        {"same frequency on the other band", good + "002.087.500.AM.B\r\n"},
    };
    // Each file has one fault, and the load must refuse it whole. Duplicate frequencies are judged
    // by value: 87.5000 collides with 087.500, and the same value also collides across bands.
    for (const Case& c : cases) {
        WriteBytes(Path(), c.content);
        tFavorites table = SampleTable();
        EXPECT_EQ(LoadPresetsFile(Path(), table), kFileInvalid) << c.why;
        EXPECT_TRUE(table[1].Active) << c.why; // untouched, the live flag included
        EXPECT_EQ(table[7].Name, "News. Talk. Sport.") << c.why;
    }
}

TEST_F(PresetsFileTest, AcceptedForms) {
    ScopedLocaleSeparators point(QChar('.'));
    // Any order, LF line ends, no line end after the last line, blanks around the name,
    // a 40-character name, full stops in the name, a frequency outside every band.
    WriteBytes(Path(), "042.107.950.FM.  A.B.C  \n"
                       "003.000.531.AM." +
                           QByteArray(40, 'y') +
                           "   \n"
                           "009.250.000.FM.Far");
    // The load replaces the whole table, not only the numbers the file names. The line with 40 y's
    // and trailing blanks reads, so the blanks are trimmed before the 40-character limit applies.
    tFavorites table = SampleTable();
    ASSERT_EQ(LoadPresetsFile(Path(), table), kFileRead);
    EXPECT_EQ(table[42].Name, "A.B.C");
    EXPECT_EQ(table[3].Band, bAM);
    EXPECT_EQ(table[3].Name, QString(40, QChar('y')));
    EXPECT_NEAR(table[9].Frequency, 250.0, 1e-9);
    EXPECT_FALSE(table[1].Used); // the old presets are gone
    EXPECT_FALSE(table[7].Used);
}

TEST_F(PresetsFileTest, StopsAfterOneHundredLines) {
    ScopedLocaleSeparators point(QChar('.'));
    QByteArray content;
    // Writing the lines from 100 down to 1 shows that order does not matter. 80 + n * 0.1 padded
    // to seven characters gives 080.100 for n = 1 and 090.000 for n = 100, all distinct. The
    // garbage line after the hundredth is never parsed.
    for (int n = 100; n >= 1; --n) {
        content += QString("%1.%2.FM.S%3\r\n")
                       .arg(n, 3, 10, QChar('0'))
                       .arg(QString::number(80 + n * 0.1, 'f', 3).rightJustified(7, '0'))
                       .arg(n)
                       .toLatin1();
    }
    WriteBytes(Path(), content + "garbage\r\n");
    tFavorites table = EmptyFavorites();
    ASSERT_EQ(LoadPresetsFile(Path(), table), kFileRead);
    EXPECT_EQ(table[100].Name, "S100");
    EXPECT_NEAR(table[1].Frequency, 80.1, 1e-9);
}

// One byte over kMaxTextFileBytes makes the load fail as unreadable and keep the table. Exactly
// kMaxTextFileBytes loads, since only the first hundred lines are parsed.
TEST_F(PresetsFileTest, AFileFarLargerThanAnyPresetsFileIsNotRead) {
    ScopedLocaleSeparators point(QChar('.'));
    // The lines after the hundredth are not looked at, so it would read as valid.
    QByteArray content;
    for (int n = 1; n <= kPresetCount; ++n) {
        content += QString("%1.%2.FM.S\r\n")
                       .arg(n, 3, 10, QChar('0'))
                       .arg(QString::number(80 + n * 0.1, 'f', 3).rightJustified(7, '0'))
                       .toLatin1();
    }
    WriteBytes(Path(), content);
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(kMaxTextFileBytes + 1)); // the rest reads as zero bytes
    }
    tFavorites table = SampleTable();
    EXPECT_EQ(LoadPresetsFile(Path(), table), kFileUnreadable);
    EXPECT_EQ(table[7].Name, "News. Talk. Sport.");
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(kMaxTextFileBytes));
    }
    EXPECT_EQ(LoadPresetsFile(Path(), table), kFileRead);
}

// A presets or a script file of a few lines is read without taking room for the largest file
// the readers accept.
TEST_F(PresetsFileTest, ASmallFileIsReadIntoRoomForWhatItHolds) {
    // The buffer must be sized from the file rather than from kMaxTextFileBytes, so its capacity
    // stays under twice the file's size.
    ScopedLocaleSeparators point(QChar('.'));
    ASSERT_TRUE(SavePresetsFile(Path(), SampleTable()));
    const qint64 size = QFileInfo(Path()).size();
    QByteArray bytes;
    ASSERT_TRUE(ReadTextFileBytes(Path(), bytes));
    EXPECT_EQ(bytes.size(), size);
    EXPECT_LT(bytes.capacity(), 2 * size);
}

// A missing file, a folder and a device all leave the table as it was, Used and Active included.
TEST_F(PresetsFileTest, UnreadableFileKeepsTheTable) {
    tFavorites table = SampleTable();
    EXPECT_EQ(LoadPresetsFile(Path("missing.vtp"), table), kFileUnreadable);
    EXPECT_EQ(LoadPresetsFile(dir_.path(), table), kFileUnreadable); // a folder
    EXPECT_EQ(LoadPresetsFile("/dev/null", table), kFileUnreadable); // a device, not a file
    EXPECT_TRUE(table[1].Used);
    EXPECT_TRUE(table[1].Active);
}

TEST_F(PresetsFileTest, FailedWriteKeepsTheOldFileAndSaysSo) {
    QString message;
    EXPECT_FALSE(SavePresetsFile(Path("no/such/folder.vtp"), SampleTable(), &message));
    EXPECT_EQ(message, "Presets write error");

    WriteBytes(Path(), "old content");
    message.clear();
    {
        // Each line is 55 characters plus CR LF, 57 bytes, so a 64-byte limit lets one line
        // through and fails on the next. The save must report the error, keep the old content and
        // leave no other file, hidden ones included.
        FileSizeLimit full(64); // the disk fills up after the first line
        EXPECT_FALSE(SavePresetsFile(Path(), SampleTable(), &message));
    }
    EXPECT_EQ(message, "Presets write error");
    EXPECT_EQ(ReadBytes(Path()), "old content");
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"presets.vtp"}));
}

// The writer writes only what its reader takes back: a refused table leaves the file as it was.
TEST_F(PresetsFileTest, ATableTheReaderWouldRefuseIsNotWritten) {
    ScopedLocaleSeparators point(QChar('.'));
    const QByteArray kept = "001.087.500.FM.Kept\r\n";
    const auto with = [](std::initializer_list<std::pair<int, tFavorite>> presets) {
        tFavorites table = EmptyFavorites();
        table[9] = Preset("Plain", 98.5, bFM);
        for (const auto& [n, preset] : presets) {
            table[static_cast<std::size_t>(n)] = preset;
        }
        return table;
    };
    struct Case {
        const char* why;
        tFavorites table;
        QString message;
    } cases[] = {
        {"no preset at all", EmptyFavorites(), kPresetsEmptyMessage},
        {"a preset at 0 MHz", with({{3, Preset("Kiss FM", 0, bFM)}}), kPresetsUnreadableMessage},
        {"a frequency below half a kHz", with({{3, Preset("Tiny", 0.0004, bFM)}}),
         kPresetsUnreadableMessage},
        {"two presets on one frequency text", with({{3, Preset("Near", 98.5004, bFM)}}),
         kPresetsUnreadableMessage},
        {"a frequency the field cannot hold", with({{3, Preset("Far", 1000, bFM)}}),
         kPresetsUnreadableMessage},
    };
    // Each case puts one unwritable entry next to entry 9 at 98.5. 0 and 0.0004 both print as
    // 000.000, which the reader refuses. 98.5004 prints as 098.500, like entry 9. 1000 needs eight
    // characters. PresetsFileRefusal must return the save's message, or an empty string for an
    // acceptable table.
    for (const Case& c : cases) {
        WriteBytes(Path(), kept);
        QString message;
        EXPECT_FALSE(SavePresetsFile(Path(), c.table, &message)) << c.why;
        EXPECT_EQ(message, c.message) << c.why;
        EXPECT_EQ(PresetsFileRefusal(c.table), c.message) << c.why;
        EXPECT_EQ(ReadBytes(Path()), kept) << c.why;
    }
    EXPECT_EQ(PresetsFileRefusal(SampleTable()), QString());
}

TEST(PresetFrequencyUsed, LooksAtEveryOtherEntry) {
    ScopedLocaleSeparators point(QChar('.'));
    tFavorites table = EmptyFavorites();
    table[5] = Preset("A", 87.5, bFM);
    // Frequencies are compared as their three-decimal text, so 87.5004 matches 87.5. The first
    // argument is the entry to leave out.
    EXPECT_TRUE(PresetFrequencyUsed(1, 87.5004, table));
    EXPECT_FALSE(PresetFrequencyUsed(5, 87.5, table)); // its own entry does not count
    EXPECT_FALSE(PresetFrequencyUsed(1, 88.0, table));
    table[5].Used = false; // the flag is not looked at
    EXPECT_TRUE(PresetFrequencyUsed(1, 87.5, table));
    EXPECT_TRUE(PresetFrequencyUsed(1, 0.0, table)); // the empty entries hold 000.000
}
