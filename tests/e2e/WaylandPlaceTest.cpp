// The shipped program on a Wayland session (a headless weston, Qt's Wayland platform): the
// compositor places the window and never tells the program where, so the window's place stored
// in Veltora.ini stays as it was, for the next session on X11 to use.
#include "Desktop.h"
#include "Journey.h"
#include "Tuner.h"
#include "support/PtyRadio.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

const QString kSocket = QStringLiteral("veltora-wayland-0");

// Why the journey cannot run here; empty: it can.
QString WaylandUnavailable() {
    if (QStandardPaths::findExecutable(QStringLiteral("weston")).isEmpty()) {
        return QStringLiteral("weston is missing (scripts/setup.sh installs it)");
    }
    const QString plugin = QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath))
                               .filePath(QStringLiteral("platforms/libqwayland-generic.so"));
    if (!QFileInfo::exists(plugin)) {
        return QStringLiteral("Qt's Wayland platform is missing (qt6-wayland; scripts/setup.sh "
                              "installs it)");
    }
    return {};
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program's log (Wayland's protocol trace among it) shows its window on the screen: the
// compositor's first configure answered and a picture committed after it.
bool WindowShown(const QString& log) {
    const QByteArray text = ReadAll(log);
    const qsizetype configured = text.indexOf("ack_configure(");
    return configured >= 0 && text.indexOf(".attach(wl_buffer@", configured) >= 0;
}

TEST(WaylandSession, TheExitKeepsTheStoredWindowPlace) {
    if (const QString why = WaylandUnavailable(); !why.isEmpty()) {
        GTEST_SKIP() << "E2E-SKIPPED: " << why.toStdString();
    }
    test::PtyRadio radio;
    if (!radio.Ok()) {
        GTEST_SKIP() << "E2E-SKIPPED: no pseudo-terminal can be opened";
    }
    const QString logs = JourneyFolder(QStringLiteral("Wayland"));
    ASSERT_FALSE(logs.isEmpty());
    TunerFolder folder(QDir(logs).filePath(QStringLiteral("tuner")));
    ASSERT_TRUE(folder.Ok());
    // The compositor's socket in a short folder of its own: a socket's path is limited to 108
    // bytes, which the journey's folder may exceed. The program finds it by its full path.
    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/veltora-wl-XXXXXX"));
    ASSERT_TRUE(runtime.isValid());
    const QString socket = runtime.filePath(kSocket);
    QProcessEnvironment westonEnv = QProcessEnvironment::systemEnvironment();
    westonEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    westonEnv.remove(QStringLiteral("WAYLAND_DISPLAY"));
    westonEnv.remove(QStringLiteral("DISPLAY"));
    ChildProcess weston;
    ASSERT_TRUE(weston.Start({QStandardPaths::findExecutable(QStringLiteral("weston")),
                              QStringLiteral("--backend=headless-backend.so"),
                              QStringLiteral("--use-pixman"), QStringLiteral("--no-config"),
                              QStringLiteral("--socket=") + kSocket, QStringLiteral("--width=1280"),
                              QStringLiteral("--height=1024"), QStringLiteral("--idle-time=0")},
                             westonEnv, QDir(logs).filePath(QStringLiteral("weston.log"))));
    ASSERT_TRUE(WaitUntil([&] { return QFileInfo::exists(socket) || !weston.Running(); }, 10s) &&
                weston.Running())
        << "weston did not start; see " << logs.toStdString() << "/weston.log";

    // A place saved in an X11 session; the program started as a Wayland session starts it.
    folder.WriteIni(QStringLiteral("[Configuration]\nHardware=4\nPort=1\nShutDown=0\n"
                                   "HideMainForm=0\nTipOfTheDay=0\n"
                                   "[WinPos]\nX=330\nY=345\n"));
    Desktop noX11; // the session has no X display
    Tuner t(noX11, folder);
    t.SetEnvironment(QStringLiteral("WAYLAND_DISPLAY"), socket);
    t.SetEnvironment(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    t.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    t.SetEnvironment(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
    ASSERT_TRUE(t.Start(radio.SlavePath()));
    const auto fail = [&] { return "the program's output: " + folder.Log().toStdString(); };
    ASSERT_TRUE(
        WaitUntil([&] { return WindowShown(folder.Log()) || !t.Process().Running(); }, 15s) &&
        t.Process().Running())
        << "the window did not come up on the compositor; " << fail();
    ASSERT_TRUE(WaitUntil([&] { return radio.FMNumber().has_value(); }, 5s)) << fail();

    // The session ends; the settings are saved with the place as the file had it.
    t.Process().Signal(SIGTERM);
    const auto status = t.WaitForExit(10s);
    ASSERT_TRUE(status) << "the program did not end after SIGTERM; " << fail();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_FALSE(
        folder.IniValue(QStringLiteral("Frequency"), QStringLiteral("Frequency")).isEmpty())
        << "the settings were not saved; " << fail();
    EXPECT_EQ(folder.IniValue(QStringLiteral("WinPos"), QStringLiteral("X")),
              QStringLiteral("330"));
    EXPECT_EQ(folder.IniValue(QStringLiteral("WinPos"), QStringLiteral("Y")),
              QStringLiteral("345"));
    EXPECT_EQ(folder.IniSection(QStringLiteral("WinPos")).size(), 2u);
}

} // namespace
} // namespace veltora::e2e
