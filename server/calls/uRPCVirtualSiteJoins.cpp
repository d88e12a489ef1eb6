#include "server/calls/uRPCVirtualSiteOperations.h"

#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockString.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "server/engine/uVeltoServerEngine.h"

#include <array>

namespace server {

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

// Every join table and the string groups come in pairs: one call lists a
// controller's keys, the other loads the records of the keys a client
// chose, in their order, leaving out a key that does not load.

template <void (TEngineDeviceInputs::*ListKeys)(int, TIntegerList &)>
void KeysOfController(TRPCVirtualSiteHandler &h)
{
    const int r3300Id = ReadInteger(h);
    TIntegerList keys;
    (h.GetEngine().DeviceInputs().*ListKeys)(r3300Id, keys);
    Integers(h, keys);
}

template <typename TList, void (TEngineDeviceInputs::*Load)(const TIntegerList &, TList *)>
void RecordsOfKeys(TRPCVirtualSiteHandler &h)
{
    const TIntegerList keys = ReadKeys(h);
    TList records;
    (h.GetEngine().DeviceInputs().*Load)(keys, &records);
    Items(h, records);
}

using E = TEngineDeviceInputs;

const std::array Operations{
    TVirtualSiteOperationEntry{"GETR3300DEVICEINPUTJOINIDS", KeysOfController<&E::GetR3300DeviceInputJoinIDs>},
    TVirtualSiteOperationEntry{"GETMONOBLOCKASSETLOCATIONJOINIDS",
                               KeysOfController<&E::GetMonoblockAssetLocationJoinIDs>},
    TVirtualSiteOperationEntry{"GETMONOBLOCKLOCATIONDEVICEINPUTJOINIDS",
                               KeysOfController<&E::GetMonoblockLocationDeviceInputJoinIDs>},
    TVirtualSiteOperationEntry{"GETMONOBLOCKSTRINGDEVICEINPUTJOINIDS",
                               KeysOfController<&E::GetMonoblockStringDeviceInputJoinIDs>},
    TVirtualSiteOperationEntry{"GETMONOBLOCKSTRINGGROUPDEVICEINPUTJOINIDS",
                               KeysOfController<&E::GetMonoblockStringGroupDeviceInputJoinIDs>},
    TVirtualSiteOperationEntry{"GETMONOBLOCKSTRINGGROUPIDS", KeysOfController<&E::GetMonoblockStringGroupIDs>},
    TVirtualSiteOperationEntry{"GETR3300DEVICEINPUTJOINSBYID",
                               RecordsOfKeys<TR3300DeviceInputJoins, &E::GetR3300DeviceInputJoinsByID>},
    TVirtualSiteOperationEntry{
        "GETMONOBLOCKASSETLOCATIONJOINSBYID",
        RecordsOfKeys<TMonoblockAssetLocationJoins, &E::GetMonoblockAssetLocationJoinsByID>},
    TVirtualSiteOperationEntry{
        "GETMONOBLOCKLOCATIONDEVICEINPUTJOINSBYID",
        RecordsOfKeys<TMonoblockLocationDeviceInputJoins, &E::GetMonoblockLocationDeviceInputJoinsByID>},
    TVirtualSiteOperationEntry{
        "GETMONOBLOCKSTRINGDEVICEINPUTJOINSBYID",
        RecordsOfKeys<TMonoblockStringDeviceInputJoins, &E::GetMonoblockStringDeviceInputJoinsByID>},
    TVirtualSiteOperationEntry{
        "GETMONOBLOCKSTRINGGROUPDEVICEINPUTJOINSBYID",
        RecordsOfKeys<TMonoblockStringGroupDeviceInputJoins, &E::GetMonoblockStringGroupDeviceInputJoinsByID>},
    TVirtualSiteOperationEntry{"GETMONOBLOCKSTRINGGROUPSBYID",
                               RecordsOfKeys<TMonoblockStringGroups, &E::GetMonoblockStringGroupsByID>},
    // The strings have no keys call of their own: a client takes their keys
    // from the string groups and the string joins.
    TVirtualSiteOperationEntry{"RPC_GETMONOBLOCKSTRINGSBYID",
                               RecordsOfKeys<TMonoblockStrings, &E::GetMonoblockStringsByID>},
};

} // namespace

std::span<const TVirtualSiteOperationEntry> VirtualSiteJoinOperations()
{
    return Operations;
}

} // namespace server
