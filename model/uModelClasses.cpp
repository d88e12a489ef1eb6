#include "uModelClasses.h"

#include "uConfigurationDifference.h"
#include "uBatteryType.h"
#include "uAccessLevel.h"
#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvR3300.h"
#include "uDashboardStatus.h"
#include "uDashboardStringStatus.h"
#include "uDataPoint.h"
#include "uDataPointWithLimit.h"
#include "uEmailSettings.h"
#include "uFailureType.h"
#include "uInput.h"
#include "uInputConfiguration.h"
#include "uInputState.h"
#include "uLastMemoryUpload.h"
#include "uMBRealTimeData.h"
#include "uMinMaxData.h"
#include "uModuleMappingInfo.h"
#include "uMonitorSearchResult.h"
#include "uMonoblockRTData.h"
#include "uPersistentAction.h"
#include "uR3302BatteryInfo.h"
#include "uReadingStatusDailyLog.h"
#include "uReadingStatusPermanentLog.h"
#include "uReadingStatusResult.h"
#include "uServerActivity.h"
#include "uServerSettings.h"
#include "uSiteCommStats.h"
#include "uSiteInfo.h"
#include "uSiteLog.h"
#include "uSiteStatus.h"
#include "uStringRTData.h"
#include "uSummaryDataPoint.h"
#include "uSystemConfiguration.h"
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
#include "uCvUser.h"
#include "uExportControl.h"
#include "uExportJob.h"
#include "uExportRequest.h"
#include "uExportRequestDetail.h"
#include "uImportHistory.h"
#include "uImportJob.h"
#include "uReportItem.h"
#include "uReportUsage.h"
#include "uUserPassword.h"
#include "uVeltoAction.h"
#include "uVeltoActionSetting.h"
#include "uVeltoLogItem.h"

void RegisterModelClasses()
{
    TCvR3300s::Register();
    TConnectionInfoes::Register();
    TConnectionInfoSockets::Register();
    TConnectionInfoComPorts::Register();
    TVeltoLogItems::Register();
    TSiteInfoes::Register();
    TSiteLogs::Register();
    TFailureTypes::Register();
    TSiteCommStatses::Register();
    TSiteStatuses::Register();
    TSystemConfigurations::Register();
    TInputConfigurations::Register();
    TInputStates::Register();
    TInputs::Register();
    TMonitorSearchResults::Register();
    TConfigurationDifferences::Register();
    TModuleMappingInfoes::Register();
    TR3302BatteryInfoes::Register();
    TServerSettingses::Register();
    TEmailSettingses::Register();
    TServerActivities::Register();
    TPersistentActions::Register();
    TLastMemoryUploads::Register();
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
    TReportItems::Register();
    TReportUsages::Register();
    TImportJobs::Register();
    TImportHistories::Register();
    TExportJobs::Register();
    TExportRequests::Register();
    TExportRequestDetails::Register();
    TExportControls::Register();
    TCvUsers::Register();
    TAccessLevels::Register();
    TUserPasswords::Register();
    TVeltoActions::Register();
    TVeltoActionSettings::Register();
    TDataPoints::Register();
    TDataPointWithLimits::Register();
    TSummaryDataPoints::Register();
    TMinMaxDatas::Register();
    TStringRTDatas::Register();
    TMonoblockRTDatas::Register();
    TMBRealTimeDatas::Register();
    TDashboardStringStatuses::Register();
    TDashboardStatuses::Register();
    TReadingStatusResults::Register();
    TReadingStatusDailyLogs::Register();
    TReadingStatusPermanentLogs::Register();
}
