/*
 * Runs one job of the memory download queue. Execute builds an engine under the item access lock,
 * picks the download by monitor type and download type, and puts the job back to waiting if an
 * exception escapes. The download classes borrow the worker and use its checks, total lists, error
 * list, log lines and storing methods. Two flags steer the ending: FOutcomeHandedBack lets one
 * outcome through per run, and FItemSet turns false once the job is done, which silences progress
 * and job log lines. The engine must exist before an outcome is handed back, because the job
 * record is saved through it.
 */
#include "server/jobs/uMemoryDownloadWorkerThread.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uVeltoConstants.h"
#include "model/events/uCvEvDownloadError.h"
#include "model/events/uCvEvSiteName.h"
#include "model/inputs/uDeviceInput.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "model/sites/uCvR3300.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "server/alarms/uDischargeStringData.h"
#include "server/alarms/uDischargeSummary.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/jobs/uLimitsDownload.h"
#include "server/jobs/uR3300MemoryDownload.h"
#include "server/jobs/uR3302MemoryDownload.h"
#include "server/settings/uServerServices.h"

#include <cmath>
#include <string_view>

namespace server {

using namespace std::chrono;

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;
constexpr int EventTypeDownloadError = 1008;
constexpr int EventTypeSiteName = 1009;
// A new event holds 0 in its reading limits, which reads as a real limit.
constexpr double NoLimit = -1000000;

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// The break goes between lines, with none at the end: "a" and "b" give "a\r\nb", and an empty list
// gives an empty string. The test is on the text so far, so empty strings at the front of the list
// add no break.
std::string JoinLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines) {
        if (!text.empty())
            text += "\r\n";
        text += line;
    }
    return text;
}

// The server's own events of the worker: no limit applied.
template <typename TEvent>
TEvent &NewEvent(TCvEvents &events, int r3300Id, int eventTypeId)
{
    // The cast relies on Add creating a record of the class it is given. The record belongs to the
    // list, so the returned reference must not be used once the caller's list is gone.
    auto &event = static_cast<TEvent &>(*events.Add(&TEvent::StaticClass()));
    TItemUpdate bracket(event, false);
    event.SetR3300ID(r3300Id);
    event.SetEventTypeID(eventTypeId);
    // Callers read this time back when they append the state, so the event and its first state
    // carry the same moment.
    event.SetEventTime(Now());
    event.SetReadingLimitLow(NoLimit);
    event.SetReadingLimitHigh(NoLimit);
    return event;
}

} // namespace

// ---- options and registration ----

TMemoryDownloadWorkerOptions MemoryDownloadWorkerOptionsFromServerParameters(const TServerParameters &parameters)
{
    // A snapshot: later changes to the parameters do not reach a worker, except for the two
    // logging switches, which are taken by address. The pauses and OnProgress are not server
    // settings here and keep the defaults of the struct.
    TMemoryDownloadWorkerOptions options;
    options.DeleteMemories = parameters.Monitor.DeleteMemories;
    options.AutoClearEnabled = parameters.AutoClear.Enabled;
    options.FileExportEnabled = parameters.FileExport.Enabled;
    options.Exports = DownloadExportOptionsFromServerParameters(parameters);
    options.LogMemories = &parameters.Log.LogMemories;
    options.LogMapping = &parameters.Log.LogMapping;
    options.LimitsLogging = parameters.Debugging.LimitsLogging;
    options.Statistics = parameters.ServiceDownloads;
    options.PersistZip = parameters.DownloadSchedule.MemoryDownloadPersistZip;
    options.PersistCSV = parameters.DownloadSchedule.MemoryDownloadPersistCSV;
    options.SumBlockVoltage = parameters.DownloadSchedule.MemoryDownloadSumBlockVoltage;
    options.DischargeDuration = parameters.DownloadSchedule.MemoryDownloadDischargeDuration;
    options.Baseline = parameters.DownloadSchedule.MemoryDownloadBaseline;
    options.DownloadsFolder = parameters.Directories.Downloads;
    return options;
}

