/*
 * Decides once, before any test, whether the journeys can run here (the tools exist, a
 * pseudo-terminal opens), then starts the shared desktop only when a test first calls Get;
 * TearDown drops it.
 */
#include "DesktopEnvironment.h"

#include "support/PtyRadio.h"

#include <QDir>

namespace veltora::e2e {

void DesktopEnvironment::SetUp() {
    unavailable_ = Desktop::MissingTools();
    if (!unavailable_.isEmpty()) {
        unavailable_ = QStringLiteral("missing: ") + unavailable_;
        return;
    }
    // Opened only to see that a pseudo-terminal can be had, then dropped.
    test::PtyRadio probe;
    if (!probe.Ok()) {
        unavailable_ = QStringLiteral("no pseudo-terminal can be opened");
    }
}

Desktop* DesktopEnvironment::Get() {
    if (!started_ && unavailable_.isEmpty()) {
        // Set before Start so that a failed start is never retried: later calls return null and
        // error_ keeps the reason.
        started_ = true;
        QDir().mkpath(QString::fromLocal8Bit(VELTORA_E2E_FOLDER));
        desktop_ = std::make_unique<Desktop>();
        if (!desktop_->Start(QString::fromLocal8Bit(VELTORA_E2E_FOLDER), error_)) {
            desktop_.reset();
        }
    }
    return desktop_.get();
}

namespace {

// Registered before the shared test main runs the tests.
[[maybe_unused]] ::testing::Environment* const kDesktop =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

} // namespace

} // namespace veltora::e2e
