#pragma once

#include <QString>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>

namespace veltora {

// The ports of the PC speaker test: timer counter 2, the timer's control word, speaker gate.
constexpr std::uint16_t kTimerCounter2Port = 0x42;
constexpr std::uint16_t kTimerControlPort = 0x43;
constexpr std::uint16_t kSpeakerPort = 0x61;

// Port access held by the calling process for as long as the object lives.
class PortGrant {
public:
    virtual ~PortGrant() = default;
};

// The port-access service of the tuner: on Linux, CAP_SYS_RAWIO on the tuner's executable.
// Installed means the capability is in the file's permitted set, running means it is also
// effective, so the tuner may call ioperm at start. Each operation returns 0 or an errno value.
class PortAccessService {
public:
    virtual ~PortAccessService() = default;

    // Whether this process may change the service at all (it holds CAP_SETFCAP).
    virtual int OpenManager() = 0;
    virtual int Create() = 0;
    virtual int Start() = 0;
    virtual int Stop() = 0;
    virtual int Delete() = 0;
    // 0 when installed; *running then tells whether it is started.
    virtual int Query(bool* running) = 0;
    // Grants this process the timer and speaker ports (0x42, 0x43, 0x61) while the service
    // runs; the grant is released when *grant is destroyed.
    virtual int OpenDevice(std::unique_ptr<PortGrant>* grant) = 0;
};

// Answers of RawIoCapabilityService beyond the system's own errors.
constexpr int kFileReplaced = ESTALE;        // the name leads to another file than the one opened
constexpr int kFileOpenForWriting = ETXTBSY; // a program may still write the file

// The steps of RawIoCapabilityService::Create where a test may act on the file in between.
enum class InstallStep {
    NamesCounted,   // the names are counted, the file is still its owner's
    MadeRootsAlone, // the file is root's and writable by root alone
};
void SetInstallStepForTesting(std::function<void(InstallStep step)> act);

// CAP_SYS_RAWIO on the tuner's executable, managed through libcap. The file is opened once, when
// the service is made, and every read and change goes through that descriptor, after confirming
// that the name still leads to it (the same device and inode); when it does not, the operation
// answers kFileReplaced and changes nothing. A file that holds the capability is root's and
// writable by root alone, as a set-user-ID program is: Create makes it so first (the kernel
// takes a file capability away at a write, but not at a write through a shared mapping), Delete
// gives it back to the owner and mode it had once no capability is left on it.
class RawIoCapabilityService final : public PortAccessService {
public:
    explicit RawIoCapabilityService(QString executable);
    ~RawIoCapabilityService() override;
    RawIoCapabilityService(const RawIoCapabilityService&) = delete;
    RawIoCapabilityService& operator=(const RawIoCapabilityService&) = delete;

    int OpenManager() override;
    int Create() override;
    int Start() override;
    int Stop() override;
    int Delete() override;
    int Query(bool* running) override;
    int OpenDevice(std::unique_ptr<PortGrant>* grant) override;

    const QString& Executable() const { return executable_; }
    // The descriptor the service works through; -1 when the file could not be opened.
    int Descriptor() const { return fd_; }
    // 0 when the name still leads to the file that was opened, else kFileReplaced (or the
    // error of opening it).
    int StillTheSameFile() const;

private:
    int GiveBack();

    QString executable_;
    int fd_ = -1;
    int openError_ = 0;
};

} // namespace veltora
