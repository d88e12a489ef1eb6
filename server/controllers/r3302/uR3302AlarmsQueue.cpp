/*
 * Passes alarm batches between threads through a vector under one mutex; the count of attached
 * consumers decides whether a new batch replaces its controller's waiting ones.
 */
#include "server/controllers/r3302/uR3302AlarmsQueue.h"

#include <algorithm>
#include <utility>

namespace server {

void TR3302AlarmsQueue::Add(TR3302AlarmBatch batch)
{
    std::lock_guard guard(FLock);
    // Erasing before the push puts the new batch last: with controllers 1, 2 waiting, another 1
    // leaves 2, 1.
    if (FConsumers == 0)
        std::erase_if(FBatches, [&](const TR3302AlarmBatch &waiting) { return waiting.R3302ID == batch.R3302ID; });
    FBatches.push_back(std::move(batch));
}

std::vector<TR3302AlarmBatch> TR3302AlarmsQueue::TakeAll()
{
    std::lock_guard guard(FLock);
    return std::exchange(FBatches, {});
}

std::size_t TR3302AlarmsQueue::Count()
{
    std::lock_guard guard(FLock);
    return FBatches.size();
}

void TR3302AlarmsQueue::AttachConsumer()
{
    std::lock_guard guard(FLock);
    ++FConsumers;
}

void TR3302AlarmsQueue::DetachConsumer()
{
    std::lock_guard guard(FLock);
    --FConsumers;
}

} // namespace server
