/*
 * Tests the tip-of-the-day form and the dialog that opens it modally. Each fixture test writes its
 * own tips file into a temporary folder and points the form at it with SetTipFile. It then checks
 * the form's labels, buttons and Tips list after show(), which is when the tests expect the tips
 * to be loaded and one of them chosen. The dialog tests queue their checks on a zero-delay timer
 * before calling Execute, since Execute blocks in the form's modal loop and the queued check runs
 * inside that loop. The session-end tests replace the halt handler, so ending the session records
 * an exit code instead of stopping the test program.
 */
#include "controls/TipDlg.h"
#include "controls/TipBox.h"
#include "platform/SessionEnd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace veltora::test {
namespace {

// A folder with a tips file of the test's own.
class TipDlgTest : public ::testing::Test {
protected:
    // Truncate makes each call replace the file's content instead of appending to it. The file is
    // closed when the QFile goes out of scope, before the returned name is read.
    QString WriteTips(const QByteArray& content) {
        const QString name = dir_.filePath(QStringLiteral("Veltora.txt"));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return name;
    }
    // Runs the check on the modal form once Execute has opened it.
    void WhenOpen(TTipOfTheDayDlg& dlg, std::function<void(tTipOfTheDayForm&)> check) {
        // The zero-delay shot fires only once an event loop runs, which here is the modal loop
        // that Execute starts, so dlg must outlive that call. The ASSERTs return from this lambda
        // only.
        QTimer::singleShot(0, [&dlg, check] {
            ASSERT_NE(dlg.Form(), nullptr);
            ASSERT_TRUE(dlg.Form()->isVisible());
            check(*dlg.Form());
        });
    }

