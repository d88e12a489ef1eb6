/*
 * Tests the device input records: a base class and its many kinds, their stored form, and the
 * functions that read limits and string states from them. One layout table lists each kind and is
 * walked by the tests for layout, persistence, captions, XML and the database, so a new kind added
 * there is covered by all of them. A second list names the kinds that have no table of their own;
 * those are expected to come back from the database as plain device inputs, while XML keeps their
 * kind. The remaining tests cover connection strings, limit bands for each string state, and the
 * thresholds that tell charge, discharge, float and idle apart.
 */
#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputAmbientToBlockTemp.h"
#include "model/inputs/uDeviceInputChargePeriod.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputCurrentRipple.h"
#include "model/inputs/uDeviceInputDischargePeriod.h"
#include "model/inputs/uDeviceInputHumidity.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputImpedanceVariation.h"
#include "model/inputs/uDeviceInputLithiumCellBalancing.h"
#include "model/inputs/uDeviceInputLithiumDiodeTemperature.h"
#include "model/inputs/uDeviceInputLithiumFuse.h"
#include "model/inputs/uDeviceInputLithiumMCCB.h"
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature1.h"
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature1Location.h"
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature2.h"
#include "model/inputs/uDeviceInputLithiumMaxCellTemperature2Location.h"
#include "model/inputs/uDeviceInputLithiumMaxCellVoltage1.h"
#include "model/inputs/uDeviceInputLithiumMaxCellVoltage2.h"
#include "model/inputs/uDeviceInputLithiumMaxCellVoltage2Location.h"
#include "model/inputs/uDeviceInputLithiumMaxcellVoltage1Location.h"
#include "model/inputs/uDeviceInputLithiumMinCellTemperature1.h"
#include "model/inputs/uDeviceInputLithiumMinCellTemperature1Location.h"
#include "model/inputs/uDeviceInputLithiumMinCellTemperature2.h"
#include "model/inputs/uDeviceInputLithiumMinCellTemperature2Location.h"
#include "model/inputs/uDeviceInputLithiumMinCellVoltage1.h"
#include "model/inputs/uDeviceInputLithiumMinCellVoltage1Location.h"
#include "model/inputs/uDeviceInputLithiumMinCellVoltage2.h"
#include "model/inputs/uDeviceInputLithiumMinCellVoltage2Location.h"
#include "model/inputs/uDeviceInputLithiumModuleSumVoltage.h"
#include "model/inputs/uDeviceInputLithiumModuleTempVariation.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltage.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltageSenseDiff.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltageVariation.h"
#include "model/inputs/uDeviceInputLithiumRackMode.h"
#include "model/inputs/uDeviceInputLithiumStateOfCharge.h"
#include "model/inputs/uDeviceInputLithiumStateOfHealth.h"
#include "model/inputs/uDeviceInputLithiumStringVoltageSenseDiff.h"
#include "model/inputs/uDeviceInputLithiumSumVoltage.h"
#include "model/inputs/uDeviceInputLithiumSystemCurrent.h"
#include "model/inputs/uDeviceInputLithiumSystemMaxCellTemperature.h"
#include "model/inputs/uDeviceInputLithiumSystemMaxCellVoltage.h"
#include "model/inputs/uDeviceInputLithiumSystemMinCellTemperature.h"
#include "model/inputs/uDeviceInputLithiumSystemMinCellVoltage.h"
#include "model/inputs/uDeviceInputLithiumSystemStateOfCharge.h"
#include "model/inputs/uDeviceInputLithiumSystemStateOfHealth.h"
#include "model/inputs/uDeviceInputLithiumSystemVoltage.h"
#include "model/inputs/uDeviceInputMBAmbientT.h"
#include "model/inputs/uDeviceInputMBAmbientTemp.h"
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
#include "model/inputs/uMeasurementBasics.h"
#include "model/limits/uStringStateThresholds.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

using namespace kroshare;
using namespace model;

