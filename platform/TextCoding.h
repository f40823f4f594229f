#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace veltora {

// How the text files the user keeps are coded. Files made here are UTF-8; files brought from
// Windows are in its code page, Windows-1252.
enum class TextCoding { Utf8, Windows1252 };

struct tDecodedText {
    QStringList Lines;
    // Windows-1252 when some line is not UTF-8 and no line holds UTF-8 beyond ASCII: the file
    // came in the code page, and goes back in it.
    TextCoding Coding = TextCoding::Utf8;
    // The end of the first line: CR LF where the text came from Windows, else LF.
    QByteArray LineEnd = "\n";
};

// The lines of a text: split at LF, a CR at the end of a line dropped (CR LF), a UTF-8 byte
// order mark at the start of the text dropped (a U+FEFF that begins a later line is kept); a line
// end after the last line adds no empty line. Each line is UTF-8 where its bytes are valid UTF-8,
// otherwise Windows-1252; the five bytes the code page leaves undefined read as the control
// characters of the same number, so every byte stands for one character and comes back as it was.
tDecodedText DecodeText(QByteArrayView bytes);

// QString::toCaseFolded; a text in ASCII is folded without the look-up of each character.
QString FoldCase(const QString& text);

// The lines, each followed by lineEnd, in the coding asked for where every character has its
// byte there and every line reads back as it stands; otherwise in UTF-8, with a byte order mark
// before a first line that begins with U+FEFF, so that the reader keeps that character.
QByteArray EncodeText(const QStringList& lines, QByteArrayView lineEnd, TextCoding coding);

} // namespace veltora
