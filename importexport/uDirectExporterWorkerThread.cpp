/*
 * Runs export jobs one after another on a thread of its own, reading the data through one engine
 * and writing a file for each requested type that has a format. ExportData stores a job and raises
 * FNewJob; Execute sees the flag at its next look, runs a TJob over the job and lowers the flag.
 * FJobLock guards the job and its file list and is held for the whole run, so ExportData and
 * GetFileList wait for a running job to end. The status returns to waiting after success and
 * failure alike; callers learn of a failure from TakeFailures.
 */
#include "importexport/uDirectExporterWorkerThread.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uNamedLog.h"
#include "importexport/uExportFileTypes.h"
#include "importexport/uExportedFileInfo.h"
#include "model/exports/uItemXmlWriter.h"
#include "server/engine/uVeltoServerEngine.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <sstream>
#include <thread>

namespace importexport {

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

constexpr std::uint64_t DebugLogLimit = 10000000;
// How often the worker reads the clock between looks; a stop ends the wait.
constexpr milliseconds ClockPoll{10};

int WholeSeconds(TDateTime from, TDateTime to)
{
    // The difference is in days. The small addend keeps a whole number of seconds that floating
    // point stored slightly low from losing one: 2.9999999 gives 3, while 2.9 still gives 2.
    return static_cast<int>(std::floor((to - from) * 86400.0 + 1e-6));
}

// Lets WriteEvents compare a header's mode in any letter case: a stored "D" equals the "d" it
// looks for.
std::string Lower(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string ThreadIdText()
{
    std::ostringstream text;
    // The stream operator is the standard's way to turn a thread id into text.
    text << std::this_thread::get_id();
    return text.str();
}

} // namespace

std::string DirectExporterWorkerThreadStatusName(TDirectExporterWorkerThreadStatus status)
{
    switch (status) {
    case EXPORTER_THREAD_WAITING:
        return "EXPORTER_THREAD_WAITING";
    case EXPORTER_THREAD_RUNNING:
        return "EXPORTER_THREAD_RUNNING";
    case EXPORTER_THREAD_SUCCESS:
        return "EXPORTER_THREAD_SUCCESS";
    case EXPORTER_THREAD_FAILED:
        return "EXPORTER_THREAD_FAILED";
    }
    // Reached only by a value outside the cases above, which is then shown as its number.
    return std::to_string(static_cast<int>(status));
}

// One job's work on the worker's engine.
class TDirectExporterWorkerThread::TJob {
public:
    // The worker and the engine outlive the job.
    TJob(TDirectExporterWorkerThread &worker, TVeltoServerEngine &engine, const TDirectExportJob &job,
         TExportedFileInfoes &files)
        : FWorker(worker), FEngine(engine), FJob(job), FFiles(files)
    {
    }

    void Process();

private:
    // The first two times bound the fetch; timeOfName goes only into the file name.
    void WriteSummaries(TDateTime from, TDateTime to, TDateTime timeOfName, int memoryType);
    void WriteEvent(TDateTime start, const std::string &mode, int memoryType);
    void WriteEvents(const std::string &mode, int memoryType);
    void WriteAlarms(TDateTime from, TDateTime to, int memoryType);
    void WriteCommStats();
    void WriteSiteLogs();
    void WriteSiteStructure();
    std::vector<std::unique_ptr<TExporterFileFormat>> Formats(const TDeviceInputs &inputs) const;
    void Record(const std::string &file, int exportType, TDateTime dataTime, int fetchSeconds);
    std::string Base(int memoryType, TDateTime startTime) const;

