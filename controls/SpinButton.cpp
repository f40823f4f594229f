/*
 * Stacks an up-arrow and a down-arrow button in a vertical layout with no margins or spacing, and
 * relays their clicks as TopClick and BottomClick.
 */
#include "controls/SpinButton.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace veltora {

TSpinButton::TSpinButton(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Top = new QToolButton(this);
    Top->setArrowType(Qt::UpArrow);
    Bottom = new QToolButton(this);
    Bottom->setArrowType(Qt::DownArrow);
    // Both buttons expand both ways, so together they fill the control whatever its size.
    for (QToolButton* b : {Top, Bottom}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        b->setAutoRaise(false);
        layout->addWidget(b);
    }
    connect(Top, &QToolButton::clicked, this, &TSpinButton::TopClick);
    connect(Bottom, &QToolButton::clicked, this, &TSpinButton::BottomClick);
}

} // namespace veltora
