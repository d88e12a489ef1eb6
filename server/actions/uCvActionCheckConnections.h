#pragma once

#include "server/actions/uCvAction.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

class TVeltoServerEngine;

// "ACTION_CHECK_CONNECTIONS": tests whether a controller answers, or every
// controller not deleted (-2), and puts the outcome in the status cache:
// the controller "Disabled", "Online" or "Offline"; its strings "Unknown"
// unless it answered, when they keep what they show.
//
// The data is the controller's id as a whole number; any other text (also
// none) means every controller.
//
// Not thread-safe, like every action: the queue thread runs it, with an
// engine of its own.
class TCvActionCheckConnections : public TCvAction {
public:
    static std::string GetActionIdentifier() { return "ACTION_CHECK_CONNECTIONS"; }

    // The services must outlive the action.
    explicit TCvActionCheckConnections(const TServerServices &services)
        : TCvAction(GetActionIdentifier()), FServices(services)
    {
    }

    bool AcceptDataPacket(const std::string &data) override;

protected:
    void DoTryAction() override;

private:
    void CheckMonitor(TVeltoServerEngine &engine, int r3300Id) const;

    // Constant after construction.
    const TServerServices &FServices;
    // Set while the action is accepted.
    int FMonitorID = -2;
};

} // namespace server
