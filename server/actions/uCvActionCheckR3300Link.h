#pragma once

#include "server/actions/uCvAction.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

class TR3300OnlineStateManager;

// "ACTION_CHECK_R3300LINK": whether a controller whose communication is on
// answers a read of its site name, kept in the online register, which
// reports a controller that stops answering.
//
// The data is the controller's id as a whole number; any other text is
// refused.
//
// Not thread-safe, like every action: the queue thread runs it with the
// engine it lends.
class TCvActionCheckR3300Link : public TCvAction {
public:
    static std::string GetActionIdentifier() { return "ACTION_CHECK_R3300LINK"; }

    // The services and `states` must outlive the action; the services'
    // online register by default.
    TCvActionCheckR3300Link(const TServerServices &services, TR3300OnlineStateManager &states);
    explicit TCvActionCheckR3300Link(const TServerServices &services);

    int GetPriority() const override { return 20; }
    bool AcceptDataPacket(const std::string &data) override;

protected:
    void DoTryAction() override;

private:
    // Constant after construction.
    const TServerServices &FServices;
    TR3300OnlineStateManager &FStates;
    // Set while the action is accepted.
    int FR3300ID = 0;
};

} // namespace server
