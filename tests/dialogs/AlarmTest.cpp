// The alarm dialog over a main window on an emulated card.
#include "dialogs/Alarm.h"

#include "controls/Display.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

// Make builds a main window for the given card model and settings text, and each dialog here is
// opened over that window.
class AlarmTest : public MainWindowFixture {
protected:
    // Reads the four seven-segment displays in clock order, so "0630" means the face shows 06:30.
    static QString ClockDigits(const tdAlarm& d) {
        QString s;
        for (const TDisplay* digit : {d.H1, d.H2, d.M1, d.M2}) {
            s += QChar(digit->Digit());
        }
        return s;
    }
    // Returns the combo box texts in list order, which shows both which presets are offered and
    // how each one is labelled.
    static QStringList Items(const tdAlarm& d) {
        QStringList items;
        for (int i = 0; i < d.Favorites->count(); ++i) {
            items << d.Favorites->itemText(i);
        }
        return items;
    }
    // The dialog as the main window opens it: handed the window's alarm, then shown.
    std::unique_ptr<tdAlarm> Open(tdMain& w) {
        // The alarm fields are assigned after construction and before show(). The spin boxes show
        // these values only after show (see the first test), while a dialog that is never assigned
        // them shows 06:30.
        auto d = std::make_unique<tdAlarm>(w.Favorites, w.CurrentPreset, *w.RadioCard, &w);
        d->AlarmHour = w.AlarmHour;
        d->AlarmMinute = w.AlarmMinute;
        d->AlarmStation = w.AlarmStation;
        d->show();
        return d;
    }
    // Selecting all text first makes the typed text replace the value. Empty text is sent as a
    // Backspace over the selection, which leaves the field blank.
    static void Type(QSpinBox* edit, const QString& text) {
        QLineEdit* line = edit->findChild<QLineEdit*>();
        line->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(line, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(line, text);
        }
    }
};

// Presets 5, 8 and 100 are listed, and preset 100 is stored under the key Station00. The tests
// show each card offering only some of these: an FM-only card lists preset 5, an AM-capable card
// adds 8, and Japanese FM lists only "00 - Low".
const QString kThreePresets = QStringLiteral(
    "[Presets]\nList=5,8,100,\nStation05=M 098.500 Radio One\nStation08=K 000.999 Medium\n"
    "Station00=M 080.000 Low\n");

TEST_F(AlarmTest, OpensOnTheWindowsAlarmTimeWithTheDigitsFollowing) {
    auto w = Make(mRadioTrack, kThreePresets);
    tdAlarm fresh(w->Favorites, w->CurrentPreset, *w->RadioCard, w.get());
    EXPECT_EQ(fresh.windowTitle(), "Alarm setting");
    EXPECT_EQ(fresh.HH->value(), 6);
    EXPECT_EQ(fresh.MM->value(), 30);
    EXPECT_EQ(ClockDigits(fresh), "0630");

    w->AlarmHour = 7;
    w->AlarmMinute = 15;
    auto d = Open(*w);
    EXPECT_EQ(d->HH->value(), 7);
    EXPECT_EQ(d->MM->value(), 15);
    EXPECT_EQ(ClockDigits(*d), "0715");
}

