#pragma once

#include "server/actions/uCvActionControllerFlag.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// "ACTION_GET_EVENTS": a controller told the server that its alarms changed,
// so they are read now. With the alarm manager running, the controller's
// alarm read goes to the manager's job list: a status job for an R3300, an
// alarm read for an R3302. Without a running manager nothing happens; the
// action does not start one.
//
// The data is "<id>,<flag>", the flag making it urgent.
//
// Not thread-safe, like every action: the queue thread runs it.
class TCvActionGetEvents : public TCvActionControllerFlag {
public:
    static std::string GetActionIdentifier() { return "ACTION_GET_EVENTS"; }

    // The services must outlive the action.
    explicit TCvActionGetEvents(const TServerServices &services)
        : TCvActionControllerFlag(GetActionIdentifier()), FServices(services)
    {
    }

protected:
    void DoTryAction() override;

private:
    // Constant after construction.
    const TServerServices &FServices;
};

} // namespace server
