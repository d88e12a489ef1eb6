#include "model/uModelClasses.h"

#include "model/events/uAlarmDetailRegister.h"
#include "model/events/uAlarmMonitorClearJob.h"
#include "model/events/uAlarmMonitorTime.h"
#include "model/events/uAlarmStatusRegister.h"
#include "model/events/uCapacityAlarm.h"
#include "model/events/uCvEvChain.h"
#include "model/events/uCvEvChainVoltage.h"
#include "model/events/uCvEvCurrent.h"
#include "model/events/uCvEvDownloadError.h"
#include "model/events/uCvEvImpedanceBase.h"
#include "model/events/uCvEvImpedanceMedian.h"
#include "model/events/uCvEvMBAmbientT.h"
#include "model/events/uCvEvMBIdleVoltage.h"
#include "model/events/uCvEvMBPostTemp.h"
#include "model/events/uCvEvMBVariation.h"
#include "model/events/uCvEvMBVariationPostTemp.h"
#include "model/events/uCvEvMBVoltage.h"
#include "model/events/uCvEvMissingR3k.h"
#include "model/events/uCvEvModuleFailure.h"
#include "model/events/uCvEvR3300Memory.h"
#include "model/events/uCvEvR3300Offline.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvSiteName.h"
#include "model/events/uCvEvTemperature.h"
#include "model/events/uCvEvTestNotStart.h"
#include "model/events/uCvEvTestOverrun.h"
#include "model/events/uCvEvent.h"
#include "model/events/uCvEventState.h"
#include "model/events/uCvEventType.h"
#include "model/events/uCvInvalidAlarmCriteria.h"
#include "model/events/uCvNote.h"
#include "model/events/uEventStateChange.h"
#include "model/events/uEventStateCount.h"
#include "model/events/uInputAlarm.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/events/uR3302AlarmType.h"
#include "model/events/uR3302EventDetail.h"
#include "model/events/uVeltoAlarmDescription.h"
#include "model/exports/uExportItem.h"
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
#include "model/inputs/uInput.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/jobs/uExportControl.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uExportRequestDetail.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uPersistentAction.h"
#include "model/jobs/uReportItem.h"
#include "model/jobs/uReportUsage.h"
#include "model/limits/uDischargeTestLimit.h"
#include "model/limits/uExtendedStringLimit.h"
#include "model/limits/uR3302Limit.h"
#include "model/limits/uR3302StringStateThreshold.h"
#include "model/limits/uR3302StringStateThresholdV2.h"
#include "model/limits/uStringLimit.h"
#include "model/limits/uVariationLimit.h"
#include "model/measurements/uDashboardStatus.h"
#include "model/measurements/uDashboardStringStatus.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeCount.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/measurements/uDischargeTest.h"
#include "model/measurements/uDischargeTestResult.h"
#include "model/measurements/uDischargeTestStatus.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uMBRealTimeData.h"
#include "model/measurements/uMinMaxData.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uR3300MemoryType.h"
#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "model/measurements/uR3302TriggeredMemoryInfo.h"
#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/measurements/uReadingStatusResult.h"
#include "model/measurements/uStringRTData.h"
#include "model/measurements/uStringTemperature.h"
#include "model/measurements/uSummaryDataPoint.h"
#include "model/settings/uEmailSettings.h"
#include "model/settings/uLastMemoryUpload.h"
#include "model/settings/uServerActivity.h"
#include "model/settings/uServerSettings.h"
#include "model/settings/uVeltoLogItem.h"
#include "model/sites/uConfigurationDifference.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uModuleMappingInfo.h"
#include "model/sites/uMonitorSearchResult.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uR3302BatteryInfo.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/sites/uSiteStatus.h"
#include "model/sites/uSystemConfiguration.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uMonoblockAsset.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocation.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockSpec.h"
#include "model/topology/uMonoblockString.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"

