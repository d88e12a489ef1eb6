/*
 * Gives controllers without a time zone the default one at construction, then lets each run queue
 * a time sync for at most one R3300. The constructor saves a changed copy through the engine
 * before it touches the registry's record. DoExecute walks the registry's ids from the one after
 * FLastR3300ID, lets go of the list and passes the chosen id to the queue.
 */
#include "server/scheduler/uCvScheduleMonitorTimeSync.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uItem.h"
#include "KroShare/uKroExceptions.h"
#include "model/sites/uCvR3300.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerServices.h"
#include "server/actions/uCvActionParams.h"

#include <algorithm>
#include <vector>

namespace server {

namespace {

constexpr int R3300Model = 1;

} // namespace

TCvScheduleMonitorTimeSync::TCvScheduleMonitorTimeSync(const TServerServices &services,
                                                       const std::string &defaultTimeZone, TScheduleActionQueue queue)
    : TCvScheduleItem("TCvScheduleMonitorTimeSync"), FServices(services), FQueue(std::move(queue)),
      FEngine(std::make_unique<TVeltoServerEngine>(services))
{
    const TCvR3300List r3300s(FServices.Controllers());
    for (TCvR3300 *r3300 : r3300s->Records()) {
        if (!r3300->GetTimeZone().empty())
            continue;
        // The registry's record changes only once the change is stored; a
        // controller that cannot be saved keeps no zone and is tried again
        // at the next start.
        const std::unique_ptr<TCvR3300> changed = TCvR3300::Create();
        changed->Assign(*r3300);
        changed->SetTimeZoneSyncEnabled(false);
        changed->SetTimeZone(defaultTimeZone);
        changed->EndUpdate();
        try {
            FEngine->Sites().SaveR3300Raw(*changed, false);
        } catch (const std::exception &e) {
            Log(r3300->GetR3300ID(),
                "[TCvScheduleMonitorTimeSync.Create]" + ExceptionClassName(e) + ":" + e.what(), ltException);
            continue;
        }
        TItemUpdate bracket(*r3300);
        r3300->SetTimeZoneSyncEnabled(false);
        r3300->SetTimeZone(defaultTimeZone);
    }
}

TCvScheduleMonitorTimeSync::~TCvScheduleMonitorTimeSync()
{
    // Runs use FQueue, FServices and FLastR3300ID, so they must end before these members go.
    StopRuns();
}

void TCvScheduleMonitorTimeSync::DoExecute()
{
    TCvR3300Mgr &registry = FServices.Controllers();
    int chosen = 0;
    {
        const TCvR3300List r3300s(registry);
        // The keys first: asking the registry about a controller may bring
        // its list up to date under this very hold.
        std::vector<int> ids;
        for (const TCvR3300 *r3300 : r3300s->Records())
            ids.push_back(r3300->GetR3300ID());
        // With ids 4, 7, 9 and 7 chosen last, start is 2 and the walk tries 9, 4, 7. An id that is
        // not in the list, such as that of a removed controller, starts the walk at the front.
        const auto last = std::ranges::find(ids, FLastR3300ID);
        const std::size_t start = last == ids.end() ? 0 : static_cast<std::size_t>(last - ids.begin()) + 1;
        // The last controller is tried at the end of the walk, so a sole eligible one is chosen
        // again. An empty list skips the loop and with it the division by zero in the remainder.
        for (std::size_t step = 0; step < ids.size(); ++step) {
            const int id = ids[(start + step) % ids.size()];
            if (registry.IsCommsEnabled(id) && registry.GetMonitorType(id) == R3300Model) {
                chosen = id;
                break;
            }
        }
    }
    // Nobody was eligible: FLastR3300ID stays as it was, so the next run resumes from the same
    // place.
    if (chosen == 0)
        return;
    FLastR3300ID = chosen;
    FQueue("ACTION_TIME_SYNC", false, EncodeActnGetEventsParams(chosen, true));
}

} // namespace server
