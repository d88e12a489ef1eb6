#include "uModelClasses.h"

#include "uAccessLevel.h"
#include "uAlarmDetailRegister.h"
#include "uAlarmMonitorClearJob.h"
#include "uAlarmMonitorTime.h"
#include "uAlarmStatusRegister.h"
#include "uBatteryType.h"
#include "uCapacityAlarm.h"
#include "uConfigurationDifference.h"
#include "uConnectionInfo.h"
#include "uConnectionInfoComPort.h"
#include "uConnectionInfoSocket.h"
#include "uCvEvChain.h"
#include "uCvEvChainVoltage.h"
#include "uCvEvCurrent.h"
#include "uCvEvDownloadError.h"
#include "uCvEvent.h"
#include "uCvEventState.h"
#include "uCvEventType.h"
#include "uCvEvImpedanceBase.h"
#include "uCvEvImpedanceMedian.h"
#include "uCvEvMBAmbientT.h"
#include "uCvEvMBIdleVoltage.h"
#include "uCvEvMBPostTemp.h"
#include "uCvEvMBVariation.h"
#include "uCvEvMBVariationPostTemp.h"
#include "uCvEvMBVoltage.h"
#include "uCvEvMissingR3k.h"
#include "uCvEvModuleFailure.h"
#include "uCvEvR3300Memory.h"
#include "uCvEvR3300Offline.h"
#include "uCvEvR3302.h"
#include "uCvEvSiteName.h"
#include "uCvEvTemperature.h"
#include "uCvEvTestNotStart.h"
#include "uCvEvTestOverrun.h"
#include "uCvInvalidAlarmCriteria.h"
#include "uCvMemoryDownloadQueueItem.h"
#include "uCvNote.h"
#include "uCvR3300.h"
#include "uCvUser.h"
#include "uDashboardStatus.h"
#include "uDashboardStringStatus.h"
#include "uDataPoint.h"
#include "uDataPointWithLimit.h"
#include "uDeviceInput.h"
#include "uDeviceInputAmbientTemperature.h"
#include "uDeviceInputAmbientToBlockTemp.h"
#include "uDeviceInputChargePeriod.h"
#include "uDeviceInputCurrent.h"
#include "uDeviceInputCurrentRipple.h"
#include "uDeviceInputDataDetail.h"
#include "uDeviceInputDataHeader.h"
#include "uDeviceInputDischargePeriod.h"
#include "uDeviceInputHumidity.h"
#include "uDeviceInputImpedance.h"
#include "uDeviceInputImpedanceVariation.h"
#include "uDeviceInputLithiumCellBalancing.h"
#include "uDeviceInputLithiumDiodeTemperature.h"
#include "uDeviceInputLithiumFuse.h"
#include "uDeviceInputLithiumMaxCellTemperature1.h"
#include "uDeviceInputLithiumMaxCellTemperature1Location.h"
#include "uDeviceInputLithiumMaxCellTemperature2.h"
#include "uDeviceInputLithiumMaxCellTemperature2Location.h"
#include "uDeviceInputLithiumMaxCellVoltage1.h"
#include "uDeviceInputLithiumMaxcellVoltage1Location.h"
#include "uDeviceInputLithiumMaxCellVoltage2.h"
#include "uDeviceInputLithiumMaxCellVoltage2Location.h"
#include "uDeviceInputLithiumMCCB.h"
#include "uDeviceInputLithiumMinCellTemperature1.h"
#include "uDeviceInputLithiumMinCellTemperature1Location.h"
#include "uDeviceInputLithiumMinCellTemperature2.h"
#include "uDeviceInputLithiumMinCellTemperature2Location.h"
#include "uDeviceInputLithiumMinCellVoltage1.h"
#include "uDeviceInputLithiumMinCellVoltage1Location.h"
#include "uDeviceInputLithiumMinCellVoltage2.h"
#include "uDeviceInputLithiumMinCellVoltage2Location.h"
#include "uDeviceInputLithiumModuleSumVoltage.h"
#include "uDeviceInputLithiumModuleTempVariation.h"
#include "uDeviceInputLithiumModuleVoltage.h"
#include "uDeviceInputLithiumModuleVoltageSenseDiff.h"
#include "uDeviceInputLithiumModuleVoltageVariation.h"
#include "uDeviceInputLithiumRackMode.h"
#include "uDeviceInputLithiumStateOfCharge.h"
#include "uDeviceInputLithiumStateOfHealth.h"
#include "uDeviceInputLithiumStringVoltageSenseDiff.h"
#include "uDeviceInputLithiumSumVoltage.h"
#include "uDeviceInputLithiumSystemCurrent.h"
#include "uDeviceInputLithiumSystemMaxCellTemperature.h"
#include "uDeviceInputLithiumSystemMaxCellVoltage.h"
#include "uDeviceInputLithiumSystemMinCellTemperature.h"
#include "uDeviceInputLithiumSystemMinCellVoltage.h"
#include "uDeviceInputLithiumSystemStateOfCharge.h"
#include "uDeviceInputLithiumSystemStateOfHealth.h"
#include "uDeviceInputLithiumSystemVoltage.h"
#include "uDeviceInputMBAmbientT.h"
#include "uDeviceInputMBAmbientTemp.h"
#include "uDeviceInputMBPostTemp.h"
#include "uDeviceInputMBPostTempVariation.h"
#include "uDeviceInputMBVoltageRipple.h"
#include "uDeviceInputMedianAmbientTemp.h"
#include "uDeviceInputMedianBlockTemp.h"
#include "uDeviceInputMonoblockVoltage.h"
#include "uDeviceInputMonoblockVoltageVariation.h"
#include "uDeviceInputOhmicBaseline.h"
#include "uDeviceInputOhmicRise.h"
#include "uDeviceInputOhmicVariation.h"
#include "uDeviceInputSensorFETTemperature.h"
#include "uDeviceInputStringVoltage.h"
#include "uDeviceInputStringVoltageVariation.h"
#include "uDeviceInputSummary.h"
#include "uDischargeCount.h"
#include "uDischargeSummaryHeader.h"
#include "uDischargeTest.h"
#include "uDischargeTestLimit.h"
#include "uDischargeTestResult.h"
#include "uDischargeTestStatus.h"
#include "uEmailSettings.h"
#include "uEventStateChange.h"
#include "uEventStateCount.h"
#include "uExportControl.h"
#include "uExportItem.h"
#include "uExportJob.h"
#include "uExportRequest.h"
#include "uExportRequestDetail.h"
#include "uExtendedStringLimit.h"
#include "uFailureType.h"
#include "uImportHistory.h"
#include "uImportJob.h"
#include "uInput.h"
#include "uInputAlarm.h"
#include "uInputConfiguration.h"
#include "uInputState.h"
#include "uLastMemoryUpload.h"
#include "uMBImpedance.h"
#include "uMBImpedanceDelta.h"
#include "uMBRealTimeData.h"
#include "uMinMaxData.h"
#include "uModuleMappingInfo.h"
#include "uMonitorAlarmDetail.h"
#include "uMonitorSearchResult.h"
#include "uMonoblockAsset.h"
#include "uMonoblockAssetLocationJoin.h"
#include "uMonoblockLocation.h"
#include "uMonoblockLocationDeviceInputJoin.h"
#include "uMonoblockRTData.h"
#include "uMonoblockSpec.h"
#include "uMonoblockString.h"
#include "uMonoblockStringDeviceInputJoin.h"
#include "uMonoblockStringGroup.h"
#include "uMonoblockStringGroupDeviceInputJoin.h"
#include "uPersistentAction.h"
#include "uR3300DeviceInputJoin.h"
#include "uR3300MemoryType.h"
#include "uR3302AlarmType.h"
#include "uR3302BatteryInfo.h"
#include "uR3302DownloadSummaryInfo.h"
#include "uR3302EventDetail.h"
#include "uR3302Limit.h"
#include "uR3302StringStateThreshold.h"
#include "uR3302StringStateThresholdV2.h"
#include "uR3302TriggeredMemoryInfo.h"
#include "uReadingStatusDailyLog.h"
#include "uReadingStatusPermanentLog.h"
#include "uReadingStatusResult.h"
#include "uReportItem.h"
#include "uReportUsage.h"
#include "uServerActivity.h"
#include "uServerSettings.h"
#include "uSiteCommStats.h"
#include "uSiteInfo.h"
#include "uSiteLog.h"
#include "uSiteStatus.h"
#include "uStringDetail.h"
#include "uStringLimit.h"
#include "uStringRTData.h"
#include "uStringTemperature.h"
#include "uSummaryDataPoint.h"
#include "uSupportedMeasurementType.h"
#include "uSystemConfiguration.h"
#include "uUserPassword.h"
#include "uVariationLimit.h"
#include "uVeltoAction.h"
#include "uVeltoActionSetting.h"
#include "uVeltoAlarmDescription.h"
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
    TR3300MemoryTypes::Register();
    TCvInvalidAlarmCriterias::Register();
    TCvMemoryDownloadQueueItems::Register();
}
