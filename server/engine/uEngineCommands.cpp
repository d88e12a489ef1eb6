// Engine operations that decide which controller memories to download and
// hand the jobs to the job manager, queue checks and notification changes on
// the common action queue, find the memories not yet stored and delete
// memories on an R3300.

#include "server/engine/uEngineCommands.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uLogIdentifier.h"
#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "model/measurements/uR3302TriggeredMemoryInfo.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uR3300MBString.h"
#include "server/actions/uCvActionParams.h"
#include "server/actions/uCvActionQueue.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <string>

namespace server {

namespace {

// These two are compared with the registry's GetMonitorType. A controller with any other type
// falls into the default branches of this code, which do nothing or answer false.
constexpr int R3300Model = 1;
constexpr int R3302Model = 2;

// Download types of a job.
constexpr int ChargeDownload = 0;
// Besides marking jobs, this number is passed to GetMemoryState to read the state of a discharge
// memory. ChargeDownload, LongTermDownload and OhmicValueDownload likewise go to DeleteMemory, so
// none of them can be renumbered for the jobs alone.
constexpr int DischargeDownload = 1;
constexpr int LongTermDownload = 2;
constexpr int OhmicValueDownload = 3;
constexpr int LimitsDownload = 4;
constexpr int MappingDownload = 5;

// Job priorities: mapping and limits go ahead of the memories.
constexpr int NormalPriority = 0;
constexpr int LimitsPriority = 2;
constexpr int MappingPriority = 3;

// A string number that stands for the whole controller, and a controller
// key that stands for every controller.
constexpr int AllStrings = -2;
// Equal to AllStrings in value but used for another argument: this one is compared with a
// controller key, AllStrings with a string number.
constexpr int AllControllers = -2;

bool Listed(const TIntegerList &types, int type)
{
    return types.IndexOf(type) >= 0;
}

// Whether the registry lets download jobs be made for the controller.
bool MayDownload(const TServerServices &services, int r3300Id)
{
    // Both conditions are needed: communication switched on, and no configuration update in
    // progress. When either fails, the download methods return without a job and without an error.
    TCvR3300Mgr &registry = services.Controllers();
    return registry.IsCommsEnabled(r3300Id) && !registry.IsConfigUpdating(r3300Id);
}

// The numbers of the controller's strings in the device-input store.
TIntegerList StoredStrings(const TServerServices &services, int r3300Id)
{
    TIntegerList strings;
    // The store's call fills two lists; only the string numbers are used here.
    TIntegerList blockRanges;
    services.DeviceInputs().GetStringsAndMonoblockForSite(r3300Id, strings, blockRanges);
    return strings;
}

// Meant for the results that ForceSiteMemoryCheck treats as failures. Added and Duplicate are
// successes there and never get this far, so the default text is only a fallback.
std::string QueueFailureText(TQueueResult result)
{
    switch (result) {
    case TQueueResult::Refused:
        return "The action refused its data";
    case TQueueResult::ShuttingDown:
        return "The action queue is shutting down";
    case TQueueResult::Unknown:
        return "The action is not known";
    case TQueueResult::NoQueue:
        return "There is no action queue";
    default:
        return "";
    }
}

} // namespace

// ---- download requests ----

void TEngineCommands::ForceSiteMemoryDownload(int r3300Id, int stringNumber, const TIntegerList &types,
                                                 bool deleteMemories)
{
    // Each model has its own set of jobs. For a controller of any other type nothing is queued and
    // the caller gets no sign of it.
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        ForceSiteMemoryDownloadForR3300(r3300Id, stringNumber, types, deleteMemories);
        break;
    case R3302Model:
        ForceSiteMemoryDownloadForR3302(r3300Id, stringNumber, types, deleteMemories);
        break;
    default:
        break;
    }
}