namespace {

// The 31 fields shared by each kind. It is a macro because a kind with fields of its own appends
// them by joining string literals, which a constant would not allow; such an addition has to begin
// with a blank. The order matters beyond this table: the database test expects column numbers that
// follow the position in this list, counted from 0. Note that the idle pairs run low then high,
// unlike the others.
#define DEVICE_INPUT_FIELDS                                                                                      \
    "DeviceInputID:Integer R3300ID:Integer ConnectionString:string100 DeviceType:string10 FloatLimitHigh:Single " \
    "FloatLimitLow:Single ChgDchgLimitHighx:Single ChgDchgLimitLowx:Single MBStringNum:Integer MBNum:Integer "     \
    "DeviceLevel:Integer DeviceDisplayGroup:Integer ScopeHierarchyId:Integer MeasurementTypeId:Integer "          \
    "DeviceName:string64 DeviceDescription:string64 IdleLimitLow:Single IdleLimitHigh:Single ChgLimitHigh:Single " \
    "ChgLimitLow:Single DchgLimitHigh:Single DchgLimitLow:Single WarnFloatHigh:Single WarnFloatLow:Single "       \
    "WarnChgHigh:Single WarnChgLow:Single WarnDchgHigh:Single WarnDchgLow:Single WarnIdleLow:Single "             \
    "WarnIdleHigh:Single Version:Integer"

// The base and its 62 kinds: lead-acid first, then the stored and the
// unstored lithium kinds.
const TClassLayout DeviceInputLayouts[] = {
    {&TDeviceInput::StaticClass(), "TDeviceInput", "DeviceInput", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputCurrent::StaticClass(), "TDeviceInputCurrent", "DeviceInputCurrent", "DeviceInputID", 21,
     DEVICE_INPUT_FIELDS " DischargeThreshold:Double ChargeThreshold:Double"},
    {&TDeviceInputStringVoltage::StaticClass(), "TDeviceInputStringVoltage", "DeviceInputStringVoltage",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS " MBVariationLimit:Single FloatVoltage:Double"},
    {&TDeviceInputAmbientTemperature::StaticClass(), "TDeviceInputAmbientTemperature", "DeviceInputAmbientTemperature",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputMonoblockVoltage::StaticClass(), "TDeviceInputMonoblockVoltage", "DeviceInputMonoblockVoltage",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputImpedance::StaticClass(), "TDeviceInputImpedance", "DeviceInputImpedance", "DeviceInputID", 21,
     DEVICE_INPUT_FIELDS " Baseline:Single LimitPercent:Integer Limit:Single"},
    {&TDeviceInputMBAmbientT::StaticClass(), "TDeviceInputMBAmbientT", "DeviceInputMBAmbientT", "DeviceInputID", 21,
     DEVICE_INPUT_FIELDS},
    {&TDeviceInputMBPostTemp::StaticClass(), "TDeviceInputMBPostTemp", "DeviceInputMBPostTemp", "DeviceInputID", 21,
     DEVICE_INPUT_FIELDS},
    {&TDeviceInputMBVoltageRipple::StaticClass(), "TDeviceInputMBVoltageRipple", "DeviceInputMBVoltageRipple",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputCurrentRipple::StaticClass(), "TDeviceInputCurrentRipple", "DeviceInputCurrentRipple",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputHumidity::StaticClass(), "TDeviceInputHumidity", "DeviceInputHumidity", "DeviceInputID", 21,
     DEVICE_INPUT_FIELDS},
    {&TDeviceInputStringVoltageVariation::StaticClass(), "TDeviceInputStringVoltageVariation",
     "DeviceInputStringVoltageVariation", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputMBPostTempVariation::StaticClass(), "TDeviceInputMBPostTempVariation",
     "DeviceInputMBPostTempVariation", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputImpedanceVariation::StaticClass(), "TDeviceInputImpedanceVariation", "DeviceInputImpedanceVariation",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputMonoblockVoltageVariation::StaticClass(), "TDeviceInputMonoblockVoltageVariation",
     "DeviceInputMonoblockVoltageVariation", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputOhmicBaseline::StaticClass(), "TDeviceInputOhmicBaseline", "DeviceInputOhmicBaseline",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS " Baseline:Double"},
    {&TDeviceInputOhmicRise::StaticClass(), "TDeviceInputOhmicRise", "DeviceInputOhmicRise", "DeviceInputID", 21,
     DEVICE_INPUT_FIELDS},
    {&TDeviceInputMBAmbientTemp::StaticClass(), "TDeviceInputMBAmbientTemp", "DeviceInputMBAmbientTemp",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputAmbientToBlockTemp::StaticClass(), "TDeviceInputAmbientToBlockTemp", "DeviceInputAmbientToBlockTemp",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputSensorFETTemperature::StaticClass(), "TDeviceInputSensorFETTemperature",
     "DeviceInputSensorFETTemperature", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputDischargePeriod::StaticClass(), "TDeviceInputDischargePeriod", "DeviceInputDischargePeriod",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputChargePeriod::StaticClass(), "TDeviceInputChargePeriod", "DeviceInputChargePeriod", "DeviceInputID",
     21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputOhmicVariation::StaticClass(), "TDeviceInputOhmicVariation", "DeviceInputOhmicVariation",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputMedianBlockTemp::StaticClass(), "TDeviceInputMedianBlockTemp", "DeviceInputMedianBlockTemp",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputMedianAmbientTemp::StaticClass(), "TDeviceInputMedianAmbientTemp", "DeviceInputMedianAmbientTemp",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumCellBalancing::StaticClass(), "TDeviceInputLithiumCellBalancing",
     "DeviceInputLithiumCellBalancing", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumSumVoltage::StaticClass(), "TDeviceInputLithiumSumVoltage", "DeviceInputLithiumSumVoltage",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumRackMode::StaticClass(), "TDeviceInputLithiumRackMode", "DeviceInputLithiumRackMode",
     "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumStateOfHealth::StaticClass(), "TDeviceInputLithiumStateOfHealth",
     "DeviceInputLithiumStateOfHealth", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumStateOfCharge::StaticClass(), "TDeviceInputLithiumStateOfCharge",
     "DeviceInputLithiumStateOfCharge", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumDiodeTemperature::StaticClass(), "TDeviceInputLithiumDiodeTemperature",
     "DeviceInputLithiumDiodeTemperature", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMCCB::StaticClass(), "TDeviceInputLithiumMCCB", "DeviceInputLithiumMCCB", "DeviceInputID", 21,
     DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumFuse::StaticClass(), "TDeviceInputLithiumFuse", "DeviceInputLithiumFuse", "DeviceInputID", 21,
     DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumModuleVoltage::StaticClass(), "TDeviceInputLithiumModuleVoltage",
     "DeviceInputLithiumModuleVoltage", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumStringVoltageSenseDiff::StaticClass(), "TDeviceInputLithiumStringVoltageSenseDiff",
     "DeviceInputLithiumStringVoltageSenseDiff", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumModuleVoltageSenseDiff::StaticClass(), "TDeviceInputLithiumModuleVoltageSenseDiff",
     "DeviceInputLithiumModuleVoltageSenseDiff", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumModuleVoltageVariation::StaticClass(), "TDeviceInputLithiumModuleVoltageVariation",
     "DeviceInputLithiumModuleVoltageVariation", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumModuleTempVariation::StaticClass(), "TDeviceInputLithiumModuleTempVariation",
     "DeviceInputLithiumModuleTempVariation", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumModuleSumVoltage::StaticClass(), "TDeviceInputLithiumModuleSumVoltage",
     "DeviceInputLithiumModuleSumVoltage", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumSystemVoltage::StaticClass(), "TDeviceInputLithiumSystemVoltage",
     "DeviceInputLithiumSystemVoltage", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumSystemCurrent::StaticClass(), "TDeviceInputLithiumSystemCurrent",
     "DeviceInputLithiumSystemCurrent", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumSystemStateOfCharge::StaticClass(), "TDeviceInputLithiumSystemStateOfCharge",
     "DeviceInputLithiumSystemStateOfCharge", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumSystemStateOfHealth::StaticClass(), "TDeviceInputLithiumSystemStateOfHealth",
     "DeviceInputLithiumSystemStateOfHealth", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumSystemMaxCellVoltage::StaticClass(), "TDeviceInputLithiumSystemMaxCellVoltage",
     "DeviceInputLithiumSystemMaxCellVoltage", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumSystemMinCellVoltage::StaticClass(), "TDeviceInputLithiumSystemMinCellVoltage",
     "DeviceInputLithiumSystemMinCellVoltage", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumSystemMaxCellTemperature::StaticClass(), "TDeviceInputLithiumSystemMaxCellTemperature",
     "DeviceInputLithiumSystemMaxCellTemperature", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumSystemMinCellTemperature::StaticClass(), "TDeviceInputLithiumSystemMinCellTemperature",
     "DeviceInputLithiumSystemMinCellTemperature", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMaxCellVoltage1::StaticClass(), "TDeviceInputLithiumMaxCellVoltage1",
     "DeviceInputLithiumMaxCellVoltage1", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMaxcellVoltage1Location::StaticClass(), "TDeviceInputLithiumMaxcellVoltage1Location",
     "DeviceInputLithiumMaxcellVoltage1Location", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMaxCellVoltage2::StaticClass(), "TDeviceInputLithiumMaxCellVoltage2",
     "DeviceInputLithiumMaxCellVoltage2", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMaxCellVoltage2Location::StaticClass(), "TDeviceInputLithiumMaxCellVoltage2Location",
     "DeviceInputLithiumMaxCellVoltage2Location", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMinCellVoltage1::StaticClass(), "TDeviceInputLithiumMinCellVoltage1",
     "DeviceInputLithiumMinCellVoltage1", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMinCellVoltage1Location::StaticClass(), "TDeviceInputLithiumMinCellVoltage1Location",
     "DeviceInputLithiumMinCellVoltage1Location", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMinCellVoltage2::StaticClass(), "TDeviceInputLithiumMinCellVoltage2",
     "DeviceInputLithiumMinCellVoltage2", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMinCellVoltage2Location::StaticClass(), "TDeviceInputLithiumMinCellVoltage2Location",
     "DeviceInputLithiumMinCellVoltage2Location", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMaxCellTemperature1::StaticClass(), "TDeviceInputLithiumMaxCellTemperature1",
     "DeviceInputLithiumMaxCellTemperature1", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMaxCellTemperature1Location::StaticClass(), "TDeviceInputLithiumMaxCellTemperature1Location",
     "DeviceInputLithiumMaxCellTemperature1Location", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMaxCellTemperature2::StaticClass(), "TDeviceInputLithiumMaxCellTemperature2",
     "DeviceInputLithiumMaxCellTemperature2", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMaxCellTemperature2Location::StaticClass(), "TDeviceInputLithiumMaxCellTemperature2Location",
     "DeviceInputLithiumMaxCellTemperature2Location", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMinCellTemperature1::StaticClass(), "TDeviceInputLithiumMinCellTemperature1",
     "DeviceInputLithiumMinCellTemperature1", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMinCellTemperature1Location::StaticClass(), "TDeviceInputLithiumMinCellTemperature1Location",
     "DeviceInputLithiumMinCellTemperature1Location", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMinCellTemperature2::StaticClass(), "TDeviceInputLithiumMinCellTemperature2",
     "DeviceInputLithiumMinCellTemperature2", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
    {&TDeviceInputLithiumMinCellTemperature2Location::StaticClass(), "TDeviceInputLithiumMinCellTemperature2Location",
     "DeviceInputLithiumMinCellTemperature2Location", "DeviceInputID", 21, DEVICE_INPUT_FIELDS},
};

// Not in the persisted-class list: they are saved through the base's tables.
const TItemClass UnstoredKinds[] = {
    &TDeviceInputLithiumSystemVoltage::StaticClass(),
    &TDeviceInputLithiumSystemCurrent::StaticClass(),
    &TDeviceInputLithiumSystemStateOfCharge::StaticClass(),
    &TDeviceInputLithiumSystemStateOfHealth::StaticClass(),
    &TDeviceInputLithiumSystemMaxCellVoltage::StaticClass(),
    &TDeviceInputLithiumSystemMinCellVoltage::StaticClass(),
    &TDeviceInputLithiumSystemMaxCellTemperature::StaticClass(),
    &TDeviceInputLithiumSystemMinCellTemperature::StaticClass(),
    &TDeviceInputLithiumMaxCellVoltage1::StaticClass(),
    &TDeviceInputLithiumMaxcellVoltage1Location::StaticClass(),
    &TDeviceInputLithiumMaxCellVoltage2::StaticClass(),
    &TDeviceInputLithiumMaxCellVoltage2Location::StaticClass(),
    &TDeviceInputLithiumMinCellVoltage1::StaticClass(),
    &TDeviceInputLithiumMinCellVoltage1Location::StaticClass(),
    &TDeviceInputLithiumMinCellVoltage2::StaticClass(),
    &TDeviceInputLithiumMinCellVoltage2Location::StaticClass(),
    &TDeviceInputLithiumMaxCellTemperature1::StaticClass(),
    &TDeviceInputLithiumMaxCellTemperature1Location::StaticClass(),
    &TDeviceInputLithiumMaxCellTemperature2::StaticClass(),
    &TDeviceInputLithiumMaxCellTemperature2Location::StaticClass(),
    &TDeviceInputLithiumMinCellTemperature1::StaticClass(),
    &TDeviceInputLithiumMinCellTemperature1Location::StaticClass(),
    &TDeviceInputLithiumMinCellTemperature2::StaticClass(),
    &TDeviceInputLithiumMinCellTemperature2Location::StaticClass(),
};

// Compares the addresses of class objects, not names, so a class counts as unstored only if its
// own StaticClass object is in the list; a derived class would not match.
bool IsUnstored(TItemClass itemClass)
{
    return std::find(std::begin(UnstoredKinds), std::end(UnstoredKinds), itemClass) != std::end(UnstoredKinds);
}

// Shared by the tests as a function that can also be handed to helpers. Several tests in one
// process run it, so registering the classes again has to do no harm.
void RegisterClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
}

} // namespace

