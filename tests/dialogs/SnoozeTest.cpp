// The sleep dialog, which takes nothing of the main window but the minutes handed in.
#include "dialogs/Snooze.h"

#include "support/QtPrinters.h"
#include "support/Services.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace veltora;
using namespace veltora::test;

namespace {

// Minutes is set before show() because the spin box is filled when the dialog is shown, as the
// first test's checks depend on.
std::unique_ptr<tdSnooze> Open(int minutes) {
    auto d = std::make_unique<tdSnooze>(nullptr);
    d->Minutes = minutes;
    d->show();
    return d;
}

TEST(SnoozeTest, ShowsTheHandedInTimeWithinItsRange) {
    const struct {
        int handed;
        int shown;
    } cases[] = {{20, 20}, {45, 45}, {0, 1}, {200, 120}};
    for (const auto& c : cases) {
        auto d = Open(c.handed);
        EXPECT_EQ(d->sMinutes->value(), c.shown) << c.handed;
    }
    auto d = Open(20);
    EXPECT_EQ(d->windowTitle(), "Sleep");
    EXPECT_EQ(d->findChild<QGroupBox*>()->title(), "Turno off radio after");
}

TEST(SnoozeTest, OkTakesTheTypedMinutesAndCancelLeavesThem) {
    for (bool ok : {true, false}) {
        auto d = Open(20);
        // The text goes through the spin box's own line edit, so it reaches the box as a user's
        // typing would.
        QLineEdit* line = d->sMinutes->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, "45");
        // Return triggers the default button and Escape rejects, so both paths are tested with the
        // same typed "45".
        ok ? QTest::keyClick(d.get(), Qt::Key_Return) : QTest::keyClick(d.get(), Qt::Key_Escape);
        EXPECT_EQ(d->result(), ok ? QDialog::Accepted : QDialog::Rejected);
        // Minutes takes the typed value only on accept; after Escape the 20 handed in remains.
        EXPECT_EQ(d->Minutes, ok ? 45 : 20);
    }
}

TEST(SnoozeTest, AnEmptiedFieldIsNoTime) {
    auto d = Open(30);
    QLineEdit* line = d->sMinutes->findChild<QLineEdit*>();
    line->selectAll();
    // An emptied field is no number at all, and OK must be disabled while it is empty.
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_FALSE(d->btOk->isEnabled());
    // With OK disabled, Return closes nothing, so the dialog is still visible.
    QTest::keyClick(d.get(), Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    // Typing one digit makes the field valid again, and OK then takes 5.
    QTest::keyClicks(line, "5");
    EXPECT_TRUE(d->btOk->isEnabled());
    d->btOk->click();
    EXPECT_EQ(d->Minutes, 5);
}

TEST(SnoozeTest, HelpOpensTheSleepTopic) {
    HelpRecorder help;
    auto d = Open(20);
    d->btHelp->click();
    EXPECT_EQ(help.topics, QStringList{"Sleep_function"});
    // Help leaves the dialog open, so the user can still choose after reading.
    EXPECT_TRUE(d->isVisible());
}

} // namespace
