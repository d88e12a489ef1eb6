#include "server/engine/uVirtualSiteJoinManager.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "server/engine/uVeltoServerEngine.h"

namespace server {

TVirtualSiteJoinManager::TVirtualSiteJoinManager()
{
    FMonoblockLocationDeviceInputJoins.NewIndex("MonoblockLocationID", "MonoblockLocationID");
    FMonoblockAssetLocationJoins.NewIndex("MonoblockLocationID", "MonoblockLocationID");
    FR3300DeviceInputJoins.NewIndex("R3300ID", "R3300ID");
    FMonoblockStringDeviceInputJoins.NewIndex("MonoblockStringID", "MonoblockStringID");
    FMonoblockStringGroupDeviceInputJoins.NewIndex("MonoblockStringGroupID", "MonoblockStringGroupID");
}

void TVirtualSiteJoinManager::SetR3300ID(int r3300Id)
{
    FR3300ID = r3300Id;
    FDeviceInputs.Clear();
    FStringGroups.Clear();
    FMonoblockLocationDeviceInputJoins.Clear();
    FMonoblockAssetLocationJoins.Clear();
    FR3300DeviceInputJoins.Clear();
    FMonoblockStringDeviceInputJoins.Clear();
    FMonoblockStringGroupDeviceInputJoins.Clear();
    if (r3300Id == 0)
        return;
    const TDateTime start = Now();
    GetMonoblockLocationDeviceInputJoins();
    GetR3300DeviceInputJoins();
    GetMonoblockAssetLocationJoins();
    GetMonoblockStringDeviceInputJoins();
    GetMonoblockStringGroupDeviceInputJoins();
    GetDeviceInputs();
    GetMonoblockStringGroups();
    DoLogTime(start, Now());
}

void TVirtualSiteJoinManagerServer::GetMonoblockLocationDeviceInputJoins()
{
    TIntegerList keys;
    FEngine.DeviceInputs().GetMonoblockLocationDeviceInputJoinIDs(FR3300ID, keys);
    FEngine.DeviceInputs().GetMonoblockLocationDeviceInputJoinsByID(keys, &FMonoblockLocationDeviceInputJoins);
}

void TVirtualSiteJoinManagerServer::GetR3300DeviceInputJoins()
{
    TIntegerList keys;
    FEngine.DeviceInputs().GetR3300DeviceInputJoinIDs(FR3300ID, keys);
    FEngine.DeviceInputs().GetR3300DeviceInputJoinsByID(keys, &FR3300DeviceInputJoins);
}

void TVirtualSiteJoinManagerServer::GetMonoblockAssetLocationJoins()
{
    TIntegerList keys;
    FEngine.DeviceInputs().GetMonoblockAssetLocationJoinIDs(FR3300ID, keys);
    FEngine.DeviceInputs().GetMonoblockAssetLocationJoinsByID(keys, &FMonoblockAssetLocationJoins);
}

void TVirtualSiteJoinManagerServer::GetMonoblockStringDeviceInputJoins()
{
    TIntegerList keys;
    FEngine.DeviceInputs().GetMonoblockStringDeviceInputJoinIDs(FR3300ID, keys);
    FEngine.DeviceInputs().GetMonoblockStringDeviceInputJoinsByID(keys, &FMonoblockStringDeviceInputJoins);
}

void TVirtualSiteJoinManagerServer::GetMonoblockStringGroupDeviceInputJoins()
{
    TIntegerList keys;
    FEngine.DeviceInputs().GetMonoblockStringGroupDeviceInputJoinIDs(FR3300ID, keys);
    FEngine.DeviceInputs().GetMonoblockStringGroupDeviceInputJoinsByID(keys, &FMonoblockStringGroupDeviceInputJoins);
}

void TVirtualSiteJoinManagerServer::GetDeviceInputs()
{
    TIntegerList keys;
    FEngine.DeviceInputs().GetDeviceInputIDsForR3300(FR3300ID, keys, false);
    FEngine.DeviceInputs().GetDeviceInputsByID(keys, &FDeviceInputs, false);
}

void TVirtualSiteJoinManagerServer::GetMonoblockStringGroups()
{
    TIntegerList keys;
    FEngine.DeviceInputs().GetMonoblockStringGroupIDs(FR3300ID, keys);
    FEngine.DeviceInputs().GetMonoblockStringGroupsByID(keys, &FStringGroups);
}

void TVirtualSiteJoinManagerServer::DoLogTime(TDateTime start, TDateTime end)
{
    constexpr const char *Form = "yyyy-mm-dd hh:nn:ss:zzz";
    Log(FR3300ID,
        "System Manager Performance - START: " + FormatDateTime(Form, start) + " END: " + FormatDateTime(Form, end),
        ltVerbose);
}

} // namespace server
