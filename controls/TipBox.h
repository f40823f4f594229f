#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

namespace veltora {

// The "Tip of the Day" form: one random tip from a file of one tip per line, another on
// Next Tip, and the "Show Tips at Startup" box that the caller keeps.
class tTipOfTheDayForm : public QDialog {
    Q_OBJECT

public:
    using ShutdownEvent = std::function<void(QObject* sender)>;

    explicit tTipOfTheDayForm(QWidget* parent = nullptr);
    ~tTipOfTheDayForm() override;

    void SetTipFile(const QString& fileName) { tipFile_ = fileName; }
    const QString& TipFile() const { return tipFile_; }
    ShutdownEvent OnShutdown;

    int CurrentTip() const { return currentTip_; }
    const QStringList& Tips() const { return tips_; }
    bool ShuttingDown() const { return shuttingDown_; }

    QFrame* Bevel1;
    QFrame* Panel1;
    QLabel* BulbImage;
    QLabel* DiduKnow;
    QLabel* Tip;
    QPushButton* OKBtn;
    QPushButton* NextBtn;
    QCheckBox* ShowOnStartup;

    void FormShow();
    void NextBtnClick();
    void OKBtnClick();
    // The session is ending while the form is open.
    void SessionEnding();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowTip(int index);

    int currentTip_ = -1;
    bool shuttingDown_ = false;
    QStringList tips_;
    QString tipFile_;
    QMetaObject::Connection sessionConnection_;
};

} // namespace veltora
