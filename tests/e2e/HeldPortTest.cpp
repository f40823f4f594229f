// The shipped program started while another program holds the serial radio's port (its lock
// file names a running process), with real input: the window shows the stored station and the
// presets chosen meanwhile, the settings' OK plays the station shown once the port is free, and
// a start that never played leaves the stored station as it was.
#include "Desktop.h"
#include "DesktopEnvironment.h"
#include "Tuner.h"
#include "platform/SerialLock.h"
#include "support/PtyRadio.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace veltora::e2e {
namespace {

using namespace std::chrono_literals;

// A serial radio on COM1, switched off at exit; the station of the last close and one preset.
const QString kIni = QStringLiteral("[Configuration]\nHardware=4\nPort=1\nShutDown=0\n"
                                    "HideMainForm=0\nTipOfTheDay=0\n"
                                    "[Audio]\nVolume=100\n"
                                    "[Frequency]\nFrequency=M 098.500\nTuneStep=1\n"
                                    "[Presets]\nList=2,\nStation02=M 094.100 Beta\n");

// Bounds for what the program does in a release build; the waits stretch them for a slower one.
constexpr std::chrono::milliseconds kStartBound = 15s;
constexpr std::chrono::milliseconds kBound = 5s;

// Places in the main window's client area (design coordinates).
constexpr QPoint kPreset2{4 + 27 + 13, 73 + 14 + 15};
constexpr QPoint kOff{571 + 21, 99 + 10};

// The lock a terminal program leaves while it holds the device: this test process's pid, in
// the lock folder every serial program uses. Removed when the object ends.
class HeldPort {
public:
    explicit HeldPort(const QString& device)
        : lock_(SerialLockFile(device)) {}
    ~HeldPort() { Free(); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;

    bool Hold() {
        QFile file(lock_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            return false;
        }
        held_ = true;
        const QByteArray text = QByteArray::number(::getpid()).rightJustified(10, ' ') + '\n';
        return file.write(text) == text.size();
    }
    void Free() {
        if (std::exchange(held_, false)) {
            QFile::remove(lock_);
        }
    }
    QString Path() const { return lock_; }

private:
    QString lock_;
    bool held_ = false;
};

class HeldPortJourney : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(radio.Ok());
        if (!QFileInfo(QFileInfo(port.Path()).path()).isWritable()) {
            GTEST_SKIP() << "skipped: the lock folder "
                         << QFileInfo(port.Path()).path().toStdString()
                         << " is closed to this user, so no port can be held";
        }
        // A lock left by a program killed earlier on a terminal of the same name goes.
        ASSERT_TRUE(SerialPortLock::Free(radio.SlavePath())) << port.Path().toStdString();
        ASSERT_TRUE(folder.Ok());
        folder.WriteIni(kIni);
    }

    std::string Fail() const { return tuner->FailureReport(); }

    // A start with the port held: the notice says so and goes at a Return; then the window.
    std::optional<XWindow> StartHeld(const QString& step) {
        EXPECT_TRUE(port.Hold()) << port.Path().toStdString();
        tuner = std::make_unique<Tuner>(*desktop, folder);
        EXPECT_TRUE(tuner->Start(radio.SlavePath()));
        const auto notice = tuner->WaitForWindow(QStringLiteral("Warning"), kStartBound);
        EXPECT_TRUE(notice) << "no notice of the held port; " << Fail();
        if (!notice) {
            return std::nullopt;
        }
        desktop->Shot(*notice, QStringLiteral("held-port-%1-notice").arg(step));
        if (!desktop->KeyTo(*notice, QStringLiteral("Return"))) {
            ADD_FAILURE() << "the notice has no focus; " << Fail();
            return std::nullopt;
        }
        EXPECT_TRUE(tuner->WaitForWindowGone(notice->name, kBound)) << Fail();
        auto window = tuner->MainWindow(kStartBound);
        EXPECT_TRUE(window) << Fail();
        return window;
    }

    // OFF, and the end of the program.
    void SwitchOff() {
        tuner->ClickClient(kOff.x(), kOff.y());
        const auto status = tuner->WaitForExit(kBound);
        ASSERT_TRUE(status) << "OFF did not end the program; " << Fail();
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
    }

    QString Saved(const char* section, const char* key) const {
        return folder.IniValue(QString::fromLatin1(section), QString::fromLatin1(key));
    }

    test::PtyRadio radio;
    HeldPort port{radio.SlavePath()};
    TunerFolder folder{
        QDir(QString::fromLocal8Bit(VELTORA_E2E_FOLDER)).filePath(QStringLiteral("HeldPort"))};
    std::unique_ptr<Tuner> tuner;
};

TEST_F(HeldPortJourney, TheStationShownPlaysOnceThePortIsFreeAndNothingStoredIsLost) {
    // The window shows the stored station, and a preset chosen while the port is held.
    auto window = StartHeld(QStringLiteral("1"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(tuner->WaitForCaption(QStringLiteral("Veltora - 98.5 MHz"), kBound)) << Fail();
    tuner->Shot(QStringLiteral("held-port-1-started"));
    tuner->ClickClient(kPreset2.x(), kPreset2.y());
    EXPECT_TRUE(tuner->WaitForCaption(QStringLiteral("Veltora - Beta (94.1 MHz)"), kBound))
        << tuner->Caption().toStdString() << "; " << Fail();
    tuner->Shot(QStringLiteral("held-port-2-preset"));
    EXPECT_FALSE(radio.SlaveHeld()) << "the held port was opened";

    // The terminal goes; the settings, OK as they open: the radio plays the preset.
    port.Free();
    ASSERT_TRUE(desktop->KeyTo(*window, QStringLiteral("i"))) // the settings' key
        << "the window has no focus; " << Fail();
    const auto settings = tuner->WaitForWindow(QStringLiteral("Settings"), kBound);
    ASSERT_TRUE(settings) << Fail();
    desktop->Shot(*settings, QStringLiteral("held-port-3-settings"));
    ASSERT_TRUE(desktop->KeyTo(*settings, QStringLiteral("Return")))
        << "the settings have no focus; " << Fail();
    EXPECT_TRUE(tuner->WaitForWindowGone(settings->name, kBound)) << Fail();
    EXPECT_TRUE(WaitUntil([&] { return radio.FMNumber() == FMNumber(94.1); }, kBound))
        << "the radio is on " << radio.FMNumber().value_or(-1) << "; " << Fail();
    EXPECT_TRUE(tuner->WaitForCaption(QStringLiteral("Veltora - Beta (94.1 MHz)"), kBound))
        << Fail();
    tuner->Shot(QStringLiteral("held-port-4-playing"));
    SwitchOff();
    EXPECT_EQ(Saved("Frequency", "Frequency"), QStringLiteral("M 094.100"));
    EXPECT_EQ(Saved("Presets", "Current"), QStringLiteral("2"));
    const QString volume = Saved("Audio", "Volume");

    // Held again at the next start, which never plays: OFF keeps what was stored.
    window = StartHeld(QStringLiteral("5"));
    ASSERT_TRUE(window);
    EXPECT_TRUE(tuner->WaitForCaption(QStringLiteral("Veltora - Beta (94.1 MHz)"), kBound))
        << Fail();
    SwitchOff();
    EXPECT_EQ(Saved("Frequency", "Frequency"), QStringLiteral("M 094.100"));
    EXPECT_EQ(Saved("Presets", "Current"), QStringLiteral("2"));
    EXPECT_EQ(Saved("Audio", "Volume"), volume);
}

} // namespace
} // namespace veltora::e2e
