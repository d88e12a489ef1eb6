/*
 * Turns a site record, a battery type and lists of string and monoblock numbers into display texts
 * for a report. The setters copy their input, and two flags record whether the site and the
 * battery type were ever given. A named value is looked up in two tables of functions, first the
 * site's, then the battery's, and the function found reads the stored copy. The string summary
 * works on the number lists alone and needs neither record.
 */
#include "reports/uConfigurationDetails.h"

#include "reports/uReportUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>

using namespace model;

namespace reports {

namespace {

const char *const YearsText = "Years";
const char *const UnknownText = "Unknown";
const char *const VoltUnitText = "V";

// The one place that sets the number of decimals for years, capacity and voltage.
std::string OneDecimal(double value)
{
    return FloatToString(1, value);
}

// A number of years, 0 included (new batteries, no warranty); the marker of
// no value is no number of years.
std::string Years(double value)
{
    return IsMeasValid(value) ? OneDecimal(value) + " " + YearsText : UnknownText;
}

// A battery type's rating holds a value only above 0: no battery has a
// nominal voltage or a capacity of 0, and the battery editor stores a rating
// left at 0 as the marker of no value.
bool IsRating(double value)
{
    return IsMeasValid(value) && value > 0;
}

using TSiteValue = std::function<std::string(const TSiteInfo &)>;
using TBatteryValue = std::function<std::string(const TBatteryType &)>;

// Built on the first call and shared by all instances; C++ makes that initialisation thread-safe.
// The keys must match those in ConfigurationCaptions exactly, since a name found in neither table
// yields an empty text.
const std::map<std::string, TSiteValue> &SiteValues()
{
    static const std::map<std::string, TSiteValue> values = {
        {"BatteryAge", [](const TSiteInfo &s) { return Years(s.GetBatteryAge()); }},
        {"DateOfInstallation",
         [](const TSiteInfo &s) {
             const TDateTime installed = s.GetDateOfInstallation();
             // A date value of 0 stands for no date and must not reach the formatter as a real
             // day.
             return installed.Value == 0 ? std::string(UnknownText) : ReportFormatDate(installed);
         }},
        {"Description", [](const TSiteInfo &s) { return s.GetDescription(); }},
        {"Reference", [](const TSiteInfo &s) { return s.GetUserDefined1(); }},
        // The site record keeps the battery system rating in Longitude.
        {"BatterySystemRating", [](const TSiteInfo &s) { return s.GetLongitude(); }},
        {"UPSManufacturer", [](const TSiteInfo &s) { return s.GetUserDefined3(); }},
        {"UPSModel", [](const TSiteInfo &s) { return s.GetUserDefined4(); }},
        {"Misc1", [](const TSiteInfo &s) { return s.GetUserDefined5(); }},
        {"Misc2", [](const TSiteInfo &s) { return s.GetUserDefined6(); }},
        {"BatteryWarrantyPeriod", [](const TSiteInfo &s) { return Years(s.GetBatteryWarrantyPeriod()); }},
    };
    return values;
}

// Works as the site table does. Its keys must differ from the site keys, because the site table is
// searched first and would hide an equal name.
const std::map<std::string, TBatteryValue> &BatteryValues()
{
    static const std::map<std::string, TBatteryValue> values = {
        {"BatteryManufacturer", [](const TBatteryType &b) { return b.GetManufacturer(); }},
        {"BatteryModel", [](const TBatteryType &b) { return b.GetModel(); }},
        {"BatteryCapacity",
         [](const TBatteryType &b) {
             return IsRating(b.GetCapStd()) ? OneDecimal(b.GetCapStd()) + " Ah" : UnknownText;
         }},
        {"BatteryVoltage",
         [](const TBatteryType &b) {
             // Unlike the capacity, the unit follows the number directly and a space ends the
             // text; a caller comparing or joining texts must allow for it.
             return IsRating(b.GetVm()) ? OneDecimal(b.GetVm()) + VoltUnitText + " " : UnknownText;
         }},
    };
    return values;
}

} // namespace

// Both records exist from the start, so the setters can assign into them and no method has to test
// for null.
TConfigurationDetails::TConfigurationDetails()
    : FSiteInfo(TSiteInfo::Create()), FBatteryType(TBatteryType::Create())
{
}

void TConfigurationDetails::SetSiteInfo(const TSiteInfo *siteInfo)
{
    if (siteInfo == nullptr)
        return;
    FSiteInfo->Assign(*siteInfo);
    // Set only after the copy, so a first Assign that raises leaves the record counted as not
    // given. Nothing resets the flag.
    FSiteInfoSet = true;
}

void TConfigurationDetails::SetBatteryType(const TBatteryType *batteryType)
{
    if (batteryType == nullptr)
        return;
    FBatteryType->Assign(*batteryType);
    FBatteryTypeSet = true;
}

void TConfigurationDetails::SetStringAndMonoblockNumbers(const TIntegerList *stringNumbers,
                                                         const TIntegerList *monoblockNumbers)
{
    // The lists belong together: the string at position p owns the monoblock entries 2p and 2p +
    // 1. Replacing just one would pair strings with the wrong ranges.
    if (stringNumbers == nullptr || monoblockNumbers == nullptr)
        return;
    FStringNumbers = *stringNumbers;
    FMonoblockNumbers = *monoblockNumbers;
}

void TConfigurationDetails::SetUsedStrings(const TIntegerList *stringNumbers)
{
    if (stringNumbers != nullptr)
        FUsedStrings = *stringNumbers;
}

std::string TConfigurationDetails::GetValueAsString(const std::string &name) const
{
    try {
        // A known name whose record was not given ends here with an empty text, which differs from
        // the "Unknown" of a given record without a value.
        if (const auto site = SiteValues().find(name); site != SiteValues().end())
            return FSiteInfoSet ? site->second(*FSiteInfo) : std::string();
        if (const auto battery = BatteryValues().find(name); battery != BatteryValues().end())
            return FBatteryTypeSet ? battery->second(*FBatteryType) : std::string();
    } catch (const std::exception &) {
        // A value that cannot be shown leaves its label empty.
    }
    return {};
}

std::string TConfigurationDetails::GetUsedStringDetails(bool withMonoblockCounts) const
{
    const int monoblockCount = FMonoblockNumbers.Count();
    // An odd count means that some pair is incomplete. The text is then empty even when no counts
    // are asked for.
    if (monoblockCount % 2 != 0)
        return {};
    std::string text;
    for (int i = 0; i < FUsedStrings.Count(); ++i) {
        const std::int32_t stringNumber = FUsedStrings.Get(i);
        if (i > 0)
            text += ", ";
        text += std::to_string(stringNumber);
        if (!withMonoblockCounts)
            continue;
        // With strings 1, 2, 3 and monoblocks 1, 24, 25, 48, 49, 72, string 3 is at position 2,
        // reads entries 4 and 5, and gets 72 - 49 + 1 = 24. The second test covers a string list
        // longer than the list of pairs.
        const int position = FStringNumbers.IndexOf(stringNumber);
        if (position >= 0 && 2 * position + 1 < monoblockCount) {
            // A string without monoblock inputs comes with an empty range
            // (highest below lowest, the integer limits): no monoblocks.
            const std::int64_t first = FMonoblockNumbers.Get(2 * position);
            // 64 bits are needed because the lowest minus the highest 32-bit integer would
            // overflow in 32 bits; the negative result is then raised to 0.
            const std::int64_t last = FMonoblockNumbers.Get(2 * position + 1);
            text += "(" + std::to_string(std::max<std::int64_t>(last - first + 1, 0)) + ")";
        }
    }
    return text;
}

} // namespace reports
