/*
 * Tests the record that describes a measurement type, first as a class and then filled from the
 * type registry. AddType copies the registry's texts for one type number into a list, and the
 * second test fills the list for the whole range before reading it back by primary key. The type
 * number serves as the key, which is what ties a record to its registry entry.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

const TClassLayout SupportedMeasurementTypeLayouts[] = {
    {&TSupportedMeasurementType::StaticClass(), "TSupportedMeasurementType", "SupportedMeasurementType",
     "SupportedMeasurementTypeID", 1,
     "SupportedMeasurementTypeID:Integer DeviceLevel:Integer DeviceType:Integer DeviceDisplayGroup:Integer "
     "DeviceSortingIndex:Integer DeviceString:Integer DeviceCount:Integer DeviceChannels:string2048 "
     "DeviceInputIds:string2048 Description:string32 DescriptionShort:string32 DescriptionUnit:string32 "
     "DescriptionSymbol:string4 DoesEventDownload:Boolean DoesTrendDownload:Boolean IsGraphable:Boolean "
     "HasIdleLowLimit:Boolean HasIdleHighLimit:Boolean HasFloatLowLimit:Boolean HasFloatHighLimit:Boolean "
     "HasChargeLowLimit:Boolean HasChargeHighLimit:Boolean HasDischargeLowLimit:Boolean "
     "HasDischargeHighLimit:Boolean HasIdleLowWarning:Boolean HasIdleHighWarning:Boolean "
     "HasFloatLowWarning:Boolean HasFloatHighWarning:Boolean HasChargeLowWarning:Boolean "
     "HasChargeHighWarning:Boolean HasDischargeLowWarning:Boolean HasDischargeHighWarning:Boolean"},
};

// A record described from the registry, as the server builds it.
void AddType(TSupportedMeasurementTypes &list, int type)
{
    TSupportedMeasurementType *record = list.Add();
    // The same number goes into the key and the device type, so GetItemByPrimaryKey(type) must
    // give a record whose device type is that number. The key is set after Add, so the list has to
    // find the record by a key it received while already a member.
    record->SetSupportedMeasurementTypeID(type);
    record->SetDeviceType(type);
    record->SetDescription(GetName(type));
    record->SetDescriptionShort(GetShortName(type));
    record->SetDescriptionUnit(GetMeasurementUnit(type));
    record->SetDescriptionSymbol(GetMeasurementSymbol(type));
    record->EndUpdate();
}

} // namespace

TEST(SupportedMeasurementTypes, ClassAnswersItsLayoutAndTravelsAsRecordXml)
{
    ExpectClassLayouts(SupportedMeasurementTypeLayouts);
    ExpectStringFieldsCut(SupportedMeasurementTypeLayouts);
    ExpectRegisteredByEveryName(SupportedMeasurementTypeLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    ExpectXmlRoundTrip(&TSupportedMeasurementType::StaticClass());
    const TItemClassList &stored = PersistedClasses();
    // The class must stay out of the persisted list. The StoredModel test loops over that list, so
    // this record gets its round trip through XML above and none through the database.
    EXPECT_EQ(std::count(stored.begin(), stored.end(), &TSupportedMeasurementType::StaticClass()), 0);
}

// The registry's texts fit the fields: every name whole, the symbol cut to
// four bytes ("uOhms" becomes "uOhm").
TEST(SupportedMeasurementTypes, RegistryTextsFitTheirFields)
{
    TSupportedMeasurementTypes list;
    // The upper limit is itself a valid type and 0 is the first, hence the expected count of
    // MaxMeasurementType + 1.
    for (int type = 0; type <= MaxMeasurementType; ++type)
        AddType(list, type);
    ASSERT_EQ(list.Count(), MaxMeasurementType + 1);

    for (int type = 0; type <= MaxMeasurementType; ++type) {
        SCOPED_TRACE(type);
        const TSupportedMeasurementType *record = list.GetItemByPrimaryKey(type);
        // An assertion that ends the test, since the lines after it dereference the record.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetDeviceType(), type);
        EXPECT_EQ(record->GetDescription(), GetName(type));
        EXPECT_EQ(record->GetDescriptionShort(), GetShortName(type));
        EXPECT_EQ(record->GetDescriptionUnit(), GetMeasurementUnit(type));
        // The other texts are compared whole; only the symbol is cut. substr leaves a symbol of
        // four bytes or fewer as it is, so short and empty symbols need no case of their own.
        EXPECT_EQ(record->GetDescriptionSymbol(), GetMeasurementSymbol(type).substr(0, 4));
    }
    // Written out as literals because the loop takes its expected texts from the same registry
    // that filled the records, and would still pass if a registry text changed.
    EXPECT_EQ(list.GetItemByPrimaryKey(5)->GetDescriptionSymbol(), "uOhm");
    EXPECT_EQ(list.GetItemByPrimaryKey(99)->GetDescription(), "Max Cell Temperature 1 Location");
}
