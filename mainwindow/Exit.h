#pragma once

#include <QDialog>

class QKeyEvent;
class QLabel;
class QPushButton;

namespace veltora {

class tdMain;

// The exit question: keep the radio playing after the program ends, switch it off, or stay.
class tdExit : public QDialog {
    Q_OBJECT

public:
    // The question's results; its close box gives the dialog's rejection (0).
    static constexpr int kNotExit = 3; // "Not &exit": the program goes on
    static constexpr int kYes = 6;     // "&Yes": the music stays on in the background
    static constexpr int kNo = 7;      // "&No": the radio is switched off

    explicit tdExit(tdMain& owner);

    QLabel* Image1 = nullptr;
    QLabel* Question = nullptr;
    QPushButton* btYes = nullptr;
    QPushButton* btNo = nullptr;
    QPushButton* btNoExit = nullptr;

protected:
    // The question has no cancel button: Escape answers nothing.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate(tdMain& owner);
};

} // namespace veltora
