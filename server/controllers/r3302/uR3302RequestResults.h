#pragma once

#include "KroShare/uItems.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// Empties a request's result list when the request fails before Commit, so
// that a failed request never offers half a result.
class TR3302ResultsGuard {
public:
    explicit TR3302ResultsGuard(TItems &results) : FResults(results) { FResults.Clear(); }
    ~TR3302ResultsGuard()
    {
        if (!FCommitted)
            FResults.Clear();
    }
    TR3302ResultsGuard(const TR3302ResultsGuard &) = delete;
    TR3302ResultsGuard &operator=(const TR3302ResultsGuard &) = delete;

    void Commit() { FCommitted = true; }

private:
    TItems &FResults;
    bool FCommitted = false;
};

} // namespace server
