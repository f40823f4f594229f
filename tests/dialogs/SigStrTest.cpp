/*
 * Checks the signal-strength dialog on its own, built with no parent. SetStrength clamps a value
 * into the slider's range of 0 to 3 without firing the slider's change signal. Arrow keys move
 * Strength one step at a time. The Help button asks for one topic, and OK and Cancel set the
 * dialog's result.
 */
#include "dialogs/SigStr.h"
#include "support/QtPrinters.h"
#include "support/Services.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// The dialog takes nothing of the main window: the opener hands the threshold in.
TEST(SigStrTest, SetStrengthClampsAndRunsNoChangeHandler) {
    tdSigStr threshold(nullptr);
    EXPECT_EQ(threshold.Strength, 0);
    QSignalSpy changes(threshold.SStrenght, &QSlider::valueChanged);
    // 7 is above the maximum and is shown as 3, and -2 is shown as 0; 2 lies inside the range and
    // stays as it is.
    const struct { int given, shown; } cases[] = {{7, 3}, {-2, 0}, {2, 2}};
    for (const auto& c : cases) {
        threshold.SetStrength(c.given);
        EXPECT_EQ(threshold.Strength, c.shown);
        EXPECT_EQ(threshold.SStrenght->value(), c.shown);
    }
    // Setting the value from code must not look like a user's move, so the spy sees no
    // valueChanged through all three calls.
    EXPECT_EQ(changes.count(), 0);
}

TEST(SigStrTest, TheSliderRunsFromWeakToStrong) {
    tdSigStr threshold(nullptr);
    EXPECT_EQ(threshold.windowTitle(), "Signal strenght");
    EXPECT_EQ(threshold.SStrenght->minimum(), 0);
    EXPECT_EQ(threshold.SStrenght->maximum(), 3);
    // The weak label lies left of the strong one, so a press of Right moves toward strong.
    EXPECT_LT(threshold.LWeak->x(), threshold.LStrong->x());
    // The user's moves, one step at a time, from the weak end to the strong one.
    for (int expected = 1; expected <= 3; ++expected) {
        QTest::keyClick(threshold.SStrenght, Qt::Key_Right);
        EXPECT_EQ(threshold.Strength, expected);
    }
    // A fourth press at the maximum leaves Strength at 3 and does not wrap around.
    QTest::keyClick(threshold.SStrenght, Qt::Key_Right);
    EXPECT_EQ(threshold.Strength, 3);
}

TEST(SigStrTest, ButtonsCloseAndHelpOpensItsTopic) {
    // The recorder gathers the topics that help is asked for while it lives, and only the Help
    // click adds one.
    HelpRecorder help;
    tdSigStr threshold(nullptr);
    threshold.btHelp->click();
    EXPECT_EQ(help.topics, QStringList{"Set_Signal_Strenght"});
    EXPECT_TRUE(threshold.btOk->isDefault());
    // Cancel and then OK on the same dialog: each click sets the result again, so the second
    // click's result replaces the first.
    threshold.btCancel->click();
    EXPECT_EQ(threshold.result(), QDialog::Rejected);
    threshold.btOk->click();
    EXPECT_EQ(threshold.result(), QDialog::Accepted);
}

} // namespace
