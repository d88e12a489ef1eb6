/*
 * Checks date-times kept as a double: whole days since 30 December 1899 with the time of day as
 * the fraction. The tests encode values, decode or format them again and compare the parts or the
 * text, with most care at the edges, where rounding to a millisecond carries into the next day or
 * a year leaves the calendar. The later ones move through months and time zones, with a scoped
 * zone or a fake clock in place of the machine's own settings.
 */
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "testing/uFakeClock.h"
#include "testing/uScopedZone.h"
#include "testing/uTestSupport.h"

#include <cfloat>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ctime>
#include <string>
#include <tuple>
#include <gtest/gtest.h>

using namespace kroshare;

TEST(DateTimeTest, EncodesDaysSinceTheEpochOf1899)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1).Value, 36526.0);
    // 18:00 is three quarters of a day, hence .75.
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 18, 0, 0, 0).Value, 36526.75);
    // Before the epoch the time of day still counts forward.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0).Value, -1.25);
    // The sign belongs to the day alone: -1.25 is day -1, the 29th, plus a quarter of a day, so
    // 06:00. Read as a plain number line it would be 18:00 on the 28th.
    const TDateTimeParts p = DecodeDateTime(TDateTime(-1.25));
    EXPECT_EQ(p.Day, 29);
    EXPECT_EQ(p.Hour, 6);
}

TEST(DateTimeTest, DecodeRoundTripsToTheMillisecond)
{
    const TDateTime t = EncodeDateTime(2024, 2, 29, 23, 59, 59, 999);
    const TDateTimeParts p = DecodeDateTime(t);
    EXPECT_EQ(p.Year, 2024);
    EXPECT_EQ(p.Month, 2);
    EXPECT_EQ(p.Day, 29);
    EXPECT_EQ(p.Hour, 23);
    EXPECT_EQ(p.Minute, 59);
    EXPECT_EQ(p.Second, 59);
    EXPECT_EQ(p.Millisecond, 999);
}

// A time within half a millisecond of midnight is the next day's 00:00:00.000,
// never hour 24 of its own day: the carry runs through day, month and year.
TEST(DateTimeTest, HalfAMillisecondBeforeMidnightIsTheNextDay)
{
    // One day and the midnight that follows it, as parts and in three text forms, so that decoding
    // and formatting are held to the same carry.
    struct TDay {
        TDateTime Date;
        TDateTimeParts Next;
        const char *NextText;
        const char *NextDay;
        const char *NextShort;
    };
    const TDay days[] = {
        {EncodeDate(2024, 12, 31), {2025, 1, 1, 0, 0, 0, 0}, "2025-01-01 00:00:00.000", "Wednesday 12 am",
         "01/01/2025"},
        {EncodeDate(2024, 2, 28), {2024, 2, 29, 0, 0, 0, 0}, "2024-02-29 00:00:00.000", "Thursday 12 am",
         "29/02/2024"},
    };
    for (const TDay &day : days) {
        // 23:59:59.9995 to 23:59:59.9999.
        for (const double tenths : {5, 6, 7, 8, 9}) {
            // With tenths at 5 this is 86399999.5 ms into the day, which rounds to 86400000, a
            // full day.
            const TDateTime t(day.Date.Value + (86399999.0 + tenths / 10) / MSecsPerDay);
            SCOPED_TRACE(DateTimeToStr(day.Date) + " 23:59:59.999" + std::to_string(static_cast<int>(tenths)));
            const TDateTimeParts p = DecodeDateTime(t);
            EXPECT_EQ(std::tie(p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.Millisecond),
                      std::tie(day.Next.Year, day.Next.Month, day.Next.Day, day.Next.Hour, day.Next.Minute,
                               day.Next.Second, day.Next.Millisecond));
            EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", t), day.NextText);
            EXPECT_EQ(FormatDateTime("dddd h am/pm", t), day.NextDay);
            EXPECT_EQ(DateTimeToStr(t), day.NextShort);
        }
        // Below the half the last millisecond of the day stays.
        const TDateTime before(day.Date.Value + 86399999.4 / MSecsPerDay);
        EXPECT_EQ(FormatDateTime("hh:nn:ss.zzz", before), "23:59:59.999");
        EXPECT_EQ(DecodeDateTime(before).Day, DecodeDateTime(day.Date).Day);
    }
}

