#include "support/OwnDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

namespace veltora::test {

namespace {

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

} // namespace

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

bool RunXdotool(const QStringList& arguments) {
    QProcess xdotool;
    xdotool.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

OwnDisplayRun RunOnOwnDisplay(const QString& filter, const char* variable, bool trayHost,
                              int timeoutMs) {
    OwnDisplayRun run;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (xvfb.isEmpty() || xdotool.isEmpty() || (trayHost && trayer.isEmpty())) {
        run.missing = trayHost ? QStringLiteral("Xvfb, trayer and xdotool (packages xvfb, "
                                                "trayer, xdotool)")
                               : QStringLiteral("Xvfb and xdotool (packages xvfb, xdotool)");
        return run;
    }

    // The server picks a free display itself and writes its number to the descriptor given.
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
    if (!server.waitForStarted(5000)) {
        run.failure = QStringLiteral("Xvfb did not start");
        return run;
    }
    QByteArray number;
    QElapsedTimer clock;
    clock.start();
    while (!number.contains('\n') && clock.elapsed() < 15000 &&
           server.state() == QProcess::Running) {
        server.waitForReadyRead(200);
        number += server.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        Stop(server);
        run.failure = QStringLiteral("Xvfb gave no display number: ") +
                      QString::fromLocal8Bit(server.readAllStandardError());
        return run;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"),
               QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No desktop bus: a tray icon goes to the X tray, not to a bus-based notifier.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));

    QProcess host;
    if (trayHost) {
        host.setProcessEnvironment(env);
        host.start(trayer,
                   {"--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "120",
                    "--heighttype", "pixel", "--height", "28", "--transparent", "false"});
        if (!host.waitForStarted(5000)) {
            Stop(server);
            run.failure = QStringLiteral("trayer did not start");
            return run;
        }
    }

    QProcess child;
    env.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=") + filter});
    child.waitForFinished(timeoutMs);
    run.output = QString::fromLocal8Bit(child.readAll());
    run.finished = child.state() == QProcess::NotRunning;
    Stop(child);
    Stop(host);
    Stop(server);
    run.passed = run.finished && child.exitStatus() == QProcess::NormalExit &&
                 child.exitCode() == 0 &&
                 run.output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    return run;
}

} // namespace veltora::test
