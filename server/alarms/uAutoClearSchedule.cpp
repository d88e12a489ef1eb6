#include "server/alarms/uAutoClearSchedule.h"

#include <cmath>
#include <cstdint>

namespace server {

namespace {

// The next multiple of the period, counted in whole milliseconds so that a
// time on a multiple stays where it is whatever the rounding of the days.
TDateTime NextMultiple(TDateTime now, int periodMinutes)
{
    const std::int64_t periodMs = std::int64_t{periodMinutes} * 60000;
    const auto nowMs = static_cast<std::int64_t>(std::llround(now.Value * MSecsPerDay));
    std::int64_t multiples = nowMs / periodMs;
    if (multiples * periodMs < nowMs)
        ++multiples;
    return TDateTime(static_cast<double>(multiples * periodMs) / MSecsPerDay);
}

// 1 Monday to 7 Sunday; day 0 (30 December 1899) was a Saturday.
int DayOfTheWeek(TDateTime value)
{
    const auto day = static_cast<std::int64_t>(std::floor(value.Value));
    return static_cast<int>(((day + 5) % 7 + 7) % 7) + 1;
}

} // namespace

TDateTime CalculateNextAutoClearTime(TDateTime now, const std::string &schedule, TDateTime timeOfDay, int dayOfWeek)
{
    if (schedule == "rapid")
        return NextMultiple(now, 3);
    if (schedule == "hourly")
        return NextMultiple(now, 60);
    if (schedule == "daily")
        return EndOfTheDay(now) + timeOfDay.Value;
    if (schedule == "weekly")
        return EndOfTheDay(now + (7 - DayOfTheWeek(now))) + (dayOfWeek + timeOfDay.Value);
    return NextMultiple(now, 15);
}

} // namespace server