TEST(DateTimeTest, InvalidDatesAreConvertErrors)
{
    // 2023 is no leap year. Hour 24 is refused as well, not taken as the next midnight.
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

// Any double decodes or is refused: the calendar's years end at -32767 and
// 32767, and a value beyond them (huge, infinite, not a number) has no parts
// rather than a year wrapped through 16 bits.
TEST(DateTimeTest, DecodingAnyValueDecodesItOrRefusesIt)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        const char *name;
        double value;
        std::optional<int> year; // none: no parts
        // Encodable is the narrower range, years 1 to 9999. Year 0 and year 10000 still decode,
        // but TryDecodeEncodableDateTime must refuse them.
        bool encodable;
    } cases[] = {
        {"year 1", EncodeDate(1, 1, 1).Value, 1, true},
        {"year 9999", EncodeDateTime(9999, 12, 31, 23, 59, 59, 999).Value, 9999, true},
        {"year 10000", EncodeDate(9999, 12, 31).Value + 1, 10000, false},
        {"year 0", EncodeDate(1, 1, 1).Value - 1, 0, false},
        {"the last day of year 32767", 11274306.5, 32767, false},
        {"year 32768", 11274307, std::nullopt, false},
        {"the last day of 32767 rounding into 32768", 11274307 - OneMillisecond / 4, std::nullopt, false},
        {"the first day of year -32767", -12661859, -32767, false},
        {"before year -32767", -12661860, std::nullopt, false},
        {"year 65537, year 1 through 16 bits", 23243104, std::nullopt, false},
        {"huge", 1e300, std::nullopt, false},
        {"huge negative", -DBL_MAX, std::nullopt, false},
        {"infinite", infinity, std::nullopt, false},
        {"minus infinite", -infinity, std::nullopt, false},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<TDateTimeParts> parts = TryDecodeDateTime(TDateTime(c.value));
        EXPECT_EQ(TryDecodeEncodableDateTime(TDateTime(c.value)).has_value(), c.encodable);
        // Without parts the Try form returns nothing, while DecodeDateTime and FormatDateTime
        // raise.
        if (!c.year) {
            EXPECT_FALSE(parts.has_value());
            EXPECT_THROW(DecodeDateTime(TDateTime(c.value)), EConvertError);
            EXPECT_THROW(FormatDateTime("yyyy", TDateTime(c.value)), EConvertError);
        } else {
            ASSERT_TRUE(parts.has_value());
            EXPECT_EQ(parts->Year, c.year);
            EXPECT_EQ(DecodeDateTime(TDateTime(c.value)).Year, c.year);
        }
    }
    // The text names the value that was refused, with infinity spelled INF.
    EXPECT_EQ(ErrorOf([&] { DecodeDateTime(TDateTime(infinity)); }),
              "EConvertError: 'INF' is not a valid date-time value");
}

TEST(DateTimeTest, FormatsTheSystemsPatterns)
{
    const TDateTime t = EncodeDateTime(2024, 12, 31, 15, 4, 5, 67);
    struct TCase {
        const char *Pattern;
        const char *Expected;
    };
    // An am/pm anywhere in the pattern turns the hour to the 12-hour clock, even though it stands
    // after the hour: 15 becomes 03. Doubled letters pad with a zero and single ones do not, and
    // quoted text is copied as it is.
    for (const TCase &c : {
             TCase{"dd-mm-yyyy hh:nn:ss.zzz", "31-12-2024 15:04:05.067"},
             TCase{"yymmdd_hh_", "241231_15_"},
             TCase{"yymmddhhnnss", "241231150405"},
             TCase{"dd-mmm-yyyy hh:nn.ss am/pm ", "31-Dec-2024 03:04.05 pm "},
             TCase{"d/m/yy h:n:s", "31/12/24 15:4:5"},
             TCase{"hh:mm", "15:04"}, // minutes, not the month, after the hour
             TCase{"dddd d mmmm", "Tuesday 31 December"},
             TCase{"'Day' dd", "Day 31"},
         })
        EXPECT_EQ(FormatDateTime(c.Pattern, t), c.Expected) << c.Pattern;
}

