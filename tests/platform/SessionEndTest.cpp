#include "platform/SessionEnd.h"

#include "platform/DisplayLoss.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace veltora::test {
namespace {

struct Delivery {
    int count = 0;
    bool onWindowThread = false;
};

// Processes events until the delivery arrived or two seconds passed.
void WaitFor(const Delivery& delivery, int count) {
    QElapsedTimer clock;
    clock.start();
    while (delivery.count < count && clock.elapsed() < 2000) {
        QTest::qWait(20);
    }
}

class SessionEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SessionEnd::Instance().Install());
        SessionEnd::Instance().ResetForTesting();
        connection_ = QObject::connect(&SessionEnd::Instance(), &SessionEnd::sessionEnding, [this] {
            ++delivery_.count;
            delivery_.onWindowThread = QThread::currentThread() == qApp->thread();
        });
    }
    void TearDown() override {
        QObject::disconnect(connection_);
        SessionEnd::Instance().ResetForTesting();
    }

    Delivery delivery_;
    QMetaObject::Connection connection_;
};

TEST_F(SessionEndTest, TerminationSignalsArriveOnTheWindowThreadNotInTheHandler) {
    for (const int signo : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signo);
        SessionEnd::Instance().ResetForTesting();
        delivery_ = {};
        ASSERT_EQ(::raise(signo), 0); // the process survives: the handler only queues it
        EXPECT_EQ(delivery_.count, 0) << "listeners must not run inside the signal handler";
        WaitFor(delivery_, 1);
        EXPECT_EQ(delivery_.count, 1);
        EXPECT_TRUE(delivery_.onWindowThread);
        EXPECT_TRUE(SessionEnd::Instance().IsEnding());
    }
}

TEST_F(SessionEndTest, AnnouncedOnceAndStaysEnding) {
    SessionEnd::Instance().Notify();
    EXPECT_EQ(delivery_.count, 1);
    EXPECT_TRUE(SessionEnd::Instance().IsEnding());
    EXPECT_TRUE(SessionEnd::Instance().Install()) << "a second install is harmless";
    EXPECT_EQ(delivery_.count, 1);
}

TEST(SessionEndHalt, TestsCanReplaceTheHalt) {
    int code = -1;
    SessionEnd::SetHaltHandlerForTesting([&code](int c) { code = c; });
    SessionEnd::Halt(3);
    SessionEnd::SetHaltHandlerForTesting({});
    EXPECT_EQ(code, 3);
}

// What Qt says, on each platform, right before it ends the program because the connection to
// the display has ended.
const char* const kX11Broke = "The X11 connection broke (error 1). Did the X11 server die?";
const char* const kX11IoError = "The X11 connection broke: I/O error (code 1)";
const char* const kWaylandBroke = "The Wayland connection broke. Did the Wayland compositor die?";
const char* const kWaylandFatal =
    "The Wayland connection experienced a fatal error: Connection reset by peer";

// The display's end as the toolkit tells it: the listeners and the halt as they run.
class DisplayLossTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SessionEnd::Instance().Install());
        SessionEnd::Instance().ResetForTesting();
        SessionEnd::SetHaltHandlerForTesting([this](int code) {
            halts.push_back(code);
            haltedOnWindowThread = QThread::currentThread() == qApp->thread();
        });
        connection_ = QObject::connect(&SessionEnd::Instance(), &SessionEnd::sessionEnding, [this] {
            ++listened;
            endsNowForListener = SessionEnd::Instance().EndsNow();
            listenedBeforeHalt = halts.empty();
            if (listenerFails) {
                throw std::runtime_error("the listener failed");
            }
        });
    }
    void TearDown() override {
        QObject::disconnect(connection_);
        SessionEnd::SetHaltHandlerForTesting({});
        SessionEnd::Instance().ResetForTesting();
        QLoggingCategory::setFilterRules(QString());
    }
    void Reset() {
        SessionEnd::Instance().ResetForTesting();
        halts.clear();
        listened = 0;
        endsNowForListener = false;
        listenedBeforeHalt = false;
    }

    std::vector<int> halts;
    bool haltedOnWindowThread = false;
    int listened = 0;
    bool endsNowForListener = false;
    bool listenedBeforeHalt = false;
    bool listenerFails = false;
    QMetaObject::Connection connection_;
};

