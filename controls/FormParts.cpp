/*
 * Holds small helpers for building forms: labels and tool buttons with a fixed pixel-sized font,
 * slider setters that refuse settings leaving no room to move, escaping of '&' in captions,
 * writing a frequency text into six digits and a decimal point, and working out, through the
 * slider's style, where its handle's centre would be for any value.
 */
#include "controls/FormParts.h"

#include "controls/Display.h"

#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

namespace veltora {

QFont PixelFont(int pixels, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect geometry,
                  int fontPixels, Qt::Alignment align) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(PixelFont(fontPixels));
    label->setAlignment(align);
    return label;
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text, QRect geometry,
                            const QString& hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setGeometry(geometry);
    button->setFont(PixelFont(10));
    if (!hint.isEmpty()) {
        button->setToolTip(hint);
    }
    return button;
}

QToolButton* MakeArrowButton(QWidget* parent, const char* name, Qt::ArrowType arrow, QRect geometry,
                             const QString& hint) {
    QToolButton* button = MakeToolButton(parent, name, {}, geometry, hint);
    button->setArrowType(arrow);
    return button;
}

void SetSliderMaximum(QSlider* slider, int maximum) {
    // The range must keep at least one step: with minimum 0 and step 1, a maximum of 0 is ignored.
    if (maximum >= slider->minimum() + slider->singleStep()) {
        slider->setMaximum(maximum);
    }
}

void SetSliderIncrement(QSlider* slider, int increment) {
    // Zero or negative increments, or ones wider than the range, are ignored; otherwise the single
    // step, page step and tick interval all take the value.
    if (increment > 0 && slider->maximum() >= slider->minimum() + increment) {
        slider->setSingleStep(increment);
        slider->setPageStep(increment);
        slider->setTickInterval(increment);
    }
}

QString LiteralCaption(QString text) {
    // A single '&' marks a mnemonic in captions, so "Rock & Roll" becomes "Rock && Roll" to show
    // the '&' itself.
    return text.replace(QChar('&'), QStringLiteral("&&"));
}

void ShowReadout(const std::array<TDisplay*, 6>& digits, QWidget* point, QString text) {
    // The text is expected as three digits, a point and three more. For example, "88.500" is
    // padded to "088.500", the leading zero becomes " 88.500", and removing index 3 leaves "
    // 88500".
    if (text.size() < 7) {
        text = text.rightJustified(7, QChar('0'));
    }
    for (int i = 0; i < 3 && text.at(i) == QChar('0'); ++i) {
        text[i] = QChar(' ');
    }
    text.remove(3, 1);
    // The point shows only when the digit before it is not blank.
    point->setVisible(text.at(2) != QChar(' '));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        digits[i]->SetDigit(text.at(static_cast<qsizetype>(i)).toLatin1());
    }
}

namespace {

// The style's options of the slider as it stands, as the slider paints itself with them.
QStyleOptionSlider SliderOption(const QSlider& slider) {
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.subControls = QStyle::SC_None;
    option.activeSubControls = QStyle::SC_None;
    option.orientation = slider.orientation();
    if (slider.orientation() == Qt::Horizontal) {
        option.state |= QStyle::State_Horizontal;
    }
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.tickPosition = slider.tickPosition();
    option.tickInterval = slider.tickInterval();
    // This reads the widget's own direction from initFrom before the next line forces
    // left-to-right. A vertical slider counts as upside down unless it is inverted.
    option.upsideDown = slider.orientation() == Qt::Horizontal
                            ? slider.invertedAppearance() != (option.direction == Qt::RightToLeft)
                            : !slider.invertedAppearance();
    option.direction = Qt::LeftToRight;
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    return option;
}

} // namespace

// The value is set into the option, so any value can be placed. Adding slider.x() gives the
// parent's coordinates: for a slider at x 10 with the handle at 40 and 11 wide, the result is
// 55.5.
double SliderHandleCentre(const QSlider& slider, int value) {
    QStyleOptionSlider option = SliderOption(slider);
    option.sliderPosition = value;
    option.sliderValue = value;
    const QRect handle = slider.style()->subControlRect(QStyle::CC_Slider, &option,
                                                        QStyle::SC_SliderHandle, &slider);
    return slider.x() + handle.x() + handle.width() / 2.0;
}

} // namespace veltora
