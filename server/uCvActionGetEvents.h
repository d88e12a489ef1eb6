#pragma once

#include "server/uCvAction.h"

#include <string>

// "ACTION_GET_EVENTS": a controller told the server that its alarms changed,
// so they are read now. With the alarm manager running, the controller's
// alarm read goes to the manager's job list: a status job for an R3300, an
// alarm read for an R3302. Without a running manager nothing happens; the
// action does not start one.
//
// Not thread-safe, like every action: the queue thread runs it.
class TCvActionGetEvents : public TCvAction {
public:
    static std::string GetActionIdentifier() { return "ACTION_GET_EVENTS"; }

    TCvActionGetEvents() : TCvAction(GetActionIdentifier()) {}

    // 10 (urgent) when the data's flag is set, else 20.
    int GetPriority() const override { return FPriority; }
    // The data is "<id>,<flag>". Empty data is refused; unreadable data
    // raises EActionParamDecode.
    bool AcceptDataPacket(const std::string &data) override;

protected:
    void DoTryAction() override;

private:
    int FR3300ID = 0;
    int FPriority = 20;
};
