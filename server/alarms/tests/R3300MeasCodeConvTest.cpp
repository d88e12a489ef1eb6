/*
 * Feeds tables of kind, raw number and expected result to R3300ValueToMeasCode,
 * R3300LimitToMeasCode and ScaleMeasurement. The first two turn register words with a special
 * meaning into negative codes and pass other numbers on; the third converts readings to
 * engineering units and must let those codes through unscaled. Many rows sit on both sides of a
 * border, where an off-by-one would turn a reading into a code or the reverse.
 */
#include "model/rules/uR3300MeasCodeConv.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace model;

namespace {

// Kind is a plain int, so rows can also carry bare numbers such as 8, 9 or 18, for which the
// conversions hand the input back.
struct TConversionCase {
    int Kind;
    double Raw;
    double Expected;
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// Register words become the codes of their kind's family; every other word
// is a reading. Only the low 16 bits of the truncated value count.
TEST(R3300MeasCodeConv, RawValuesBecomeTheirKindsCodes)
{
    // String voltage 65519 (0xFFEF) stays a reading while 65520 (0xFFF0) is already a code. The
    // current kinds are not masked: -12.5 keeps its sign and fraction.
    const TConversionCase cases[] = {
        {MT_Voltage, 0, -1000403},
        {MT_Voltage, 1, -1000402},
        {MT_Voltage, 2, 2},
        {MT_Voltage, 0xFFF9, 0xFFF9},
        {MT_Voltage, 0xFFFA, -1000407},
        {MT_Voltage, 0xFFFD, -1000404},
        {MT_Voltage, 0xFFFE, -1000401},
        {MT_Voltage, 65535, -1000400},
        {MT_Voltage, 65535.7, -1000400}, // truncated
        {MT_Voltage, -1, -1000400},      // low bits of -1 are 0xFFFF
        {MT_Voltage, 65536, -1000403},   // low bits are 0
        {MT_Temperature, 0xFFFF, -1000200},
        {MT_Temperature, 0xFFFE, 0xFFFE},
        {MT_StringTemperature, 0xFFFF, -1000200},
        {MT_StringVoltage, 65519, 65519},
        {MT_StringVoltage, 65520, -1000100},
        {MT_StringVoltage, 65535, -1000100},
        {MT_MBPostTemp, 0xFC0F, 0xFC0F},
        {MT_MBPostTemp, 0xFC10, -1000608},
        {MT_MBPostTemp, 0xFC14, -1000602},
        {MT_MBPostTemp, 0xFC15, -1000601},
        {MT_MBPostTemp, 0xFC17, -1000603},
        {MT_MBPostTemp, 0xFC18, 0xFC18},
        {MT_MBPostTemp, 0xFFFF, 0xFFFF},
        {MT_Impedance, 0xFFF0, 0xFFF0},
        {MT_Impedance, 0xFFF1, -1000514},
        {MT_Impedance, 0xFFF7, -1000508},
        {MT_Impedance, 0xFFF8, -1000507},
        {MT_Impedance, 0xFFFB, -1000501},
        {MT_Impedance, 65532, 65532}, // 0xFFFC is a reading
        {MT_Impedance, 0xFFFD, -1000504},
        {MT_Impedance, 0xFFFF, -1000500},
        {MT_Current, 65535, 65535},
        {MT_Current, NaN, -1000300},
        {MT_StringCurrent, -12.5, -12.5},
        {MT_StringCurrent, NaN, -1000300},
        {8, 65535, 65535},
        {18, 0, 0},
    };
    for (const TConversionCase &c : cases)
        EXPECT_EQ(R3300ValueToMeasCode(c.Kind, c.Raw), c.Expected) << "kind " << c.Kind << " raw " << c.Raw;
}

TEST(R3300MeasCodeConv, NotANumberStaysItselfForRegisterKinds)
{
    // NaN equals nothing, itself included, so the result needs isnan; EXPECT_EQ would fail on a
    // right answer.
    for (int kind : {MT_Voltage, MT_StringVoltage, MT_Impedance}) {
        EXPECT_TRUE(std::isnan(R3300ValueToMeasCode(kind, NaN))) << kind;
        EXPECT_TRUE(std::isnan(R3300LimitToMeasCode(kind, NaN))) << kind;
    }
}

TEST(R3300MeasCodeConv, LimitRegistersThatAreNotSet)
{
    // The same word can mean something else here than in a reading: voltage 0 gives -1000000, not
    // -1000403, and 65535 stays a plain voltage limit. For temperatures 255 is the unset mark, and
    // 254 still counts as a limit.
    const TConversionCase cases[] = {
        {MT_Voltage, 0, -1000000},
        {MT_Voltage, 65535, 65535},
        {MT_Voltage, 2300, 2300},
        {MT_Temperature, 255, -1000200},
        {MT_Temperature, 254, 254},
        {MT_StringTemperature, 255, -1000200},
        {MT_StringVoltage, 0, -1000100},
        {MT_StringVoltage, 65535, -1000100},
        {MT_StringVoltage, 65534, 65534},
        {MT_MBPostTemp, 0, 0},
        {MT_Impedance, 65535, 65535},
    };
    for (const TConversionCase &c : cases)
        EXPECT_EQ(R3300LimitToMeasCode(c.Kind, c.Raw), c.Expected) << "kind " << c.Kind << " raw " << c.Raw;

    for (int kind : {MT_Current, MT_StringCurrent})
        EXPECT_EQ(ErrorOf([&] { R3300LimitToMeasCode(kind, 10); }),
                  "EAssertionFailed: This method does not support current limits because you need to know string "
                  "state");
}

TEST(R3300MeasCodeConv, ScalingToEngineeringUnitsLeavesCodesAlone)
{
    // String voltage 1300 becomes 52, a factor of 0.04. The border to the codes lies between
    // -999999, which is still divided by 1000, and -1000000, which stays.
    const TConversionCase cases[] = {
        {MT_Voltage, 2150, 2.15},
        {MT_Voltage, -999999, -999.999},
        {MT_Temperature, 235, 23.5},
        {MT_StringTemperature, 235, 23.5},
        {MT_MBPostTemp, 235, 23.5},
        {MT_StringVoltage, 1300, 52},
        {ScalePostTempOffset, 25, 5},
        {ScalePostTempSample, 450, 25},
        {MT_Current, 12.5, 12.5},
        {MT_StringCurrent, -3.25, -3.25},
        {MT_Impedance, 1234, 1234},
        {9, 7, 7},
        {MT_Voltage, -1000400, -1000400},
        {MT_StringVoltage, -1000100, -1000100},
        {ScalePostTempSample, -1000000, -1000000},
        {ScalePostTempOffset, -1000603, -1000603},
    };
    // Tolerates a few units in the last place, because a scaled 2150 need not have the very bits
    // of the literal 2.15.
    for (const TConversionCase &c : cases)
        EXPECT_DOUBLE_EQ(ScaleMeasurement(c.Kind, c.Raw), c.Expected) << "kind " << c.Kind << " raw " << c.Raw;
}