void RegisterMemoryDownloadWorker(TMemoryDownloadWorkerOptions options)
{
    // The factory owns the options and outlives this call. The worker's constructor takes them by
    // value, so a worker gets its own copy and workers share nothing through them but the two log
    // switches and whatever OnProgress captures.
    RegisterMemoryDownloadThreadClass([options = std::move(options)](const TServerServices &services) {
        return std::make_unique<TMemoryDownloadWorkerThread>(services, options);
    });
}

// ---- the worker ----

TMemoryDownloadWorkerThread::TMemoryDownloadWorkerThread(const TServerServices &services,
                                                         TMemoryDownloadWorkerOptions options)
    : TCvMemoryDownloadJobThread(services), FOptions(std::move(options)),
      FTotalHeaders(std::make_unique<TDeviceInputDataHeaders>()),
      FTotalDetails(std::make_unique<TDeviceInputDataDetails>()),
      FTotalSummaries(std::make_unique<TDeviceInputSummarys>())
{
}

// Defined here because the header only forward-declares the engine and list classes, and
// unique_ptr needs the complete types to destroy them.
TMemoryDownloadWorkerThread::~TMemoryDownloadWorkerThread() = default;

bool TMemoryDownloadWorkerThread::LogMemories() const
{
    // Read anew at each call, so a switch flipped while a download runs takes effect at the next
    // log line. Without a switch the answer is false.
    return FOptions.LogMemories && FOptions.LogMemories->load();
}

bool TMemoryDownloadWorkerThread::LogMapping() const
{
    return FOptions.LogMapping && FOptions.LogMapping->load();
}

TDownloadExportFiles TMemoryDownloadWorkerThread::ExportFiles()
{
    // Builds a new object at each call and dereferences the engine, so it may be called only
    // between the creation and the reset of FEngine in Execute.
    return TDownloadExportFiles(FServices, Engine(), FOptions.Exports);
}

void TMemoryDownloadWorkerThread::Execute()
{
    // Held for the whole run; each engine operation commits on its own.
    TKroItemAccessLock access(true);
    // The completion line measures from this time, unless the download replaces it: the R3300
    // download sets it again in its Init.
    FProcessStart = Now();
    FEngine = std::make_unique<TVeltoServerEngine>(FServices);
    const int r3300Id = R3300ID();
    // Stays false when an exception cuts the run short. The reset to waiting happens after the
    // catch block and in a try of its own, so a failure there is logged as well and the engine is
    // still released below.
    bool handled = false;
    try {
        const int monitorType = FServices.Controllers().GetMonitorType(r3300Id);
        if (monitorType == R3300Model) {
            ProcessR3300Item();
        } else if (monitorType == R3302Model) {
            ProcessR3302Item();
        } else {
            Log(r3300Id,
                "Could not download memory for unknown monitor:" + std::to_string(r3300Id) +
                    " of type:" + std::to_string(monitorType),
                ltNormal);
            // With no download for this monitor type another run would end the same way, so the
            // job is finished instead of being retried.
            SetItemStateToComplete();
        }
        handled = true;
    } catch (const std::exception &e) {
        Log(r3300Id,
            std::string("DeviceInputDownLoadManager.ProcessItem, Exception ") + e.what() +
                " --> Call Stack: " + GetCallStack(),
            ltException);
    }
    // FItemSet is still true if the failure came before any hand-back or after a retry was handed
    // back. A job handed back as done has cleared it and must not be put back to waiting.
    if (!handled && FItemSet) {
        try {
            ResetJobToWaiting();
        } catch (const std::exception &e) {
            Log(r3300Id,
                std::string("DeviceInputDownLoadManager.ProcessItem Update Queue Item. Exception ") + e.what() +
                    " --> Call Stack: " + GetCallStack(),
                ltException);
        }
    }
    // Released while the item access lock is still held, since that local is destroyed only when
    // the function returns. ResetJobToWaiting above needs the engine, so this has to come last.
    FEngine.reset();
}

