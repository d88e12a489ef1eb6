#include "testing/uFakeClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "testing/uScopedZone.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

TEST(DateTimeTest, EncodesDaysSinceTheEpochOf1899)
{
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0.0);
    EXPECT_EQ(EncodeDate(2000, 1, 1).Value, 36526.0);
    EXPECT_DOUBLE_EQ(EncodeDateTime(2000, 1, 1, 18, 0, 0, 0).Value, 36526.75);
    // Before the epoch the time of day still counts forward.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0).Value, -1.25);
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

TEST(DateTimeTest, InvalidDatesAreConvertErrors)
{
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeDate(2024, 13, 1), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTimeTest, FormatsTheSystemsPatterns)
{
    const TDateTime t = EncodeDateTime(2024, 12, 31, 15, 4, 5, 67);
    struct TCase {
        const char *Pattern;
        const char *Expected;
    };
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
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", end), "2024-06-01 23:59:59.000");
}

TEST(DateTimeTest, IncMonthKeepsTheDayWhereTheMonthHasIt)
{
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
    TScopedZone zone("Europe/Berlin");
    EXPECT_EQ(FormatDateTime("hh:nn", TTimeZoneUtilities::LocalTimeToUTC(EncodeDateTime(2024, 7, 1, 12, 0, 0, 0))),
              "10:00");
    EXPECT_EQ(FormatDateTime("hh:nn", TTimeZoneUtilities::LocalTimeToUTC(EncodeDateTime(2024, 1, 15, 12, 0, 0, 0))),
              "11:00");
}

TEST(DateTimeTest, TimeInANamedZone)
{
    TFakeClock clock(SystemFromUTCDateTime(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0)));
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", TTimeZoneUtilities::GetTimeInTimeZone("America/New_York")),
              "2024-07-01 06:00");
    EXPECT_THROW(TTimeZoneUtilities::GetTimeInTimeZone("Atlantis/Capital"), EConvertError);
}
