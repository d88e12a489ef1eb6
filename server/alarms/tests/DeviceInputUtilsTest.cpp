#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputAmbientToBlockTemp.h"
#include "model/inputs/uDeviceInputChargePeriod.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputCurrentRipple.h"
#include "model/inputs/uDeviceInputDischargePeriod.h"
#include "model/inputs/uDeviceInputHumidity.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputImpedanceVariation.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltage.h"
#include "model/inputs/uDeviceInputMBAmbientT.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMBPostTempVariation.h"
#include "model/inputs/uDeviceInputMBVoltageRipple.h"
#include "model/inputs/uDeviceInputMedianAmbientTemp.h"
#include "model/inputs/uDeviceInputMedianBlockTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputMonoblockVoltageVariation.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputOhmicRise.h"
#include "model/inputs/uDeviceInputOhmicVariation.h"
#include "model/inputs/uDeviceInputSensorFETTemperature.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uDeviceInputStringVoltageVariation.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

using namespace model;

namespace {

// A kind derived from a kind with a code of its own.
#define TDerivedStringVoltage_FIELDS(F)

class TDerivedStringVoltage : public TDeviceInputStringVoltage {
    KRO_ITEM(TDerivedStringVoltage, TDeviceInputStringVoltage, TDerivedStringVoltage_FIELDS)
};
KRO_ITEM_RULES(TDerivedStringVoltage, TDerivedStringVoltage_FIELDS)

} // namespace

KRO_ITEM_IMPLEMENTATION(TDerivedStringVoltage, TDerivedStringVoltage_RulesBase, "DerivedStringVoltage",
                        "DeviceInputID", 1, TDerivedStringVoltage_FIELDS)

TEST(DeviceInputUtils, ReadingOnePairOfAConnectionText)
{
    const char *located = "Index=2,MBIndex=5,Mon=247,Port=1,Pos=3,Chan=13";
    const struct {
        const char *Text;
        const char *Name;
        int Value;
    } values[] = {
        {located, "Index", 2},
        {located, "MBIndex", 5},
        {located, "Mon", 247},
        {located, "Pos", 3},
        {located, "Chan", 13},
        {"MBIndex=5,Index=2", "Index", 2}, // a whole name, not a part of one
        {"index=4", "Index", 4},
        {"Index=1, MBIndex=9", "MBIndex", 9},
        {"Index=3,Index=4", "Index", 3},
        {"Index=65535", "Index", 65535},
    };
    for (const auto &c : values)
        EXPECT_EQ(GetParamFromConnString(c.Text, c.Name), c.Value) << c.Text << " " << c.Name;

    const struct {
        const char *Text;
        const char *Name;
        const char *Error;
    } errors[] = {
        {"MBIndex=4", "Index", "EDecodeConnectionStr: '' is not a valid integer value"},
        {"", "Index", "EDecodeConnectionStr: '' is not a valid integer value"},
        {"Index", "Index", "EDecodeConnectionStr: '' is not a valid integer value"},
        {"Index=x", "Index", "EDecodeConnectionStr: 'x' is not a valid integer value"},
        {"Index=2.5", "Index", "EDecodeConnectionStr: '2.5' is not a valid integer value"},
        {"Index=65536", "Index", "EDecodeConnectionStr: Index=65536 is out of range"},
        {"Index=-1", "Index", "EDecodeConnectionStr: Index=-1 is out of range"},
    };
    for (const auto &c : errors)
        EXPECT_EQ(ErrorOf([&] { GetParamFromConnString(c.Text, c.Name); }), c.Error) << c.Text;

    EXPECT_EQ(DecodeConnString("Index=7,MBIndex=4"), 7);
    EXPECT_EQ(GetStringIndexFromConnString("Index=7,MBIndex=4"), 7);
    EXPECT_EQ(GetMBIndexFromConnString("Index=7,MBIndex=4"), 4);
    EXPECT_EQ(GetMBIndexFromConnString("MBIndex=4"), 4);
    EXPECT_EQ(ErrorOf([] { DecodeConnString("MBIndex=4"); }),
              "EDecodeConnectionStr: '' is not a valid integer value");
    EXPECT_EQ(ErrorOf([] { GetMBIndexFromConnString("Index=7"); }),
              "EDecodeConnectionStr: '' is not a valid integer value");
}

