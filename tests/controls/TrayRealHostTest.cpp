// End-to-end: a real notification area (trayer on Xvfb) and real mouse clicks (xdotool) must
// reach OnClick and OnDblClick through the tray icon's own click rules.
#include "controls/Tray95.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>

namespace veltora::test {
namespace {

constexpr char kChildVariable[] = "VELTORA_TRAY_HOST_CHILD";

bool WaitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

// Stops a started helper, politely first.
void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) {
        return;
    }
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

bool RunXdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

// Runs inside the X server started below; skipped in every other run.
TEST(TrayRealHostChild, RealClicksReachOnClickAndOnDblClick) {
    if (!qEnvironmentVariableIsSet(kChildVariable)) {
        GTEST_SKIP() << "part of TrayRealHost.RealClicksReachTheIcon, which starts it";
    }
    ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000))
        << "the tray host did not appear";

    QWidget form;
    TTrayIcon95 icon(&form);
    QPixmap red(22, 22);
    red.fill(Qt::red);
    icon.SetIcon(QIcon(red));
    int clicks = 0;
    int doubles = 0;
    icon.OnClick = [&clicks](TTrayIcon95&) { ++clicks; };
    icon.OnDblClick = [&doubles](TTrayIcon95&) { ++doubles; };
    icon.SetActive(true);
    auto& shell = dynamic_cast<QtTrayShell&>(icon.Shell());
    ASSERT_TRUE(WaitUntil([&shell] { return !shell.IconGeometry().isEmpty(); }, 20000))
        << "the icon was not embedded";
    ASSERT_TRUE(icon.InNotificationArea());
    // Let the embedding settle before clicking.
    WaitUntil([] { return false; }, 500);
    const QPoint centre = shell.IconGeometry().center();

    ASSERT_TRUE(RunXdotool({"mousemove", "--sync", QString::number(centre.x()),
                            QString::number(centre.y()), "click", "1"}));
    EXPECT_TRUE(WaitUntil([&clicks] { return clicks == 1; }, 5000)) << "no single click";
    EXPECT_EQ(doubles, 0);

    ASSERT_TRUE(RunXdotool({"click", "--repeat", "2", "--delay", "80", "1"}));
    EXPECT_TRUE(WaitUntil([&doubles] { return doubles == 1; }, 5000)) << "no double click";
    WaitUntil([] { return false; }, TrayDoubleClickInterval + 300);
    EXPECT_EQ(clicks, 1) << "the double click cancelled its pending single click";
    EXPECT_EQ(doubles, 1);
    icon.SetActive(false);
}

TEST(TrayRealHost, RealClicksReachTheIcon) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || trayer.isEmpty() || xdotool.isEmpty()) {
        GTEST_SKIP() << "needs Xvfb, trayer and xdotool (packages xvfb, trayer, xdotool)";
    }

    // The server picks a free display itself and writes its number to the descriptor given.
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(5000)) << "Xvfb did not start";
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.contains('\n') && clock.elapsed() < 15000 &&
           server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    const QString display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    if (!number.contains('\n')) {
        Stop(server);
        FAIL() << "Xvfb gave no display number: " << server.readAllStandardError().toStdString();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No desktop bus: the icon goes to the X tray, not to a bus-based notifier.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess host;
    host.setProcessEnvironment(env);
    host.start(trayer,
               {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "120",
                "--heighttype", "pixel", "--height", "28", "--transparent", "false"});
    const bool hostStarted = host.waitForStarted(5000);

    QProcess child;
    if (hostStarted) {
        env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=TrayRealHostChild.RealClicksReachOnClickAndOnDblClick"});
        child.waitForFinished(90000);
    }
    const QString output = QString::fromLocal8Bit(child.readAll());
    const bool finished = child.state() == QProcess::NotRunning;
    Stop(child);
    Stop(host);
    Stop(server);

    ASSERT_TRUE(hostStarted) << "trayer did not start";
    ASSERT_TRUE(finished) << "the clicking program did not finish:\n" << output.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace
} // namespace veltora::test
