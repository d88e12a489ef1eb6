#pragma once

#include "server/calls/uCvRemoteProcManagerEx.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/settings/uServerNamespace.h"

#include <span>
#include <string>
#include <string_view>

namespace server {

// The server's call server: connections with an engine each, the server's
// handler classes, and the forwarding of the bus messages that clients
// follow to every logged-in notification connection. Changes of users
// reload the accounts of the handshakes.
//
// Threads as TCVRemoteProcManager.
class TCvVeltoBORemoteProcManager : public TCvRemoteProcManagerEx {
public:
    // The names as the listener subscribes them, in order; two come twice,
    // and a listener holds each name once.
    static std::span<const std::string_view> ForwardedNames();

    // `services` and `cache` must outlive the call server.
    TCvVeltoBORemoteProcManager(const TServerServices &services, TCallServerOptions options,
                                TGlobalDataCache &cache = GlobalDataCache());
    ~TCvVeltoBORemoteProcManager() override;

protected:
    std::unique_ptr<TCVTCPConnectionManager> CreateConnectionManager(TCvTransport &connection) override;
    void MessageCallback(TCVLocalMessage &sender, const std::string &name, const std::string &data) override;

private:
    // Registers the server's handler classes in their order; raises
    // ERemoteProcManager unless they answer each call of the call table once.
    void InitProcHandlers();
};

} // namespace server
