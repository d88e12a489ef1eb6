/*
 * Pins the conversions between R3302 values and the model: number texts, string states, error
 * channels and measurement names. Most checks run from tables of inputs and expected results, with
 * the failing input printed as the message. Bad input is expected to give a fixed result, such as
 * -1000000, ssUnknown, -1 or "Unknown", not an exception. The tests can run in any order; the one
 * that changes the process-wide number locale puts it back through a guard object.
 */
#include "model/inputs/uMeasurementTypes.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace model;

TEST(R3302Values, NumberTextsAndTheTextsThatCarryNoReading)
{
    // The integer form returns this value too, for fractions and exponents: "2.5e2" reads as 250
    // in the double form but gives no integer.
    constexpr double None = -1000000;
    const struct {
        const char *Text;
        int Integer;
        double Number;
    } cases[] = {
        {"42", 42, 42},
        {"-7", -7, -7},
        {" 3 ", 3, 3},
        {"12.5", -1000000, 12.5},
        {"-0.25", -1000000, -0.25},
        {"2.5e2", -1000000, 250},
        {"999999999", 999999999, 999999999},
        {"-999999999", -999999999, -999999999},
        {"1e9", -1000000, None},
        {"-1e9", -1000000, None},
        {"2147483648", -1000000, None},
        {"NaN", -1000000, None},
        {"INF", -1000000, None},
        {"-Inf", -1000000, None},
        {"infinity", -1000000, None}, // a number, but no reading
        {"NULL", -1000000, None},
        {"(null)", -1000000, None},
        {"", -1000000, None},
        {"12,5", -1000000, None},
        {"12.5V", -1000000, None},
        {"abc", -1000000, None},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(R3302StringToInt(c.Text), c.Integer) << '"' << c.Text << '"';
        EXPECT_EQ(R3302StringToDouble(c.Text), c.Number) << '"' << c.Text << '"';
        // The expected value is narrowed as well, since 999999999 becomes 1000000000 as a float
        // and would not equal the double.
        EXPECT_EQ(R3302StringToFloat(c.Text), static_cast<float>(c.Number)) << '"' << c.Text << '"';
    }

    for (const char *text : {"", "nan", "NaN", "inf", "-INF", "null", "(NULL)"})
        EXPECT_FALSE(R3302IsValidMeasurement(text)) << '"' << text << '"';
    // Passing this check does not mean the text converts: "x" passes although it is no number. The
    // refused words must match as a whole, so "nan0" and the signed "+inf" pass.
    for (const char *text : {"0", "x", "+inf", "nan0"})
        EXPECT_TRUE(R3302IsValidMeasurement(text)) << '"' << text << '"';

    // The float form is a single, the double form keeps every digit.
    EXPECT_EQ(R3302StringToFloat("0.1"), 0.1f);
    EXPECT_EQ(R3302StringToDouble("0.1"), 0.1);
}

