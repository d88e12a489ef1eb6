#include "KroShare/uKroFrameworkClasses.h"
#include "model/sites/uConfigurationDifference.h"
#include "model/sites/uModuleMappingInfo.h"
#include "model/sites/uMonitorSearchResult.h"
#include "model/sites/uR3302BatteryInfo.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

const TClassLayout DiscoveryLayouts[] = {
    {&TMonitorSearchResult::StaticClass(), "TMonitorSearchResult", "MonitorSearchResult", "MonitorSearchResultID",
     1,
     "MonitorSearchResultID:Integer MonitorType:Integer Host:string255 Sitename:string255 "
     "LastCommunication:TDateTime LastDetection:TDateTime Port:Integer PlatformId:Integer HasError:Boolean "
     "FirmwareVersion:string64"},
    {&TConfigurationDifference::StaticClass(), "TConfigurationDifference", "ConfigurationDifference",
     "ConfigurationDifferenceID", 1,
     "ConfigurationDifferenceID:Integer ObjectType:Integer ObjectFieldIndex:Integer ObjectFieldName:string128 "
     "Action:Integer MonoblockId:Integer StringNumber:Integer"},
    {&TModuleMappingInfo::StaticClass(), "TModuleMappingInfo", "ModuleMappingInfo", "ModuleMappingInfoID", 1,
     "ModuleMappingInfoID:Integer Monitor:Integer Port:Integer Position:Integer Channel:Integer"},
    {&TR3302BatteryInfo::StaticClass(), "TR3302BatteryInfo", "R3302BatteryInfo", "R3302BatteryInfoID", 1,
     "R3302BatteryInfoID:Integer BlockType:string16 BlockVoltage:Single SHID:Integer"},
};

} // namespace

TEST(DiscoveryRecords, ClassesAnswerTheirLayoutAndTravelAsRecordXml)
{
    ExpectClassLayouts(DiscoveryLayouts);
    ExpectStringFieldsCut(DiscoveryLayouts);
    ExpectRegisteredByEveryName(DiscoveryLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    for (const TClassLayout &layout : DiscoveryLayouts)
        ExpectXmlRoundTrip(layout.Class);
}
