/*
 * Fetches the readings of the strings set beforehand and sorts them, so GetData hands them on in
 * order.
 */
#include "client/foundation/uDataPointWithLimitsForStringsJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

using namespace kroshare;
using namespace protocol;

void TDataPointWithLimitsForStringsJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TDataPointWithLimitsForStringsJob: no connection");
    TCvServerModule::GetRealTimeDataPointsWithLimitsForStringsJob(FR3300ID, FStringNumbers, FData, *Connection());
    // Field and direction are set first, as Sort takes no arguments.
    FData.SetSortFields("StringNumber");
    FData.SetSortAscending(true);
    FData.Sort();
}
