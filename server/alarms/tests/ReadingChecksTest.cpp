/*
 * Runs the string and monoblock reading checks against tables of readings, each row pairing an
 * input with the verdict expected on it. The builders first fill the float fields of a limit or
 * reading record with None, so a test sets just the fields it is about and the others cannot
 * decide the result. Rows come in pairs that straddle a limit plus its margin, which pins both the
 * limit chosen for the mode and the size of the margin. Further rows feed codes at or below
 * -1000000 in place of measurements, and what a code means differs from check to check.
 */
#include "model/rules/uMonoblockState.h"
#include "model/rules/uStringState.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace model;

namespace {

// As a limit this value means that no limit is set; as a reading it is a code, which fails the
// string checks but passes the post temperature check.
constexpr double None = -1000000;

// String limits that are all unset, as the band under test expects.
std::unique_ptr<TStringLimit> NoStringLimits()
{
    auto limits = TStringLimit::Create();
    // Walking the class's field table reaches every float limit, so a limit field added to the
    // class later starts out unset here as well.
    for (const TItemField &field : TStringLimit::StaticClass().Fields())
        if (field.Kind == TFieldKind::Float)
            limits->SetFieldByName(field.Name, TVariant(None));
    limits->EndUpdate();
    return limits;
}

// Builds a complete reading, so a test of one quantity has to pass harmless values for the others,
// such as current 0 and temperature 20 in the voltage tests.
std::unique_ptr<TStringRTData> StringReading(const char *mode, double voltage, double current, double temperature)
{
    auto reading = TStringRTData::Create();
    reading->SetMode(mode);
    reading->SetVoltage(voltage);
    reading->SetCurrent(current);
    reading->SetTemperature(temperature);
    reading->EndUpdate();
    return reading;
}

std::unique_ptr<TMonoblockRTData> MonoblockReading()
{
    auto reading = TMonoblockRTData::Create();
    // The type name is tested besides the kind so that date-times keep the value Create gave them
    // instead of receiving None.
    for (const TItemField &field : TMonoblockRTData::StaticClass().Fields())
        if (field.Kind == TFieldKind::Float && field.TypeName != "TDateTime")
            reading->SetFieldByName(field.Name, TVariant(None));
    reading->EndUpdate();
    return reading;
}

} // namespace

// Each state takes its own band, so a voltage inside one band and outside
// the others shows which band was used; a reading is off only when it
// passes a limit by more than 0.0001.
TEST(StringReadingChecks, VoltageAgainstTheBandOfTheMode)
{
    auto limits = NoStringLimits();
    // The three bands overlap only in part: 55 lies in the charge band 52 to 56 alone and 45 in
    // the discharge band 44 to 50 alone. Moving a limit can make such a row pass under the wrong
    // band.
    limits->SetVoltageMinFloat(50);
    limits->SetVoltageMaxFloat(54);
    limits->SetVoltageMinCharge(52);
    limits->SetVoltageMaxCharge(56);
    limits->SetVoltageMinDischarge(44);
    limits->SetVoltageMaxDischarge(50);
    const struct {
        // Compared with case: "float" at 1000 passes as an unknown mode, while "Float" already
        // fails at 55.
        const char *Mode;
        double Voltage;
        bool Healthy;
    } cases[] = {
        {"Float", 54.00005, true},    {"Float", 54.0002, false},
        {"Float", 54.0000999, true},  {"Float", 54.0001001, false},
        {"Float", 49.9999001, true},  {"Float", 49.9998999, false},
        {"Float", 55, false},         {"Charge", 55, true},
        {"Discharge", 55, false},     {"Charge", 56.0001001, false},
        {"Charge", 51.9998999, false}, {"Discharge", 45, true},
        {"Discharge", 43.9998999, false}, {"Discharge", 50.0001001, false},
        // Idle and unknown modes have no voltage band.
        {"Idle", 1000, true},         {"Idle", 0, true},
        {"Ready", 1000, true},        {"float", 1000, true},
        // A voltage that is a code is never healthy.
        {"Float", None, false},       {"Idle", None, false},
        {"Ready", -1000301, false},
    };
    for (const auto &c : cases) {
        // to_string keeps six decimals, so the rows 54.0000999 and 54.0001001 both show as
        // 54.000100 in a trace; the expected verdict tells them apart.
        SCOPED_TRACE(std::string(c.Mode) + " " + std::to_string(c.Voltage));
        EXPECT_EQ(CheckStringVoltageReadings(*StringReading(c.Mode, c.Voltage, 0, 20), *limits), c.Healthy);
    }
}