    TDirectExporterWorkerThread &FWorker;
    TVeltoServerEngine &FEngine;
    // Refers to the worker's own FJob. That is sound because Execute holds FJobLock while the job
    // runs, so ExportData cannot replace it underneath.
    const TDirectExportJob &FJob;
    // The worker's list, not a copy: files recorded before an exception stay in it until the next
    // ExportData.
    TExportedFileInfoes &FFiles;
    // Runs parallel to the vector Formats returns: entry i is the type that format i writes.
    std::vector<std::string> FFileTypes;
    std::string FSitename;
    TDeviceInputs FInputs;
};

std::string TDirectExporterWorkerThread::TJob::Base(int memoryType, TDateTime startTime) const
{
    std::string folder = FJob.WorkingPath.string();
    // The folder is passed on as text, so it needs its closing slash: "/tmp/out" becomes
    // "/tmp/out/". An empty path stays empty, as a slash alone would point to the root.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return ExportBaseName(memoryType, folder, FSitename, FJob.StringNumber, startTime);
}

std::vector<std::unique_ptr<TExporterFileFormat>> TDirectExporterWorkerThread::TJob::Formats(
    const TDeviceInputs &inputs) const
{
    const std::string idFile =
        FWorker.FOptions.ExportIDFilename.empty() ? TItemXmlWriter::ExportIDFilename() : FWorker.FOptions.ExportIDFilename;
    std::vector<std::unique_ptr<TExporterFileFormat>> formats;
    // A null format is kept as an entry. Leaving it out would shift the later formats against
    // FFileTypes and give files the wrong type; the writers skip nulls instead.
    for (const std::string &type : FFileTypes)
        formats.push_back(CreateExporterFileFormat(type, inputs, idFile));
    return formats;
}

// Call it after the file is saved, since the size is read from disk. The writers number exportType
// themselves: 0 summaries, 1 charge, 2 discharge, 3 alarms, 4 communication statistics, 5 device
// inputs, 6 site logs.
void TDirectExporterWorkerThread::TJob::Record(const std::string &file, int exportType, TDateTime dataTime,
                                               int fetchSeconds)
{
    std::error_code error;
    // The error_code form does not throw, so a file whose size cannot be read is still listed,
    // with size -1.
    const auto size = fs::file_size(file, error);
    TExportedFileInfo *info = FFiles.Add();
    info->SetR3300ID(FJob.MonitorId);
    info->SetFilename(file);
    info->SetFilesize(error ? -1 : static_cast<int>(size));
    info->SetExportType(exportType);
    info->SetTimestamp(dataTime);
    info->SetProcessingDuration(fetchSeconds);
    info->EndUpdate();
}

// Fills FFileTypes, FSitename and FInputs first, because the writers chosen by the switch rely on
// them through Base and Formats.
void TDirectExporterWorkerThread::TJob::Process()
{
    FFileTypes = SplitExportFileTypes(FJob.FileTypes);
    {
        TCvR3300s all;
        FEngine.Sites().GetR3300sFromDB(all, true);
        FSitename = "Unknown System";
        // An id that matches no controller keeps "Unknown System". A deleted controller at "North"
        // gives "North(Deleted)", and that text goes into the file names as well as the log.
        for (const TCvR3300 *controller : all.Records())
            if (controller->GetPrimaryKey() == FJob.MonitorId)
                FSitename = controller->GetSiteName() + (controller->GetDeleted() ? "(Deleted)" : "");
    }
    const TDateTime start = FJob.StartDate;
    FWorker.Log("---[Export Info]---");
    FWorker.Log("-JobID:" + std::to_string(FJob.RequestKey));
    FWorker.Log("-DetailID:" + std::to_string(FJob.DetailKey));
    FWorker.Log("-WorkingPath:" + FJob.WorkingPath.string());
    FWorker.Log("-ExportPath:" + FJob.ExportPath.string());
    FWorker.Log("-MonitorID:" + std::to_string(FJob.MonitorId));
    FWorker.Log("-Sitename:" + FSitename);
    FWorker.Log("-StringNumber:" + std::to_string(FJob.StringNumber));
    FWorker.Log("-MemoryType:" + std::to_string(FJob.MemoryType));
    FWorker.Log("-StartDate:" + DateTimeToStr(start));
    FWorker.Log("-FileTypes:" + FJob.FileTypes);
    FWorker.Log("-Base Day:" + FormatDateTime("dd-mmm-yy", start));
    FWorker.Log("-Base Time:" + FormatDateTime("hh.nn.ss", start));

    FWorker.Log("Load Device inputs...");
    const TDateTime loadStart = Now();
    // Loads the inputs of the job's string only. WriteSummaries and WriteEvents go through this
    // list to find their data, so with no inputs they find none.
    FEngine.Jobs().GetDeviceInputsForMBStringFromDB(FJob.MonitorId, FJob.StringNumber, FInputs, -2);
    FWorker.Log("Loaded:" + std::to_string(FInputs.Count()) + " DeviceInputs in " +
                std::to_string(WholeSeconds(loadStart, Now())) + "s");

    using namespace TExportMemoryType;
    switch (FJob.MemoryType) {
    case Summary:
        FWorker.Log("[EXPORT_TYPE_SUMMARY]");
        WriteSummaries(StartOfTheDay(start), EndOfTheDay(start), start, Summary);
        break;
    case Charge:
        FWorker.Log("[EXPORT_TYPE_CHARGE]");
        WriteEvent(start, "c", Charge);
        break;
    case Discharge:
        FWorker.Log("[EXPORT_TYPE_DISCHARGE]");
        WriteEvent(start, "d", Discharge);
        break;
    case Alarm:
        FWorker.Log("[EXPORT_TYPE_ALARM]");
        WriteAlarms(StartOfTheDay(start), EndOfTheDay(start), Alarm);
        break;
    case CommStats:
        FWorker.Log("[EXPORT_TYPE_COMM_STATS]");
        WriteCommStats();
        break;
    case DeviceInputs:
        FWorker.Log("[EXPORT_TYPE_DEVICE_INPUTS]");
        WriteSiteStructure();
        break;
    case SiteLog:
        FWorker.Log("[EXPORT_TYPE_SITE_LOG]");
        WriteSiteLogs();
        break;
    case Discharges:
        FWorker.Log("[EXPORT_TYPE_DISCHARGES]");
        // Passes the singular memory type on, so each event's file is named as if that event had
        // been exported alone.
        WriteEvents("d", Discharge);
        break;
    case Charges:
        FWorker.Log("[EXPORT_TYPE_CHARGES]");
        WriteEvents("c", Charge);
        break;
    case TExportMemoryType::Summaries:
        FWorker.Log("[EXPORT_TYPE_SUMMARIES]");
        // Starts on the same day as a Summary export but runs up to now instead of ending with
        // that day.
        WriteSummaries(StartOfTheDay(start), Now(), start, TExportMemoryType::Summaries);
        break;
    case TExportMemoryType::Alarms:
        FWorker.Log("[EXPORT_TYPE_ALARMS]");
        // The years 1900 to 3000 serve as an open range, so the same three queries cover alarms of
        // any ordinary date.
        WriteAlarms(EncodeDateTime(1900, 1, 1, 0, 0, 0, 0), EncodeDateTime(3000, 1, 1, 0, 0, 0, 0),
               TExportMemoryType::Alarms);
        break;
    default:
        // Any other memory type writes nothing.
        break;
    }
}

void TDirectExporterWorkerThread::TJob::WriteSummaries(TDateTime from, TDateTime to, TDateTime timeOfName,
                                                  int memoryType)
{
    const TDateTime fetchStart = Now();
    TIntegerList keys;
    for (const TDeviceInput *input : FInputs.Records())
        keys.Add(input->GetPrimaryKey());
    TDeviceInputSummarys summaries;
    // An empty key list would fetch every input's summaries.
    if (keys.Count() > 0)
        FEngine.Measurements().GetSummaryDatas(keys, summaries, from, to);
    const int fetchSeconds = WholeSeconds(fetchStart, Now());
    FWorker.Log("-Fetched " + std::to_string(summaries.Count()) + " summaries.");
    // Nothing fetched means no file. The writers of events, alarms, statistics and logs do not
    // leave early like this and write a file even for empty lists.
    if (summaries.Count() == 0)
        return;
    const std::string base = Base(memoryType, timeOfName);
    const auto formats = Formats(FInputs);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!formats[i])
            continue;
        const std::string file = ExportFileName(base, FFileTypes[i]);
        formats[i]->SaveSummaries(summaries, file);
        Record(file, 0, from, fetchSeconds);
        FWorker.Log("-Saved " + std::to_string(summaries.Count()) + "summaries to file:" + file);
    }
}

