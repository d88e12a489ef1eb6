#include "server/calls/uRPCVirtualSiteHandler.h"

#include "server/calls/uRPCVirtualSiteOperations.h"

#include <string_view>
#include <unordered_map>

namespace {

using TOperations = std::unordered_map<std::string_view, TVirtualSiteOperation>;

const TOperations &Operations()
{
    static const TOperations operations = [] {
        TOperations all;
        for (const auto family : {VirtualSiteConfigOperations(), VirtualSiteJoinOperations(),
                                  VirtualSiteDataOperations()})
            for (const TVirtualSiteOperationEntry &entry : family)
                all.emplace(entry.Name, entry.Run);
        return all;
    }();
    return operations;
}

} // namespace

std::string TRPCVirtualSiteHandler::Messages()
{
    return CombineRPCMessages({"RPC_GETMONOBLOCKSTRINGSBYID", "RPC_GETDEVICEINPUTSUMMARIESBYDATERANGE",
                               "RPC_GET_HISTORIC_DATA_POINTS", "RPC_GETDEVICEINPUTSUMMARYIDS",
                               "RPC_GETDEVICEINPUTSUMMARIESBYID", "RPC_GETDEVICEINPUTDETAILIDS",
                               "RPC_GETDEVICEINPUTHEADERIDS", "RPC_GETDEVICEINPUTHEADERIDSBYDATERANGE",
                               "RPC_GETDEVICEINPUTSBYFILTER", "RPC_GETDEVICEINPUTRTHEADERS",
                               "RPC_GETDEVICEINPUTRTDATA", "RPC_GETDEVICEINPUTDETAILBYID",
                               "RPC_GETDEVICEINPUTHEADERBYID", "GETDEVICEINPUTBYID", "GETDEVICEINPUTSBYID",
                               "GETDEVICEINPUTIDSFORR3300", "GETR3300DEVICEINPUTJOINIDS",
                               "GETMONOBLOCKASSETLOCATIONJOINIDS", "GETMONOBLOCKLOCATIONDEVICEINPUTJOINIDS",
                               "GETMONOBLOCKSTRINGDEVICEINPUTJOINIDS", "GETMONOBLOCKSTRINGGROUPDEVICEINPUTJOINIDS",
                               "GETMONOBLOCKSTRINGGROUPIDS", "GETR3300DEVICEINPUTJOINSBYID",
                               "GETMONOBLOCKASSETLOCATIONJOINSBYID", "GETMONOBLOCKLOCATIONDEVICEINPUTJOINSBYID",
                               "GETMONOBLOCKSTRINGDEVICEINPUTJOINSBYID",
                               "GETMONOBLOCKSTRINGGROUPDEVICEINPUTJOINSBYID", "GETMONOBLOCKRANGEFORSTRING",
                               "GETMONOBLOCKSTRINGGROUPSBYID", "RPC_ADD_UPDATE_LIMITS_JOB",
                               "RPC_ADD_DISABLE_NOTIFICATIONS_JOB", "RPC_SET_CONFIG_UPDATING",
                               "RPC_UPDATE_R3300_VERSION_INFO", "RPC_CREATE_DEVICEINPUTS",
                               "RPC_CREATE_STRING_DEVICE_INPUTS", "RPC_SYNC_VELTO_TO_MONITOR",
                               "GETDEVICEINPUTSFORMBSTRING", "RPC_GETDEVICEINPUTSFORR3300BYTYPE",
                               "GETPOSSIBLEDISCHARGEDURATIONS", "RPC_GET_DEVICE_INPUT_DETAILS_FOR_HEADERS",
                               "RPC_GET_DEVICE_INPUTS_HEADERS", "RPC_GETDEVICEINPUTDATAHEADERANDDETAILS",
                               "RPC_GET_DISCHARGE_START_TIME_FROM_MONITOR"});
}

void TRPCVirtualSiteHandler::Execute()
{
    const auto found = Operations().find(MessageName());
    if (found != Operations().end())
        found->second(*this);
}
