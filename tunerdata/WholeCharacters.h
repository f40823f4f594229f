#pragma once

#include <QString>

namespace veltora {

// Positions between two characters as a reader sees them: a surrogate pair or a letter with its
// accents is one character and is never split.

// The nearest position at or before pos that lies between two characters of text.
qsizetype CharacterStartAtOrBefore(const QString& text, qsizetype pos);
// The same at or after pos.
qsizetype CharacterStartAtOrAfter(const QString& text, qsizetype pos);

// The longest start of text of at most max UTF-16 units that ends between two characters.
QString LeftWholeCharacters(const QString& text, int max);

// The text an edit holding at most max units shows after its text went from previous to text
// by one typing or paste: of what was inserted only as many whole characters are kept as fit,
// the way a full edit refuses the rest. cursor receives the position after what was kept.
QString FitInsertion(const QString& previous, const QString& text, int max, int& cursor);

} // namespace veltora
