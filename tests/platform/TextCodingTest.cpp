/*
 * Checks DecodeText, which splits bytes into lines and reports the coding and line end it found,
 * and EncodeText, which writes lines back with a given line end and coding. The cases cover
 * choosing between UTF-8 and the Windows-1252 code page line by line, dropping a byte order mark
 * only at the very start, a round trip of every code page byte, and encoding that keeps the code
 * page only where a line would decode back unchanged.
 */
#include "platform/TextCoding.h"

#include <gtest/gtest.h>

namespace veltora::test {
namespace {

// Builds the expected text from UTF-8 bytes, so each case can spell its characters as escapes.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(TextCodingTest, EachLineIsUtf8WhereItCanBeAndTheCodePageElse) {
    // Each case gives raw bytes and what DecodeText must report: the lines without their ends, the
    // coding and the line end; where the bytes hold no line end, as in the undefined-bytes and
    // cut-sequence cases, the expected end is a bare LF.
    struct Case {
        const char* why;
        QByteArray bytes;
        QStringList lines;
        TextCoding coding;
        QByteArray lineEnd;
    };
    const Case cases[] = {
        {"ASCII", "a\nb\n", {"a", "b"}, TextCoding::Utf8, "\n"},
        {"UTF-8 with CR LF", "K\xC3\xB6ln\r\nb", {U("K\xC3\xB6ln"), "b"}, TextCoding::Utf8, "\r\n"},
        {"Windows-1252",
         "K\xF6ln \x96 WDR\r\n\x80\x9F\r\n",
         {U("K\xC3\xB6ln \xE2\x80\x93 WDR"), U("\xE2\x82\xAC\xC5\xB8")},
         TextCoding::Windows1252,
         "\r\n"},
        {"the code page's undefined bytes",
         "\x81\x8D\x8F\x90\x9D",
         {QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
         TextCoding::Windows1252,
         "\n"},
        // Line by line: a file edited in both places reads right everywhere, and is UTF-8.
        {"mixed",
         "K\xC3\xB6ln\nK\xF6ln\n",
         {U("K\xC3\xB6ln"), U("K\xC3\xB6ln")},
         TextCoding::Utf8,
         "\n"},
        {"a byte order mark", "\xEF\xBB\xBFx\n", {"x"}, TextCoding::Utf8, "\n"},
        {"a cut UTF-8 sequence", "ab\xC3", {U("ab\xC3\x83")}, TextCoding::Windows1252, "\n"},
        {"empty lines kept, a last line end adds none",
         "\n\r\nz",
         {"", "", "z"},
         TextCoding::Utf8,
         "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const tDecodedText text = DecodeText(c.bytes);
        EXPECT_EQ(text.Lines, c.lines);
        EXPECT_EQ(text.Coding, c.coding);
        EXPECT_EQ(text.LineEnd, c.lineEnd);
    }
}

// A mark at the start of the file is no character of it; one at the start of a later line (two
// files joined) is, and it comes back where it was.
TEST(TextCodingTest, OnlyTheByteOrderMarkAtTheStartIsDropped) {
    const QString mark(QChar(0xFEFF));
    struct Case {
        const char* why;
        QByteArray bytes;
        QStringList lines;
        QByteArray written;
    };
    const Case cases[] = {
        {"on a later line",
         "Radio\n\xEF\xBB\xBFJazz\n",
         {"Radio", mark + "Jazz"},
         "Radio\n\xEF\xBB\xBFJazz\n"},
        {"at the start only",
         "\xEF\xBB\xBFRadio\r\nJazz\r\n",
         {"Radio", "Jazz"},
         "Radio\r\nJazz\r\n"},
        {"twice at the start",
         "\xEF\xBB\xBF\xEF\xBB\xBFRadio\n",
         {mark + "Radio"},
         "\xEF\xBB\xBF\xEF\xBB\xBFRadio\n"},
    };
    // Writing the decoded lines with the coding and line end found must give back the expected
    // bytes, and reading those again must give the same lines, so a mark inside the text survives
    // the round trip.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const tDecodedText text = DecodeText(c.bytes);
        EXPECT_EQ(text.Lines, c.lines);
        const QByteArray written = EncodeText(text.Lines, text.LineEnd, text.Coding);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(DecodeText(written).Lines, c.lines);
    }
}

TEST(TextCodingTest, EveryByteOfTheCodePageComesBackAsItWas) {
    QByteArray all;
    // Bytes 1 to 255 without CR and LF, 253 in all, so that they form a single line.
    for (int b = 1; b < 256; ++b) {
        if (b != '\n' && b != '\r') {
            all += static_cast<char>(b);
        }
    }
    const tDecodedText text = DecodeText(all + "\r\n");
    ASSERT_EQ(text.Lines.size(), 1);
    // Each byte must decode to exactly one character, 253 of them.
    EXPECT_EQ(text.Lines[0].size(), all.size());
    EXPECT_EQ(EncodeText(text.Lines, "\r\n", text.Coding), all + "\r\n");
}

TEST(TextCodingTest, TheCodePageIsKeptOnlyWhereEveryLineReadsBack) {
    struct Case {
        const char* why;
        QString line;
        QByteArray written; // in the code page asked for
    };
    const Case cases[] = {
        {"fits", U("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xE9 \x80\n"},
        {"a character beyond the code page",
         U("\xC5\x81\xC3\xB3"
           "d\xC5\xBA"),
         "\xC5\x81\xC3\xB3"
         "d\xC5\xBA\n"},
        {"code page bytes that read as UTF-8", U("\xC3\x83\xC2\xA9"), "\xC3\x83\xC2\xA9\n"},
        {"a byte order mark in the code page", U("\xC3\xAF\xC2\xBB\xC2\xBFx"),
         "\xC3\xAF\xC2\xBB\xC2\xBFx\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Where the line cannot be written in the code page so that it decodes back to itself, the
        // expected bytes are the line's own UTF-8 bytes.
        const QByteArray bytes = EncodeText({c.line}, "\n", TextCoding::Windows1252);
        EXPECT_EQ(bytes, c.written);
        EXPECT_EQ(DecodeText(bytes).Lines, QStringList(c.line));
    }
    EXPECT_EQ(EncodeText({U("Caf\xC3\xA9")}, "\n", TextCoding::Utf8), "Caf\xC3\xA9\n");
}

} // namespace
} // namespace veltora::test
