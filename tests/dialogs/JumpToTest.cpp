/*
 * Tests the jump-to dialog built over a main window's radio card: which bands it offers, how the
 * text field, the slider and the band buttons keep each other in step, and what OK, Enter, Cancel
 * and Help leave behind. Each test makes a window for a card model with the fixture's Make and
 * then constructs tdJumpTo on that window's RadioCard. The dialog reports its choice through Band
 * and Frequency, and the card's own frequency is checked to stay where it was. Type enters text
 * with keystrokes, so the edit's own handlers run as they do for a user.
 */
#include "dialogs/JumpTo.h"
#include "controls/FloatEdit.h"
#include "support/MainWindowFixture.h"
#include "support/QtPrinters.h"
#include "support/Services.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace veltora;
using namespace veltora::test;

namespace {

class JumpToTest : public MainWindowFixture {
protected:
    // Types the text over whatever the edit holds, as a user selecting it first would.
    static void Type(tdJumpTo& jump, const QString& text) {
        // Selecting and deleting first empties the field through the edit itself, so the typed
        // text replaces the old value instead of being inserted into it.
        jump.Freq->selectAll();
        QTest::keyClick(jump.Freq, Qt::Key_Delete);
        QTest::keyClicks(jump.Freq, text);
    }
};

TEST_F(JumpToTest, OpensOnTheCardsBandWithTheBandsItHas) {
    struct Case {
        tModel model;
        tBand band;
        double mhz;
        bool amEnabled;
        const char* text;
        int maxLength;
        int sliderMin, sliderMax, sliderStep;
    } const cases[] = {
        {mRadioTrack, bFM, 98.5, false, "98.500", 7, 87000, 108000, 25},
        {mZoltrix, bFM, 101.3, false, "101.300", 7, 87000, 108000, 5},
        {mRadioMan, bFM, 98.5, true, "98.500", 7, 87000, 108000, 50},
        {mRadioMan, bAM, 0.999, true, "0.999", 5, 531, 1620, 9},
    };
    for (const Case& c : cases) {
        auto w = Make(c.model);
        w->TuneTo(c.band, false, c.mhz);
        const double before = w->RadioCard->Frequency();
        tdJumpTo jump(*w->RadioCard, w.get());
        SCOPED_TRACE(c.text);
        EXPECT_EQ(jump.windowTitle(), "Jump to");
        EXPECT_EQ(jump.Band, c.band);
        EXPECT_TRUE(jump.btFM->isEnabled());
        EXPECT_EQ(jump.btAM->isEnabled(), c.amEnabled);
        EXPECT_EQ(jump.btFM->isChecked(), c.band == bFM);
        EXPECT_EQ(jump.btAM->isChecked(), c.band == bAM);
        EXPECT_EQ(jump.Freq->text(), c.text);
        EXPECT_EQ(jump.Freq->maxLength(), c.maxLength);
        EXPECT_EQ(jump.LFreq->text(), "MHz") << "the unit of what the edit holds";
        EXPECT_EQ(jump.sFreq->minimum(), c.sliderMin);
        EXPECT_EQ(jump.sFreq->maximum(), c.sliderMax);
        EXPECT_EQ(jump.sFreq->singleStep(), c.sliderStep);
        // The slider sits at the tuned frequency in kHz, rounded: 0.999 MHz gives 999.
        EXPECT_EQ(jump.sFreq->value(), static_cast<int>(c.mhz * 1000 + 0.5));
        // Before OK, Frequency holds the start of the open band rather than the tuned value.
        EXPECT_DOUBLE_EQ(jump.Frequency, c.band == bFM ? 87.0 : 0.531) << "the band's start";
        jump.btOk->click();
        EXPECT_EQ(jump.result(), QDialog::Accepted);
        EXPECT_DOUBLE_EQ(w->RadioCard->Frequency(), before) << "the dialog never tunes";
    }
}

TEST_F(JumpToTest, TypingMovesTheSliderToTheGridAndOkHandsBackTheSnap) {
    struct Case {
        tModel model;
        bool japanese;
        const char* typed;
        int slider;
        double result;
    } const cases[] = {
        {mRadioTrack, false, "95.03", 95025, 95.025},
        {mRadioTrack, false, "120", 108000, 108.0}, // above the band: its top
        {mWizard, true, "120", 91000, 91.0},        // the Japanese band's top
        {mRadioTrack, false, "9", 87000, 87.0},     // a number begun: the lower limit
        {mRadioTrack, false, "", 87000, 87.0},      // empty reads as 0
        {mZoltrix, false, "88.003", 88005, 88.005}, // the 5 kHz grid rounds up
    };
    // For example, "95.03" is 95030 kHz, and the nearest point of the 25 kHz grid is 95025. The
    // slider takes that point and OK hands it back as 95.025, while the text keeps what was typed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The extra ini text JapaneseFM=1 makes 91 MHz the top that the too-high "120" is clamped
        // to.
        auto w = Make(c.model, c.japanese ? QStringLiteral("JapaneseFM=1\n") : QString());
        tdJumpTo jump(*w->RadioCard, w.get());
        Type(jump, QString::fromLatin1(c.typed));
        EXPECT_EQ(jump.Freq->text(), QString::fromLatin1(c.typed)) << "stays as typed";
        EXPECT_EQ(jump.sFreq->value(), c.slider);
        // Enter presses Ok, which reads the text as it stands.
        jump.show();
        // The dialog is shown so that the key reaches the field.
        QTest::keyClick(jump.Freq, Qt::Key_Return);
        EXPECT_EQ(jump.result(), QDialog::Accepted);
        EXPECT_EQ(jump.Band, bFM);
        EXPECT_NEAR(jump.Frequency, c.result, 1e-9);
    }
}

