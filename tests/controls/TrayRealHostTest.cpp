// End-to-end: a real notification area (trayer on Xvfb) and real mouse clicks (xdotool) must
// reach OnClick and OnDblClick through the tray icon's own click rules.
#include "controls/Tray95.h"
#include "support/OwnDisplay.h"

#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>

namespace veltora::test {
namespace {

constexpr char kChildVariable[] = "VELTORA_TRAY_HOST_CHILD";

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
    // Clicked once the display shows the icon embedded where the toolkit has it.
    QPoint centre;
    ASSERT_TRUE(WaitUntil(
        [&] {
            centre = shell.IconGeometry().center();
            return EmbeddedAt(centre);
        },
        20000))
        << "the icon is not shown in the tray host";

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
    const OwnDisplayRun run =
        RunOnOwnDisplay(QStringLiteral("TrayRealHostChild.RealClicksReachOnClickAndOnDblClick"),
                        kChildVariable, true);
    if (!run.missing.isEmpty()) {
        GTEST_SKIP() << "needs " << run.missing.toStdString();
    }
    ASSERT_TRUE(run.failure.isEmpty()) << run.failure.toStdString();
    ASSERT_TRUE(run.finished) << "the clicking program did not finish:\n"
                              << run.output.toStdString();
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

} // namespace
} // namespace veltora::test
