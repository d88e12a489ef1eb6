// The report server's schedules: a trigger file's first line, then the
// schedule sections of reports.ini, each followed to its next run and shown
// as the schedule log line shows it.

#include "KroShare/uIniFile.h"
#include "KroShare/uKroDateTime.h"
#include "fuzz/FuzzSupport.h"
#include "reportserver/uReportSchedule.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace kroshare;
using namespace reportserver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const TFuzzFolder folder;
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::size_t end = input.find('\n');
    const std::string line(input.substr(0, end));
    const std::string_view settings = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);

    const std::optional<TDateTime> trigger = TriggerTimeFromText(line);
    if (trigger)
        FormatDateTime("dd/mm/yyyy hh:nn:ss", *trigger);
    const TIniFile ini(folder.Write("reports.ini", settings));
    for (const TReportSchedule &schedule : LoadReportSchedules(ini)) {
        Require(schedule.Index >= 0 && schedule.Index <= 255, "schedules are numbered 0 to 255");
        if (const std::optional<TDateTime> next = NextTrigger(schedule, trigger.value_or(TDateTime())))
            FormatDateTime("dd/mm/yyyy hh:nn:ss", *next);
    }
    return 0;
}
