/*
 * Checks how TMBRealTimeBuilder merges data points and device inputs into one TMonoblockRTData
 * record per monoblock. The tests fill TDataPoints and TDeviceInputs containers, hand them to the
 * builder's Add... methods and read the records back through Data() and GetMonoblock. Readings and
 * limits arrive in separate calls and are joined by the monoblock number alone. A field still at
 * None after a call shows that the call left it alone.
 */
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/rules/uMBRealTimeBuilder.h"

#include <gtest/gtest.h>

#include <string>

using namespace model;

namespace {

// A float holds this whole number exactly, so the EXPECT_EQ comparisons with float and double
// fields need no tolerance.
constexpr float None = -1000000;

void AddPoint(TDataPoints &points, int monoblock, double value, int rawValue = 0)
{
    TDataPoint &point = *points.Add();
    point.SetMonoblockNumber(monoblock);
    point.SetValue(value);
    point.SetRawValue(static_cast<std::uint16_t>(rawValue));
    point.EndUpdate();
}

// Hands the input back still open: the caller sets its limits and then calls EndUpdate itself,
// whereas AddPoint closes its point before returning.
template <typename TInput>
TInput &AddInput(TDeviceInputs &inputs, int monoblock)
{
    // The cast relies on Add having created a TInput, so the class passed in and the cast must
    // name the same type.
    auto &input = *static_cast<TInput *>(inputs.Add(&TInput::StaticClass()));
    // Taken after Add, the count numbers the inputs 1, 2, 3 and so keeps the IDs within one
    // container distinct.
    input.SetDeviceInputID(inputs.Count());
    input.SetMBNum(monoblock);
    return input;
}

// Every field that starts at -1000000 in a new record.
void ExpectOnlyDefaults(const TMonoblockRTData &record)
{
    // Going through the field names lets a failure print which field was touched.
    for (const char *name : {"Imp", "ImpComp", "ImpBaseline", "PostTemp", "LowLimit", "HighLimit", "ImpLowLimit",
                             "ImpHighLimit", "PostTempLowLimit", "PostTempHighLimit", "RippleLowLimit",
                             "RippleHighLimit"})
        EXPECT_EQ(record.GetFieldByName(name).AsDouble(), None) << name;
    // The overwrite time is a date and starts at zero, not at None.
    EXPECT_EQ(record.GetLastOverwrite(), TDateTime{0});
}

} // namespace

// A point of a monoblock without a record makes one, keyed by the
// monoblock number, that carries nothing else.
TEST(MBRealTimeBuilder, APointMakesTheRecordOfItsMonoblockWithEveryLimitUnset)
{
    TMBRealTimeBuilder builder;
    // The test of readings and limits relies on this default: it never calls SetCelsius and
    // expects 25 to stay 25.
    EXPECT_TRUE(builder.GetCelsius());
    EXPECT_EQ(builder.Data().Count(), 0);

    TDataPoints voltages;
    // Monoblock 7 comes first and appears twice. Its record therefore sits at index 0 ahead of 3,
    // as records follow first appearance and not the number, and the later point replaces 13.25
    // and 4711 with 13.5 and 4712.
    AddPoint(voltages, 7, 13.25, 4711);
    AddPoint(voltages, 3, 12.5, 815);
    AddPoint(voltages, 7, 13.5, 4712);
    builder.AddVoltages(voltages);

    ASSERT_EQ(builder.Data().Count(), 2);
    const TMonoblockRTData &seven = builder.GetMonoblock(7);
    // Comparing addresses shows that GetMonoblock hands out the stored record itself and not a
    // copy.
    EXPECT_EQ(&seven, builder.Data().GetItem(0));
    EXPECT_EQ(seven.GetMonoblockRTDataID(), 7);
    EXPECT_EQ(seven.GetMBIndex(), 7);
    EXPECT_EQ(seven.GetVoltage(), 13.5f);
    EXPECT_EQ(seven.GetRawValue(), 4712);
    ExpectOnlyDefaults(seven);
    EXPECT_EQ(builder.GetMonoblock(3).GetVoltage(), 12.5f);

    // A limit of a monoblock that had no point also makes its record.
    TMBRealTimeBuilder limitsOnly;
    TDeviceInputs inputs;
    AddInput<TDeviceInputImpedance>(inputs, 9).EndUpdate();
    // The only input is an impedance one, so the voltage call must pass over it without making a
    // record; the impedance call below makes it, even though no limit was set on the input.
    limitsOnly.AddVoltageLimits(inputs, 1);
    EXPECT_EQ(limitsOnly.Data().Count(), 0);
    limitsOnly.AddImpedanceLimits(inputs);
    ASSERT_EQ(limitsOnly.Data().Count(), 1);
    EXPECT_EQ(limitsOnly.Data().GetItem(0)->GetMBIndex(), 9);
}

