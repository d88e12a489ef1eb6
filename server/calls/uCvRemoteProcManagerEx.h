#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "server/calls/uCVRemoteProcManager.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>

namespace server {

// A call server with a listener on the local message bus; what the listener
// hears goes to MessageCallback, on the publishing thread.
//
// Threads as TCVRemoteProcManager. A derived class subscribes its names in
// its constructor and calls StopMessages first in its destructor, so that no
// delivery reaches a half-destroyed object.
class TCvRemoteProcManagerEx : public TCVRemoteProcManager {
public:
    TCvRemoteProcManagerEx(const TServerServices &services, TCallServerOptions options, TGlobalDataCache &cache);
    ~TCvRemoteProcManagerEx() override;

protected:
    virtual void MessageCallback(TCVLocalMessage &sender, const std::string &name, const std::string &data) = 0;
    // Null once StopMessages ran.
    TCVLocalMessage *ClientMessageHandler() const { return FClientMessageHandler.get(); }
    // Frees the listener, waiting for a delivery in progress to end.
    void StopMessages() { FClientMessageHandler.reset(); }

private:
    std::unique_ptr<TCVLocalMessage> FClientMessageHandler;
};

} // namespace server