// Mapping, limits, long-term and ohmic jobs are queued straight from the request, with an empty
// timestamp and trigger id 0. Charge and discharge jobs need the start of a particular memory, so
// the controller is asked for it first, and they come last.
void TEngineCommands::ForceSiteMemoryDownloadForR3300(int r3300Id, int stringNumber, const TIntegerList &types,
                                                         bool deleteMemories)
{
    if (!MayDownload(FServices, r3300Id))
        return;
    TCvJobManager &jobs = FServices.Jobs();
    // Holds the parts of a job that are the same throughout the request: controller, string and
    // the delete flag. It captures by reference and is used only while this method runs.
    const auto queue = [&](int type, TDateTime timestamp, int triggerId, int priority) {
        jobs.NewDownloadItem(r3300Id, stringNumber, type, timestamp, deleteMemories, triggerId, priority);
    };
    if (Listed(types, MappingDownload))
        queue(MappingDownload, TDateTime(), 0, MappingPriority);
    if (Listed(types, LimitsDownload))
        queue(LimitsDownload, TDateTime(), 0, LimitsPriority);
    if (Listed(types, LongTermDownload))
        queue(LongTermDownload, TDateTime(), 0, NormalPriority);
    // An ohmic job is made only when the device-input records say the site measures impedance;
    // otherwise the requested type is passed over.
    if (Listed(types, OhmicValueDownload) && FEngine.DeviceInputs().GetSiteImpedance(r3300Id))
        queue(OhmicValueDownload, TDateTime(), 0, NormalPriority);
    // Each job carries the start of the memory it names; a memory whose
    // state cannot be read gets no job.
    const auto startOf = [&](int triggerId, const char *kind, TDateTime &start) {
        try {
            TMemoryInfo info;
            TR3300Procedures::GetMemoryState(FServices, r3300Id, stringNumber, DischargeDownload, triggerId, info);
            start = info.StartDateTime;
            return true;
        } catch (const std::exception &e) {
            KroLog("[ForceSiteMemoryDownloadForR3300]Invalid Memory State:" + std::string(e.what()) + kind +
                       std::to_string(triggerId),
                   kltNormal);
            // False skips only this memory. The loop over the discharge ids below goes on with the
            // next one.
            return false;
        }
    };
    // One variable serves all memories. It is safe to read only after startOf has answered true,
    // which is why each queue call stands behind that test.
    TDateTime start;
    if (Listed(types, ChargeDownload) && startOf(0, " for Change ID:", start))
        queue(ChargeDownload, start, 0, NormalPriority);
    if (Listed(types, DischargeDownload)) {
        TIntegerList triggerIds;
        // The ids are those of complete discharge memories that the database lacks. The list may
        // contain 0, which stands for the current memory, and that 0 goes into the job as its
        // trigger id.
        GetR3300UndownloadedDischargeTriggerIds(r3300Id, stringNumber, triggerIds);
        for (int i = 0; i < triggerIds.Count(); ++i)
            if (startOf(triggerIds.Get(i), " for Discharge ID:", start))
                queue(DischargeDownload, start, triggerIds.Get(i), NormalPriority);
    }
}

