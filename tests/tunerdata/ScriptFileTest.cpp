/*
 * Checks the script file's writer and reader against each other. SaveScriptFile turns a tScript
 * into a semicolon title line, then one "keyword.HHMM.parameters" line per action, joined by CR
 * LF. LoadScriptFile reads such a file back or refuses it as a whole. The fixture puts every file
 * in its own temporary folder. Its Load helper also checks that the loaded pointer is set exactly
 * when the result is kFileRead. Tests that write or read a jump frequency pin the locale's decimal
 * separator, because the writer uses it in that field.
 */
#include "tunerdata/ScriptFile.h"
#include "FileTestSupport.h"
#include "ScriptTestSupport.h"
#include "platform/Locale.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Builds a preset table in which preset 12 is a used FM entry and amPreset is a used AM entry. A
// written Preset line can then show ST for one and MN for the other. amPreset must index the
// 101-entry table, 0 to 100.
tFavorites PresetsWithAMAt(int amPreset) {
    tFavorites presets = EmptyFavorites();
    presets[12].Used = true;
    presets[12].Frequency = 98.5;
    presets[static_cast<std::size_t>(amPreset)].Used = true;
    presets[static_cast<std::size_t>(amPreset)].Band = bAM;
    presets[static_cast<std::size_t>(amPreset)].Frequency = 0.999;
    return presets;
}

// One action of every kind, each parameter away from its default.
tScript EveryKind() {
    tScript script;
    script.Title = "Every kind";
    Append<zMuteOn>(script, TimeOfDay(0, 0));
    Append<zMuteOff>(script, TimeOfDay(0, 1));
    // These beep values lie at edges the reader still takes. RefusesInvalidLines shows that 20001
    // Hz and zero beeps are refused.
    zBeep& beep = Append<zBeep>(script, TimeOfDay(6, 59));
    beep.Count = 50;
    beep.Frequency = 20000;
    beep.Duration = 1;
    // 20 is the highest volume the reader accepts; 21 is refused.
    Append<zVolume>(script, TimeOfDay(7, 0)).Volume = 20;
    Append<zJumpTo>(script, TimeOfDay(7, 1), tCardStation{bFM, true}).Frequency = 87.5;
    Append<zJumpTo>(script, TimeOfDay(7, 2), tCardStation{bAM, false}).Frequency = 1.602;
    // 100 is the highest preset number the reader accepts; 101 and 0 are refused.
    Append<zPreset>(script, TimeOfDay(12, 30), tCardStation{bFM, false}).Preset = 100;
    Append<zOff>(script, TimeOfDay(23, 59));
    return script;
}

// Each test gets a fresh QTemporaryDir, removed with the fixture, so files never carry over from
// one test to the next.
class ScriptFileTest : public ::testing::Test {
protected:
    QString Path(const QString& name = "script.vts") const { return dir_.filePath(name); }

    // Loads the content; the script is checked to be null unless the file was read.
    std::uint8_t Load(const QByteArray& content, std::unique_ptr<tScript>& script) {
        WriteBytes(Path(), content);
        script = std::make_unique<tScript>(); // something to be replaced
        const std::uint8_t result = LoadScriptFile(Path(), script);
        // Because the pointer was pre-filled, a failed load that left the old object in place
        // would break this expectation.
        EXPECT_EQ(script != nullptr, result == kFileRead);
        return result;
    }

    QTemporaryDir dir_;
};

} // namespace

// The expected bytes show the format. The title is trimmed after the semicolon, and times are
// written as HHMM. A Preset line's last field follows the preset table's band, so preset 5 is AM
// and gives MN although the card is stereo. An untouched beep writes its default 5000 and 300.
TEST_F(ScriptFileTest, WritesTheMorningScript) {
    tScript script;
    script.Title = "  Morning ";
    const tCardStation fmStereo{bFM, true};
    Append<zPreset>(script, TimeOfDay(6, 30), fmStereo).Preset = 12;
    Append<zVolume>(script, TimeOfDay(6, 31)).Volume = 10;
    Append<zBeep>(script, TimeOfDay(7, 0)).Count = 3;
    Append<zPreset>(script, TimeOfDay(7, 1), fmStereo).Preset = 5; // an AM preset

    ASSERT_TRUE(SaveScriptFile(Path(), script, PresetsWithAMAt(5)));
    EXPECT_EQ(ReadBytes(Path()), ";Morning\r\nPreset.0630.12.ST\r\nVolume.0631.10\r\n"
                                 "Beep.0700.3.5000.300\r\nPreset.0701.5.MN\r\n");
}

