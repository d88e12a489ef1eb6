#include "server/calls/uRPCVirtualSiteOperations.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uIntegerValuePair.h"
#include "model/inputs/uDeviceInput.h"
#include "model/topology/uR3300MBString.h"
#include "server/calls/uCvControllerJobs.h"
#include "server/calls/uCvHandlerRecords.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/actions/uCvActionForceMonoblockLimitsUpdate.h"
#include "server/actions/uCvActionMonitorCommands.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <array>
#include <memory>
#include <string>

namespace server {

namespace {

using namespace VirtualSiteReplies;

int ReadController(TRPCVirtualSiteHandler &h)
{
    return h.NewReader()->GetInteger();
}

// ---- site configuration and jobs ----

void SetConfigUpdating(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0;
    bool updating = false;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        updating = reader->GetBoolean();
    }
    h.GetEngine().Connections().SetConfigUpdating(r3300Id, updating);
    Boolean(h, true);
}

void AddUpdateLimitsJob(TRPCVirtualSiteHandler &h)
{
    const int r3300Id = ReadController(h);
    // Not urgent, unlike the controller handler's limits update: both may wait.
    QueueControllerJob(TCvActionForceMonoblockLimitsUpdate::GetActionIdentifier(), r3300Id, false, "limits update");
    Boolean(h, true);
}

void AddDisableNotificationsJob(TRPCVirtualSiteHandler &h)
{
    const int r3300Id = ReadController(h);
    QueueControllerJob(TActionDisableMonitorNotification::GetActionIdentifier(), r3300Id, false,
                       "notification disable");
    Boolean(h, true);
}

// [MONITOR] DISABLE MONITOR NOTIFICATION, read once, is both the switch
// and the reply: a False reply tells the client the controller was not
// contacted.
void UpdateR3300VersionInfo(TRPCVirtualSiteHandler &h)
{
    const int r3300Id = ReadController(h);
    const bool update = h.Services().Settings().Monitor.DisableMonitorNotification;
    if (update)
        h.GetEngine().Connections().UpdateR3300VersionInfo(r3300Id);
    Boolean(h, update);
}

void CreateDeviceInputs(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0;
    TR3300MBStringList strings;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        reader->GetItems(strings);
    }
    h.GetEngine().Connections().CreateDeviceInputs(r3300Id, strings, true);
    Boolean(h, true);
}

void CreateStringDeviceInputs(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0;
    std::unique_ptr<TR3300MBString> string;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        string = RecordAs<TR3300MBString>(reader->GetItem());
    }
    h.GetEngine().Connections().CreateStringDeviceInputs(r3300Id, *string);
    Boolean(h, true);
}

// The stored counts come first, then the merged ones, saved or not.
void SyncVeltoToMonitor(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0;
    bool save = false;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        save = reader->GetBoolean();
    }
    TIntegerValuePairs merged;
    TIntegerValuePairs stored;
    h.GetEngine().DeviceInputs().SynchVeltoToMonitor(r3300Id, save, merged, stored);
    const auto writer = h.NewWriter(true);
    writer->AddItems(stored);
    writer->AddItems(merged);
    writer->Commit();
}

// ---- device inputs ----

// A key the store does not hold answers a missing record.
void GetDeviceInputByID(TRPCVirtualSiteHandler &h)
{
    const int key = h.NewReader()->GetInteger();
    const std::unique_ptr<TDeviceInput> input = h.GetEngine().DeviceInputs().GetDeviceInputByID(key);
    const auto writer = h.NewWriter(true);
    writer->AddItem(input.get());
    writer->Commit();
}

void GetDeviceInputsByID(TRPCVirtualSiteHandler &h)
{
    TIntegerList keys;
    h.NewReader()->GetIntegers(keys);
    TDeviceInputs inputs;
    h.GetEngine().DeviceInputs().GetDeviceInputsByID(keys, &inputs, false);
    Items(h, inputs);
}

void GetDeviceInputIDsForR3300(TRPCVirtualSiteHandler &h)
{
    const int r3300Id = ReadController(h);
    TIntegerList keys;
    h.GetEngine().DeviceInputs().GetDeviceInputIDsForR3300(r3300Id, keys, false);
    Integers(h, keys);
}

void GetDeviceInputsForMBString(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0, stringNumber = 0, deviceType = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
        deviceType = reader->GetInteger();
    }
    TDeviceInputs inputs;
    h.GetEngine().DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, inputs, deviceType);
    Items(h, inputs);
}

void GetDeviceInputsForR3300ByType(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0, deviceType = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        deviceType = reader->GetInteger();
    }
    TDeviceInputs inputs;
    h.GetEngine().DeviceInputs().GetDeviceInputsForR3300ByType(r3300Id, deviceType, inputs);
    Items(h, inputs);
}

void GetMonoblockRangeForString(TRPCVirtualSiteHandler &h)
{
    int r3300Id = 0, stringNumber = 0;
    {
        const auto reader = h.NewReader();
        r3300Id = reader->GetInteger();
        stringNumber = reader->GetInteger();
    }
    int lowest = 0, highest = 0;
    h.GetEngine().DeviceInputs().GetMonoblockRangeForString(r3300Id, stringNumber, lowest, highest);
    const auto writer = h.NewWriter(true);
    writer->AddInteger(lowest);
    writer->AddInteger(highest);
    writer->Commit();
}

// Flags, jobs and device inputs change a controller's set-up.
const TCvCallRule SiteConfigEdit = ForAnyAction({ACTION_SITE_CONFIG_EDIT});

const std::array Operations{
    TVirtualSiteOperationEntry{"RPC_SET_CONFIG_UPDATING", SetConfigUpdating, SiteConfigEdit},
    TVirtualSiteOperationEntry{"RPC_ADD_UPDATE_LIMITS_JOB", AddUpdateLimitsJob, SiteConfigEdit},
    TVirtualSiteOperationEntry{"RPC_ADD_DISABLE_NOTIFICATIONS_JOB", AddDisableNotificationsJob, SiteConfigEdit},
    TVirtualSiteOperationEntry{"RPC_UPDATE_R3300_VERSION_INFO", UpdateR3300VersionInfo, SiteConfigEdit},
    TVirtualSiteOperationEntry{"RPC_CREATE_DEVICEINPUTS", CreateDeviceInputs, SiteConfigEdit},
    TVirtualSiteOperationEntry{"RPC_CREATE_STRING_DEVICE_INPUTS", CreateStringDeviceInputs, SiteConfigEdit},
    TVirtualSiteOperationEntry{"RPC_SYNC_VELTO_TO_MONITOR", SyncVeltoToMonitor,
                               ForAnyAction({ACTION_SITE_CONFIG_SYNC_STRCONFIG})},
    TVirtualSiteOperationEntry{"GETDEVICEINPUTBYID", GetDeviceInputByID},
    TVirtualSiteOperationEntry{"GETDEVICEINPUTSBYID", GetDeviceInputsByID},
    TVirtualSiteOperationEntry{"GETDEVICEINPUTIDSFORR3300", GetDeviceInputIDsForR3300},
    TVirtualSiteOperationEntry{"GETDEVICEINPUTSFORMBSTRING", GetDeviceInputsForMBString},
    TVirtualSiteOperationEntry{"RPC_GETDEVICEINPUTSFORR3300BYTYPE", GetDeviceInputsForR3300ByType},
    TVirtualSiteOperationEntry{"GETMONOBLOCKRANGEFORSTRING", GetMonoblockRangeForString},
};

} // namespace

std::span<const TVirtualSiteOperationEntry> VirtualSiteConfigOperations()
{
    return Operations;
}

} // namespace server
