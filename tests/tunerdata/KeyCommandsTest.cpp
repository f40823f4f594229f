/*
 * Checks the key-command table: the default key string, how positions and names map to commands
 * and back, the searches for duplicate keys, and whether a stored key string is kept or replaced.
 */
#include "tunerdata/KeyCommands.h"

#include <gtest/gtest.h>

using namespace veltora;

TEST(KeyCommands, DefaultStringIsCompleteAndUnique) {
    const QString keys = DefaultKeyCommands();
    EXPECT_EQ(keys, "UD0XM-+,.SA<>!EIOPQJT123ZCRLYKH678945BF");
    // The string holds one character per position, and positions are counted from 1.
    EXPECT_EQ(keys.size(), kKeyCommandCount);
    EXPECT_FALSE(HasDuplicateKeys(keys));
}

TEST(KeyCommands, PositionsAndNames) {
    EXPECT_EQ(KeyCommandAtPos(1), cmVolumeUp);
    EXPECT_EQ(KeyCommandAtPos(32), cmAbout);
    EXPECT_EQ(KeyCommandAtPos(34), cmLoadScript);
    EXPECT_EQ(KeyCommandAtPos(39), cmSignalStrenght);
    // 0 and -1 lie outside the range and 40 is one past the last position, while 33 lies inside
    // the range yet holds no command.
    for (int pos : {0, 33, 40, -1}) {
        EXPECT_FALSE(KeyCommandAtPos(pos).has_value()) << pos;
    }
    EXPECT_EQ(KeyCommandPos(cmSignalStrenght), 39);
    EXPECT_EQ(KeyCommandPos(cmVolumeUp), 1);

    for (const char* name : {"cmSignalStrenght", "CMSIGNALSTRENGHT", "cmsignalstrenght"}) {
        EXPECT_EQ(KeyCommandByName(name), cmSignalStrenght) << name;
    }
    // Names match whatever their letter case, but nothing else may differ: a trailing blank still
    // fails.
    for (const char* name : {"", "cmSignalStrength", "cmReserved", "cmVolumeUp "}) {
        EXPECT_FALSE(KeyCommandByName(name).has_value()) << name;
    }
    // Every command's name leads back to it.
    for (int pos = 1; pos <= kKeyCommandCount; ++pos) {
        if (const auto command = KeyCommandAtPos(pos)) {
            EXPECT_EQ(KeyCommandByName(KeyCommandName(*command)), command) << pos;
        }
    }
}

TEST(KeyCommands, DuplicateChecks) {
    const QString keys = DefaultKeyCommands();
    // The last argument is the 1-based position to leave out, or 0 to leave out none. The result
    // is the other position where the character stands, or 0 if there is none.
    EXPECT_EQ(KeyCharUsedElsewhere('U', keys, 1), 0);
    EXPECT_EQ(KeyCharUsedElsewhere('U', keys, 2), 1);
    EXPECT_EQ(KeyCharUsedElsewhere('F', keys, 0), 39);
    EXPECT_EQ(KeyCharUsedElsewhere('u', keys, 2), 0); // compared exactly
    EXPECT_EQ(KeyCharUsedElsewhere('W', keys, 2), 0);
    EXPECT_EQ(KeyCharUsedElsewhere('A', "AXA", 1), 3);
    EXPECT_TRUE(HasDuplicateKeys("ABCA"));
    EXPECT_FALSE(HasDuplicateKeys(""));
}

TEST(KeyCommands, StoredStringIsReplacedWholeWhenUnusable) {
    const QString defaults = DefaultKeyCommands();
    QString own = defaults;
    own[0] = 'W'; // a free key
    QString clash = defaults;
    clash[0] = 'D'; // the key of cmVolumeDown
    // A clash, or a wrong length of 38 or 40 characters, brings back the whole default string
    // rather than a repaired copy.
    EXPECT_EQ(ValidKeyCommandsOrDefault(own), own);
    EXPECT_EQ(ValidKeyCommandsOrDefault(clash), defaults);
    EXPECT_EQ(ValidKeyCommandsOrDefault(defaults.left(38)), defaults);
    EXPECT_EQ(ValidKeyCommandsOrDefault(defaults + "W"), defaults);
}

TEST(KeyCommands, TypedCharacterFindsItsCommand) {
    const QString keys = DefaultKeyCommands();
    // Unlike KeyCharUsedElsewhere, a typed character matches in either letter case.
    EXPECT_EQ(KeyCommandForChar('m', keys), cmMuteOnOff);
    EXPECT_EQ(KeyCommandForChar('M', keys), cmMuteOnOff);
    EXPECT_EQ(KeyCommandForChar('+', keys), cmIncFreq);
    EXPECT_FALSE(KeyCommandForChar('7', keys).has_value()); // the reserved position
    EXPECT_FALSE(KeyCommandForChar('W', keys).has_value());
}