// A jump line writes three integer digits, the locale's separator and three decimals, then the
// band and ST or MN. Under a comma locale, 98.5 becomes 098,500.
TEST_F(ScriptFileTest, JumpLinesCarryBandAndStereo) {
    ScopedLocaleSeparators comma(QChar(','));
    struct Case {
        tCardStation card;
        double frequency;
        const char* line;
    } cases[] = {
        {{bFM, true}, 98.5, "Jump to.0700.098,500.FM.ST"},
        {{bFM, false}, 98.5, "Jump to.0700.098,500.FM.MN"},
        {{bAM, true}, 1.602, "Jump to.0700.001,602.AM.MN"}, // AM is always mono
        {{bAM, false}, 0.531, "Jump to.0700.000,531.AM.MN"},
    };
    for (const Case& c : cases) {
        tScript script;
        Append<zJumpTo>(script, TimeOfDay(7, 0), c.card).Frequency = c.frequency;
        // An empty title still gives a lone semicolon as the first line.
        EXPECT_EQ(ScriptFileLines(script, EmptyFavorites()), QStringList({";", c.line}));
    }
}

// A file written under either separator must read under either. SameAs then compares each action's
// kind, time and parameters in order.
TEST_F(ScriptFileTest, RoundTripsInEveryLocaleAndAcrossLocales) {
    const tScript script = EveryKind();
    const tFavorites presets = PresetsWithAMAt(5);
    for (QChar writer : {QChar('.'), QChar(',')}) {
        {
            // This locale ends with its block, before the reading loop sets its own.
            ScopedLocaleSeparators locale(writer);
            ASSERT_TRUE(SaveScriptFile(Path(), script, presets));
        }
        for (QChar reader : {QChar('.'), QChar(',')}) {
            ScopedLocaleSeparators locale(reader);
            std::unique_ptr<tScript> loaded;
            ASSERT_EQ(LoadScriptFile(Path(), loaded), kFileRead)
                << "written with " << writer.toLatin1() << " read with " << reader.toLatin1();
            EXPECT_EQ(loaded->Title, "Every kind");
            ASSERT_EQ(loaded->Count(), script.Count());
            for (int i = 0; i < script.Count(); ++i) {
                EXPECT_TRUE(loaded->Item(i)->SameAs(*script.Item(i))) << i;
            }
        }
    }
}

// Each line breaks one rule. These are: a time that is not four digits or is out of range, an
// unknown keyword, a missing separator, a missing or extra field, a volume above 20, a preset
// outside 1 to 100, a beep count of 0, a beep frequency above 20000, a beep duration above 1000,
// an unknown band, or a frequency that is absent or not a number.
TEST_F(ScriptFileTest, RefusesInvalidLines) {
    ScopedLocaleSeparators point(QChar('.'));
    const QByteArray title = ";T\r\n";
    struct Case {
        const char* line;
    } cases[] = {
        {"Mute on.700"},
        {"Mute on.0700."},
        {"Mute on 0700"},
        {"Mute on.2400"},
        {"Off.0760"},
        {"Snooze.0700"},
        {"Volume.0631.21"},
        {"Volume.0631"},
        {"Volume.063.1"},
        {"Beep.0700.0.5000.300"},
        {"Beep.0700.3.20001.300"},
        {"Beep.0700.3.5000.1001"},
        {"Beep.0700.3.5000"},
        {"Beep.0700.3.5000.300.1"},
        {"Preset.0630.101.ST"},
        {"Preset.0630.0.ST"},
        {"Preset.0630.12"},
        {"Preset.0630.12.XX"},
        {"Jump to.0700.087.500.SW.ST"},
        {"Jump to.0700.087.500.FM"},
        {"Jump to.0700.FM.ST"},
        {"Jump to.0700.87x5.FM.ST"},
        {"Jump to.0700.087.500.FM.ST.MN"},
    };
    // The same pointer serves every load; Load pre-fills it anew each time.
    std::unique_ptr<tScript> script;
    for (const Case& c : cases) {
        EXPECT_EQ(Load(title + c.line + "\r\n", script), kFileInvalid) << c.line;
        // Also after a valid action: the first bad line spoils the file.
        EXPECT_EQ(Load(title + "Off.0001\r\n" + c.line + "\r\n", script), kFileInvalid) << c.line;
    }
}

// A file needs a first line starting with ';' and at least one action. It may not end in a blank
// or whitespace-only line, although AcceptedForms shows blank lines between actions are read.
TEST_F(ScriptFileTest, RefusesBadFilesAsAWhole) {
    struct Case {
        const char* why;
        QByteArray content;
    } cases[] = {
        {"empty", ""},
        {"title only", ";Title\r\n"},
        {"no semicolon", "Title\r\nOff.0700\r\n"},
        {"blank title line", "\r\nOff.0700\r\n"},
        {"blank line at the end", ";T\r\nOff.0700\r\n\r\n"},
        {"blank-only line at the end", ";T\r\nOff.0700\r\n  \t\r\n"},
    };
    std::unique_ptr<tScript> script;
    for (const Case& c : cases) {
        EXPECT_EQ(Load(c.content, script), kFileInvalid) << c.why;
    }
}

