#include "controls/FormParts.h"

#include "controls/Display.h"

#include <QLabel>
#include <QToolButton>

namespace veltora {

QFont PixelFont(int pixels, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  int fontPixels, Qt::Alignment align) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(PixelFont(fontPixels));
    label->setAlignment(align);
    return label;
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text, QRect geometry,
                            const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setGeometry(geometry);
    button->setFont(PixelFont(10));
    if (!hint.isEmpty()) {
        button->setToolTip(hint);
    }
    return button;
}

QToolButton* MakeArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow, QRect geometry,
                             const QString& hint) {
    QToolButton* button = MakeToolButton(parent, name, {}, geometry, hint);
    button->setArrowType(arrow);
    return button;
}

void ShowReadout(const std::array<TDisplay*, 6>& digits, QWidget* point, QString text) {
    if (text.size() < 7) {
        text = text.rightJustified(7, QChar('0'));
    }
    for (int i = 0; i < 3 && text.at(i) == QChar('0'); ++i) {
        text[i] = QChar(' ');
    }
    text.remove(3, 1);
    point->setVisible(text.at(2) != QChar(' '));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        digits[i]->SetDigit(text.at(static_cast<qsizetype>(i)).toLatin1());
    }
}

} // namespace veltora