// Covers the base and each kind in the table, those without a table of their own included, since
// they too have to be found by name when XML is read.
TEST(DeviceInputRecords, ClassesAnswerTheirLayoutAndAreRegistered)
{
    ExpectClassLayouts(DeviceInputLayouts);
    // The shared fields include strings of 10, 64 and 100 characters, each with its own cutting
    // length.
    ExpectStringFieldsCut(DeviceInputLayouts);
    ExpectRegisteredByEveryName(DeviceInputLayouts, RegisterClasses);
}

// Every class is either stored or one of the unstored lithium kinds.
TEST(DeviceInputRecords, EveryKindButTheUnstoredOnesIsPersisted)
{
    // This is the list that the database test below also uses to set up its tables.
    const TItemClassList &persisted = PersistedClasses();
    for (const TClassLayout &layout : DeviceInputLayouts) {
        const bool stored = std::find(persisted.begin(), persisted.end(), layout.Class) != persisted.end();
        // Comparing two flags for inequality demands exactly one of them. A new kind that is in
        // neither list fails, and so does one that is in both.
        EXPECT_NE(stored, IsUnstored(layout.Class)) << layout.ClassName;
    }
}

// Six kinds have a short caption of their own and the rest fall back on the tag name:
// TDeviceInputMBPostTemp shows MB(T), while TDeviceInputHumidity shows DeviceInputHumidity.
TEST(DeviceInputRecords, KindsAreShownByTheirCaptionOrTagName)
{
    // Keyed by class name with its leading T, as in the layout table. A misspelt key would not be
    // noticed as such: the lookup would miss and the test would expect the tag name instead.
    const std::map<std::string, std::string> captions = {
        {"TDeviceInputCurrent", "Current(A)"},
        {"TDeviceInputStringVoltage", "String(V)"},
        {"TDeviceInputAmbientTemperature", "Ambient(°C)"},
        {"TDeviceInputMonoblockVoltage", "MB(V)"},
        {"TDeviceInputImpedance", "MB(Z)"},
        {"TDeviceInputMBPostTemp", "MB(T)"},
    };
    for (const TClassLayout &layout : DeviceInputLayouts) {
        // Created through the class object, so a single loop can make each kind without naming its
        // C++ type.
        const auto record = layout.Class->Create();
        record->EndUpdate();
        const auto caption = captions.find(layout.ClassName);
        // A class missing from the map is expected to show its tag name; that includes the base.
        EXPECT_EQ(record->GetDisplayName(), caption == captions.end() ? layout.TagName : caption->second)
            << layout.ClassName;
    }
}

