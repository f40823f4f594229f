#pragma once

#include <functional>

class QGroupBox;
class QWidget;

namespace veltora::test {

// Every group box below `form` as its style draws it: each control of a group lies within the
// group's contents (inside the frame, under the title), shown or not; nothing else shown lies on
// a group that is shown.
void ExpectClearOfFrames(QWidget& form);

// A framed control at the top of its group (a grid of buttons) keeps off the group's frame line:
// beside the control, as the style paints the group, at least one row lies between the line and
// the control's top edge.
void ExpectOffTheFrameLine(QGroupBox& group, const QWidget& control);

// Runs `check` under each style the toolkit offers, named in the test's trace; the application's
// own style is set back afterwards. What the check builds, it builds under that style.
void InEveryStyle(const std::function<void()>& check);

// Every label and button below `form` is as large as its text needs (its size hint).
void ExpectWholeTexts(QWidget& form);

} // namespace veltora::test
