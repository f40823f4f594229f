#pragma once

#include "tunerdata/Script.h"
#include "tunerdata/TunerTypes.h"

#include <QString>
#include <optional>
#include <vector>

namespace veltora {

// The script editor's rules that keep a script at most one action per minute in strictly
// rising time. Times are minute numbers (60 x hour + minute, 0..1439) in list order; an empty
// result means the change is refused (the editor beeps and changes nothing).

constexpr int kLastMinuteOfDay = kMinutesPerDay - 1; // 23:59

// The earliest and latest time the selected action may take.
struct tTimeWindow {
    int BeginHour = 0;
    int BeginMinute = 0;
    int EndHour = 23;
    int EndMinute = 59;
};

struct tFieldRange {
    int Low;
    int High;
};

struct tTimeFields {
    int Hour;
    int Minute;
};

// Where a moved action lands and the time it takes.
struct tMovedAction {
    int Index;
    int Time;
};

std::vector<int> ActionMinutes(const tScript& script);
tDateTime TimeOfMinuteNumber(int minuteNumber);

// The window of action i; i = -1 (nothing selected) gives the whole day.
tTimeWindow TimeWindowOf(const std::vector<int>& times, int i);
// What the hour and minute fields accept, and the window's "HH:MM" labels.
tFieldRange HourFieldRange(const tTimeWindow& window);
tFieldRange MinuteFieldRange(const tTimeWindow& window);
QString WindowBeginText(const tTimeWindow& window);
QString WindowEndText(const tTimeWindow& window);
// The fields after a change, pulled to the nearest end of the window: the hour first, then
// the minute for that hour.
tTimeFields HoldTimeFields(const tTimeWindow& window, int hour, int minute);

bool LastAtEndOfDay(const std::vector<int>& times);
// An appended action: the current time in an empty list, else one minute after the last.
std::optional<int> NextActionTime(const std::vector<int>& times, int nowMinute);
// An action put in front of action c.
std::optional<int> InsertionTime(const std::vector<int>& times, int c);
// Action s dragged onto action target, or below the last one for target = times.size().
std::optional<tMovedAction> MoveTime(const std::vector<int>& times, int s, int target);

} // namespace veltora
