#pragma once

#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/uModelNamespace.h"

#include <cstdint>

namespace model {

// Every state or progress report stamps LastModified with the current time,
// also one that repeats the value held: the queue removes completed entries
// some time after their last report.
struct TCvMemoryDownloadQueueItem_Rules : TCvMemoryDownloadQueueItem_RulesBase {
    static void ValidateAndConvert_ProgressState(TCvMemoryDownloadQueueItem &item, std::int32_t &value);
    static void ValidateAndConvert_DownloadState(TCvMemoryDownloadQueueItem &item, std::int32_t &value);
};

} // namespace model
