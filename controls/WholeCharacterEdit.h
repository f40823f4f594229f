#pragma once

class QLineEdit;

namespace veltora {

// Makes edit hold at most max UTF-16 units, cut between two characters and never inside one
// (QLineEdit::setMaxLength counts units and splits a surrogate pair). A text set by the program
// is cut the same way.
void LimitToWholeCharacters(QLineEdit* edit, int max);

} // namespace veltora
