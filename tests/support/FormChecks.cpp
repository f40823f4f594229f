/*
 * Layout checks for Qt forms, reported through GoogleTest expectations. Group-box contents are
 * computed from the widget's style, so the same checks hold under each style InEveryStyle
 * installs. Child geometries and the contents rectangle are both in the group's coordinates, and
 * overlaps are tested among siblings that share one parent. Windows and Qt's own qt_-named
 * children are left out of every check.
 */
#include "support/FormChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <gtest/gtest.h>
#include <string>

namespace veltora::test {

namespace {

// The group's inside as its style gives it: within the frame, under the title.
QRect ContentsOf(const QGroupBox& group) {
    // The option is filled by hand from the group's title, alignment and flat flag, with a frame
    // line one pixel wide, and the style is asked for the contents rectangle in the group's own
    // coordinates.
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.lineWidth = 1;
    option.textAlignment = group.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.features = group.isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    return group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents,
                                         &group);
}

// Class, object name and geometry in the parent's coordinates, for failure messages.
std::string Describe(const QWidget* w) {
    const QRect g = w->geometry();
    return QStringLiteral("%1 %2 at %3,%4 %5x%6")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height())
        .toStdString();
}

// Top-level windows parented to the form and Qt's private helper widgets are not part of the
// layout under test.
bool Internal(const QWidget* w) {
    return w->isWindow() || w->objectName().startsWith(QLatin1String("qt_"));
}

} // namespace

void ExpectClearOfFrames(QWidget& form) {
    for (const QGroupBox* group : form.findChildren<QGroupBox*>()) {
        const QRect inside = ContentsOf(*group);
        // Direct children only, since their geometry is in the group's coordinates; hidden
        // children are checked too.
        for (const QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!Internal(child)) {
                EXPECT_TRUE(inside.contains(child->geometry()))
                    << Describe(child) << " is not inside " << group->objectName().toStdString()
                    << " (" << inside.x() << "," << inside.y() << " " << inside.width() << "x"
                    << inside.height() << ")";
            }
        }
        if (!group->isVisibleTo(&form)) {
            continue;
        }
        // Siblings of the group share its parent's coordinates, so their geometries compare
        // directly.
        for (const QWidget* other :
             group->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != group && !Internal(other) && other->isVisibleTo(&form)) {
                EXPECT_FALSE(other->geometry().intersects(group->geometry()))
                    << Describe(other) << " lies on " << Describe(group);
            }
        }
    }
}

void ExpectOffTheFrameLine(QGroupBox& group, const QWidget& control) {
    // The column just right of the control holds nothing but the group's own painting; the frame
    // line is the first row there that differs from the ground above the group.
    const QImage picture = group.grab().toImage();
    const qreal scale = picture.devicePixelRatio();
    const QRect place = control.geometry();
    // Control geometry is in logical pixels and the grab in device pixels, so the column is
    // scaled; at ratio 2 a control ending at x=99 gives column 200.
    const int x = static_cast<int>((place.right() + 1) * scale);
    ASSERT_LT(x, picture.width()) << Describe(&control) << " fills its group's width";
    const QRgb ground = picture.pixel(x, 0);
    int line = -1;
    for (int y = 0; y < picture.height() && line < 0; ++y) {
        if (picture.pixel(x, y) != ground) {
            // Converted back to logical pixels for the comparison with the control's top.
            line = static_cast<int>(y / scale);
        }
    }
    ASSERT_GE(line, 0) << group.objectName().toStdString() << " shows no frame line";
    // At least one free row: with the line at y=10 the control's top must be 12 or more.
    EXPECT_GE(place.top(), line + 2)
        << Describe(&control) << " lies on the frame line of " << group.objectName().toStdString()
        << " (at y=" << line << ")";
}

void InEveryStyle(const std::function<void()>& check) {
    const QString own = QApplication::style()->name();
    for (const QString& name : QStyleFactory::keys()) {
        SCOPED_TRACE(name.toStdString());
        // setStyle takes ownership of the created style; failures inside check carry the style's
        // name through the trace.
        QApplication::setStyle(QStyleFactory::create(name));
        check();
    }
    // Recreated by name, since the original style object was replaced by the loop.
    QApplication::setStyle(QStyleFactory::create(own));
}

// What a text control needs to show its text whole is its size hint.
void ExpectWholeTexts(QWidget& form) {
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(w);
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        if (Internal(w) || (label == nullptr && button == nullptr) ||
            (label != nullptr ? label->text() : button->text()).isEmpty()) {
            continue;
        }
        EXPECT_LE(w->sizeHint().width(), w->width()) << Describe(w) << " cuts its text off";
        // Height is checked only for labels, where wrapped or multi-line text can be cut off.
        if (label != nullptr) {
            EXPECT_LE(w->sizeHint().height(), w->height()) << Describe(w) << " cuts its lines off";
        }
    }
}

} // namespace veltora::test