// Handles limits, long-term, charge and discharge only. Mapping and ohmic requests have no branch
// here, so they produce no job for this model.
void TEngineCommands::ForceSiteMemoryDownloadForR3302(int r3300Id, int stringNumber, const TIntegerList &types,
                                                         bool deleteMemories)
{
    if (!MayDownload(FServices, r3300Id))
        return;
    TCvJobManager &jobs = FServices.Jobs();
    // One job for the whole controller, whatever string was asked for; the long-term job below
    // keeps the caller's string number.
    if (Listed(types, LimitsDownload))
        jobs.NewDownloadItem(r3300Id, AllStrings, LimitsDownload, TDateTime(), deleteMemories, 0, LimitsPriority);
    if (Listed(types, LongTermDownload))
        jobs.NewDownloadItem(r3300Id, stringNumber, LongTermDownload, TDateTime(), deleteMemories, 0,
                             NormalPriority);
    // Worked out before the controller is contacted: without a request for either kind, its list
    // of triggered memories is not needed and not fetched.
    const bool charges = Listed(types, ChargeDownload);
    const bool discharges = Listed(types, DischargeDownload);
    if (!charges && !discharges)
        return;
    TR3302TriggeredMemoryInfoes memories;
    GetR3302UndownloadedTriggerIds(r3300Id, stringNumber, memories);
    for (const TR3302TriggeredMemoryInfo *memory : memories.Records()) {
        const std::string &mode = memory->GetMode();
        // Yields the download type only when the memory's mode was also asked for. If just
        // discharges are wanted, a "D" memory gives 1 and a "C" memory fails both tests and gives
        // -1, as does a memory of any other mode.
        const int type = mode == "C" && charges ? ChargeDownload : mode == "D" && discharges ? DischargeDownload : -1;
        if (type < 0)
            continue;
        // On the log's own string, which is the one asked for unless all were.
        jobs.NewDownloadItem(r3300Id, memory->GetStringIndex(), type, LogIdentifierToDateTime(memory->GetTriggerID()),
                             deleteMemories, memory->GetTriggerID(), NormalPriority);
    }
}

void TEngineCommands::ForceSiteMemoryDownloadForConnectionStrings(int r3300Id, int stringNumber)
{
    // Asks for the mapping alone and never for deletion. Only the R3300 branch knows that type, so
    // the call has no effect on an R3302.
    TIntegerList types;
    types.Add(MappingDownload);
    ForceSiteMemoryDownload(r3300Id, stringNumber, types, false);
}

void TEngineCommands::ForceSiteMemoryDownloadForAllStrings(int r3300Id, const TIntegerList &types,
                                                              bool deleteMemories)
{
    // The numbers come from the controller itself, not from the device-input store that
    // StoredStrings reads, so strings the server has no inputs for are included.
    TIntegerList strings;
    GetStringNumbersFromMonitor(r3300Id, strings);
    for (int i = 0; i < strings.Count(); ++i)
        ForceSiteMemoryDownload(r3300Id, strings.Get(i), types, deleteMemories);
}

void TEngineCommands::GetStringNumbersFromMonitor(int r3300Id, TIntegerList &stringNumbers)
{
    // Adds to the caller's list without emptying it, so a caller that wants only this controller's
    // strings passes a fresh list. For an unknown type the list stays as it was.
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model: {
        TR3300MBStringList strings;
        TR3300Procedures::GetConfiguredStrings(FServices, r3300Id, strings);
        for (const TR3300MBString *string : strings.Records())
            if (string->GetEnabled())
                stringNumbers.Add(string->GetNumber());
        break;
    }
    case R3302Model:
        TR3302Procedures::GetStringNumbers(FServices, r3300Id, stringNumbers);
        break;
    default:
        break;
    }
}

void TEngineCommands::ForceSiteMemoryDownloadForAllR3300sAllStrings(const TIntegerList &types,
                                                                       bool deleteMemories)
{
    // The keys are copied first so that the registry's list object, confined to the inner block,
    // is gone before the long work with the controllers starts.
    TIntegerList controllers;
    {
        const TCvR3300List list(FServices.Controllers());
        for (const TCvR3300 *r3300 : list->Records())
            controllers.Add(r3300->GetR3300ID());
    }
    for (int i = 0; i < controllers.Count(); ++i) {
        // The try block is inside the loop, so a controller that fails is logged under its own key
        // and the remaining ones still get their turn.
        try {
            ForceSiteMemoryDownloadForAllStrings(controllers.Get(i), types, deleteMemories);
        } catch (const std::exception &e) {
            Log(controllers.Get(i), "[ForceSiteMemoryDownloadForAllR3300sAllStrings]" + std::string(e.what()),
                ltException);
        }
    }
}