// One list holds every kind; through record XML each record comes back as
// its own kind with every field, the unstored kinds included.
TEST(DeviceInputRecords, MixedListKeepsEveryKindThroughRecordXml)
{
    // Registers the classes itself, so the test does not depend on another one having run before
    // it.
    RegisterClasses();
    TDeviceInputs inputs;
    // Runs ahead of the list index by one: the record at index 0 gets key 1.
    int key = 0;
    for (const TClassLayout &layout : DeviceInputLayouts) {
        // The list creates the record from the class object and keeps it; the pointer is only
        // borrowed for filling.
        TDeviceInput *input = inputs.Add(layout.Class);
        // The growing number gives each record its own seed for the sample values, so two records
        // mixed up on reading would be likely to differ.
        FillWithSampleValues(*input, ++key);
        // Set after the sample values, so that the key is known no matter what the filling wrote
        // into that field. The lookups by key below rely on it.
        input->SetDeviceInputID(key);
        input->EndUpdate();
    }
    // A baseline that a single would round.
    auto *baseline = dynamic_cast<TDeviceInputOhmicBaseline *>(inputs.GetItem(15));
    // Index 15 is the position of this kind in the layout table. If rows are moved, the cast gives
    // null and the test stops here instead of going through a null pointer.
    ASSERT_NE(baseline, nullptr);
    // Single precision keeps about seven digits and would turn this into roughly 1234.568. This
    // kind declares its baseline as Double, unlike the impedance kind, whose field of the same
    // name is Single.
    baseline->SetBaseline(1234.56789012345);

    std::string text;
    TItemPersistence_XML::AsStringStream(inputs, text);
    TDeviceInputs read;
    // Reads into a fresh list, so whatever it holds afterwards came from the text alone.
    TItemPersistence_XML::AsItems(text, read);

    // Has to stop on a difference, because the loop uses indexes of the first list to fetch from
    // the second.
    ASSERT_EQ(read.Count(), inputs.Count());
    for (int i = 0; i < inputs.Count(); ++i)
        ExpectSameFields(*inputs.GetItem(i), *read.GetItem(i));
    // Key 16 belongs to index 15. The cast also proves that the record came back as its own kind
    // and not as the base.
    const auto *readBaseline = dynamic_cast<const TDeviceInputOhmicBaseline *>(read.GetItemByPrimaryKey(16));
    ASSERT_NE(readBaseline, nullptr);
    // Compared exactly, so the text must carry enough digits to restore the same double.
    EXPECT_EQ(readBaseline->GetBaseline(), 1234.56789012345);
    // One past the last key given out: a key that is not in the list yields null.
    EXPECT_EQ(read.GetItemByPrimaryKey(key + 1), nullptr);
}

