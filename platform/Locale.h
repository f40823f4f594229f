#pragma once

#include <QChar>
#include <QString>
#include <initializer_list>
#include <optional>
#include <string>

namespace veltora {

// The user's number and time separators, as the program's own files use them.
QChar DecimalSeparator();
QChar TimeSeparator();

// A decimal number as the program's files and fields hold it: a sign (when allowed), digits
// with at most one of the separators among them and at least one digit, an exponent (when
// allowed), and nothing else. Answers the same number in ASCII with the point as separator and
// no leading plus, ready for std::from_chars; empty for any other text.
std::optional<std::string> DecimalTextToAscii(const QString& text,
                                              std::initializer_list<QChar> separators,
                                              bool allowSign, bool allowExponent);

// Tests run the readers and writers in other locales; a null QChar restores the system's.
void SetDecimalSeparatorForTesting(QChar separator);
void SetTimeSeparatorForTesting(QChar separator);

// Sets both for the life of the object and restores them after.
class ScopedLocaleSeparators {
public:
    ScopedLocaleSeparators(QChar decimal, QChar time = QChar(':'));
    ~ScopedLocaleSeparators();
    ScopedLocaleSeparators(const ScopedLocaleSeparators&) = delete;
    ScopedLocaleSeparators& operator=(const ScopedLocaleSeparators&) = delete;
};

} // namespace veltora
