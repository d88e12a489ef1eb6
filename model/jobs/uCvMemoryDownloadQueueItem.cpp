/*
 * Implements the queue entry with its own rules struct, whose hooks run when progress or state is
 * set.
 */
#include "model/jobs/uCvMemoryDownloadQueueItem.h"

#include "model/jobs/uCvMemoryDownloadQueueItem_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TCvMemoryDownloadQueueItem, TCvMemoryDownloadQueueItem_Rules, "CvMemoryDownloadQueueItem",
                        "CvMemoryDownloadQueueItemID", 21, TCvMemoryDownloadQueueItem_FIELDS)

} // namespace model