// Saved one of each kind, read back the way a controller's inputs are read:
// stored kinds as their kind with their own columns, unstored lithium kinds
// as plain device inputs that keep their measurement types.
TEST(DeviceInputRecords, DatabaseKeepsStoredKindsAndReadsUnstoredOnesAsDeviceInput)
{
    // Declared first and therefore destroyed last, after the lists and the access taken further
    // down.
    TStoredClassesDatabase database(TScratchDatabase::TKind::Embedded, PersistedClasses(), RegisterClasses);
    TDeviceInputs saved;
    int seed = 0;
    for (const TClassLayout &layout : DeviceInputLayouts) {
        TDeviceInput *input = saved.Add(layout.Class);
        FillWithSampleValues(*input, ++seed);
        // No key is set by hand here, unlike in the XML test; the later lookups use the key each
        // record has after saving.
        input->EndUpdate();
    }
    // Returns the first record of exactly this class, still owned by the list, or null if there is
    // none. The callers use the result unchecked, so the kinds they ask for have to stay in the
    // layout table.
    const auto findKind = [&](TItemClass itemClass) -> TDeviceInput * {
        for (TDeviceInput *input : saved.Records())
            if (input->ItemClass() == itemClass)
                return input;
        return nullptr;
    };
    TDeviceInput *systemVoltage = findKind(&TDeviceInputLithiumSystemVoltage::StaticClass());
    // Fixed values in place of the sample ones, set before saving so that they can be recognised
    // once the record has lost its kind.
    systemVoltage->SetDeviceType("80");
    systemVoltage->SetMeasurementTypeId(69);
    {
        // The block ends this access before another one is taken for reading.
        TKroItemAccessLock access;
        for (TDeviceInput *input : saved.Records())
            access->PutInstance(*input);
    }

    // Held until the end of the test, and used for the loading, the second save and the questions
    // about table names.
    TKroItemAccessLock access;
    TDeviceInputs loaded;
    // A single call on a list of the base type is expected to bring back all kinds together.
    access->GetInstances(loaded);
    ASSERT_EQ(loaded.Count(), saved.Count());
    for (const TDeviceInput *input : saved.Records()) {
        SCOPED_TRACE(input->ClassName());
        // Matched by key rather than by position, so the test does not depend on the order in
        // which rows are returned.
        const TDeviceInput *back = loaded.GetItemByPrimaryKey(input->GetDeviceInputID());
        ASSERT_NE(back, nullptr);
        // An unstored kind has no table to record what it was, so the base class is the right
        // answer for it.
        const TItemClass expected = IsUnstored(input->ItemClass()) ? &TDeviceInput::StaticClass() : input->ItemClass();
        EXPECT_EQ(back->ItemClass(), expected);
        // Walks the fields of the class that came back. For a stored kind these include its own
        // columns, such as ChargeThreshold; for an unstored kind they are the base's fields, which
        // the original has too.
        for (const TItemField &field : back->ItemClass()->Fields())
            EXPECT_EQ(field.Get(*back), field.Get(*input)) << field.Name;
    }
    const TDeviceInput *backSystemVoltage = loaded.GetItemByPrimaryKey(systemVoltage->GetDeviceInputID());
    // The kind is gone, but the device type and measurement type still tell what the input
    // measures.
    EXPECT_EQ(backSystemVoltage->ClassName(), "TDeviceInput");
    EXPECT_EQ(backSystemVoltage->GetDeviceType(), "80");
    EXPECT_EQ(backSystemVoltage->GetMeasurementTypeId(), 69);
    // Asked for by its kind, it is refused rather than handed out as one.
    EXPECT_EQ(ErrorOf([&] { access->Get<TDeviceInputLithiumSystemVoltage>(systemVoltage->GetDeviceInputID()); }),
              "EConvertError: Invalid class typecast");
    // The same key works when asked for as the base, so the refusal above is about the kind and
    // not about a missing row.
    EXPECT_NE(access->Get<TDeviceInput>(systemVoltage->GetDeviceInputID()), nullptr);

    // Saved again, a loaded record updates its row and keeps its kind.
    const int fuseKey = findKind(&TDeviceInputLithiumFuse::StaticClass())->GetDeviceInputID();
    // Taken from the loaded list, so this saves a record that came out of the database and not the
    // one first written.
    TDeviceInput *fuse = loaded.GetItemByPrimaryKey(fuseKey);
    fuse->SetDeviceName("Fuse 3");
    access->PutInstance(*fuse);
    // Asked for by the base class, yet expected to return the stored kind.
    const auto fuseAgain = access->GetInstance(&TDeviceInput::StaticClass(), fuse->GetDeviceInputID());
    EXPECT_EQ(fuseAgain->ItemClass(), &TDeviceInputLithiumFuse::StaticClass());
    // The cast goes only as far as the base, which is enough to read the name.
    EXPECT_EQ(static_cast<const TDeviceInput &>(*fuseAgain).GetDeviceName(), "Fuse 3");

    // The direct SQL reader relies on these names: the kinds' tables follow
    // the base's, their own columns continue its numbering, and an unstored
    // kind has no table of its own.
    const std::string base = access->ClassNameToTable(&TDeviceInput::StaticClass());
    // Cuts off the two characters C_ and keeps the number. Were the base's table C_12, the tests
    // below would expect C_13 for the current kind and C_16 for monoblock voltage.
    const int number = std::stoi(base.substr(2));
    // The column number is the position in the field list counted from 0: DeviceType is fourth and
    // gets F3, Version is the 31st and gets F30. A field inserted into the base would move the
    // columns after it.
    EXPECT_EQ(access->PropertyNameToField(&TDeviceInput::StaticClass(), "DeviceType"), base + "_F3");
    EXPECT_EQ(access->PropertyNameToField(&TDeviceInput::StaticClass(), "Version"), base + "_F30");
    // The current kind directly follows the base, so it has the next table number.
    const std::string current = "C_" + std::to_string(number + 1);
    EXPECT_EQ(access->ClassNameToTable(&TDeviceInputCurrent::StaticClass()), current);
    // The base's fields take F0 to F30, so DischargeThreshold is F31 and ChargeThreshold F32.
    EXPECT_EQ(access->PropertyNameToField(&TDeviceInputCurrent::StaticClass(), "ChargeThreshold"), current + "_F32");
    // Fourth kind after the base. Putting a new stored class in between would change this number,
    // and with it the names the SQL reader uses.
    EXPECT_EQ(access->ClassNameToTable(&TDeviceInputMonoblockVoltage::StaticClass()),
              "C_" + std::to_string(number + 4));
    const std::string impedance = access->ClassNameToTable(&TDeviceInputImpedance::StaticClass());
    // The kind's own three fields continue the count: Baseline F31, LimitPercent F32, Limit F33.
    EXPECT_EQ(access->PropertyNameToField(&TDeviceInputImpedance::StaticClass(), "Limit"), impedance + "_F33");
    // An unstored kind answers with the base's table, which is why its records can be saved at all
    // and why they come back as the base.
    EXPECT_EQ(access->ClassNameToTable(&TDeviceInputLithiumSystemVoltage::StaticClass()), base);
}

