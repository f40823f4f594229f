#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace veltora {

// The sleep dialog: after how many minutes the radio is muted. The main window hands the last
// choice in through Minutes before showing it and reads it back after OK.
class tdSnooze : public QDialog {
    Q_OBJECT
public:
    explicit tdSnooze(QWidget* parent);

    int Minutes = 20;

    void btOkClick();
    void btHelpClick();

    QLabel* Picture = nullptr;
    QSpinBox* sMinutes = nullptr;
    QPushButton *btHelp = nullptr, *btCancel = nullptr, *btOk = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateOk();

    bool shown_ = false;
};

} // namespace veltora
