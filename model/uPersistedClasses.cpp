/*
 * Builds the one ordered list of record classes that get database tables, as pointers to the class
 * objects that StaticClass hands out. The includes bring in the full declarations of the classes
 * named below, since a static member can be called only on a complete type. PersistedClasses
 * creates the list on its first call and returns the same object from then on, so all callers see
 * one order. The entries carry no numbers of their own: a class's place among the lines is the
 * only thing here that fixes where it falls in the sequence, so the order of the lines is data and
 * must not be sorted or regrouped.
 */
#include "model/uPersistedClasses.h"

#include "KroShare/uDBVersion.h"
#include "KroShare/uInternalLog.h"
#include "KroShare/uvpEventItem.h"
#include "KroShare/uvpResourceItem.h"
#include "KroShare/uvpTaskItem.h"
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
#include "model/events/uInputAlarm.h"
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
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uExportRequest.h"
#include "model/jobs/uExportRequestDetail.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uPersistentAction.h"
#include "model/jobs/uReportItem.h"
#include "model/jobs/uReportUsage.h"
#include "model/limits/uVariationLimit.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/measurements/uDischargeTest.h"
#include "model/measurements/uR3300MemoryType.h"
#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/settings/uLastMemoryUpload.h"
#include "model/settings/uServerActivity.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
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
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"

namespace model {

// Callers get a const reference, so they can read the list and keep the reference while the
// program runs, but cannot change the list through it. Adding a class takes two steps: include its
// header above and enter its StaticClass below. The place matters. An entry put between TSiteInfo
// (index 0) and TDischargeTest (index 1) would take index 1, move TDischargeTest to 2 and shift
// every later entry by one, while an entry after the last line shifts nothing. Removing an entry
// moves the later ones back in the same way.
const TItemClassList &PersistedClasses()
{
    // A function-local static is initialised when control first reaches it, and the language makes
    // simultaneous first calls wait for that one initialisation. The StaticClass calls therefore
    // run on first use and not while this source file's globals are set up. The list order is not
    // a reference order: TCvUser stands well ahead of TAccessLevel and TUserPassword, although its
    // fields hold their keys, so do not move entries to put a referenced class first. Names that
    // differ by a few letters, such as TDeviceInputMBAmbientT and TDeviceInputMBAmbientTemp, are
    // separate classes and each needs its own entry.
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
    // The reference stays valid after the return because the list is static; with an automatic
    // variable it would dangle. The same object comes back on each call, so its address and its
    // order are stable for the whole run, from TSiteInfo at the front to TvpTaskItem at the end.
    return classes;
}

} // namespace model
