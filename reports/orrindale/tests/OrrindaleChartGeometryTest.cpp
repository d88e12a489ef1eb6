/*
 * Builds whole reports for sites of different sizes and checks that their charts can be read. Fill
 * makes up the records of a site from a simple formula and hands them to the data module, whose
 * document then creates the charts. The shared chart checks look at each chart and return how many
 * they found of each kind, so a kind that was never drawn fails as well.
 */
#include "reports/orrindale/uOrrindaleDataModule.h"

#include "KroShare/uKroDateTime.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uStringTemperature.h"
#include "model/topology/uStringDetail.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/orrindale/uOrrindaleRecords.h"
#include "reports/tests/ChartGeometryChecks.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace reports {
namespace {

// Fixes the date format whatever the machine's settings, since the expected chart titles contain
// 31/12/2024.
const TReportLocale British(QLocale("en_GB"));
const TDateTime Start = EncodeDateTime(2024, 1, 1, 0, 0, 0, 0);
const TDateTime End = EncodeDateTime(2024, 12, 31, 0, 0, 0, 0);

// A site as the ohmic value benchmarks seed it: strings of blocks whose
// ohmic values rose over the period by up to 14 % times Rise, a few past
// their limits; a site may have no limit of the change over the period.
struct TSiteSize {
    int Strings;
    int Blocks;
    // Scales the rises below: 1 gives up to 14 %, 0.05 at most 0.7 %.
    float Rise = 1;
    bool PeriodLimit = true;
};

// Sets the percentages, limits and summaries directly; no analysis runs here. A change to one
// value therefore does not carry over to the others and has to be made by hand.
void Fill(TOrrindaleDataModule &module, const TSiteSize &size)
{
    TOrrindaleParameters params;
    params.Sitename = "Harbour Exchange";
    params.TotalStrings = size.Strings;
    params.StartTime = Start;
    params.EndTime = End;
    params.UserLimits.Enabled = true;
    params.UserLimits.TotalChangeLimit = 10;
    // The value for a missing limit, so this site's report has no period limit at all.
    params.UserLimits.PeriodChangeLimit = size.PeriodLimit ? 5 : -1000000;
    params.ShowMinMax = true;
    params.ShowOutside = true;
    TStringDetails details;
    TMBImpedances impedances;
    TMBImpedanceDeltas deltas;
    TStringSummaryDeltas summaryDeltas;
    TStringSummaries summaries;
    std::vector<int> strings;
    for (int string = 1; string <= size.Strings; ++string) {
        strings.push_back(string);
        TStringDetail &detail = *details.Add();
        detail.SetStringNumber(string);
        detail.SetStringName("String " + std::to_string(string));
        detail.EndUpdate();
        for (int block = 1; block <= size.Blocks; ++block) {
            // Spreads the rises without random numbers, so each run draws the same charts. Block 1
            // of string 1 gives (7 + 3) % 29 = 10 and so 5 %. As 7 and 29 share no factor, 29
            // blocks in a row take each step from 0 to 14 % once; steps above 20 pass the total
            // limit of 10 %.
            const float rise = size.Rise * 0.5f * static_cast<float>((block * 7 + string * 3) % 29);
            TMBImpedance &impedance = *impedances.Add();
            impedance.SetStringNum(string);
            impedance.SetMBNum(block);
            impedance.SetBaseImpedance(4000);
            impedance.SetDateImpedance(4000 * (1 + rise / 100));
            impedance.SetMinImpedance(3950);
            // Stays 20 above the latest value. The largest rise gives 4560 + 20 = 4580, still
            // under the high limit of 5000.
            impedance.SetMaxImpedance(4000 * (1 + rise / 100) + 20);
            impedance.SetMinDate(Start + 2.0);
            impedance.SetMaxDate(End - 2.0);
            impedance.SetDateVoltage(13.5f + 0.01f * static_cast<float>(block % 9));
            impedance.SetLowLimitImpedance(3000);
            impedance.SetHighLimitImpedance(5000);
            impedance.SetLowLimitVoltage(13.2f);
            impedance.SetHighLimitVoltage(13.8f);
            impedance.EndUpdate();
            TMBImpedanceDelta &delta = *deltas.Add();
            delta.SetStringNum(string);
            delta.SetMBNum(block);
            delta.SetBaseImpedance(4000);
            delta.SetDate1AvgImpedance(4000);
            delta.SetDate2AvgImpedance(4000 * (1 + rise / 100));
            delta.SetDate1ToDate2Delta(rise / 2);
            delta.SetBaselinetoDate2Delta(rise);
            // These block limits are the same at each size; PeriodLimit changes only the report's
            // own limit in the parameters.
            delta.SetDate1ToDate2HighLimit(5);
            delta.SetDate1ToDate2LowLimit(-5);
            delta.SetBaselineToDate2Limit(10);
            delta.EndUpdate();
        }
        TStringSummaryDelta &summary = *summaryDeltas.Add();
        summary.SetStringNum(string);
        // Climbs from 4.25 for string 1 to 12 for string 32. Strings 25 to 32 are over the limit
        // of 10, so only the site of 32 strings has bars on both sides of it.
        summary.SetTotalImpedanceDelta(4.0f + 0.25f * static_cast<float>(string));
        summary.SetTotalImpedanceDeltaLimit(10);
        summary.EndUpdate();
        TStringSummary &absolute = *summaries.Add();
        absolute.SetStringNum(string);
        absolute.SetMinMBNum(1);
        absolute.SetMinImpedance(3950);
        absolute.SetMinDate(Start + 2.0);
        absolute.SetMaxMBNum(size.Blocks);
        absolute.SetMaxImpedance(4600);
        absolute.EndUpdate();
    }
    module.SetMBStrings(strings);
    module.SetMBAlarms(TMBAlarms());
    module.SetMBAlarmDeltas(TMBAlarmDeltas());
    module.SetMBImpedances(impedances);
    module.SetMBImpedanceDeltas(deltas);
    module.SetStringSummaryDeltas(summaryDeltas);
    module.SetStringSummaries(summaries);
    module.SetStringTemperatures(TStringTemperatures());
    module.SetChargingRegime(0);
    module.SetParams(params, 0, 0);
    module.SetStringDetails(details);
}

// Each kind of chart of the report at the benchmarks' site sizes, printed
// and painted: every one readable.
TEST(OrrindaleChartGeometry, EveryChartIsReadableAtEverySiteSize)
{
    // Needed here because this test has no fixture to register the record classes for it.
    RegisterOrrindaleClasses();
    // From a single bar over 240 blocks in one chart to 32 strings with charts of their own. The
    // last size has changes of at most 0.6 % and no period limit, so its change axes have to suit
    // very small values.
    const TSiteSize sizes[] = {{1, 1}, {1, 40}, {1, 240}, {32, 40}, {1, 8, 0.05f, false}};
    const std::string kinds[] = {"Total Ohmic Value Change (%)", "Ohmic value as at 31/12/2024",
                                 "Float Voltage as at 31/12/2024", "Ohmic Value Total Change",
                                 "Ohmic Value Change Across Period"};
    for (const TSiteSize &size : sizes) {
        SCOPED_TRACE(std::to_string(size.Strings) + " strings of " + std::to_string(size.Blocks) + " blocks, rise " +
                     std::to_string(size.Rise) + (size.PeriodLimit ? "" : ", no period limit"));
        TOrrindaleDataModule module(British);
        Fill(module, size);
        // The document makes the charts.
        const TReportDocument &document = module.Report();
        // Counts the charts by kind. The name passed on differs for each size, such as
        // orrindale-32x40 or orrindale-1x8-nolimit.
        std::map<std::string, int> found =
            ExpectChartsRead(document,
                             "orrindale-" + std::to_string(size.Strings) + "x" + std::to_string(size.Blocks) +
                                 (size.PeriodLimit ? "" : "-nolimit"),
                             module.Charts());
        // Indexing adds a missing kind with a count of 0, which then fails the check; this is why
        // the map is not const.
        for (const std::string &kind : kinds)
            EXPECT_GT(found[kind], 0) << "no chart " << kind;
    }
}

} // namespace
} // namespace reports