// Exports the headers of the job's string that start around the given time, with their samples.
// The mode does not filter the headers; it only decides which export type is recorded.
void TDirectExporterWorkerThread::TJob::WriteEvent(TDateTime start, const std::string &mode, int memoryType)
{
    const TDateTime fetchStart = Now();
    constexpr double OneSecond = 1.0 / 86400.0;
    TDeviceInputDataHeaders headers;
    // One second either side allows for starts that differ by fractions: for 08:00:00 the range is
    // 07:59:59 to 08:00:01.
    FEngine.Jobs().GetDeviceInputDataHeaders(FJob.MonitorId, FJob.StringNumber, start - OneSecond, start + OneSecond,
                                             headers);
    FWorker.Log("--Fetched " + std::to_string(headers.Count()) + " Headers");
    headers.SetSortFields("DeviceInputID");
    headers.SetSortAscending(true);
    headers.Sort();
    FWorker.Log("--Sorted " + std::to_string(headers.Count()) + " Headers.");
    TIntegerList headerIds;
    for (const TDeviceInputDataHeader *header : headers.Records())
        headerIds.Add(header->GetPrimaryKey());
    TDeviceInputDataDetails details;
    // Without headers there is nothing to ask for; the samples stay empty and the duration 0.
    if (headerIds.Count() > 0)
        FEngine.Measurements().GetDeviceInputDataDetailsForHeaders(headerIds, details);
    FWorker.Log("--Fetched " + std::to_string(details.Count()) + " Details");
    const int fetchSeconds = WholeSeconds(fetchStart, Now());

    int duration = 0;
    if (details.Count() > 0) {
        TDateTime earliest = details.GetItem(0)->GetRecordedTime();
        TDateTime latest = earliest;
        // Searches for both ends instead of relying on the order of the samples. Samples at
        // 08:00:05, 08:00:00 and 08:01:30 give a duration of 90 seconds, which goes into the file
        // name.
        for (const TDeviceInputDataDetail *detail : details.Records()) {
            earliest = std::min(earliest, detail->GetRecordedTime());
            latest = std::max(latest, detail->GetRecordedTime());
        }
        duration = WholeSeconds(earliest, latest);
    }
    const std::string base = Base(memoryType, start);
    const auto formats = Formats(FInputs);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!formats[i])
            continue;
        const std::string file = ExportEventFileName(base, duration, FFileTypes[i]);
        formats[i]->SaveCharges(headers, details, file);
        FWorker.Log("-Saved " + std::to_string(headers.Count()) + " Headers and " + std::to_string(details.Count()) +
                    " Details to file:" + file);
        Record(file, mode == "c" ? 1 : 2, start, fetchSeconds);
    }
}

