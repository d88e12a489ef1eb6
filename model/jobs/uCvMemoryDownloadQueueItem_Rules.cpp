/*
 * Refreshes an entry's LastModified from the setter hooks of its progress and state fields.
 */
#include "model/jobs/uCvMemoryDownloadQueueItem_Rules.h"

#include "KroShare/uKroClock.h"

namespace model {

void TCvMemoryDownloadQueueItem_Rules::ValidateAndConvert_ProgressState(TCvMemoryDownloadQueueItem &item,
                                                                        std::int32_t &)
{
    // LastModified is Untracked and has no hook here, so this nested set neither recurses nor
    // flags the record.
    item.SetLastModified(Now());
}

void TCvMemoryDownloadQueueItem_Rules::ValidateAndConvert_DownloadState(TCvMemoryDownloadQueueItem &item,
                                                                        std::int32_t &)
{
    item.SetLastModified(Now());
}

} // namespace model
