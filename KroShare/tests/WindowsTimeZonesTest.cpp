#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uWindowsTimeZones.h"
#include "testing/uFakeClock.h"
#include "testing/uScopedZone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

using namespace kroshare;

namespace {

std::chrono::system_clock::time_point AtUTC(int year, int month, int day, int hour, int minute)
{
    return SystemFromUTCDateTime(EncodeDateTime(year, month, day, hour, minute, 0, 0));
}

std::string TimeIn(const std::string &zone)
{
    return FormatDateTime("yyyy-mm-dd hh:nn", TTimeZoneUtilities::GetTimeInTimeZone(zone));
}

} // namespace

// Each entry's zone is one the library knows, and either name gives its
// time; no zone stands for two Windows names, so the way back is clear.
TEST(WindowsTimeZones, EveryWindowsNameGivesTheTimeOfItsZone)
{
    TFakeClock clock(AtUTC(2024, 7, 1, 10, 0));
    std::set<std::string_view> windowsNames, ianaNames;
    for (const TWindowsTimeZone &zone : WindowsTimeZones()) {
        SCOPED_TRACE(std::string(zone.WindowsName));
        EXPECT_TRUE(windowsNames.insert(zone.WindowsName).second);
        EXPECT_TRUE(ianaNames.insert(zone.IanaName).second) << zone.IanaName;
        const std::string iana(zone.IanaName);
        ASSERT_NO_THROW(TimeIn(iana)) << iana;
        EXPECT_EQ(TimeIn(std::string(zone.WindowsName)), TimeIn(iana));
        EXPECT_EQ(WindowsZoneOfIanaZone(iana), zone.WindowsName);
    }
    EXPECT_GT(WindowsTimeZones().size(), 130u);
}

TEST(WindowsTimeZones, EitherFormNamesTheZone)
{
    const struct {
        const char *Zone;
        const char *Summer; // at 10:00 UTC on 1 July 2024
        const char *Winter; // at 10:00 UTC on 15 January 2024
    } cases[] = {
        {"GMT Standard Time", "2024-07-01 11:00", "2024-01-15 10:00"},
        {"Europe/London", "2024-07-01 11:00", "2024-01-15 10:00"},
        {"gmt standard time", "2024-07-01 11:00", "2024-01-15 10:00"},
        {"W. Europe Standard Time", "2024-07-01 12:00", "2024-01-15 11:00"},
        {"AUS Eastern Standard Time", "2024-07-01 20:00", "2024-01-15 21:00"},
        {"India Standard Time", "2024-07-01 15:30", "2024-01-15 15:30"},
        {"Eastern Standard Time", "2024-07-01 06:00", "2024-01-15 05:00"},
        {"UTC", "2024-07-01 10:00", "2024-01-15 10:00"},
        {"UTC-11", "2024-06-30 23:00", "2024-01-14 23:00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Zone);
        {
            TFakeClock clock(AtUTC(2024, 7, 1, 10, 0));
            EXPECT_EQ(TimeIn(c.Zone), c.Summer);
        }
        TFakeClock clock(AtUTC(2024, 1, 15, 10, 0));
        EXPECT_EQ(TimeIn(c.Zone), c.Winter);
    }
    for (const char *unknown : {"Atlantis Standard Time", "Standard Time", ""})
        EXPECT_THROW(TimeIn(unknown), EConvertError) << unknown;
}

// The machine's zone by its Windows name: links of the zone database, and
// paths to its files, count as the zone they name; a zone no Windows name
// stands for, a rule text or a file elsewhere gives the default.
TEST(WindowsTimeZones, TheMachinesZoneByItsWindowsName)
{
    const struct {
        const char *TZ;
        const char *Expected;
    } cases[] = {
        {"Europe/London", "GMT Standard Time"},
        {"US/Eastern", "Eastern Standard Time"},
        {":Europe/Berlin", "W. Europe Standard Time"},
        {"Asia/Calcutta", "India Standard Time"},
        {"Australia/Sydney", "AUS Eastern Standard Time"},
        {"Etc/UTC", "UTC"},
        {"America/Toronto", "GMT Standard Time"},
        {"CET-1CEST", "GMT Standard Time"},
        {":/usr/share/zoneinfo/Europe/Berlin", "W. Europe Standard Time"},
        {"/etc/passwd", "GMT Standard Time"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.TZ);
        TScopedZone zone(c.TZ);
        EXPECT_EQ(TTimeZoneUtilities::LocalWindowsTimeZoneName(), c.Expected);
    }
    EXPECT_EQ(WindowsZoneOfIanaZone("Europe/Dublin"), "");
    EXPECT_EQ(IanaZoneOfWindowsZone("Romance Standard Time"), "Europe/Paris");
    EXPECT_EQ(IanaZoneOfWindowsZone("Europe/Paris"), "");
}
