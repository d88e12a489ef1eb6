/*
 * Checks six site record classes against one table of expected layouts. The table is the shared
 * input: its rows go to helpers that compare the class layout, cut overlong strings and look the
 * classes up after registration, and the last test walks the rows itself. A class added to the
 * table is therefore covered by these four tests without further code, while the XML round trip
 * names its class directly.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/sites/uSiteStatus.h"
#include "model/sites/uSystemConfiguration.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

// A row holds the class, its names, its key field, a number and the fields as one text of
// "Name:Type" parts separated by spaces. The digits after "string" are the width, so
// "Status:string20" keeps 20 characters. Adjacent literals are joined by the compiler, so a line
// that continues must end in a space or two fields run together.
const TClassLayout SiteLayouts[] = {
    {&TSiteInfo::StaticClass(), "TSiteInfo", "SiteInfo", "SiteInfoID", 21,
     "SiteInfoID:Integer UserDefined6:string100 Longitude:string32 Lattitude:string32 UserDefined1:string100 "
     "UserDefined2:string100 UserDefined3:string100 R3300ID:Integer UserDefined4:string100 UserDefined5:string100 "
     "BatteryTypeID:Integer DateOfInstallation:TDateTime LastBatteryReplacement:TDateTime "
     "SecondLastBatteryReplacement:TDateTime Vco:Double BatteryAvgTemp:Single BatteryAge:Single "
     "BatteryWarrantyPeriod:Single Description:string100"},
    {&TSiteLog::StaticClass(), "TSiteLog", "SiteLog", "SiteLogID", 21,
     "SiteLogID:Integer R3300ID:Integer Timestamp:TDateTime LogType:Integer Comment:string25000 "
     "StringNumber:Integer FailureTypeId:Integer BatteryTypeId:Integer UpsManufacturer:string128 "
     "UpsModel:string128 BatchCode:string64 MonoblockNumber:Integer Warranty:Boolean"},
    {&TFailureType::StaticClass(), "TFailureType", "FailureType", "FailureTypeID", 21,
     "FailureTypeID:Integer FailureName:string128 FailureDescription:string25000 LogType:Integer"},
    {&TSiteCommStats::StaticClass(), "TSiteCommStats", "SiteCommStats", "SiteCommStatsID", 21,
     "SiteCommStatsID:Integer Deleted:Boolean R3300ID:Integer LastReset:TDateTime LastTimeout:TDateTime "
     "LastSuccessfulCon:TDateTime BaudRate:Integer CountModbusError:Integer CountConnTimeout:Integer "
     "CountModBusReads:Integer"},
    {&TSiteStatus::StaticClass(), "TSiteStatus", "SiteStatus", "SiteStatusID", 1,
     "SiteStatusID:Integer R3300ID:Integer StringNumber:Integer Status:string20 AlarmType:Integer "
     "LastUpdate:TDateTime"},
    {&TSystemConfiguration::StaticClass(), "TSystemConfiguration", "SystemConfiguration", "SystemConfigurationID",
     21,
     "SystemConfigurationID:Integer Name:string20 Enabled:Boolean Text:string100 Value1:Integer Value2:Integer "
     "Value3:Double Value4:Double Time:TDateTime"},
};

} // namespace

TEST(SiteRecords, ClassesAnswerTheirStoredLayout)
{
    ExpectClassLayouts(SiteLayouts);
}

TEST(SiteRecords, StringFieldsAreCutToTheirWidth)
{
    ExpectStringFieldsCut(SiteLayouts);
}

TEST(SiteRecords, ClassesAreRegisteredAndTheTransferClassTravelsAsRecordXml)
{
    ExpectRegisteredByEveryName(SiteLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    // TSiteStatus is the row with 1 where the other five have 21, and the one class here sent
    // through XML.
    ExpectXmlRoundTrip(&TSiteStatus::StaticClass());
}

TEST(SiteRecords, RecordsAreShownByTheirTagName)
{
    for (const TClassLayout &layout : SiteLayouts) {
        // No field is set on the new record, so the name it shows can't come from its data.
        auto record = layout.Class->Create();
        record->EndUpdate();
        EXPECT_EQ(record->GetDisplayName(), layout.TagName);
    }
}
