#pragma once

// The one desktop every journey of the end-to-end tests runs on, started when the first journey
// asks for it (a run of the journeys that bring a desktop of their own starts none, and leaves
// this one's folder alone), and the tuning numbers of the serial radio they drive.
#include "Desktop.h"

#include <QString>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace veltora::e2e {

class DesktopEnvironment : public ::testing::Environment {
public:
    // Starts the desktop at the first call; nothing when it could not start (Error says why).
    static Desktop* Get();
    // Why the journeys cannot run here (a missing tool, no pseudo-terminal); empty: they can.
    static const QString& Unavailable() { return unavailable_; }
    // Why the desktop did not start.
    static const QString& Error() { return error_; }

    void SetUp() override;
    void TearDown() override { desktop_.reset(); }

private:
    static inline std::unique_ptr<Desktop> desktop_;
    static inline QString unavailable_;
    static inline QString error_;
    static inline bool started_ = false; // tried to start
};

// A test on the shared desktop: skipped, saying why, where the journeys cannot run.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!DesktopEnvironment::Unavailable().isEmpty()) {
            GTEST_SKIP() << "E2E-SKIPPED: " << DesktopEnvironment::Unavailable().toStdString();
        }
        desktop = DesktopEnvironment::Get();
        ASSERT_NE(desktop, nullptr) << DesktopEnvironment::Error().toStdString();
    }

    Desktop* desktop = nullptr;
};

// FM tuning numbers of the serial radio: 0.05 MHz steps from 76.0 MHz.
inline int FMNumber(double mhz) {
    return static_cast<int>(std::lround((mhz - 76.0) / 0.05));
}
inline double FMFrequency(int number) {
    return 76.0 + number * 0.05;
}

} // namespace veltora::e2e
