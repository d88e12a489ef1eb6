/*
 * Compares the limit and threshold records with a table of their expected columns and sends them
 * through XML and back. The first test walks the whole table with each class on its own; the
 * second fills a string limit with two child rows and compares parent and children after the trip.
 * Both use the same registration function, which runs the framework's registration before the
 * model's.
 */
#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/limits/uDischargeTestLimit.h"
#include "model/limits/uExtendedStringLimit.h"
#include "model/limits/uR3302Limit.h"
#include "model/limits/uR3302StringStateThreshold.h"
#include "model/limits/uR3302StringStateThresholdV2.h"
#include "model/limits/uStringLimit.h"
#include "model/limits/uVariationLimit.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

// The last column of TStringLimit is typed as a list of another class in this table, so child rows
// count as part of the parent's layout. DeviceInputType, with a width of 3, is the only string
// column here, and Limit in TVariationLimit is the only Single among Double values.
const TClassLayout LimitLayouts[] = {
    {&TStringLimit::StaticClass(), "TStringLimit", "StringLimit", "StringLimitID", 1,
     "StringLimitID:Integer StringNumber:Integer CurrentMinDischarge:Double VoltageMaxCharge:Double "
     "VoltageMaxFloat:Double VoltageMaxDischarge:Double VoltageMaxIdle:Double VoltageMinCharge:Double "
     "VoltageMinFloat:Double VoltageMinDischarge:Double VoltageMinIdle:Double MBVoltageVar:Double TempMax:Double "
     "TempMin:Double CurrentMaxCharge:Double CurrentMaxFloat:Double MBPostTempVariation:Double MBMinIdleV:Double "
     "MBVarFloat:Double MBVarIdle:Double MBVarCharge:Double MBVarDischarge:Double PostTempVarFloat:Double "
     "PostTempVarIdle:Double PostTempVarCharge:Double PostTempVarDischarge:Double "
     "ExtendedStringLimits:TExtendedStringLimits"},
    {&TExtendedStringLimit::StaticClass(), "TExtendedStringLimit", "ExtendedStringLimit", "ExtendedStringLimitID", 1,
     "ExtendedStringLimitID:Integer DeviceInputId:Integer DeviceInputType:string3 SHID:Integer MTID:Integer "
     "StringState:Integer Min:Double Max:Double WarnMin:Double WarnMax:Double"},
    {&TVariationLimit::StaticClass(), "TVariationLimit", "VariationLimit", "VariationLimitID", 21,
     "VariationLimitID:Integer R3300ID:Integer SHID:Integer MTID:Integer StringState:Integer Limit:Single"},
    {&TDischargeTestLimit::StaticClass(), "TDischargeTestLimit", "DischargeTestLimit", "DischargeTestLimitID", 1,
     "DischargeTestLimitID:Integer MaxTestDuration:Integer MinStringVolt:Double MinMonoblockVolt:Double "
     "MaxTestDurationEnabled:Boolean MinStringVoltEnabled:Boolean MinMonoblockVoltEnabled:Boolean "
     "TestEnabled:Boolean CurrentLimit:Double CurrentLimitEnabled:Boolean"},
    {&TR3302Limit::StaticClass(), "TR3302Limit", "R3302Limit", "R3302LimitID", 1,
     "R3302LimitID:Integer CriticalHigh:Double CriticalLow:Double MeasurementTypeId:Integer SHID:Integer "
     "StringState:Integer WarningHigh:Double WarningLow:Double Version:Integer"},
    {&TR3302StringStateThreshold::StaticClass(), "TR3302StringStateThreshold", "R3302StringStateThreshold",
     "R3302StringStateThresholdID", 1,
     "R3302StringStateThresholdID:Integer SHID:Integer ChargeCurrent:Double DischargeCurrent:Double "
     "FloatVoltage:Double Version:Integer"},
    {&TR3302StringStateThresholdV2::StaticClass(), "TR3302StringStateThresholdV2", "R3302StringStateThresholdV2",
     "R3302StringStateThresholdV2ID", 1,
     "R3302StringStateThresholdV2ID:Integer ChargeHysteresis:Double ChargeThreshold:Double "
     "DischargeHysteresis:Double DischargeThreshold:Double FloatHysteresis:Double FloatThreshold:Double SHID:Integer"},
};

// Called directly by one test and passed as a callback by the other, so registration has to bear
// being repeated within one process.
void RegisterClasses()
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
}

} // namespace

// The registration check is placed ahead of the XML loop, so the classes have been handed to the
// helper for registering before any of them travels.
TEST(LimitRecords, ClassesAnswerTheirLayoutAndTravelAsRecordXml)
{
    ExpectClassLayouts(LimitLayouts);
    ExpectStringFieldsCut(LimitLayouts);
    ExpectRegisteredByEveryName(LimitLayouts, RegisterClasses);
    for (const TClassLayout &layout : LimitLayouts)
        ExpectXmlRoundTrip(layout.Class);
}

// A string's limits start empty and travel (as the reply to a limits call
// does) with one extended row per input and charge state.
TEST(LimitRecords, StringLimitTravelsWithItsExtendedRows)
{
    RegisterClasses();
    auto limit = TStringLimit::Create();
    EXPECT_EQ(limit->GetExtendedStringLimits().Count(), 0);
    EXPECT_EQ(limit->GetVoltageMinFloat(), 0.0);
    limit->SetStringLimitID(2);
    limit->SetStringNumber(2);
    limit->SetVoltageMinFloat(52.8);
    // One row for each state, in a fixed order: float becomes row 0 and discharge row 1. The
    // comparison at the end relies on that order.
    for (const int state : {ssFloat, ssDischarge}) {
        TExtendedStringLimit *row = limit->GetExtendedStringLimits().Add();
        row->SetDeviceInputId(40);
        row->SetDeviceInputType("1");
        row->SetSHID(12);
        row->SetMTID(1);
        row->SetStringState(state);
        // The float row gets the range 13.2 to 14.1. The discharge row gets 10.5 as its minimum
        // and NoMeasurementValue as its maximum, so the marker for an absent limit has to survive
        // the trip just like a real number.
        row->SetMin(state == ssFloat ? 13.2 : 10.5);
        row->SetMax(state == ssFloat ? 14.1 : NoMeasurementValue);
        row->SetWarnMin(NoMeasurementValue);
        row->SetWarnMax(NoMeasurementValue);
        row->EndUpdate();
    }
    // Comes after every row has had its own EndUpdate, so the parent is finished last.
    limit->EndUpdate();

    // AsString gets a plain pointer and limit keeps its record, which is still needed for
    // comparing. AsItem returns a new record through the base type, owned by read.
    const std::unique_ptr<TItem> read = TItemPersistence_XML::AsItem(TItemPersistence_XML::AsString(limit.get()));
    ASSERT_NE(read, nullptr);
    ExpectSameFields(*limit, *read);
    // The cast is not checked at run time and relies on the XML having produced a TStringLimit.
    // The rows are a reference into read, which must therefore outlive them.
    const TExtendedStringLimits &rows = static_cast<const TStringLimit &>(*read).GetExtendedStringLimits();
    // Equal counts must be certain before the loop, which uses one index for both lists. Rows are
    // matched by position, so a changed order would fail even with the same contents.
    ASSERT_EQ(rows.Count(), 2);
    for (int i = 0; i < rows.Count(); ++i)
        ExpectSameFields(*limit->GetExtendedStringLimits().GetItem(i), *rows.GetItem(i));
}
