#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace veltora {

// Sets the signal-strength threshold of the card's tuned check: 0 (weak) to 3 (strong).
class tdSigStr : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWeakest = 0;
    static constexpr int kStrongest = 3;

    explicit tdSigStr(QWidget* parent);

    // The threshold shown on the slider; the result.
    int Strength = 0;

    // Clamps to 0..3, stores it and moves the slider there without running its change handler.
    void SetStrength(int value);
    void SStrenghtChange(int value);
    void btHelpClick();

    QGroupBox* GroupBox1 = nullptr;
    QSlider* SStrenght = nullptr;
    QLabel* LWeak = nullptr;
    QLabel* LStrong = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btOk = nullptr;
};

} // namespace veltora
