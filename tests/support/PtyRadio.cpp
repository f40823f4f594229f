/*
 * Emulates a serial radio on the master side of a pseudo-terminal, and adds two helpers for
 * serial-port tests. The constructor opens the pair, puts the slave in raw mode, makes the master
 * non-blocking and starts a thread running Run. Run reads whatever the code under test writes to
 * the slave, appends it to received_ and pending_ under mutex_, and calls Decode, which parses
 * frames and has Answer write the reply to a status query. The setters and getters share that
 * state under the same mutex, while the stall, babble and drip controls are atomics the thread
 * reads without locking. OpenDescriptorsOf counts this process's descriptors on a path, and
 * ScopedComPortMap swaps a COM-number-to-device map in and out in nested order.
 */
#include "PtyRadio.h"

#include "platform/CommPortDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace veltora::test {

namespace {

// The radio's frame: 1D 23 <code> 23, tuning codes followed by three ASCII digits.
constexpr char kLead = 0x1D;
constexpr char kMark = 0x23;
constexpr char kStatus = 0x08;
constexpr char kUnmute = 0x01;
constexpr char kMute = 0x02;
constexpr char kTuneFM = 0x05;
constexpr char kTuneAM = 0x09;
const QByteArray kTunedAnswer("\x1D\x23\x04\x23", 4);

} // namespace