TEST(DeviceInputUtils, ExplodingTheLocatedForm)
{
    const std::string located = EncodeMBConnStringWithLocation(2, 5, 247, 1, 3, 13);
    ASSERT_EQ(located, "Index=2,MBIndex=5,Mon=247,Port=1,Pos=3,Chan=13");
    EXPECT_TRUE(IsConnectionStringNewFormat(located));
    EXPECT_FALSE(IsConnectionStringNewFormat(EncodeMBConnString(2, 5)));

    const struct {
        std::string Text;
        bool Complete;
        int MBIndex, Index, Mon, Port, Chan;
    } cases[] = {
        {located, true, 5, 2, 247, 1, 13},
        {"Index=2,MBIndex=5,Mon=0,Port=1,Pos=3,Chan=13", true, 5, 2, 247, 1, 13},
        {"Index=2,MBIndex=5,Mon=3,Port=2,Chan=7", true, 5, 2, 3, 2, 7}, // Pos is not needed
        {EncodeMBConnString(2, 5), false, 5, 2, 247, 0, 0},
        {EncodeConnString(4), false, 0, 4, 247, 0, 0},
        {"", false, 0, 0, 247, 0, 0},
    };
    for (const auto &c : cases) {
        int mbIndex = -1, index = -1, mon = -1, port = -1, chan = -1;
        EXPECT_EQ(ExplodeConnectionString(c.Text, mbIndex, index, mon, port, chan), c.Complete) << c.Text;
        EXPECT_EQ(mbIndex, c.MBIndex) << c.Text;
        EXPECT_EQ(index, c.Index) << c.Text;
        EXPECT_EQ(mon, c.Mon) << c.Text;
        EXPECT_EQ(port, c.Port) << c.Text;
        EXPECT_EQ(chan, c.Chan) << c.Text;
    }

    // A name found only inside another name has no value to read, and a
    // value must be a whole number.
    const struct {
        const char *Text;
        const char *Error;
    } errors[] = {
        {"MBIndex=5,Mon=1,Port=1,Pos=3,Chan=2", "EConvertError: '' is not a valid integer value"},
        {"Index=2,MBIndex=5,Mon=x,Port=1,Pos=3,Chan=13", "EConvertError: 'x' is not a valid integer value"},
        {"Index=2,MBIndex=5,Mon=,Port=1,Pos=3,Chan=13", "EConvertError: '' is not a valid integer value"},
    };
    for (const auto &c : errors) {
        int mbIndex = 0, index = 0, mon = 0, port = 0, chan = 0;
        EXPECT_EQ(ErrorOf([&] { ExplodeConnectionString(c.Text, mbIndex, index, mon, port, chan); }), c.Error)
            << c.Text;
    }
}