void TMemoryDownloadWorkerThread::ProcessR3300Item()
{
    Engine().Statistics().SetStatusCacheStrings(R3300ID(), "Downloading");
    const auto start = steady_clock::now();
    // Types 4 and 5 read limits and connection strings, and 0 to 3 read a memory. A failure inside
    // a download skips its duration line, because the exception goes straight to Execute.
    switch (Item().GetDownloadType()) {
    case 4:
        TLimitsDownload(FServices, *this).ProcessR3300LimitsUpdate();
        LogDuration("MEMORYDOWNLOADMODE_LIMITS", start);
        return;
    case 5:
        TLimitsDownload(FServices, *this).ProcessConnectionStrings();
        LogDuration("MEMORYDOWNLOADMODE_MAPPING", start);
        return;
    case 0:
    case 1:
    case 2:
    case 3:
        TR3300MemoryDownload(FServices, *this).DownloadR3300Item();
        LogDuration("DownloadItem", start);
        return;
    default:
        CompleteUnsupportedType();
        return;
    }
}

void TMemoryDownloadWorkerThread::ProcessR3302Item()
{
    const auto start = steady_clock::now();
    // Differs from the R3300 dispatch in two places: type 5 is finished without any reading, and
    // type 3 has no case, so it ends in CompleteUnsupportedType.
    switch (Item().GetDownloadType()) {
    case 4:
        TLimitsDownload(FServices, *this).DownloadMonitorLimitsForR3302();
        LogDuration("MEMORYDOWNLOADMODE_LIMITS", start);
        return;
    case 5:
        // An R3302 has no module mapping to read.
        SetItemStateToComplete();
        LogDuration("MEMORYDOWNLOADMODE_MAPPING", start);
        return;
    case 0:
    case 1:
    case 2:
        TR3302MemoryDownload(FServices, *this).DownloadR3302Item();
        LogDuration("DownloadItem", start);
        return;
    default:
        CompleteUnsupportedType();
        return;
    }
}

void TMemoryDownloadWorkerThread::CompleteUnsupportedType()
{
    // Left waiting, the job would stay active until the next start.
    LogMemoryDownloadEvent("This monitor has no memory download of type " + std::to_string(Item().GetDownloadType()) +
                               ". Item removed from the download queue.",
                           ltVerbose);
    SetItemStateToComplete();
}

void TMemoryDownloadWorkerThread::LogDuration(const char *name, steady_clock::time_point start) const
{
    // Tested before the clock is read and the text is built, so a run with logging off does
    // neither.
    if (!LogMemories())
        return;
    const auto taken = duration_cast<milliseconds>(steady_clock::now() - start).count();
    Log("[ProcessItem][DURATION][" + std::string(name) + "]Duration=" + std::to_string(taken) + "ms", ltDebug);
}

// ---- outcomes ----

std::unique_ptr<TCvMemoryDownloadQueueItem> TMemoryDownloadWorkerThread::Outcome() const
{
    // Outcomes are written to a clone, and the worker's own item keeps its values. That is why
    // Item().GetAttempt() still gives the count the run began with after a retry has been handed
    // back.
    std::unique_ptr<TCvMemoryDownloadQueueItem> copy = CloneItem();
    if (FDownloadTimestamp) {
        TItemUpdate bracket(*copy);
        copy->SetDownloadTimestamp(*FDownloadTimestamp);
    }
    return copy;
}

void TMemoryDownloadWorkerThread::SaveDownloadItem(TCvMemoryDownloadQueueItem &record)
{
    TOODBTransaction transaction(Engine().OODB());
    Engine().OODB().SaveMemoryDownloadQueueItem(record);
}

void TMemoryDownloadWorkerThread::HandBackOutcome(std::unique_ptr<TCvMemoryDownloadQueueItem> outcome, bool done)
{
    // Both flags are set before the save, which may throw. Otherwise the error path would see a
    // job that looks untouched and could hand back a second outcome, or reset one that is already
    // done.
    FOutcomeHandedBack = true;
    if (done)
        FItemSet = false;
    // The manager takes the outcome whether or not it could be stored.
    try {
        SaveDownloadItem(*outcome);
    } catch (...) {
        // The exception still travels on to Execute after the hand-back. For a retry FItemSet is
        // then still true, so Execute goes on to ResetJobToWaiting, which tries to store the
        // record again.
        HandBack(std::move(outcome));
        throw;
    }
    HandBack(std::move(outcome));
}