// The reading -999999 is one above None. Were an unset maximum compared as a number, the reading
// would lie far over it and fail, so a pass shows that the maximum is skipped. It also shows that
// -999999 is not yet taken for a code.
TEST(StringReadingChecks, UnsetVoltageLimitsPassEveryReading)
{
    const auto limits = NoStringLimits();
    for (const char *mode : {"Float", "Charge", "Discharge"})
        EXPECT_TRUE(CheckStringVoltageReadings(*StringReading(mode, -999999, 0, 20), *limits)) << mode;
}

TEST(StringReadingChecks, CurrentAgainstTheLimitOfTheMode)
{
    auto limits = NoStringLimits();
    // Idle is held to this limit too: its rows turn between 5.0000999 and 5.0001001 like those of
    // Float, although the voltage check has no band for Idle.
    limits->SetCurrentMaxFloat(5);
    limits->SetCurrentMaxCharge(20);
    // Discharge current is negative, so the limit is a lower one and the margin extends downwards:
    // -100.0000999 passes and -100.0001001 fails.
    limits->SetCurrentMinDischarge(-100);
    const struct {
        const char *Mode;
        double Current;
        bool Healthy;
    } cases[] = {
        {"Float", 5.0000999, true},        {"Float", 5.0001001, false},
        {"Idle", 5.0000999, true},         {"Idle", 5.0001001, false},
        {"Charge", 6, true},               {"Charge", 20.0001001, false},
        {"Discharge", -100.0000999, true}, {"Discharge", -100.0001001, false},
        // Only an upper limit in float and charge, only a lower in discharge.
        {"Float", -1e6 + 1, true},         {"Discharge", 1000, true},
        {"Ready", 1e6, true},              {"Ready", -1000400, false},
        {"Float", None, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Mode) + " " + std::to_string(c.Current));
        EXPECT_EQ(CheckStringCurrentReadings(*StringReading(c.Mode, 50, c.Current, 20), *limits), c.Healthy);
    }
}

TEST(StringReadingChecks, TemperatureAgainstItsLimitsInEveryMode)
{
    auto bounded = NoStringLimits();
    bounded->SetTempMin(0);
    bounded->SetTempMax(40);
    // Without limits the bound at 64000 shows by itself; under the maximum of 40 that reading
    // would fail anyway.
    const auto unbounded = NoStringLimits();
    const struct {
        // Borrowed from the unique_ptrs above, which have to outlive the table.
        const TStringLimit *Limits;
        double Temperature;
        bool Healthy;
    } cases[] = {
        {bounded.get(), 40.0000999, true},  {bounded.get(), 40.0001001, false},
        {bounded.get(), -0.0000999, true},  {bounded.get(), -0.0001001, false},
        // No sensor reads 64000 and above.
        {unbounded.get(), 63999.99, true},  {unbounded.get(), 64000, false},
        {unbounded.get(), None, false},     {unbounded.get(), -1000201, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Temperature);
        // The verdict must not depend on the mode, so even "Ready", which has no voltage band or
        // current limit, is held to the temperature limits.
        for (const char *mode : {"Float", "Idle", "Ready"})
            EXPECT_EQ(CheckStringTemperatureReadings(*StringReading(mode, 50, 0, c.Temperature), *c.Limits), c.Healthy)
                << mode;
    }
}

