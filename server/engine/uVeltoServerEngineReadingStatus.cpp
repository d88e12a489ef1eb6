// Engine operations on the dashboard's reading status: the job manager's
// status readings and the stored daily and permanent reading-status logs.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "model/measurements/uReadingStatusDailyLog.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/jobs/uCvJobManager.h"

// Answers the dashboard's questions about reading status from two sources: the job manager for
// what is running now, and the database for the stored logs. The database operations open a
// transaction on FOODB first and then fill the caller's list. The lookups by key take the keys
// that the lookups by date range or by latest change deliver, so a client can ask for keys first
// and fetch just the logs it lacks.
void TVeltoServerEngine::GetReadingStatusWorkQueueIds(TIntegerList &ids)
{
    TCvJobManager::Singleton().GetReadingStatusWorkQueueIds(ids);
}

void TVeltoServerEngine::CheckStatusMemDownloadRunning(int r3300Id, bool &statusRunning, bool &downloadRunning)
{
    TCvJobManager &jobs = TCvJobManager::Singleton();
    statusRunning = jobs.StatusReadingRunning(r3300Id);
    // A running status reading takes precedence: the download is then reported as not running
    // without asking the job manager, so the two flags are never both true.
    downloadRunning = !statusRunning && jobs.MemoryDownloadRunning(r3300Id);
}

bool TVeltoServerEngine::ReadingStatusRunning()
{
    return TCvJobManager::Singleton().StatusReadingRunning();
}

void TVeltoServerEngine::GetReadingStatusDailyLogIds(TIntegerList &keys)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetReadingStatusDailyLogIds(keys);
}

void TVeltoServerEngine::GetReadingStatusDailyLogs(TReadingStatusDailyLogs &logs)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetReadingStatusDailyLogs(logs);
}

void TVeltoServerEngine::GetReadingStatusDailyLogsById(const TIntegerList &keys, TReadingStatusDailyLogs &logs)
{
    TOODBTransaction transaction(*FOODB);
    // The keys are looked up one by one inside the one transaction opened above. An empty key list
    // leaves the logs untouched.
    for (int i = 0; i < keys.Count(); ++i)
        FOODB->GetReadingStatusDailyLog(keys.Get(i), logs);
}

void TVeltoServerEngine::GetReadingStatusPermanentLogsById(const TIntegerList &keys, TReadingStatusPermanentLogs &logs)
{
    TOODBTransaction transaction(*FOODB);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB->GetReadingStatusPermanentLogById(keys.Get(i), logs);
}

void TVeltoServerEngine::GetReadingStatusDailyLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime from,
                                                                TDateTime to, bool inclusive)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetReadingStatusDailyLogIdsByDateRange(keys, r3300Id, from, to, inclusive);
}

void TVeltoServerEngine::GetReadingStatusDailyLogIdsByLatest(TIntegerList &keys, TDateTime &copyTime,
                                                             TDateTime knownCopyTime, TDateTime since)
{
    // After a copy into the permanent log the daily logs start afresh: the
    // caller gets them all, and the copy time to ask with from then on.
    copyTime = TCvJobManager::Singleton().GetLastCopyPermanentStatusLog();
    // The copy time is taken before the keys. If a copy happens in between, the caller still holds
    // the older time, so its next call sees a difference and gets the full list again. A caller
    // whose known time equals the copy time gets only the keys from `since` until now. Any other
    // value, such as that of a first call, brings all keys. The transaction is opened by the
    // method called here.
    if (knownCopyTime == copyTime)
        GetReadingStatusDailyLogIdsByDateRange(keys, -2, since, Now(), false);
    else
        GetReadingStatusDailyLogIds(keys);
}

void TVeltoServerEngine::GetReadingStatusPermanentLogIdsByDateRange(TIntegerList &keys, int r3300Id, TDateTime from,
                                                                    TDateTime to)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->GetReadingStatusPermanentLogIdsByDateRange(keys, r3300Id, from, to);
}

void TVeltoServerEngine::GetReadingStatusPermanentLogsByFilter(int r3300Id, const TIntegerList &stringNumbers,
                                                               const TIntegerList &readingTypes, TDateTime from,
                                                               TDateTime to, TReadingStatusPermanentLogs &logs)
{
    // The filter yields only keys, and each log is then loaded by its key. Both steps run in one
    // transaction.
    TOODBTransaction transaction(*FOODB);
    TIntegerList keys;
    FOODB->GetReadingStatusPermanentLogIDsByFilter(keys, r3300Id, stringNumbers, readingTypes, from, to);
    for (int i = 0; i < keys.Count(); ++i)
        FOODB->GetReadingStatusPermanentLogById(keys.Get(i), logs);
}