TEST(DeviceInputUtils, DeviceTypeOfEachClass)
{
    const struct {
        TItemClass Class;
        int Type;
    } cases[] = {
        {&TDeviceInputMonoblockVoltage::StaticClass(), 1},
        {&TDeviceInputAmbientTemperature::StaticClass(), 2},
        {&TDeviceInputStringVoltage::StaticClass(), 3},
        {&TDeviceInputCurrent::StaticClass(), 4},
        {&TDeviceInputImpedance::StaticClass(), 5},
        {&TDeviceInputMBPostTemp::StaticClass(), 7},
        {&TDeviceInputMBVoltageRipple::StaticClass(), 9},
        {&TDeviceInputHumidity::StaticClass(), 10},
        {&TDeviceInputCurrentRipple::StaticClass(), 11},
        {&TDeviceInputOhmicBaseline::StaticClass(), 12},
        {&TDeviceInputOhmicRise::StaticClass(), 13},
        {&TDeviceInputMonoblockVoltageVariation::StaticClass(), 20},
        {&TDeviceInputStringVoltageVariation::StaticClass(), 20},
        {&TDeviceInputImpedanceVariation::StaticClass(), 21},
        {&TDeviceInputOhmicVariation::StaticClass(), 21},
        {&TDeviceInputMBPostTempVariation::StaticClass(), 22},
        {&TDeviceInputMedianAmbientTemp::StaticClass(), 24},
        {&TDeviceInputMedianBlockTemp::StaticClass(), 25},
        {&TDeviceInputAmbientToBlockTemp::StaticClass(), 26},
        {&TDeviceInputSensorFETTemperature::StaticClass(), 50},
        {&TDeviceInputDischargePeriod::StaticClass(), 51},
        {&TDeviceInputChargePeriod::StaticClass(), 52},
        {&TDeviceInput::StaticClass(), 0},
        {&TDeviceInputMBAmbientT::StaticClass(), 0},
        {&TDeviceInputLithiumModuleVoltage::StaticClass(), 0},
        {&TDerivedStringVoltage::StaticClass(), 0},
        {nullptr, 0},
    };
    for (const auto &c : cases) {
        const std::string name = c.Class ? c.Class->ClassName() : "nullptr";
        EXPECT_EQ(DIClassToMeasType(c.Class), c.Type) << name;
        EXPECT_EQ(DIClassToStringID(c.Class), std::to_string(c.Type)) << name;
    }
}

namespace {

// Inputs of two controllers: strings 1 and 2 of controller 1, with a
// second block-voltage input on monoblock 2 and a post temperature after it.
class DeviceInputSearch : public testing::Test {
protected:
    DeviceInputSearch()
    {
        FStringVoltage = Add(&TDeviceInputStringVoltage::StaticClass(), 1, 1, 0, "3", 100, 7);
        Add(&TDeviceInputCurrent::StaticClass(), 1, 1, 0, "4", 101, 4);
        FBlockVoltage = Add(&TDeviceInputMonoblockVoltage::StaticClass(), 1, 1, 2, "1", 200, 1);
        FSecondBlockVoltage = Add(&TDeviceInputMonoblockVoltage::StaticClass(), 1, 1, 2, "1", 201, 1);
        Add(&TDeviceInputMBPostTemp::StaticClass(), 1, 1, 2, "7", 202, 3);
        FOtherController = Add(&TDeviceInputMonoblockVoltage::StaticClass(), 2, 1, 2, "1", 300, 1);
        Add(&TDeviceInputStringVoltage::StaticClass(), 1, 2, 0, "3", 400, 7);
        Add(&TDeviceInputCurrent::StaticClass(), 1, 3, 0, "4", 400, 4);
    }

    TDeviceInput *Add(TItemClass kind, int r3300ID, int stringNumber, int monoblockNumber, const char *deviceType,
                      int scopeHierarchyId, int measurementTypeId)
    {
        TDeviceInput *input = FInputs.Add(kind);
        input->SetR3300ID(r3300ID);
        input->SetMBStringNum(stringNumber);
        input->SetMBNum(monoblockNumber);
        input->SetDeviceType(deviceType);
        input->SetScopeHierarchyId(scopeHierarchyId);
        input->SetMeasurementTypeId(measurementTypeId);
        input->EndUpdate();
        return input;
    }

    TDeviceInputs FInputs;
    TDeviceInput *FStringVoltage = nullptr;
    TDeviceInput *FBlockVoltage = nullptr;
    TDeviceInput *FSecondBlockVoltage = nullptr;
    TDeviceInput *FOtherController = nullptr;
};

} // namespace

