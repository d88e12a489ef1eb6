#include "reports/tembrook/uTembrook.h"

#include "KroShare/uKroDateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace kroshare;

namespace reports {
namespace {

TEST(TembrookBatteryLife, LimitLinesLieThePercentagesAboveTheMeanBaseline)
{
    const struct {
        double Sum;
        int Count, Percent1, Percent2;
        double Limit1, Limit2;
    } cases[] = {
        {1000, 1, 30, 50, 1300, 1500},
        {2000, 2, 30, 50, 1300, 1500},
        {0, 0, 30, 50, -1000000, -1000000}, // no valid baseline: no lines
        {1000, 1, 0, 100, 1000, 2000},
        // The mean is taken in single precision before it is raised.
        {1000.1, 1, 0, 0, static_cast<float>(1000.1), static_cast<float>(1000.1)},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(std::to_string(test.Sum) + " / " + std::to_string(test.Count));
        const auto [limit1, limit2] = BatteryLifeLimits(test.Sum, test.Count, test.Percent1, test.Percent2);
        EXPECT_DOUBLE_EQ(limit1, test.Limit1);
        EXPECT_DOUBLE_EQ(limit2, test.Limit2);
    }
}

TEST(TembrookTotalHistory, FromTheEarliestFirstMeasurementToTomorrowsMidnight)
{
    const TDateTime now = EncodeDateTime(2026, 12, 19, 15, 30, 0, 0);
    const TDateTime tomorrow = EncodeDate(2026, 12, 20);
    const TDateTime march = EncodeDate(2026, 3, 1);
    const TDateTime may = EncodeDate(2026, 5, 1);
    const struct {
        const char *Name;
        std::vector<TDateTime> Firsts;
        TDateTime Start;
    } cases[] = {
        {"no voltage data at all", {}, now},
        {"strings without a first measurement", {TDateTime(), TDateTime(-1)}, now},
        {"the earliest string", {may, march, TDateTime()}, march},
        {"a first measurement a year ahead or more counts for none", {now + 366.0}, now},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Name);
        const auto [start, end] = TotalHistoryPeriod(test.Firsts, now);
        EXPECT_EQ(start, test.Start);
        EXPECT_EQ(end, tomorrow);
    }
}

} // namespace
} // namespace reports
