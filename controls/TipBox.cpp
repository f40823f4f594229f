/*
 * Shows a fixed-size tip form whose tips are reread from a text file each time the program shows
 * it: one random tip at first, then a different random one on each Next Tip. FormShow also
 * connects the form, once only, to the session-end signal. When the session ends while the form is
 * visible, SessionEnding calls OnShutdown and halts the program. The bulb is painted in code, and
 * the check box is left to the caller to read.
 */
#include "controls/TipBox.h"

#include "controls/DialogButtons.h"
#include "platform/SessionEnd.h"
#include "tunerdata/TextFile.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QShowEvent>

namespace veltora {

namespace {

// The light bulb beside the tip, drawn rather than shipped as a picture.
QPixmap BulbPicture() {
    // The 28 by 37 size matches the BulbImage label that shows it.
    QPixmap picture(28, 37);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 128, 0), 1));
    p.setBrush(QColor(255, 255, 96));
    // Half-pixel coordinates put the one-pixel antialiased outline on pixel centres; the rectangle
    // overlaps the circle's bottom to form the neck.
    p.drawEllipse(QRectF(3.5, 1.5, 21, 21));
    p.drawRect(QRectF(9.5, 18.5, 9, 6));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(160, 160, 160));
    // Three grey bands at y 25, 28 and 31 form the base below the neck.
    for (int y = 25; y <= 31; y += 3) {
        p.drawRect(9, y, 10, 2);
    }
    p.setBrush(QColor(96, 96, 96));
    p.drawRect(12, 33, 4, 3);
    return picture;
}

// One tip per line, by the text rule of the other files (a file from Windows is in its code
// page); blank lines are no tips.
QStringList ReadTips(const QString& fileName, bool& readable) {
    QStringList lines;
    readable = !fileName.isEmpty() && ReadTextLines(fileName, lines);
    QStringList tips;
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty()) {
            tips.append(line);
        }
    }
    return tips;
}

} // namespace

tTipOfTheDayForm::tTipOfTheDayForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Tip of the Day"));
    setFixedSize(375, 218);

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(8, 8, 273, 169);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::NoFrame);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(white);
    // The white panel sits two pixels inside Bevel1 on every side, so the sunken frame shows
    // around it.
    Panel1->setGeometry(10, 10, 269, 165);

    BulbImage = new QLabel(Panel1);
    BulbImage->setObjectName(QStringLiteral("BulbImage"));
    BulbImage->setGeometry(8, 8, 28, 37);
    BulbImage->setPixmap(BulbPicture());

    DiduKnow = new QLabel(QStringLiteral("Did you know that..."), Panel1);
    DiduKnow->setObjectName(QStringLiteral("DiduKnow"));
    QFont heading = DiduKnow->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.2);
    DiduKnow->setFont(heading);
    DiduKnow->setGeometry(44, 14, 217, 22);

    Tip = new QLabel(Panel1);
    Tip->setObjectName(QStringLiteral("Tip"));
    Tip->setWordWrap(true);
    Tip->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Tip->setTextFormat(Qt::PlainText); // a tip is text, never markup
    Tip->setGeometry(44, 48, 225, 65);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(292, 8, 75, 25);

    NextBtn = new QPushButton(QStringLiteral("Next Tip"), this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    NextBtn->setGeometry(292, 40, 75, 25);

    ShowOnStartup = new QCheckBox(QStringLiteral("Show Tips at Startup"), this);
    ShowOnStartup->setObjectName(QStringLiteral("ShowOnStartup"));
    ShowOnStartup->setGeometry(8, 188, 200, 20);

    UseDefaultButton(*this, OKBtn);
    connect(OKBtn, &QPushButton::clicked, this, &tTipOfTheDayForm::OKBtnClick);
    connect(NextBtn, &QPushButton::clicked, this, &tTipOfTheDayForm::NextBtnClick);
}

tTipOfTheDayForm::~tTipOfTheDayForm() {
    // The session-end connection is made in FormShow, not as a child of the sender, so it is cut
    // here before the form is gone.
    disconnect(sessionConnection_);
}

void tTipOfTheDayForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore, so the tips are
    // reread and redrawn only when the program shows the form.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void tTipOfTheDayForm::FormShow() {
    bool readable = false;
    tips_ = ReadTips(tipFile_, readable);
    // The connection is checked so that showing the form again does not add a second one.
    if (!sessionConnection_) {
        sessionConnection_ = connect(&SessionEnd::Instance(), &SessionEnd::sessionEnding, this,
                                     &tTipOfTheDayForm::SessionEnding);
    }
    // An unreadable file and one with only blank lines both leave no tip shown and Next Tip
    // disabled.
    if (!readable || tips_.isEmpty()) {
        currentTip_ = -1;
        DiduKnow->setText(QStringLiteral("Sorry, no tips avalaible."));
        Tip->setText(QStringLiteral("The file where the tips are stored (") + tipFile_ +
                     QStringLiteral(") is unreadable or missing"));
        NextBtn->setEnabled(false);
        return;
    }
    DiduKnow->setText(QStringLiteral("Did you know that..."));
    NextBtn->setEnabled(true);
    // This is a uniform index from 0 up to one less than the number of tips.
    ShowTip(static_cast<int>(QRandomGenerator::global()->bounded(tips_.size())));
}

void tTipOfTheDayForm::NextBtnClick() {
    if (tips_.size() < 2) {
        return; // no other tip to show
    }
    // Uniform over the other tips, without drawing until one differs.
    auto next = static_cast<int>(QRandomGenerator::global()->bounded(tips_.size() - 1));
    // With five tips and tip 2 shown, bounded(4) gives 0 to 3, and 2 or 3 move up one, so 0, 1, 3
    // and 4 each come with chance one in four.
    if (next >= currentTip_) {
        ++next;
    }
    ShowTip(next);
}

void tTipOfTheDayForm::ShowTip(int index) {
    currentTip_ = index;
    Tip->setText(tips_.at(index));
}

void tTipOfTheDayForm::OKBtnClick() {
    accept();
}

void tTipOfTheDayForm::SessionEnding() {
    // shuttingDown_ keeps a repeated signal from running the shutdown twice; a hidden form leaves
    // the session end to others.
    if (!isVisible() || shuttingDown_) {
        return;
    }
    shuttingDown_ = true;
    if (OnShutdown) {
        OnShutdown(this);
    }
    // The session is going away: end the program at once, without asking the main window.
    SessionEnd::Halt(0);
    reject(); // reached only when the halt was replaced
}

} // namespace veltora
