#include "uModelClasses.h"

#include "uBatteryType.h"
#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
#include "uDischargeCount.h"
#include "uDischargeTest.h"
#include "uDischargeTestResult.h"
#include "uDischargeTestStatus.h"
#include "uMonoblockAsset.h"
#include "uMonoblockAssetLocationJoin.h"
#include "uMonoblockLocation.h"
#include "uMonoblockLocationDeviceInputJoin.h"
#include "uMonoblockSpec.h"
#include "uMonoblockString.h"
#include "uMonoblockStringDeviceInputJoin.h"
#include "uMonoblockStringGroup.h"
#include "uMonoblockStringGroupDeviceInputJoin.h"
#include "uStringDetail.h"
#include "uVeltoLogItem.h"

void RegisterModelClasses()
{
    TCvR3300s::Register();
    TConnectionInfoes::Register();
    TConnectionInfoSockets::Register();
    TConnectionInfoComPorts::Register();
    TVeltoLogItems::Register();
    TBatteryTypes::Register();
    TStringDetails::Register();
    TMonoblockStringGroups::Register();
    TMonoblockStrings::Register();
    TMonoblockLocations::Register();
    TMonoblockAssets::Register();
    TMonoblockSpecs::Register();
    TMonoblockAssetLocationJoins::Register();
    TMonoblockLocationDeviceInputJoins::Register();
    TMonoblockStringDeviceInputJoins::Register();
    TMonoblockStringGroupDeviceInputJoins::Register();
    TDischargeTests::Register();
    TDischargeTestStatuses::Register();
    TDischargeTestResults::Register();
    TDischargeCounts::Register();
}
