#include "controls/TrayTimers.h"

#include <QElapsedTimer>

#include <algorithm>

namespace veltora {

std::uint32_t SystemTickCount() {
    static const QElapsedTimer start = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<std::uint32_t>(start.elapsed());
}

void TTrayTimerItem::SetInterval(int milliseconds) {
    if (milliseconds == interval_) {
        return;
    }
    interval_ = milliseconds;
    if (enabled_) {
        manager_.Reschedule();
    }
}

void TTrayTimerItem::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    manager_.Reschedule();
}

TTrayTimerManager::TTrayTimerManager(TrayTickSource clock)
    : clock_(clock ? std::move(clock) : TrayTickSource(&SystemTickCount)) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { TimerTick(); });
}

TTrayTimerManager::~TTrayTimerManager() {
    timer_.stop();
}

TTrayTimerItem& TTrayTimerManager::AddItem(bool enabled, int interval,
                                           TTrayTimerItem::Handler handler) {
    items_.push_back(std::unique_ptr<TTrayTimerItem>(new TTrayTimerItem(*this)));
    TTrayTimerItem& item = *items_.back();
    item.enabled_ = enabled;
    item.interval_ = interval;
    item.onTimer_ = std::move(handler);
    if (enabled) {
        Reschedule();
    }
    return item;
}

void TTrayTimerManager::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (enabled) {
        Reschedule();
    }
}

void TTrayTimerManager::Reschedule() {
    if (!enabled_) {
        return;
    }
    timer_.stop();
    int period = kMaxTick;
    bool any = false;
    const std::uint32_t now = clock_();
    for (const auto& item : items_) {
        if (item->enabled_) {
            item->lastTick_ = now;
            period = std::min(period, item->interval_);
            any = true;
        }
    }
    if (any) {
        // An item of 0 ms (or less) is due on every tick; a period of at least 1 ms keeps the
        // shared timer from spinning on an idle event loop and still serves every other item.
        timer_.start(std::max(period, 1));
    }
}

void TTrayTimerManager::TimerTick() {
    // By index: a handler may add items or change the enabled ones.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        TTrayTimerItem& item = *items_[i];
        if (!item.enabled_ || !item.onTimer_) {
            continue;
        }
        const std::uint32_t elapsed = clock_() - item.lastTick_; // unsigned: right across the wrap
        const auto due = static_cast<std::uint32_t>(std::max(item.interval_, 0));
        if (elapsed >= due) {
            const TTrayTimerItem::Handler handler = item.onTimer_; // it may replace itself
            handler(item);
            item.lastTick_ = clock_();
        }
    }
}

} // namespace veltora
