// The sleep dialog over a main window on an emulated card.
#include "dialogs/Snooze.h"

#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

using SnoozeTest = MainWindowFixture;

std::unique_ptr<tdSnooze> Open(tdMain& w, int minutes) {
    auto d = std::make_unique<tdSnooze>(w);
    d->Minutes = minutes;
    d->show();
    return d;
}

TEST_F(SnoozeTest, ShowsTheHandedInTimeWithinItsRange) {
    auto w = Make(mRadioTrack);
    const struct {
        int handed;
        int shown;
    } cases[] = {{20, 20}, {45, 45}, {0, 1}, {200, 120}};
    for (const auto& c : cases) {
        auto d = Open(*w, c.handed);
        EXPECT_EQ(d->sMinutes->value(), c.shown) << c.handed;
    }
    auto d = Open(*w, 20);
    EXPECT_EQ(d->windowTitle(), "Sleep");
    EXPECT_EQ(d->findChild<QGroupBox*>()->title(), "Turno off radio after");
}

TEST_F(SnoozeTest, OkTakesTheTypedMinutesAndCancelLeavesThem) {
    auto w = Make(mRadioTrack);
    for (bool ok : {true, false}) {
        auto d = Open(*w, 20);
        QLineEdit* line = d->sMinutes->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, "45");
        ok ? QTest::keyClick(d.get(), Qt::Key_Return) : QTest::keyClick(d.get(), Qt::Key_Escape);
        EXPECT_EQ(d->result(), ok ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(d->Minutes, ok ? 45 : 20);
    }
}

TEST_F(SnoozeTest, AnEmptiedFieldIsNoTime) {
    auto w = Make(mRadioTrack);
    auto d = Open(*w, 30);
    QLineEdit* line = d->sMinutes->findChild<QLineEdit*>();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);
    EXPECT_FALSE(d->btOk->isEnabled());
    QTest::keyClick(d.get(), Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    QTest::keyClicks(line, "5");
    EXPECT_TRUE(d->btOk->isEnabled());
    d->btOk->click();
    EXPECT_EQ(d->Minutes, 5);
}

TEST_F(SnoozeTest, HelpOpensTheSleepTopic) {
    auto w = Make(mRadioTrack);
    HelpRecorder help;
    auto d = Open(*w, 20);
    d->btHelp->click();
    EXPECT_EQ(help.topics, QStringList{"Sleep_function"});
    EXPECT_TRUE(d->isVisible());
}

} // namespace
