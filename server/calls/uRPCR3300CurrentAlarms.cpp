#include "server/calls/uRPCR3300Operations.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroLog.h"
#include "model/events/uCvEvR3302.h"
#include "model/events/uCvEvent.h"
#include "model/events/uMonitorAlarmDetail.h"
#include "model/events/uR3302EventDetail.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/alarms/uCvR3kEventAdaptor.h"
#include "server/alarms/uR3302AlarmOperations.h"
#include "server/calls/uRPCR3300Handler.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>

namespace server {

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;
const std::string ActiveMode = "A  ";

// The client's alarm page shows each alarm as standing since it was seen:
// one state "A  " and nothing of its history.
void KeepOneActiveState(TCvEvent &event)
{
    const TCvEventStates &states = event.GetEventStates();
    if (states.Count() == 1 && states.GetLast()->GetMode() == ActiveMode)
        return;
    event.GetEventStates().Clear();
    event.AppendState(ActiveMode, event.GetLocalTime());
}

// The R3300's alarm slots read now: every active index with its detail,
// keyed by minus the index, which stays the same while the alarm stands.
void ReadR3300Alarms(const TServerServices &services, int r3300Id, TCvEvents &events)
{
    TIntegerList indexes;
    TR3300Procedures::GetAlarmStatusIds(services, r3300Id, indexes);
    for (int i = 0; i < indexes.Count(); ++i) {
        const int index = indexes.Get(i);
        const std::unique_ptr<TMonitorAlarmDetail> detail = TMonitorAlarmDetail::Create();
        detail->EndUpdate();
        if (!TR3300Procedures::GetAlarmDetailsById(services, r3300Id, index, *detail))
            continue; // cleared between the status and the detail read
        std::unique_ptr<TCvEvent> event;
        try {
            event = CreateEventFromDetail(*detail, services.Settings().AutoClearMethods);
        } catch (const ECvR3kEventAdaptorException &e) {
            // One slot the server cannot name must not hide the others.
            KroLog("[GETCURRENTALARMS] R3300ID=" + std::to_string(r3300Id) + " alarm " + std::to_string(index) +
                       " skipped: " + e.what(),
                   kltError);
            continue;
        }
        {
            TItemUpdate bracket(*event);
            event->SetEventID(-index);
        }
        events.InsertItem(std::move(event));
    }
}

// A key for an R3302 alarm read now, from what makes it the same alarm
// (definition, scope item, start time): negative, so it never meets a
// stored event's key, and the same at every read while the alarm stands.
int R3302AlarmKey(const TR3302EventDetail &detail)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    const auto mix = [&hash](std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            hash ^= (value >> (8 * byte)) & 0xffu;
            hash *= 1099511628211ull;
        }
    };
    mix(static_cast<std::uint32_t>(detail.GetAlarmDefinitionId()));
    mix(static_cast<std::uint32_t>(detail.GetScopeHierarchyId()));
    mix(std::bit_cast<std::uint64_t>(detail.GetTimestamp().Value));
    return -static_cast<int>(hash % 0x7fffffffu) - 1;
}

// The R3302's active alarms read now, converted as the alarm threads
// convert them, positions from the controller's device inputs.
void ReadR3302Alarms(TVeltoServerEngine &engine, int r3302Id, TCvEvents &events)
{
    TR3302EventDetails details;
    TR3302Procedures::GetEvents(engine.Services(), r3302Id, details);
    const TR3302AlarmOperations conversion(
        engine.Services(), TR3302AlarmOptions{},
        [&engine](int controller, int shid, int, int) {
            TR3302Position position;
            engine.DeviceInputs().GetShidDetails(controller, shid, position.StringNumber, position.MonoblockNumber,
                                                 position.DeviceName);
            return position;
        },
        true);
    // GetEvents gives each detail the controller's key as R3302ID, which
    // the conversion and the position lookup take.
    for (TR3302EventDetail *detail : details.Records()) {
        {
            TItemUpdate bracket(*detail);
            detail->SetR3302EventDetailID(R3302AlarmKey(*detail));
        }
        auto &event = static_cast<TCvEvR3302 &>(*events.Add(&TCvEvR3302::StaticClass()));
        event.EndUpdate();
        conversion.DetailToEvent(*detail, event);
    }
}

// GETCURRENTALARMS: the controller's standing alarms for the alarm page,
// nothing stored. While the alarm manager runs they come from what its
// threads hold (the stored events' keys, no extra controller read: a slow
// line is not polled again for every open page); otherwise the controller
// is read now. The manager is never made here. Switched off, it may still
// exist (other calls and the status check make it on first use) but runs
// no alarm threads, so the setting decides, as RPC_GETALARMSMETHOD tells
// the client.
void GetCurrentAlarms(TRPCR3300Handler &h)
{
    const int r3300Id = h.NewReader()->GetInteger();
    TCvR3300Mgr &registry = h.Services().Controllers();
    if (!registry.R3300Exists(r3300Id))
        throw EVeltoServerEngine("Cannot read current alarms. R3300 not found (ID=" + std::to_string(r3300Id) + ")");

    TCvEvents events;
    TCvAlarmMgr *const manager = h.Services().Settings().AutoClear.Enabled ? h.Services().ExistingAlarms() : nullptr;
    switch (registry.GetMonitorType(r3300Id)) {
    case R3300Model:
        if (manager)
            manager->GetCurrentR3300Alarms(r3300Id, events);
        else
            ReadR3300Alarms(h.Services(), r3300Id, events);
        break;
    case R3302Model:
        if (manager)
            manager->GetCurrentR3302Alarms(r3300Id, events);
        else
            ReadR3302Alarms(h.GetEngine(), r3300Id, events);
        break;
    default:
        break;
    }
    for (TCvEvent *event : events.Records())
        KeepOneActiveState(*event);

    const auto writer = h.NewWriter(true);
    writer->AddItems(events);
    writer->Commit();
}

const std::array Operations{
    TR3300OperationEntry{"GETCURRENTALARMS", &GetCurrentAlarms},
};

} // namespace

std::span<const TR3300OperationEntry> R3300CurrentAlarmOperations()
{
    return Operations;
}

} // namespace server
