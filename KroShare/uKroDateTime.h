#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace kroshare {

// A point in time as the system stores it: days since 30 December 1899, the
// fraction being the time of day. Zones are the caller's business: most
// values are the machine's local time, some are UTC or a controller's time.
struct TDateTime {
    double Value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double value) : Value(value) {}

    constexpr auto operator<=>(const TDateTime &) const = default;
    constexpr TDateTime operator+(double days) const { return TDateTime(Value + days); }
    constexpr TDateTime operator-(double days) const { return TDateTime(Value - days); }
    constexpr double operator-(TDateTime other) const { return Value - other.Value; }
};

inline constexpr double MSecsPerDay = 86400000.0;
inline constexpr double OneMillisecond = 1.0 / MSecsPerDay;
inline constexpr double OneSecond = 1.0 / 86400.0;

struct TDateTimeParts {
    int Year = 1899, Month = 12, Day = 30;
    int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Encoders raise EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
// The parts of any value in the years -32767 to 32767; nothing for a value
// beyond them, not a number and the infinities included.
std::optional<TDateTimeParts> TryDecodeDateTime(TDateTime value);
// The same; EConvertError for a value that has no parts.
TDateTimeParts DecodeDateTime(TDateTime value);
// The parts of a value in the years 1 to 9999, the years the encoders take
// and the date-time texts between programs carry; nothing for any other.
std::optional<TDateTimeParts> TryDecodeEncodableDateTime(TDateTime value);

// Conversions from the system clock: as UTC, or as the machine's local time
// (the TZ environment variable and /etc/localtime decide the zone).
TDateTime UTCDateTimeFromSystem(std::chrono::system_clock::time_point tp);
TDateTime LocalDateTimeFromSystem(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point SystemFromUTCDateTime(TDateTime utc);

// Formats with the system's date-time patterns: yyyy yy mmmm mmm mm m dddd
// ddd dd d hh h nn n ss s zzz z am/pm a/p, text in quotes kept as it stands.
// Month and day names are English whatever the locale.
std::string FormatDateTime(std::string_view format, TDateTime value);

// The system's date and time form: "dd/mm/yyyy hh:nn:ss", the time left
// out at midnight exactly.
std::string DateTimeToStr(TDateTime value);

// The same day at 23:59:59.000.
TDateTime SetToEndOfDay(TDateTime value);
// 00:00:00.000 and 23:59:59.999 of the value's day.
TDateTime StartOfTheDay(TDateTime value);
TDateTime EndOfTheDay(TDateTime value);

// The same day and time of day some calendar months away (back for a
// negative count); a day past the end of the month reached becomes that
// month's last day.
TDateTime IncMonth(TDateTime value, int count);

class TTimeZoneUtilities {
public:
    // The machine's local time converted to UTC with the machine's rules.
    static TDateTime LocalTimeToUTC(TDateTime local);
    // The current time in the zone named by its Windows standard name
    // ("GMT Standard Time", see uWindowsTimeZones) or its IANA name
    // ("Europe/London"); an unknown name raises EConvertError.
    static TDateTime GetTimeInTimeZone(const std::string &zoneName);
    // The given UTC time in the zone named as GetTimeInTimeZone takes; an
    // unknown name raises EConvertError.
    static TDateTime UTCToTimeInTimeZone(TDateTime utc, const std::string &zoneName);
    // The Windows standard name of the machine's zone (TZ when set, else
    // the system's zone); "GMT Standard Time" when no Windows zone stands
    // for it.
    static std::string LocalWindowsTimeZoneName();
};

} // namespace kroshare
