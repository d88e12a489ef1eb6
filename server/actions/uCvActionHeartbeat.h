#pragma once

#include "server/actions/uCvActionControllerFlag.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// "ACTION_HEARTBEAT": writes the site inventory Sites.dat, which the e-mail
// dispatcher sends with its heartbeat e-mail: every controller not deleted
// with its versions, its connection settings and its communication
// statistics. The file is replaced whole, so a reader sees the old
// inventory or the new one.
//
// The data is "<id>,<flag>", the flag making it urgent; the id is not used.
//
// Not thread-safe, like every action: the queue thread runs it with the
// engine it lends.
class TCvActionHeartbeat : public TCvActionControllerFlag {
public:
    static std::string GetActionIdentifier() { return "ACTION_HEARTBEAT"; }

    // The file goes into "Emails/Interval" under the server's program
    // folder, which is created here when missing. The services must outlive
    // the action.
    explicit TCvActionHeartbeat(const TServerServices &services);

protected:
    // Failures are logged, not raised: the next heartbeat writes anew.
    void DoTryAction() override;

private:
    // Constant after construction.
    const TServerServices &FServices;
    const std::string FFilePath;
};

} // namespace server
