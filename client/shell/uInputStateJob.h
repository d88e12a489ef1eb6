#pragma once

#include "client/foundation/uRPCJob.h"
#include "model/inputs/uInputState.h"

using namespace model;

// The current states of a monitor's digital inputs, for a real-time page.
// The monitor is the queue's stamp. Execute runs on the queue's worker; the
// owner reads Data on the window thread once the job is delivered.
class TInputStateJob : public TRPCJob {
public:
    using TRPCJob::TRPCJob;

    // Without a connection it raises EAssertionFailed.
    void Execute() override;

    const TInputStates &Data() const { return FData; }

private:
    TInputStates FData;
};
