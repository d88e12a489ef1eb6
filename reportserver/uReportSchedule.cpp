#include "reportserver/uReportSchedule.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "reportserver/uReportLauncherSettings.h"

#include <cmath>

namespace reportserver {

namespace {

constexpr int MaxSchedules = 256;

// 0 Monday … 6 Sunday; day 0 (30 December 1899) was a Saturday.
int DaysAfterMonday(TDateTime value)
{
    const auto day = static_cast<long long>(std::floor(value.Value));
    return static_cast<int>(((day + 5) % 7 + 7) % 7);
}

// From 1 January of year 1 to 31 December 9999, the years a date shows.
bool ShowsAsDate(TDateTime value)
{
    static const double first = EncodeDate(1, 1, 1).Value;
    static const double last = EncodeDate(9999, 12, 31).Value + 1.0;
    return value.Value >= first && value.Value < last;
}

} // namespace

std::vector<TReportSchedule> LoadReportSchedules(const TIniFile &settings)
{
    std::vector<TReportSchedule> schedules;
    for (int n = 0; n < MaxSchedules; ++n) {
        const std::string section = "ReportSchedule" + std::to_string(n);
        if (!settings.SectionExists(section))
            continue;
        TReportSchedule schedule;
        schedule.Index = n;
        schedule.Enabled = ReadSettingBool(settings, section, "Enabled", true);
        schedule.ReportType = settings.ReadString(section, "Type", "None");
        schedule.ScheduleType = settings.ReadString(section, "ScheduleType", "None");
        schedule.Schedule = ReadSettingInteger(settings, section, "Schedule", 0);
        schedule.Offset = ReadSettingInteger(settings, section, "Time", 0);
        const std::string parameters = section + ".Parameters";
        for (const std::string &key : settings.ReadSection(parameters))
            schedule.Parameters.push_back(key + "=" + settings.ReadString(parameters, key, ""));
        schedules.push_back(std::move(schedule));
    }
    return schedules;
}

std::optional<TDateTime> NextTrigger(const TReportSchedule &schedule, TDateTime lastTrigger)
{
    const std::string type = LowerCase(schedule.ScheduleType);
    const double offset = schedule.Offset * OneSecond;
    const TDateTime day = StartOfTheDay(lastTrigger);
    std::optional<TDateTime> next;
    if (type == "daily") {
        next = day + 1.0 + offset;
    } else if (type == "weekly") {
        const TDateTime weekOn = day + 7.0;
        next = weekOn - DaysAfterMonday(weekOn) + schedule.Schedule + offset;
    } else if (type == "monthly") {
        // A last run in December 9999 has no next month.
        try {
            const TDateTimeParts parts = DecodeDateTime(IncMonth(day, 1));
            next = EncodeDate(parts.Year, parts.Month, 1) + (schedule.Schedule - 1.0) + offset;
        } catch (const EConvertError &) {
            return std::nullopt;
        }
    }
    if (next && !ShowsAsDate(*next))
        return std::nullopt;
    return next;
}

std::optional<TDateTime> TriggerTimeFromText(const std::string &line)
{
    try {
        const TDateTime value(KroStrToFloat(line));
        if (ShowsAsDate(value))
            return value;
    } catch (const EConvertError &) {
        // No number.
    }
    return std::nullopt;
}

} // namespace reportserver