void TEngineCommands::ForceSiteMemoryCheck(int r3300Id, int stringNumber, const TIntegerList &types,
                                              bool deleteMemories)
{
    // Only puts a request on the common queue; no memory is chosen and no controller is contacted
    // here. The queue carries its data as text, so the whole request is packed into one string.
    const std::string data = EncodeActnStartMemoryDownloads(r3300Id, stringNumber, types, deleteMemories);
    if (FServices.Settings().Log.LogMemories)
        KroLog("[MemoryDownload]Add memory download job to queue. R3300ID:" + std::to_string(r3300Id) +
                   " String:" + std::to_string(stringNumber) + " Types:" + types.GetCommaDelimited() +
                   (deleteMemories ? " Delete Memories:true Encoded:" : " Delete Memories:false Encoded:") + data,
               kltDebug);
    // The operator is told that downloads were asked for: a request that
    // is not queued must reach the caller.
    std::string failure;
    try {
        // The jobs are stored by the job manager later: a database that
        // cannot be reached now is the caller's answer.
        { TOODBTransaction reachable(FOODB); }
        const TQueueResult result = TryAddActionToCommonQueue("ACTION_START_DOWNLOADS", false, data);
        // A duplicate means that the same request is already waiting, so the caller gets what was
        // asked for and no error is raised.
        if (result == TQueueResult::Added || result == TQueueResult::Duplicate)
            return;
        failure = QueueFailureText(result);
    } catch (const std::exception &e) {
        failure = e.what();
    }
    // Both ways of failing, a refusal by the queue and an exception, meet here with their text in
    // one variable. The operator's message and the log line are therefore the same.
    const std::string message =
        "[MemoryDownload]Failed to add memory download jobs for site:" + std::to_string(r3300Id) + ". " + failure;
    KroLog(message, kltError);
    throw EVeltoServerEngine(message);
}

void TEngineCommands::ForceAllSitesMemoryCheck()
{
    KroLog("TVeltoServerEngine.ForceAllSitesMemoryCheck is not supported", kltNormal);
}

// ---- checks and actions ----

void TEngineCommands::ForceSiteStatusCheck(int r3300Id)
{
    // The records are read into this list first, and the transaction has ended before the first
    // job is created. Jobs are then made from the copies in memory.
    TCvR3300s controllers;
    {
        TOODBTransaction transaction(FOODB);
        // The value -2 reads every controller, any other value just the one with that key. An
        // unknown key leaves the list empty: the log shows a count of 0 and no job follows.
        if (r3300Id == AllControllers)
            FOODB.GetR3300s(controllers, false);
        else if (FOODB.KeyExists(&TCvR3300::StaticClass(), r3300Id))
            FOODB.GetR3300(r3300Id, controllers);
    }
    KroLog("TVeltoServerEngine.ForceSiteStatusCheck retrieved R3300s count=" + std::to_string(controllers.Count()),
           kltVerbose);
    TCvJobManager &jobs = FServices.Jobs();
    // Only the R3300 model gets a status job. The count logged above includes controllers of other
    // types, so it can be higher than the number of jobs.
    for (const TCvR3300 *r3300 : controllers.Records())
        if (r3300->GetMonitorType() == R3300Model)
            jobs.NewStatusItem(r3300->GetR3300ID());
}

void TEngineCommands::ForceCommsCheck(int r3300Id)
{
    AddActionToCommonQueue("ACTION_CHECK_CONNECTIONS", false, std::to_string(r3300Id));
}

void TEngineCommands::AddDisableNotificationsJob(int r3300Id)
{
    AddActionToCommonQueue("ACTION_DISABLE_MONITOR_NOTIFICATION", false, EncodeActnGetEventsParams(r3300Id, false));
}