// Keywords, band and stereo texts match without regard to case. Fields and lines may carry
// surrounding blanks, LF alone ends a line, and the last line needs no break. A jump frequency may
// use ',' under a '.' locale and may have fewer digits, as in 98,5.
TEST_F(ScriptFileTest, AcceptedForms) {
    ScopedLocaleSeparators point(QChar('.'));
    std::unique_ptr<tScript> script;
    ASSERT_EQ(Load("; Title with a blank \r\n"
                   "mute on.0000\r\n"
                   "\r\n"
                   "  Preset.0630.100.st  \n"
                   "Jump to.0700.98,5. fm .St\r\n"
                   "JUMP TO.0701.000.999.AM.MN",
                   script),
              kFileRead);
    // The blank right after the semicolon is kept, while the one at the end is dropped.
    EXPECT_EQ(script->Title, " Title with a blank");
    ASSERT_EQ(script->Count(), 4);
    EXPECT_EQ(script->Item(0)->Kind, kActionMuteOn);
    EXPECT_EQ(TimeKey(script->Item(0)->Time), "0000"); // midnight is a valid time
    const auto* preset = dynamic_cast<const zPreset*>(script->Item(1));
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->Preset, 100);
    EXPECT_TRUE(preset->Stereo);
    // The band and stereo fields mean what the check let through.
    const auto* fm = dynamic_cast<const zJumpTo*>(script->Item(2));
    ASSERT_NE(fm, nullptr);
    EXPECT_EQ(fm->Band, bFM);
    EXPECT_TRUE(fm->Stereo);
    EXPECT_EQ(fm->Frequency, 98.5);
    const auto* am = dynamic_cast<const zJumpTo*>(script->Item(3));
    ASSERT_NE(am, nullptr);
    EXPECT_EQ(am->Band, bAM);
    EXPECT_FALSE(am->Stereo);
    EXPECT_NEAR(am->Frequency, 0.999, 1e-12);

    // The writer trims the title's blank away again.
    ASSERT_TRUE(SaveScriptFile(Path("again.vts"), *script, EmptyFavorites()));
    EXPECT_TRUE(ReadBytes(Path("again.vts")).startsWith(";Title with a blank\r\n"));
}

TEST_F(ScriptFileTest, ActionsLoadInTimeOrderAndOnePerMinute) {
    // A hand-written script: the clock searches rising times and runs one action a minute.
    std::unique_ptr<tScript> script;
    ASSERT_EQ(Load(";Hand-written\r\n"
                   "Off.2300\r\n"
                   "Volume.0700.5\r\n"
                   "Mute on.0600\r\n"
                   "Mute off.0700\r\n" // the same minute as the volume above it
                   "Beep.0000.2.440.100\r\n",
                   script),
              kFileRead);
    QStringList order;
    for (const auto& action : script->Actions) {
        order << ActionKeyword(action->Kind) + "." + TimeKey(action->Time);
    }
    // The file's order is Off 23:00, Volume 07:00, Mute on 06:00, Mute off 07:00, Beep 00:00. It
    // comes back sorted by time, and Mute off is dropped because 07:00 was already taken.
    EXPECT_EQ(order, QStringList({"Beep.0000", "Mute on.0600", "Volume.0700", "Off.2300"}));
    // Index 2 is the 07:00 action once the list is sorted.
    const auto* volume = dynamic_cast<const zVolume*>(script->Item(2));
    ASSERT_NE(volume, nullptr) << "the first action of the minute in the file is kept";
    EXPECT_EQ(volume->Volume, 5);
}

// The line breaks alone fill kMaxTextFileBytes, and the title and action push the file past it.
// The reader answers kFileUnreadable instead of judging the content. With 1000 blank lines the
// file is read.
TEST_F(ScriptFileTest, AFileFarLargerThanAnyScriptIsNotRead) {
    // Blank lines between actions are allowed, so such a file would be a valid script.
    QByteArray content = ";Huge\r\n";
    content += QByteArray(kMaxTextFileBytes, '\n');
    content += "Off.0700\r\n";
    std::unique_ptr<tScript> script;
    EXPECT_EQ(Load(content, script), kFileUnreadable);
    EXPECT_EQ(Load(";Small\r\n" + QByteArray(1000, '\n') + "Off.0700\r\n", script), kFileRead);
}

// CR and LF in the title each become a blank, giving two blanks between the words, so the title
// stays on one line.
TEST_F(ScriptFileTest, ALineBreakInTheTitleDoesNotSpoilTheFile) {
    tScript script;
    script.Title = "Morning\r\nNews";
    Append<zOff>(script, TimeOfDay(7, 0));
    ASSERT_TRUE(SaveScriptFile(Path(), script, EmptyFavorites()));
    std::unique_ptr<tScript> loaded;
    ASSERT_EQ(LoadScriptFile(Path(), loaded), kFileRead);
    EXPECT_EQ(loaded->Title, "Morning  News");
    EXPECT_EQ(loaded->Count(), 1);
}

