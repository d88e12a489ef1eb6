/*
 * Holds what the PDF and the CSV report share: choosing and sorting one controller's log lines,
 * the texts for strings, period, date and state, and the making of test lines. Both writers call
 * ControllerLogs once per controller, so lines of a controller they were not given don't appear.
 * The functions keep no state between calls.
 */
#include "reports/yarrowin/uYarrowinLogs.h"

#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/sites/uCvR3300.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <tuple>

using namespace model;

namespace reports {

// Returns pointers to the records inside logs, so the result is good only while logs lives and is
// unchanged.
std::vector<const TReadingStatusPermanentLog *> ControllerLogs(const TReadingStatusPermanentLogs &logs, int r3300Id,
                                                               TLogOrder order)
{
    std::vector<const TReadingStatusPermanentLog *> lines;
    for (const TReadingStatusPermanentLog *log : logs.Records())
        if (log->GetR3300ID() == r3300Id)
            lines.push_back(log);
    const auto fields = [order](const TReadingStatusPermanentLog *log) {
        const int string = log->GetStringNumber();
        // ByString puts 0.0 in place of the date, so the date never decides. The string number is
        // cast to double below because both returns of the lambda must have the same tuple type.
        const double date = order == TLogOrder::ByString ? 0.0 : log->GetLogDate().Value;
        if (order == TLogOrder::ByDate)
            return std::make_tuple(date, static_cast<double>(string), log->GetMBNumber(), log->GetReadingType());
        return std::make_tuple(static_cast<double>(string), date, log->GetMBNumber(), log->GetReadingType());
    };
    // Lines equal in all four fields keep their order from logs. ByDate puts string 2 on day 1
    // before string 1 on day 5; ByStringAndDate does the reverse.
    std::stable_sort(lines.begin(), lines.end(), [&](const auto *a, const auto *b) { return fields(a) < fields(b); });
    return lines;
}

std::string StringsText(const std::string &stringNumbers, int totalStrings)
{
    if (stringNumbers.empty())
        return {};
    return stringNumbers + " of " + std::to_string(totalStrings);
}

std::string PeriodText(TDateTime start, TDateTime end, const TReportLocale &locale)
{
    return ReportFormatDate(start, locale) + " to " + ReportFormatDate(end, locale);
}

std::string LogDateText(TDateTime value, const TReportLocale &locale)
{
    const TDateTimeParts p = DecodeDateTime(value);
    return (locale.Locale.toString(QDate(p.Year, p.Month, p.Day), locale.ShortDate) + ' ' +
            locale.Locale.toString(QTime(p.Hour, p.Minute, p.Second), locale.LongTime))
        .toStdString();
}

std::string StringStateText(const std::string &state)
{
    // The match is exact and minds case: "Float" is returned as it is, "float" gives empty text.
    for (const char *known : {"Charge", "Float", "Invalid", "Discharge", "Idle"})
        if (state == known)
            return state;
    return {};
}

void MakeTestLogs(const TCvR3300s &controllers, TDateTime start, TDateTime end,
                  const std::vector<std::vector<int>> &stringsOf, TReadingStatusPermanentLogs &logs)
{
    // Seeded from the clock, so test lines differ from run to run.
    std::mt19937 random(static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count()));
    const auto whole = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const auto fraction = [&] { return std::uniform_real_distribution<double>(0.0, 1.0)(random); };
    const auto add = [&](int controller, int string, TDateTime day, int type, int block, double low, double high,
                         double by) {
        TReadingStatusPermanentLog &log = *logs.Add();
        log.SetR3300ID(controller);
        log.SetStringNumber(string);
        log.SetLogDate(day);
        log.SetStringState("Idle");
        log.SetReadingType(type);
        log.SetMBNumber(block);
        log.SetLowLimit(static_cast<float>(low));
        log.SetHighLimit(static_cast<float>(high));
        // Six in ten readings lie above the high limit and the rest below the low one: with limits
        // 15 and 25 and by 3 the reading is 28 or 12.
        log.SetReadingValue(whole(0, 9) < 6 ? high + by : low - by);
        log.EndUpdate();
    };
    for (int c = 0; c < controllers.Count(); ++c) {
        const int controller = controllers.GetItem(c)->GetR3300ID();
        // stringsOf needs one entry per controller, in the same order. Days run from the start's
        // midnight while before the end: 45000.5 to 45002.25 gives 45000, 45001 and 45002, with
        // three lines per string each.
        for (const int string : stringsOf[c])
            for (TDateTime day(std::floor(start.Value)); day.Value < end.Value; day.Value += 1.0) {
                add(controller, string, day, 1, whole(1, 7), 10 + fraction(), 10 + whole(0, 4) + fraction(),
                    whole(0, 1) + 0.1);
                add(controller, string, day, 5, whole(1, 7), 1900 + whole(0, 199) + whole(0, 99),
                    2000 + whole(0, 199) + whole(0, 99), whole(0, 199) + 100);
                add(controller, string, day, 2, 0, 15, 25, whole(0, 4) + 1);
            }
    }
}

} // namespace reports
