#include "server/calls/uRPCVirtualSiteOperations.h"

#include "server/engine/uVeltoServerEngine.h"

#include <array>

namespace {

using namespace VirtualSiteReplies;

// ---- site configuration and jobs ----

void SetConfigUpdating(TRPCVirtualSiteHandler &h)
{
    const auto reader = h.NewReader();
    const int r3300Id = reader->GetInteger();
    const bool updating = reader->GetBoolean();
    h.GetEngine().SetConfigUpdating(r3300Id, updating);
    Boolean(h, true);
}

constexpr std::array Operations{
    TVirtualSiteOperationEntry{"RPC_SET_CONFIG_UPDATING", SetConfigUpdating},
};

} // namespace

std::span<const TVirtualSiteOperationEntry> VirtualSiteConfigOperations()
{
    return Operations;
}
