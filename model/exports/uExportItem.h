/*
 * Declares a record made of an integer key and many lists, and expands one field macro into the
 * class, its rules and, in the source file, its implementation. TExportItemPersistence walks the
 * fields of any record, so it needs no code for a particular list here: a list added to the macro
 * is written under its field name. The includes supply the list classes that the fields name, so a
 * new kind of record needs its header here as well as its line in the macro.
 */
#pragma once

#include "KroShare/uItemClass.h"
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
#include "model/events/uCvNote.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputAmbientToBlockTemp.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputCurrentRipple.h"
#include "model/inputs/uDeviceInputHumidity.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputImpedanceVariation.h"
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
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uDeviceInputStringVoltageVariation.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteCommStats.h"
#include "model/sites/uSiteInfo.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"
#include "model/uModelNamespace.h"
#include "model/users/uCvUser.h"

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

namespace model {

// A list without records still appears in the file. For an export with two sites and no notes, the
// writer puts out ObjectVersion and ExportItemID first, then each list in turn: SiteInfoes with an
// Items element around two records, and CvNotes with an empty Items element. A reader can
// therefore find each list by name, whether or not the export had anything to put in it. The
// container has to be filled completely before it is written, as the writer only reads what the
// lists hold at that moment.
class TExportItem : public TItem {
    // The field names serve as element names in the file, so renaming a field changes the format
    // that a reader sees, and moving one changes the order of the elements. The class adds nothing
    // to what the macro declares: it does not check that records in different lists belong
    // together, such as the data details and their headers, or that a record is listed once.
    // Whoever fills the lists must see to that.
    KRO_ITEM(TExportItem, TItem, TExportItem_FIELDS)
};
// The class, these rules and the implementation in the source file must agree on the fields. All
// three take TExportItem_FIELDS, so a field is added, removed or retyped in that macro alone and
// never in one of the expansions. The implementation also names TExportItem_RulesBase, so renaming
// the class means changing that name there too.
KRO_ITEM_RULES(TExportItem, TExportItem_FIELDS)

class TExportItems : public TItems {
    // The writer's entry points take a list and not a single record, so a container has to sit in
    // a list such as this one to be written. Each container then becomes one TExportItem element
    // below the root, whose name the caller passes in separately. Containers are written first to
    // last, whereas the records in the lists inside them go last to first. The root stands at
    // indent 0, its Items at 2, a container at 4 and the container's fields at 6.
    KRO_ITEMS(TExportItems, TExportItem)
};

} // namespace model