namespace {

// A German number locale for one test: "," is its decimal separator.
class TGermanNumbers {
public:
    // A null locale only queries the current one. The name is copied because a later setlocale
    // call may overwrite the returned text.
    TGermanNumbers() : FOld(std::setlocale(LC_NUMERIC, nullptr))
    {
        // A null result means the locale could not be set, and the old one then stays in force.
        FActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    // Runs also when a failed ASSERT leaves the test early, so later tests do not inherit the
    // comma.
    ~TGermanNumbers() { std::setlocale(LC_NUMERIC, FOld.c_str()); }
    TGermanNumbers(const TGermanNumbers &) = delete;
    TGermanNumbers &operator=(const TGermanNumbers &) = delete;

    bool Active() const { return FActive; }

private:
    std::string FOld;
    bool FActive = false;
};

} // namespace

TEST(R3302Values, NumbersIgnoreTheProcessLocale)
{
    TGermanNumbers german;
    ASSERT_TRUE(german.Active()) << "de_DE.UTF-8 is not installed";
    // Proves the setup: under a point locale std::stod would stop at the comma and return 12.
    ASSERT_EQ(std::stod("12,5"), 12.5) << "the locale does not take effect";

    EXPECT_EQ(R3302StringToFloat("12.5"), 12.5f);
    EXPECT_EQ(R3302StringToDouble("12.5"), 12.5);
    EXPECT_EQ(R3302StringToDouble("12,5"), -1000000);
    // The decimal point stays in both texts, even in the localised form.
    EXPECT_EQ(FloatToString(mtStrVoltage, 52.34), "52.3");
    EXPECT_EQ(FloatToStringLocalised(mtMBVoltage, 2.3456), "2.35");
}

TEST(R3302Values, StringStates)
{
    // Charge and discharge each have two R3302 numbers, 3 and 127, 4 and 126. The unknown cases
    // include 6, 123 and 128, right beside known numbers.
    const struct {
        int R3302State;
        TStringState State;
    } states[] = {
        {1, ssIdle},      {2, ssFloat},     {3, ssCharge},    {127, ssCharge},  {4, ssDischarge},
        {126, ssDischarge}, {5, ssAll},     {124, ssOffline}, {125, ssReady},   {0, ssUnknown},
        {6, ssUnknown},   {7, ssUnknown},   {123, ssUnknown}, {128, ssUnknown}, {-1, ssUnknown},
    };
    for (const auto &c : states)
        EXPECT_EQ(R3302ToR3300StringState(c.R3302State), c.State) << c.R3302State;

    // The four operating states read back through their names, in both
    // numberings; the names are case-sensitive.
    for (int state = ssIdle; state <= ssDischarge; ++state) {
        // One integer serves as R3302 number and as enum value, so the loop needs both numberings
        // to agree from ssIdle to ssDischarge.
        EXPECT_EQ(StringStateToStringEnum(R3302StringStateToString(state)), state);
        EXPECT_EQ(StringEnumToStringState(state), R3302StringStateToString(state));
    }
    EXPECT_EQ(R3302StringStateToString(1), "Idle");
    EXPECT_EQ(R3302StringStateToString(4), "Discharge");
    EXPECT_EQ(R3302StringStateToString(5), "All");
    EXPECT_EQ(R3302StringStateToString(8), "Unknown");
    EXPECT_EQ(StringStateToStringEnum("float"), ssUnknown);
    // "All" goes one way only: R3302 number 5 yields the name, but neither enum conversion knows
    // it.
    EXPECT_EQ(StringStateToStringEnum("All"), ssUnknown);
    EXPECT_EQ(StringStateToStringEnum(""), ssUnknown);
    EXPECT_EQ(StringEnumToStringState(ssOffline), "Offline");
    EXPECT_EQ(StringEnumToStringState(ssReady), "Ready");
    EXPECT_EQ(StringEnumToStringState(ssUnknown), "Unknown");
    EXPECT_EQ(StringEnumToStringState(ssAll), "Unknown");
}

// An error channel reports the R3302 counterpart of the device type whose
// error code it carries.
TEST(R3302Values, ErrorChannelsAndMeasurementNames)
{
    const struct {
        int DeviceType;
        int Channel;
    } channels[] = {
        {mtMBVoltage, 10}, {mtStrAmbientT, 38}, {mtStrCurrent, 37},
        {mtMBImpedance, 12}, {mtMBPostTemp, 11}, {mtStrCurrentRipple, 45},
    };
    for (const auto &c : channels) {
        EXPECT_EQ(GetR3302ErrorChannel(c.DeviceType), c.Channel) << c.DeviceType;
        // The expected type is computed, not written out, so this checks that the two functions
        // agree.
        EXPECT_EQ(GetR3302MeasurementTypeForR3302ErrorChannel(c.Channel),
                  ConvertR3300ToR3302MeasurementType(c.DeviceType))
            << c.Channel;
    }
    for (int type : {mtNone, mtStrVoltage, mtMBVoltageRipple, mtChargePeriod})
        EXPECT_EQ(GetR3302ErrorChannel(type), -1) << type;
    // 13 and 46 come right after the mapped channels 12 and 45.
    for (int channel : {0, 1, 13, 46})
        EXPECT_EQ(GetR3302MeasurementTypeForR3302ErrorChannel(channel), -1) << channel;

    EXPECT_EQ(DescribeR3302MeasurementType(1), "Block V");
    EXPECT_EQ(DescribeR3302MeasurementType(6), "FET Temperature");
    EXPECT_EQ(DescribeR3302MeasurementType(32), "Block Ohmic");
    EXPECT_EQ(DescribeR3302MeasurementType(36), "Ambient to Block Temp");
    EXPECT_EQ(DescribeR3302MeasurementType(76), "System Min Cell Temperature");
    // 0 and 77 lie just outside the named types 1 and 76, while 8 is a gap between them.
    for (int type : {0, 8, 77, -1})
        EXPECT_EQ(DescribeR3302MeasurementType(type), "Unknown") << type;
}
