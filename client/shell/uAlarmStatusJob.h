#pragma once

#include "client/foundation/uRPCJob.h"
#include "model/events/uCvEvent.h"

using namespace model;

// The alarms a monitor's controller reports as current, for the alarms page
// of the monitor status view. The monitor is the queue's stamp. Execute runs
// on the queue's worker; the owner reads Data on the window thread once the
// job is delivered.
class TAlarmStatusJob : public TRPCJob {
public:
    using TRPCJob::TRPCJob;

    // Without a connection it raises EAssertionFailed.
    void Execute() override;

    const TCvEvents &Data() const { return FData; }

private:
    TCvEvents FData;
};
