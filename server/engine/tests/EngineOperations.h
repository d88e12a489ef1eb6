#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "server/engine/tests/QueryDatabase.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Every message of the local bus while it exists, as "NAME:data".
// Thread-safe: deliveries come from any thread.
class TBusRecorder {
public:
    TBusRecorder()
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            std::lock_guard guard(FLock);
            FMessages.push_back(name + ":" + data);
        });
        FListener.SetAllMessages(true);
    }

    std::vector<std::string> Messages() const
    {
        std::lock_guard guard(FLock);
        return FMessages;
    }

    void Clear()
    {
        std::lock_guard guard(FLock);
        FMessages.clear();
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FMessages;
    TCVLocalMessage FListener; // last: it delivers into the fields above
};

// An engine with a shared cache of its own on a scratch database, and the
// bus's messages.
class EngineOperations : public QueryDatabase {
protected:
    // Rows of the class's table that another connection sees: the committed ones.
    static int Committed(TItemClass itemClass)
    {
        int count = -1;
        std::thread([&] {
            TVeltoServerOODB other;
            TOODBTransaction transaction(other);
            count = static_cast<int>(other.GetTableCount(other.GetTableName(itemClass)).AsInteger());
        }).join();
        return count;
    }

    TGlobalDataCache FCache;
    TVeltoServerEngine FEngine{FCache};
    TBusRecorder FBus;
};
