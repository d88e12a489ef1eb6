/*
 * Checks that the discharge report's lifetime chart stays readable from the smallest to the
 * largest site. For each size, Fill builds made-up records and a lifetime table and hands them to
 * a new module; asking for the report makes the charts, which the shared geometry check then
 * prints and examines. The records are regular and fixed, so a failure depends on the size alone.
 */
#include "reports/quessary/uQuessaryDataModule.h"

#include "KroShare/uKroDateTime.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/quessary/uQuessaryRecords.h"
#include "reports/tests/ChartGeometryChecks.h"
#include "reports/uConfigurationDetails.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

using namespace kroshare;

namespace reports {
namespace {

// A fixed locale keeps number and date texts the same on every machine.
const TReportLocale British(QLocale("en_GB"));
const TDateTime Start = EncodeDateTime(2024, 1, 1, 0, 0, 0, 0);

// A site's discharges over a year, one a month on each string, and the
// battery type's lifetime table with that many depths.
struct TSiteSize {
    int Strings;
    int LifetimeEntries;
};

// Adds to the lists it is given, so they must be empty for the sizes to hold.
void Fill(TdmQuessary &module, const TSiteSize &size, TDischargeActivityDatas &data,
          TDischargeSummaryByStrings &summaries, const TConfigurationDetails &details)
{
    for (int string = 1; string <= size.Strings; ++string) {
        TDischargeSummaryByString &summary = *summaries.Add();
        summary.SetStringNumber(string);
        summary.SetStringName("String " + std::to_string(string));
        summary.SetTotalAh(string * 12.25);
        summary.SetTotalkWh(string * 1.5);
        summary.SetTotalCycles(12);
        summary.SetGreaterThan1Min(12);
        summary.SetAverageDOD(20);
        summary.SetPercentRemaining(99.4);
        summary.SetCyclesRemaining(1790);
        summary.EndUpdate();
        for (int month = 0; month < 12; ++month) {
            TDischargeActivityData &row = *data.Add();
            row.SetStringNumber(string);
            // Discharges start at noon every 30 days, from 1 January to 26 November for month 11,
            // and last 0.02 days, just under 29 minutes.
            row.SetStartTime(Start + 30.0 * month + 0.5);
            row.SetEndTime(Start + 30.0 * month + 0.52);
            row.SetEndStringVoltage(48.25f);
            row.SetMinMBEndVoltage(11.75f);
            row.SetMinMBEndVoltageNumber(3);
            row.SetMBsBelowVLimit(0);
            row.SetMaxMBEndTemp(24);
            row.SetMaxMBEndTempNumber(3);
            row.SetMBsAboveTLimit(0);
            row.SetAverageCurrent(20);
            row.SetAveragePower(1);
            row.SetTotalAh(12.25f);
            row.SetDepthOfDischarge(12.5f);
            row.SetAlarm(false);
            row.EndUpdate();
        }
    }
    std::vector<std::int32_t> keys;
    std::vector<double> values;
    for (int i = 1; i <= size.LifetimeEntries; ++i) {
        // Whole-number division: 5 entries give 20, 40, 60, 80 and 100, while 40 entries give 2,
        // 5, 7 and so on. The last is 100 in each case.
        keys.push_back(100 * i / size.LifetimeEntries);
        // Falls with the square of the remaining steps: 6250, 4000, 2250, 1000 and 250 for 5
        // entries, but 400000 down to 250 for 40, which also widens the axis labels.
        values.push_back(250.0 * (size.LifetimeEntries + 1 - i) * (size.LifetimeEntries + 1 - i));
    }
    // The values go before the keys. 2024 has 366 days, so the report is dated 1 January 2025.
    module.SetData(data, summaries, true, values, keys, Start + 366.0, "", "1 year", "01/01/2023", "12.0V",
                   "Maker Model    Capacity 100Ah @ C10", "Harbour Exchange", "01/01/2024 to 31/12/2024", details);
}

// The lifetime chart at the benchmarks' site sizes, printed and painted:
// readable at every size.
TEST(QuessaryChartGeometry, TheLifetimeChartIsReadableAtEverySiteSize)
{
    RegisterQuessaryClasses();
    // One entry gives a curve of a single point.
    const TSiteSize sizes[] = {{1, 1}, {1, 5}, {32, 5}, {32, 40}};
    for (const TSiteSize &size : sizes) {
        // Names the size in each failure message of this round.
        SCOPED_TRACE(std::to_string(size.Strings) + " strings, " + std::to_string(size.LifetimeEntries) +
                     " lifetime entries");
        // New lists and a new module for each size, so nothing carries over from the one before.
        TDischargeActivityDatas data;
        TDischargeSummaryByStrings summaries;
        const TConfigurationDetails details;
        TdmQuessary module(British);
        Fill(module, size, data, summaries, details);
        // The document makes the charts.
        const TReportDocument &document = module.Report();
        const std::map<std::string, int> found = ExpectChartsRead(
            document, "quessary-" + std::to_string(size.Strings) + "x" + std::to_string(size.LifetimeEntries),
            module.Charts());
        // Exactly one chart under this title; a second chart or none fails.
        EXPECT_EQ(found, (std::map<std::string, int>{{TdmQuessary::LifetimeChartTitle, 1}}));
    }
}

} // namespace
} // namespace reports
