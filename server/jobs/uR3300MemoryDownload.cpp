/*
 * Downloads one memory of one battery string from a controller, stores it, and on request deletes
 * it there and exports it. Download runs the steps in order: reset, checks, limits, inputs,
 * reading over a leased connection, storing, deleting, exporting. Readings gather in the worker's
 * total lists, and the database is written with them once the inputs have been read. Failure
 * travels in FDownloadFailed, or as an outcome already handed back by the worker, and CloseJob
 * turns that into done or retry. FInputFailed marks a partial result: it is stored, but the
 * controller keeps its memory.
 */
#include "server/jobs/uR3300MemoryDownload.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "KroShare/uVeltoConstants.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/topology/uR3300MBString.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadImpedance.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadMBVoltage.h"
#include "server/controllers/r3300/uCvDeviceInputDownloadStringVoltage.h"
#include "server/controllers/r3300/uCvDeviceInputMemoryDownload.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uCvR3kGetMemory.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/jobs/uDownloadExportFiles.h"
#include "server/jobs/uMemoryDownloadWorkerThread.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>

namespace server {

using namespace std::chrono;

namespace {

constexpr int Charge = 0, Discharge = 1, LongTerm = 2, Impedance = 3;
// Limits the tries for one input within a run. The job's own attempt count is separate and is kept
// by the worker.
constexpr int Tries = 3;
// The downloaded device types: string voltage, string current, ambient
// temperature, monoblock voltage, post temperature and ohmic value.
const std::set<int> DownloadedDeviceTypes{3, 4, 2, 1, 7, 5};

// Text that is not a number becomes -1, which is in no list of types here, so such an input is
// filtered out before the reading.
int DeviceTypeOf(const TDeviceInput &input)
{
    return StrToIntDef(input.GetDeviceType(), -1);
}

bool IsOhmicValueInput(const TDeviceInput &input)
{
    return dynamic_cast<const TDeviceInputImpedance *>(&input) != nullptr;
}

long long MillisecondsSince(steady_clock::time_point start)
{
    return duration_cast<milliseconds>(steady_clock::now() - start).count();
}

// The controller refuses downloads until 00:10:00 of its clock; times of
// day less than a millisecond apart count as equal.
bool InDownloadWindow(TDateTime clock)
{
    // The fraction of a date value is the time of day, so 45000.25 gives 0.25, or 21,600,000 ms.
    // Rounding to whole milliseconds removes floating-point noise near the limit of 600,000 ms;
    // exactly 00:10:00 is still refused.
    const double timeOfDay = clock.Value - std::floor(clock.Value);
    return std::llround(timeOfDay * MSecsPerDay) > 10 * 60 * 1000;
}

int Day(TDateTime time)
{
    // The whole part of a date value numbers the day, so 45000.1 and 45000.9 both give 45000. It
    // serves to compare days and drops the time.
    return static_cast<int>(std::floor(time.Value));
}

// Returns a reference into the argument, which must outlive its use. Any type without a case,
// including -1, gets the impedance settings.
const TMinAvgMax &StatisticsOf(const TServerParameters::TServiceDownloads &statistics, int deviceType)
{
    switch (deviceType) {
    case 3:
        return statistics.StrVoltage;
    case 4:
        return statistics.StrCurrent;
    case 2:
        return statistics.StrTemperature;
    case 1:
        return statistics.MBVoltage;
    case 7:
        return statistics.MBPostTemp;
    default:
        return statistics.MBImpedance;
    }
}

} // namespace

TR3300MemoryDownload::TR3300MemoryDownload(const TServerServices &services, TMemoryDownloadWorkerThread &worker)
    : FServices(services), FWorker(worker), FR3300ID(worker.Item().GetR3300ID()),
      FStringNumber(worker.Item().GetMonoblockStringIndex()), FDownloadType(worker.Item().GetDownloadType()),
      FStoredHeaders(std::make_unique<TDeviceInputDataHeaders>())
{
}

TR3300MemoryDownload::~TR3300MemoryDownload() = default;

// ---- the download ----

void TR3300MemoryDownload::DownloadR3300Item()
{
    // Declared outside the try so that both ways of closing the job still know how many inputs
    // there were.
    TDeviceInputs inputs;
    try {
        Download(inputs);
    } catch (...) {
        // Whatever the download had done is incomplete: it is retried.
        FDownloadFailed = true;
        // Closing comes before the rethrow, so the retry is counted and handed back first. The
        // worker then catches the exception and puts the job back to waiting with that raised
        // count.
        CloseJob(inputs.Count());
        throw;
    }
    CloseJob(inputs.Count());
}

void TR3300MemoryDownload::Init()
{
    FDownloadFailed = false;
    FMemoryIsEmpty = false;
    // The totals belong to the worker and not to this object, so they are emptied here before a
    // download adds to them. RemoveDuplicates and AddHeaderItems rely on seeing this run's records
    // alone.
    FWorker.TotalHeaders().Clear();
    FWorker.TotalDetails().Clear();
    FWorker.TotalSummaries().Clear();
    FImpLimitsTable.Clear();
    FStoredHeaders->Clear();
    FStored = false;
    FInputFailed = false;
    FWorker.SetProcessStart(Now());
    FTrigid = 0;
}

void TR3300MemoryDownload::Download(TDeviceInputs &inputs)
{
    Init();
    // Stopped by the server's stop: nothing read, the job is tried again.
    if (FWorker.Terminated()) {
        FDownloadFailed = true;
        return;
    }
    // A false result comes after the check has handed the job back, so FDownloadFailed stays unset
    // and CloseJob has no outcome left to give.
    if (!FWorker.CheckSiteComms()) {
        LogDetail("CheckSiteComms failed");
        return;
    }
    if (!MemoryReadyForDownload()) {
        LogDetail("Memory not ready for download");
        return;
    }
    // GetLimits has asked for the retry itself when it returns false.
    if (!GetLimits())
        return;
    PopulateDeviceInputs(inputs);
    LogDetail("There are:" + std::to_string(inputs.Count()) + " device inputs");
    GetMonitorMemories(inputs);
    // A job already handed back (a reader found a block still logging) is
    // read again by its retry, or left on the controller once removed:
    // nothing of this run is stored.
    if (FDownloadFailed || FWorker.OutcomeHandedBack())
        return;

    LogDetail("Saving monitor memories to database...");
    try {
        SaveMonitorMemories(inputs);
    } catch (const std::exception &e) {
        FWorker.LogMemoryDownloadEvent(std::string("Failed to save the downloaded memories: ") + e.what() +
                                           ". The memories stored are removed again.",
                                       ltError);
        // Undoes a partial save before the retry. The call catches its own exceptions, so the
        // failure flag below is set whether or not the removal worked.
        DeleteStoredData();
        FDownloadFailed = true;
        return;
    }
    LogDetail("Saving monitor memories to database complete");

    // Must be worked out before RaiseDownloadErrorEvent, which empties the list. FInputFailed is
    // needed beside the list because an input given up after its last retry sets the flag without
    // adding a line.
    const bool inputFailed = FInputFailed || !FWorker.DownloadErrorList().empty();
    if (!FWorker.DownloadErrorList().empty()) {
        std::string text;
        for (const std::string &line : FWorker.DownloadErrorList())
            text += line + "\r\n";
        LogDetail("Download errors:" + text);
        FWorker.RaiseDownloadErrorEvent();
    }
    // Comes after the save, so the controller is not told to delete data the database does not
    // hold yet.
    DeleteMemoryOnMonitor(inputFailed);
    // The flag is tested again because a failed delete on the controller sets it and takes the
    // stored records back; an export would then show data that is no longer stored.
    if (FWorker.Options().FileExportEnabled && !FDownloadFailed)
        Export(inputs);
    FWorker.Sleep(FWorker.Options().AfterStorePause);
}

void TR3300MemoryDownload::CloseJob(int inputCount)
{
    // A finished job has nothing to close. A job handed back for a retry passes this test, but the
    // worker ignores the outcomes set below.
    if (!FWorker.ItemSet())
        return;
    // An empty memory also counts as a failed download, so this case has to be tested first.
    // Reading it again would bring nothing, and the job ends as done instead of as a retry.
    if (FDownloadFailed && FMemoryIsEmpty) {
        LogDetail("Download was empty");
        FWorker.SetItemStateToComplete();
    } else if (FDownloadFailed) {
        LogDetail("Download Failed");
        FWorker.SetItemProgressState(0, inputCount);
        FWorker.SetItemStateToRetry("Failed to download R3300 Item");
    } else {
        LogDetail("Success: CapArchivesEmpty and DownloadComplete");
        FWorker.SetItemStateToComplete();
    }
}

// ---- checks ----

bool TR3300MemoryDownload::MemoryReadyForDownload()
{
    // These two types are read without a state check, so no start time is put on the job and no
    // trigger is looked up.
    if (FDownloadType == LongTerm || FDownloadType == Impedance)
        return true;
    const auto reason = [](const std::exception &e) {
        return std::string("Unable to retrieve battery monitor memory status.") + e.what();
    };
    try {
        if (FDownloadType == Discharge)
            FTrigid = FWorker.Item().GetMonoblockStringID();
        // Charge memories are recognised by start time. If the database already holds a charge
        // recording of this string with that start, the job is done without reading. The answer
        // goes into a local, and the member is filled by the second query below.
        if (FDownloadType == Charge) {
            TMemoryInfo info;
            TR3300Procedures::GetMemoryState(FWorker.Engine().Services(), FR3300ID, FStringNumber, FDownloadType,
                                             FTrigid, info);
            if (FWorker.Engine().Measurements().IsChargeORDischargeMemoryInDB(FR3300ID, FStringNumber,
                                                                              info.StartDateTime, HeaderModeCharge)) {
                FWorker.SetItemStateToComplete();
                return false;
            }
        }
        TR3300Procedures::GetMemoryState(FWorker.Engine().Services(), FR3300ID, FStringNumber, FDownloadType, FTrigid,
                                         FMemoryInfo);
        // Set before the state is judged, so that the copy handed back by any branch below already
        // carries the start time.
        FWorker.SetDownloadTimestamp(FMemoryInfo.StartDateTime);
        // Only a complete memory goes on to the download. One still logging may be complete later
        // and is retried; an armed one or one in an unexpected state ends the job.
        switch (FMemoryInfo.State) {
        case msComplete:
            FWorker.LogMemoryDownloadEvent(
                "Memory state is COMPLETE and ready to download. Trigger ID is " + std::to_string(FTrigid), ltDebug);
            return true;
        case msLogging:
            FWorker.SetItemStateToRetry("Memory state is logging.");
            return false;
        case msArmed:
            FWorker.LogMemoryDownloadEvent("Memory state is ARMED. Download item removed from Queue", ltVerbose);
            FWorker.SetItemStateToComplete();
            return false;
        case msInvalid:
        case msDeletePending:
        case msPaused:
        case msConfigError:
            FWorker.LogMemoryDownloadEvent(
                "Memory in an unexpected state " + std::to_string(static_cast<int>(FMemoryInfo.State)) + ".", ltError);
            FWorker.SetItemStateToComplete();
            return false;
        }
        return false;
    } catch (const EDeviceInputMemoryStateError &e) {
        // The specific handlers stand before the one for std::exception, which would otherwise
        // catch these errors too and lose the error line and the Retry test.
        FWorker.DownloadErrorList().push_back(ErrorLine("String:" + std::to_string(FStringNumber) + "; ", e.what()));
        FWorker.SetItemStateToRetry(reason(e));
    } catch (const ECvR3kGetMemory &e) {
        if (e.Retry())
            FWorker.SetItemStateToRetry(reason(e));
        else
            FWorker.DownloadErrorList().push_back(
                ErrorLine("String:" + std::to_string(FStringNumber) + "; ", e.what()));
    } catch (const std::exception &e) {
        FWorker.SetItemStateToRetry(reason(e));
    }
    return false;
}

bool TR3300MemoryDownload::GetLimits()
{
    try {
        // Loads just the limits that the readers of this type need; Reader passes them on later.
        // They are read before the inputs, so a controller that does not answer costs a retry and
        // no partial download.
        if (FDownloadType == Impedance) {
            TR3300Procedures::GetImpedanceTableLimits(FWorker.Engine().Services(), FR3300ID, FImpLimitsTable);
        } else {
            TR3300Procedures::GetMBLimitsTable(FWorker.Engine().Services(), FR3300ID, FMBLimitsTable);
            TR3300Procedures::GetStringVoltageLimits(FWorker.Engine().Services(), FR3300ID, FStringNumber,
                                                     FStringVoltageLimits);
        }
        return true;
    } catch (const std::exception &e) {
        FWorker.SetItemStateToRetry(std::string("Cannot retrieve monitor limits.") + e.what());
        return false;
    }
}

// ---- the inputs ----

void TR3300MemoryDownload::PopulateDeviceInputs(TDeviceInputs &inputs)
{
    TVeltoServerEngine &engine = FWorker.Engine();
    engine.DeviceInputs().GetAllDeviceInputsForMBString(FR3300ID, FStringNumber, inputs);
    // An empty answer means the string has no inputs stored yet. They are created from the
    // controller's configuration and queried again, so the list holds the stored records.
    if (inputs.IsEmpty()) {
        AddDeviceInputsForNewMBString();
        engine.DeviceInputs().GetAllDeviceInputsForMBString(FR3300ID, FStringNumber, inputs);
    }
    // Runs backwards because Delete shifts the later items down, and a forward loop would skip the
    // item after a deleted one.
    for (int i = inputs.Count() - 1; i >= 0; --i) {
        const auto &input = static_cast<const TDeviceInput &>(*inputs.GetItem(i));
        const bool ohmic = IsOhmicValueInput(input);
        // An impedance job keeps ohmic inputs alone and the other jobs keep none of them. In a
        // discharge job an impedance input of type 5 passes the set, but true differs from false
        // in the second test and it is removed.
        if (!DownloadedDeviceTypes.contains(DeviceTypeOf(input)) || ohmic != (FDownloadType == Impedance))
            inputs.Delete(i);
    }
    // The string current first: the other inputs' recordings are judged by
    // the string's state.
    for (int i = 0; i < inputs.Count(); ++i)
        if (dynamic_cast<const TDeviceInputCurrent *>(inputs.GetItem(i))) {
            inputs.Move(i, 0);
            // Stops after the first current input, since the move has changed the positions the
            // loop counts by.
            break;
        }
}

void TR3300MemoryDownload::AddDeviceInputsForNewMBString()
{
    TR3300MBStringList configured;
    TR3300Procedures::GetConfiguredStrings(FWorker.Engine().Services(), FR3300ID, configured);
    TR3300MBStringList strings;
    // Narrows the controller's whole configuration to this job's string, so that no inputs are
    // created for the other strings. If the number is not configured, the list passed on is empty.
    for (const TR3300MBString *string : configured.Records())
        if (string->GetNumber() == FStringNumber) {
            TItem &copy = *strings.Add();
            TItemUpdate bracket(copy, false);
            copy.Assign(*string);
        }
    FWorker.Engine().Connections().CreateDeviceInputs(FR3300ID, strings, true);
}

// ---- reading ----

void TR3300MemoryDownload::GetMonitorMemories(TDeviceInputs &inputs)
{
    try {
        // The lease covers the reading of all inputs and ends with the outer try block, before its
        // handler runs. The inner handler exists to write the log line.
        const TCvR3300ConnectionLease connection(FServices.R3300Pool(), FR3300ID);
        Log("Acquired connection for downloading memory", ltDebug);
        try {
            ReadInputs(inputs, *connection);
        } catch (...) {
            Log("Released connection for download memory", ltDebug);
            throw;
        }
        Log("Released connection for download memory", ltDebug);
    } catch (const std::exception &e) {
        Log(FR3300ID, std::string("Memory download exception: ") + e.what(), ltDebug);
        // The exception stops here and becomes a flag, so Download returns before storing
        // anything. It also returns before its own event step, which is why the error lines
        // collected so far are raised here.
        FDownloadFailed = true;
        if (!FWorker.DownloadErrorList().empty())
            FWorker.RaiseDownloadErrorEvent();
    }
}

void TR3300MemoryDownload::ReadInputs(TDeviceInputs &inputs, TCvModBConnection &connection)
{
    TDownloadTiming timing(FServices, FWorker.Options().Exports.LogFolder);
    // The controller's clock decides, not the server's. The same value is later compared with the
    // clock after the reading.
    const TDateTime started = TR3300Procedures::GetTime(FServices, FR3300ID);
    if (InDownloadWindow(started)) {
        // Stopped by the server's stop: no timing file either.
        if (!ReadInputsInWindow(inputs, connection, started, timing))
            return;
    } else {
        FWorker.LogMemoryDownloadEvent("Downloads not permitted when monitor time is between 12:00am-12:10am.",
                                       ltVerbose);
        // Counts as a failure, so CloseJob asks for a retry and the memory is tried again later.
        FDownloadFailed = true;
    }
    if (FWorker.LogMemories())
        timing.Save();
}

// False means the server is stopping and the caller should leave at once. Other failures are told
// through FDownloadFailed with a true result, so that the timing file is still written.
bool TR3300MemoryDownload::ReadInputsInWindow(TDeviceInputs &inputs, TCvModBConnection &connection,
                                              TDateTime started, TDownloadTiming &timing)
{
    const int count = inputs.Count();
    MemoryLog("Downloading memories for:" + std::to_string(count) + " device inputs");
    const auto reading = steady_clock::now();
    for (int i = 0; i < count; ++i) {
        // Stopped by the server's stop, or cut off: what was read is not
        // the whole memory.
        if (FWorker.Terminated()) {
            FDownloadFailed = true;
            return false;
        }
        if (!FServices.Controllers().IsCommsEnabled(FR3300ID)) {
            FDownloadFailed = true;
            break;
        }
        auto &input = static_cast<TDeviceInput &>(*inputs.GetItem(i));
        const TDateTime start = Now();
        // False ends the whole download. An input whose error was merely recorded returns true,
        // and the loop goes on to the next one.
        if (!DownLoadMemory(input, connection)) {
            FDownloadFailed = true;
            break;
        }
        // Counted after the input is finished: the third of 8 inputs reports 37.5, rounded up to
        // 38 percent.
        FWorker.SetItemProgressState(i + 1, count);
        timing.Add(input, i, count, start, Now());
    }
    if (FDownloadFailed)
        return true;
    MemoryLog("Downloading complete. (Duration=" +
                std::to_string(duration_cast<seconds>(steady_clock::now() - reading).count()) + "s)");
    // Compares whole days on the controller's clock. A start at 45000.99 and an end at 45001.02
    // give 45000 and 45001, so everything read is discarded and the job is retried.
    if (Day(TR3300Procedures::GetTime(FWorker.Engine().Services(), FR3300ID)) != Day(started)) {
        FWorker.LogMemoryDownloadEvent("Download cancelled because it has crossed midnight.", ltVerbose);
        FDownloadFailed = true;
    }
    return true;
}

std::unique_ptr<TCvDeviceInputMemoryDownload> TR3300MemoryDownload::Reader(TDeviceInput &input,
                                                                           TCvModBConnection &connection)
{
    const TCvMemoryDownloadClass *readerClass = TCvDeviceInputMemoryDownload::GetClass(input.ItemClass());
    // A class without a reader gives null, which DownLoadMemory logs and treats as the end of the
    // download.
    if (!readerClass)
        return nullptr;
    std::unique_ptr<TCvDeviceInputMemoryDownload> reader = readerClass->Create(
        FWorker.Engine().Services(), connection, TR3300Procedures::ModbusAddr(FWorker.Engine().Services(), FR3300ID));
    // The callback holds this object by pointer, so the reader must not outlive it; DownLoadMemory
    // keeps the reader as a local. Through it new records get keys from the worker's engine.
    reader->SetOnGetKeyEvent([this](TItemClass recordClass) { return FWorker.OnGetKeyEvent(recordClass); });
    reader->SetDeviceInput(input);
    if (dynamic_cast<TCvDeviceInputDownloadStringVoltage *>(reader.get()))
        reader->SetStringVoltageLimits(FStringVoltageLimits);
    // The limits must be set before the first read. A monoblock voltage reader takes both its own
    // limit table and the string's voltage limits.
    if (auto *mbVoltage = dynamic_cast<TCvDeviceInputDownloadMBVoltage *>(reader.get())) {
        mbVoltage->SetMBLimitTable(FMBLimitsTable);
        mbVoltage->SetStringVoltageLimits(FStringVoltageLimits);
    }
    if (auto *ohmic = dynamic_cast<TCvDeviceInputDownloadImpedance *>(reader.get()))
        ohmic->SetImpLimitsTable(FImpLimitsTable);
    return reader;
}

// Reads one input with up to three tries. True means the download may go on, even if this input
// failed and was only recorded; false stops it. The exception type decides between trying again,
// recording and stopping.
bool TR3300MemoryDownload::DownLoadMemory(TDeviceInput &input, TCvModBConnection &connection)
{
    // Reset for each input, so after the loop the flag speaks for the last input read.
    FMemoryIsEmpty = false;
    if (IsOhmicValueInput(input) != (FDownloadType == Impedance)) {
        FWorker.LogMemoryDownloadEvent("Download cancelled. Unexpected class type=" + input.ClassName(), ltError);
        return true;
    }
    const std::unique_ptr<TCvDeviceInputMemoryDownload> reader = Reader(input, connection);
    if (!reader) {
        FWorker.LogMemoryDownloadEvent("Download Class cannot be located for " + input.ClassName(), ltException);
        return false;
    }
    const std::string monoblock = "Monoblock " + std::to_string(input.GetMBNum());
    TDeviceInputDataHeaders headers;
    TDeviceInputDataDetails details;
    TDeviceInputSummarys summaries;
    // A try that broke off may have left records behind. Without emptying the lists, the next try
    // would add the same readings a second time.
    const auto emptyLists = [&] {
        headers.Clear();
        details.Clear();
        summaries.Clear();
    };
    bool result = false;
    int retry = 0;
    bool tryAgain = true;
    // Suppose each try fails with a general exception: retry goes 0, 1, 2, 3, with a pause before
    // the second and third try. The loop then ends with retry at 3 and result still false.
    while (tryAgain && retry < Tries) {
        tryAgain = false;
        if (retry > 0)
            FWorker.Sleep(FWorker.Options().InputRetryPause);
        const auto detail = [&](const std::exception &e) {
            LogInputDetail(input, retry, "-->Exception:" + ExceptionClassName(e) + "," + e.what());
        };
        try {
            ReadMemory(*reader, input, retry, headers, details, summaries);
            result = true;
        } catch (const EDeviceInputMemoryDownloadEmpty &e) {
            detail(e);
            FWorker.LogMemoryDownloadEvent("Memory Download terminated because the memory is empty", ltVerbose);
            // No further try and result stays false, so the remaining inputs are not read.
            // CloseJob sees this flag and finishes the job.
            FMemoryIsEmpty = true;
        } catch (const EDeviceInputMemoryDownloadTriggerLogging &e) {
            detail(e);
            // The first call hands the job back; the same call in later tries has no effect. Even
            // if a later try succeeds, Download sees the outcome handed back and stores nothing of
            // this run.
            FWorker.SetItemStateToRetry("Memory state is Logging - " + monoblock);
            ++retry;
            emptyLists();
            tryAgain = true;
        } catch (const EDeviceInputMemoryStateError &e) {
            detail(e);
            FInputFailed = true;
            FWorker.LogMemoryDownloadEvent(monoblock + " : " + e.what(), ltException);
            FWorker.DownloadErrorList().push_back(InputErrorLine(input, e.what()));
            // The input is given up but the download goes on. FInputFailed makes sure the memory
            // stays on the controller, which is then the only place holding this input's data.
            result = true;
        } catch (const ECvR3kGetMemory &e) {
            detail(e);
            if (!e.Retry()) {
                FInputFailed = true;
                LogInputDetail(input, retry, "---Not E.Retry");
                FWorker.LogMemoryDownloadEvent(monoblock + " : " + e.what(), ltException);
                FWorker.DownloadErrorList().push_back(InputErrorLine(input, e.what()));
                result = true;
            } else {
                LogInputDetail(input, retry, "---E.Retry");
                FWorker.LogMemoryDownloadEvent(
                    monoblock + " : " + e.what() + ". Retry count=" + std::to_string(retry), ltException);
                // The counter starts at 0, so 2 is the third try. The input is given up here and
                // the others are still read, whereas a general exception on the third try ends the
                // whole download.
                if (retry >= 2) {
                    FInputFailed = true;
                    result = true;
                } else {
                    ++retry;
                    emptyLists();
                    tryAgain = true;
                }
            }
        } catch (const std::exception &e) {
            detail(e);
            FWorker.LogMemoryDownloadEvent(std::string("Unable to download memory due to exception: ") + e.what(),
                                           ltException);
            ++retry;
            emptyLists();
            tryAgain = true;
        }
    }
    // The counter reaches 3 only when the last try failed and its lists were emptied, so there is
    // nothing to collect. The local lists end with this method, and their records are copied into
    // the worker's totals.
    if (retry < Tries) {
        AddHeaderItems(headers, FWorker.TotalHeaders());
        AddItems(details, FWorker.TotalDetails());
        AddItems(summaries, FWorker.TotalSummaries());
    }
    if (!result) {
        LogInputDetail(input, retry, "Download Failed!");
        FWorker.DownloadErrorList().push_back(InputErrorLine(input, "Overall Download Failed!"));
    }
    return result;
}

// Makes one try and lets exceptions pass to DownLoadMemory, which decides what they mean. Charge
// and discharge fill headers and samples; long-term and impedance fill summaries.
void TR3300MemoryDownload::ReadMemory(TCvDeviceInputMemoryDownload &reader, TDeviceInput &input, int retry,
                                      TDeviceInputDataHeaders &headers, TDeviceInputDataDetails &details,
                                      TDeviceInputSummarys &summaries)
{
    const auto started = steady_clock::now();
    // Taken from the state query in MemoryReadyForDownload and used by the charge and discharge
    // reads alone; the other two types skip that query.
    const TMemoryParams params{FMemoryInfo.Trigid, FMemoryInfo.Position, FMemoryInfo.StartDateTime};
    const TMinAvgMax &statistics = StatisticsOf(FWorker.Options().Statistics, DeviceTypeOf(input));
    const auto success = [&](const char *what) {
        LogInputDetail(input, retry,
                       std::string("<--Download ") + what + " Success(Duration:" +
                           std::to_string(MillisecondsSince(started)) + ")");
    };
    switch (FDownloadType) {
    case Charge:
        LogInputDetail(input, retry, "-->Start Charge Download");
        reader.GetChargeData(headers, details, params);
        success("Charge");
        return;
    case Discharge:
        LogInputDetail(input, retry, "-->Start Discharge Download");
        reader.GetDischargeData(headers, details, params, true);
        success("Discharge");
        return;
    case LongTerm:
        LogInputDetail(input, retry, "-->Start Summary Download");
        reader.GetSummaryData(summaries, statistics.Min, statistics.Avg, statistics.Max);
        // Reached only after the read succeeded, so a try that throws leaves the stored input as
        // it was.
        FWorker.Engine().DeviceInputs().SaveDeviceInput(input, false);
        RemoveDuplicates(input, summaries);
        success("summary");
        return;
    case Impedance:
        LogInputDetail(input, retry, "-->Start Impedance Download");
        reader.GetImpedanceData(summaries);
        FWorker.Engine().DeviceInputs().SaveDeviceInput(input, false);
        RemoveDuplicates(input, summaries);
        success("Impedance");
        return;
    default:
        throw Exception("Memory download type " + std::to_string(FDownloadType) + " is not an R3300 memory");
    }
}

// Drops the summaries of days this input already has in the database, so the stored ones stay and
// repeated downloads add only new days. With days 45000 to 45002 read and 45001 stored, the
// summaries of 45000 and 45002 remain.
void TR3300MemoryDownload::RemoveDuplicates(TDeviceInput &input, TDeviceInputSummarys &summaries)
{
    if (summaries.IsEmpty())
        return;
    // Needs at least one summary, hence the test above. The records are not assumed to be in time
    // order, so both ends of the range are searched for.
    TDateTime earliest = static_cast<const TDeviceInputSummary &>(*summaries.GetItem(0)).GetInputTime();
    TDateTime latest = earliest;
    for (const TDeviceInputSummary *summary : summaries.Records()) {
        earliest = std::min(earliest, summary->GetInputTime());
        latest = std::max(latest, summary->GetInputTime());
    }
    TIntegerList keys;
    // The range begins at midnight of the first day, because days are compared and not times: if
    // the earliest reading is at 45000.5, one stored at 45000.1 must still be found.
    FWorker.Engine().Measurements().GetDeviceInputSummaryIDs(input.GetDeviceInputID(), keys, StartOfTheDay(earliest),
                                                             latest);
    if (keys.Count() == 0)
        return;
    TDeviceInputSummarys stored;
    FWorker.Engine().Measurements().GetDeviceInputSummariesByID(keys, stored);
    std::set<int> storedDays;
    for (const TDeviceInputSummary *summary : stored.Records())
        storedDays.insert(Day(summary->GetInputTime()));
    // Backwards again, so that a deletion does not move items still to be tested.
    for (int i = summaries.Count() - 1; i >= 0; --i)
        if (storedDays.contains(Day(static_cast<const TDeviceInputSummary &>(*summaries.GetItem(i)).GetInputTime())))
            summaries.Delete(i);
}

void TR3300MemoryDownload::AddHeaderItems(const TDeviceInputDataHeaders &newHeaders, TDeviceInputDataHeaders &target)
{
    // Compares new headers with those already collected, by input, start, mode and both limits.
    // The throw comes before anything is copied and outside the retry loop of DownLoadMemory, so
    // it ends the reading and fails the download.
    for (const TDeviceInputDataHeader *header : newHeaders.Records())
        for (const TDeviceInputDataHeader *collected : target.Records())
            if (header->GetDeviceInputID() == collected->GetDeviceInputID() &&
                header->GetStartDate() == collected->GetStartDate() && header->GetMode() == collected->GetMode() &&
                header->GetHighLimit() == collected->GetHighLimit() &&
                header->GetLowLimit() == collected->GetLowLimit())
                throw Exception("A Duplicate header has been added for this session");
    AddItems(newHeaders, target);
}

void TR3300MemoryDownload::AddItems(const TItems &source, TItems &target)
{
    for (const std::unique_ptr<TItem> &record : source) {
        // Created with the record's own class, so a derived record such as a discharge summary
        // header keeps its type in the target list. The source list is left unchanged.
        TItem &copy = *target.Add(record->ItemClass());
        TItemUpdate bracket(copy, false);
        copy.Assign(*record);
    }
}

// ---- storing ----

void TR3300MemoryDownload::SaveMonitorMemories(TDeviceInputs &inputs)
{
    TVeltoServerEngine &engine = FWorker.Engine();
    // Set before the save starts. If the save throws halfway, DeleteStoredData must not take its
    // early exit and has to look for what was stored.
    FStored = true;
    if (FDownloadType == LongTerm || FDownloadType == Impedance) {
        // One bulk transaction: all or nothing.
        engine.Measurements().SaveSummaryData(FWorker.TotalSummaries());
        return;
    }
    if (FDownloadType == Discharge) {
        // A failure in the calculated summary is only logged, because the recordings themselves
        // were read and are still worth storing. It runs before the save so that the stored header
        // contains the result.
        try {
            FWorker.CalculateFalwickData(FWorker.TotalHeaders(), FWorker.TotalDetails(), inputs);
        } catch (const std::exception &e) {
            Log(std::string("[Memories]CalculateFalwickData Exception:") + e.what(), ltDebug);
        }
        if (FWorker.LogMemories())
            Log("[Memories][R3300]Saving " + std::to_string(FWorker.TotalHeaders().Count()) + " Headers and " +
                    std::to_string(FWorker.TotalDetails().Count()) + "Details.",
                ltDebug);
    }
    // The readers gave every header its key.
    FWorker.SaveRecordings(FWorker.TotalHeaders(), FWorker.TotalDetails());
    // Filled only after SaveRecordings returned. If it threw, this list is still empty and
    // DeleteStoredData has no headers to remove, since SaveRecordings has already tried to take
    // its samples back.
    for (const TDeviceInputDataHeader *header : FWorker.TotalHeaders().Records()) {
        TItem &stored = *FStoredHeaders->Add(header->ItemClass());
        TItemUpdate bracket(stored, false);
        stored.Assign(*header);
    }
}

bool TR3300MemoryDownload::DeleteStoredData()
{
    // Nothing was saved in this run, so there is nothing to undo and the answer is true.
    if (!FStored)
        return true;
    try {
        // Summaries are looked up by comparing them with the totals, while recordings are found
        // through the copied headers.
        if (FDownloadType == LongTerm || FDownloadType == Impedance)
            FWorker.DeleteStoredSummaries(FWorker.TotalSummaries());
        else
            FWorker.DeleteStoredRecordings(*FStoredHeaders);
        return true;
    } catch (const std::exception &e) {
        FWorker.LogMemoryDownloadEvent(std::string("The memories stored could not be removed again: ") + e.what(),
                                       ltError);
        return false;
    }
}

void TR3300MemoryDownload::DeleteMemoryOnMonitor(bool inputFailed)
{
    const std::string site = std::to_string(FR3300ID) + " string:" + std::to_string(FStringNumber) +
                             " type:" + std::to_string(FDownloadType);
    // Two consents are needed: the server's setting and the delete flag decoded from the job's
    // priority. If either is missing the memory stays and the download still counts as a success.
    if (!FWorker.Options().DeleteMemories || !DecodeDelete(FWorker.Item().GetPriority())) {
        if (FWorker.LogMemories())
            Log("[Memories][Keep]Memories will not be deleted for site:" + site, ltDebug);
        return;
    }
    // The inputs that failed have their data on the controller only.
    if (inputFailed) {
        FWorker.LogMemoryDownloadEvent(
            "Memory kept on the monitor: some inputs could not be downloaded and are in the download error event.",
            ltVerbose);
        return;
    }
    Log("[Memories][Delete]Delete memories for site:" + site, ltDebug);
    if (TR3300Procedures::DeleteMemory(FWorker.Engine().Services(), FR3300ID, FDownloadType, FStringNumber, FTrigid))
        return;
    FWorker.LogMemoryDownloadEvent("Delete memory command to monitor failed.", ltError);
    // The whole download is undone and retried. If a charge recording stayed stored, the retry
    // would find it by its start time, finish the job at once and not send the delete command
    // again.
    FDownloadFailed = true;
    DeleteStoredData();
}

void TR3300MemoryDownload::Export(const TDeviceInputs &inputs)
{
    // An export failure is only logged. The data is already stored and may be gone from the
    // controller, so it must not turn the job into a retry.
    try {
        TDownloadExportFiles files = FWorker.ExportFiles();
        if (FDownloadType == Charge || FDownloadType == Discharge)
            files.ExportEvent(FR3300ID, FStringNumber, FWorker.TotalDetails(), FWorker.TotalHeaders(), inputs,
                              FDownloadType);
        else
            files.ExportSummaries(FR3300ID, FStringNumber, FWorker.TotalSummaries(), inputs, FDownloadType);
        files.WriteLogFile(FR3300ID, FStringNumber, FDownloadType);
    } catch (const std::exception &) {
        Log("[Memories][Export]Failed to add download for export. Site:" + std::to_string(FR3300ID) +
                " string:" + std::to_string(FStringNumber) + " type:" + std::to_string(FDownloadType),
            ltDebug);
    }
}

// ---- log lines ----

std::string TR3300MemoryDownload::ErrorLine(const std::string &location, const std::string &text) const
{
    // Monitor 7 with the location "String:2" gives a line that starts with "Monitor:7; Mode:",
    // goes on with the mode's name and ends with "memory; String:2 : " and the text.
    return "Monitor:" + std::to_string(FR3300ID) + "; Mode:" + MemoryDownloadModeAsString(FDownloadType) +
           " memory; " + location + " : " + text;
}

std::string TR3300MemoryDownload::InputErrorLine(const TDeviceInput &input, const std::string &text) const
{
    std::string location;
    // Types 2 to 4 are measured for the whole string, so no monoblock is named. Type 1 on string
    // 2, monoblock 14 gives "String:2; MB:14; ", and an unknown type leaves the location empty.
    switch (DeviceTypeOf(input)) {
    case 2:
    case 3:
    case 4:
        location = "String:" + std::to_string(FStringNumber);
        break;
    case 1:
    case 5:
    case 6:
    case 7:
        location = "String:" + std::to_string(FStringNumber) + "; MB:" + std::to_string(input.GetMBNum()) + "; ";
        break;
    default:
        break;
    }
    return ErrorLine(location, text);
}

void TR3300MemoryDownload::LogDetail(const std::string &text)
{
    // The job test is needed because the line reads the job item. Once the job is done these lines
    // stop, while MemoryLog and LogInputDetail do not use the item and go on.
    if (!FWorker.LogMemories() || !FWorker.ItemSet())
        return;
    const TCvMemoryDownloadQueueItem &job = FWorker.Item();
    Log("[Memories][DownloadR3300Item][R3300ID:" + std::to_string(FR3300ID) + "][Type:" +
            std::to_string(FDownloadType) + "][ID:" + std::to_string(job.GetMonoblockStringID()) + "][Attempt:" +
            std::to_string(job.GetAttempt()) + "]" + text,
        ltDebug);
}

void TR3300MemoryDownload::MemoryLog(const std::string &text)
{
    if (FWorker.LogMemories())
        Log("[Memories][uCvJobManager]" + text + " for R3300ID:" + std::to_string(FR3300ID), ltDebug);
}

void TR3300MemoryDownload::LogInputDetail(const TDeviceInput &input, int retry, const std::string &text)
{
    if (!FWorker.LogMemories())
        return;
    // The attempt shown counts from 0, so the third and last try of an input appears as 2/3.
    Log("[Download][R3300ID:" + std::to_string(input.GetR3300ID()) + "][Attempt:" + std::to_string(retry) + "/" +
            std::to_string(Tries) + "][DI:" + input.ClassName() + "," + std::to_string(input.GetDeviceInputID()) +
            "," + input.GetDeviceType() + "]=" + text,
        ltDebug);
}

} // namespace server
