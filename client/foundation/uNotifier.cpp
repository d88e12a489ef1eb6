#include "client/foundation/uNotifier.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

using namespace kroshare;

namespace {

struct TListenerItem {
    TNotificationEvent BindMethod;
    // The registering object; not owned.
    const void *AListener;
};

// Broadcasters that have listeners, by address, with their listeners in
// registration order.
using TBroadCastList = std::map<const TObject *, std::vector<TListenerItem>>;

std::recursive_mutex &Lock()
{
    static std::recursive_mutex lock;
    return lock;
}

// Guarded by Lock().
TBroadCastList &BroadCastList()
{
    static TBroadCastList list;
    return list;
}

} // namespace

void TNotifier::AddListener(const TObject *broadcaster, const void *listener, TNotificationEvent method)
{
    const std::scoped_lock lock(Lock());
    BroadCastList()[broadcaster].push_back({method, listener});
}

void TNotifier::RemListener(const TObject *broadcaster, const void *listener, TNotificationEvent method)
{
    const std::scoped_lock lock(Lock());
    const auto entry = BroadCastList().find(broadcaster);
    if (entry == BroadCastList().end())
        return;
    auto &listeners = entry->second;
    const auto found = std::find_if(listeners.begin(), listeners.end(), [&](const TListenerItem &item) {
        return item.BindMethod == method && item.AListener == listener;
    });
    if (found != listeners.end())
        listeners.erase(found);
    if (listeners.empty())
        BroadCastList().erase(entry);
}

void TNotifier::BroadCast(TObject *broadcaster, const std::string &message, TItem *data)
{
    const std::scoped_lock lock(Lock());
    const auto entry = BroadCastList().find(broadcaster);
    if (entry == BroadCastList().end())
        return;
    // The listeners as delivery begins: one that registers or leaves while
    // the notice runs cannot disturb the walk.
    const std::vector<TListenerItem> listeners = entry->second;
    for (const TListenerItem &listener : listeners)
        listener.BindMethod(broadcaster, message, data);
}