// Collects the distinct start times of the day's events of this mode, then lets WriteEvent export
// each one.
void TDirectExporterWorkerThread::TJob::WriteEvents(const std::string &mode, int memoryType)
{
    const TDateTime from = StartOfTheDay(FJob.StartDate);
    const TDateTime to = EndOfTheDay(FJob.StartDate);
    // By the start time's text, as the event's file name shows it; in time order.
    std::set<TDateTime> starts;
    std::set<std::string> seen;
    for (const TDeviceInput *input : FInputs.Records()) {
        // Only inputs of this type are searched for start times. WriteEvent later fetches the
        // headers of the whole string, so the other inputs' data is still exported.
        if (input->GetDeviceType() != "3")
            continue;
        TIntegerList keys;
        FEngine.Measurements().GetDeviceInputHeaderIDsByDateRange(input->GetPrimaryKey(), keys, from, to);
        if (keys.Count() == 0)
            continue;
        TDeviceInputDataHeaders headers;
        FEngine.Measurements().GetDeviceInputHeadersByID(keys, headers);
        // Headers whose start times print alike count as one event, under the first start met:
        // insert returns false in second for a text already seen. Otherwise one event with several
        // headers would be exported several times.
        for (const TDeviceInputDataHeader *header : headers.Records())
            if (Lower(header->GetMode()) == mode && seen.insert(DateTimeToStr(header->GetStartDate())).second)
                starts.insert(header->GetStartDate());
    }
    for (const TDateTime start : starts)
        WriteEvent(start, mode, memoryType);
    FWorker.Log("Exported " + std::to_string(starts.size()) + (mode == "d" ? " Discharges" : " Charges"));
}

