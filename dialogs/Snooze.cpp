// The sleep dialog.
#include "dialogs/Snooze.h"

#include "controls/Help.h"
#include "dialogs/SmallDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <tuple>

namespace veltora {

namespace {

// These bounds serve both the spin box's range and UpdateOk's check of typed text, so the two
// agree on what OK accepts.
constexpr int kShortestSleep = 1;
constexpr int kLongestSleep = 120;

// A crescent moon over the letters of a sleeper.
QPixmap SleepPicture() {
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath moon;
    moon.addEllipse(QRectF(4, 12, 44, 44));
    QPainterPath bite;
    bite.addEllipse(QRectF(18, 4, 44, 44));
    p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1.5));
    p.setBrush(QColor(0xF0, 0xD0, 0x30));
    // Subtracting the offset circle from the first leaves a crescent open towards the upper right.
    p.drawPath(moon.subtracted(bite));
    p.setPen(QColor(0x20, 0x30, 0x90));
    QFont font = p.font();
    font.setBold(true);
    // The three z's shrink as they rise to the right: 14 px at (38, 30), 11 px at (48, 18), 8 px
    // at (55, 9).
    for (const auto& [size, x, y] : {std::tuple{14, 38, 30}, {11, 48, 18}, {8, 55, 9}}) {
        font.setPixelSize(size);
        p.setFont(font);
        p.drawText(QPointF(x, y), QStringLiteral("z"));
    }
    return picture;
}

} // namespace

tdSnooze::tdSnooze(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("dSnooze"));
    setWindowTitle(QStringLiteral("Sleep"));

    auto* group = new QGroupBox(QStringLiteral("Turno off radio after"), this);
    group->setObjectName(QStringLiteral("gpSleep"));
    sMinutes = new QSpinBox(group);
    sMinutes->setObjectName(QStringLiteral("sMinutes"));
    sMinutes->setRange(kShortestSleep, kLongestSleep);
    // Three characters are enough for the longest time, 120.
    sMinutes->findChild<QLineEdit*>()->setMaxLength(3);
    sMinutes->setFixedWidth(64);
    auto* row = new QHBoxLayout(group);
    row->addWidget(sMinutes);
    row->addWidget(new QLabel(QStringLiteral("Minutes"), group));
    row->addStretch();

    // LayOutSmallDialog leaves Help and OK unbound, so they are connected below; Cancel already
    // rejects.
    const tSmallDialog frame = LayOutSmallDialog(this, SleepPicture(), group);
    Picture = frame.Picture;
    btHelp = frame.Help;
    btCancel = frame.Cancel;
    btOk = frame.Ok;

    connect(btOk, &QPushButton::clicked, this, &tdSnooze::btOkClick);
    connect(btHelp, &QPushButton::clicked, this, &tdSnooze::btHelpClick);
    // The spin box reports its values; its edit reports typing, a field emptied included.
    connect(sMinutes, &QSpinBox::textChanged, this, &tdSnooze::UpdateOk);
    connect(sMinutes->findChild<QLineEdit*>(), &QLineEdit::textChanged, this, &tdSnooze::UpdateOk);
}

void tdSnooze::showEvent(QShowEvent* event) {
    // The time the main window handed in shows once, when the dialog first appears.
    if (!shown_) {
        shown_ = true;
        // After setRange the spin box holds 1, so a Minutes of 1 changes nothing and emits no
        // textChanged; the explicit UpdateOk below sets the button in every case.
        sMinutes->setValue(Minutes);
        UpdateOk();
    }
    QDialog::showEvent(event);
}

void tdSnooze::UpdateOk() {
    // An emptied field holds no time: OK would otherwise take the last value shown before.
    bool ok = false;
    // cleanText drops prefix, suffix and surrounding spaces; an empty field fails toInt and leaves
    // ok false, and a number outside 1..120 also disables OK.
    const int value = sMinutes->cleanText().toInt(&ok);
    btOk->setEnabled(ok && value >= kShortestSleep && value <= kLongestSleep);
}

void tdSnooze::btOkClick() {
    // OK is disabled whenever the text holds no time in range, so a call made while it is
    // disabled, as a direct call can be, leaves Minutes and the dialog as they are.
    if (!btOk->isEnabled()) {
        return;
    }
    Minutes = sMinutes->value();
    accept();
}

void tdSnooze::btHelpClick() {
    ShowHelpTopic(this, QStringLiteral("Sleep_function"));
}

} // namespace veltora