// The engine's order: the points of a kind, then the limits of that kind's
// inputs; each Add... touches its own fields and only its own input class.
TEST(MBRealTimeBuilder, ReadingsAndLimitsOfEachKindLandOnTheirMonoblock)
{
    TDeviceInputs inputs;
    {
        // The float and charge pairs differ in both values, so the result tells which pair the
        // second argument of AddVoltageLimits chose: 0 gives 13 and 15, 1 gives 12.5 and 14.5.
        auto &voltage = AddInput<TDeviceInputMonoblockVoltage>(inputs, 1);
        voltage.SetFloatLimitLow(12.5f);
        voltage.SetFloatLimitHigh(14.5f);
        voltage.SetChgLimitLow(13);
        voltage.SetChgLimitHigh(15);
        voltage.EndUpdate();
        auto &ohmic = AddInput<TDeviceInputImpedance>(inputs, 1);
        ohmic.SetBaseline(400);
        ohmic.SetFloatLimitLow(300);
        ohmic.SetFloatLimitHigh(500);
        ohmic.SetLimitPercent(25);
        ohmic.EndUpdate();
        // The post temperature goes to another monoblock than the voltage and impedance, so a
        // value written to the wrong record or field shows up where None is expected.
        auto &postTemp = AddInput<TDeviceInputMBPostTemp>(inputs, 2);
        postTemp.SetFloatLimitLow(10);
        postTemp.SetFloatLimitHigh(40);
        postTemp.EndUpdate();
    }
    TDataPoints voltages, ohmics, temperatures;
    AddPoint(voltages, 1, 13.5);
    AddPoint(ohmics, 1, 420);
    AddPoint(temperatures, 2, 25);

    TMBRealTimeBuilder builder;
    builder.AddVoltages(voltages);
    builder.AddVoltageLimits(inputs, 0);
    builder.AddImpedances(ohmics);
    builder.AddImpedanceLimits(inputs);
    builder.AddPostTemperatures(temperatures);
    builder.AddPostTempLimits(inputs);

    ASSERT_EQ(builder.Data().Count(), 2);
    const TMonoblockRTData &one = builder.GetMonoblock(1);
    EXPECT_EQ(one.GetLowLimit(), 13);
    EXPECT_EQ(one.GetHighLimit(), 15);
    EXPECT_EQ(one.GetImp(), 420);
    // The single ohmic point of 420 fills both Imp and ImpComp.
    EXPECT_EQ(one.GetImpComp(), 420);
    EXPECT_EQ(one.GetImpBaseline(), 400);
    EXPECT_EQ(one.GetImpLowLimit(), 300);
    EXPECT_EQ(one.GetImpHighLimit(), 500);
    EXPECT_EQ(one.GetImpLimitPercent(), 25);
    EXPECT_EQ(one.GetPostTemp(), None);
    EXPECT_EQ(one.GetPostTempLowLimit(), None);

    const TMonoblockRTData &two = builder.GetMonoblock(2);
    EXPECT_EQ(two.GetPostTemp(), 25);
    EXPECT_EQ(two.GetPostTempLowLimit(), 10);
    EXPECT_EQ(two.GetPostTempHighLimit(), 40);
    EXPECT_EQ(two.GetLowLimit(), None);
    EXPECT_EQ(two.GetImpLowLimit(), None);

    // The limits of another mode replace the earlier ones.
    builder.AddVoltageLimits(inputs, 1);
    // The reference was taken before this second call and still shows the new limits, so the
    // existing record is updated in place.
    EXPECT_EQ(one.GetLowLimit(), 12.5f);
    EXPECT_EQ(one.GetHighLimit(), 14.5f);
}

// In Fahrenheit both the readings and the limits are converted; codes and
// unset limits stay as they are.
TEST(MBRealTimeBuilder, PostTemperaturesInFahrenheit)
{
    TDeviceInputs inputs;
    auto &sensor = AddInput<TDeviceInputMBPostTemp>(inputs, 1);
    // Each sensor leaves the opposite limit unset, so both the low and the high path meet a real
    // value and None.
    sensor.SetFloatLimitLow(None);
    sensor.SetFloatLimitHigh(40);
    sensor.EndUpdate();
    auto &other = AddInput<TDeviceInputMBPostTemp>(inputs, 2);
    other.SetFloatLimitLow(10);
    other.SetFloatLimitHigh(None);
    other.EndUpdate();
    TDataPoints temperatures;
    AddPoint(temperatures, 1, 25);
    // A code run through the formula would turn into about -1801053 and could no longer be
    // recognised.
    AddPoint(temperatures, 2, -1000603);

    TMBRealTimeBuilder builder;
    builder.SetCelsius(false);
    builder.AddPostTemperatures(temperatures);
    builder.AddPostTempLimits(inputs);

    // 25 * 9 / 5 + 32 = 77; in the same way the limit 40 becomes 104 and the limit 10 becomes 50.
    EXPECT_EQ(builder.GetMonoblock(1).GetPostTemp(), 77);
    EXPECT_EQ(builder.GetMonoblock(1).GetPostTempLowLimit(), None);
    EXPECT_EQ(builder.GetMonoblock(1).GetPostTempHighLimit(), 104);
    EXPECT_EQ(builder.GetMonoblock(2).GetPostTemp(), -1000603);
    EXPECT_EQ(builder.GetMonoblock(2).GetPostTempLowLimit(), 50);
    EXPECT_EQ(builder.GetMonoblock(2).GetPostTempHighLimit(), None);
}
