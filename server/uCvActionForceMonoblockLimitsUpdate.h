#pragma once

#include "server/uCvAction.h"

#include <string>

// "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE": the controller's limits changed
// (or a client asked for them), so they are downloaded again: a limits job
// for every string of the controller goes to the job manager, without
// deleting memories. A controller whose communication is off, or whose
// configuration is being written, gets no job.
//
// Not thread-safe, like every action: the queue thread runs it with the
// engine it lends.
class TCvActionForceMonoblockLimitsUpdate : public TCvAction {
public:
    static std::string GetActionIdentifier() { return "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE"; }

    TCvActionForceMonoblockLimitsUpdate() : TCvAction(GetActionIdentifier()) {}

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
