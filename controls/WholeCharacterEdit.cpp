#include "controls/WholeCharacterEdit.h"

#include "tunerdata/WholeCharacters.h"

#include <QLineEdit>
#include <memory>

namespace veltora {

void LimitToWholeCharacters(QLineEdit* edit, int max) {
    // The edit's text before the last change, always within the limit.
    auto previous = std::make_shared<QString>(LeftWholeCharacters(edit->text(), max));
    if (edit->text() != *previous) {
        edit->setText(*previous);
    }
    QObject::connect(edit, &QLineEdit::textChanged, edit,
                     [edit, max, previous](const QString& text) {
                         if (text.size() <= max) {
                             *previous = text;
                             return;
                         }
                         int cursor = 0;
                         const QString fitted = FitInsertion(*previous, text, max, cursor);
                         edit->setText(fitted); // comes back here within the limit
                         edit->setCursorPosition(cursor);
                     });
}

} // namespace veltora