void TEngineCommands::DisableMonitorNotification(int r3300Id)
{
    try {
        // The configuration is written back as a whole, so it has to be read first: only Alarm
        // changes and the other values return as they were.
        TNotificationCfg config = TR3300Procedures::GetNofiticationConfig(FServices, r3300Id);
        config.Alarm = false;
        TR3300Procedures::SetNofiticationConfig(FServices, r3300Id, config);
        // Comes after the new values are set, so that what is saved includes the change. An
        // exception in any of the three steps skips the rest and is logged for this controller,
        // not raised.
        TR3300Procedures::SaveR3300Cfg(FServices, r3300Id);
        Log(r3300Id, "Disabled notification on monitor.", ltNormal);
    } catch (const std::exception &e) {
        Log(r3300Id, "Unable to disable monitor notification. " + std::string(e.what()), ltError);
    }
}

// Walks through the strings known to the device-input records and deletes charge and long-term
// memories, plus ohmic values where the site measures them. Three strings with ohmic values make
// nine calls. With no strings nothing is tried and the answer is true.
bool TEngineCommands::DeleteSiteMemories(int r3300Id)
{
    TIntegerList strings;
    FEngine.DeviceInputs().GetNumOfStrings(r3300Id, strings);
    const bool ohmicValues = FEngine.DeviceInputs().GetSiteImpedance(r3300Id);
    // Every deletion is tried: each logs its own failure and answers false.
    bool deleted = true;
    const auto remove = [&](int type, int stringNumber) {
        // The call must stay on the left of &&. The other way round, the first failure would make
        // the expression stop early and every later deletion would be left out. Once false, the
        // result stays false.
        deleted = TR3300Procedures::DeleteMemory(FServices, r3300Id, type, stringNumber, 0) && deleted;
    };
    for (int i = 0; i < strings.Count(); ++i) {
        remove(ChargeDownload, strings.Get(i));
        remove(LongTermDownload, strings.Get(i));
        if (ohmicValues)
            remove(OhmicValueDownload, strings.Get(i));
    }
    return deleted;
}

// ---- memories not yet stored ----

bool TEngineCommands::MonitorHasDischargeMemories(int r3300Id)
{
    // Despite the general wording, this means discharge memories the database does not hold yet.
    // An unknown controller type answers false.
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        return R3300HasDischargeMemories(r3300Id);
    case R3302Model:
        return R3302HasDischargeMemories(r3300Id);
    default:
        return false;
    }
}

bool TEngineCommands::R3300HasDischargeMemories(int r3300Id)
{
    // The strings are taken from the device-input store here, so a string without stored inputs is
    // not looked at.
    const TIntegerList strings = StoredStrings(FServices, r3300Id);
    for (int i = 0; i < strings.Count(); ++i) {
        TIntegerList triggerIds;
        GetR3300UndownloadedDischargeTriggerIds(r3300Id, strings.Get(i), triggerIds);
        // One memory is enough for the answer, so the remaining strings are not asked for; each of
        // them would cost more queries to the controller.
        if (triggerIds.Count() > 0)
            return true;
    }
    return false;
}

bool TEngineCommands::R3302HasDischargeMemories(int r3300Id)
{
    const TIntegerList strings = StoredStrings(FServices, r3300Id);
    for (int i = 0; i < strings.Count(); ++i) {
        // Made anew for each string, because the call below adds to the list it is given.
        TR3302TriggeredMemoryInfoes memories;
        GetR3302UndownloadedTriggerIds(r3300Id, strings.Get(i), memories);
        for (const TR3302TriggeredMemoryInfo *memory : memories.Records())
            if (memory->GetMode() == "D")
                return true;
    }
    return false;
}

