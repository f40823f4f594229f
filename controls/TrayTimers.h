#pragma once

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace veltora {

class TTrayTimerManager;

// Millisecond tick count that wraps at 2^32, like the system's own tick count.
using TrayTickSource = std::function<std::uint32_t()>;
std::uint32_t SystemTickCount();

// One timed item on the shared timer of its manager.
class TTrayTimerItem {
public:
    using Handler = std::function<void(TTrayTimerItem&)>;

    TTrayTimerItem(const TTrayTimerItem&) = delete;
    TTrayTimerItem& operator=(const TTrayTimerItem&) = delete;

    int Interval() const { return interval_; }
    void SetInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    const Handler& OnTimer() const { return onTimer_; }
    void SetOnTimer(Handler handler) { onTimer_ = std::move(handler); }
    std::uint32_t LastTick() const { return lastTick_; }
    TTrayTimerManager& Manager() const { return manager_; }

private:
    friend class TTrayTimerManager;
    explicit TTrayTimerItem(TTrayTimerManager& manager)
        : manager_(manager) {}

    TTrayTimerManager& manager_;
    int interval_ = 1000;
    bool enabled_ = false;
    Handler onTimer_;
    std::uint32_t lastTick_ = 0;
};

// One Qt timer shared by several items: it ticks at most every 150 ms, faster when an enabled
// item asks for less, and every change of an item restarts the count of all enabled items.
class TTrayTimerManager {
public:
    // The largest period of the shared timer.
    static constexpr int kMaxTick = 150;

    explicit TTrayTimerManager(TrayTickSource clock = {});
    ~TTrayTimerManager();
    TTrayTimerManager(const TTrayTimerManager&) = delete;
    TTrayTimerManager& operator=(const TTrayTimerManager&) = delete;

    // The item is owned by the manager and lives as long as it.
    TTrayTimerItem& AddItem(bool enabled, int interval, TTrayTimerItem::Handler handler);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    void Reschedule();
    // The shared timer's tick; public so that tests can drive it with their own clock.
    void TimerTick();

    bool TimerActive() const { return timer_.isActive(); }
    int TimerInterval() const { return timer_.interval(); }
    std::uint32_t Now() const { return clock_(); }
    const std::vector<std::unique_ptr<TTrayTimerItem>>& Items() const { return items_; }

private:
    TrayTickSource clock_;
    bool enabled_ = false;
    std::vector<std::unique_ptr<TTrayTimerItem>> items_;
    QTimer timer_;
};

} // namespace veltora