void TMemoryDownloadWorkerThread::CompleteItem()
{
    // Makes the call harmless after an earlier hand-back, so a closing step may call it without
    // knowing whether a check or a reader has already ended the job.
    if (!FItemSet || FOutcomeHandedBack)
        return;
    std::unique_ptr<TCvMemoryDownloadQueueItem> copy = Outcome();
    {
        TItemUpdate bracket(*copy);
        copy->SetDownloadState(2);
        copy->SetLastModified(Now());
    }
    HandBackOutcome(std::move(copy), true);
}

void TMemoryDownloadWorkerThread::SetItemStateToComplete()
{
    if (!FItemSet || FOutcomeHandedBack)
        return;
    // Logged before CompleteItem, because that clears FItemSet and LogMemoryDownloadEvent writes
    // nothing afterwards.
    LogMemoryDownloadEvent("Memory download queue item completed duration " +
                               FormatDateTime("hh:nn:ss", TDateTime(Now() - FProcessStart)),
                           ltVerbose);
    CompleteItem();
}

void TMemoryDownloadWorkerThread::SetItemStateToRetry(const std::string &reason)
{
    if (!FItemSet || FOutcomeHandedBack)
        return;
    const int attempt = Item().GetAttempt();
    // Attempt counts the runs already spent. Runs that begin with 0 and 1 hand back 1 and 2 for
    // another try; the run that begins with 2 is the third and ends the job. The line is written
    // first, while FItemSet still holds.
    if (attempt >= 2) {
        LogMemoryDownloadEvent("Memory download item removed. " + reason, ltDebug);
        CompleteItem();
        return;
    }
    std::unique_ptr<TCvMemoryDownloadQueueItem> copy = Outcome();
    {
        const TDateTime now = Now();
        TItemUpdate bracket(*copy);
        copy->SetLastExaminationTime(now);
        copy->SetAttempt(attempt + 1);
        copy->SetDownloadState(0);
        copy->SetLastModified(now);
    }
    // Set before the hand-back, because HandBackOutcome may throw out of its save.
    // ResetJobToWaiting then finds the raised count here, while the worker's own item still holds
    // the old one.
    FRetryAttempt = attempt + 1;
    HandBackOutcome(std::move(copy), false);
    LogMemoryDownloadEvent("Memory download item changed to IDLE. " + reason + " Attempt=" + std::to_string(attempt),
                           ltDebug);
}

void TMemoryDownloadWorkerThread::ResetJobToWaiting()
{
    const TDateTime now = Now();
    // Bypasses HandBackOutcome on purpose of its state: the copy is only stored, and the base
    // class is told through ResetToWaiting, so this also works after a retry was handed back in
    // the same run.
    std::unique_ptr<TCvMemoryDownloadQueueItem> copy = Outcome();
    {
        TItemUpdate bracket(*copy);
        copy->SetDownloadState(0);
        copy->SetLastExaminationTime(now);
        // The retry handed back before the failure counted this run: stored
        // without it, the job would get one run more after a restart.
        if (FRetryAttempt)
            copy->SetAttempt(*FRetryAttempt);
    }
    // Stored before the base class is told. If the save throws, ResetToWaiting is not reached and
    // Execute logs the failure.
    SaveDownloadItem(*copy);
    ResetToWaiting(now);
}

void TMemoryDownloadWorkerThread::SetItemProgressState(int done, int total)
{
    // Keeps the division below from running with zero, as when a job is closed before its inputs
    // were loaded.
    if (total <= 0)
        return;
    // Adding a half before the floor rounds to the nearest percent: 1 of 3 gives 33.3 and becomes
    // 33, and 1 of 8 gives 12.5 and becomes 13.
    const float percent = static_cast<float>(done) / static_cast<float>(total) * 100.0F;
    SetProgress(static_cast<int>(std::floor(percent + 0.5F)));
}

void TMemoryDownloadWorkerThread::SetProgress(int percent)
{
    if (!FItemSet)
        return;
    SetProgressState(percent);
    if (FOptions.OnProgress)
        FOptions.OnProgress(Item().GetCvMemoryDownloadQueueItemID(), percent);
}

// ---- logs and events ----

void TMemoryDownloadWorkerThread::LogMemoryDownloadEvent(const std::string &text, TLogMsgType type)
{
    // The text below is built from the job item, which counts as valid only while FItemSet holds.
    // Lines meant to accompany a final outcome must therefore be written before it.
    if (!FItemSet)
        return;
    Log(Item().GetR3300ID(),
        "[Memory]" + MemoryDownloadModeAsString(Item().GetDownloadType()) + " memory. String " +
            std::to_string(Item().GetMonoblockStringIndex()) + ". " + text,
        type);
}