TEST_F(AlarmTest, TheMinuteCarriesIntoTheHourOnlyUpward) {
    auto w = Make(mRadioTrack, kThreePresets);
    const struct {
        int hour, minute;
        bool up;
        int hourAfter, minuteAfter;
        const char* digits;
    } cases[] = {
        {6, 59, true, 7, 0, "0700"}, {23, 59, true, 0, 0, "0000"},   {8, 0, false, 8, 0, "0800"},
        {8, 1, false, 8, 0, "0800"}, {23, 10, true, 23, 11, "2311"},
    };
    for (const auto& c : cases) {
        w->AlarmHour = static_cast<std::uint8_t>(c.hour);
        w->AlarmMinute = static_cast<std::uint8_t>(c.minute);
        auto d = Open(*w);
        c.up ? d->MM->stepUp() : d->MM->stepDown();
        EXPECT_EQ(d->HH->value(), c.hourAfter) << c.digits;
        EXPECT_EQ(d->MM->value(), c.minuteAfter) << c.digits;
        EXPECT_EQ(ClockDigits(*d), c.digits);
    }
    // The hour does not wrap by itself, and 60 typed carries as the arrow does.
    w->AlarmHour = 23;
    w->AlarmMinute = 5;
    auto d = Open(*w);
    // The hour spin box stops at 23 instead of wrapping.
    d->HH->stepUp();
    EXPECT_EQ(d->HH->value(), 23);
    d->HH->setValue(9);
    // 9:60 becomes 10:00, just as the up arrow would carry from 59.
    Type(d->MM, QStringLiteral("60"));
    EXPECT_EQ(d->HH->value(), 10);
    EXPECT_EQ(d->MM->value(), 0);
    EXPECT_EQ(ClockDigits(*d), "1000");
}

TEST_F(AlarmTest, ListsThePresetsTheCardCanReceive) {
    const struct {
        const char* name;
        tModel model;
        const char* extra;
        QStringList items;
    } cases[] = {
        {"FM only", mRadioTrack, "", {"05 - Radio One"}},
        {"with AM", mRadioMan, "", {"05 - Radio One", "08 - Medium"}},
        {"Japanese FM", mWizard, "JapaneseFM=1\n", {"00 - Low"}},
    };
    for (const auto& c : cases) {
        auto w = Make(c.model, QString::fromLatin1(c.extra) + kThreePresets);
        tdAlarm d(w->Favorites, w->CurrentPreset, *w->RadioCard, w.get());
        EXPECT_EQ(Items(d), c.items) << c.name;
    }
}

TEST_F(AlarmTest, TheCurrentPresetIsPreselectedAndOtherwiseOkWaitsForAChoice) {
    auto w = Make(mRadioMan, QStringLiteral("[Frequency]\nPreset=8\n") + kThreePresets);
    // The window's current preset is 8, which the AM-capable card can receive, so the dialog
    // preselects it.
    w->SelectPreset(8, true);
    {
        auto d = Open(*w);
        EXPECT_EQ(d->Favorites->currentText(), "08 - Medium");
        EXPECT_TRUE(d->btOk->isEnabled());
    }
    // Preset 0 is not in the list, so nothing is preselected and OK stays disabled until a preset
    // is chosen.
    w->SetCurrentPreset(0);
    auto d = Open(*w);
    EXPECT_EQ(d->Favorites->currentIndex(), -1);
    EXPECT_FALSE(d->btOk->isEnabled());
    d->Favorites->setCurrentIndex(0);
    EXPECT_TRUE(d->btOk->isEnabled());
}

TEST_F(AlarmTest, OkHandsTheTimeAndPresetBackAndPreset100IsNumber100) {
    auto w = Make(mWizard, QStringLiteral("JapaneseFM=1\n") + kThreePresets);
    auto d = Open(*w);
    d->HH->setValue(5);
    d->MM->setValue(45);
    d->Favorites->setCurrentIndex(0);
    // Index 0 holds preset 100, shown as "00", and OK returns it as station number 100.
    ASSERT_TRUE(d->Favorites->currentText().startsWith("00"));
    QTest::keyClick(d.get(), Qt::Key_Return); // OK is the default button
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(d->AlarmHour, 5);
    EXPECT_EQ(d->AlarmMinute, 45);
    EXPECT_EQ(d->AlarmStation, 100);
}