    QTemporaryDir dir_;
};

TEST_F(TipDlgTest, ThreeTipsAreAllShownAndNextNeverRepeatsTheShownTip) {
    tTipOfTheDayForm form;
    form.SetTipFile(WriteTips("First tip\r\nSecond tip\r\nThird tip"));
    const QStringList all{"First tip", "Second tip", "Third tip"};
    QSet<QString> shown;
    // The form picks a tip on each show. Over 60 shows all three tips must appear, so the last
    // line, which has no line break after it, must count as a tip.
    for (int run = 0; run < 60; ++run) {
        form.show();
        shown.insert(form.Tip->text());
        form.hide();
    }
    EXPECT_EQ(shown, QSet<QString>(all.begin(), all.end())) << "the last line included";

    form.show();
    EXPECT_TRUE(form.NextBtn->isEnabled());
    EXPECT_EQ(form.DiduKnow->text(), QStringLiteral("Did you know that..."));
    QSet<QString> afterNext;
    // Each Next click must change the tip shown and show the tip at the CurrentTip index, and 60
    // clicks must reach all three tips.
    for (int click = 0; click < 60; ++click) {
        const QString before = form.Tip->text();
        QTest::mouseClick(form.NextBtn, Qt::LeftButton);
        EXPECT_NE(form.Tip->text(), before);
        EXPECT_EQ(form.Tip->text(), all.at(form.CurrentTip()));
        afterNext.insert(form.Tip->text());
    }
    EXPECT_EQ(afterNext.size(), 3);
}

TEST_F(TipDlgTest, OneTipStaysOnNext) {
    tTipOfTheDayForm form;
    // The blank lines are dropped. With only one tip, Next keeps showing it, because no other tip
    // exists.
    form.SetTipFile(WriteTips("Only tip\n\n"));
    form.show();
    EXPECT_EQ(form.Tips(), QStringList{"Only tip"}) << "blank lines are no tips";
    EXPECT_EQ(form.Tip->text(), QStringLiteral("Only tip"));
    QTest::mouseClick(form.NextBtn, Qt::LeftButton);
    EXPECT_EQ(form.Tip->text(), QStringLiteral("Only tip"));
}

TEST_F(TipDlgTest, MissingOrEmptyFileSaysSoAndGreysNext) {
    const QString missing = dir_.filePath(QStringLiteral("nothere.txt"));
    // Four sources must all read as having no tips: a missing file, an empty file, a folder and an
    // empty name. Each shows the heading, a message that embeds the name as given, and a disabled
    // Next button, while the check box and OK stay usable so the form can still be closed.
    for (const QString& file :
         {missing, WriteTips(""), dir_.path(), QString()}) { // a folder is no file
        SCOPED_TRACE(file.toStdString());
        tTipOfTheDayForm form;
        form.SetTipFile(file);
        form.show();
        EXPECT_EQ(form.DiduKnow->text(), QStringLiteral("Sorry, no tips avalaible."));
        EXPECT_EQ(form.Tip->text(), QStringLiteral("The file where the tips are stored (") + file +
                                        QStringLiteral(") is unreadable or missing"));
        EXPECT_FALSE(form.NextBtn->isEnabled());
        QTest::mouseClick(form.NextBtn, Qt::LeftButton); // greyed: nothing happens
        EXPECT_TRUE(form.ShowOnStartup->isEnabled());
        EXPECT_TRUE(form.OKBtn->isEnabled());
    }
}

// A tips file brought from Windows is in its code page; one edited in both places mixes the two.
TEST_F(TipDlgTest, TipsReadAsTheirCharactersInEitherCoding) {
    // The expected strings are built from UTF-8. The first case gives the same text as single
    // Windows-1252 bytes with CRLF line ends; the second has Windows-1252 on one line and UTF-8 on
    // the other, so no single coding for the whole file can pass both.
    const QString cafe = QString::fromUtf8("Caf\xC3\xA9 \xE2\x80\x93 Radio");
    const QString cologne = QString::fromUtf8("K\xC3\xB6ln");
    struct Case {
        const char* why;
        QByteArray content;
    };
    for (const Case& c : {Case{"Windows-1252", "Caf\xE9 \x96 Radio\r\nK\xF6ln\r\n"},
                          Case{"mixed", "Caf\xE9 \x96 Radio\nK\xC3\xB6ln\n"}}) {
        SCOPED_TRACE(c.why);
        tTipOfTheDayForm form;
        form.SetTipFile(WriteTips(c.content));
        form.show();
        EXPECT_EQ(form.Tips(), QStringList({cafe, cologne}));
        EXPECT_EQ(form.Tip->text(), form.Tips().value(form.CurrentTip()));
    }
}

TEST_F(TipDlgTest, ExecuteKeepsTheBoxWhicheverWayTheFormCloses) {
    QWidget owner;
    TTipOfTheDayDlg dlg(&owner);
    dlg.SetTipFile(WriteTips("A\nB\nC\n"));
    // ShowOnStart starts false. The value set here is carried into the check box when the form
    // opens, and is read back from the box after the form closes.
    EXPECT_FALSE(dlg.ShowOnStart());
    dlg.SetShowOnStart(true);
    WhenOpen(dlg, [](tTipOfTheDayForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Tip of the Day"));
        EXPECT_EQ(form.size(), QSize(375, 218));
        EXPECT_TRUE(form.ShowOnStartup->isChecked());
        EXPECT_EQ(form.ShowOnStartup->text(), QStringLiteral("Show Tips at Startup"));
        form.ShowOnStartup->click();
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    });
    dlg.Execute();
    EXPECT_FALSE(dlg.ShowOnStart());
    // The form exists only while Execute runs; afterwards Form() is null again.
    EXPECT_EQ(dlg.Form(), nullptr);

    // Closed by Escape (not OK), the box is read back all the same.
    WhenOpen(dlg, [](tTipOfTheDayForm& form) {
        form.ShowOnStartup->click();
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    dlg.Execute();
    EXPECT_TRUE(dlg.ShowOnStart());
}

TEST_F(TipDlgTest, SessionEndWhileOpenCallsOnShutdownAndEndsTheProgram) {
    QWidget owner;
    TTipOfTheDayDlg dlg(&owner);
    dlg.SetTipFile(WriteTips("A\n"));
    QObject* shutdownSender = nullptr;
    int haltCode = -1;
    // The halt handler records the exit code instead of ending the process. The singleton is reset
    // before the test and again after it, and the handler is cleared so that later tests do not
    // record into this test's variables.
    SessionEnd::SetHaltHandlerForTesting([&haltCode](int code) { haltCode = code; });
    SessionEnd::Instance().ResetForTesting();
    dlg.OnShutdown = [&shutdownSender](QObject* sender) { shutdownSender = sender; };
    tTipOfTheDayForm* opened = nullptr;
    WhenOpen(dlg, [&opened](tTipOfTheDayForm& form) {
        opened = &form;
        // Notify runs inside the modal loop, so the form is still open when the session ends.
        SessionEnd::Instance().Notify();
        EXPECT_TRUE(form.ShuttingDown());
    });
    dlg.Execute();
    SessionEnd::SetHaltHandlerForTesting({});
    SessionEnd::Instance().ResetForTesting();
    EXPECT_EQ(shutdownSender, opened) << "OnShutdown is called with the form";
    EXPECT_EQ(haltCode, 0);
}

TEST_F(TipDlgTest, SessionEndWithTheFormClosedDoesNothing) {
    int halts = 0;
    SessionEnd::SetHaltHandlerForTesting([&halts](int) { ++halts; });
    {
        // The form is shown and then hidden before Notify, so it is not open. It is destroyed at
        // the end of the block, before halts is read, so a halt during its destruction would also
        // be counted.
        tTipOfTheDayForm form;
        form.SetTipFile(WriteTips("A\n"));
        int calls = 0;
        form.OnShutdown = [&calls](QObject*) { ++calls; };
        form.show();
        form.hide();
        SessionEnd::Instance().ResetForTesting();
        SessionEnd::Instance().Notify();
        EXPECT_EQ(calls, 0);
    }
    SessionEnd::SetHaltHandlerForTesting({});
    SessionEnd::Instance().ResetForTesting();
    EXPECT_EQ(halts, 0);
}

TEST(TipFileBesideTheProgram, IsInstalledAndReadable) {
    tTipOfTheDayForm form;
    // Reads the tips file installed next to the test program, not a written one.
    form.SetTipFile(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Veltora.txt")));
    form.show();
    EXPECT_GE(form.Tips().size(), 15);
    EXPECT_TRUE(form.NextBtn->isEnabled());
    for (const QString& tip : form.Tips()) {
        form.Tip->setText(tip);
        // Each tip must fit the label at its current width without needing more height than the
        // label has.
        EXPECT_LE(form.Tip->heightForWidth(form.Tip->width()), form.Tip->height())
            << tip.toStdString() << ": does not fit the tip label";
    }
}

} // namespace
} // namespace veltora::test
