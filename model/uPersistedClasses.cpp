#include "uPersistedClasses.h"

#include "uAccessLevel.h"
#include "uBatteryType.h"
#include "uCapacityAlarm.h"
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
#include "uDBVersion.h"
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
#include "uDeviceInputLithiumMCCB.h"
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
#include "uDischargeSummaryHeader.h"
#include "uDischargeTest.h"
#include "uExportJob.h"
#include "uExportRequest.h"
#include "uExportRequestDetail.h"
#include "uFailureType.h"
#include "uImportHistory.h"
#include "uImportJob.h"
#include "uInputAlarm.h"
#include "uInternalLog.h"
#include "uLastMemoryUpload.h"
#include "uMonoblockAsset.h"
#include "uMonoblockAssetLocationJoin.h"
#include "uMonoblockLocation.h"
#include "uMonoblockLocationDeviceInputJoin.h"
#include "uMonoblockSpec.h"
#include "uMonoblockString.h"
#include "uMonoblockStringDeviceInputJoin.h"
#include "uMonoblockStringGroup.h"
#include "uMonoblockStringGroupDeviceInputJoin.h"
#include "uPersistentAction.h"
#include "uR3300DeviceInputJoin.h"
#include "uR3300MemoryType.h"
#include "uReadingStatusDailyLog.h"
#include "uReadingStatusPermanentLog.h"
#include "uReportItem.h"
#include "uReportUsage.h"
#include "uServerActivity.h"
#include "uSiteCommStats.h"
#include "uSiteInfo.h"
#include "uSiteLog.h"
#include "uSystemConfiguration.h"
#include "uUserPassword.h"
#include "uVariationLimit.h"
#include "uVeltoAction.h"
#include "uVeltoActionSetting.h"
#include "uvpEventItem.h"
#include "uvpResourceItem.h"
#include "uvpTaskItem.h"

