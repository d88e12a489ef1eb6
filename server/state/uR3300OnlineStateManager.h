#pragma once

#include <mutex>
#include <set>

#include "server/settings/uServerNamespace.h"

namespace server {

// Which controllers answered the last time they were checked, so that a
// controller that stops answering is reported once: the first time it is
// found silent after the start, or after it answered again.
//
// Thread-safe: every operation holds the register's lock; the report goes
// out after it is released.
class TR3300OnlineStateManager {
public:
    // Whether the controller was checked before; from now on it was.
    bool StateKnown(int r3300Id);
    bool IsOnline(int r3300Id);
    // Logs "Valid comms link" unless it was known to answer already.
    void SetOnline(int r3300Id);
    // Unless it was known to be silent already: "IMLEVENT_COMMSLINKFAIL"
    // with the id on the local bus and "Comms link fail" in the log.
    void SetOffline(int r3300Id);

private:
    std::mutex FLock;
    // Guarded by FLock.
    std::set<int> FRespondingR3300s;
    std::set<int> FStateKnown;
};

} // namespace server