// The warning itself runs the session end on the window thread, before it returns (the toolkit
// ends the process right after it): the listeners told that it must complete now, then the halt
// with code 0, once. Other warnings, the session end already announced and a failing listener.
TEST_F(DisplayLossTest, TheToolkitsWarningEndsTheSessionBeforeItReturns) {
    struct Case {
        const char* message;
        bool ends;
        bool announcedBefore = false; // SIGTERM came first, its close still under way
        bool fails = false;
    };
    const Case cases[] = {
        {kX11Broke, true},
        {kX11IoError, true},
        {kWaylandBroke, true},
        {kWaylandFatal, true},
        {kX11Broke, true, true},
        {kWaylandBroke, true, false, true},
        {"QXcbConnection: XCB error: 3 (BadWindow), sequence: 1", false},
        {"QObject::connect: No such signal QObject::gone()", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Reset();
        listenerFails = c.fails;
        if (c.announcedBefore) {
            SessionEnd::Instance().Notify();
            ASSERT_EQ(listened, 1);
        }
        const int before = listened;
        qWarning("%s", c.message);
        EXPECT_EQ(TellsDisplayConnectionEnded(QString::fromLatin1(c.message)), c.ends);
        if (!c.ends) {
            EXPECT_EQ(listened, before);
            EXPECT_TRUE(halts.empty());
            EXPECT_FALSE(SessionEnd::Instance().EndsNow());
            continue;
        }
        EXPECT_EQ(listened, before + 1);
        EXPECT_TRUE(endsNowForListener);
        EXPECT_TRUE(listenedBeforeHalt);
        EXPECT_EQ(halts, std::vector<int>{c.fails ? 1 : 0});
        EXPECT_TRUE(haltedOnWindowThread);
        EXPECT_TRUE(SessionEnd::Instance().IsEnding());

        // The toolkit may say it twice (Wayland: its event thread and the window thread).
        qWarning("%s", c.message);
        EXPECT_EQ(listened, before + 1) << "the session end ran twice";
        EXPECT_EQ(halts.size(), 1u);
    }
}

// Said on another thread (Wayland's event thread), which ends the process once the warning
// returns: the session end runs on the window thread, and that thread is held until it has.
TEST_F(DisplayLossTest, AWarningOfAnotherThreadWaitsForTheWindowThread) {
    std::atomic<bool> returned{false};
    bool returnedAtHalt = true;
    SessionEnd::SetHaltHandlerForTesting([&](int code) {
        halts.push_back(code);
        haltedOnWindowThread = QThread::currentThread() == qApp->thread();
        returnedAtHalt = returned;
    });
    std::thread eventThread([&] {
        qWarning("%s", kWaylandBroke);
        returned = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return returned.load(); }, 5000));
    eventThread.join();
    EXPECT_EQ(halts, std::vector<int>{0});
    EXPECT_TRUE(haltedOnWindowThread);
    EXPECT_FALSE(returnedAtHalt) << "the other thread went on before the session end had run";
    EXPECT_EQ(listened, 1);
}

// Logging rules that silence Qt's warnings silence them still, but not the display's end.
TEST_F(DisplayLossTest, LoggingRulesThatSilenceWarningsLeaveTheDisplaysEndFollowed) {
    QLoggingCategory::setFilterRules(QStringLiteral("*.warning=false"));
    testing::internal::CaptureStderr();
    qWarning("an ordinary warning");
    qWarning("%s", kX11Broke);
    const std::string silenced = testing::internal::GetCapturedStderr();
    EXPECT_EQ(silenced.find("an ordinary warning"), std::string::npos) << silenced;
    EXPECT_EQ(halts, std::vector<int>{0});

    QLoggingCategory::setFilterRules(QString());
    testing::internal::CaptureStderr();
    qWarning("a warning shown again");
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("a warning shown again"), std::string::npos) << shown;
}

} // namespace
} // namespace veltora::test