// Gathers alarms by event time, by received time and by lowered time, so an alarm that falls in
// the range by just one of the three is included.
void TDirectExporterWorkerThread::TJob::WriteAlarms(TDateTime from, TDateTime to, int memoryType)
{
    const TDateTime fetchStart = Now();
    const std::unique_ptr<TCvR3300> controller = FEngine.Sites().GetR3300(FJob.MonitorId);
    TCvEvents events;
    std::set<int> loaded;
    // Fetches only ids not met before, because the three queries can return the same event. After
    // 5 and 7, a list of 7 and 9 fetches 9 alone; without this, 7 would appear twice in the file.
    auto add = [&](const TIntegerList &keys) {
        TIntegerList fresh;
        for (int i = 0; i < keys.Count(); ++i)
            if (loaded.insert(keys.Get(i)).second)
                fresh.Add(keys.Get(i));
        if (fresh.Count() > 0)
            FEngine.Events().GetEventsByID(fresh, events, false);
    };
    {
        TIntegerList keys;
        // -2: every event type; historic and finished events too.
        FEngine.Events().GetEventIDsByDate(keys, FJob.MonitorId, from, to, -2, true);
        add(keys);
    }
    {
        TIntegerList keys;
        FEngine.Jobs().GetEventsByReceivedDate(FJob.MonitorId, keys, from, to);
        add(keys);
    }
    {
        TIntegerList keys;
        FEngine.Jobs().GetEventsByVeltoLoweredDate(FJob.MonitorId, keys, from, to);
        add(keys);
    }
    const int fetchSeconds = WholeSeconds(fetchStart, Now());
    // The server lowers events in its own local time; the file shows the
    // site's.
    for (TCvEvent *event : events.Records()) {
        // Without the controller there is no time zone to convert to, so the events keep the
        // server's time.
        if (!controller)
            break;
        // One try for each event: a time that cannot be converted stays as it was, and the
        // remaining events are still converted.
        try {
            // Goes through UTC, as the server and the site may lie in different zones. With the
            // server at UTC+1 and the site at UTC-5, 14:00 becomes 13:00 UTC and then 08:00. This
            // changes only the loaded events; nothing here saves them.
            const TDateTime utc = TTimeZoneUtilities::LocalTimeToUTC(event->GetVeltoLowerTime());
            event->SetVeltoLowerTime(TTimeZoneUtilities::UTCToTimeInTimeZone(utc, controller->GetTimeZone()));
        } catch (const std::exception &e) {
            FWorker.Log("VeltoLowerTime kept for event " + std::to_string(event->GetPrimaryKey()) + ":" + e.what());
        }
    }
    const std::string base = Base(memoryType, FJob.StartDate);
    const auto formats = Formats(FInputs);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!formats[i])
            continue;
        const std::string file = ExportFileName(base, FFileTypes[i]);
        FWorker.Log("Export to file:" + file);
        formats[i]->SaveAlarms(events, file);
        Record(file, 3, to, fetchSeconds);
    }
}

void TDirectExporterWorkerThread::TJob::WriteCommStats()
{
    const TDateTime fetchStart = Now();
    TSiteCommStatses stats;
    // The query takes no monitor id, so the statistics are not narrowed to the job's site. The job
    // supplies only the file's name and time.
    FEngine.Catalogue().GetSiteConnectionStatses(stats);
    const int fetchSeconds = WholeSeconds(fetchStart, Now());
    const std::string base = Base(TExportMemoryType::CommStats, FJob.StartDate);
    const auto formats = Formats(FInputs);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!formats[i])
            continue;
        const std::string file = ExportFileName(base, FFileTypes[i]);
        FWorker.Log("Export to file:" + file);
        formats[i]->SaveCommStats(stats, file);
        Record(file, 4, StartOfTheDay(FJob.StartDate), fetchSeconds);
    }
}

void TDirectExporterWorkerThread::TJob::WriteSiteLogs()
{
    const TDateTime fetchStart = Now();
    TSiteLogs logs;
    // Covers the whole calendar day of the start date, whatever its time of day.
    FEngine.Catalogue().GetSiteLogs(FJob.MonitorId, logs, StartOfTheDay(FJob.StartDate), EndOfTheDay(FJob.StartDate));
    const int fetchSeconds = WholeSeconds(fetchStart, Now());
    const std::string base = Base(TExportMemoryType::SiteLog, FJob.StartDate);
    const auto formats = Formats(FInputs);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!formats[i])
            continue;
        const std::string file = ExportFileName(base, FFileTypes[i]);
        FWorker.Log("Export to file:" + file);
        formats[i]->SaveSiteLogs(logs, file);
        Record(file, 6, StartOfTheDay(FJob.StartDate), fetchSeconds);
    }
}