TEST_F(DeviceInputSearch, ByControllerStringMonoblockAndType)
{
    EXPECT_EQ(FindDeviceInputByType(FInputs, 1, 1, 2, mtMBVoltage), FBlockVoltage);
    EXPECT_EQ(FindDeviceInputByType(FInputs, 2, 1, 2, mtMBVoltage), FOtherController);
    EXPECT_EQ(FindDeviceInputByType(FInputs, 1, 1, 0, mtStrVoltage), FStringVoltage);
    EXPECT_EQ(FindDeviceInputByType(FInputs, 1, 1, 2, mtMBImpedance), nullptr);
    EXPECT_EQ(FindDeviceInputByType(FInputs, 1, 1, 3, mtMBVoltage), nullptr);

    int scope = 0, type = 0;
    GetR3302TypesFromR3300Types(FInputs, 1, 1, 2, mtMBVoltage, scope, type);
    EXPECT_EQ(scope, 201); // the last match
    EXPECT_EQ(type, 1);
    GetR3302TypesFromR3300Types(FInputs, 1, 1, 2, mtMBImpedance, scope, type);
    EXPECT_EQ(scope, -1);
    EXPECT_EQ(type, -1);
}

TEST_F(DeviceInputSearch, ByScopeHierarchy)
{
    EXPECT_EQ(FindDeviceInputByScopeId(FInputs, 201, 1), FSecondBlockVoltage);
    EXPECT_EQ(FindDeviceInputByScopeId(FInputs, 201, 3), nullptr);

    EXPECT_EQ(FindStringNumberFromScopeHierarchy(FInputs, 400), 2); // the first of two
    EXPECT_EQ(FindStringNumberFromScopeHierarchy(FInputs, 999), -1);

    EXPECT_EQ(FindScopeHierarchyFromStringNumber(FInputs, 1, 1), 101); // the last at monoblock 0
    EXPECT_EQ(FindScopeHierarchyFromStringNumber(FInputs, 1, 4), 0);
    EXPECT_EQ(FindScopeHierarchyFromStringNumber(FInputs, 2, 1), 0);

    // The last block voltage, not the post temperature after it.
    EXPECT_EQ(FindScopeHierarchyFromMonoblockNumber(FInputs, 1, 1, 2), 201);
    EXPECT_EQ(FindScopeHierarchyFromMonoblockNumber(FInputs, 2, 1, 2), 300);
    EXPECT_EQ(FindScopeHierarchyFromMonoblockNumber(FInputs, 1, 1, 9), 0);

    const TDeviceInputs empty;
    EXPECT_EQ(FindDeviceInputByScopeId(empty, 201, 1), nullptr);
    EXPECT_EQ(FindStringNumberFromScopeHierarchy(empty, 400), -1);
}

TEST(DeviceInputUtils, StringNameFromDetails)
{
    TStringDetails details;
    const std::pair<int, const char *> strings[] = {{1, "North"}, {2, "South"}, {2, "Duplicate"}};
    for (const auto &[number, name] : strings) {
        TStringDetail *detail = details.Add();
        detail->SetStringNumber(number);
        detail->SetStringName(name);
        detail->EndUpdate();
    }
    EXPECT_EQ(GetStringNameFromDetails(details, 2), "South");
    EXPECT_EQ(GetStringNameFromDetails(details, 3), "String 3");
}

namespace {

// Each limit and warning level a value of its own: idle 1-4, float 11-14,
// charge 21-24, discharge 31-34 (low, high, warn low, warn high).
std::unique_ptr<TDeviceInput> InputWithLimits()
{
    auto input = TDeviceInput::Create();
    input->SetIdleLimitLow(1);
    input->SetIdleLimitHigh(2);
    input->SetWarnIdleLow(3);
    input->SetWarnIdleHigh(4);
    input->SetFloatLimitLow(11);
    input->SetFloatLimitHigh(12);
    input->SetWarnFloatLow(13);
    input->SetWarnFloatHigh(14);
    input->SetChgLimitLow(21);
    input->SetChgLimitHigh(22);
    input->SetWarnChgLow(23);
    input->SetWarnChgHigh(24);
    input->SetDchgLimitLow(31);
    input->SetDchgLimitHigh(32);
    input->SetWarnDchgLow(33);
    input->SetWarnDchgHigh(34);
    input->EndUpdate();
    return input;
}

} // namespace

