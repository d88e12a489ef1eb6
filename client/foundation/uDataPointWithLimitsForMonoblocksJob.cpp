/*
 * Fetches one string's readings into FData over the job's connection, raising EAssertionFailed
 * without one; GetData copies them out afterwards.
 */
#include "client/foundation/uDataPointWithLimitsForMonoblocksJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

using namespace kroshare;
using namespace protocol;

void TDataPointWithLimitsForMonoblocksJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TDataPointWithLimitsForMonoblocksJob: no connection");
    TCvServerModule::GetRealTimeWithLimitsJob(FR3300ID, FStringNumber, FStringStateLimits, FData, *Connection());
}
