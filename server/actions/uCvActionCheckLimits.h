#pragma once

#include "server/actions/uCvActionControllerFlag.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// "ACTION_CHECK_LIMITS": for every R3300 of the R3302 model whose
// communication is on, compares the limits version the controller reports
// with the one stored, and asks for a limits download of the whole
// controller when they differ. A controller that does not answer ends the
// run; those after it wait for the next one.
//
// The data is "<id>,<flag>", the flag making it urgent; the id is not used.
//
// Not thread-safe, like every action: the queue thread runs it with the
// engine it lends.
class TCvActionCheckLimits : public TCvActionControllerFlag {
public:
    static std::string GetActionIdentifier() { return "ACTION_CHECK_LIMITS"; }

    // `logMemories` ([LOG] LogMemories) puts each controller's versions in
    // the log. The services must outlive the action.
    TCvActionCheckLimits(const TServerServices &services, bool logMemories);

protected:
    void DoTryAction() override;

private:
    void LogLine(const std::string &text) const;

    // Constant after construction.
    const TServerServices &FServices;
    const bool FLogMemories;
};

} // namespace server