void TDirectExporterWorkerThread::TJob::WriteSiteStructure()
{
    const TDateTime fetchStart = Now();
    TCvR3300s all;
    FEngine.Sites().GetR3300sFromDB(all, false);
    TCvR3300s own;
    // Keeps just the job's controller. If none matches, the list stays empty and the export goes
    // on.
    for (const TCvR3300 *controller : all.Records())
        if (controller->GetPrimaryKey() == FJob.MonitorId)
            own.Add()->Assign(*controller);
    TSiteInfoes siteInfoes;
    FEngine.Sites().GetSiteInfoForR3300(FJob.MonitorId, siteInfoes);
    TIntegerList keys;
    FEngine.DeviceInputs().GetDeviceInputIDsForR3300(FJob.MonitorId, keys, true);
    TDeviceInputs inputs;
    if (keys.Count() > 0)
        FEngine.DeviceInputs().GetDeviceInputsByID(keys, &inputs, true);
    const int fetchSeconds = WholeSeconds(fetchStart, Now());
    FWorker.Log("-Fetched " + std::to_string(inputs.Count()) + " Device Inputs");
    const std::string base = Base(TExportMemoryType::DeviceInputs, FJob.StartDate);
    // Uses the inputs loaded here for the whole controller, not FInputs, which holds one string.
    // SaveDeviceInputs has no parameter for them, so this is how the format gets them.
    const auto formats = Formats(inputs);
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (!formats[i])
            continue;
        const std::string file = ExportFileName(base, FFileTypes[i]);
        formats[i]->SaveDeviceInputs(own, siteInfoes, file);
        Record(file, 5, FJob.StartDate, fetchSeconds);
        FWorker.Log("-Saved " + std::to_string(inputs.Count()) + " fo file:" + file);
    }
}

TDirectExporterWorkerThread::TDirectExporterWorkerThread(const TServerServices &services,
                                                         TDirectExporterWorkerOptions options)
    : FServices(services), FOptions(std::move(options)), FFileList(std::make_unique<TExportedFileInfoes>()),
      FThread("Direct exporter", [this](TKroThread &thread) { Execute(thread); })
{
    // Started in the body, when all members are built, because Execute uses them at once.
    FThread.Start();
}

TDirectExporterWorkerThread::~TDirectExporterWorkerThread()
{
    // The thread is stopped before its log name is unregistered, since Execute writes to that log
    // up to its last lines.
    FThread.Stop();
    Log("Thread Destroyed. State:" + DirectExporterWorkerThreadStatusName(FStatus.load()) +
        ". Finished:" + (FFinished.load() ? "True" : "False"));
    // Taken only after the last Log call, because Log locks FDebugLock itself.
    std::lock_guard guard(FDebugLock);
    UnregisterNamedLog(FDebugId);
}

// Waits while a job is running. A call made before the worker has picked up the previous job
// replaces that job.
void TDirectExporterWorkerThread::ExportData(TDirectExportJob job)
{
    const std::lock_guard guard(FJobLock);
    // Drops the files of the previous job, so its list must be read with GetFileList before the
    // next job is handed over.
    FFileList = std::make_unique<TExportedFileInfoes>();
    // Set here and not only when the worker starts, so a caller that checks the status right after
    // the handover does not take the job for finished.
    FStatus.store(EXPORTER_THREAD_RUNNING);
    FJobId.store(job.RequestKey);
    FJob = std::move(job);
    FNewJob.store(true);
}

std::vector<TDirectExportFailure> TDirectExporterWorkerThread::TakeFailures()
{
    const std::lock_guard guard(FFailureLock);
    // Hands the failures over and leaves an empty list, so each one is reported once. FFailureLock
    // is separate from FJobLock, so this does not wait for a running job.
    return std::exchange(FFailures, {});
}

// Adds copies to the caller's list without clearing it first. The copies stay valid when
// ExportData replaces the worker's own list.
void TDirectExporterWorkerThread::GetFileList(TExportedFileInfoes &list) const
{
    const std::lock_guard guard(FJobLock);
    for (const TExportedFileInfo *info : FFileList->Records()) {
        TExportedFileInfo *copy = list.Add();
        copy->Assign(*info);
        copy->EndUpdate();
    }
}

