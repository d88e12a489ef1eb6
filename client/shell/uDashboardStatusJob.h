#pragma once

#include "KroShare/uKroDateTime.h"
#include "client/foundation/uRPCJob.h"
#include "model/sites/uSiteStatus.h"

using namespace kroshare;
using namespace model;

// Fetches the status-cache entries changed at or after its since-date, on
// the connection its queue gives it. Execute runs on the queue's worker;
// the owner reads Statuses on the window thread once the job is handed back.
class TDashboardStatusJob : public TRPCJob {
public:
    TDashboardStatusJob(void *owner, TDateTime lastUpdate) : TRPCJob(owner), FLastUpdate(lastUpdate) {}

    void Execute() override;

    TDateTime LastUpdate() const { return FLastUpdate; }
    const TSiteStatuses &Statuses() const { return FSiteStatuses; }

private:
    TSiteStatuses FSiteStatuses;
    const TDateTime FLastUpdate;
};
