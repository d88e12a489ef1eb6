#include "model/topology/uBatteryType.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace model;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<TBatteryType> TypeWithTables(const char *capacityTable, const char *lifetimeCyclesTable)
{
    auto type = TBatteryType::Create();
    type->SetCapacityTable(capacityTable);
    type->SetLifetimeCyclesTable(lifetimeCyclesTable);
    type->EndUpdate();
    return type;
}

} // namespace

TEST(BatteryTable, CapacityFollowsTheTableAroundTheCurrent)
{
    const struct {
        const char *Table;
        double Current;
        double AmpereHours;
    } cases[] = {
        // minutes=amperes, by decreasing current
        {"10=100,60=30,180=12", 30, 30},                              // on an entry below the first
        {"10=100,60=30,180=12", 65, 65.0 * 35 / 60},                  // between two entries
        {"10=100,60=30,180=12", 20, 20 * (180 - 8 * 120.0 / 18) / 60}, // between the last two
        {"10=100,60=30,180=12", 100, 100.0 * 10 / 60},                // on the first entry
        {"10=100,60=30,180=12", 150, 100.0 * 10 / 60},                // above every current
        {"10=100,60=30,180=12", 12, 36},                              // on the last entry
        {"10=100,60=30,180=12", 5, 36},                               // below every current
        {"10=100,60=30,180=12", 0, 36},
        {"60=30", 50, 30},
        {"60=30", 10, 30},
        // A table written by hand with blanks reads as any other.
        {" 10 = 100 , 60 = 30 ", 65, 65.0 * 35 / 60},
        // Unknown: no table, a table that does not read, no current.
        {"", 30, -1},
        {"10=100,x=30", 30, -1},
        {"10=100,60=3O", 30, -1},
        {"10=100,60=30,180=12", NaN, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Table << " at " << c.Current << " A");
        const auto type = TypeWithTables(c.Table, "");
        EXPECT_NEAR(BatteryCapacity(type.get(), c.Current), c.AmpereHours, 1e-9);
    }
    EXPECT_EQ(BatteryCapacity(nullptr, 30), -1);
}

TEST(BatteryTable, CyclesFollowTheTableAroundTheDepth)
{
    const struct {
        const char *Table;
        double Depth;
        std::int32_t Cycles;
    } cases[] = {
        // depth=cycles, by increasing depth
        {"20=3000,50=1200,80=600", 35, 2100},    // between two entries
        {"20=3000,50=1200,80=600", 20, 3000},    // on the first entry
        {"20=3000,50=1200,80=600", 50, 1200},    // on an inner entry
        {"20=3000,50=1200,80=600", 10, 3600},    // below: the first two entries' line extended
        {"20=3000,50=1200,80=600", 0, 4200},
        {"20=3000,50=1200,80=600", 80, 600},     // on the last entry
        {"20=3000,50=1200,80=600", 90, 600},     // above every depth
        {"20=3000,50=1200,80=600", 36.4, 2016},  // 2016.0 to the nearest
        {"20=3000,50=1200,80=600", 36.41, 2015}, // 2015.4
        // Halves round to even.
        {"0=1,2=0", 1, 0},
        {"0=4,2=1", 1, 2},
        {"0=5,2=2", 1, 4},
        {"0=-4,2=-1", 1, -2},
        // One entry: no line to extend, so its value on every side.
        {"50=1000", 10, 1000},
        {"50=1000", 50, 1000},
        {"50=1000", 90, 1000},
        // Two first entries of the same depth give no line either.
        {"50=1000,50=800,80=600", 10, 1000},
        {"50=1000,50=800,80=600", 65, 700},
        // Unknown: no table, a table that does not read, no depth, a
        // result beyond the integer range.
        {"", 35, -1},
        {"20=3000,5x=1200", 35, -1},
        {"20=3000,50=1200,80=600", NaN, -1},
        {"20=3000,50=1200", -1e12, -1},
        {"20=3000,50=1200", -2147483647.0 / 60, -1},
        {"20=1E300,50=0", 35, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Table << " at " << c.Depth << " %");
        const auto type = TypeWithTables("", c.Table);
        EXPECT_EQ(BatteryCycles(type.get(), c.Depth), c.Cycles);
    }
    EXPECT_EQ(BatteryCycles(nullptr, 35), -1);
}

