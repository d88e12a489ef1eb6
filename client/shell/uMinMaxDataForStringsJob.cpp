/*
 * Fetches the minimum and maximum readings of the requested strings over the job's connection and
 * leaves them in FData in ascending order of StringNumber.
 */
#include "client/shell/uMinMaxDataForStringsJob.h"

#include "KroShare/uKroExceptions.h"
#include "protocol/uCvServerModule.h"

using namespace kroshare;
using namespace protocol;

void TMinMaxDataForStringsJob::Execute()
{
    if (!Connection())
        throw EAssertionFailed("TMinMaxDataForStringsJob: no connection");
    TCvServerModule::GetRealTimeMinMaxJob(FR3300ID, FStringNumbers, FData, *Connection());
    FData.SetSortFields("StringNumber");
    FData.SetSortAscending(true);
    FData.Sort();
}
