#include "platform/SessionEnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>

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

} // namespace
} // namespace veltora::test