void TMemoryDownloadWorkerThread::RaiseDownloadErrorEvent()
{
    TCvEvents events;
    auto &event = NewEvent<TCvEvDownloadError>(events, R3300ID(), EventTypeDownloadError);
    {
        TItemUpdate bracket(event);
        event.SetDetail(JoinLines(FDownloadErrorList));
        event.AppendState(std::string(EventStateN), event.GetEventTime());
    }
    // The list is emptied only after this call returns. If it throws, the error lines are still
    // there for the caller's error handling.
    FServices.Alarms().SaveNewEventsInState(events, std::string(EventStateL));
    FDownloadErrorList.clear();
}

int TMemoryDownloadWorkerThread::OnGetKeyEvent(TItemClass itemClass)
{
    return Engine().Catalogue().NewPrimaryKey(itemClass, 1);
}

// ---- shared checks ----

bool TMemoryDownloadWorkerThread::CheckSiteComms()
{
    const int r3300Id = R3300ID();
    // Tested before any traffic with the controller. A configuration change passes, so the job is
    // retried, while a disabled connection ends it.
    if (Engine().Connections().IsR3300Updating(r3300Id)) {
        SetItemStateToRetry("System is creating or updating configuration.");
        return false;
    }
    if (!FServices.R3300Pool().ConnectionEnabled(r3300Id)) {
        LogMemoryDownloadEvent("Memory download cannot proceed because battery monitor connection is disabled. Item "
                               "removed from the download queue.",
                               ltVerbose);
        SetItemStateToComplete();
        return false;
    }
    try {
        TR3300Procedures::GetSitename(Engine().Services(), r3300Id, FSiteName);
        const std::unique_ptr<TCvR3300> found = TCvR3300::Create();
        // Both parts are needed: the name read from the controller must be registered, and under
        // this controller's number. A name that belongs to another number means the connection
        // reaches a different system than the job was made for.
        if (FServices.Controllers().FindBySitename(FSiteName, *found) && found->GetR3300ID() == r3300Id)
            return true;
        const std::string registered = FServices.Controllers().GetSiteName(r3300Id);
        TCvEvents events;
        auto &event = NewEvent<TCvEvSiteName>(events, r3300Id, EventTypeSiteName);
        {
            TItemUpdate bracket(event);
            event.SetDetail("Velto system name is " + Quoted(registered) + " and connected system name is " +
                            Quoted(FSiteName));
            event.AppendState(std::string(FOptions.AutoClearEnabled ? EventStateL : EventStateN),
                              event.GetEventTime());
        }
        FServices.Alarms().SaveEvents(events);
        LogMemoryDownloadEvent("Memory download cannot proceed because download is for system " + Quoted(registered) +
                                   " and connected system is " + Quoted(FSiteName) + ". " +
                                   "Item removed from the download queue.",
                               ltVerbose);
        SetItemStateToComplete();
    } catch (const std::exception &e) {
        // Covers the whole identity check, not just the read of the name: a failure while saving
        // the event also ends in a retry. If the job was already handed back, this call does
        // nothing.
        SetItemStateToRetry(std::string("Cannot establish a communication link with battery monitor.") + e.what());
    }
    return false;
}

void TMemoryDownloadWorkerThread::CalculateFalwickData(TDeviceInputDataHeaders &headers,
                                                       TDeviceInputDataDetails &details, TDeviceInputs &inputs)
{
    const auto start = steady_clock::now();
    TDischargeStringData data(Item().GetMonoblockStringIndex(), &Engine(), details, headers, inputs);
    // The class is compared exactly, which is what makes the static cast valid. The loop stops at
    // the first discharge summary header; without one no header is changed, and the duration line
    // is still logged.
    for (TDeviceInputDataHeader *header : headers.Records())
        if (header->ItemClass() == &TDischargeSummaryHeader::StaticClass()) {
            CalculateDischargeSummary(static_cast<TDischargeSummaryHeader &>(*header), data);
            break;
        }
    Log("Processed discharge summary report data. " +
            std::to_string(duration_cast<seconds>(steady_clock::now() - start).count()),
        ltNormal);
}

