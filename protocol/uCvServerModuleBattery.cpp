#include "protocol/uCvServerModule.h"

#include "model/sites/uFailureType.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uBatteryType.h"

namespace protocol {

void TCvServerModule::GetBatteryTypes(TBatteryTypes &list)
{
    FConnection->Call("GETBATTYPES", {}, [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

bool TCvServerModule::GetBatteryType(int batteryTypeId, TBatteryType &batteryType)
{
    std::unique_ptr<TItem> record;
    FConnection->Call(
        "GETBATTERYTYPE", [&](TCvParamWIndyCompression &w) { w.AddInteger(batteryTypeId); },
        [&](TCvParamRIndyCompression &r) { record = r.GetItem(); });
    if (!record)
        return false;
    const auto *stored = dynamic_cast<const TBatteryType *>(record.get());
    if (!stored)
        throw EConvertError("Invalid class typecast: " + record->ClassName() +
                            " read where TBatteryType was expected");
    TItemUpdate bracket(batteryType);
    batteryType.Assign(*stored);
    return true;
}

void TCvServerModule::SaveBatteryType(const TBatteryType &batteryType)
{
    FConnection->Call(
        "SAVEBATTERYTYPE", [&](TCvParamWIndyCompression &w) { w.AddItem(&batteryType); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::DeleteBatteryType(int batteryTypeId)
{
    FConnection->Call(
        "DELETEBATTERYTYPE", [&](TCvParamWIndyCompression &w) { w.AddInteger(batteryTypeId); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::GetSiteLogs(int r3300Id, TDateTime from, TDateTime to, TSiteLogs &list)
{
    FConnection->Call(
        "RPC_GET_SITE_LOGS",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddDateTime(from);
            w.AddDateTime(to);
        },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::SaveSiteLog(const TSiteLog &siteLog)
{
    FConnection->Call(
        "RPC_SAVE_SITE_LOG", [&](TCvParamWIndyCompression &w) { w.AddItem(&siteLog); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::DeleteSiteLog(int siteLogId)
{
    FConnection->Call(
        "RPC_DELETE_SITE_LOG", [&](TCvParamWIndyCompression &w) { w.AddInteger(siteLogId); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::GetFailureTypes(TFailureTypes &list)
{
    FConnection->Call(
        "RPC_GET_SITE_LOG_FAILURE_TYPES", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

} // namespace protocol
