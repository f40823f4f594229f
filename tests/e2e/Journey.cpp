/*
 * Helpers that every journey under its own desktop calls around its steps. JourneyFolder gives the
 * test a fresh folder for logs and pictures. MissingForWindowManager says why a window-manager
 * journey cannot run here. The two report functions add a screenshot and the tuner's account to a
 * failing test. The last function checks the state a program leaves behind after its display went
 * away.
 */
#include "Journey.h"

#include "DesktopEnvironment.h"
#include "platform/SerialLock.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/wait.h>

namespace veltora::e2e {

QString JourneyFolder(const QString& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named from the running gtest test, e.g. prefix "WindowManagerHelp" and test
    // "OnASmallScreenTheHelpWindowFits" give "WindowManagerHelp-OnASmallScreenTheHelpWindowFits";
    // outside a test the name falls back to "run".
    const QString logs = QDir(QString::fromLocal8Bit(VELTORA_E2E_FOLDER))
                             .filePath(prefix + QStringLiteral("-") +
                                       QString::fromLatin1(info != nullptr ? info->name() : "run"));
    // The old folder goes first, so pictures and logs of an earlier run never mix with this one's.
    QDir(logs).removeRecursively();
    return QDir().mkpath(logs) ? logs : QString();
}

QString MissingForWindowManager() {
    const QString missing = Desktop::MissingTools();
    // Missing tools are reported first; the window manager is only looked at once every tool is
    // there, so one reason is given at a time.
    return missing.isEmpty() ? Desktop::MissingWindowManager() : missing;
}

void ReportFailureAtEnd(const Desktop& desktop, Tuner& tuner) {
    // Nothing is added unless the test has failed so far and the tuner's process is still running.
    if (::testing::Test::HasFailure() && tuner.Process().Running()) {
        ReportFailure(desktop, tuner);
    }
}

void ReportFailure(const Desktop& desktop, const Tuner& tuner) {
    desktop.Screenshot().save(QDir(desktop.ShotFolder()).filePath(QStringLiteral("failure.png")));
    ADD_FAILURE() << "at the failure, " << tuner.FailureReport();
}

void ExpectTheDisplaysEndEndedTheSession(const std::optional<int>& status,
                                         const TunerFolder& folder, const test::PtyRadio& radio,
                                         const QString& station, const char* toolkitSays) {
    const std::string output = "the program's output: " + folder.Log().toStdString();
    ASSERT_TRUE(status) << "the program did not end with its display; " << output;
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    EXPECT_EQ(folder.IniValue(QStringLiteral("Frequency"), QStringLiteral("Frequency")), station)
        << "not the station the radio played; " << output;
    EXPECT_FALSE(QFileInfo::exists(SerialLockFile(radio.SlavePath())))
        << "the radio's port was not let go";
    EXPECT_FALSE(radio.SlaveHeld());
    // mid(2) drops the first two characters, e.g. "M 098.500" gives "098.500", read as 98.5 and
    // turned into the radio's FM number.
    EXPECT_EQ(radio.FMNumber(), FMNumber(station.mid(2).toDouble()))
        << "the radio was tuned after the display ended";
    QFile log(folder.Log());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(toolkitSays))
        << "the toolkit's own account of the end is missing; " << output;
}

} // namespace veltora::e2e
