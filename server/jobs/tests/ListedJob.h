/*
 * Flattens the manager's queue items into plain values that a test can keep and compare. One
 * overload converts a given list, the other first asks the manager for its current queue and
 * passes that on.
 */
#pragma once

#include "KroShare/uKroDateTime.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "server/jobs/uCvJobManager.h"

#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

// A download job as the manager's listing shows it.
struct TListedJob {
    // ListedJobs fills these by position, so their order must match its braced list; two swapped
    // int fields would still compile and mix up the values.
    int Job = 0;
    int R3300 = 0;
    int State = 0;
    int Priority = 0;
    int Attempt = 0;
    int Progress = 0;
    TDateTime LastModified;
    TDateTime LastExamination;
    TDateTime Timestamp;
};

inline std::vector<TListedJob> ListedJobs(const TCvMemoryDownloadQueueItems &items)
{
    std::vector<TListedJob> listed;
    for (const TCvMemoryDownloadQueueItem *job : items.Records())
        listed.push_back({job->GetCvMemoryDownloadQueueItemID(), job->GetR3300ID(), job->GetDownloadState(),
                          job->GetPriority(), job->GetAttempt(), job->GetProgressState(), job->GetLastModified(),
                          job->GetLastExaminationTime(), job->GetDownloadTimestamp()});
    return listed;
}

// The manager's current queue, in its order.
inline std::vector<TListedJob> ListedJobs(TCvJobManager &manager)
{
    TCvMemoryDownloadQueueItems items;
    TDateTime since;
    manager.AssignCurrentQueueItems(items, since);
    return ListedJobs(items);
}
