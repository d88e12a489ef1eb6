#include "server/calls/uRPCVirtualSiteOperations.h"

#include "model/topology/uR3300DeviceInputJoin.h"
#include "server/engine/uVeltoServerEngine.h"

#include <array>

namespace {

using namespace VirtualSiteReplies;

int ReadInteger(TRPCVirtualSiteHandler &h)
{
    return h.NewReader()->GetInteger();
}

TIntegerList ReadKeys(TRPCVirtualSiteHandler &h)
{
    TIntegerList keys;
    h.NewReader()->GetIntegers(keys);
    return keys;
}

// ---- controller and input joins ----

void GetR3300DeviceInputJoinIDs(TRPCVirtualSiteHandler &h)
{
    TIntegerList keys;
    h.GetEngine().GetR3300DeviceInputJoinIDs(ReadInteger(h), keys);
    Integers(h, keys);
}

void GetR3300DeviceInputJoinsByID(TRPCVirtualSiteHandler &h)
{
    const TIntegerList keys = ReadKeys(h);
    TR3300DeviceInputJoins joins;
    h.GetEngine().GetR3300DeviceInputJoinsByID(keys, &joins);
    Items(h, joins);
}

constexpr std::array Operations{
    TVirtualSiteOperationEntry{"GETR3300DEVICEINPUTJOINIDS", GetR3300DeviceInputJoinIDs},
    TVirtualSiteOperationEntry{"GETR3300DEVICEINPUTJOINSBYID", GetR3300DeviceInputJoinsByID},
};

} // namespace

std::span<const TVirtualSiteOperationEntry> VirtualSiteJoinOperations()
{
    return Operations;
}
