// The browser that the about box's link starts, as a real child of the real program: the tuner
// holds the card windows' ports (it runs as root here, so the grant at start opens them all),
// and the program the link starts (a stand-in on the PATH as xdg-open) tries every port of the
// windows. Needs a kernel that opens I/O ports to a process (many virtual machines refuse);
// skipped, saying why, otherwise.
#include "Desktop.h"
#include "DesktopEnvironment.h"
#include "Tuner.h"
#include "platform/PortIo.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

// Why no port can be kept from a child here; empty: this process is given them.
QString WhyNoPorts() {
    if (::geteuid() != 0) {
        return QStringLiteral("needs root, for the tuner to be granted the ports");
    }
    const PortRange probe{0x350, 1};
    const int error = SetPortAccess(probe, true);
    if (error != 0) {
        return QStringLiteral("this kernel opens no I/O port to a process (ioperm: %1)")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    SetPortAccess(probe, false);
    return {};
}

// The first pixel of link blue in a picture, scanning from the top.
std::optional<QPoint> FirstLinkPixel(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

using ChildPorts = DesktopTest;

TEST_F(ChildPorts, TheProgramAnAboutLinkStartsHoldsNoPortOfTheCards) {
    if (const QString why = WhyNoPorts(); !why.isEmpty()) {
        GTEST_SKIP() << "skipped: " << why.toStdString();
    }
    test::PtyRadio radio;
    ASSERT_TRUE(radio.Ok());
    TunerFolder folder(
        QDir(QString::fromLocal8Bit(VELTORA_E2E_FOLDER)).filePath(QStringLiteral("ChildPorts")));
    ASSERT_TRUE(folder.Ok());
    // A serial radio: the grant opens every window at start all the same, and no port is used.
    folder.WriteIni(QStringLiteral("[Configuration]\nHardware=4\nPort=1\nHideMainForm=0\n"
                                   "TipOfTheDay=0\n"));
    const QDir root(folder.Folder());
    ASSERT_TRUE(root.mkpath(QStringLiteral("bin")));
    const QString opener = root.filePath(QStringLiteral("bin/xdg-open"));
    ASSERT_TRUE(QFile::copy(QString::fromLocal8Bit(VELTORA_PORT_PROBE), opener));
    const QString answer = root.filePath(QStringLiteral("ports.txt"));

    Tuner t(*desktop, folder);
    ASSERT_TRUE(t.Start(radio.SlavePath(), {},
                        {QStringLiteral("/usr/bin/env"),
                         QStringLiteral("PATH=") + root.filePath(QStringLiteral("bin")) + ':' +
                             qEnvironmentVariable("PATH"),
                         QStringLiteral("VELTORA_PORT_PROBE_OUT=") + answer}));
    const auto window = t.MainWindow();
    ASSERT_TRUE(window) << t.FailureReport();
    ASSERT_TRUE(desktop->KeyTo(*window, QStringLiteral("6"))) // About
        << "the window has no focus; " << t.FailureReport();
    const auto about = t.WaitForWindow(QStringLiteral("About"));
    ASSERT_TRUE(about) << t.FailureReport();
    // The link once the box is drawn, clicked while the box has the focus.
    std::optional<QPoint> link;
    WaitUntil(
        [&] {
            link = FirstLinkPixel(desktop->Shot(*about, QStringLiteral("child-ports-about")));
            return link.has_value();
        },
        3s, 100ms);
    ASSERT_TRUE(link) << "no link in the about box; " << t.FailureReport();
    ASSERT_TRUE(desktop->Focus(*about)) << "the about box has no focus; " << t.FailureReport();
    desktop->Click(about->geometry.topLeft() + *link);

    const auto done = [&] {
        QFile file(answer);
        return file.open(QIODevice::ReadOnly) && file.readAll().endsWith("done\n");
    };
    ASSERT_TRUE(WaitUntil(done, 10s)) << "the link started no program; " << t.FailureReport();
    QFile file(answer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    EXPECT_EQ(lines.size(), 4 + 4 + 16 + 1);
    for (const QByteArray& line : lines) {
        if (line != "done") {
            EXPECT_TRUE(line.endsWith(" closed")) << line.toStdString();
        }
    }
    t.Process().Signal(SIGKILL);
    t.WaitForExit(5s);
}

} // namespace
} // namespace veltora::e2e
