#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace veltora {

class tdMain;

// The prompt for a preset's name. It holds at most 40 characters, as the presets file does;
// a longer text typed or pasted is cut between two characters, never inside one.
class tdAskName : public QDialog {
    Q_OBJECT

public:
    explicit tdAskName(tdMain& owner);

    // Fills the edit, cut to what it holds.
    void SetName(const QString& name);
    QString Name() const;

    QLabel* Label = nullptr;
    QLineEdit* sName = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btOK = nullptr;
};

} // namespace veltora
