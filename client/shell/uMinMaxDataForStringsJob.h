#pragma once

#include "KroShare/uIntegerList.h"
#include "client/foundation/uRPCJob.h"
#include "model/measurements/uMinMaxData.h"

#include <cstdint>

using namespace kroshare;
using namespace model;

// The lowest and highest readings of a monitor's strings as the server
// keeps them, for the status overview of a system without block readings,
// sorted by string number. The monitor is the job's own, set by its creator.
// Execute runs on the queue's worker; the owner reads Data on the window
// thread once the job is delivered.
class TMinMaxDataForStringsJob : public TRPCJob {
public:
    TMinMaxDataForStringsJob(void *owner, std::int32_t r3300Id) : TRPCJob(owner), FR3300ID(r3300Id) {}

    // Without a connection it raises EAssertionFailed.
    void Execute() override;

    std::int32_t DataR3300ID() const { return FR3300ID; }
    void SetStringNumbers(const TIntegerList &numbers) { FStringNumbers = numbers; }
    const TMinMaxDatas &Data() const { return FData; }

private:
    std::int32_t FR3300ID;
    TIntegerList FStringNumbers;
    TMinMaxDatas FData;
};
