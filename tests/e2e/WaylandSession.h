#pragma once

// A journey on a Wayland session of its own: a headless weston, a serial radio on a
// pseudo-terminal and a program folder; skipped, saying why, where weston, Qt's Wayland platform
// or a pseudo-terminal is missing.
#include "Desktop.h"
#include "Journey.h"
#include "Tuner.h"
#include "Weston.h"
#include "support/PtyRadio.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace veltora::e2e {

class WaylandSession : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString why = Weston::Unavailable(); !why.isEmpty()) {
            GTEST_SKIP() << "E2E-SKIPPED: " << why.toStdString();
        }
        if (!radio.Ok()) {
            GTEST_SKIP() << "E2E-SKIPPED: no pseudo-terminal can be opened";
        }
        logs = JourneyFolder(QStringLiteral("Wayland"));
        ASSERT_FALSE(logs.isEmpty());
        folder = std::make_unique<TunerFolder>(QDir(logs).filePath(QStringLiteral("tuner")));
        ASSERT_TRUE(folder->Ok());
        QString error;
        ASSERT_TRUE(weston.Start(logs, error)) << error.toStdString();
    }

    // The program started on the compositor with these settings: its window is up and the
    // radio tuned.
    ::testing::AssertionResult StartTuner(const QString& ini) {
        folder->WriteIni(ini);
        tuner = std::make_unique<Tuner>(noX11, *folder);
        weston.PutOn(*tuner);
        if (!tuner->Start(radio.SlavePath())) {
            return ::testing::AssertionFailure() << "the program did not start";
        }
        const bool shown = WaitUntil(
            [&] { return Weston::WindowShown(folder->Log()) || !tuner->Process().Running(); },
            std::chrono::seconds(15));
        if (!shown || !tuner->Process().Running()) {
            return ::testing::AssertionFailure()
                   << "the window did not come up on the compositor; " << Fail();
        }
        if (!WaitUntil([&] { return radio.FMNumber().has_value(); }, std::chrono::seconds(5))) {
            return ::testing::AssertionFailure() << "the radio was not tuned; " << Fail();
        }
        return ::testing::AssertionSuccess();
    }

    std::string Fail() const { return "the program's output: " + folder->Log().toStdString(); }

    test::PtyRadio radio;
    QString logs;
    std::unique_ptr<TunerFolder> folder;
    Weston weston;
    Desktop noX11; // the session has no X display
    std::unique_ptr<Tuner> tuner;
};

} // namespace veltora::e2e
