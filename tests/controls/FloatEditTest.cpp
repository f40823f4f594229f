/*
 * Drives a TFloatEdit with real key clicks and focus changes inside a dialog that also holds a
 * plain QLineEdit, once under a point and once under a comma separator. Open sets the separator,
 * builds the window and sends every message box to a recorder that answers mbOK. Frequency then
 * sets digits, limits and the error text, and Enter, Type and Leave act as the user. Tests that
 * loop over separators call TearDown themselves between passes, because each pass needs a fresh
 * locale and window, and gtest calls it once more at the end.
 */
#include "controls/FloatEdit.h"
#include "controls/MessageBox.h"
#include "platform/Locale.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace veltora::test {
namespace {

// A window with the edit and a second field to move the focus to; messages are recorded.
class FloatEditFixture : public ::testing::Test {
protected:
    void Open(QChar separator) {
        // The separator is set before the edit is built, because the edit's key filter keeps the
        // separator it starts with, as the last test shows.
        locale = std::make_unique<ScopedLocaleSeparators>(separator);
        window = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(window.get());
        edit = new TFloatEdit(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(edit);
        layout->addWidget(other);
        // The recorder answers mbOK at once, so a refused exit does not wait on a real box and its
        // text lands in messages.
        SetMessageHandlerForTesting([this](const MessageRequest& r) {
            messages << r.text;
            return mbOK;
        });
        window->show();
        window->activateWindow();
        // Focus changes only take effect in the active window, so without this wait the focus-out
        // handling, where the range is checked, would not be exercised.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Focus starts in the other field, so Enter brings a real focus-in and the edit sees where
        // its entry value comes from.
        other->setFocus();
    }

    // Undoes Open in reverse order: the handler that captures this fixture goes first, and the
    // window goes before the locale it was built under. A second run finds both pointers already
    // empty.
    void TearDown() override {
        SetMessageHandlerForTesting({});
        window.reset();
        locale.reset();
    }

    // The frequency field of the tuner's dialogs: three decimals, the band's limits.
    void Frequency(long double min, long double max, const QString& error = "Out of range") {
        // Min is lowered to 0 first so that SetMax is not refused by an older, higher Min. Going
        // from 87..108 to -10..10, SetMax(10) under Min 87 would be clamped up to 87 with a
        // message. With Min at 0 it is accepted, and SetMin(-10) follows.
        edit->SetDigits(3);
        edit->SetMin(0);
        edit->SetMax(max);
        edit->SetMin(min);
        edit->SetErrorMessage(error);
        // Drops any message these writers raised, so each test counts only its own.
        messages.clear();
    }

    void Enter() {
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
    }

    void Leave() { other->setFocus(); }

    // Clears the field and types; '.' in the keys stands for the locale's separator.
    void Type(QString keys, QChar separator) {
        // Clearing first makes each case start from an empty field, and the separator and minus
        // rules depend on that.
        edit->clear();
        QTest::keyClicks(edit, keys.replace(QChar('.'), separator));
    }

    std::unique_ptr<ScopedLocaleSeparators> locale;
    std::unique_ptr<QDialog> window;
    TFloatEdit* edit = nullptr;
    QLineEdit* other = nullptr;
    QStringList messages;
};

// One row of the typing test. In all three texts '.' stands for the locale's separator, and
// keepsFocus means that leaving is refused with a message.
struct TypingCase {
    const char* keys;
    const char* typed; // the text after the keys
    const char* shown; // the text after leaving the field
    bool keepsFocus;
};

TEST_F(FloatEditFixture, TypingAndLeavingInPointAndCommaLocales) {
    const TypingCase cases[] = {
        {"87.5", "87.5", "87.500", false},
        {"87.5123", "87.512", "87.512", false}, // a fourth decimal is refused
        {"-95", "95", "95.000", false},         // no minus while Min is not negative
        {"98.5.1", "98.51", "98.510", false},   // one separator only
        {"9x8a;", "98", "98.000", false},       // nothing but digits and the separator
        {"108", "108", "108.000", false},
        {"120", "120", "100.000", true}, // above Max: back to the entry value
        {"9", "9", "100.000", true},     // below Min
    };
    for (QChar sep : {QChar('.'), QChar(',')}) {
        Open(sep);
        Frequency(87, 108);
        // 100 is the entry value every case starts from; a refused exit falls back to it, shown as
        // 100.000.
        edit->SetValue(100);
        for (const TypingCase& c : cases) {
            SCOPED_TRACE(QString("%1 in locale %2").arg(c.keys).arg(sep).toStdString());
            Enter();
            Type(c.keys, sep);
            EXPECT_EQ(edit->text(), QString(c.typed).replace(QChar('.'), sep));
            // Only messages raised by leaving are counted.
            messages.clear();
            Leave();
            EXPECT_EQ(edit->text(), QString(c.shown).replace(QChar('.'), sep));
            EXPECT_EQ(edit->hasFocus(), c.keepsFocus);
            EXPECT_EQ(messages, c.keepsFocus ? QStringList{"Out of range"} : QStringList{});
            // A refused exit selects the whole text for retyping. Leaving again succeeds because
            // the restored 100.000 is in range.
            if (c.keepsFocus) {
                EXPECT_EQ(edit->selectedText(), edit->text());
                Leave();
            }
            // An accepted exit leaves the typed value behind, so the entry value is reset for the
            // next case.
            edit->SetValue(100);
        }
        // Each separator gets a fresh window and locale.
        TearDown();
    }
}

// Under a comma locale the point key is dropped, so 87.5 becomes 875. The range is not checked
// while typing, only on leaving.
TEST_F(FloatEditFixture, TheOtherLocalesSeparatorIsRefused) {
    Open(QChar(','));
    Frequency(87, 108);
    Enter();
    Type("87.5", QChar('.'));
    EXPECT_EQ(edit->text(), "875");
}

// With no decimals the separator key is dropped entirely, even into an empty field, where the next
// test gets 0<sep>0 instead.
TEST_F(FloatEditFixture, WithoutDecimalsTheSeparatorIsRefused) {
    for (QChar sep : {QChar('.'), QChar(',')}) {
        Open(sep);
        edit->SetDigits(0);
        edit->SetMax(1000);
        Enter();
        Type("12.5", sep);
        EXPECT_EQ(edit->text(), "125");
        Type(".", sep);
        EXPECT_EQ(edit->text(), "");
        TearDown();
    }
}

TEST_F(FloatEditFixture, SeparatorOrMinusIntoAnEmptyFieldStartsANumber) {
    for (QChar sep : {QChar('.'), QChar(',')}) {
        Open(sep);
        // Min is -10 here, so the minus key is allowed, unlike in the 87..108 cases.
        Frequency(-10, 10);
        Enter();
        Type(".", sep);
        EXPECT_EQ(edit->text(), QString("0") + sep + "0");
        // Position 2 is the zero after the separator. Selecting it lets the next digit replace it,
        // so 0,0 turns into 0,5.
        EXPECT_EQ(edit->selectionStart(), 2);
        EXPECT_EQ(edit->selectedText(), "0");
        QTest::keyClicks(edit, "5");
        EXPECT_EQ(edit->text(), QString("0") + sep + "5");

        Type("-", sep);
        EXPECT_EQ(edit->text(), "-0");
        // The zero after the minus is selected in the same way, so 7 replaces it.
        EXPECT_EQ(edit->selectionStart(), 1);
        EXPECT_EQ(edit->selectedText(), "0");
        QTest::keyClicks(edit, "7-");
        EXPECT_EQ(edit->text(), "-7"); // a minus anywhere but at the start is refused

        Type("3", sep);
        // A minus typed at the very start of an existing number is accepted, turning 3 into -3.
        edit->setCursorPosition(0);
        QTest::keyClicks(edit, "-");
        EXPECT_EQ(edit->text(), "-3");
        TearDown();
    }
}

TEST_F(FloatEditFixture, EnterIsReportedNotInsertedAndReachesTheDefaultButton) {
    Open(QChar('.'));
    auto* ok = new QPushButton("Ok", window.get());
    ok->setDefault(true);
    window->layout()->addWidget(ok);
    ok->show();
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    Frequency(87, 108);
    int reported = 0;
    // The handler sees the edit as sender and a null key. It runs once for the Return key, and the
    // dialog's default button still receives the press.
    edit->OnEnterPress = [&](TFloatEdit& sender, QChar& key) {
        EXPECT_EQ(&sender, edit);
        EXPECT_TRUE(key.isNull());
        ++reported;
    };
    Enter();
    Type("120", QChar('.'));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(edit->text(), "120"); // the dialog reads the text as typed
    EXPECT_EQ(edit->Value(), 108);  // clamped without a message
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FloatEditFixture, EscapeRestoresTheEntryValueAndSelectsIt) {
    Open(QChar(','));
    Frequency(87, 108);
    edit->SetValue(98.5L);
    Enter();
    Type("101,2", QChar(','));
    // Escape puts back the entry value 98.5, shown with three digits and the comma, selects it,
    // and drops the typed 101,2.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(edit->text(), "98,500");
    EXPECT_EQ(edit->selectedText(), "98,500");
}

TEST_F(FloatEditFixture, ValueReadsOddTextsWithoutMessages) {
    Open(QChar('.'));
    // Each text that Value cannot read, 95,5 under a point separator included, counts as 0 and is
    // then clamped: to 87 in 87..108, and it stays 0 in -10..10. An exponent and surrounding
    // spaces are read, and 150 is clamped to 108.
    const struct {
        long double min, max;
        const char* text;
        long double value;
    } cases[] = {
        {87, 108, "", 87},     {-10, 10, "", 0},           {-10, 10, "-", 0},
        {87, 108, "-", 87},    {-10, 10, ".", 0},          {87, 108, "radio", 87},
        {87, 108, "1e2", 100}, {87, 108, " 99.5 ", 99.5L}, {87, 108, "95,5", 87},
        {87, 108, "150", 108},
    };
    for (const auto& c : cases) {
        Frequency(c.min, c.max);
        // setText goes around the key filter, so texts that no key sequence could produce reach
        // Value.
        edit->setText(c.text);
        EXPECT_EQ(edit->Value(), c.value) << c.text;
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(FloatEditFixture, PastedWordOnExitRestoresTheEntryValue) {
    Open(QChar('.'));
    // With kNoText as the error message the range check stays silent but still refuses the exit.
    Frequency(87, 108, TFloatEdit::kNoText);
    edit->SetValue(90);
    Enter();
    edit->setText("Radio One");
    Leave();
    EXPECT_EQ(edit->text(), "90.000");
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(messages.isEmpty()); // "[No Text]" shows nothing
}

TEST_F(FloatEditFixture, WritersClampAndComplain) {
    Open(QChar('.'));
    Frequency(87, 108);
    // Out-of-range values written by code are clamped, and each one raises the error message.
    edit->SetValue(200);
    EXPECT_EQ(edit->text(), "108.000");
    edit->SetValue(50);
    EXPECT_EQ(edit->text(), "87.000");
    EXPECT_EQ(messages, (QStringList{"Out of range", "Out of range"}));

    messages.clear();
    // A Min above Max is clamped to Max, 108. The following SetMax(1), below that raised Min, is
    // clamped up to it, and each refusal has its own message.
    edit->SetMin(120);
    EXPECT_EQ(edit->Min(), 108);
    edit->SetMax(1);
    EXPECT_EQ(edit->Max(), 108);
    EXPECT_EQ(messages, (QStringList{"Min-Value has to be less than or equal to Max-Value !",
                                     "Max-Value has to be greater than or equal to Min-Value !"}));

    // Digits is capped at 18, and the text is reformatted whenever the digits change.
    edit->SetDigits(25);
    EXPECT_EQ(edit->Digits(), 18);
    EXPECT_EQ(edit->text(), "108.000000000000000000");
    edit->SetDigits(0);
    EXPECT_EQ(edit->text(), "108");
}

TEST_F(FloatEditFixture, RenderingFollowsTheSeparatorOfTheMoment) {
    Open(QChar('.'));
    EXPECT_EQ(edit->text(), "0.0"); // the constructor's value
    EXPECT_EQ(edit->Alignment(), taRightJustify);
    // The AM band's limits; 0.999 lies inside them.
    Frequency(0.531L, 1.62L);
    edit->SetValue(0.999L);
    EXPECT_EQ(edit->text(), "0.999");
    {
        ScopedLocaleSeparators comma(QChar(','));
        // Rendering reads the separator at the moment of writing, so the value shows with a comma
        // while DecimalChar keeps the point it had at construction.
        edit->SetValue(1.62L);
        EXPECT_EQ(edit->text(), "1,620");
        EXPECT_EQ(edit->DecimalChar(), QChar('.')); // the key filter keeps its own
    }
}

} // namespace
} // namespace veltora::test
