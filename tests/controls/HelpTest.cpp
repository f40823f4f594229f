#include "controls/Help.h"
#include "controls/MessageBox.h"
#include "support/QtPrinters.h"
#include "support/Services.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

const QString kHelpSource = QStringLiteral(VELTORA_SOURCE_DIR "/resources/Veltora.html");

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override { SetHelpFile(kHelpSource); }
    void TearDown() override {
        delete HelpWindow();
        SetHelpFile({});
    }
    static QTextBrowser* Browser() {
        return HelpWindow() ? HelpWindow()->findChild<QTextBrowser*>() : nullptr;
    }
};

TEST_F(HelpTest, TheHelpFileHasEveryTopicAndNoLinkToANonexistentOne) {
    QFile file(kHelpSource);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QStringList anchors;
    const QRegularExpression name(QStringLiteral("<a name=\"([^\"]+)\">"));
    for (auto it = name.globalMatch(html); it.hasNext();) {
        anchors << it.next().captured(1);
    }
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
        const int at = Browser()->verticalScrollBar()->value();
        EXPECT_GT(at, previous) << topic.toStdString();
        previous = at;
    }
    EXPECT_EQ(HelpWindow()->windowTitle(), "Veltora Help");
}

TEST_F(HelpTest, AMissingHelpFileIsReported) {
    QList<MessageRequest> shown;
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
    EXPECT_EQ(HelpWindow(), nullptr);
}

TEST_F(HelpTest, HelpAskedForByADialogCanBeReadWhileItIsOpenAndStaysAfterIt) {
    QDialog dialog;
    dialog.show();
    ShowHelpTopic(&dialog, HelpTopic::TuningRadioFrequency);
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->parentWidget(), &dialog) << "not blocked by the dialog";
    EXPECT_TRUE(HelpWindow()->isWindow());
    dialog.accept();
    ASSERT_NE(HelpWindow(), nullptr);
    EXPECT_EQ(HelpWindow()->parentWidget(), nullptr);
    EXPECT_TRUE(HelpWindow()->isVisible());
    // Closed by the user, it is gone; the next topic opens a new one.
    HelpWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(HelpWindow(), nullptr);
    ShowHelpTopic(nullptr, HelpTopic::Welcome);
    EXPECT_NE(HelpWindow(), nullptr);
}

TEST_F(HelpTest, TestsCanRecordTheTopics) {
    HelpRecorder recorder;
    ShowHelpTopic(nullptr, HelpTopic::Scripting);
    EXPECT_EQ(recorder.topics, QStringList{"Scripting"});
    EXPECT_EQ(HelpWindow(), nullptr);
}

} // namespace
} // namespace veltora::test
