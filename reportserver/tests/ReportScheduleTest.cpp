/*
 * Pins down when a scheduled report next runs, how schedules and trigger times are read from text,
 * which nice value a priority name gives, and which files count as reports or run files. Times are
 * day numbers held in a double while a schedule's offset is in seconds, so expectations convert
 * between the two. An empty optional stands for a run or time that does not exist. The tests that
 * need files build them in a temporary folder of their own.
 */
#include "reportserver/uReportFiles.h"
#include "reportserver/uReportLauncherSettings.h"
#include "reportserver/uReportSchedule.h"

#include "KroShare/uIniFile.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <optional>
#include <string>

using namespace kroshare;
using namespace reportserver;

namespace fs = std::filesystem;

namespace {

// The offset counts seconds from midnight of the run's day, so 3600 means 01:00. Fields not set
// here keep their defaults.
TReportSchedule Schedule(const std::string &type, int schedule, int offset)
{
    TReportSchedule s;
    s.ScheduleType = type;
    s.Schedule = schedule;
    s.Offset = offset;
    return s;
}

struct TTriggerCase {
    const char *Name;
    TReportSchedule Schedule;
    TDateTime Last;
    TDateTime Next;
};

} // namespace

TEST(ReportSchedule, NextTriggerFollowsTheScheduleType)
{
    // Weekly counts days from Monday = 0 and lands in the week after that of Last: from Monday 9
    // March, day 6 gives 16 + 6 = 22 March, not Sunday the 15th. Monthly takes the first of the
    // next month plus Schedule - 1 days, so 31 December with 10 gives 10 January. Daily takes the
    // next midnight. The type's case is ignored.
    const TTriggerCase cases[] = {
        // Wednesday 11 March 2026 → Wednesday of the following week, 01:00.
        {"weekly Wednesday", Schedule("weekly", 2, 3600), EncodeDateTime(2026, 3, 11, 14, 30, 0, 0),
         EncodeDateTime(2026, 3, 18, 1, 0, 0, 0)},
        {"weekly Monday from a Sunday", Schedule("Weekly", 0, 0), EncodeDateTime(2026, 3, 15, 23, 0, 0, 0),
         EncodeDateTime(2026, 3, 16, 0, 0, 0, 0)},
        {"weekly Sunday from a Monday", Schedule("WEEKLY", 6, 60), EncodeDateTime(2026, 3, 9, 0, 0, 0, 0),
         EncodeDateTime(2026, 3, 22, 0, 1, 0, 0)},
        {"monthly first", Schedule("monthly", 1, 7200), EncodeDateTime(2026, 3, 15, 9, 0, 0, 0),
         EncodeDateTime(2026, 4, 1, 2, 0, 0, 0)},
        {"monthly over the year's end", Schedule("monthly", 10, 0), EncodeDateTime(2026, 12, 31, 9, 0, 0, 0),
         EncodeDateTime(2027, 1, 10, 0, 0, 0, 0)},
        {"daily", Schedule("daily", 0, 1800), EncodeDateTime(2026, 3, 15, 23, 59, 0, 0),
         EncodeDateTime(2026, 3, 16, 0, 30, 0, 0)},
    };
    for (const TTriggerCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TDateTime> next = NextTrigger(c.Schedule, c.Last);
        ASSERT_TRUE(next);
        // Times of day are fractions of a day that a double often cannot hold exactly, hence a
        // tolerance of a tenth of a second.
        EXPECT_NEAR(next->Value, c.Next.Value, OneSecond / 10);
    }
}

TEST(ReportSchedule, OtherTypesNeverRunByTime)
{
    for (const char *type : {"None", "hourly", ""})
        EXPECT_FALSE(NextTrigger(Schedule(type, 0, 0), EncodeDate(2026, 1, 1))) << type;
}

