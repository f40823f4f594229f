#include "controls/DialogLook.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace veltora {

QPixmap RadioPicture(int size) {
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);

    // The aerial, then the cabinet with its speaker grille, dial and knobs.
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(30, 13), QPointF(40, 2));
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawEllipse(QPointF(40, 2), 1.5, 1.5);

    p.setPen(QPen(QColor(0x30, 0x18, 0x08), 1.2));
    p.setBrush(QColor(0x9C, 0x5A, 0x2C));
    p.drawRoundedRect(QRectF(2, 13, 44, 31), 5, 5);

    p.setBrush(QColor(0x3A, 0x2A, 0x20));
    p.drawRoundedRect(QRectF(6, 17, 16, 23), 3, 3);
    p.setPen(QPen(QColor(0x7A, 0x6A, 0x5A), 1.0));
    for (double y = 20; y < 39; y += 3) {
        p.drawLine(QPointF(8, y), QPointF(20, y));
    }

    p.setPen(QPen(QColor(0x30, 0x18, 0x08), 1.0));
    p.setBrush(QColor(0xF4, 0xE8, 0xB0));
    p.drawRect(QRectF(25, 17, 17, 10));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 0.6));
    for (double x = 27; x < 41; x += 2.5) {
        p.drawLine(QPointF(x, 19), QPointF(x, 21));
    }
    p.setPen(QPen(QColor(0xD0, 0x10, 0x10), 1.2));
    p.drawLine(QPointF(33, 18), QPointF(33, 26));

    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.0));
    p.setBrush(QColor(0xE0, 0xD8, 0xC8));
    p.drawEllipse(QPointF(29, 35), 3.5, 3.5);
    p.drawEllipse(QPointF(38, 35), 3.5, 3.5);
    return pix;
}

void SetUpDialog(QDialog& dialog, const char* formName, const QString& caption) {
    dialog.setObjectName(QString::fromLatin1(formName));
    dialog.setWindowTitle(caption);
    dialog.setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
}

QLabel* AddPicture(QDialog& dialog, int size) {
    auto* picture = new QLabel(&dialog);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(RadioPicture(size));
    return picture;
}

void FixDialogSize(QWidget& dialog, QSize clientSize) {
    if (!clientSize.isValid()) {
        dialog.adjustSize();
        clientSize = dialog.size();
    }
    dialog.setFixedSize(clientSize);
}

void CentreOnScreen(QWidget& window) {
    // What showing does first: the layout sets the size, or the contents do when none was given.
    window.ensurePolished();
    if (QLayout* layout = window.layout()) {
        layout->activate();
    }
    if (!window.testAttribute(Qt::WA_Resized)) {
        window.adjustSize();
    }
    const QWidget* owner =
        window.parentWidget() != nullptr ? window.parentWidget()->window() : &window;
    const QScreen* screen = owner->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    // The client area is placed, not the frame, whose size is known only once it is shown. A
    // placed window keeps its place: QDialog no longer puts it over its owner when shown.
    QRect client = window.geometry();
    client.moveCenter(screen->availableGeometry().center());
    window.setGeometry(client);
}

void BringToFront(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace veltora
