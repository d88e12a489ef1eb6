#include "server/calls/uRPCVirtualSiteOperations.h"

#include "model/measurements/uDeviceInputDataDetail.h"
#include "server/engine/uVeltoServerEngine.h"

#include <array>

namespace {

using namespace VirtualSiteReplies;

TIntegerList ReadKeys(TRPCVirtualSiteHandler &h)
{
    TIntegerList keys;
    h.NewReader()->GetIntegers(keys);
    return keys;
}

// ---- stored data headers and details ----

// One query for the samples of every header; clients fetch whole
// discharges this way, so it is the heaviest reply the server writes.
void GetDeviceInputDetailsForHeaders(TRPCVirtualSiteHandler &h)
{
    const TIntegerList headerIds = ReadKeys(h);
    TDeviceInputDataDetails details;
    h.GetEngine().GetDeviceInputDataDetailsForHeaders(headerIds, details);
    Items(h, details);
}

constexpr std::array Operations{
    TVirtualSiteOperationEntry{"RPC_GET_DEVICE_INPUT_DETAILS_FOR_HEADERS", GetDeviceInputDetailsForHeaders},
};

} // namespace

std::span<const TVirtualSiteOperationEntry> VirtualSiteDataOperations()
{
    return Operations;
}
