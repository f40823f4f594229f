#include "dialogs/ProgrSpinEdit.h"

#include <QLineEdit>
#include <algorithm>

namespace veltora {

TSpinEdit::TSpinEdit(int lo, int hi, QWidget* parent)
    : QSpinBox(parent)
    , width_(static_cast<int>(std::max(QString::number(lo).size(), QString::number(hi).size()))) {
    setRange(lo, hi);
}

std::optional<int> TSpinEdit::Number(const QString& text) const {
    const QString digits = text.trimmed();
    if (digits.isEmpty() || digits.size() > width_ ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    bool ok = false;
    const int n = locale().toInt(digits, &ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

QValidator::State TSpinEdit::validate(QString& input, int& pos) const {
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state == QValidator::Invalid && Number(input)) {
        return QValidator::Intermediate; // past an end: pulled to it when the field is left
    }
    return state;
}

void TSpinEdit::fixup(QString& input) const {
    QSpinBox::fixup(input);
    if (const std::optional<int> n = Number(input)) {
        input = textFromValue(std::clamp(*n, minimum(), maximum()));
    }
}

int TSpinEdit::Typed() const {
    // As leaving the field reads it: the text when it is a value of the range, else the text
    // fixed up, else (nothing typed yet) the value the field had.
    QString text = lineEdit()->displayText();
    int pos = 0;
    if (validate(text, pos) != QValidator::Acceptable) {
        fixup(text);
        if (validate(text, pos) != QValidator::Acceptable) {
            return value();
        }
    }
    return valueFromText(text);
}

} // namespace veltora
