/*
 * Supplies the decimal and time separators, taking a test override when one is set and otherwise
 * reading the system locale, and turns locale-formatted number text into plain ASCII. The
 * overrides live in two function-local statics shared by the getters and the setters, and a null
 * QChar in either means no override. ScopedLocaleSeparators sets both on construction and clears
 * both to null on destruction.
 */
#include "platform/Locale.h"

#include <QLocale>
#include <QString>

namespace veltora {

namespace {

QChar& DecimalOverride() {
    static QChar c;
    return c;
}

QChar& TimeOverride() {
    static QChar c;
    return c;
}

} // namespace

QChar DecimalSeparator() {
    if (!DecimalOverride().isNull()) {
        return DecimalOverride();
    }
    const QString point = QLocale::system().decimalPoint();
    // An empty locale answer falls back to '.', and only the first character of a longer one is
    // used.
    return point.isEmpty() ? QChar('.') : point.at(0);
}

QChar TimeSeparator() {
    if (!TimeOverride().isNull()) {
        return TimeOverride();
    }
    // The separator is the first character of the short time format that is not a field letter.
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    for (QChar c : format) {
        // Quotes are skipped because they enclose literal text in a Qt format, so "h:mm AP" gives
        // ':' and "HH.mm" gives '.'.
        if (!c.isLetter() && !c.isSpace() && c != QChar('\'')) {
            return c;
        }
    }
    return QChar(':');
}

std::optional<std::string> DecimalTextToAscii(const QString& text,
                                              std::initializer_list<QChar> separators,
                                              bool allowSign, bool allowExponent) {
    const auto digit = [](QChar c) { return c >= QChar('0') && c <= QChar('9'); };
    const auto sign = [](QChar c) { return c == QChar('+') || c == QChar('-'); };
    const auto separator = [&separators](QChar c) {
        for (QChar s : separators) {
            if (c == s) {
                return true;
            }
        }
        return false;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    std::string ascii;
    // A plus sign is consumed but not written, so "+3" becomes "3".
    if (allowSign && i < n && sign(text.at(i))) {
        if (text.at(i) == QChar('-')) {
            ascii += '-';
        }
        ++i;
    }
    int digits = 0;
    for (; i < n && digit(text.at(i)); ++i, ++digits) {
        ascii += text.at(i).toLatin1();
    }
    // At most one separator is taken, and the digits on both sides count together, so ".5" and
    // "5." pass while "." fails.
    if (i < n && separator(text.at(i))) {
        ascii += '.';
        for (++i; i < n && digit(text.at(i)); ++i, ++digits) {
            ascii += text.at(i).toLatin1();
        }
    }
    if (digits == 0) {
        return std::nullopt;
    }
    // An exponent needs at least one digit: with ',' as separator, "1,5e-3" gives "1.5e-3" but
    // "1,5e" fails.
    if (allowExponent && i < n && (text.at(i) == QChar('e') || text.at(i) == QChar('E'))) {
        ascii += 'e';
        ++i;
        if (i < n && sign(text.at(i))) {
            ascii += text.at(i).toLatin1();
            ++i;
        }
        int exponentDigits = 0;
        for (; i < n && digit(text.at(i)); ++i, ++exponentDigits) {
            ascii += text.at(i).toLatin1();
        }
        if (exponentDigits == 0) {
            return std::nullopt;
        }
    }
    // Any character left over, such as a second separator in "1.2.3", rejects the whole text.
    if (i != n) {
        return std::nullopt;
    }
    return ascii;
}

void SetDecimalSeparatorForTesting(QChar separator) {
    DecimalOverride() = separator;
}

void SetTimeSeparatorForTesting(QChar separator) {
    TimeOverride() = separator;
}

ScopedLocaleSeparators::ScopedLocaleSeparators(QChar decimal, QChar time) {
    SetDecimalSeparatorForTesting(decimal);
    SetTimeSeparatorForTesting(time);
}

ScopedLocaleSeparators::~ScopedLocaleSeparators() {
    SetDecimalSeparatorForTesting(QChar());
    SetTimeSeparatorForTesting(QChar());
}

} // namespace veltora
