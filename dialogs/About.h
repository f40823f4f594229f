#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace veltora {

// The about box: the product, its version and where to write to or read about it.
class tdAbout : public QDialog {
    Q_OBJECT

public:
    explicit tdAbout(QWidget* parent);

    // The addresses behind the two links.
    static const QString kMailAddress;
    static const QString kWebAddress;

    QLabel* Image1 = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Platform = nullptr;
    QLabel* Version = nullptr;
    QLabel* LEmail = nullptr;
    QLabel* Email = nullptr;
    QLabel* LWeb = nullptr;
    QLabel* Web = nullptr;
    QPushButton* btContinue = nullptr;
};

} // namespace veltora