const TItemClassList &PersistedClasses()
{
    static const TItemClassList classes = {
        &TSiteInfo::StaticClass(),
        &TDischargeTest::StaticClass(),
        &TCvMemoryDownloadQueueItem::StaticClass(),
        &TPersistentAction::StaticClass(),
        &TR3300DeviceInputJoin::StaticClass(),
        &TMonoblockStringGroupDeviceInputJoin::StaticClass(),
        &TMonoblockStringDeviceInputJoin::StaticClass(),
        &TMonoblockLocationDeviceInputJoin::StaticClass(),
        &TDeviceInputDataDetail::StaticClass(),
        &TDeviceInputDataHeader::StaticClass(),
        &TDeviceInputSummary::StaticClass(),
        &TDeviceInputCurrent::StaticClass(),
        &TDeviceInputStringVoltage::StaticClass(),
        &TDeviceInputAmbientTemperature::StaticClass(),
        &TDeviceInputMonoblockVoltage::StaticClass(),
        &TDeviceInput::StaticClass(),
        &TMonoblockAssetLocationJoin::StaticClass(),
        &TMonoblockSpec::StaticClass(),
        &TMonoblockLocation::StaticClass(),
        &TMonoblockStringGroup::StaticClass(),
        &TMonoblockString::StaticClass(),
        &TMonoblockAsset::StaticClass(),
        &TCvEventType::StaticClass(),
        &TR3300MemoryType::StaticClass(),
        &TLastMemoryUpload::StaticClass(),
        &TCvNote::StaticClass(),
        &TConnectionInfoSocket::StaticClass(),
        &TConnectionInfo::StaticClass(),
        &TCvR3300::StaticClass(),
        &TCvUser::StaticClass(),
        &TCvEventState::StaticClass(),
        &TCvEvTestOverrun::StaticClass(),
        &TCvEvMissingR3k::StaticClass(),
        &TCvEvR3300Offline::StaticClass(),
        &TCvEvTestNotStart::StaticClass(),
        &TCvEvR3300Memory::StaticClass(),
        &TCvEvChain::StaticClass(),
        &TCvEvTemperature::StaticClass(),
        &TCvEvModuleFailure::StaticClass(),
        &TCvEvMBVariation::StaticClass(),
        &TCvEvMBVoltage::StaticClass(),
        &TCvEvCurrent::StaticClass(),
        &TCvEvChainVoltage::StaticClass(),
        &TCvEvent::StaticClass(),
        &TvpEventItem::StaticClass(),
        &TvpResourceItem::StaticClass(),
        &TReportItem::StaticClass(),
        &TBatteryType::StaticClass(),
        &TCapacityAlarm::StaticClass(),
        &TSystemConfiguration::StaticClass(),
        &TAccessLevel::StaticClass(),
        &TVeltoAction::StaticClass(),
        &TVeltoActionSetting::StaticClass(),
        &TUserPassword::StaticClass(),
        &TSiteCommStats::StaticClass(),
        &TInputAlarm::StaticClass(),
        &TConnectionInfoComPort::StaticClass(),
        &TDeviceInputImpedance::StaticClass(),
        &TCvEvImpedanceBase::StaticClass(),
        &TCvEvImpedanceMedian::StaticClass(),
        &TCvEvMBAmbientT::StaticClass(),
        &TServerActivity::StaticClass(),
        &TDBVersion::StaticClass(),
        &TDeviceInputMBAmbientT::StaticClass(),
        &TCvEvMBPostTemp::StaticClass(),
        &TCvEvMBVariationPostTemp::StaticClass(),
        &TCvEvMBIdleVoltage::StaticClass(),
        &TDeviceInputMBPostTemp::StaticClass(),
        &TCvInvalidAlarmCriteria::StaticClass(),
        &TCvEvDownloadError::StaticClass(),
        &TCvEvSiteName::StaticClass(),
        &TReadingStatusDailyLog::StaticClass(),
        &TReadingStatusPermanentLog::StaticClass(),
        &TExportJob::StaticClass(),
        &TImportJob::StaticClass(),
        &TDischargeSummaryHeader::StaticClass(),
        &TImportHistory::StaticClass(),
        &TSiteLog::StaticClass(),
        &TFailureType::StaticClass(),
        &TVariationLimit::StaticClass(),
        &TDeviceInputMBVoltageRipple::StaticClass(),
        &TDeviceInputCurrentRipple::StaticClass(),
        &TDeviceInputHumidity::StaticClass(),
        &TCvEvR3302::StaticClass(),
        &TDeviceInputStringVoltageVariation::StaticClass(),
        &TDeviceInputMBPostTempVariation::StaticClass(),
        &TDeviceInputImpedanceVariation::StaticClass(),
        &TDeviceInputMonoblockVoltageVariation::StaticClass(),
        &TDeviceInputOhmicBaseline::StaticClass(),
        &TDeviceInputOhmicRise::StaticClass(),
        &TDeviceInputMBAmbientTemp::StaticClass(),
        &TDeviceInputAmbientToBlockTemp::StaticClass(),
        &TReportUsage::StaticClass(),
        &TDeviceInputSensorFETTemperature::StaticClass(),
        &TDeviceInputDischargePeriod::StaticClass(),
        &TDeviceInputChargePeriod::StaticClass(),
        &TDeviceInputOhmicVariation::StaticClass(),
        &TDeviceInputMedianBlockTemp::StaticClass(),
        &TDeviceInputMedianAmbientTemp::StaticClass(),
        &TExportRequest::StaticClass(),
        &TExportRequestDetail::StaticClass(),
        &TInternalLog::StaticClass(),
        &TDeviceInputLithiumCellBalancing::StaticClass(),
        &TDeviceInputLithiumSumVoltage::StaticClass(),
        &TDeviceInputLithiumRackMode::StaticClass(),
        &TDeviceInputLithiumStateOfHealth::StaticClass(),
        &TDeviceInputLithiumStateOfCharge::StaticClass(),
        &TDeviceInputLithiumDiodeTemperature::StaticClass(),
        &TDeviceInputLithiumMCCB::StaticClass(),
        &TDeviceInputLithiumFuse::StaticClass(),
        &TDeviceInputLithiumModuleVoltage::StaticClass(),
        &TDeviceInputLithiumStringVoltageSenseDiff::StaticClass(),
        &TDeviceInputLithiumModuleVoltageSenseDiff::StaticClass(),
        &TDeviceInputLithiumModuleVoltageVariation::StaticClass(),
        &TDeviceInputLithiumModuleTempVariation::StaticClass(),
        &TDeviceInputLithiumModuleSumVoltage::StaticClass(),
        // A resource owns a list of tasks, and list members are stored as
        // records of their own: the task class needs a table too.
        &TvpTaskItem::StaticClass(),
    };
    return classes;
}
