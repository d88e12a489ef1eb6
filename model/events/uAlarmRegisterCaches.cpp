#include "model/events/uAlarmRegisterCaches.h"

namespace model {

namespace {

// Walks the cache from its last record to its first, so the target receives
// a controller's records in the reverse of the order they were cached.
template <typename TList>
bool ExtractController(TList &cache, int r3300Id, TList &target)
{
    bool moved = false;
    for (int i = cache.Count() - 1; i >= 0; --i) {
        const auto *cached = cache.GetItem(i);
        if (cached->GetR3300ID() != r3300Id)
            continue;
        auto *copy = target.Add();
        {
            TItemUpdate bracket(*copy, false);
            copy->Assign(*cached);
        }
        cache.Delete(i);
        moved = true;
    }
    return moved;
}

} // namespace

bool TAlarmStatusRegisterCache::ExtractStatus(int r3300Id, TAlarmStatusRegisters &target)
{
    auto cache = Lock();
    return ExtractController(*cache, r3300Id, target);
}

bool TAlarmDetailRegisterCache::ExtractDetails(int r3300Id, TMonitorAlarmDetails &target)
{
    auto cache = Lock();
    return ExtractController(*cache, r3300Id, target);
}

} // namespace model
