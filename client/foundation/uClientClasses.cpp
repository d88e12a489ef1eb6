/*
 * Registers the client's own record classes by calling the static Register of each list class in
 * turn.
 */
#include "client/foundation/uClientClasses.h"

#include "client/foundation/uControllerAlarm.h"
#include "client/foundation/uDeviceInputStateOfCharge.h"
#include "client/foundation/uDeviceInputStateOfHealth.h"
#include "client/foundation/uDischargeEvent.h"
#include "client/foundation/uErrorCode.h"
#include "client/foundation/uEventStateMode.h"
#include "client/foundation/uExportInfo.h"
#include "client/foundation/uHighestandLowestMB.h"
#include "client/foundation/uImportInfo.h"
#include "client/foundation/uLife.h"
#include "client/foundation/uMeasurementTableColumn.h"
#include "client/foundation/uParamStrLimCollector.h"
#include "client/foundation/uReportInfo.h"
#include "client/foundation/uStringDataRange.h"
#include "client/reporting/uChartData.h"
#include "client/reporting/uGraphDetailRef.h"
#include "client/reporting/uReportTableColumn.h"
#include "client/reporting/uReportTableData.h"

// The list is kept by hand: a further record class needs its include above and its call here,
// since nothing in this function finds classes by itself. The calls run in the written order and
// no exception is caught, so one that raises leaves the classes before it registered and those
// after it not, and the error goes to the caller.
void RegisterClientClasses()
{
    TDischargeEvents::Register();
    TEventStateModes::Register();
    TControllerAlarms::Register();
    TDeviceInputStateOfCharges::Register();
    TDeviceInputStateOfHealths::Register();
    TMeasurementTableColumns::Register();
    TParamStrLimCollectors::Register();
    THighestandLowestMBs::Register();
    TLifes::Register();
    TStringDataRanges::Register();
    TExportInfoes::Register();
    TImportInfoes::Register();
    TReportInfoes::Register();
    TErrorCodes::Register();
    TChartDatas::Register();
    TGraphDetailRefs::Register();
    TReportTableColumns::Register();
    TReportTableDatas::Register();
}
