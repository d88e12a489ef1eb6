/*
 * Owns the client's one alarm cache and feeds it from the bus: a push message reaches
 * LocalMessageCallBack, which passes its text to the cache. The first call of Singleton creates
 * the manager and asks the server for the current events; after CloseSingleton the next call
 * starts again with an empty cache.
 */
#include "client/shell/uClientAlarmManager.h"

#include "KroShare/uKroStrings.h"
#include "client/foundation/uCvRemoteProcClient.h"

using namespace kroshare;

namespace {

constexpr const char *PushClientInitMessage = "MLEVENT_PUSH_CLIENT_INIT";

std::unique_ptr<TClientAlarmManager> &Instance()
{
    static std::unique_ptr<TClientAlarmManager> instance;
    return instance;
}

} // namespace

TClientAlarmManager &TClientAlarmManager::Singleton()
{
    std::unique_ptr<TClientAlarmManager> &instance = Instance();
    if (!instance) {
        std::unique_ptr<TClientAlarmManager> created(new TClientAlarmManager);
        // The constructor has already subscribed, so the answer finds a listener. The instance is
        // stored only afterwards: if the request raises, the next call tries again.
        ServerCalls().RequestEventCache();
        instance = std::move(created);
    }
    return *instance;
}

void TClientAlarmManager::CloseSingleton()
{
    Instance().reset();
}

TClientAlarmManager::TClientAlarmManager()
{
    FLocalMessage.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
        LocalMessageCallBack(name, data);
    });
    FLocalMessage.Messages().Add(PushClientInitMessage);
}

void TClientAlarmManager::LocalMessageCallBack(const std::string &name, const std::string &data)
{
    // The result can be ignored because a failing document is logged by the cache itself.
    if (SameText(name, PushClientInitMessage))
        FEventCache.ProcessJsonEvents(data);
}
