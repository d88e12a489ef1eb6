#pragma once

#include "KroShare/uCVLocalMessage.h"

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;

// The messages of the local bus while the object exists, as "NAME:data":
// every one, or those whose name `keep` accepts. Thread-safe: deliveries
// come from any thread.
class TBusRecorder {
public:
    explicit TBusRecorder(std::function<bool(const std::string &name)> keep = {}) : FKeep(std::move(keep))
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &name, const std::string &data) {
            if (FKeep && !FKeep(name))
                return;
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
    // Constant after construction.
    const std::function<bool(const std::string &name)> FKeep;
    // Guarded by FLock.
    mutable std::mutex FLock;
    std::vector<std::string> FMessages;
    TCVLocalMessage FListener; // last: it delivers into the fields above
};