// The range of the result holds to its edge: the largest and smallest
// 32-bit values pass, one beyond does not.
TEST(BatteryTable, CyclesHoldTheIntegerRangeToItsEdge)
{
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    const std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const struct {
        double Value;
        std::int32_t Cycles;
    } cases[] = {
        {2147483647.0, max},
        {2147483647.4, max},
        {2147483648.0, -1},
        {-2147483648.0, min},
        {-2147483648.4, min},
        {-2147483649.0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::fixed << c.Value);
        // On or above the last depth the last value counts as it is.
        const std::vector<std::int32_t> keys = {50};
        const std::vector<double> values = {c.Value};
        const auto type = TypeWithTables("", ArraysAsString(keys, values).c_str());
        EXPECT_EQ(BatteryCycles(type.get(), 60), c.Cycles);
    }
}

TEST(BatteryTable, SortIsByDecreasingValueAndKeepsTheOrderOfEqualValues)
{
    const struct {
        std::vector<std::int32_t> Keys;
        std::vector<double> Values;
        std::vector<std::int32_t> SortedKeys;
        std::vector<double> SortedValues;
    } cases[] = {
        {{}, {}, {}, {}},
        {{60}, {30}, {60}, {30}},
        {{180, 60, 10}, {12, 30, 100}, {10, 60, 180}, {100, 30, 12}},
        {{10, 60, 180}, {100, 30, 12}, {10, 60, 180}, {100, 30, 12}},
        // Equal values stay in the order they came in, wherever they lie.
        {{1, 2, 3, 4, 5, 6}, {5, 9, 5, 9, 5, 1}, {2, 4, 1, 3, 5, 6}, {9, 9, 5, 5, 5, 1}},
        {{7, 3, 5}, {2, 2, 2}, {7, 3, 5}, {2, 2, 2}},
        {{30, 10, 20}, {-1, 0.5, 0.25}, {10, 20, 30}, {0.5, 0.25, -1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(ArraysAsString(c.Keys, c.Values));
        std::vector<std::int32_t> keys = c.Keys;
        std::vector<double> values = c.Values;
        SortBatterySpecTable(keys, values);
        EXPECT_EQ(keys, c.SortedKeys);
        EXPECT_EQ(values, c.SortedValues);
    }

    // A value that is not a number does not compare: the sort still ends,
    // keeps every entry and orders the numbers around it.
    std::vector<std::int32_t> keys = {1, 2, 3};
    std::vector<double> values = {1, NaN, 3};
    SortBatterySpecTable(keys, values);
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1], 2);
    EXPECT_TRUE(std::isnan(values[1]));

    std::vector<std::int32_t> unequalKeys = {1, 2};
    std::vector<double> unequalValues = {1};
    EXPECT_EQ(ErrorOf([&] { SortBatterySpecTable(unequalKeys, unequalValues); }),
              "EAssertionFailed: Battery table has 2 keys but 1 values");
}

// The client sorts a table and writes it back; the calculations read it.
TEST(BatteryTable, SortedTableWrittenBackReadsForTheCapacity)
{
    std::vector<std::int32_t> minutes = {180, 10, 60};
    std::vector<double> currents = {12, 100, 30};
    SortBatterySpecTable(minutes, currents);
    const auto type = TypeWithTables(ArraysAsString(minutes, currents).c_str(), "");
    EXPECT_EQ(type->GetCapacityTable(), "10=100,60=30,180=12");
    EXPECT_NEAR(BatteryCapacity(type.get(), 65), 65.0 * 35 / 60, 1e-9);
}
