#pragma once

#include <QSpinBox>
#include <optional>

namespace veltora {

// A number field of the script editor. Any number as wide as the field's widest value may be
// typed, also one past either end of its range; leaving the field (or Enter) pulls it to the
// nearer end. A field left empty keeps the value it had.
class TSpinEdit : public QSpinBox {
public:
    // lo..hi is the design range; its widest number sets how many digits may be typed.
    TSpinEdit(int lo, int hi, QWidget* parent);

    // The value the field takes when it is left: what it shows, read by the rule above, without
    // committing it.
    int Typed() const;

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    // The whole number of digits in text, when it fits the field.
    std::optional<int> Number(const QString& text) const;

    int width_;
};

} // namespace veltora
