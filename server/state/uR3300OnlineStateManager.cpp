#include "server/state/uR3300OnlineStateManager.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"

#include <string>

namespace server {

bool TR3300OnlineStateManager::StateKnown(int r3300Id)
{
    const std::lock_guard guard(FLock);
    return !FStateKnown.insert(r3300Id).second;
}

bool TR3300OnlineStateManager::IsOnline(int r3300Id)
{
    const std::lock_guard guard(FLock);
    return FRespondingR3300s.contains(r3300Id);
}

void TR3300OnlineStateManager::SetOnline(int r3300Id)
{
    {
        const std::lock_guard guard(FLock);
        FStateKnown.insert(r3300Id);
        if (!FRespondingR3300s.insert(r3300Id).second)
            return;
    }
    Log(r3300Id, "Valid comms link", ltVerbose);
}

void TR3300OnlineStateManager::SetOffline(int r3300Id)
{
    {
        const std::lock_guard guard(FLock);
        const bool known = !FStateKnown.insert(r3300Id).second;
        const bool wasOnline = FRespondingR3300s.erase(r3300Id) > 0;
        if (known && !wasOnline)
            return;
    }
    TCVLocalMessage::SendMessage("IMLEVENT_COMMSLINKFAIL", std::to_string(r3300Id));
    Log(r3300Id, "Comms link fail", ltError);
}

} // namespace server