TEST_F(JumpToTest, LeavingTheEditWithAValueOutsideTheBandPutsBackItsValue) {
    auto w = Make(mRadioTrack);
    w->TuneTo(bFM, false, 98.5);
    tdJumpTo jump(*w->RadioCard, w.get());
    jump.show();
    QApplication::setActiveWindow(&jump);
    jump.Freq->setFocus(Qt::TabFocusReason);
    Type(jump, QStringLiteral("120"));
    // Moving the focus away from the edit is what puts back the last value in the band. Setting
    // the active window first lets that focus change take effect.
    jump.btOk->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(jump.Freq->text(), "98.500");
    jump.btOk->click();
    EXPECT_NEAR(jump.Frequency, 98.5, 1e-9);
}

TEST_F(JumpToTest, DraggingWritesTheSnappedFrequency) {
    auto w = Make(mRadioTrack);
    tdJumpTo jump(*w->RadioCard, w.get());
    // 98530 lies off the 25 kHz grid and snaps down to 98525. The text and FMValue both show the
    // snapped value.
    jump.sFreq->setValue(98530);
    EXPECT_EQ(jump.Freq->text(), "98.525");
    EXPECT_NEAR(jump.FMValue, 98.525, 1e-9);
    jump.btOk->click();
    EXPECT_NEAR(jump.Frequency, 98.525, 1e-9);
}

TEST_F(JumpToTest, EachBandKeepsItsValue) {
    auto w = Make(mRadioMan);
    w->TuneTo(bFM, false, 98.5);
    tdJumpTo jump(*w->RadioCard, w.get());
    // The first visit to AM starts at the band's bottom, and each band then remembers its own
    // value across switches.
    jump.btAM->click();
    EXPECT_EQ(jump.Band, bAM);
    EXPECT_EQ(jump.Freq->text(), "0.531");
    EXPECT_EQ(jump.Freq->maxLength(), 5);
    jump.sFreq->setValue(999);
    EXPECT_EQ(jump.Freq->text(), "0.999");
    jump.btFM->click();
    EXPECT_EQ(jump.Freq->text(), "98.500");
    EXPECT_EQ(jump.sFreq->value(), 98500);
    jump.btAM->click();
    EXPECT_EQ(jump.Freq->text(), "0.999");
    // On AM typing moves the slider as on FM, onto the 9 kHz grid from 531 kHz.
    Type(jump, QStringLiteral("1.2"));
    // 1.2 MHz is 1200 kHz. (1200 − 531) / 9 is 74 whole steps, and 531 + 74 × 9 gives 1197.
    EXPECT_EQ(jump.sFreq->value(), 1197);
    jump.btOk->click();
    EXPECT_EQ(jump.Band, bAM);
    EXPECT_NEAR(jump.Frequency, 1.197, 1e-9);
    // Choosing AM in the dialog leaves the card on FM at 98.5.
    EXPECT_NEAR(w->RadioCard->Frequency(), 98.5, 1e-9);
    EXPECT_EQ(w->RadioCard->Band(), bFM);
}

TEST_F(JumpToTest, CancelAndHelp) {
    auto w = Make(mRadioTrack);
    HelpRecorder help;
    tdJumpTo jump(*w->RadioCard, w.get());
    // Help records its topic without closing the dialog, so Cancel can still end it as Rejected.
    jump.btHelp->click();
    EXPECT_EQ(help.topics, QStringList{"Tuning_radio_frequency"});
    jump.btCancel->click();
    EXPECT_EQ(jump.result(), QDialog::Rejected);
}

} // namespace
