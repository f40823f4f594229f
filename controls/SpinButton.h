#pragma once

#include <QWidget>

class QToolButton;

namespace veltora {

// Up and down arrows in one control; the top and bottom halves have their own click.
class TSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TSpinButton(QWidget* parent = nullptr);
    QToolButton* Top = nullptr;
    QToolButton* Bottom = nullptr;
signals:
    void TopClick();
    void BottomClick();
};

} // namespace veltora
