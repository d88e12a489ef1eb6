#include "KroShare/uKroDateTime.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uWindowsTimeZones.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <date/date.h>
#include <date/tz.h>

namespace kroshare {

namespace {

using namespace std::chrono;

// 30 December 1899 counted from 1 January 1970.
constexpr int DeltaDays = 25569;
// The first and last day of the years the calendar holds (its year is 16
// bits wide), counted from 30 December 1899.
constexpr int FirstDecodableDay =
    date::sys_days(date::year::min() / 1 / 1).time_since_epoch().count() + DeltaDays;
constexpr int LastDecodableDay =
    date::sys_days(date::year::max() / 12 / 31).time_since_epoch().count() + DeltaDays;

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

TDateTime FromMilliseconds(std::int64_t msSinceEpoch)
{
    return TDateTime(DeltaDays + static_cast<double>(msSinceEpoch) / MSecsPerDay);
}

std::string Pad(int value, int width)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, width - text.size(), '0');
    return text;
}

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix)
{
    if (text.size() - at < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != prefix[i])
            return false;
    return true;
}

std::size_t RunLength(std::string_view text, std::size_t at)
{
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
    std::size_t n = 0;
    while (at + n < text.size() && std::tolower(static_cast<unsigned char>(text[at + n])) == c)
        ++n;
    return n;
}

} // namespace

TDateTime EncodeDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        throw EConvertError("Invalid argument to date encode");
    const date::sys_days days = date::year(year) / month / day;
    return TDateTime(days.time_since_epoch().count() + DeltaDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || millisecond < 0 ||
        millisecond > 999)
        throw EConvertError("Invalid argument to time encode");
    return TDateTime((((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / MSecsPerDay);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    const double date = EncodeDate(year, month, day).Value;
    const double time = EncodeTime(hour, minute, second, millisecond).Value;
    // Before the epoch the fraction still counts forward through the day.
    return TDateTime(date >= 0 ? date + time : date - time);
}

std::optional<TDateTimeParts> TryDecodeDateTime(TDateTime value)
{
    // Days past the calendar's years fail here, before any conversion to an
    // integer: not a number, the infinities and a huge value among them.
    if (!(value.Value > FirstDecodableDay - 1 && value.Value < LastDecodableDay + 1))
        return std::nullopt;
    double whole = std::trunc(value.Value);
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(value.Value - whole) * MSecsPerDay));
    if (ms >= static_cast<std::int64_t>(MSecsPerDay)) {
        ms -= static_cast<std::int64_t>(MSecsPerDay);
        whole += value.Value < 0 ? -1 : 1;
    }
    if (whole < FirstDecodableDay || whole > LastDecodableDay)
        return std::nullopt;
    const date::year_month_day ymd{date::sys_days(date::days(static_cast<int>(whole) - DeltaDays))};
    TDateTimeParts parts;
    parts.Year = static_cast<int>(ymd.year());
    parts.Month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    parts.Day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    parts.Hour = static_cast<int>(ms / 3600000);
    parts.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.Millisecond = static_cast<int>(ms % 1000);
    return parts;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    const std::optional<TDateTimeParts> parts = TryDecodeDateTime(value);
    if (!parts)
        throw EConvertError("'" + KroFloatToStr(value.Value) + "' is not a valid date-time value");
    return *parts;
}

std::optional<TDateTimeParts> TryDecodeEncodableDateTime(TDateTime value)
{
    std::optional<TDateTimeParts> parts = TryDecodeDateTime(value);
    if (parts && (parts->Year < 1 || parts->Year > 9999))
        parts.reset();
    return parts;
}

TDateTime UTCDateTimeFromSystem(system_clock::time_point tp)
{
    return FromMilliseconds(duration_cast<milliseconds>(tp.time_since_epoch()).count());
}

TDateTime LocalDateTimeFromSystem(system_clock::time_point tp)
{
    const std::time_t seconds = system_clock::to_time_t(tp);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = duration_cast<milliseconds>(tp.time_since_epoch()).count();
    return FromMilliseconds(ms + static_cast<std::int64_t>(local.tm_gmtoff) * 1000);
}

system_clock::time_point SystemFromUTCDateTime(TDateTime utc)
{
    const auto ms = std::llround((utc.Value - DeltaDays) * MSecsPerDay);
    return system_clock::time_point(milliseconds(ms));
}