namespace model {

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
    TCvEvents::Register();
    TCvEventStates::Register();
    TCvEventTypes::Register();
    TCvNotes::Register();
    TCvEvTestOverruns::Register();
    TCvEvMissingR3ks::Register();
    TCvEvR3300Offlines::Register();
    TCvEvTestNotStarts::Register();
    TCvEvR3300Memories::Register();
    TCvEvChains::Register();
    TCvEvTemperatures::Register();
    TCvEvModuleFailures::Register();
    TCvEvMBVariations::Register();
    TCvEvMBVoltages::Register();
    TCvEvCurrents::Register();
    TCvEvChainVoltages::Register();
    TCapacityAlarms::Register();
    TInputAlarms::Register();
    TCvEvImpedanceBases::Register();
    TCvEvImpedanceMedians::Register();
    TCvEvMBAmbientTs::Register();
    TCvEvMBPostTemps::Register();
    TCvEvMBVariationPostTemps::Register();
    TCvEvMBIdleVoltages::Register();
    TCvEvDownloadErrors::Register();
    TCvEvSiteNames::Register();
    TCvEvR3302s::Register();
    TEventStateChanges::Register();
    TEventStateCounts::Register();
    TVeltoAlarmDescriptions::Register();
    TR3302AlarmTypes::Register();
    TR3302EventDetails::Register();
    TLastMemoryUploads::Register();
    TBatteryTypes::Register();
    TStringDetails::Register();
    TSupportedMeasurementTypes::Register();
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
    TDeviceInputDataHeaders::Register();
    TDeviceInputDataDetails::Register();
    TDeviceInputSummarys::Register();
    TDischargeSummaryHeaders::Register();
    TMBImpedances::Register();
    TMBImpedanceDeltas::Register();
    TStringTemperatures::Register();
    TR3302TriggeredMemoryInfoes::Register();
    TR3302DownloadSummaryInfoes::Register();
    TReportItems::Register();
    TReportUsages::Register();
    TImportJobs::Register();
    TImportHistories::Register();
    TExportJobs::Register();
    TExportRequests::Register();
    TExportRequestDetails::Register();
    TExportControls::Register();
    TExportItems::Register();
    TCvUsers::Register();
    TAccessLevels::Register();
    TUserPasswords::Register();
    TVeltoActions::Register();
    TVeltoActionSettings::Register();
    TDeviceInputs::Register();
    TDeviceInputCurrents::Register();
    TDeviceInputStringVoltages::Register();
    TDeviceInputAmbientTemperatures::Register();
    TDeviceInputMonoblockVoltages::Register();
    TDeviceInputImpedances::Register();
    TDeviceInputMBAmbientTs::Register();
    TDeviceInputMBPostTemps::Register();
    TDeviceInputMBVoltageRipples::Register();
    TDeviceInputCurrentRipples::Register();
    TDeviceInputHumidities::Register();
    TDeviceInputStringVoltageVariations::Register();
    TDeviceInputMBPostTempVariations::Register();
    TDeviceInputImpedanceVariations::Register();
    TDeviceInputMonoblockVoltageVariations::Register();
    TDeviceInputOhmicBaselines::Register();
    TDeviceInputOhmicRises::Register();
    TDeviceInputMBAmbientTemps::Register();
    TDeviceInputAmbientToBlockTemps::Register();
    TDeviceInputSensorFETTemperatures::Register();
    TDeviceInputDischargePeriods::Register();
    TDeviceInputChargePeriods::Register();
    TDeviceInputOhmicVariations::Register();
    TDeviceInputMedianBlockTemps::Register();
    TDeviceInputMedianAmbientTemps::Register();
    TDeviceInputLithiumCellBalancings::Register();
    TDeviceInputLithiumSumVoltages::Register();
    TDeviceInputLithiumRackModes::Register();
    TDeviceInputLithiumStateOfHealths::Register();
    TDeviceInputLithiumStateOfCharges::Register();
    TDeviceInputLithiumDiodeTemperatures::Register();
    TDeviceInputLithiumMCCBs::Register();
    TDeviceInputLithiumFuses::Register();
    TDeviceInputLithiumModuleVoltages::Register();
    TDeviceInputLithiumStringVoltageSenseDiffs::Register();
    TDeviceInputLithiumModuleVoltageSenseDiffs::Register();
    TDeviceInputLithiumModuleVoltageVariations::Register();
    TDeviceInputLithiumModuleTempVariations::Register();
    TDeviceInputLithiumModuleSumVoltages::Register();
    TDeviceInputLithiumSystemVoltages::Register();
    TDeviceInputLithiumSystemCurrents::Register();
    TDeviceInputLithiumSystemStateOfCharges::Register();
    TDeviceInputLithiumSystemStateOfHealths::Register();
    TDeviceInputLithiumSystemMaxCellVoltages::Register();
    TDeviceInputLithiumSystemMinCellVoltages::Register();
    TDeviceInputLithiumSystemMaxCellTemperatures::Register();
    TDeviceInputLithiumSystemMinCellTemperatures::Register();
    TDeviceInputLithiumMaxCellVoltage1s::Register();
    TDeviceInputLithiumMaxcellVoltage1Locations::Register();
    TDeviceInputLithiumMaxCellVoltage2s::Register();
    TDeviceInputLithiumMaxCellVoltage2Locations::Register();
    TDeviceInputLithiumMinCellVoltage1s::Register();
    TDeviceInputLithiumMinCellVoltage1Locations::Register();
    TDeviceInputLithiumMinCellVoltage2s::Register();
    TDeviceInputLithiumMinCellVoltage2Locations::Register();
    TDeviceInputLithiumMaxCellTemperature1s::Register();
    TDeviceInputLithiumMaxCellTemperature1Locations::Register();
    TDeviceInputLithiumMaxCellTemperature2s::Register();
    TDeviceInputLithiumMaxCellTemperature2Locations::Register();
    TDeviceInputLithiumMinCellTemperature1s::Register();
    TDeviceInputLithiumMinCellTemperature1Locations::Register();
    TDeviceInputLithiumMinCellTemperature2s::Register();
    TDeviceInputLithiumMinCellTemperature2Locations::Register();
    TExtendedStringLimits::Register();
    TStringLimits::Register();
    TVariationLimits::Register();
    TDischargeTestLimits::Register();
    TR3302Limits::Register();
    TR3302StringStateThresholds::Register();
    TR3302StringStateThresholdV2s::Register();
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
    TAlarmStatusRegisters::Register();
    TMonitorAlarmDetails::Register();
    TAlarmDetailRegisters::Register();
    TAlarmMonitorTimes::Register();
    TAlarmMonitorClearJobs::Register();
    TR3300DeviceInputJoins::Register();
    TR3300MBStringList::Register();
    // Travels whole in server calls; no list of bundles exists.
    RegisterItemClass(&TR3300AndConnection::StaticClass());
    TR3300MemoryTypes::Register();
    TCvInvalidAlarmCriterias::Register();
    TCvMemoryDownloadQueueItems::Register();
}

} // namespace model