TEST_F(AlarmTest, CancelAndEscapeLeaveTheFields) {
    auto w = Make(mRadioTrack, kThreePresets);
    w->AlarmStation = 5;
    for (bool escape : {false, true}) {
        auto d = Open(*w);
        d->HH->setValue(11);
        d->Favorites->setCurrentIndex(0);
        escape ? QTest::keyClick(d.get(), Qt::Key_Escape) : d->btCancel->click();
        EXPECT_EQ(d->result(), QDialog::Rejected);
        // Both ways of closing leave the values that Open copied in: the window's default hour 6
        // and station 5.
        EXPECT_EQ(d->AlarmHour, 6);
        EXPECT_EQ(d->AlarmStation, 5);
    }
}

TEST_F(AlarmTest, WithoutAListedPresetOnlyCancelCloses) {
    // The only preset needs a card that can receive it, and this FM-only card cannot, so the list
    // ends up empty.
    auto w = Make(mRadioTrack, QStringLiteral("[Presets]\nList=8,\nStation08=K 000.999 Medium\n"));
    auto d = Open(*w);
    EXPECT_EQ(d->Favorites->count(), 0);
    EXPECT_FALSE(d->btOk->isEnabled());
    QTest::keyClick(d.get(), Qt::Key_Return);
    EXPECT_TRUE(d->isVisible());
    d->btCancel->click();
    EXPECT_FALSE(d->isVisible());
}

TEST_F(AlarmTest, AnEmptiedFieldIsNoTimeAndOkStaysOffUntilItHoldsOne) {
    auto w = Make(mRadioTrack, kThreePresets);
    w->SelectPreset(5, true);
    // A pointer to member runs the same steps on the hour field and then on the minute field.
    for (QSpinBox* tdAlarm::*field : {&tdAlarm::HH, &tdAlarm::MM}) {
        auto d = Open(*w);
        QSpinBox* edit = (*d).*field;
        ASSERT_TRUE(d->btOk->isEnabled());
        Type(edit, QString());
        EXPECT_FALSE(d->btOk->isEnabled()) << edit->objectName().toStdString();
        EXPECT_EQ(ClockDigits(*d), "0630") << "the digits keep their last value";
        // Choosing a preset does not pass the empty field either.
        d->Favorites->setCurrentIndex(-1);
        d->Favorites->setCurrentIndex(0);
        EXPECT_FALSE(d->btOk->isEnabled());
        QTest::keyClick(d.get(), Qt::Key_Return);
        EXPECT_TRUE(d->isVisible()) << "Enter does not close";

        Type(edit, QStringLiteral("7"));
        EXPECT_TRUE(d->btOk->isEnabled());
        d->btOk->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        // Only the typed field becomes 7; the other one keeps the value it was opened with.
        EXPECT_EQ(field == &tdAlarm::HH ? d->AlarmHour : d->AlarmMinute, 7);
    }
}

TEST_F(AlarmTest, HelpOpensTheAlarmTopic) {
    auto w = Make(mRadioTrack, kThreePresets);
    // The recorder collects the help topics requested while it exists.
    HelpRecorder help;
    auto d = Open(*w);
    d->btHelp->click();
    EXPECT_EQ(help.topics, QStringList{"The_Alarm_function"});
    EXPECT_TRUE(d->isVisible());
}

TEST_F(AlarmTest, TheClockFaceIsLimeOnBlack) {
    auto w = Make(mRadioTrack, kThreePresets);
    auto d = Open(*w);
    // The digit's parent widget is the clock face. Its pixels are counted by exact colour, so any
    // blending of colours would lower both counts.
    const QImage face = d->H1->parentWidget()->grab().toImage();
    int lime = 0;
    int green = 0;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const QRgb p = face.pixel(x, y);
            lime += p == qRgb(0, 255, 0);
            green += p == qRgb(0, 128, 0);
        }
    }
    // A corner pixel that no segment covers shows the black background.
    EXPECT_EQ(face.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_GT(lime, 50) << "lit segments and the two squares";
    EXPECT_GT(green, 20) << "unlit segments";
    EXPECT_EQ(d->H1->DigitStyle(), ds7Seg);
    EXPECT_EQ(d->H1->SegWidth(), 3);
}

} // namespace
