#include "support/OwnDisplay.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <optional>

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

namespace {

// The standard output of an X tool on the display of the environment; nothing when it failed.
std::optional<QString>
RunTool(const char* tool, const QStringList& arguments,
        const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStandardPaths::findExecutable(QString::fromLatin1(tool)), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

QRect AreaFromXwininfo(const QString& text) {
    QRect area;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        const int value = line.section(':', 1).trimmed().toInt();
        if (line.startsWith(QLatin1String("Absolute upper-left X:"))) {
            area.moveLeft(value);
        } else if (line.startsWith(QLatin1String("Absolute upper-left Y:"))) {
            area.moveTop(value);
        } else if (line.startsWith(QLatin1String("Width:"))) {
            area.setWidth(value);
        } else if (line.startsWith(QLatin1String("Height:"))) {
            area.setHeight(value);
        }
    }
    return area;
}

bool RunXdotool(const QStringList& arguments) {
    return RunTool("xdotool", arguments).has_value();
}

bool EmbeddedAt(QPoint point) {
    const auto ids = RunTool("xdotool", {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"),
                                         QString::number(QCoreApplication::applicationPid())});
    for (const QString& id : ids.value_or(QString()).split('\n', Qt::SkipEmptyParts)) {
        const auto info = RunTool("xwininfo", {QStringLiteral("-id"), id.trimmed(),
                                               QStringLiteral("-tree"), QStringLiteral("-stats")});
        if (!info) {
            continue; // gone meanwhile
        }
        // Before the host takes the window in, it is a window of its own under the root.
        const bool embedded = !info->contains(
            QRegularExpression(QStringLiteral("Parent window id: \\S+ \\(the root window\\)")));
        if (embedded && AreaFromXwininfo(*info).contains(point)) {
            return true;
        }
    }
    return false;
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
    // No key repeats (-r): a key's release that comes late on a loaded machine is still one key.
    // No reset when the last client leaves (-noreset): the tools that look at the display
    // come and go.
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-r",
                        "-noreset"});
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
        // Ready once its panel is shown. An icon docked before that may be taken in again in
        // a window of its own, and a click on the first one would be lost.
        const auto panelShown = [&env] {
            return !RunTool("xdotool",
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--classname"), QStringLiteral("^panel$")},
                            env)
                        .value_or(QString())
                        .trimmed()
                        .isEmpty();
        };
        if (!host.waitForStarted(5000) || !WaitUntil(panelShown, 20000)) {
            Stop(host);
            Stop(server);
            run.failure = QStringLiteral("trayer did not start: ") +
                          QString::fromLocal8Bit(host.readAllStandardError());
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
