#pragma once

#include "server/actions/uCvAction.h"

#include <initializer_list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

using namespace server;

// Actions that a test lets the queue accept without running them, recorded
// as "IDENTIFIER:data" in place of asking a controller.
// Thread-safe: the recording is under one lock.
class TRecordedActions {
public:
    // Registers the recording class under each identifier not yet
    // registered by it in this process.
    static void Register(std::initializer_list<const char *> identifiers)
    {
        const std::lock_guard guard(Lock());
        static std::set<std::string> registered;
        for (const char *identifier : identifiers)
            if (registered.insert(identifier).second)
                TCvActionRegistry::Register(identifier, [identifier](const TServerServices &) {
                    return std::unique_ptr<TCvAction>(std::make_unique<TAction>(identifier));
                });
    }

    static std::vector<std::string> Taken()
    {
        const std::lock_guard guard(Lock());
        return Store();
    }

    static void Clear()
    {
        const std::lock_guard guard(Lock());
        Store().clear();
    }

private:
    class TAction : public TCvAction {
    public:
        explicit TAction(const char *identifier) : TCvAction(identifier) {}
        bool AcceptDataPacket(const std::string &data) override
        {
            const std::lock_guard guard(Lock());
            Store().push_back(ActionIdentifier() + ":" + data);
            return true;
        }

    protected:
        void DoTryAction() override {}
    };

    static std::mutex &Lock()
    {
        static std::mutex lock;
        return lock;
    }
    static std::vector<std::string> &Store()
    {
        static std::vector<std::string> store;
        return store;
    }
};
