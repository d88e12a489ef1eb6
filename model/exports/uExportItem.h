#pragma once

#include "uBatteryType.h"
#include "uConnectionInfo.h"
#include "uCvEvChain.h"
#include "uCvEvChainVoltage.h"
#include "uCvEvCurrent.h"
#include "uCvEvDownloadError.h"
#include "uCvEvent.h"
#include "uCvEventState.h"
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
#include "uCvNote.h"
#include "uCvR3300.h"
#include "uCvUser.h"
#include "uDeviceInputAmbientTemperature.h"
#include "uDeviceInputAmbientToBlockTemp.h"
#include "uDeviceInputCurrent.h"
#include "uDeviceInputCurrentRipple.h"
#include "uDeviceInputDataDetail.h"
#include "uDeviceInputDataHeader.h"
#include "uDeviceInputHumidity.h"
#include "uDeviceInputImpedance.h"
#include "uDeviceInputImpedanceVariation.h"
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
#include "uDeviceInputStringVoltage.h"
#include "uDeviceInputStringVoltageVariation.h"
#include "uDeviceInputSummary.h"
#include "uItemClass.h"
#include "uReadingStatusPermanentLog.h"
#include "uSiteCommStats.h"
#include "uSiteInfo.h"
#include "uSiteLog.h"

// The container of an XML export file: copies of everything one export
// carries, one owned list per kind of record. Never stored; the field order
// is the order of the lists in the file.

#define TExportItem_FIELDS(F)                                                              \
    F(Integer, ExportItemID)                                                               \
    F(List<TCvR3300s>, CvR3300s)                                                           \
    F(List<TSiteInfoes>, SiteInfoes)                                                       \
    F(List<TConnectionInfoes>, ConnectionInfoes)                                           \
    F(List<TBatteryTypes>, BatteryTypes)                                                   \
    F(List<TSiteLogs>, SiteLogs)                                                           \
    F(List<TCvNotes>, CvNotes)                                                             \
    F(List<TCvUsers>, CvUsers)                                                             \
    F(List<TCvEventStates>, CvEventStates)                                                 \
    F(List<TSiteCommStatses>, SiteCommStatses)                                             \
    F(List<TReadingStatusPermanentLogs>, ReadingStatusPermanentLogs)                       \
    F(List<TDeviceInputMonoblockVoltages>, DeviceInputMonoblockVoltages)                   \
    F(List<TDeviceInputAmbientTemperatures>, DeviceInputAmbientTemperatures)               \
    F(List<TDeviceInputStringVoltages>, DeviceInputStringVoltages)                         \
    F(List<TDeviceInputCurrents>, DeviceInputCurrents)                                     \
    F(List<TDeviceInputImpedances>, DeviceInputImpedances)                                 \
    F(List<TDeviceInputMBPostTemps>, DeviceInputMBPostTemps)                               \
    F(List<TDeviceInputHumidities>, DeviceInputHumidities)                                 \
    F(List<TDeviceInputCurrentRipples>, DeviceInputCurrentRipples)                         \
    F(List<TDeviceInputMonoblockVoltageVariations>, DeviceInputMonoblockVoltageVariations) \
    F(List<TDeviceInputImpedanceVariations>, DeviceInputImpedanceVariations)               \
    F(List<TDeviceInputMBPostTempVariations>, DeviceInputMBPostTempVariations)             \
    F(List<TDeviceInputStringVoltageVariations>, DeviceInputStringVoltageVariations)       \
    F(List<TDeviceInputMedianAmbientTemps>, DeviceInputMedianAmbientTemps)                 \
    F(List<TDeviceInputMedianBlockTemps>, DeviceInputMedianBlockTemps)                     \
    F(List<TDeviceInputMBVoltageRipples>, DeviceInputMBVoltageRipples)                     \
    F(List<TDeviceInputOhmicVariations>, DeviceInputOhmicVariations)                       \
    F(List<TDeviceInputOhmicBaselines>, DeviceInputOhmicBaselines)                         \
    F(List<TDeviceInputOhmicRises>, DeviceInputOhmicRises)                                 \
    F(List<TDeviceInputMBAmbientTemps>, DeviceInputMBAmbientTemps)                         \
    F(List<TDeviceInputAmbientToBlockTemps>, DeviceInputAmbientToBlockTemps)               \
    F(List<TDeviceInputDataHeaders>, DeviceInputDataHeaders)                               \
    F(List<TDeviceInputDataDetails>, DeviceInputDataDetails)                               \
    F(List<TDeviceInputSummarys>, DeviceInputSummarys)                                     \
    F(List<TCvEvents>, CvEvents)                                                           \
    F(List<TCvEvTestOverruns>, CvEvTestOverruns)                                           \
    F(List<TCvEvMissingR3ks>, CvEvMissingR3ks)                                             \
    F(List<TCvEvR3300Offlines>, CvEvR3300Offlines)                                         \
    F(List<TCvEvTestNotStarts>, CvEvTestNotStarts)                                         \
    F(List<TCvEvR3300Memories>, CvEvR3300Memories)                                         \
    F(List<TCvEvChains>, CvEvChains)                                                       \
    F(List<TCvEvTemperatures>, CvEvTemperatures)                                           \
    F(List<TCvEvModuleFailures>, CvEvModuleFailures)                                       \
    F(List<TCvEvMBVariations>, CvEvMBVariations)                                           \
    F(List<TCvEvMBVoltages>, CvEvMBVoltages)                                               \
    F(List<TCvEvCurrents>, CvEvCurrents)                                                   \
    F(List<TCvEvChainVoltages>, CvEvChainVoltages)                                         \
    F(List<TCvEvImpedanceBases>, CvEvImpedanceBases)                                       \
    F(List<TCvEvImpedanceMedians>, CvEvImpedanceMedians)                                   \
    F(List<TCvEvMBAmbientTs>, CvEvMBAmbientTs)                                             \
    F(List<TCvEvMBPostTemps>, CvEvMBPostTemps)                                             \
    F(List<TCvEvMBVariationPostTemps>, CvEvMBVariationPostTemps)                           \
    F(List<TCvEvMBIdleVoltages>, CvEvMBIdleVoltages)                                       \
    F(List<TCvEvDownloadErrors>, CvEvDownloadErrors)                                       \
    F(List<TCvEvSiteNames>, CvEvSiteNames)                                                 \
    F(List<TCvEvR3302s>, CvEvR3302s)

class TExportItem : public TItem {
    KRO_ITEM(TExportItem, TItem, TExportItem_FIELDS)
};
KRO_ITEM_RULES(TExportItem, TExportItem_FIELDS)

class TExportItems : public TItems {
    KRO_ITEMS(TExportItems, TExportItem)
};
