#include "client/reporting/uLithiumCalculations.h"

#include "model/rules/uDataPointWithLimitBroker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace model;

namespace {

constexpr int R3300 = 5;

// A broker holding block voltages of blocks 1, 2, ... with these values;
// the keys are 1, 2, ... in that order.
void Hold(TDataPointWithLimitBroker &broker, const std::vector<double> &values)
{
    TDataPointWithLimits readings;
    int block = 0;
    for (const double value : values) {
        TDataPointWithLimit &reading = *readings.Add();
        reading.SetMeasurementType(1);
        reading.SetR3300ID(R3300);
        reading.SetStringNumber(1);
        reading.SetMonoblockNumber(++block);
        reading.SetValue(value);
        reading.EndUpdate();
    }
    broker.UpdateData(readings);
}

TIntegerList Keys(const std::vector<int> &keys)
{
    TIntegerList list;
    for (const int key : keys)
        list.Add(key);
    return list;
}

TEST(LithiumTableDiff, GivesTheSpreadOfTheReadingsOfTheKeys)
{
    TDataPointWithLimitBroker broker;
    Hold(broker, {3.30, 3.35, 3.28});
    double min = 0, max = 0;
    EXPECT_NEAR(LithiumTableDiff(broker, Keys({1, 2, 3}), min, max), 0.07, 1e-9);
    EXPECT_DOUBLE_EQ(min, 3.28);
    EXPECT_DOUBLE_EQ(max, 3.35);
}

TEST(LithiumTableDiff, NoKeysGiveNotANumberAndAFirstKeyWithoutAReadingZero)
{
    TDataPointWithLimitBroker broker;
    Hold(broker, {3.30, 3.35});
    double min = 0, max = 0;
    EXPECT_TRUE(std::isnan(LithiumTableDiff(broker, Keys({}), min, max)));
    EXPECT_TRUE(std::isnan(min));
    EXPECT_TRUE(std::isnan(max));

    min = max = 0;
    EXPECT_EQ(LithiumTableDiff(broker, Keys({99, 1, 2}), min, max), 0.0);
    EXPECT_TRUE(std::isnan(min));
    EXPECT_TRUE(std::isnan(max));

    // A later key without a reading is passed over.
    EXPECT_NEAR(LithiumTableDiff(broker, Keys({1, 99, 2}), min, max), 0.05, 1e-9);
}

// A missing value and an error-coded one are no readings: the lowest stays
// the lowest real value, the spread that of the real values.
TEST(LithiumTableDiff, SkipsReadingsThatAreNoMeasurement)
{
    TDataPointWithLimitBroker broker;
    Hold(broker, {3.30, -1000000.0, 3.35, -1000403.0, 3.28});
    double min = 0, max = 0;
    EXPECT_NEAR(LithiumTableDiff(broker, Keys({1, 2, 3, 4, 5}), min, max), 0.07, 1e-9);
    EXPECT_DOUBLE_EQ(min, 3.28);
    EXPECT_DOUBLE_EQ(max, 3.35);

    // An invalid first reading: the valid ones that follow still count.
    EXPECT_NEAR(LithiumTableDiff(broker, Keys({4, 1, 3}), min, max), 0.05, 1e-9);
    EXPECT_DOUBLE_EQ(min, 3.30);
    // Only invalid readings: nothing taken.
    EXPECT_TRUE(std::isnan(LithiumTableDiff(broker, Keys({2, 4}), min, max)));
    EXPECT_TRUE(std::isnan(min));
}

TEST(LithiumDisplayValue, IsEmptyForNotANumberAndInvalidReadings)
{
    EXPECT_EQ(LithiumDisplayValue(1, false, std::nan("")), "");
    EXPECT_EQ(LithiumDisplayValue(1, false, -1000000.0), "");
    EXPECT_EQ(LithiumDisplayValue(1, false, -1000403.0), "");
    EXPECT_EQ(LithiumDisplayValue(1, false, 3.3012), "3.301");
    EXPECT_EQ(LithiumDisplayValue(7, true, 1.26), "1.3");
}

} // namespace