TEST(DeviceInputUtils, LimitsByModeAndByStringState)
{
    const auto input = InputWithLimits();
    const struct {
        int Mode;
        double Low, High;
    } modes[] = {
        {0, 21, 22}, {1, 11, 12}, {2, -1000000, -1000000}, {3, 31, 32}, {4, 1, -1000000}, {5, -1000000, -1000000},
    };
    for (const auto &c : modes) {
        double low = 0, high = 0;
        DetermineVoltageLimtis(*input, c.Mode, low, high);
        EXPECT_EQ(low, c.Low) << "mode " << c.Mode;
        EXPECT_EQ(high, c.High) << "mode " << c.Mode;
    }

    const struct {
        int State;
        double Low, High, WarnLow, WarnHigh;
    } states[] = {
        {ssIdle, 1, 2, 3, 4},
        {ssFloat, 11, 12, 13, 14},
        {ssOffline, 11, 12, 13, 14},
        {ssReady, 11, 12, 13, 14},
        {ssCharge, 21, 22, 23, 24},
        {ssDischarge, 31, 32, 33, 34},
        {ssUnknown, -1000000, -1000000, -1000000, -1000000},
        {ssAll, -1000000, -1000000, -1000000, -1000000},
    };
    for (const auto &c : states) {
        double low = 0, high = 0, warnLow = 0, warnHigh = 0;
        GetStringStateLimitsForDeviceInput(input.get(), c.State, low, high, warnLow, warnHigh);
        EXPECT_EQ(low, c.Low) << "state " << c.State;
        EXPECT_EQ(high, c.High) << "state " << c.State;
        EXPECT_EQ(warnLow, c.WarnLow) << "state " << c.State;
        EXPECT_EQ(warnHigh, c.WarnHigh) << "state " << c.State;
    }

    double low = 0, high = 0, warnLow = 0, warnHigh = 0;
    GetStringStateLimitsForDeviceInput(nullptr, ssFloat, low, high, warnLow, warnHigh);
    EXPECT_EQ(low, -1000000);
    EXPECT_EQ(high, -1000000);
    EXPECT_EQ(warnLow, -1000000);
    EXPECT_EQ(warnHigh, -1000000);
}

// A new record holds 0 everywhere, which reads as a real limit; after the
// defaults no state has a band, the idle warnings included.
TEST(DeviceInputUtils, DefaultLimitsLeaveNoBandSet)
{
    std::unique_ptr<TDeviceInput> inputs[] = {TDeviceInput::Create(), InputWithLimits()};
    inputs[0]->EndUpdate();
    for (const auto &input : inputs) {
        SetDefaultDeviceInputLimits(*input);
        for (int state : {ssIdle, ssFloat, ssCharge, ssDischarge})
            EXPECT_FALSE(GetLimitBand(*input, state).IsPresent()) << "state " << state;
    }
}

TEST(DeviceInputUtils, PriorityPackedWithItsDeleteFlag)
{
    EXPECT_EQ(EncodePriorityAndDelete(3, true), 65539);
    EXPECT_EQ(EncodePriorityAndDelete(3, false), 3);
    EXPECT_EQ(DecodePriority(65539), 3);
    EXPECT_TRUE(DecodeDelete(65539));
    EXPECT_FALSE(DecodeDelete(3));
    EXPECT_FALSE(DecodeDelete(2 << 16 | 3)); // only the value 1 is the flag
    EXPECT_EQ(ModifyPriority(65539, 1), 65537);
    EXPECT_EQ(ModifyPriority(3, 7), 7);
    EXPECT_EQ(ModifyPriority(EncodePriorityAndDelete(0xFFFF, true), 0), 65536);

    int priority = 0;
    bool deleteAfter = false;
    DecodePriorityAndDelete(65539, priority, deleteAfter);
    EXPECT_EQ(priority, 3);
    EXPECT_TRUE(deleteAfter);
    DecodePriorityAndDelete(0xFFFF, priority, deleteAfter);
    EXPECT_EQ(priority, 0xFFFF);
    EXPECT_FALSE(deleteAfter);
}
