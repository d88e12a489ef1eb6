#include "server/controllers/r3300/uCvR3300Lib.h"

#include <cmath>
#include <date/date.h>

namespace server {

namespace CvR3300Lib {

namespace {

// 1 January 1900 and 31 December 9999 as date-times.
constexpr double FirstDate = 2.0;
constexpr double LastDate = 2958465.99999;

} // namespace

bool DateTimeToR3300Regs(std::span<std::uint16_t> regs, TDateTime value)
{
    if (regs.size() < 4 || !std::isfinite(value.Value) || value.Value < FirstDate || value.Value > LastDate)
        return false;
    const TDateTimeParts parts = DecodeDateTime(value);
    regs[0] = static_cast<std::uint16_t>(parts.Minute << 8 | parts.Second);
    regs[1] = static_cast<std::uint16_t>(parts.Hour);
    regs[2] = static_cast<std::uint16_t>((parts.Month - 1) << 8 | (parts.Day - 1));
    regs[3] = static_cast<std::uint16_t>(parts.Year - 1900);
    return true;
}

TDateTime R3300RegsToDateTime(std::span<const std::uint16_t> regs)
{
    if (regs.size() < 4)
        return TDateTime(0);
    const int year = regs[3] >= 8100 ? 1 : 1900 + regs[3];
    const int monthIndex = regs[2] >> 8;
    const int dayIndex = regs[2] & 0xFF;
    const int month = monthIndex >= 12 ? 1 : monthIndex + 1;
    const int day = dayIndex > 30 ? 1 : dayIndex + 1;
    const int hour = regs[1] >= 24 ? 0 : regs[1];
    const int minute = (regs[0] >> 8) >= 60 ? 0 : regs[0] >> 8;
    const int second = (regs[0] & 0xFF) > 59 ? 0 : regs[0] & 0xFF;
    if (!date::year_month_day(date::year(year), date::month(month), date::day(day)).ok())
        return TDateTime(0);
    return EncodeDateTime(year, month, day, hour, minute, second, 0);
}

} // namespace CvR3300Lib

} // namespace server
