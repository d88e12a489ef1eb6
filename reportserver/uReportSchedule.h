#pragma once

#include "KroShare/uKroDateTime.h"
#include "reportserver/uReportServerNamespace.h"

#include <optional>
#include <string>
#include <vector>

namespace kroshare {
class TIniFile;
} // namespace kroshare

namespace reportserver {

// One schedule of reports.ini (section "ReportSchedule<N>"): which report is
// made for every stored controller, and when. A plain value; the launcher's
// thread owns the list.
struct TReportSchedule {
    bool Enabled = true;
    int Index = 0;                          // N of the section
    std::string ReportType;                 // a report name ("Discharge", …)
    std::string ScheduleType = "None";      // "daily", "weekly", "monthly", any case
    int Schedule = 0;                       // weekly: days after Monday; monthly: day of the month
    int Offset = 0;                         // seconds after midnight
    std::vector<std::string> Parameters;    // "key=value" of section "ReportSchedule<N>.Parameters"
};

// Sections "ReportSchedule0" to "ReportSchedule255" that exist, in order of N.
// A value that is no number or boolean takes its default, logged.
std::vector<TReportSchedule> LoadReportSchedules(const TIniFile &settings);

// The next run by time after the last one: the start of the next day, the
// Monday a week on plus Schedule days, or the first of the next month plus
// Schedule - 1 days, each plus Offset seconds. None for any other schedule
// type (those run only by their manual trigger), and none when the keys
// push the run beyond the years a date shows.
std::optional<TDateTime> NextTrigger(const TReportSchedule &schedule, TDateTime lastTrigger);

// The time of a trigger file's first line: a floating date-time number
// with "." from 1 January of year 1 to 31 December 9999. None for any other
// text, so that a stray file cannot name a time no date can show.
std::optional<TDateTime> TriggerTimeFromText(const std::string &line);

} // namespace reportserver