std::string FormatDateTime(std::string_view format, TDateTime value)
{
    static constexpr std::array<const char *, 12> monthNames{"January", "February", "March",     "April",
                                                             "May",     "June",     "July",      "August",
                                                             "September", "October", "November", "December"};
    static constexpr std::array<const char *, 7> dayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                          "Thursday", "Friday", "Saturday"};
    const TDateTimeParts p = DecodeDateTime(value);
    const auto weekday = date::weekday(date::sys_days(date::year(p.Year) / p.Month / p.Day)).c_encoding();

    // A 12-hour clock when the pattern holds an am/pm marker.
    const bool twelveHour = [&] {
        for (std::size_t i = 0; i < format.size(); ++i)
            if (StartsWithNoCase(format, i, "am/pm") || StartsWithNoCase(format, i, "a/p"))
                return true;
        return false;
    }();
    const int hour12 = p.Hour % 12 == 0 ? 12 : p.Hour % 12;

    std::string out;
    bool lastWasHour = false;
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i];
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '"' || c == '\'') {
            const auto end = format.find(c, i + 1);
            out.append(format.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1));
            i = end == std::string_view::npos ? format.size() : end + 1;
            continue;
        }
        if (StartsWithNoCase(format, i, "am/pm")) {
            out += p.Hour < 12 ? "am" : "pm";
            i += 5;
            continue;
        }
        if (StartsWithNoCase(format, i, "a/p")) {
            out += p.Hour < 12 ? "a" : "p";
            i += 3;
            continue;
        }
        const std::size_t n = RunLength(format, i);
        bool isHour = false;
        switch (lower) {
        case 'y':
            out += n <= 2 ? Pad(p.Year % 100, 2) : Pad(p.Year, 4);
            break;
        case 'm':
            if (lastWasHour && n <= 2)
                out += Pad(p.Minute, n == 1 ? 1 : 2);
            else if (n >= 4)
                out += monthNames[p.Month - 1];
            else if (n == 3)
                out += std::string(monthNames[p.Month - 1]).substr(0, 3);
            else
                out += Pad(p.Month, static_cast<int>(n));
            break;
        case 'd':
            if (n >= 4)
                out += dayNames[weekday];
            else if (n == 3)
                out += std::string(dayNames[weekday]).substr(0, 3);
            else
                out += Pad(p.Day, static_cast<int>(n));
            break;
        case 'h':
            out += Pad(twelveHour ? hour12 : p.Hour, n >= 2 ? 2 : 1);
            isHour = true;
            break;
        case 'n':
            out += Pad(p.Minute, n >= 2 ? 2 : 1);
            break;
        case 's':
            out += Pad(p.Second, n >= 2 ? 2 : 1);
            break;
        case 'z':
            out += Pad(p.Millisecond, n >= 3 ? 3 : 1);
            break;
        default:
            out.append(format.substr(i, n));
            i += n;
            continue;
        }
        lastWasHour = isHour;
        i += n;
    }
    return out;
}

std::string DateTimeToStr(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    if (p.Hour == 0 && p.Minute == 0 && p.Second == 0 && p.Millisecond == 0)
        return FormatDateTime("dd/mm/yyyy", value);
    return FormatDateTime("dd/mm/yyyy hh:nn:ss", value);
}

TDateTime SetToEndOfDay(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return EncodeDateTime(p.Year, p.Month, p.Day, 23, 59, 59, 0);
}

TDateTime StartOfTheDay(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return EncodeDateTime(p.Year, p.Month, p.Day, 0, 0, 0, 0);
}

TDateTime EndOfTheDay(TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return EncodeDateTime(p.Year, p.Month, p.Day, 23, 59, 59, 999);
}

TDateTime IncMonth(TDateTime value, int count)
{
    using namespace std::chrono;
    const TDateTimeParts parts = DecodeDateTime(value);
    const year_month target = year(parts.Year) / parts.Month + months(count);
    const int lastDay = static_cast<int>(static_cast<unsigned>((target / last).day()));
    return EncodeDateTime(static_cast<int>(target.year()), static_cast<int>(static_cast<unsigned>(target.month())),
                          std::min(parts.Day, lastDay), parts.Hour, parts.Minute, parts.Second, parts.Millisecond);
}

TDateTime TTimeZoneUtilities::LocalTimeToUTC(TDateTime local)
{
    const TDateTimeParts p = DecodeDateTime(local);
    std::tm tm{};
    tm.tm_year = p.Year - 1900;
    tm.tm_mon = p.Month - 1;
    tm.tm_mday = p.Day;
    tm.tm_hour = p.Hour;
    tm.tm_min = p.Minute;
    tm.tm_sec = p.Second;
    tm.tm_isdst = -1; // let the zone's rules decide daylight saving by date
    const std::time_t seconds = mktime(&tm);
    return FromMilliseconds(static_cast<std::int64_t>(seconds) * 1000 + p.Millisecond);
}

namespace {

const date::time_zone &NamedZone(const std::string &zoneName)
{
    const std::string ianaName = IanaZoneOfWindowsZone(zoneName);
    try {
        return *date::locate_zone(ianaName.empty() ? zoneName : ianaName);
    } catch (const std::runtime_error &e) {
        throw EConvertError(e.what());
    }
}

TDateTime InZone(const date::time_zone &zone, std::chrono::system_clock::time_point utc)
{
    const auto local = zone.to_local(time_point_cast<milliseconds>(utc));
    return FromMilliseconds(local.time_since_epoch().count());
}

} // namespace

TDateTime TTimeZoneUtilities::GetTimeInTimeZone(const std::string &zoneName)
{
    return InZone(NamedZone(zoneName), KroClockNow());
}

TDateTime TTimeZoneUtilities::UTCToTimeInTimeZone(TDateTime utc, const std::string &zoneName)
{
    return InZone(NamedZone(zoneName), SystemFromUTCDateTime(utc));
}

std::string TTimeZoneUtilities::LocalWindowsTimeZoneName()
{
    std::string ianaName;
    if (const char *tz = std::getenv("TZ")) {
        // A leading ":" marks a zone name rather than a rule text.
        ianaName = tz[0] == ':' ? tz + 1 : tz;
    } else {
        try {
            ianaName = date::current_zone()->name();
        } catch (const std::runtime_error &) {
            // No zone the library can name: the default below.
        }
    }
    const std::string windowsName = WindowsZoneOfIanaZone(ianaName);
    return windowsName.empty() ? "GMT Standard Time" : windowsName;
}

} // namespace kroshare
