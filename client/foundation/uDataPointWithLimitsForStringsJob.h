#pragma once

#include "KroShare/uIntegerList.h"
#include "client/foundation/uRPCJob.h"
#include "model/measurements/uDataPointWithLimit.h"

#include <cstdint>

using namespace kroshare;
using namespace model;

// The live readings with limits of a monitor's strings, for a data-collector
// page, sorted by string number. The monitor is the job's own, set by its
// creator; the queue's stamp does not replace it.
class TDataPointWithLimitsForStringsJob : public TRPCJob {
public:
    TDataPointWithLimitsForStringsJob(void *owner, std::int32_t r3300Id) : TRPCJob(owner), FR3300ID(r3300Id) {}

    void Execute() override;

    std::int32_t DataR3300ID() const { return FR3300ID; }
    void SetStringNumbers(const TIntegerList &numbers) { FStringNumbers = numbers; }
    // The list becomes a copy of the readings.
    void GetData(TDataPointWithLimits &list) const { list.Assign(FData); }

private:
    std::int32_t FR3300ID;
    TIntegerList FStringNumbers;
    TDataPointWithLimits FData;
};
