#pragma once

#include "server/actions/uCvActionControllerFlag.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE": the controller's limits changed
// (or a client asked for them), so they are downloaded again: a limits job
// for every string of the controller goes to the job manager, without
// deleting memories. A controller whose communication is off, or whose
// configuration is being written, gets no job.
//
// The data is "<id>,<flag>", the flag making it urgent.
//
// Not thread-safe, like every action: the queue thread runs it with the
// engine it lends.
class TCvActionForceMonoblockLimitsUpdate : public TCvActionControllerFlag {
public:
    static std::string GetActionIdentifier() { return "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE"; }

    TCvActionForceMonoblockLimitsUpdate() : TCvActionControllerFlag(GetActionIdentifier()) {}

protected:
    void DoTryAction() override;
};

} // namespace server
