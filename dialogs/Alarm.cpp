// The alarm dialog.
#include "dialogs/Alarm.h"

#include "controls/Display.h"
#include "controls/Help.h"
#include "dialogs/SmallDialog.h"
#include "radiocard/FrequencyText.h"
#include "radiocard/RadioCard.h"
#include "tunerdata/TunerTypes.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>
#include <utility>

namespace veltora {

namespace {

// Lime lights the digit segments and the colon dots; green draws the unlit segments.
const QColor kLime(0x00, 0xFF, 0x00);
const QColor kGreen(0x00, 0x80, 0x00);

// The number a spin edit's text holds; empty while it holds none (an emptied field).
std::optional<int> WholeNumberOf(const QSpinBox* edit) {
    // The text is read rather than value(), so a field the user has emptied counts as holding no
    // number. toInt fails on empty text and yields nullopt.
    bool ok = false;
    const int value = edit->cleanText().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QSpinBox* MakeTimeEdit(QWidget* parent, const char* name, int maximum) {
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setRange(0, maximum);
    // Two characters are enough for the largest values, 23 and 60. This relies on the spin box
    // having an inner line edit.
    edit->findChild<QLineEdit*>()->setMaxLength(2);
    edit->setFixedWidth(52);
    return edit;
}

TDisplay* MakeClockDigit(QWidget* face, const char* name, int left) {
    auto* digit = new TDisplay(face);
    digit->setObjectName(QString::fromLatin1(name));
    // Each digit is 20 by 34 pixels, 5 pixels from the top of the 44-pixel face. The left edge
    // picks its slot.
    digit->setGeometry(left, 5, 20, 34);
    digit->SetDigitStyle(ds7Seg);
    digit->SetOnColor(kLime);
    digit->SetOffColor(kGreen);
    digit->SetBackColor(Qt::black);
    digit->SetPenOnColor(Qt::black);
    digit->SetPenOffColor(Qt::black);
    digit->SetSegWidth(3);
    digit->SetMargin(3);
    digit->SetDigit('0');
    return digit;
}

// An alarm clock with its two bells.
QPixmap AlarmPicture() {
    QPixmap picture(64, 64);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.setBrush(QColor(0xC0, 0x20, 0x20));
    // Angles are in sixteenths of a degree. The left bell is a half disc from 40° to 220°, and the
    // right one runs from -40° to 140°, so the two tilt away from each other.
    p.drawChord(QRectF(5, 3, 20, 20), 40 * 16, 180 * 16);
    p.drawChord(QRectF(39, 3, 20, 20), -40 * 16, 180 * 16);
    p.drawLine(QPointF(18, 52), QPointF(12, 60));
    p.drawLine(QPointF(46, 52), QPointF(52, 60));
    p.drawEllipse(QRectF(9, 10, 46, 46));
    p.setBrush(Qt::white);
    // The white dial sits 5 pixels inside the red body on every side.
    p.drawEllipse(QRectF(14, 15, 36, 36));
    const QPointF centre(32, 33);
    // There are twelve marks, 30° apart, each starting 15 pixels from the centre. The marks at 12,
    // 3, 6 and 9 o'clock run in to 12 pixels and the others to 14, so the quarters stand out.
    for (int h = 0; h < 12; ++h) {
        p.save();
        p.translate(centre);
        p.rotate(30.0 * h);
        p.drawLine(QPointF(0, -15), QPointF(0, h % 3 == 0 ? -12 : -14));
        p.restore();
    }
    p.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre, QPointF(32, 21));
    p.drawLine(centre, QPointF(40, 37));
    return picture;
}

} // namespace

tdAlarm::tdAlarm(const tFavorites& favorites, std::uint8_t currentPreset, const TRadioCard& card,
                 QWidget* parent)
    : QDialog(parent)
    , favorites_(favorites)
    , currentPreset_(currentPreset) {
    setObjectName(QStringLiteral("dAlarm"));
    setWindowTitle(QStringLiteral("Alarm setting"));

    auto* group = new QGroupBox(QStringLiteral("Set alarm time"), this);
    group->setObjectName(QStringLiteral("gpAlarm"));
    // The hour field allows 0 to 23.
    HH = MakeTimeEdit(group, "HH", 23);
    MM = MakeTimeEdit(group, "MM", 60); // 60 carries into the hour

    auto* face = new QFrame(group);
    face->setObjectName(QStringLiteral("Face"));
    // The digits sit at x 4, 26, 60 and 82, each 20 wide. This leaves the gap from 46 to 60 for
    // the colon dots at x 51.
    face->setFixedSize(106, 44);
    face->setAutoFillBackground(true);
    QPalette black = face->palette();
    black.setColor(QPalette::Window, Qt::black);
    face->setPalette(black);
    H1 = MakeClockDigit(face, "H1", 4);
    H2 = MakeClockDigit(face, "H2", 26);
    M1 = MakeClockDigit(face, "M1", 60);
    M2 = MakeClockDigit(face, "M2", 82);
    for (int top : {15, 26}) {
        auto* dot = new QFrame(face);
        dot->setGeometry(51, top, 4, 4);
        dot->setAutoFillBackground(true);
        QPalette lime = dot->palette();
        lime.setColor(QPalette::Window, kLime);
        dot->setPalette(lime);
    }

    Favorites = new QComboBox(group);
    Favorites->setObjectName(QStringLiteral("Favorites"));
    Favorites->setEditable(false);
    Favorites->setMinimumContentsLength(24);

    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("Hour"), group), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Minutes"), group), 0, 1);
    grid->addWidget(HH, 1, 0);
    grid->addWidget(MM, 1, 1);
    // The face spans both rows of column 2 and keeps to the right. Column 2 takes the spare width.
    grid->addWidget(face, 0, 2, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(new QLabel(QStringLiteral("Jump to"), group), 2, 0, 1, 3);
    grid->addWidget(Favorites, 3, 0, 1, 3);
    grid->setColumnStretch(2, 1);

    // The shared small-dialog frame supplies the picture label and the Help, Cancel and OK
    // buttons, which are kept as members.
    const tSmallDialog frame = LayOutSmallDialog(this, AlarmPicture(), group);
    Picture = frame.Picture;
    btHelp = frame.Help;
    btCancel = frame.Cancel;
    btOk = frame.Ok;

    OnSpinEditText(HH, this, &tdAlarm::HHChange);
    OnSpinEditText(MM, this, &tdAlarm::MMChange);
    connect(Favorites, &QComboBox::currentIndexChanged, this, &tdAlarm::FavoritesChange);
    connect(btOk, &QPushButton::clicked, this, &tdAlarm::btOkClick);
    connect(btHelp, &QPushButton::clicked, this, &tdAlarm::btHelpClick);

    // At this point the fields still hold their defaults (6:30), since the main window sets them
    // only after construction. showEvent loads them again.
    HH->setValue(AlarmHour);
    MM->setValue(AlarmMinute);
    // This runs after btOk exists and the list's signal is connected, because each selection
    // change while filling calls UpdateOk.
    FillPresets(card);
    UpdateOk();
}

void tdAlarm::showEvent(QShowEvent* event) {
    // What the main window handed in shows once, when the dialog first appears.
    if (!shown_) {
        // The flag is set on the first show, so a later show keeps whatever the user has typed.
        shown_ = true;
        HH->setValue(AlarmHour);
        MM->setValue(AlarmMinute);
    }
    QDialog::showEvent(event);
}

void tdAlarm::FillPresets(const TRadioCard& card) {
    const tCardCap& cap = card.Cap;
    const QString low = FrequencyText(card.FMMin());
    const QString high = FrequencyText(card.FMMax());
    // Presets are numbered from 1 to kPresetCount, so the table's entry 0 is never listed.
    for (int n = 1; n <= kPresetCount; ++n) {
        const tFavorite& preset = favorites_[static_cast<std::size_t>(n)];
        if (!preset.Used) {
            continue;
        }
        if (preset.Band == bAM) {
            // AM presets are listed whenever the card has AM, with no range check.
            if (cap.HasAM) {
                AddPresetItem(n);
            }
        } else if (cap.HasFM) {
            // Compared as texts, as the start-up's alarm check compares them.
            const QString text = FrequencyText(preset.Frequency);
            if (text >= low && text <= high) {
                AddPresetItem(n);
            }
        }
    }
}

void tdAlarm::AddPresetItem(int n) {
    const tFavorite& preset = favorites_[static_cast<std::size_t>(n)];
    // The item's data holds the preset number, which btOkClick reads back as the station.
    Favorites->addItem(PresetNumberText(n) + QStringLiteral(" - ") + preset.Name, n);
    // Take the listed presets 2, 5 and 7 with current preset 5. Adding 2 auto-selects it, and the
    // index is reset to -1. Adding 5 selects index 1, and adding 7 changes nothing. With current
    // preset 0 or an unlisted one, nothing is selected and OK stays off until the user picks.
    if (n == currentPreset_) {
        Favorites->setCurrentIndex(Favorites->count() - 1);
    } else if (Favorites->count() == 1) {
        Favorites->setCurrentIndex(-1); // a list selects its first item by itself
    }
}

void tdAlarm::ShowDigits() {
    const std::optional<int> h = WholeNumberOf(HH);
    const std::optional<int> m = WholeNumberOf(MM);
    // A field that holds no number leaves the digits as they were.
    if (!h || !m) {
        return;
    }
    // The first two characters of each number's text become the tens and units digits.
    const QString hour = PresetNumberText(*h);
    const QString minute = PresetNumberText(*m);
    H1->SetDigit(hour[0].toLatin1());
    H2->SetDigit(hour[1].toLatin1());
    M1->SetDigit(minute[0].toLatin1());
    M2->SetDigit(minute[1].toLatin1());
}

void tdAlarm::HHChange() {
    ShowDigits();
    UpdateOk();
}

void tdAlarm::MMChange() {
    // A minute of 60 becomes 0 and the hour moves on by one, with 23 wrapping to 0. So 23:60
    // becomes 00:00.
    if (WholeNumberOf(MM) == 60) {
        MM->setValue(0);
        HH->setValue(HH->value() == 23 ? 0 : HH->value() + 1);
    }
    ShowDigits();
    UpdateOk();
}

void tdAlarm::FavoritesChange() {
    // The time counts too: choosing a preset must not pass an emptied field.
    UpdateOk();
}

void tdAlarm::UpdateOk() {
    const std::optional<int> h = WholeNumberOf(HH);
    const std::optional<int> m = WholeNumberOf(MM);
    // OK requires a listed and selected preset and two numeric fields. The minute must be below
    // 60, which rejects the moment a 60 is still standing before it carries.
    btOk->setEnabled(Favorites->count() > 0 && h && *h <= 23 && m && *m < 60 &&
                     Favorites->currentIndex() >= 0);
}

void tdAlarm::btOkClick() {
    // A direct call while OK is disabled does nothing.
    if (!btOk->isEnabled()) {
        return;
    }
    // Both values fit in a byte, because the spin box ranges stop at 23 and 60.
    AlarmHour = static_cast<std::uint8_t>(HH->value());
    AlarmMinute = static_cast<std::uint8_t>(MM->value());
    AlarmStation = static_cast<std::uint8_t>(Favorites->currentData().toInt());
    accept();
}

void tdAlarm::btHelpClick() {
    ShowHelpTopic(this, QStringLiteral("The_Alarm_function"));
}

} // namespace veltora