PtyRadio::PtyRadio() {
    // O_NOCTTY keeps the pseudo-terminal from becoming the process's controlling terminal. On
    // failure master_ stays -1, so Ok() is false and no thread is ever started.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) {
        return;
    }
    // grantpt and unlockpt must succeed before the slave can be opened; the && short-circuits, so
    // ptsname is only asked once both have worked.
    const char* name =
        (grantpt(master_) == 0 && unlockpt(master_) == 0) ? ptsname(master_) : nullptr;
    if (name == nullptr) {
        close(master_);
        master_ = -1;
        return;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    // Raw from the start, so nothing is echoed or translated before the serial layer sets it.
    // Opening and closing the slave once also makes the master report a hang-up from now on
    // whenever nobody holds the slave.
    const int slave = open(name, O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios tio{};
        if (tcgetattr(slave, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(slave, TCSANOW, &tio);
        }
        close(slave);
    }
    // Answers and noise must never block the radio's thread on a full line.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // running_ must be true before the thread starts, or Run could see false and return at once.
    running_ = true;
    thread_ = std::thread([this] { Run(); });
}

PtyRadio::~PtyRadio() {
    Unplug();
}

// The thread notices running_ within one loop pass, because every wait in Run is bounded (at most
// 10 ms in poll, 2 ms in a sleep). Closing the master only after the join keeps the thread from
// using a closed descriptor. A second call, as from the destructor after an explicit Unplug, does
// nothing, because both steps are guarded.
void PtyRadio::Unplug() {
    running_ = false;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (master_ >= 0) {
        close(master_);
        master_ = -1;
    }
}

void PtyRadio::AddStation(bool am, int number) {
    std::lock_guard lock(mutex_);
    stations_.insert({am, number});
}

void PtyRadio::SetReplyPrefix(const QByteArray& bytes) {
    std::lock_guard lock(mutex_);
    replyPrefix_ = bytes;
}

void PtyRadio::SetSilent(bool silent) {
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

QByteArray PtyRadio::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// Polls every 2 ms and checks once more after the deadline, so bytes that arrive during the last
// sleep still count.
bool PtyRadio::WaitForReceived(int count, int timeoutMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (Received().size() >= count) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Received().size() >= count;
}

std::optional<bool> PtyRadio::Muted() const {
    std::lock_guard lock(mutex_);
    return muted_;
}

std::optional<int> PtyRadio::FMNumber() const {
    std::lock_guard lock(mutex_);
    return fmNumber_;
}

std::optional<int> PtyRadio::AMNumber() const {
    std::lock_guard lock(mutex_);
    return amNumber_;
}

std::optional<bool> PtyRadio::TunedToAM() const {
    std::lock_guard lock(mutex_);
    return tunedToAM_;
}

int PtyRadio::StatusQueries() const {
    std::lock_guard lock(mutex_);
    return statusQueries_;
}

int PtyRadio::UnknownBytes() const {
    std::lock_guard lock(mutex_);
    return unknownBytes_;
}

bool PtyRadio::SlaveHeld() const {
    // The master hangs up while no process has the slave open.
    pollfd fd{master_, POLLIN, 0};
    // A zero timeout makes this a snapshot. A failing poll counts as "not held".
    return poll(&fd, 1, 0) >= 0 && (fd.revents & POLLHUP) == 0;
}

void PtyRadio::Run() {
    char buffer[256];
    // Starting from now means the first drip byte waits a full interval.
    auto lastDrip = std::chrono::steady_clock::now();
    while (running_) {
        // While stalled, nothing is read and no noise is sent, so the slave's writes pile up in
        // the pty until the line is full.
        if (stalled_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        // For example, Drip(5, 3) sends one noise byte each time at least 5 ms have passed, three
        // times. A write refused on a full line is not counted, but lastDrip still moves on, so it
        // is tried again one interval later.
        if (dripLeft_ > 0 && now - lastDrip >= std::chrono::milliseconds(dripEveryMs_.load())) {
            const char noise = '\x55';
            if (write(master_, &noise, 1) == 1) {
                --dripLeft_;
            }
            lastDrip = now;
        }
        // Whole 64-byte chunks are written and only the bytes actually accepted are subtracted.
        // The last chunk can therefore go past the requested count, after which the counter is
        // zero or below and babbling stops.
        if (babbleLeft_ > 0) {
            const QByteArray noise(64, '\x55');
            const ssize_t n = write(master_, noise.constData(), noise.size());
            babbleLeft_ -= n > 0 ? static_cast<int>(n) : 0;
        }
        pollfd fd{master_, POLLIN, 0};
        // While babbling, a 1 ms poll keeps the writes coming almost without pause; otherwise 10
        // ms bounds how long Unplug waits.
        if (poll(&fd, 1, babbleLeft_ > 0 ? 1 : 10) < 0) {
            continue;
        }
        if (fd.revents == 0) {
            continue;
        }
        if ((fd.revents & POLLIN) == 0) {
            // Hung up: nobody holds the slave; do not spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        // The mutex is taken only after the read, so getters are not held up while the thread
        // waits on the line.
        std::lock_guard lock(mutex_);
        received_.append(buffer, n);
        pending_.append(buffer, n);
        Decode();
    }
}

// Called with the mutex held.
void PtyRadio::Decode() {
    // A frame is the lead byte, a mark, a code and a mark. Tuning codes add three decimal digits.
    // Anything that cannot start a frame is counted in unknownBytes_ and dropped one byte at a
    // time.
    while (!pending_.isEmpty()) {
        if (pending_[0] != kLead) {
            ++unknownBytes_;
            pending_.remove(0, 1);
            continue;
        }
        // A lead byte with fewer than 4 bytes behind it may be a frame still arriving, so the rest
        // stays in pending_ for the next read.
        if (pending_.size() < 4) {
            return;
        }
        // Only the lead byte is dropped, so a lead byte inside the broken frame can still start a
        // frame on the next pass.
        if (pending_[1] != kMark || pending_[3] != kMark) {
            ++unknownBytes_;
            pending_.remove(0, 1);
            continue;
        }
        const char code = pending_[2];
        if (code == kTuneFM || code == kTuneAM) {
            if (pending_.size() < 7) {
                return;
            }
            bool digits = true;
            int number = 0;
            // The digits are folded in any case, but the number is used only if all three are
            // digits. For example, the digits "101" give 1, then 10, then 101.
            for (int i = 4; i < 7; ++i) {
                digits = digits && pending_[i] >= '0' && pending_[i] <= '9';
                number = number * 10 + (pending_[i] - '0');
            }
            if (!digits) {
                // Only the four header bytes are discarded; the three non-digit bytes stay and are
                // scanned again as possible frame starts.
                unknownBytes_ += 4;
                pending_.remove(0, 4);
                continue;
            }
            (code == kTuneAM ? amNumber_ : fmNumber_) = number;
            tunedToAM_ = code == kTuneAM;
            pending_.remove(0, 7);
            continue;
        }
        // The frame is removed before it is acted on, so a reply written by Answer never depends
        // on what is still pending.
        pending_.remove(0, 4);
        switch (code) {
        case kStatus:
            ++statusQueries_;
            Answer();
            break;
        case kMute:
            muted_ = true;
            break;
        case kUnmute:
            muted_ = false;
            break;
        default:
            unknownBytes_ += 4;
            break;
        }
    }
}

// Called with the mutex held.
void PtyRadio::Answer() {
    // A silent radio sends neither the prefix nor the tuned answer. Otherwise the reply is the
    // prefix, followed by the tuned answer only when the current band and number were added with
    // AddStation. For example, after AddStation(false, 101) and FM tuning to 101, a status query
    // gets the prefix plus the four-byte answer.
    if (silent_) {
        return;
    }
    QByteArray reply = replyPrefix_;
    const bool onStation = tunedToAM_.has_value() &&
                           stations_.count({*tunedToAM_, *tunedToAM_ ? *amNumber_ : *fmNumber_});
    if (onStation) {
        reply += kTunedAnswer;
    }
    if (!reply.isEmpty()) {
        // The master is non-blocking, so on a full line the reply, or part of it, is simply lost
        // and the result is not checked.
        [[maybe_unused]] const ssize_t n = write(master_, reply.constData(), reply.size());
    }
}

// Each entry of /proc/self/fd is a symbolic link to what the descriptor is open on. readlink does
// not add a terminator, so only its n bytes are used.
int OpenDescriptorsOf(const QString& path) {
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char link[4096];
        const ssize_t n =
            readlink(QFile::encodeName(fds.filePath(fd)).constData(), link, sizeof link - 1);
        // A failed readlink gives an empty target, which is not counted.
        const QString target = n > 0 ? QFile::decodeName(QByteArray(link, n)) : QString();
        // A device that has gone shows as "<path> (deleted)".
        if (target == path || target == path + QStringLiteral(" (deleted)")) {
            ++count;
        }
    }
    return count;
}

namespace {

// A function-local static, so the map installed last is always at hand for the next
// ScopedComPortMap to save and later restore.
std::function<QString(int)>& CurrentMap() {
    static std::function<QString(int)> map;
    return map;
}

} // namespace

// previous_ copies the current map before it is replaced. The new lambda owns the devices, and any
// COM number not in them goes to MissingDevice.
ScopedComPortMap::ScopedComPortMap(std::map<int, QString> devices)
    : previous_(CurrentMap()) {
    CurrentMap() = [devices = std::move(devices)](int comNumber) {
        const auto it = devices.find(comNumber);
        return it != devices.end() ? it->second : MissingDevice(comNumber);
    };
    SetComPortDeviceMapForTesting(CurrentMap());
}

// Restoring previous_ gives the outer map back only if scopes end in reverse order of creation, as
// nested locals do.
ScopedComPortMap::~ScopedComPortMap() {
    CurrentMap() = previous_;
    SetComPortDeviceMapForTesting(previous_);
}

// The process id in the folder name keeps parallel test processes apart. COM n maps to ttyS(n-1),
// for example COM3 to .../ttyS2 under a folder that is never created.
QString ScopedComPortMap::MissingDevice(int comNumber) {
    return QStringLiteral("/tmp/veltora-no-such-port-%1/ttyS%2")
        .arg(QCoreApplication::applicationPid())
        .arg(comNumber - 1);
}

} // namespace veltora::test
