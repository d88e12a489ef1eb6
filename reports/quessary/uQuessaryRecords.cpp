/*
 * Turns the fields of the discharge and summary records into the texts of the printed tables and
 * puts the discharges in report order. Both GetFieldAsString methods look a field up by its exact
 * name, which is how the layout's column lists reach the values. SortByStartMinuteAndString
 * rearranges a filled list in place and compares by GetStartTimeInMinutes, not by the exact start.
 * The register functions make the record lists known to the framework or take them out again.
 */
#include "reports/quessary/uQuessaryRecords.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/uServerClasses.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

// The fields come from the lists in the header, so a new one is added there. It prints as "?"
// until GetFieldAsString has a line for it.
KRO_ITEM_IMPLEMENTATION(TDischargeActivityData, TDischargeActivityData_RulesBase, "DischargeActivityData",
                        "DischargeActivityDataID", 0, TDischargeActivityData_FIELDS)
KRO_ITEM_IMPLEMENTATION(TDischargeSummaryByString, TDischargeSummaryByString_RulesBase, "DischargeSummaryByString",
                        "DischargeSummaryByStringID", 0, TDischargeSummaryByString_FIELDS)

namespace {

std::string OneDecimal(double value)
{
    return FloatToString(1, value);
}

std::string Integer(int value)
{
    return ReportFormatInteger(value, 0);
}

// " " for the value that means "none", else the integer.
std::string IntegerOrBlank(int value, int none)
{
    return value == none ? " " : Integer(value);
}

std::string HoursDotMinutes(TDateTime value)
{
    return FormatDateTime("hh.nn", value);
}

} // namespace

// ---- TDischargeActivityData ----

TDateTime TDischargeActivityData::GetStartTimeInMinutes() const
{
    // Times count in days, so 1440 turns them into minutes: 10:30:45 is minute 630.75 of its day
    // and is cut to 630, which is 10:30. The 1e-7 of a minute, about 6 microseconds, makes up for
    // rounding, as a whole minute stored as a fraction of a day can come out just below its number
    // and would be cut to the minute before.
    return TDateTime(std::floor(GetStartTime().Value * 1440 + 1e-7) / 1440);
}

std::string TDischargeActivityData::GetFieldAsString(std::string_view name, TTemperatureType temperatureType) const
{
    // Tested before the name, so a row of string 0 gives a blank even for a name that is not
    // known.
    if (GetStringNumber() == 0)
        return " ";
    // A start of -1 stands for no start time. Date, time and duration are then empty, while the
    // measured values are still shown.
    const bool noStart = GetStartTime().Value == -1;
    if (name == "Date")
        return noStart ? std::string() : ReportFormatDate(GetStartTime());
    if (name == "Time")
        return noStart ? std::string() : HoursDotMinutes(GetStartTime()) + " to " + HoursDotMinutes(GetEndTime());
    if (name == "Duration")
        return noStart ? std::string() : FormatWholeHours(TDateTime(GetEndTime() - GetStartTime()), ':', true);
    if (name == "EndStringVoltage")
        return OneDecimal(GetEndStringVoltage());
    if (name == "MinMBEndVoltage")
        return OneDecimal(GetMinMBEndVoltage());
    if (name == "AverageCurrent")
        return OneDecimal(GetAverageCurrent());
    if (name == "AveragePower")
        return OneDecimal(GetAveragePower());
    if (name == "TotalAh")
        return OneDecimal(GetTotalAh());
    if (name == "DepthOfDischarge")
        return OneDecimal(GetDepthOfDischarge());
    if (name == "MaxMBEndTemp")
        return OneDecimal(ConvertTemperature(temperatureType != ttCelcius, GetMaxMBEndTemp()));
    // The blank stands for a different value by field: -1 for the two monoblock numbers, 0 for the
    // two counts of monoblocks beyond a limit, so rows without any show nothing there.
    if (name == "MinMBEndVoltageNumber")
        return IntegerOrBlank(GetMinMBEndVoltageNumber(), -1);
    if (name == "MaxMBEndTempNumber")
        return IntegerOrBlank(GetMaxMBEndTempNumber(), -1);
    if (name == "MBsBelowVLimit")
        return IntegerOrBlank(GetMBsBelowVLimit(), 0);
    if (name == "MBsAboveTLimit")
        return IntegerOrBlank(GetMBsAboveTLimit(), 0);
    if (name == "StringNumber")
        return Integer(GetStringNumber());
    if (name == "Alarm")
        return GetAlarm() ? "X" : " ";
    if (name == "Remarks")
        return GetRemarks();
    return "?";
}

void TDischargeActivityDatas::SortByStartMinuteAndString()
{
    std::vector<std::unique_ptr<TItem>> rows;
    rows.reserve(Count());
    // Takes the rows out of the list one by one, each Extract passing ownership to the vector, so
    // that they can be sorted as plain pointers. The loop ends because every Extract makes the
    // list shorter.
    while (Count() > 0)
        rows.push_back(Extract(GetItem(0)));
    // A discharge of string 1 at 10:30:50 comes before one of string 2 at 10:30:10, since both
    // fall in minute 10:30 and the string decides. Comparing the times exactly is enough, because
    // equal minutes are computed to the same value.
    std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
        const auto &left = static_cast<const TDischargeActivityData &>(*a);
        const auto &right = static_cast<const TDischargeActivityData &>(*b);
        if (left.GetStartTimeInMinutes() != right.GetStartTimeInMinutes())
            return left.GetStartTimeInMinutes() < right.GetStartTimeInMinutes();
        return left.GetStringNumber() < right.GetStringNumber();
    });
    // Gives the rows back to the list in their new order; the vector is left with empty pointers.
    for (std::unique_ptr<TItem> &row : rows)
        InsertItem(std::move(row));
}

// ---- TDischargeSummaryByString ----

std::string TDischargeSummaryByString::GetFieldAsString(std::string_view name) const
{
    if (name == "StringNumber")
        return Integer(GetStringNumber());
    if (name == "TotalCycles")
        return Integer(GetTotalCycles());
    if (name == "GreaterThan1Min")
        return Integer(GetGreaterThan1Min());
    if (name == "CyclesRemaining")
        return Integer(GetCyclesRemaining());
    if (name == "StringName")
        return GetStringName();
    if (name == "TotalAh")
        return OneDecimal(GetTotalAh());
    if (name == "TotalkWh")
        return OneDecimal(GetTotalkWh());
    if (name == "AverageDOD")
        return OneDecimal(GetAverageDOD());
    // Shown without decimals, unlike the other fractional values here and unlike the CSV, which
    // writes one decimal.
    if (name == "PercentRemaining")
        return FloatToString(0, GetPercentRemaining());
    if (name == "FixedField")
        return "X";
    return "?";
}

void RegisterQuessaryClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    TDischargeActivityDatas::Register();
    TDischargeSummaryByStrings::Register();
}

// Takes back only the report's own two lists; the framework, model and server classes stay
// registered.
void UnRegisterQuessaryClasses()
{
    TDischargeActivityDatas::UnRegister();
    TDischargeSummaryByStrings::UnRegister();
}

} // namespace reports
