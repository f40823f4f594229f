#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

namespace veltora {

// The notice form shared by the two start-up notices: a picture with a caption beneath on the
// left, the message on a light panel on the right in maroon, and one "Continue" button.
class tdNotice : public QDialog {
    Q_OBJECT
public:
    tdNotice(const QString& pictureCaption, const QStringList& messages, QWidget* parent = nullptr);

    QPushButton* btContinue = nullptr;
    QLabel* PictureCaption = nullptr;
    QList<QLabel*> Messages;
};

// The program cannot run on this system.
class tdCannotStart : public tdNotice {
    Q_OBJECT
public:
    explicit tdCannotStart(QWidget* parent = nullptr);
};

// The configured card needs the I/O ports and the process has no access to them.
class tdGiveIO : public tdNotice {
    Q_OBJECT
public:
    explicit tdGiveIO(QWidget* parent = nullptr);
};

} // namespace veltora
