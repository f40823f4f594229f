/*
 * Derives the script editor's time limits from the list of action minutes that ActionMinutes
 * builds. From that list it computes each action's window between its neighbours, the ranges and
 * "HH:MM" labels for the time fields, and the minute an appended, inserted or moved action takes.
 * The rules expect the list to be in rising order. A change with no free minute gives nullopt.
 */
#include "tunerdata/ScriptTimeRules.h"

#include <algorithm>

namespace veltora {

namespace {

// Never trips over a window that a list out of order would turn round.
int Hold(int value, int lo, int hi) {
    // For example, Hold(5, 10, 8) gives 10: when lo exceeds hi, lo wins.
    return std::max(lo, std::min(value, hi));
}

int PlusMinute(int t) {
    return std::min(t + 1, kLastMinuteOfDay);
}

int MinusMinute(int t) {
    return std::max(t - 1, 0);
}

tTimeWindow WindowOf(int begin, int end) {
    // A minute number is split into hour and minute, so 485 becomes 8 and 5.
    return {begin / 60, begin % 60, end / 60, end % 60};
}

QString ClockText(int hour, int minute) {
    // Both parts are zero-padded to two digits, so 8 and 5 give "08:05".
    return PresetNumberText(hour) + QChar(':') + PresetNumberText(minute);
}

} // namespace

std::vector<int> ActionMinutes(const tScript& script) {
    std::vector<int> times;
    times.reserve(script.Actions.size());
    for (const auto& action : script.Actions) {
        times.push_back(MinuteNumberOfTime(action->Time));
    }
    return times;
}

tDateTime TimeOfMinuteNumber(int minuteNumber) {
    // Numbers outside the day are held to 0..kLastMinuteOfDay before they are split.
    const int m = Hold(minuteNumber, 0, kLastMinuteOfDay);
    return TimeOfDay(m / 60, m % 60);
}

tTimeWindow TimeWindowOf(const std::vector<int>& times, int i) {
    const int n = static_cast<int>(times.size());
    if (i < 0 || i >= n) {
        return WindowOf(0, kLastMinuteOfDay);
    }
    const auto at = [&](int k) { return times[static_cast<std::size_t>(k)]; };
    // The window runs from the minute after the previous action to the minute before the next one.
    // For example, times {480, 490, 500} with i = 1 give 08:01 to 08:19.
    const int begin = i == 0 ? 0 : PlusMinute(at(i - 1));
    const int end = i == n - 1 ? kLastMinuteOfDay : MinusMinute(at(i + 1));
    return WindowOf(begin, end);
}

tFieldRange HourFieldRange(const tTimeWindow& window) {
    return {window.BeginHour, window.EndHour};
}

tFieldRange MinuteFieldRange(const tTimeWindow& window) {
    // Minutes are limited only when the window lies within one hour; otherwise HoldTimeFields
    // pulls the minute in at either end.
    if (window.BeginHour == window.EndHour) {
        return {window.BeginMinute, window.EndMinute};
    }
    return {0, 59};
}

QString WindowBeginText(const tTimeWindow& window) {
    return ClockText(window.BeginHour, window.BeginMinute);
}

QString WindowEndText(const tTimeWindow& window) {
    return ClockText(window.EndHour, window.EndMinute);
}

tTimeFields HoldTimeFields(const tTimeWindow& window, int hour, int minute) {
    // For example, in a window of 08:10 to 09:20, hour 9 with minute 45 becomes 09:20, and hour 8
    // with minute 5 becomes 08:10.
    const int h = Hold(hour, window.BeginHour, window.EndHour);
    int m = Hold(minute, 0, 59);
    if (window.BeginHour == window.EndHour) {
        m = Hold(m, window.BeginMinute, window.EndMinute);
    } else if (h == window.BeginHour) {
        m = std::max(m, window.BeginMinute);
    } else if (h == window.EndHour) {
        m = std::min(m, window.EndMinute);
    }
    return {h, m};
}

bool LastAtEndOfDay(const std::vector<int>& times) {
    return !times.empty() && times.back() >= kLastMinuteOfDay;
}

std::optional<int> NextActionTime(const std::vector<int>& times, int nowMinute) {
    if (times.empty()) {
        return Hold(nowMinute, 0, kLastMinuteOfDay);
    }
    if (LastAtEndOfDay(times)) {
        return std::nullopt;
    }
    // The check above makes the last time less than 23:59, so one minute after it is still within
    // the day.
    return times.back() + 1;
}

std::optional<int> InsertionTime(const std::vector<int>& times, int c) {
    const int n = static_cast<int>(times.size());
    if (c < 0 || c >= n) {
        return std::nullopt;
    }
    const auto at = [&](int k) { return times[static_cast<std::size_t>(k)]; };
    if (c == 0) {
        // A new first action never lands on 00:00 this way.
        return at(0) <= 1 ? std::nullopt : std::optional<int>(at(0) - 1);
    }
    // For example, 480 and 482 leave 481 free, but 480 and 481 leave nothing.
    if (at(c) <= at(c - 1) + 1) {
        return std::nullopt; // no free minute between them
    }
    return at(c - 1) + 1;
}

std::optional<tMovedAction> MoveTime(const std::vector<int>& times, int s, int target) {
    const int n = static_cast<int>(times.size());
    // A list of fewer than two actions has nothing to reorder, so a move is refused.
    if (n < 2 || s < 0 || s >= n || target < 0 || target > n) {
        return std::nullopt;
    }
    if (target == n) {
        const std::optional<int> time = NextActionTime(times, 0);
        if (!time) {
            return std::nullopt;
        }
        // The action is taken out and appended, so it lands at the last index.
        return tMovedAction{n - 1, *time};
    }
    // The time is found from the current list, which still includes action s.
    const std::optional<int> time = InsertionTime(times, target);
    if (!time) {
        return std::nullopt;
    }
    // Taken out first: a later target moves up by one.
    return tMovedAction{s < target ? target - 1 : target, *time};
}

} // namespace veltora
