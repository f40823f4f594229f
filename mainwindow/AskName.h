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

private:
    void sNameChange(const QString& text);

    QString previous_; // the edit's text before the last change, always within the limit
};

// The longest start of text of at most max UTF-16 units that ends between two characters as
// the reader sees them (a surrogate pair or a letter with its accents stays whole).
QString LeftWholeCharacters(const QString& text, int max);

} // namespace veltora
