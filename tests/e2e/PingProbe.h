#pragma once

#include <QString>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace veltora::e2e {

// Measures how long a window's event loop is kept from running: a thread of its own sends the
// window one window-manager ping after another and times each answer. The toolkit answers a
// ping on the thread that runs the window, so a late answer is a blocked window.
class PingProbe {
public:
    using Clock = std::chrono::steady_clock;
    struct Sample {
        Clock::time_point sent;
        std::chrono::microseconds latency;
    };

    PingProbe(const QString& display, const QString& windowId);
    ~PingProbe();
    PingProbe(const PingProbe&) = delete;
    PingProbe& operator=(const PingProbe&) = delete;

    bool Ok() const { return ok_; }
    // The longest answer to a ping sent between the two moments (a ping still unanswered
    // counts up to now); zero when none was sent.
    std::chrono::milliseconds LongestAnswer(Clock::time_point from, Clock::time_point to) const;
    std::size_t Answered() const;
    // Whether a ping sent at the moment or later has been answered: the window's loop ran
    // after the moment.
    bool AnsweredSince(Clock::time_point moment) const;

private:
    void Run();

    void* display_ = nullptr; // the probe's own connection to the X server
    unsigned long window_ = 0;
    bool ok_ = false;
    std::atomic<bool> running_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<Sample> samples_;
    Clock::time_point pending_{}; // when the unanswered ping went out
};

} // namespace veltora::e2e
