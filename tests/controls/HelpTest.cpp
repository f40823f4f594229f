/*
 * Tests the help window that ShowHelpTopic opens. The tests cover the topics in the HTML file,
 * where each topic opens, a missing file, the window's parent dialog and position, the Escape key,
 * and HelpRecorder. SetHelpFile sets the file's path, and HelpWindow() returns the open window or
 * null. Before each test the fixture points the path at the source tree's file; after it, the
 * fixture deletes any window and clears the path, so no test inherits another's window.
 */
#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "support/QtPrinters.h"
#include "support/Services.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

// The build supplies the source directory, and literal concatenation joins it to the rest of the
// path.
const QString kHelpSource = QStringLiteral(VELTORA_SOURCE_DIR "/resources/Veltora.html");

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override { SetHelpFile(kHelpSource); }
    // Deleting a null pointer does nothing, so tests whose window is already gone pass through
    // here too.
    void TearDown() override {
        delete HelpWindow();
        SetHelpFile({});
    }
    static QTextBrowser* Browser() {
        // The text shown is the first QTextBrowser below the window; this returns null while no
        // window is open.
        return HelpWindow() ? HelpWindow()->findChild<QTextBrowser*>() : nullptr;
    }
};

TEST_F(HelpTest, TheHelpFileHasEveryTopicAndNoLinkToANonexistentOne) {
    QFile file(kHelpSource);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QStringList anchors;
    // Only anchors written exactly as <a name="..."> are found, and in the same way only
    // href="#..." counts as an internal link below.
    const QRegularExpression name(QStringLiteral("<a name=\"([^\"]+)\">"));
    for (auto it = name.globalMatch(html); it.hasNext();) {
        anchors << it.next().captured(1);
    }
    // A duplicate name makes the list longer than its set.
    EXPECT_EQ(anchors.size(), QSet<QString>(anchors.begin(), anchors.end()).size());
    for (const QString& topic : HelpTopics()) {
        EXPECT_EQ(anchors.count(topic), 1) << topic.toStdString();
    }
    const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(anchors.contains(target)) << target.toStdString();
    }
}

TEST_F(HelpTest, EachTopicOpensAtItsOwnPlace) {
    // Starting at -1 lets the first topic sit at the very top, at scroll value 0.
    int previous = -1;
    // The topics in the order the file holds them: each one lies further down.
    const QStringList inFileOrder = {HelpTopic::Welcome,        HelpTopic::TuningRadioFrequency,
                                     HelpTopic::VolumeControls, HelpTopic::EditPresets,
                                     HelpTopic::TheOrganizer,   HelpTopic::TheScanner};
    for (const QString& topic : inFileOrder) {
        ShowHelpTopic(nullptr, topic);
        ASSERT_NE(Browser(), nullptr);
        EXPECT_TRUE(HelpWindow()->isVisible());
        EXPECT_EQ(Browser()->source().fragment(), topic);
        // Each topic's scroll position must exceed the previous one, which shows that the browser
        // moved to that anchor.
        const int at = Browser()->verticalScrollBar()->value();
        EXPECT_GT(at, previous) << topic.toStdString();
        previous = at;
    }
    EXPECT_EQ(HelpWindow()->windowTitle(), "Veltora Help");
}

