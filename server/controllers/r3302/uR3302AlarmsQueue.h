#pragma once

#include "model/events/uR3302EventDetail.h"
#include "server/settings/uServerNamespace.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

namespace server {

// One alarm message of an R3302's alarm websocket: the controller's complete
// set of active alarms at that moment (empty: none is active).
struct TR3302AlarmBatch {
    int R3302ID = 0;
    // Never null.
    std::unique_ptr<TR3302EventDetails> Details = std::make_unique<TR3302EventDetails>();
};

// The batches the alarm websockets hand to the websocket alarm thread, in
// order of arrival. While no consumer is attached only the latest batch of
// each controller is kept: each batch is a complete set, so an older one
// says nothing the latest does not, and the queue stays bounded by the
// number of controllers whatever runs.
//
// Thread-safe: any thread may add, take, attach and detach; each call holds
// the queue's lock only for its own work.
class TR3302AlarmsQueue {
public:
    void Add(TR3302AlarmBatch batch);
    // Everything queued, in order; the queue is left empty.
    std::vector<TR3302AlarmBatch> TakeAll();
    std::size_t Count();

    // The websocket alarm thread attaches while it runs; from then on every
    // batch is kept.
    void AttachConsumer();
    void DetachConsumer();

private:
    std::mutex FLock;
    // Guarded by FLock.
    std::vector<TR3302AlarmBatch> FBatches;
    int FConsumers = 0;
};

} // namespace server
