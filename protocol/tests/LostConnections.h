#pragma once

// Listens for the call connection's lost-connection message, for the tests
// of failed connects.

#include "KroShare/uCVLocalMessage.h"
#include "protocol/uCvRemoteProcClient.h"

#include <mutex>
#include <string>
#include <vector>

using namespace kroshare;
using namespace protocol;

// The data of every lost-connection message published while it exists.
class TLostConnections final {
public:
    TLostConnections()
    {
        FListener.SetOnMessage([this](TCVLocalMessage &, const std::string &, const std::string &data) {
            const std::lock_guard guard(FLock);
            FData.push_back(data);
        });
        FListener.RegisterMessage(std::string(CvLostConnectionMessage));
    }
    std::vector<std::string> Data() const
    {
        const std::lock_guard guard(FLock);
        return FData;
    }

private:
    mutable std::mutex FLock;
    std::vector<std::string> FData; // guarded by FLock
    // Last: gone before what its deliveries touch.
    TCVLocalMessage FListener;
};
