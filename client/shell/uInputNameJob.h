#pragma once

#include "client/foundation/uRPCJob.h"
#include "model/inputs/uInputConfiguration.h"

using namespace model;

// The configurations (descriptions) of a monitor's digital inputs, for a
// real-time page. The monitor is the queue's stamp. Execute runs on the
// queue's worker; the owner reads Data on the window thread once the job is
// delivered.
class TInputNameJob : public TRPCJob {
public:
    using TRPCJob::TRPCJob;

    // Without a connection it raises EAssertionFailed.
    void Execute() override;

    const TInputConfigurations &Data() const { return FData; }

private:
    TInputConfigurations FData;
};