void TEngineCommands::GetR3300UndownloadedDischargeTriggerIds(int r3300Id, int stringNumber, TIntegerList &ids)
{
    // The newest id stands for the current memory, which the controller
    // reads under id 0.
    TIntegerList triggerIds;
    TR3300Procedures::GetCapacityMemoryTrigIDs(FServices, r3300Id, stringNumber, triggerIds, false);
    // Relies on the controller listing its newest id last. The ids 4, 5 and 6 become 4, 5 and 0,
    // and 0 is also what the caller receives for that memory. An empty list is left alone, since
    // there is no last entry to replace.
    if (triggerIds.Count() > 0)
        triggerIds.Put(triggerIds.Count() - 1, 0);
    for (int i = 0; i < triggerIds.Count(); ++i) {
        TMemoryInfo info;
        TR3300Procedures::GetMemoryState(FServices, r3300Id, stringNumber, DischargeDownload, triggerIds.Get(i), info);
        // A memory still being recorded is passed over and can be found by a later call. The
        // database is searched by string, start time and "D" and not by trigger id, since id 0
        // names whichever memory is current. The cheap state test comes first and saves the search
        // for incomplete memories.
        if (info.State == msComplete &&
            !FEngine.Measurements().IsChargeORDischargeMemoryInDB(r3300Id, stringNumber, info.StartDateTime, "D"))
            ids.Add(triggerIds.Get(i));
    }
}

void TEngineCommands::GetR3302UndownloadedTriggerIds(int r3300Id, int stringNumber,
                                                        TR3302TriggeredMemoryInfoes &memories)
{
    TR3302TriggeredMemoryInfoes listed;
    // The controller gives one list for all its strings; the choice by string number is made in
    // the loop below.
    TR3302Procedures::GetTriggeredIds(FServices, r3300Id, listed);
    // A stored log's header belongs to the string-voltage input of the log's
    // own string, also when every string is asked for.
    const auto stringInput = [&services = FServices, r3300Id](int string) {
        TDeviceInputs inputs;
        services.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, string, {StringVoltageType}, inputs);
        // Answers the key of the first string-voltage input, or -1 when the string has none in the
        // store.
        return inputs.IsEmpty() ? -1 : inputs.GetItem(0)->GetPrimaryKey();
    };
    const bool logging = FServices.Settings().Log.LogSocket;
    for (const TR3302TriggeredMemoryInfo *memory : listed.Records()) {
        // Started for each listed memory and completed with what was decided about it. A memory of
        // a string nobody asked for keeps just the part up to the bar, which shows in the log that
        // it was seen and skipped.
        std::string line = "[R3302Download][GetR3302UndownloadedTriggerIds]Timestamp:" +
                           DateTimeToStr(LogIdentifierToDateTime(memory->GetTriggerID())) +
                           ", TriggerId:" + std::to_string(memory->GetTriggerID()) +
                           ", StringIndex:" + std::to_string(memory->GetStringIndex()) + ", Mode:" +
                           memory->GetMode() + "|";
        if (stringNumber == AllStrings || memory->GetStringIndex() == stringNumber) {
            // Tested before the database search: a memory the controller is still writing is not
            // offered for download, whether or not a header exists.
            if (memory->GetIsBeingWritten()) {
                line += "Is Being Written";
            } else if (FEngine.Measurements().HeaderExists(stringInput(memory->GetStringIndex()),
                                                           memory->GetTriggerID(), memory->GetStringIndex(),
                                                           memory->GetMode())) {
                line += "Header Already Exists";
            } else {
                // A copy is needed because the listed records belong to the local list, which is
                // destroyed when this method returns.
                TItem *copy = memories.Add();
                copy->Assign(*memory);
                copy->EndUpdate();
                line += "Added Info";
            }
        }
        if (logging)
            KroLog(line, kltDebug);
    }
}

