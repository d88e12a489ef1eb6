#include "model/jobs/uCvMemoryDownloadQueueItem.h"

#include "model/jobs/uCvMemoryDownloadQueueItem_Rules.h"

KRO_ITEM_IMPLEMENTATION(TCvMemoryDownloadQueueItem, TCvMemoryDownloadQueueItem_Rules, "CvMemoryDownloadQueueItem",
                        "CvMemoryDownloadQueueItemID", 21, TCvMemoryDownloadQueueItem_FIELDS)
