#pragma once

#include "KroShare/uKroExceptions.h"
#include "server/actions/uCvActionParams.h"
#include "server/actions/uCvActionQueue.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace server {

// Queues a controller's job once on the common queue, with the data of the
// controller id and the urgent flag ("-1" urgent, "0" not, so an urgent and
// a plain request may both wait): the same request waiting already adds
// nothing and is no failure. A queue that takes nothing raises, so that the
// call answers its error rather than a True for work that will never run;
// `what` names the job in that error.
inline void QueueControllerJob(const std::string &identifier, int r3300Id, bool urgent, const std::string &what)
{
    const TQueueResult result =
        TryAddActionToCommonQueue(identifier, false, EncodeActnGetEventsParams(r3300Id, urgent));
    if (result != TQueueResult::Added && result != TQueueResult::Duplicate)
        throw Exception("The " + what + " of system " + std::to_string(r3300Id) + " could not be queued.");
}

} // namespace server
