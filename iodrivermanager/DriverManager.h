#pragma once

#include "platform/PortAccessService.h"

#include <QWidget>
#include <cstdint>
#include <memory>

class QGroupBox;
class QLabel;
class QProgressBar;
class QToolButton;

namespace veltora {

class PortIo;
class Sleeper;

// What the driver manager works through; production passes the system's, tests fakes.
struct DriverManagerPlatform {
    PortAccessService& service;
    PortIo& ports;
    Sleeper& sleeper;
};

// ssReplaced: the tuner's name no longer leads to the file checked at start, so nothing is done.
enum class tServiceState { ssNotInstalled, ssRunning, ssStopped, ssReplaced };

// The driver manager's one window: installs, starts, tests, stops and removes the tuner's
// port-access service.
class tdDriverManager final : public QWidget {
    Q_OBJECT
public:
    // The start checks. When the program must end, shows why and returns null.
    static std::unique_ptr<tdDriverManager> Create(const DriverManagerPlatform& platform);
    ~tdDriverManager() override;

    static constexpr int kTestSteps = 20;
    static constexpr int kTestStepMs = 300;
    // The tone of test step 1..20: rising by 250 Hz to 2500, held once, falling again.
    static int TestStepFrequency(int step);

    // Each returns 0 or an errno value.
    int CreateDriverService();
    int StartDriverService();
    int StopDriverService();
    int DeleteDriverService();
    tServiceState QueryDriverService();
    int OpenDriverDevice();
    void CloseDriverDevice();
    void WriteDriverFile();
    void DeleteDriverFile();

    void SpeakerTone(int frequencyHz);

    void RefreshStatus();
    void btInstallClick();
    void btUninstallClick();
    void btGoClick();

    bool IsBusy() const { return Busy; }
    bool DeviceOpen() const { return DeviceHandle != nullptr; }

    QLabel* Status = nullptr;
    QToolButton* btInstall = nullptr;
    QToolButton* btUninstall = nullptr;
    QGroupBox* gTest = nullptr;
    QToolButton* btGo = nullptr;
    QProgressBar* Progress = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    explicit tdDriverManager(const DriverManagerPlatform& platform);
    void FitTexts();
    void ShowState(tServiceState state);
    void SpeakerOn();
    void SpeakerOff();

    PortAccessService& ServiceManager;
    std::unique_ptr<PortGrant> DeviceHandle; // null while closed
    bool Busy = false;
    PortIo& ports_;
    Sleeper& sleeper_;
};

} // namespace veltora
