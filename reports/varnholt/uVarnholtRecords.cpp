/*
 * Turns the fields of a summary row into the texts a report column shows, and puts the row's
 * record class on the register together with the classes it relies on. The texts come from one
 * table keyed by field name, so a new column needs only a new entry there. Taking off the register
 * undoes this report's own part alone; the framework, model and server classes stay on it.
 */
#include "reports/varnholt/uVarnholtRecords.h"

#include "KroShare/uKroFrameworkClasses.h"
#include "model/uModelClasses.h"
#include "reports/uReportUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/uServerClasses.h"

#include <functional>
#include <map>

using namespace kroshare;
using namespace model;
using namespace server;

namespace reports {

KRO_ITEM_IMPLEMENTATION(TDischargeSummaryData, TDischargeSummaryData_Rules, "DischargeSummaryData",
                        "DischargeSummaryDataID", 1, TDischargeSummaryData_FIELDS)

std::string TDischargeSummaryData::GetFieldAsString(std::string_view field, bool byString) const
{
    using TRow = TDischargeSummaryData;
    using TText = std::function<std::string(const TRow &, bool)>;
    // The inner lambda keeps the member pointer by value, because it lives on in the static map
    // after this call has returned.
    const auto count = [](int (TRow::*get)() const) {
        return [get](const TRow &row, bool) { return ReportFormatInteger((row.*get)(), 0); };
    };
    // Built once, on the first call. The keys are views of string literals, which last as long as
    // the map; a view of a temporary string would dangle.
    static const std::map<std::string_view, TText> texts = {
        {"SiteName", [](const TRow &row, bool) { return row.GetSiteName(); }},
        {"LessThan1Min", count(&TRow::GetLessThan1Min)},
        {"OneTo10Min", count(&TRow::GetOneTo10Min)},
        {"GreaterThan10Min", count(&TRow::GetGreaterThan10Min)},
        {"TotalDischarges", count(&TRow::GetTotalDischarges)},
        {"TotalDischargesEx",
         [](const TRow &row, bool) {
             // For 12 discharges with data missing this gives "12 *", while "TotalDischarges"
             // stays "12".
             return ReportFormatInteger(row.GetTotalDischarges(), 0) + (row.GetDataMissing() ? " *" : "");
         }},
        {"TotalDuration", [](const TRow &row, bool) { return FormatWholeHours(row.GetTotalDuration(), ':', true); }},
        {"TotalAh", [](const TRow &row, bool) { return FloatToString(1, row.GetTotalAh()); }},
        {"StringName", [](const TRow &row, bool byString) { return byString ? row.GetStringName() : "All"; }},
        {"DataMissing", [](const TRow &row, bool) { return std::string(row.GetDataMissing() ? "True" : "False"); }},
    };
    // The match is exact and case-sensitive: "sitename" ends in the "?" below.
    const auto found = texts.find(field);
    return found == texts.end() ? "?" : found->second(*this, byString);
}

void RegisterVarnholtClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    RegisterServerClasses();
    TDischargeSummaryDatas::Register();
}

void UnRegisterVarnholtClasses()
{
    TDischargeSummaryDatas::UnRegister();
}

} // namespace reports
