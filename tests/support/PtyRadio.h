#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace veltora::test {

// An emulated serial radio behind a pseudo-terminal pair. The code under test opens the slave
// device through the real serial layer; a thread on the master side reads what it sent, decodes
// the commands and the three tuning digits, and answers the status command like the radio.
class PtyRadio {
public:
    PtyRadio();
    ~PtyRadio();
    PtyRadio(const PtyRadio&) = delete;
    PtyRadio& operator=(const PtyRadio&) = delete;

    bool Ok() const { return master_ >= 0; }
    QString SlavePath() const { return slavePath_; }
    int MasterFd() const { return master_; }

    // Tuning numbers (FM or AM count) at which the radio finds a station.
    void AddStation(bool am, int number);
    // Sent ahead of each status answer, as line noise.
    void SetReplyPrefix(const QByteArray& bytes);
    // A silent radio never answers.
    void SetSilent(bool silent);
    // A stalled radio stops reading, so the line fills up.
    void SetStalled(bool stalled) { stalled_ = stalled; }
    // A babbling device keeps sending noise, without pause, until it has sent this many bytes.
    void Babble(int bytes) { babbleLeft_ = bytes; }
    // A dripping line sends one noise byte every everyMs until it has sent this many.
    void Drip(int everyMs, int bytes) {
        dripEveryMs_ = everyMs;
        dripLeft_ = bytes;
    }
    // The device goes away, as a USB adapter pulled out: the far end closes, and whoever still
    // holds the slave meets a hang-up. The radio hears nothing more.
    void Unplug();

    // Everything the radio received, in order.
    QByteArray Received() const;
    // Waits until at least count bytes arrived; false on time-out.
    bool WaitForReceived(int count, int timeoutMs = 2000) const;

    // What the radio made of it.
    std::optional<bool> Muted() const;
    std::optional<int> FMNumber() const; // the last FM tuning number
    std::optional<int> AMNumber() const; // the last AM tuning number
    std::optional<bool> TunedToAM() const;
    int StatusQueries() const;
    int UnknownBytes() const;

    // Whether some process has the slave device open now.
    bool SlaveHeld() const;

private:
    void Run();
    void Decode();
    void Answer();

    int master_ = -1;
    QString slavePath_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stalled_{false};
    std::atomic<int> babbleLeft_{0};
    std::atomic<int> dripEveryMs_{0};
    std::atomic<int> dripLeft_{0};

    mutable std::mutex mutex_;
    QByteArray received_;
    QByteArray pending_; // received and not yet decoded
    std::set<std::pair<bool, int>> stations_;
    QByteArray replyPrefix_;
    bool silent_ = false;
    std::optional<bool> muted_;
    std::optional<int> fmNumber_;
    std::optional<int> amNumber_;
    std::optional<bool> tunedToAM_;
    int statusQueries_ = 0;
    int unknownBytes_ = 0;
};

// How many descriptors of this process are open on the device at path (also once it is gone).
int OpenDescriptorsOf(const QString& path);

// Maps COM n onto a device of the test's own for the life of the object; every other COM
// number maps onto a path that does not exist, so tests never touch the machine's ports. Maps
// nest: the inner one holds until it ends.
class ScopedComPortMap {
public:
    explicit ScopedComPortMap(std::map<int, QString> devices);
    ~ScopedComPortMap();
    ScopedComPortMap(const ScopedComPortMap&) = delete;
    ScopedComPortMap& operator=(const ScopedComPortMap&) = delete;

    // A device path that is unique to this process and does not exist.
    static QString MissingDevice(int comNumber);

private:
    std::function<QString(int)> previous_; // an outer map comes back when this one ends
};

} // namespace veltora::test