// Checks the three encoders against fixed texts, then the test that recognises the longest of the
// three forms.
TEST(DeviceInputRecords, ConnectionStringsInTheirThreeForms)
{
    EXPECT_EQ(EncodeConnString(3), "Index=3");
    EXPECT_EQ(EncodeMBConnString(2, 17), "Index=2,MBIndex=17");
    // The arguments follow the order of the text: string, monoblock, Mon, Port, Pos, Chan. All six
    // are plain numbers, so the distinct values here would reveal two that were swapped.
    EXPECT_EQ(EncodeMBConnStringWithLocation(2, 5, 247, 1, 3, 13), "Index=2,MBIndex=5,Mon=247,Port=1,Pos=3,Chan=13");

    // The second row shows that zeros are valid values, so a zero cannot be used to mean that a
    // part is absent. A part that is there but empty or not a number, like Mon= or Mon=x, makes
    // the text fail. Index has to be found as a name of its own: a plain search for the letters
    // would wrongly find it inside MBIndex.
    const struct {
        const char *Text;
        bool NewFormat;
    } cases[] = {
        {"Index=2,MBIndex=5,Mon=247,Port=1,Pos=3,Chan=13", true},
        {"Index=2,MBIndex=5,Mon=0,Port=0,Pos=0,Chan=0", true},
        {"Index=2,MBIndex=5,Mon=1,Port=1,Chan=2", true}, // Pos is not needed
        {"Index=2,MBIndex=5", false},
        {"Index=2", false},
        {"MBIndex=5,Mon=1,Port=1,Pos=1,Chan=2", false}, // "Index" only inside "MBIndex"
        {"Index=2,MBIndex=5,Mon=x,Port=1,Pos=3,Chan=13", false},
        {"Index=2,MBIndex=5,Mon=,Port=1,Pos=3,Chan=13", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsConnectionStringNewFormat(c.Text), c.NewFormat) << c.Text;
}

// Each state reads its own four fields (the idle pairs are declared
// low-then-high, the others high-then-low); offline and ready read the
// float band; other states have none.
TEST(DeviceInputRecords, LimitBandsByStringState)
{
    // The values are chosen so that a wrong field shows at once: the tens tell the group (0 idle,
    // 1 float, 2 charge, 3 discharge) and the units the role, with 1 for low, 2 for high, 3 for
    // warning low and 4 for warning high.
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
    // No case below expects 41 or 42. They are set so that a charge or discharge band read from
    // this older-style shared pair would be noticed.
    input->SetChgDchgLimitLowx(41);
    input->SetChgDchgLimitHighx(42);
    input->EndUpdate();

    // One number describes a whole band. For ssCharge it is 21, and the four values must then be
    // 21, 22, 23 and 24.
    const struct {
        int State;
        double First;
    } cases[] = {
        {ssIdle, 1}, {ssFloat, 11}, {ssOffline, 11}, {ssReady, 11}, {ssCharge, 21}, {ssDischarge, 31},
    };
    for (const auto &c : cases) {
        // The state is passed as an int, which lets the second loop also try numbers that are not
        // named states.
        const TLimitBand band = GetLimitBand(*input, c.State);
        // Exact comparison is fine, as small whole numbers fit a Single without rounding.
        EXPECT_EQ(band.Low, c.First) << c.State;
        EXPECT_EQ(band.High, c.First + 1) << c.State;
        EXPECT_EQ(band.WarnLow, c.First + 2) << c.State;
        EXPECT_EQ(band.WarnHigh, c.First + 3) << c.State;
    }
    // The casts give all entries one type, which the braced list needs. 0 and 10 are tried as bare
    // numbers next to the named states that have no band.
    for (const int state : {0, static_cast<int>(ssUnknown), static_cast<int>(ssNone), static_cast<int>(ssAll), 10}) {
        const TLimitBand band = GetLimitBand(*input, state);
        EXPECT_FALSE(band.IsPresent()) << state;
        // An absent band holds the marker and not 0, which would read as a real limit.
        EXPECT_EQ(band.Low, NoMeasurementValue) << state;
    }
}

// A new record's zeros are real limits; only -1000000 in all four values
// takes a band away.
TEST(DeviceInputRecords, BandIsPresentUnlessAllFourAreUnset)
{
    // Nothing is set before the check, so the band consists of the zeros a new record starts with.
    auto input = TDeviceInputImpedance::Create();
    input->EndUpdate();
    EXPECT_TRUE(GetLimitBand(*input, ssCharge).IsPresent());
    // The kind's own fields start at zero as well.
    EXPECT_EQ(input->GetLimitPercent(), 0);
    EXPECT_EQ(input->GetBaseline(), 0);

    // Only the charge group is cleared, which is the one ssCharge reads. The marker is a whole
    // number that a Single holds exactly, so it can still be recognised by comparison after
    // passing through these fields.
    input->SetChgLimitLow(-1000000);
    input->SetChgLimitHigh(-1000000);
    input->SetWarnChgLow(-1000000);
    input->SetWarnChgHigh(-1000000);
    EXPECT_FALSE(GetLimitBand(*input, ssCharge).IsPresent());
    // One value that is set is enough to bring the band back, even if it is only a warning limit
    // and the other three remain unset.
    input->SetWarnChgHigh(2.5F);
    EXPECT_TRUE(GetLimitBand(*input, ssCharge).IsPresent());
}

// The current is judged before the voltage. Below the discharge threshold means discharge and
// above the charge threshold means charge, both strictly; in between, the voltage decides, with
// float from the float voltage upwards and idle below it.
TEST(DeviceInputRecords, StringStateFromThresholdsAtItsBoundaries)
{
    auto current = TDeviceInputCurrent::Create();
    // Discharge current is negative, so the two thresholds enclose the range around zero in which
    // the string neither charges nor discharges.
    current->SetDischargeThreshold(-2.0);
    current->SetChargeThreshold(3.0);
    current->EndUpdate();
    auto voltage = TDeviceInputStringVoltage::Create();
    // The only field of the voltage input that is set here.
    voltage->SetFloatVoltage(54.0);
    voltage->EndUpdate();

    // The first row is at the float voltage but still means discharge, and the fifth is far below
    // it at 50.0 yet means charge, because the current settles both. With -2.0 A the current is
    // inside the range, so 54.0 V gives float and 53.9999 V gives idle.
    const struct {
        double Voltage;
        double Current;
        TStringState State;
    } cases[] = {
        {54.0, -2.0001, ssDischarge},
        {54.0, -2.0, ssFloat}, // at the discharge threshold: not discharging
        {53.9999, -2.0, ssIdle},
        {54.0, 3.0, ssFloat}, // at the charge threshold: not charging
        {50.0, 3.0001, ssCharge},
        {54.0, 0.0, ssFloat}, // at the float voltage: floating
        {53.9999, 0.0, ssIdle},
    };
    // The expected state alone would not identify a row, since several share it, so the message
    // names both inputs.
    for (const auto &c : cases)
        EXPECT_EQ(GetStringStateUsingThresholds(*voltage, *current, c.Voltage, c.Current), c.State)
            << c.Voltage << " V " << c.Current << " A";
}
