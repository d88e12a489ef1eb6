/*
 * Reads each seeded string back through the client's stubs and compares the answers with the
 * constants and formulas the seeding used, so a changed seed value moves both sides together. The
 * stubs give flat lists, which each test first indexes by type, or by type and block, so that no
 * check depends on the order of the records. Most of these maps hold pointers into the readings,
 * which must therefore outlive them.
 */
#include "client/reporting/tests/StringDetailWorld.h"

#include <map>
#include <utility>

namespace {

using namespace stringdetail;

// The server's readings of the seeded lead-acid string, through the stubs.
TEST_F(StringDetailWorld, TheLeadAcidStringAnswersItsReadingsLimitsAndTypes)
{
    TStringDetailReadings readings;
    ReadLeadAcid(readings);

    std::map<int, const TSupportedMeasurementType *> types;
    for (const TSupportedMeasurementType *type : readings.Types.Records())
        types[type->GetDeviceType()] = type;
    // Type 9 has stored inputs but no real-time readings, so it is expected here and not among the
    // points below.
    for (const int type : {1, 2, 3, 4, 5, 7, 9, 12})
        EXPECT_TRUE(types.contains(type)) << type;
    // Stops the test here, as operator[] on a missing type would insert a null pointer that the
    // next line dereferences.
    ASSERT_TRUE(types.contains(1));
    EXPECT_TRUE(types[1]->GetHasFloatLowLimit());
    EXPECT_TRUE(types[1]->GetHasFloatHighWarning());
    EXPECT_FALSE(types[1]->GetHasIdleLowLimit());

    std::map<std::pair<int, int>, const TDataPointWithLimit *> points;  // (type, block)
    for (const TDataPointWithLimit *point : readings.Monoblocks.Records())
        points[{point->GetMeasurementType(), point->GetMonoblockNumber()}] = point;
    const auto has = [&](int type, int block) { return points.contains({type, block}); };
    // Throws std::out_of_range for a missing point, so the loop asserts presence before it reads a
    // value.
    const auto at = [&](int type, int block) { return points.at({type, block}); };
    for (int block = 1; block <= Blocks; ++block) {
        ASSERT_TRUE(has(1, block)) << block;
        // Block 1 has the word 13510 and reads 13.51; ErrorBlock must give ErrorValue itself, not
        // 65.535.
        EXPECT_NEAR(at(1, block)->GetValue(), Volts(block), 1e-6) << block;
        ASSERT_TRUE(has(7, block)) << block;
        EXPECT_NEAR(at(7, block)->GetValue(), Degrees(block), 1e-6) << block;
        EXPECT_EQ(has(5, block), block != NoOhmicBlock) << block;
        EXPECT_TRUE(has(12, block)) << block;
    }
    // 13.0 is exact as a float; 13.8 is not, hence the tolerance on the warning.
    EXPECT_DOUBLE_EQ(at(1, 1)->GetLowLimit(), VoltageLowLimit);
    EXPECT_NEAR(at(1, 1)->GetHighWarning(), VoltageHighWarning, 1e-6);
    // 13.85 lies between the warning 13.8 and the limit 14.0; 14.2 and 12.9 lie outside 13.0 to
    // 14.0, and 36.0 degrees between 35 and 40.
    EXPECT_TRUE(at(1, WarningBlock)->GetInWarning());
    EXPECT_FALSE(at(1, WarningBlock)->GetInAlarm());
    EXPECT_TRUE(at(1, AlarmBlock)->GetInAlarm());
    EXPECT_TRUE(at(1, BothBlock)->GetInAlarm());
    EXPECT_TRUE(at(7, BothBlock)->GetInWarning());
    // The error code is far below the low limit, yet must not count as an alarm.
    EXPECT_FALSE(at(1, ErrorBlock)->GetInAlarm());

    std::map<int, const TDataPointWithLimit *> strings;
    for (const TDataPointWithLimit *point : readings.Strings.Records())
        strings[point->GetMeasurementType()] = point;
    ASSERT_TRUE(strings.contains(3));
    EXPECT_NEAR(strings[3]->GetValue(), StringVolts, 1e-6);
    ASSERT_TRUE(strings.contains(4));
    EXPECT_NEAR(strings[4]->GetValue(), StringAmps, 1e-6);
    EXPECT_EQ(readings.All.Count(), readings.Monoblocks.Count() + readings.Strings.Count());
}

// The lithium string's blocks, the module readings on each module's first
// block and its string readings.
TEST_F(StringDetailWorld, TheLithiumStringAnswersItsBlocksModulesAndStringReadings)
{
    TStringDetailReadings readings;
    ReadLithium(readings);

    std::map<int, const TSupportedMeasurementType *> types;
    for (const TSupportedMeasurementType *type : readings.Types.Records())
        types[type->GetDeviceType()] = type;
    for (const int type : {1, 3, 4, 7, 63, 64, 68, 70, 71, 72, 73})
        EXPECT_TRUE(types.contains(type)) << type;

    std::map<std::pair<int, int>, const TDataPointWithLimit *> points;  // (type, block)
    for (const TDataPointWithLimit *point : readings.Monoblocks.Records())
        points[{point->GetMeasurementType(), point->GetMonoblockNumber()}] = point;
    const auto has = [&](int type, int block) { return points.contains({type, block}); };
    const auto at = [&](int type, int block) { return points.at({type, block}); };
    for (int block = 1; block <= LithiumBlocks; ++block) {
        ASSERT_TRUE(has(1, block)) << block;
        EXPECT_NEAR(at(1, block)->GetValue(), LithiumVolts(block), 1e-5) << block;
        EXPECT_EQ(has(7, block), block != LithiumNoTemperatureBlock) << block;
    }
    // Blocks 1 and 9 open the modules of eight.
    for (const int first : {1, 9})
        for (const int type : {68, 70, 71, 72, 73})
            EXPECT_TRUE(has(type, first)) << type << " at " << first;
    EXPECT_NEAR(at(68, 9)->GetValue(), LithiumModuleVolts(2), 1e-5);
    // 3.55 lies between 3.5 and 3.6, and 3.65 above 3.6.
    EXPECT_TRUE(at(1, LithiumWarningBlock)->GetInWarning());
    EXPECT_TRUE(at(1, LithiumAlarmBlock)->GetInAlarm());

    std::map<int, double> strings;
    for (const TDataPointWithLimit *point : readings.Strings.Records())
        strings[point->GetMeasurementType()] = point->GetValue();
    // A missing type reads as 0.0 here and fails the comparison, so no presence check is needed.
    EXPECT_NEAR(strings[3], LithiumStringVolts, 1e-5);
    EXPECT_NEAR(strings[4], LithiumStringAmps, 1e-5);
    EXPECT_NEAR(strings[63], LithiumCharge, 1e-5);
    EXPECT_NEAR(strings[64], LithiumHealth, 1e-5);
}

} // namespace
