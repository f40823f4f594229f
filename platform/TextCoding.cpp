#include "platform/TextCoding.h"

#include <array>

namespace veltora {

namespace {

// The characters of the bytes 0x80..0x9F in Windows-1252; the code page leaves 0x81, 0x8D,
// 0x8F, 0x90 and 0x9D undefined, and those stand for the control character of their number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");

// The line's characters; QString::fromUtf8 would drop a U+FEFF at its start as if it were the
// mark of a file, which only the start of the text is.
QString DecodeUtf8(QByteArrayView line) {
    if (!line.startsWith(kByteOrderMark)) {
        return QString::fromUtf8(line);
    }
    return QChar(0xFEFF) + QString::fromUtf8(line.sliced(kByteOrderMark.size()));
}

QString DecodeCodePage(QByteArrayView line) {
    QString text(line.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(kHighControls[b - 0x80]) : QChar(b);
    }
    return text;
}

// The code page's byte for c; false when it has none.
bool CodePageByte(char16_t c, char& byte) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<char>(c);
        return true;
    }
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == c) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// Appends the line in the code page; false when a character has no byte there or the line's
// bytes would read as UTF-8 (only a line of ASCII reads the same both ways).
bool AppendCodePage(QByteArray& out, const QString& line) {
    const qsizetype start = out.size();
    bool ascii = true;
    for (const QChar c : line) {
        char byte = 0;
        if (!CodePageByte(c.unicode(), byte)) {
            return false;
        }
        ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
        out += byte;
    }
    const QByteArrayView written = QByteArrayView(out).sliced(start);
    if (start == 0 && written.startsWith(kByteOrderMark)) {
        return false; // the reader would drop these three characters
    }
    return ascii || !written.isValidUtf8();
}

} // namespace

QString FoldCase(const QString& text) {
    QString folded = text;
    const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
    char16_t* out = nullptr; // the copy, once a letter changes
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i];
        if (c >= 0x80) {
            return text.toCaseFolded();
        }
        if (c >= u'A' && c <= u'Z') {
            if (out == nullptr) {
                out = reinterpret_cast<char16_t*>(folded.data());
            }
            out[i] = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return folded;
}

tDecodedText DecodeText(QByteArrayView bytes) {
    if (bytes.startsWith(kByteOrderMark)) {
        bytes = bytes.sliced(kByteOrderMark.size());
    }
    // A line end is never part of a UTF-8 sequence: when the whole text is UTF-8, so is every
    // line, and the lines need no test of their own.
    const bool allUtf8 = bytes.isValidUtf8();
    bool codePage = false;
    bool wideUtf8 = false;
    tDecodedText text;
    const qsizetype firstEnd = bytes.indexOf('\n');
    if (firstEnd > 0 && bytes.at(firstEnd - 1) == '\r') {
        text.LineEnd = "\r\n";
    }
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0) {
            end = bytes.size();
        }
        if (end > start && bytes.at(end - 1) == '\r') {
            --end;
        }
        const QByteArrayView line = bytes.sliced(start, end - start);
        if (allUtf8 || line.isValidUtf8()) {
            text.Lines.append(DecodeUtf8(line));
            // Fewer characters than bytes: some character took more than one.
            wideUtf8 = wideUtf8 || text.Lines.back().size() != line.size();
        } else {
            text.Lines.append(DecodeCodePage(line));
            codePage = true;
        }
        start = next;
    }
    text.Coding = codePage && !wideUtf8 ? TextCoding::Windows1252 : TextCoding::Utf8;
    return text;
}

QByteArray EncodeText(const QStringList& lines, QByteArrayView lineEnd, TextCoding coding) {
    QByteArray out;
    if (coding == TextCoding::Windows1252) {
        bool fits = true;
        for (const QString& line : lines) {
            if (!AppendCodePage(out, line)) {
                fits = false;
                break;
            }
            out += lineEnd;
        }
        if (fits) {
            return out;
        }
        out.clear();
    }
    // A first line that begins with U+FEFF needs a mark before it, or the reader takes it for one.
    if (!lines.isEmpty() && lines.front().startsWith(QChar(0xFEFF))) {
        out += kByteOrderMark;
    }
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += lineEnd;
    }
    return out;
}

} // namespace veltora
