/*
 * Reads the controller id and the urgency flag from the data and turns the flag into the queue
 * priority.
 */
#include "server/actions/uCvActionControllerFlag.h"

#include "server/actions/uCvActionParams.h"

namespace server {

bool TCvActionControllerFlag::AcceptDataPacket(const std::string &data)
{
    if (data.empty())
        return false;
    // Decoding comes first, so data that raises leaves the id and priority as they were.
    const TActnGetEventsParams params = DecodeActnGetEventsParams(data);
    FR3300ID = params.ID;
    FPriority = params.Flag ? 10 : 20;
    return true;
}

} // namespace server
