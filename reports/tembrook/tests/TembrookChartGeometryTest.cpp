#include "reports/tembrook/uTembrookDataModule.h"

#include "KroShare/uKroDateTime.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uSummaryDataPoint.h"
#include "model/topology/uStringDetail.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tembrook/uDataPointWithLimits.h"
#include "reports/tembrook/uDischargeActivity.h"
#include "reports/tests/ChartGeometryChecks.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace reports {
namespace {

const TReportLocale British(QLocale("en_GB"));
const TDateTime Start = EncodeDateTime(2024, 1, 1, 0, 0, 0, 0);
constexpr double Invalid = -1000000;

// A site as the string history benchmarks seed it: strings of blocks with a
// value a day, ohmic values rising over the period, a discharge a month.
struct TSiteSize {
    int Strings;
    int Blocks;
    int Days;
};

std::string Describe(const TSiteSize &size)
{
    return std::to_string(size.Strings) + " strings of " + std::to_string(size.Blocks) + " blocks over " +
           std::to_string(size.Days) + " days";
}

std::unique_ptr<TDataPointWithLimitses> Daily(int days, double (*value)(int day), double low, double high)
{
    auto series = std::make_unique<TDataPointWithLimitses>();
    for (int day = 0; day < days; ++day) {
        TDataPointWithLimits &point = *series->Add();
        point.SetTime(Start + day);
        point.SetValue(value(day));
        point.SetLowLimit(low);
        point.SetHighLimit(high);
        point.EndUpdate();
    }
    return series;
}

std::unique_ptr<TSummaryDataPoints> Blocks(int blocks, double avg, double low, double high)
{
    auto points = std::make_unique<TSummaryDataPoints>();
    for (int block = 1; block <= blocks; ++block) {
        TSummaryDataPoint &point = *points->Add();
        point.SetInputNum(block);
        point.SetAvg(static_cast<float>(avg + 0.01 * (block % 7)));
        point.SetMin(static_cast<float>(avg - 0.1));
        point.SetMax(static_cast<float>(avg + 0.1));
        point.SetLast(static_cast<float>(avg));
        point.SetLowLimit(static_cast<float>(low));
        point.SetHighLimit(static_cast<float>(high));
        point.EndUpdate();
    }
    return points;
}

void Fill(TdmTembrook &module, const TReportItem &item, const TSiteSize &size)
{
    module.SetShowAlarms(true);
    module.SetShowMonoblockDetail(false);
    module.SetHasImpedance(true);
    module.SetHasPostTemperature(true);
    module.SetReportItem(item);
    module.SetSiteName("Harbour Exchange");
    std::vector<int> numbers;
    TStringDetails details;
    for (int s = 1; s <= size.Strings; ++s) {
        numbers.push_back(s);
        TStringDetail &detail = *details.Add();
        detail.SetStringNumber(s);
        detail.SetStringName("String " + std::to_string(s));
        detail.EndUpdate();
    }
    module.SetStrings(numbers);
    module.SetStringDetails(details);
    TDischargeActivities activities;
    for (int s = 1; s <= size.Strings; ++s)
        for (int day = 0; day < size.Days; day += 30) {
            TDischargeActivity &activity = *activities.Add();
            activity.SetStringNumber(s);
            activity.SetStartTime(Start + day + 0.5);
            activity.SetEndTime(Start + day + 0.52);
            activity.SetDuration(TDateTime(0.02 + 0.001 * s));
            activity.SetAlarms(day % 90 == 0 ? 1 : 0);
            activity.EndUpdate();
        }
    module.SetDischargeActivities(activities);
    module.SetNumberOfStrings(size.Strings);
    for (int p = 0; p < size.Strings; ++p) {
        module.AddAmbientTemperatures(p, *Daily(size.Days, [](int day) { return 18 + 6 * std::sin(day / 58.0); }, 10, 35));
        module.AddFloatMBVoltages(p, *Daily(size.Days, [](int day) { return 13.62 - 0.0002 * day; }, Invalid, Invalid),
                                  *Blocks(size.Blocks, 13.6, 13.2, 13.8));
        module.AddImpedanceData(p, *Blocks(size.Blocks, 4000, Invalid, 5000),
                                *Daily(size.Days, [](int day) { return 4000 + 3.0 * day; }, Invalid, 5000));
        module.AddPostTemperatures(p, *Blocks(size.Blocks, 22, 10, 40),
                                   *Daily(size.Days, [](int day) { return 21 + 5 * std::sin(day / 58.0); }, 10, 40));
        TDeviceInputSummarys currents;
        for (int day = 0; day < size.Days; ++day) {
            TDeviceInputSummary &current = *currents.Add();
            current.SetInputTime(Start + day);
            current.SetAverage(0.4f + 0.1f * (day % 3));
            current.EndUpdate();
        }
        module.AddCurrents(p, currents, -50, 50);
        module.AddWarnings(p, 0, 0, 0, 0);
    }
    module.UpdateBatteryLifeChart(30, 50, 5200, 6000);
}

// Each kind of chart of the report at the benchmarks' site sizes, printed
// and painted: every one readable.
TEST(TembrookChartGeometry, EveryChartIsReadableAtEverySiteSize)
{
    const TSiteSize sizes[] = {{1, 1, 1}, {1, 40, 365}, {1, 240, 365}, {32, 40, 365}};
    const char *kinds[] = {"Battery Life",    "Accumulated Discharge Time (Minutes)", "MB Float (V)", "Temp (",
                           "Ohmic (uOhm)",    "Current (A)",                          "Discharge Activity"};
    for (const TSiteSize &size : sizes) {
        SCOPED_TRACE(Describe(size));
        const std::unique_ptr<TReportItem> item = TReportItem::Create();
        item->SetStartTime(Start);
        item->SetEndTime(Start + size.Days);
        item->SetGeneratedTime(Start + size.Days + 1);
        TdmTembrook module(British);
        Fill(module, *item, size);
        // The document makes the charts.
        const TReportDocument &document = module.Report();
        const std::map<std::string, int> found = ExpectChartsRead(
            document, "tembrook-" + std::to_string(size.Strings) + "x" + std::to_string(size.Blocks),
            module.Charts());
        for (const std::string kind : kinds)
            EXPECT_TRUE(found.lower_bound(kind) != found.end() && found.lower_bound(kind)->first.starts_with(kind))
                << "no chart " << kind;
    }
}

} // namespace
} // namespace reports