// ---- storing and taking back ----

void TMemoryDownloadWorkerThread::SaveSamples(TDeviceInputDataDetails &samples)
{
    if (!Engine().AltOODB().GetEnabled())
        throw Exception("The samples cannot be stored: the direct SQL path is not ready.");
    Engine().Measurements().SaveDeviceInputDataDetails(samples);
}

void TMemoryDownloadWorkerThread::AssignHeaderKeys(TDeviceInputDataHeaders &headers)
{
    // A key of 0 or below counts as missing. Headers with a positive key are left alone, so a
    // second call changes nothing.
    for (TDeviceInputDataHeader *header : headers.Records())
        if (header->GetDeviceInputDataHeaderID() <= 0) {
            TItemUpdate bracket(*header);
            header->SetDeviceInputDataHeaderID(Engine().Catalogue().NewPrimaryKey(header->ItemClass(), 1));
        }
}

void TMemoryDownloadWorkerThread::SaveRecordings(TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &samples)
{
    // The samples go through the bulk path's own attachment, the headers
    // through the item access: the two cannot commit together.
    SaveSamples(samples);
    // The samples above are stored outside this block, so a failure there takes nothing back here.
    // When a header fails, the transaction object is destroyed before the handler runs, and the
    // samples are removed outside it.
    try {
        TOODBTransaction transaction(Engine().OODB());
        for (TDeviceInputDataHeader *header : headers.Records())
            Engine().Measurements().SaveDeviceInputDataHeader(*header);
    } catch (...) {
        // Has a handler of its own so that a failed clean-up is only logged and the final throw
        // still passes on the header error that started it.
        try {
            DeleteStoredSamples(headers);
        } catch (const std::exception &e) {
            LogMemoryDownloadEvent(std::string("The samples stored could not be removed again: ") + e.what(),
                                   ltError);
        }
        throw;
    }
}

void TMemoryDownloadWorkerThread::DeleteStoredRecordings(TDeviceInputDataHeaders &storedHeaders)
{
    // Nothing stored needs no database, which may be the one gone.
    if (storedHeaders.IsEmpty())
        return;
    // Samples first, because a failure here leaves the headers stored and they still lead to their
    // samples. The other order could leave samples that no header points at.
    DeleteStoredSamples(storedHeaders);
    Engine().Jobs().DeleteDeviceInputDataHeaders(storedHeaders);
}

void TMemoryDownloadWorkerThread::DeleteStoredSamples(const TDeviceInputDataHeaders &headers)
{
    // The bulk path stored the samples under keys of its own: find them by
    // their headers.
    std::vector<std::int64_t> sampleKeys;
    // The keys of all headers are gathered first and deleted in one call. A key joins the sample's
    // ID with its PKEY2, since the ID alone is only part of it.
    for (const TDeviceInputDataHeader *header : headers.Records()) {
        TDeviceInputDataDetails stored;
        Engine().Measurements().GetDeviceInputDetailsByHeader(header->GetDeviceInputDataHeaderID(), stored);
        for (const TDeviceInputDataDetail *sample : stored.Records())
            sampleKeys.push_back(JoinSampleKey({sample->GetDeviceInputDataDetailID(), sample->GetPKEY2()}));
    }
    Engine().Jobs().DeleteDeviceInputDetailsById(sampleKeys);
}

void TMemoryDownloadWorkerThread::DeleteStoredSummaries(const TDeviceInputSummarys &summaries)
{
    // The list's own keys are not used. The stored records are looked up by matching, and their
    // keys are then loaded into full records, which DeleteSummaryData takes. Summaries that were
    // not stored find no match and need no special case.
    TDuplicates stored;
    Engine().Jobs().GetDuplicateSummaryIds(summaries, stored);
    if (stored.empty())
        return;
    TIntegerList keys;
    for (const TDuplicate &duplicate : stored)
        keys.Add(duplicate.Key);
    TDeviceInputSummarys loaded;
    Engine().Measurements().GetDeviceInputSummariesByID(keys, loaded);
    Engine().Measurements().DeleteSummaryData(loaded);
}

} // namespace server