// One action per minute, kMinutesPerDay in all, is the fullest script the editor can make. It must
// still be written and read back whole.
TEST_F(ScriptFileTest, EveryScriptTheEditorCanMakeLoadsAgain) {
    // The editor allows any rising times from 00:00 to 23:59, one per minute.
    tScript script;
    for (int minute = 0; minute < kMinutesPerDay; ++minute) {
        // minute / 60 and minute % 60 split the count; for example, 61 gives 01:01.
        Append<zMuteOn>(script, TimeOfDay(minute / 60, minute % 60));
    }
    ASSERT_TRUE(SaveScriptFile(Path(), script, EmptyFavorites()));
    std::unique_ptr<tScript> loaded;
    ASSERT_EQ(LoadScriptFile(Path(), loaded), kFileRead);
    EXPECT_EQ(loaded->Count(), kMinutesPerDay);
}

// The writer writes only what its reader takes back: a refused script leaves the file as it was.
TEST_F(ScriptFileTest, AScriptTheReaderWouldRefuseIsNotWritten) {
    ScopedLocaleSeparators point(QChar('.'));
    const QByteArray kept = ";Kept\r\nOff.0700\r\n";
    struct Case {
        const char* why;
        std::function<void(tScript&)> make;
    } cases[] = {
        {"a title and no action", [](tScript&) {}},
        {"a preset action without its preset",
         [](tScript& s) { Append<zPreset>(s, TimeOfDay(6, 0), tCardStation{}); }},
        {"a volume above 20", [](tScript& s) { Append<zVolume>(s, TimeOfDay(6, 0)).Volume = 21; }},
        {"no beep at all", [](tScript& s) { Append<zBeep>(s, TimeOfDay(6, 0)).Count = 0; }},
        {"a jump beyond what the field holds",
         [](tScript& s) {
             // 1000 needs four integer digits, one more than the field holds; ParseFrequencyText
             // refuses 1000 as well.
             Append<zJumpTo>(s, TimeOfDay(6, 0), tCardStation{bFM, true}).Frequency = 1000;
         }},
    };
    for (const Case& c : cases) {
        tScript script;
        script.Title = "Refused";
        c.make(script);
        // The kept file is rewritten before each case, so matching bytes afterwards prove that
        // nothing was written.
        WriteBytes(Path(), kept);
        QString message;
        EXPECT_FALSE(SaveScriptFile(Path(), script, EmptyFavorites(), &message)) << c.why;
        // A script the reader would refuse gets kScriptUnreadableMessage, unlike the "Script write
        // error" of a failed write.
        EXPECT_EQ(message, kScriptUnreadableMessage) << c.why;
        EXPECT_EQ(ReadBytes(Path()), kept) << c.why;
    }
}

TEST_F(ScriptFileTest, UnreadableFileGivesNoScript) {
    std::unique_ptr<tScript> script = std::make_unique<tScript>();
    EXPECT_EQ(LoadScriptFile(Path("missing.vts"), script), kFileUnreadable);
    EXPECT_EQ(script, nullptr);
    script = std::make_unique<tScript>();
    // A folder path is no readable file either, and it gives the same result.
    EXPECT_EQ(LoadScriptFile(dir_.path(), script), kFileUnreadable);
    EXPECT_EQ(script, nullptr);
    script = std::make_unique<tScript>();
    EXPECT_EQ(LoadScriptFile("/dev/null", script), kFileUnreadable); // a device, not a file
    EXPECT_EQ(script, nullptr);
}

// A missing folder and a file size limit of 20 bytes, too small for EveryKind's text, both fail
// with the same message.
TEST_F(ScriptFileTest, FailedWriteKeepsTheOldFileAndSaysSo) {
    const tScript script = EveryKind();
    QString message;
    EXPECT_FALSE(SaveScriptFile(Path("no/such/folder.vts"), script, EmptyFavorites(), &message));
    EXPECT_EQ(message, "Script write error");

    WriteBytes(Path(), ";Old\r\nOff.0700\r\n");
    message.clear();
    {
        // The limit ends with this block, before the old file is read back.
        FileSizeLimit full(20);
        EXPECT_FALSE(SaveScriptFile(Path(), script, EmptyFavorites(), &message));
    }
    EXPECT_EQ(message, "Script write error");
    EXPECT_EQ(ReadBytes(Path()), ";Old\r\nOff.0700\r\n");
    // Hidden files are listed too, so a dot-named temporary left by the failed write would show
    // here.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"script.vts"}));
}
