#include "Journey.h"

#include <QDir>
#include <gtest/gtest.h>

namespace veltora::e2e {

QString JourneyFolder(const QString& prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString logs = QDir(QString::fromLocal8Bit(VELTORA_E2E_FOLDER))
                             .filePath(prefix + QStringLiteral("-") +
                                       QString::fromLatin1(info != nullptr ? info->name() : "run"));
    QDir(logs).removeRecursively();
    return QDir().mkpath(logs) ? logs : QString();
}

QString MissingForWindowManager() {
    const QString missing = Desktop::MissingTools();
    return missing.isEmpty() ? Desktop::MissingWindowManager() : missing;
}

void ReportFailureAtEnd(const Desktop& desktop, Tuner& tuner) {
    if (::testing::Test::HasFailure() && tuner.Process().Running()) {
        ReportFailure(desktop, tuner);
    }
}

void ReportFailure(const Desktop& desktop, const Tuner& tuner) {
    desktop.Screenshot().save(QDir(desktop.ShotFolder()).filePath(QStringLiteral("failure.png")));
    ADD_FAILURE() << "at the failure, " << tuner.FailureReport();
}

} // namespace veltora::e2e