TEST(ReportSchedule, TriggerFilesNameTimesWithinTheYearsADateShows)
{
    // 1 January of year 1 is day -693593; 1 January 10000 day 2958466.
    ASSERT_EQ(EncodeDate(1, 1, 1).Value, -693593.0);
    ASSERT_EQ(EncodeDate(9999, 12, 31).Value, 2958465.0);
    // The range includes its lower end and stops just short of day 2958466, so 2958465.999, late
    // on the last day, still passes. Surrounding blanks are accepted, a decimal comma is not.
    const struct {
        std::string Line;
        std::optional<double> Time;
    } cases[] = {
        {"46097.5", 46097.5},
        {" 46097 ", 46097.0},
        {"-693593", -693593.0},
        {"-693593.001", std::nullopt},
        {"2958465.999", 2958465.999},
        {"2958466", std::nullopt},
        {"1e308", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"46097,5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line);
        const std::optional<TDateTime> time = TriggerTimeFromText(c.Line);
        ASSERT_EQ(time.has_value(), c.Time.has_value());
        if (time) {
            // Exact equality holds because the text and the literal convert to the same double.
            EXPECT_EQ(time->Value, *c.Time);
        }
    }
}

TEST(ReportSchedule, ARunBeyondTheYearsADateShowsNeverComes)
{
    const TDateTime march = EncodeDate(2026, 3, 15);
    // Schedule - 1 would overflow an int here, so the day sum has to be done in a wider type.
    EXPECT_FALSE(NextTrigger(Schedule("monthly", INT_MIN, 0), march));
    EXPECT_FALSE(NextTrigger(Schedule("weekly", INT_MAX, INT_MAX), march));
    // The next midnight, 31 December 9999, is still in range; only the offset of about 24855 days
    // carries the run past the end.
    EXPECT_FALSE(NextTrigger(Schedule("daily", 0, INT_MAX), EncodeDate(9999, 12, 30)));
    EXPECT_FALSE(NextTrigger(Schedule("monthly", 1, 0), EncodeDate(9999, 12, 1)));
    // Extreme values alone do not rule a run out: 1 April less 31 days is 1 March 2026, and the
    // offset then leads to March 2094, well within range.
    EXPECT_EQ(NextTrigger(Schedule("monthly", -30, INT_MAX), march)->Value,
              EncodeDate(2026, 4, 1).Value - 31.0 + INT_MAX * OneSecond);
}

TEST(ReportSchedule, SectionsAreReadWithTheirParametersAndDefaults)
{
    TTempFolder folder;
    {
        std::ofstream ini(folder / "reports.ini");
        // Index 255 is still read and 256 is not, and a Parameters section adds its lines to its
        // schedule without counting as one, so two schedules result. The unreadable Time costs
        // only that value: the offset falls back to 0, one error is logged and the schedule stays.
        ini << "[ReportSchedule3]\nType=Discharge\nScheduleType=weekly\nSchedule=2\nTime=3600\nEnabled=False\n"
               "[ReportSchedule3.Parameters]\nFormat=PDF\nDays=7\n"
               "[ReportSchedule255]\nType=SiteLog\nTime=soon\n"
               "[ReportSchedule256]\nType=SiteLog\n";
    }
    // The capture has to exist before the load, or the error about Time would be missed.
    TLogCapture log;
    const std::vector<TReportSchedule> schedules = LoadReportSchedules(TMemIniFile(folder.File("reports.ini")));
    ASSERT_EQ(schedules.size(), 2U);
    EXPECT_EQ(schedules[0].Index, 3);
    EXPECT_FALSE(schedules[0].Enabled);
    EXPECT_EQ(schedules[0].ReportType, "Discharge");
    EXPECT_EQ(schedules[0].Schedule, 2);
    EXPECT_EQ(schedules[0].Offset, 3600);
    EXPECT_EQ(schedules[0].Parameters, (std::vector<std::string>{"Format=PDF", "Days=7"}));
    EXPECT_EQ(schedules[1].Index, 255);
    EXPECT_TRUE(schedules[1].Enabled);
    EXPECT_EQ(schedules[1].ScheduleType, "None");
    EXPECT_EQ(schedules[1].Offset, 0);
    EXPECT_EQ(Logged("\"soon\" of key Time in section [ReportSchedule255]", kltError).size(), 1U);
}

TEST(ReportLauncherSettings, ProcessLevelsGiveTheirNiceValues)
{
    // A higher nice value means a lower priority, so the idle class has the largest. Names match
    // in either case, and an unknown one gives 0, the same as normal.
    const std::pair<const char *, int> cases[] = {
        {"IDLE_PRIORITY_CLASS", 19},         {"below_normal_priority_class", 10}, {"NORMAL_PRIORITY_CLASS", 0},
        {"ABOVE_NORMAL_PRIORITY_CLASS", -5}, {"HIGH_PRIORITY_CLASS", -10},        {"REALTIME_PRIORITY_CLASS", -15},
        {"FAST", 0},                         {"", 0},
    };
    for (const auto &[level, nice] : cases)
        EXPECT_EQ(ReportProcessNice(level), nice) << level;
}

TEST(ReportFiles, OnlyReportsOfTheReportFolderMayBeDeletedOrMoved)
{
    TTempFolder base;
    const fs::path reports = base / "reports";
    fs::create_directories(reports / "sub");
    for (const char *name : {"a.pdf", "b.CSV", "c.txt", "sub/d.Pdf"})
        std::ofstream(reports / name) << "x";
    std::ofstream(base / "security.pdf") << "x";
    // The link's own path has the right folder and extension, so only following it to its target
    // shows that it leads outside.
    fs::create_symlink(base / "security.pdf", reports / "link.pdf");
    fs::create_directories(reports / "folder.pdf");

    const std::pair<std::string, bool> cases[] = {
        {(reports / "a.pdf").string(), true},
        {(reports / "b.CSV").string(), true},
        {(reports / "sub/d.Pdf").string(), true},
        {(reports / "c.txt").string(), false},                     // not a report
        {(base / "security.pdf").string(), false},                 // outside
        {(reports / "../security.pdf").string(), false},           // outside through ".."
        {(reports / "link.pdf").string(), false},                  // a link to outside
        {(reports / "folder.pdf").string(), false},                // not a regular file
        {(reports / "missing.pdf").string(), false},
        {"reports/a.pdf", false},                                  // relative
        {"", false},
    };
    for (const auto &[file, allowed] : cases)
        EXPECT_EQ(IsReportFolderReport(file, reports), allowed) << file;
}

TEST(ReportFiles, RunFileNames)
{
    // A .tmp name needs digits on both sides of the underscore, as in the parameter file of type 1
    // and item 17, and a .raf name needs digits after "report". For .pdf and .csv the extension is
    // enough. Case is ignored, and the last extension decides, so a .bak copy does not match.
    const std::pair<const char *, bool> cases[] = {
        {"Report1_17.tmp", true}, {"report12.raf", true}, {"x.PDF", true},         {"y.csv", true},
        {"reports.ini", false},   {"security.dat", false}, {"Falwick", false},     {"Report1_17.tmp.bak", false},
        {"Report_1.tmp", false},  {"report.raf", false},   {"Reportx_1.tmp", false},
    };
    for (const auto &[name, run] : cases)
        EXPECT_EQ(IsReportRunFileName(name), run) << name;
}
