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
    return point.isEmpty() ? QChar('.') : point.at(0);
}

QChar TimeSeparator() {
    if (!TimeOverride().isNull()) {
        return TimeOverride();
    }
    // The separator is the first character of the short time format that is not a field letter.
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    for (QChar c : format) {
        if (!c.isLetter() && !c.isSpace() && c != QChar('\'')) {
            return c;
        }
    }
    return QChar(':');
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