TEST(MonoblockReadingChecks, StatusAboveZeroFailsWithItsText)
{
    const struct {
        int Status;
        bool Healthy;
        const char *Text;
    } cases[] = {
        {0, true, "untouched"},       {-1, true, "untouched"}, {1, false, "Not allocated"},
        {2, false, "Offline"},        {3, false, "LAN error"}, {5, false, "Unknown 5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Status);
        auto reading = MonoblockReading();
        reading->SetStatus(c.Status);
        // A marker that shows whether the check wrote to the text: it must survive a healthy
        // status, even though status 0 has the text "OK" of its own.
        std::string text = "untouched";
        EXPECT_EQ(CheckR3300Status(*reading, text), c.Healthy);
        EXPECT_EQ(text, c.Text);
    }
    EXPECT_EQ(MonoblockStatusToText(0), "OK");
}

// Monoblock voltages are singles: the values stay clear of the rounding of
// a single near the limits while lying on either side of 0.0001.
TEST(MonoblockReadingChecks, VoltageAgainstTheLimitsOrTheIdleMinimum)
{
    const struct {
        const char *Mode;
        // Between 8 and 16 neighbouring singles are about 0.00000095 apart, so 14.00009 and
        // 14.00011 stay on their own sides of 14.0001.
        float Voltage;
        // Counts in idle alone: Charge at 13 passes despite a minimum of 13.5, while Idle at 12.5
        // fails against 13 although it is above the record's low limit of 12.
        double IdleMinimum;
        bool Healthy;
    } cases[] = {
        {"Float", 14.00009f, None, true},   {"Float", 14.00011f, None, false},
        {"Float", 11.99991f, None, true},   {"Float", 11.99989f, None, false},
        {"Charge", 14.00011f, None, false}, {"Charge", 13, 13.5, true},
        // In idle only the idle minimum counts.
        {"Idle", 12.5f, 13, false},         {"Idle", 12.99991f, 13, true},
        {"Idle", 15, 13, true},             {"Idle", 1, None, true},
        {"Float", -1000003, None, false},   {"Idle", -1000003, None, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Mode) + " " + std::to_string(c.Voltage));
        auto reading = MonoblockReading();
        reading->SetVoltage(c.Voltage);
        // The same limits apply to every row, so Idle at 15 passing shows that the high limit of
        // 14 is ignored in that mode.
        reading->SetLowLimit(12);
        reading->SetHighLimit(14);
        EXPECT_EQ(CheckVoltageReadings(*reading, c.Mode, c.IdleMinimum), c.Healthy);
    }
}

// The margin is wider here than for voltages: with limits 100 and 200, 200.09 and 99.91 pass while
// 200.11 and 99.89 fail.
TEST(MonoblockReadingChecks, OhmicValuesAndTheirCodes)
{
    const struct {
        // The codes are whole numbers smaller in size than 2^24, so a single holds them exactly
        // and they can be told apart.
        float Value;
        float Low;
        float High;
        bool Healthy;
    } cases[] = {
        {200.09f, 100, 200, true},      {200.11f, 100, 200, false},
        {99.91f, 100, 200, true},       {99.89f, 100, 200, false},
        // Not measured passes whatever the limits.
        {-1000504, 100, 200, true},     {-1000508, 100, 200, true},
        // Null and in progress pass only without a low limit.
        {-1000507, None, 200, true},    {-1000507, 100, 200, false},
        {-1000500, None, None, true},   {-1000500, 100, None, false},
        // Over range and the other codes never pass.
        {-1000501, None, None, false},  {-1000502, None, None, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        auto reading = MonoblockReading();
        reading->SetImpComp(c.Value);
        reading->SetImpLowLimit(c.Low);
        reading->SetImpHighLimit(c.High);
        EXPECT_EQ(CheckOhmicReadings(*reading), c.Healthy);
    }
}

TEST(MonoblockReadingChecks, PostTemperatureWithoutAReadingPasses)
{
    const struct {
        float Value;
        bool Healthy;
    } cases[] = {
        {40.009f, true}, {40.011f, false}, {9.991f, true}, {9.989f, false},
        {-1000000, true}, {-1000601, true}, {-1000301, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Value);
        auto reading = MonoblockReading();
        reading->SetPostTemp(c.Value);
        // A code such as -1000601 lies far below this limit and still passes, so codes have to be
        // sorted out before the limits are compared. The margin is about 0.01: 40.009 passes and
        // 40.011 fails.
        reading->SetPostTempLowLimit(10);
        reading->SetPostTempHighLimit(40);
        EXPECT_EQ(CheckPostTemperatureReadings(*reading), c.Healthy);
    }
}