TEST(DateTimeTest, EndOfDayKeepsTheDate)
{
    const TDateTime end = SetToEndOfDay(EncodeDateTime(2024, 6, 1, 8, 15, 0, 500));
    // SetToEndOfDay stops at the last whole second, while EndOfTheDay below goes on to .999. The
    // two are not interchangeable.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", end), "2024-06-01 23:59:59.000");
    const TDateTime t = EncodeDateTime(2024, 6, 1, 8, 15, 0, 500);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", StartOfTheDay(t)), "2024-06-01 00:00:00.000");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", EndOfTheDay(t)), "2024-06-01 23:59:59.999");
}

TEST(DateTimeTest, IncMonthKeepsTheDayWhereTheMonthHasIt)
{
    // A day the target month lacks falls back to its last day, so 31 January plus one month is 29
    // February 2024. Minus 13 from January 2024 crosses two year ends: 12 back is January 2023,
    // one more is December 2022.
    const struct {
        TDateTime From;
        int Months;
        const char *Expected;
    } cases[] = {
        {EncodeDateTime(2024, 1, 31, 9, 30, 0, 0), 1, "2024-02-29 09:30"},
        {EncodeDateTime(2024, 3, 31, 9, 30, 0, 0), -1, "2024-02-29 09:30"},
        {EncodeDateTime(2024, 1, 15, 0, 0, 0, 0), -13, "2022-12-15 00:00"},
        {EncodeDateTime(2023, 12, 15, 0, 0, 0, 0), 24, "2025-12-15 00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", IncMonth(c.From, c.Months)), c.Expected) << c.Months;
}

TEST(DateTimeTest, LocalTimeToUTCFollowsDaylightSavingByDate)
{
    // Berlin is two hours ahead of UTC in July and one in January, so the same local noon gives
    // 10:00 and 11:00.
    TScopedZone zone("Europe/Berlin");
    EXPECT_EQ(FormatDateTime("hh:nn", TTimeZoneUtilities::LocalTimeToUTC(EncodeDateTime(2024, 7, 1, 12, 0, 0, 0))),
              "10:00");
    EXPECT_EQ(FormatDateTime("hh:nn", TTimeZoneUtilities::LocalTimeToUTC(EncodeDateTime(2024, 1, 15, 12, 0, 0, 0))),
              "11:00");
}

TEST(DateTimeTest, TimeInANamedZone)
{
    // The function reads the current time, so the clock is fixed at 10:00 UTC. New York is four
    // hours behind in July.
    TFakeClock clock(SystemFromUTCDateTime(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0)));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", TTimeZoneUtilities::GetTimeInTimeZone("America/New_York")),
              "2024-07-01 06:00");
    EXPECT_THROW(TTimeZoneUtilities::GetTimeInTimeZone("Atlantis/Capital"), EConvertError);
}

// Summer and winter times of one zone by either of its names; the date, not
// today, decides daylight saving.
TEST(DateTimeTest, AGivenUTCTimeInANamedZone)
{
    // The zone may be given by its IANA or its Windows name. Two cases also change the date: 02:30
    // UTC less five hours falls on the day before, and 20:00 plus the eleven hours of the
    // Australian summer on the day after.
    struct TCase {
        const char *Zone;
        TDateTime UTC;
        const char *Expected;
    } cases[] = {
        {"America/New_York", EncodeDateTime(2024, 7, 1, 10, 0, 0, 0), "2024-07-01 06:00"},
        {"Eastern Standard Time", EncodeDateTime(2024, 7, 1, 10, 0, 0, 0), "2024-07-01 06:00"},
        {"Eastern Standard Time", EncodeDateTime(2024, 1, 15, 2, 30, 0, 0), "2024-01-14 21:30"},
        {"AUS Eastern Standard Time", EncodeDateTime(2024, 1, 15, 20, 0, 0, 0), "2024-01-16 07:00"},
    };
    // The clock stands in the northern winter. If today's offset were used, the July cases would
    // give 05:00 instead of 06:00.
    TFakeClock clock(SystemFromUTCDateTime(EncodeDateTime(2030, 3, 1, 0, 0, 0, 0)));
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Zone);
        EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", TTimeZoneUtilities::UTCToTimeInTimeZone(c.UTC, c.Zone)),
                  c.Expected);
    }
    EXPECT_THROW(TTimeZoneUtilities::UTCToTimeInTimeZone(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0), "Atlantis/Capital"),
                 EConvertError);
}
