#pragma once

#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// Answers the client's calls on access levels and the rights of each level
// on the client's actions. The client applies the rights itself; the server
// stores and serves them. Who may change them is the call policy's business,
// decided before Execute runs.
//
// Not thread-safe: one object serves one call on its connection's thread.
class TRPCSecurityHandler : public TCvCallTableHandler<TRPCSecurityHandler> {
public:
    using TCvCallTableHandler::TCvCallTableHandler;

    static std::span<const TCvCall<TRPCSecurityHandler>> Calls();
    const char *ClassName() const override { return "TRPCSecurityHandler"; }

private:
    void GetVeltoActions();
    void SetVeltoAction();
    void GetAccessLevels();
    void GetAccessLevel();
    void SetAccessLevel();
    void DeleteAccessLevel();
    void GetVeltoActionSetting();
    void GetVeltoActionSettingsAll();
    void GetVeltoActionSettingsFiltered();
    void SetVeltoActionSetting();
};

} // namespace server
