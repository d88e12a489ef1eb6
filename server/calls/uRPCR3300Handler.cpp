#include "server/calls/uRPCR3300Handler.h"

#include "server/calls/uRPCR3300Operations.h"

#include <string_view>
#include <vector>

namespace server {

std::span<const TCvCall<TRPCR3300Handler>> TRPCR3300Handler::Calls()
{
    static const std::vector<TCvCall<TRPCR3300Handler>> calls = [] {
        std::vector<TCvCall<TRPCR3300Handler>> all;
        for (const auto family : {R3300ControllerOperations(), R3300SiteOperations(), R3300StringOperations(),
                                  R3300RealTimeOperations(), R3300CurrentAlarmOperations(), R3300MeasurementOperations(),
                                  R3300AlarmOperations()})
            all.insert(all.end(), family.begin(), family.end());
        for (const std::string_view name :
             {"RPC_GETDISCHARGETESTDURATION", "RPC_IS_DISCHARGE_TEST_CFG_VALID", "RPC_GET_IMPEDANCE_STATUS",
              "RPC_GETINPUTS", "RPC_GETINPUTSTATES", "RPC_GETINPUTALARMSTATES", "GETSINGLEMBSUMMARYSFORDATERANGE",
              "RPC_GET_CONFIG_UPDATE_FLAG", "RPC_READ_RELAY", "RPC_WRITE_RELAY"})
            all.push_back({name, nullptr});
        return all;
    }();
    return calls;
}

} // namespace server