// Empty until the worker's thread has set up its log, and for good when debugging is off.
fs::path TDirectExporterWorkerThread::DebugFile() const
{
    const std::lock_guard guard(FDebugLock);
    return FDebugFile;
}

void TDirectExporterWorkerThread::Log(const std::string &line) const
{
    if (!FOptions.Debug)
        return;
    // The name is copied under the lock and the line written after its release, so a slow write
    // does not hold up others that need FDebugLock.
    std::string name;
    {
        const std::lock_guard guard(FDebugLock);
        name = FDebugId;
    }
    WriteNamedLog(name, line);
}

void TDirectExporterWorkerThread::RecordFailure(int requestKey, const std::string &message)
{
    const std::lock_guard guard(FFailureLock);
    FFailures.push_back({requestKey, message});
}

// Must run on the worker's thread: the log's name and file carry that thread's id, which keeps the
// logs of several live workers apart.
void TDirectExporterWorkerThread::SetUpDebugLog()
{
    const std::string threadId = ThreadIdText();
    const std::lock_guard guard(FDebugLock);
    FDebugId = "Debug" + threadId + "_0_0";
    if (!FOptions.Debug)
        return;
    std::error_code error;
    fs::create_directories(FOptions.LogFolder, error);
    fs::path file;
    // Looks for a free name: first the plain one, then with "-1", "-2" and so on. If the check
    // itself fails, exists returns false and the loop ends.
    for (int n = 0;; ++n) {
        file = FOptions.LogFolder / ("Profiling_" + threadId + " " + FormatDateTime("ddd mmm yyyy hh.nn.ss", Now()) +
                                     (n ? "-" + std::to_string(n) : "") + ".txt");
        if (!fs::exists(file, error))
            break;
    }
    FDebugFile = file;
    RegisterNamedLog(FDebugId, file.string(), DebugLogLimit);
}

void TDirectExporterWorkerThread::Execute(TKroThread &thread)
{
    // The status starts as waiting: a job handed over before this thread
    // ran keeps the running status ExportData gave it.
    SetUpDebugLog();
    const TDateTime threadStart = Now();
    Log("[Thread Start:" + ThreadIdText() + "]");
    Log("Create TVeltoServerEngine");
    {
        // Declared before the engine and therefore released after it, so the engine's whole life
        // lies within the lock.
        TKroItemAccessLock access(true);
        TVeltoServerEngine engine(FServices);
        Log("DBAccess.Lock");
        // Set back by one interval so that the first look is due at once and a job handed over
        // early need not wait.
        auto lastLook = KroClockNow() - FOptions.LookInterval;
        while (!thread.StopRequested()) {
            if (KroClockNow() - lastLook < FOptions.LookInterval) {
                thread.Sleep(ClockPoll);
                continue;
            }
            lastLook = KroClockNow();
            // Held until the end of this pass, through the whole export. This keeps the job and
            // file list that TJob refers to in place.
            std::unique_lock lock(FJobLock);
            if (!FNewJob.load())
                continue;
            const int requestKey = FJob.RequestKey;
            try {
                FStatus.store(EXPORTER_THREAD_RUNNING);
                Log("ProcessExport");
                // A new TJob for each run, so names, types and inputs of one job cannot leak into
                // the next.
                TJob(*this, engine, FJob, *FFileList).Process();
                Log("Mark thread as success...");
            } catch (const std::exception &e) {
                // The service finishes the request in error with this.
                RecordFailure(requestKey, e.what());
                Log(std::string("Thread processing exception:") + e.what());
            }
            FStatus.store(EXPORTER_THREAD_WAITING);
            // Lowered while FJobLock is still held. After the release, a waiting ExportData could
            // raise the flag for a new job, and clearing it then would lose that job.
            FNewJob.store(false);
        }
        Log("Release Database after " + std::to_string(WholeSeconds(threadStart, Now())) + "s");
    }
    Log("Thread Finished: after " + std::to_string(WholeSeconds(threadStart, Now())) + "s");
    // Set last, when the engine and the access lock are already gone.
    FFinished.store(true);
}

} // namespace importexport
