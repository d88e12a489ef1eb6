#pragma once

#include "client/foundation/uRPCJob.h"
#include "model/measurements/uDataPointWithLimit.h"

#include <cstdint>

using namespace model;

// The live readings with limits of one string's monoblocks for the given
// string state, for the string-detail page. The monitor is the job's own,
// set by its creator; the queue's stamp does not replace it.
class TDataPointWithLimitsForMonoblocksJob : public TRPCJob {
public:
    TDataPointWithLimitsForMonoblocksJob(void *owner, std::int32_t r3300Id, std::int32_t stringNumber,
                                         std::int32_t stringStateLimits)
        : TRPCJob(owner), FR3300ID(r3300Id), FStringNumber(stringNumber), FStringStateLimits(stringStateLimits)
    {
    }

    void Execute() override;

    std::int32_t DataR3300ID() const { return FR3300ID; }
    std::int32_t StringNumber() const { return FStringNumber; }
    std::int32_t StringStateLimits() const { return FStringStateLimits; }
    // The list becomes a copy of the readings.
    void GetData(TDataPointWithLimits &list) const { list.Assign(FData); }

private:
    std::int32_t FR3300ID;
    std::int32_t FStringNumber;
    std::int32_t FStringStateLimits;
    TDataPointWithLimits FData;
};
