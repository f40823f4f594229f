#pragma once

#include <QChar>

namespace veltora {

// The user's number and time separators, as the program's own files use them.
QChar DecimalSeparator();
QChar TimeSeparator();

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
