/*
 * Builds the modal warning notices shown during start-up. The shared form draws its own picture of
 * a computer with a warning sign, puts a caption under it, and lists each message on a light
 * panel. Its single Continue button accepts the dialog. The two subclasses only supply the caption
 * and the message text and give the dialog its object name.
 */
#include "mainwindow/StartupNotices.h"

#include "controls/DialogButtons.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace veltora {

namespace {

// A small computer with a warning sign on its screen.
QPixmap NoticePicture() {
    // The picture is drawn at 48 by 48 on a transparent background, so only the shapes below show
    // on the dialog.
    QPixmap pix(48, 48);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    // The grey case spans 4 to 44 across and 4 to 34 down. The navy screen is inset 4 pixels
    // inside it, and the stand and base sit in the 36 to 45 rows below.
    p.drawRect(4, 4, 40, 30);
    p.setBrush(QColor(0x00, 0x00, 0x80));
    p.drawRect(8, 8, 32, 22);
    p.setBrush(QColor(0xC0, 0xC0, 0xC0));
    p.drawRect(16, 36, 16, 4);
    p.drawRect(8, 40, 32, 5);
    // The yellow triangle lies within the screen: its apex is at (24,10) and its base runs along y
    // 27, inside the screen's 8 to 30 rows.
    const QPolygon sign({QPoint(24, 10), QPoint(34, 27), QPoint(14, 27)});
    p.setBrush(QColor(0xFF, 0xFF, 0x00));
    p.drawPolygon(sign);
    p.setPen(QPen(Qt::black, 2));
    // A 2-pixel pen draws the exclamation mark on the sign's centre line x 24: a stroke from 15 to
    // 21 and a dot at 24.
    p.drawLine(24, 15, 24, 21);
    p.drawPoint(24, 24);
    return pix;
}

} // namespace

tdNotice::tdNotice(const QString& pictureCaption, const QStringList& messages, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Warning"));
    // The fixed-size hint and the title and close buttons only, with no minimise or maximise
    // buttons, keep the notice at the size its layout gives it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto* left = new QVBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(NoticePicture());
    picture->setAlignment(Qt::AlignHCenter);
    PictureCaption = new QLabel(pictureCaption, this);
    PictureCaption->setAlignment(Qt::AlignHCenter);
    left->addWidget(picture);
    left->addWidget(PictureCaption);
    left->addStretch();

    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    QPalette light = panel->palette();
    light.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE8));
    light.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    panel->setPalette(light);
    auto* text = new QVBoxLayout(panel);
    // Each message becomes its own wrapping label, appended to Messages in the same order. With an
    // empty list, the panel holds only the stretch.
    for (const QString& m : messages) {
        auto* label = new QLabel(m, panel);
        label->setWordWrap(true);
        // The label gets the panel's palette too, so its text shows in the maroon set above.
        label->setPalette(light);
        label->setMinimumWidth(320);
        text->addWidget(label);
        Messages.append(label);
    }
    text->addStretch();

    auto* top = new QHBoxLayout;
    top->addLayout(left);
    // Stretch factor 1 gives the message panel all the extra width, and the picture column keeps
    // its natural width.
    top->addWidget(panel, 1);

    btContinue = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                                 QStringLiteral("Continue"), this);
    UseDefaultButton(*this, btContinue);
    // Continue accepts the dialog, and the title bar's close button rejects it. Start-up shows the
    // notice and reads no result either way.
    connect(btContinue, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btContinue);

    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(buttons);
    setLayout(all);
}

tdCannotStart::tdCannotStart(QWidget* parent)
    : tdNotice(QStringLiteral("Linux 4.0"),
               {QStringLiteral("Veltora can run under Linux 4.0 or later.")}, parent) {
    setObjectName(QStringLiteral("dCannotStart"));
}

tdGiveIO::tdGiveIO(QWidget* parent)
    : tdNotice(
          QStringLiteral("Linux is installed"),
          {QStringLiteral("The running operating system is Linux and the installed radio card is "
                          "controlled by direct access to I/O ports."),
           QStringLiteral("In Linux, that kind of access to hardware is not alloved without the "
                          "capability CAP_SYS_RAWIO. In order for Veltora to gain access to this "
                          "brand of radio card under Linux, CAP_SYS_RAWIO must be given to the "
                          "program (\"Install and start\" in IoDriverManager, or setcap) before "
                          "running Veltora!"),
           QStringLiteral("Read the chapter \"Port access\" of the help file Veltora.html for "
                          "major details.")},
          parent) {
    setObjectName(QStringLiteral("dGiveIO"));
}

} // namespace veltora