void TEngineCommands::GetR3302UndownloadedSummaryIds(int r3300Id, int stringNumber,
                                                        TR3302DownloadSummaryInfoes &summaries)
{
    TR3302DownloadSummaryInfoes listed;
    TR3302Procedures::GetSummaryTimestamps(FServices, r3300Id, listed);
    const std::string prefix = "[R3302Download][TVeltoServerEngine.GetR3302UndownloadedSummaryIds]";
    const bool logging = FServices.Settings().Log.LogMemories;
    for (const TR3302DownloadSummaryInfo *entry : listed.Records()) {
        // Entries of other strings are dropped before anything is logged, unlike in
        // GetR3302UndownloadedTriggerIds, where each listed memory can get a line.
        if (stringNumber != AllStrings && entry->GetStringNumber() != stringNumber)
            continue;
        if (logging)
            KroLog(prefix + "InfoID:" + std::to_string(entry->GetPrimaryKey()) +
                       ", StringNumber:" + std::to_string(entry->GetStringNumber()) +
                       ", Timestamp:" + std::to_string(entry->GetTimestamp()) + " (" +
                       DateTimeToStr(LogIdentifierToDateTime(entry->GetTimestamp())) + ")",
                   kltDebug);
        // A summary counts as stored when controller, string and timestamp all match. Only those
        // without a match go on to the caller's list.
        if (FEngine.Measurements().SummaryExists(r3300Id, entry->GetStringNumber(), entry->GetTimestamp()))
            continue;
        if (logging)
            KroLog(prefix + "---Not in database. ", kltDebug);
        TR3302DownloadSummaryInfo *summary = summaries.Add();
        summary->SetMonitorId(r3300Id);
        summary->SetStringNumber(stringNumber);
        summary->SetTimestamp(entry->GetTimestamp());
        summary->EndUpdate();
    }
}

void TEngineCommands::GetR3302MemoriesList(const TConnectionInfoSocket &settings,
                                              TR3302TriggeredMemoryInfoes &memories)
{
    // Uses the connection settings passed in and the key 0, not a controller's stored record. The
    // link settings still come from the server's parameters. The object is local, so the
    // connection lasts no longer than this call.
    TR3302Connection connection(FServices, 0, settings, R3302LinkSettingsFromServerParameters(FServices.Settings()));
    TR3302TriggeredMemoryInfoes listed;
    TR3302Procedures::GetTriggerIdsUsingConnection(connection, listed);
    // Hands over every memory the controller lists, including those being written and those
    // already in the database; no filter is applied as in GetR3302UndownloadedTriggerIds.
    for (const TR3302TriggeredMemoryInfo *memory : listed.Records()) {
        TItem *copy = memories.Add();
        copy->Assign(*memory);
        copy->EndUpdate();
    }
}

TDateTime TEngineCommands::GetDischargeStartTimeFromMonitor(int r3300Id, int stringNumber)
{
    // Trigger id 0 names the current memory, so this gives the start of the latest discharge.
    return GetDischargeDownloadDate(r3300Id, stringNumber, 0);
}

TDateTime TEngineCommands::GetDischargeDownloadDate(int r3300Id, int stringNumber, int triggerId)
{
    TMemoryInfo info;
    // Goes through the R3300 procedures without looking at the controller's type. An exception is
    // not caught here, unlike in ForceSiteMemoryDownloadForR3300, so the caller has to be ready
    // for a controller that cannot be read.
    TR3300Procedures::GetMemoryState(FServices, r3300Id, stringNumber, DischargeDownload, triggerId, info);
    return info.StartDateTime;
}

void TEngineCommands::GetDeviceInputRTHeaders(const TDeviceInput &input, TDeviceInputDataHeaders &headers)
{
    // Both calls are given the same list, so the caller finds capacity and charge headers
    // together. If the first one throws, the charge header is not requested.
    TR3300Procedures::GetCapacityMemoryHeaders(FServices, input, headers);
    TR3300Procedures::GetChargeMemoryHeader(FServices, input, headers);
}

void TEngineCommands::GetDeviceInputRTEventMemory(const TDeviceInput &input, const TDeviceInputDataHeader &header,
                                                     TDeviceInputDataDetails &details)
{
    TR3300Procedures::GetEventMemory(FServices, input, header, details);
}

} // namespace server