TEST_F(HelpTest, AMissingHelpFileIsReported) {
    QList<MessageRequest> shown;
    // The recorder captures a local list by reference, so it is removed before the test ends.
    SetMessageHandlerForTesting([&shown](const MessageRequest& r) {
        shown << r;
        return mbOK;
    });
    SetHelpFile(QStringLiteral("/nonexistent/Veltora.html"));
    ShowHelpTopic(nullptr, HelpTopic::Welcome);
    SetMessageHandlerForTesting({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].caption, "Warning");
    EXPECT_EQ(shown[0].text, "The help file /nonexistent/Veltora.html cannot be opened.");
    // Nothing is opened when the file cannot be.
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(HelpTest, HelpAskedForByADialogCanBeReadWhileItIsOpenAndStaysAfterIt) {
    QDialog dialog;
    dialog.show();
    ShowHelpTopic(&dialog, HelpTopic::TuningRadioFrequency);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->parentWidget(), &dialog) << "not blocked by the dialog";
    EXPECT_TRUE(HelpWindow()->isWindow());
    // When the dialog closes, the window is taken from it rather than destroyed with it.
    dialog.accept();
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->parentWidget(), nullptr);
    EXPECT_TRUE(HelpWindow()->isVisible());
    // Closed by the user, it is gone; the next topic opens a new one.
    HelpWindow()->close();
    // Closing schedules the window's deletion, and delivering the deferred deletes carries it out.
    // After that HelpWindow() is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpWindow(), nullptr);
    ShowHelpTopic(nullptr, HelpTopic::Welcome);
    EXPECT_NE(HelpWindow(), nullptr);
}

// The window opens over the dialog that asks for it, as a dialog opens over its owner, and all
// of it on the screen wherever the dialog is, a corner or half off the screen included.
TEST_F(HelpTest, TheWindowOpensOverItsDialogAndOnTheScreen) {
    // The screen less its reserved areas; the help window must fit inside it.
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* where;
        QPoint dialogAt;
        bool centredOverIt;
    };
    // A 200 by 100 dialog placed half its size up and to the left of the centre sits roughly
    // centred, so the window can be centred over it and stay on the screen. The corner cases only
    // need to fit.
    const Case cases[] = {
        {"in the middle", free.center() - QPoint(100, 50), true},
        {"at the top left", free.topLeft(), false},
        {"half off at the bottom right", free.bottomRight() - QPoint(100, 50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        QDialog dialog;
        dialog.resize(200, 100);
        dialog.move(c.dialogAt);
        dialog.show();
        ShowHelpTopic(&dialog, HelpTopic::TuningRadioFrequency);
        ASSERT_NE(HelpWindow(), nullptr);
        const QRect help = HelpWindow()->frameGeometry();
        EXPECT_TRUE(free.contains(help)) << help.x() << "," << help.y();
        if (c.centredOverIt) {
            const QPoint over = dialog.frameGeometry().center();
            EXPECT_TRUE(help.center() == over)
                << "centred at " << help.center().x() << "," << help.center().y() << ", not "
                << over.x() << "," << over.y();
        }
        // Each case starts without a window, so the window is placed afresh.
        delete HelpWindow();
    }
}

// A window that the user has moved stays where it is when the next dialog asks for help.
TEST_F(HelpTest, AnOpenWindowKeepsItsPlace) {
    QDialog first, second;
    first.show();
    ShowHelpTopic(&first, HelpTopic::TuningRadioFrequency);
    ASSERT_NE(HelpWindow(), nullptr);
    HelpWindow()->move(30, 40);
    const QPoint place = HelpWindow()->pos();
    first.accept();
    second.move(300, 200);
    second.show();
    ShowHelpTopic(&second, HelpTopic::TuningTheConfiguration);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->parentWidget(), &second);
    // Asked for again by another dialog, the window takes the new parent, but its position is not
    // worked out again.
    EXPECT_EQ(HelpWindow()->pos(), place);
}

// Escape, typed where the focus is (the text), closes the window.
TEST_F(HelpTest, EscapeClosesTheWindow) {
    ShowHelpTopic(nullptr, HelpTopic::Welcome);
    ASSERT_NE(Browser(), nullptr);
    QTest::keyClick(Browser(), Qt::Key_Escape);
    // As with close, the deletion happens when the deferred deletes are delivered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(HelpTest, TestsCanRecordTheTopics) {
    // While the recorder exists, topics are recorded by name and no window is opened.
    HelpRecorder recorder;
    ShowHelpTopic(nullptr, HelpTopic::Scripting);
    EXPECT_EQ(recorder.topics, QStringList{"Scripting"});
    EXPECT_EQ(HelpWindow(), nullptr);
}

} // namespace
} // namespace veltora::test
