#pragma once

#include "server/actions/uCvAction.h"

#include <string>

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

    // `states` must outlive the action; the process's register by default.
    explicit TCvActionCheckR3300Link(TR3300OnlineStateManager &states);
    TCvActionCheckR3300Link();

    int GetPriority() const override { return 20; }
    bool AcceptDataPacket(const std::string &data) override;

protected:
    void DoTryAction() override;

private:
    // Constant after construction.
    TR3300OnlineStateManager &FStates;
    // Set while the action is accepted.
    int FR3300ID = 0;
};
