#pragma once

#include "server/actions/uCvAction.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// An action whose data names a controller and an urgency flag,
// "<id>,<flag>" (see TActnGetEventsParams): the flag puts it at the head of
// the queue.
//
// Not thread-safe, like every action.
class TCvActionControllerFlag : public TCvAction {
public:
    // 10 (urgent) when the data's flag is set, else 20.
    int GetPriority() const override { return FPriority; }
    // Empty data is refused; unreadable data raises EActionParamDecode.
    bool AcceptDataPacket(const std::string &data) override;

protected:
    using TCvAction::TCvAction;

    // The data's controller; 0 before data was accepted.
    int R3300ID() const { return FR3300ID; }

private:
    // Set while the action is accepted.
    int FR3300ID = 0;
    int FPriority = 20;
};

} // namespace server
