#include "server/calls/uRPCVirtualSiteHandler.h"

#include "server/calls/uRPCVirtualSiteOperations.h"

#include <vector>

namespace server {

std::span<const TCvCall<TRPCVirtualSiteHandler>> TRPCVirtualSiteHandler::Calls()
{
    static const std::vector<TCvCall<TRPCVirtualSiteHandler>> calls = [] {
        std::vector<TCvCall<TRPCVirtualSiteHandler>> all;
        for (const auto family : {VirtualSiteConfigOperations(), VirtualSiteJoinOperations(),
                                  VirtualSiteDataOperations()})
            all.insert(all.end(), family.begin(), family.end());
        return all;
    }();
    return calls;
}

} // namespace server
