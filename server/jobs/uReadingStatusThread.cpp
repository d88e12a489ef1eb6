/*
 * Checks one R3300 controller on a job thread: it keeps the controller and string states in the
 * status cache, compares live string and monoblock readings with their limits, and hands confirmed
 * deviations to the alarm manager. ProcessR3300ReadingStatus loads the limits and walks the
 * strings, and CheckString repeats passes over one string. Results move through three lists: those
 * of a pass, those of a string and those of the run. A pass counts only if the string's mode was
 * the same at its start and end, and a deviation must return in each counted pass to survive. The
 * engine pointer is set only while the check runs.
 */
#include "server/jobs/uReadingStatusThread.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerItem.h"
#include "KroShare/uItemPersistence.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroVersion.h"
#include "model/events/uCvEvent.h"
#include "model/inputs/uDeviceInput.h"
#include "model/limits/uStringLimit.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uReadingStatusResult.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteInfo.h"
#include "server/alarms/uCvAlarmMgr.h"
#include "model/rules/uMonoblockState.h"
#include "model/rules/uStringState.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/jobs/uCvJobManager.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/watchers/uSiteExportFolder.h"
#include "server/state/uStatusCache.h"

#include <fstream>
#include <set>

namespace server {

namespace {

// Status cache types and texts of the dashboard.
constexpr int ControllerStatus = 1;
constexpr int StringStatus = 2;
constexpr int MaintenanceStatus = 4;
const std::string StatusUnknown = "Unknown";
const std::string StatusDisabled = "Disabled";
const std::string StatusOffline = "Offline";
const std::string StatusOnline = "Online";
const std::string StatusUpdating = "Updating";
const std::string StatusOkay = "Okay";
const std::string StatusAlarm = "Alarm";
const std::string StatusMaintenance = "MSensor";

// Fills a reading or limit that does not apply, such as the low limit of a current that is only
// checked against a maximum. A float holds this number exactly, so it survives the cast in
// AddResult.
constexpr double NoValue = -1000000;

// Compared letter for letter with the mode text of the live data. A mode with another text matches
// no branch, so CheckStringStatus adds no voltage or current result for it.
constexpr const char *ModeFloat = "Float";
constexpr const char *ModeIdle = "Idle";
constexpr const char *ModeCharge = "Charge";
constexpr const char *ModeDischarge = "Discharge";

std::string ExceptionText(const std::exception &e)
{
    return ExceptionClassName(e) + ":" + e.what();
}

// The copy of every input of the monoblocks, in list order.
void CopyInputsOf(const TDeviceInputs &inputs, const std::set<int> &monoblocks, TDeviceInputs &out)
{
    for (const TDeviceInput *input : inputs.Records()) {
        // An empty set of monoblocks therefore leaves the output list as it was.
        if (!monoblocks.contains(input->GetMBNum()))
            continue;
        // The copy is created with the input's own class, and the update stays open until the end
        // of the loop body, so the assignment falls inside it.
        TDeviceInput &copy = *out.Add(input->ItemClass());
        TItemUpdate bracket(copy, false);
        copy.Assign(*input);
    }
}

// One string in the old format decides for the whole list. An empty list counts as new, so a
// battery string without ohmic inputs, for example, is not sent the legacy way for that.
bool AllConnectionStringsNew(const TDeviceInputs &inputs)
{
    for (const TDeviceInput *input : inputs.Records())
        if (!IsConnectionStringNewFormat(input->GetConnectionString()))
            return false;
    return true;
}

} // namespace

// ---- options and registration ----

TReadingStatusOptions ReadingStatusOptionsFromServerParameters(const TServerParameters &parameters)
{
    TReadingStatusOptions options;
    options.Passes = parameters.StatusSchedule.ReadingStatusPasses;
    options.Persist = parameters.StatusSchedule.ReadingStatusPersist;
    options.LegacyVersions = parameters.StatusSchedule.ReadingStatusLegacyVersions;
    options.EndStage = parameters.Debugging.DashboardEndStage;
    options.StatusEndStage = parameters.Debugging.DashboardStatusEndStage;
    // The only option taken as a pointer: a change of the switch is seen by threads already
    // running, and the parameters must outlive these options. The other values are copied and stay
    // as they were at registration.
    options.LogDashboard = &parameters.Log.LogDashboard;
    options.DashboardFolder = std::filesystem::path(parameters.ProgramFolder) / "dashboard";
    return options;
}

// The factory owns the options and gives a copy to every thread it makes, so the threads do not
// share them.
void RegisterReadingStatusThread(TReadingStatusOptions options)
{
    RegisterReadingStatusThreadClass([options = std::move(options)](const TServerServices &services) {
        return std::make_unique<TReadingStatusThread>(services, options);
    });
}

// ---- the thread ----

struct TReadingStatusThread::TMonoblockChoice {
    // What one pass is going to read: the monoblock numbers and copies of their inputs of three
    // kinds. CheckStatus makes a new one for each pass.
    TIntegerList Monoblocks;
    TDeviceInputs Voltage;
    TDeviceInputs Ohmic;
    TDeviceInputs PostTemperature;
};

TReadingStatusThread::TReadingStatusThread(const TServerServices &services, TReadingStatusOptions options)
    : TCvReadingStatusJobThread(services), FOptions(std::move(options)),
      FVoltageDeviceInputs(std::make_unique<TDeviceInputs>()),
      FImpedanceDeviceInputs(std::make_unique<TDeviceInputs>()),
      FMBPostTempDeviceInputs(std::make_unique<TDeviceInputs>()), FMBStats(std::make_unique<TMonoblockRTDatas>()),
      FStringData(std::make_unique<TStringRTDatas>()), FImpLimitsTable(std::make_unique<TIntegerItems>()),
      FStringLimits(std::make_unique<TStringLimits>()),
      FReadingStatusResults(std::make_unique<TReadingStatusResults>()),
      FReadingStatusPassResults(std::make_unique<TReadingStatusResults>()),
      FReadingStatusTotalResults(std::make_unique<TReadingStatusResults>())
{
}

// Defined here, where the held list types are complete, as deleting them requires.
TReadingStatusThread::~TReadingStatusThread() = default;

void TReadingStatusThread::Execute()
{
    try {
        // Held for the whole check; each engine operation commits on its own.
        TKroItemAccessLock access(true);
        TVeltoServerEngine engine(FServices);
        // Points to a local engine, so it has to be reset on both ways out. On an exception the
        // engine is already gone when the handler runs.
        FEngine = &engine;
        ProcessR3300ReadingStatus();
        FEngine = nullptr;
    } catch (const std::exception &e) {
        FEngine = nullptr;
        Log("[Dashboard]TReadingStatusThread.Execute " + std::string(e.what()), ltException);
    }
    // Whatever the check did: the alarm manager compares what was handed
    // over, and the controller may be queued again.
    try {
        // Guarded on its own, so that a failure here cannot keep the controller from being taken
        // off the queue below.
        FServices.Alarms().PendDashboardEvents(R3300ID());
    } catch (const std::exception &e) {
        Log("[Dashboard]TReadingStatusThread.Execute " + std::string(e.what()), ltException);
    }
    // Comes last, after both try blocks. Left out, the controller would stay in the list and could
    // not be queued for its next check.
    Manager().ReadingStatusQueue().RemoveFromList(R3300ID());
}

// ---- the controller check ----

void TReadingStatusThread::ProcessR3300ReadingStatus()
{
    const int id = R3300ID();
    // The lists are members that live as long as the thread object, so each run starts by emptying
    // them.
    FVoltageDeviceInputs->Clear();
    FImpedanceDeviceInputs->Clear();
    FMBPostTempDeviceInputs->Clear();
    FMBStats->Clear();
    FStringData->Clear();
    FImpLimitsTable->Clear();
    FStringLimits->Clear();
    FReadingStatusResults->Clear();
    FReadingStatusPassResults->Clear();
    FReadingStatusTotalResults->Clear();
    FSiteMBStrings.Clear();
    // The only place that switches the latch on. ContinueReadingStatus can only keep it or switch
    // it off, so a run that has stopped reading does not start again midway.
    FContinueReadingStatus = true;
    FCurrentPass = 0;
    FCurrentString = 0;
    // Taken once for the run, because the names of the diagnostic files start with it and so group
    // the files of one check.
    FStartTime = Now();
    {
        const std::unique_ptr<TCvR3300> controller = TCvR3300::Create();
        controller->EndUpdate();
        // A controller that is not found does not end the run here; it goes on with an empty site
        // name and version.
        const bool known = FServices.Controllers().FindByR3300ID(id, *controller);
        FSiteName = known ? controller->GetSiteName() : "";
        FSoftwareVersion = known ? controller->GetSoftwareVersion() : "";
    }
    bool online = true;

    FEngine->DeviceInputs().GetNumOfStrings(id, FSiteMBStrings);

    TStatusCache &cache = FServices.StatusCache();
    SetControllerStatus(ControllerStatus, StatusUnknown);
    for (int i = 0; i < FSiteMBStrings.Count(); ++i) {
        const int stringNumber = FSiteMBStrings.Get(i);
        // A string that already has a state keeps it until its own check begins, so the dashboard
        // does not fall back to Unknown at every run. The controller's state, in contrast, is
        // reset each time.
        if (cache.StatusItemExists(id, stringNumber, StringStatus))
            continue;
        DashboardLog("Set string:" + std::to_string(stringNumber) + " to SITE_STATUS_UNKNOWN");
        SetStringStatus(stringNumber, StatusUnknown);
    }

    DashboardLog("IsCommsEnabled/SiteIsConnected");
    // Disabled is tested before offline. With communication switched off the connection is not
    // asked for here, and the controller shows Disabled rather than Offline.
    if (StageRuns(1) && !FServices.Controllers().IsCommsEnabled(id)) {
        SetEveryStringStatus(StatusUnknown);
        SetControllerStatus(ControllerStatus, StatusDisabled);
        online = false;
    } else if (StageRuns(1) && !SiteIsConnected()) {
        SetEveryStringStatus(StatusUnknown);
        SetControllerStatus(ControllerStatus, StatusOffline);
        online = false;
    }

    DashboardLog("Reset status items");
    // The local flag decides only this state and the maintenance check. The later steps ask
    // ContinueReadingStatus, which tests the connection anew.
    if (online)
        SetControllerStatus(ControllerStatus, StatusOnline);

    DashboardLog("Check Maintenance Flag...");
    if (online) {
        try {
            if (TR3300Procedures::GetMaintenanceFlag(FEngine->Services(), id)) {
                SetControllerStatus(MaintenanceStatus, StatusOkay);
                DashboardLog("No Maintenance Required");
            } else {
                SetControllerStatus(MaintenanceStatus, StatusMaintenance);
                DashboardLog("Requires Maintenance");
            }
        } catch (const std::exception &e) {
            // The maintenance state in the cache stays as it was before, and the rest of the check
            // goes on.
            DashboardLog("Exception during maintenance flag check:" + ExceptionText(e));
        }
    }

    if (ContinueReadingStatus() && StageRuns(2) && FOptions.Persist)
        PersistActiveAlarms();

    DashboardLog("Get Impedance table");
    // The latch is asked before each step that reads from the controller, so a connection lost
    // midway ends the reading at the next step. The table is needed later by the legacy monoblock
    // reading.
    if (ContinueReadingStatus() && StageRuns(4))
        TR3300Procedures::GetImpedanceTableLimits(FEngine->Services(), id, *FImpLimitsTable);

    DashboardLog("Get string limits");
    if (ContinueReadingStatus() && StageRuns(5))
        TR3300Procedures::GetSiteLimits(FEngine->Services(), id, FSiteMBStrings, *FStringLimits);

    // Asks neither the latch nor a stage, so the file is also written for a controller that is
    // offline.
    if (FOptions.Persist)
        PersistSiteInfo();

    DashboardLog("Check strings...");
    for (int i = 0; i < FSiteMBStrings.Count(); ++i) {
        const int stringNumber = FSiteMBStrings.Get(i);
        // A check latched off reads nothing more: the strings left are not
        // known.
        if (!ContinueReadingStatus()) {
            SetStringStatus(stringNumber, StatusUnknown);
            continue;
        }
        // By number, not by position: the string list need not be in number
        // order (a string listed twice leaves it in text order, 10 before
        // 2), and each string must meet its own limits.
        const TStringLimit *limits = nullptr;
        // The pointer stays null when no entry has the number, for instance because the limits
        // were not read. CheckString then leaves out the string's own limit checks. Of several
        // entries with the number, the last is used.
        for (const TStringLimit *entry : FStringLimits->Records())
            if (entry->GetStringNumber() == stringNumber)
                limits = entry;
        CheckString(stringNumber, limits);
    }

    // Called once for the whole run, with the confirmed results of the strings together. After a
    // run that read nothing the list is empty, and the call is made all the same.
    FServices.Alarms().ProcessDashboardResults(*FReadingStatusTotalResults);
    DashboardLog("Finished dashboard run");
}

// ---- one string ----

void TReadingStatusThread::CheckString(int stringNumber, const TStringLimit *limits)
{
    const int id = R3300ID();
    try {
        // Read once per string, so the results of all its passes carry the same controller time.
        // If the clock cannot be read, the string ends as Unknown through the handler below.
        const TDateTime monitorTime = FEngine->Connections().GetDateTimeFromR3300(id);
        // Set before the first pass, because AddResult and the diagnostic file names take the
        // string number from here.
        FCurrentString = stringNumber;
        DashboardLog("Checking string:" + std::to_string(stringNumber));

        SetStringStatus(stringNumber, StatusUpdating);
        // The full input lists of this string are loaded once and serve all its passes.
        // ChooseMonoblocks copies what it needs and leaves them whole.
        FVoltageDeviceInputs->Clear();
        FImpedanceDeviceInputs->Clear();
        FMBPostTempDeviceInputs->Clear();
        FEngine->DeviceInputs().GetDeviceInputsForMBString(id, stringNumber, *FVoltageDeviceInputs, BlockVoltageType);
        FEngine->DeviceInputs().GetDeviceInputsForMBString(id, stringNumber, *FImpedanceDeviceInputs, OhmicValueType);
        FEngine->DeviceInputs().GetDeviceInputsForMBString(id, stringNumber, *FMBPostTempDeviceInputs,
                                                           BlockTemperatureType);

        FReadingStatusResults->Clear();
        // Remains Unknown when no pass gets as far as being counted, for example with Passes at 0
        // or a latch that goes off first.
        std::string status = StatusUnknown;
        int pass = 0;
        int confirmedPasses = 0;
        while (ContinueReadingStatus() && pass < FOptions.Passes) {
            DashboardLog("Dashboard pass:" + std::to_string(pass) + "/" + std::to_string(FOptions.Passes));
            FReadingStatusPassResults->Clear();
            ++pass;
            // Counts from 1, while the log line above shows the number before the increase: three
            // passes are logged as 0/3, 1/3 and 2/3. Pass 1 is special to ChooseMonoblocks and to
            // the diagnostic files.
            FCurrentPass = pass;

            std::string modeAtStart;
            std::string modeAtEnd;
            // Emptied in each pass, so a reading that is skipped or gives nothing cannot leave the
            // values of the pass before to be checked again.
            FStringData->Clear();
            if (StageRuns(6) && ContinueReadingStatus()) {
                FEngine->RealTime().GetR3300StringRTData(id, stringNumber, *FStringData);
                if (FStringData->Count() > 0)
                    modeAtStart = FStringData->GetItem(0)->GetMode();
                // Written in the first pass only. The file name holds no pass number, so a later
                // pass would overwrite the file.
                if (pass == 1 && FOptions.Persist && FStringData->Count() > 0) {
                    Persist("StringStat", *FStringData->GetItem(0));
                    if (limits)
                        Persist("StringLimits", *limits);
                }
            }
            if (StageRuns(7) && limits && FStringData->Count() > 0)
                CheckStringStatus(*FStringData->GetItem(0), *limits, monitorTime);
            if (StageRuns(8))
                CheckStatus(stringNumber, modeAtStart, monitorTime);
            if (StageRuns(9))
                modeAtEnd = FEngine->RealTime().GetR3300StringMode(id, stringNumber);
            if (StageRuns(10)) {
                // Limits depend on the mode, so readings taken while a string goes from Float to
                // Discharge cannot be judged. Such a pass uses up one of Passes but is not counted
                // as confirmed: with three passes and a change in the second, a deviation needs a
                // count of 2 at the end.
                if (modeAtStart != modeAtEnd) {
                    DashboardLog("String state changed during reading. Ignoring results");
                    Log("[ReadingStatus][STRING STATE CHANGED DURING READING. IGNORING RESULTS]", ltVerbose);
                } else {
                    ++confirmedPasses;
                    FReadingStatusResults->AccumulatePass(*FReadingStatusPassResults, confirmedPasses);
                    if (LogDashboard())
                        for (int index = FReadingStatusResults->Count() - 1; index >= 0; --index)
                            if (FReadingStatusResults->GetItem(index)->GetCount() != confirmedPasses)
                                Log("[ReadingStatus][Alarm did not reoccur again. Delete alarm at index:" +
                                        std::to_string(index),
                                    ltVerbose);
                    // Keeps only what was found in every counted pass. A deviation seen in passes
                    // 1 and 2 but not in 3 has a count of 2 against 3 confirmed passes and is
                    // dropped. If the list is then empty, Alarm from the earlier passes gives way
                    // to Okay.
                    FReadingStatusResults->DropUnconfirmed(confirmedPasses);
                    if (FReadingStatusResults->Count() == 0) {
                        status = StatusOkay;
                        // Further passes have nothing to confirm, since from the second pass on
                        // only monoblocks with a remaining result are read.
                        break;
                    }
                }
            }
            if (FReadingStatusResults->Count() > 0)
                status = StatusAlarm;
        }

        // The latch is asked again after the passes, so a connection lost by now keeps this
        // string's results out of the total. Copies are needed because the string's own list is
        // emptied for the next string.
        if (StageRuns(11) && ContinueReadingStatus())
            for (const TReadingStatusResult *result : FReadingStatusResults->Records()) {
                TReadingStatusResult &copy = *FReadingStatusTotalResults->Add();
                TItemUpdate bracket(copy, false);
                copy.Assign(*result);
            }
        SetStringStatus(stringNumber, status);
    } catch (const std::exception &e) {
        // The failure stays with this string, and the run goes on with the next one. Results join
        // the total only after the last pass, so a pass that fails leaves none of them there.
        SetStringStatus(stringNumber, StatusUnknown);
        Log("[EXCEPTION]TReadingStatusThread.ProcessR3300ReadingStatus:" + std::string(e.what()) +
                " Call Stack==>" + GetCallStack(),
            ltVerbose);
    }
}

// Adds to the list of the current pass, which CheckString has emptied beforehand. Monoblock 0
// stands for the string as a whole.
void TReadingStatusThread::AddResult(int monoblock, int readingType, double value, double low, double high,
                                     const std::string &mode, TDateTime monitorTime)
{
    TReadingStatusResult &result = *FReadingStatusPassResults->Add();
    TItemUpdate bracket(result, false);
    result.SetR3300ID(R3300ID());
    result.SetStringNumber(FCurrentString);
    result.SetMonoblockNumber(monoblock);
    // Values are stored in single precision, so a reading of 13.1 is kept as about 13.1000004. The
    // limit checks ran before this on the live record, not on these rounded values.
    result.SetReadingValue(static_cast<float>(value));
    result.SetLowLimit(static_cast<float>(low));
    result.SetHighLimit(static_cast<float>(high));
    result.SetReadingType(readingType);
    result.SetStringMode(mode);
    // Starts at 0 because a result of one pass confirms nothing yet; AccumulatePass brings it
    // together with the passes before.
    result.SetCount(0);
    result.SetMonitorTimestamp(monitorTime);
    result.SetRecordedTimestamp(Now());
}

void TReadingStatusThread::CheckStringStatus(const TStringRTData &live, const TStringLimit &limits,
                                             TDateTime monitorTime)
{
    const std::string mode = live.GetMode();
    // The check function decides whether there is a deviation, and the branches only choose which
    // limits to record with it. A mode other than these three adds no voltage result even when the
    // check fails.
    if (!CheckStringVoltageReadings(live, limits)) {
        if (mode == ModeFloat)
            AddResult(0, StringVoltageType, live.GetVoltage(), limits.GetVoltageMinFloat(),
                      limits.GetVoltageMaxFloat(), mode, monitorTime);
        else if (mode == ModeCharge || mode == ModeDischarge)
            AddResult(0, StringVoltageType, live.GetVoltage(), limits.GetVoltageMinDischarge(),
                      limits.GetVoltageMaxDischarge(), mode, monitorTime);
    }
    // Current limits have one side, and the other is recorded as NoValue. A discharge at -50
    // against a minimum of -40 gives a low limit of -40 and no high limit.
    if (!CheckStringCurrentReadings(live, limits)) {
        if (mode == ModeFloat || mode == ModeIdle)
            AddResult(0, StringCurrentType, live.GetCurrent(), NoValue, limits.GetCurrentMaxFloat(), mode,
                      monitorTime);
        else if (mode == ModeCharge)
            AddResult(0, StringCurrentType, live.GetCurrent(), NoValue, limits.GetCurrentMaxCharge(), mode,
                      monitorTime);
        else if (mode == ModeDischarge)
            AddResult(0, StringCurrentType, live.GetCurrent(), limits.GetCurrentMinDischarge(), NoValue, mode,
                      monitorTime);
    }
    // The temperature limits do not depend on the mode, so a failed check is recorded in any mode.
    if (!CheckStringTemperatureReadings(live, limits))
        AddResult(0, AmbientTemperatureType, live.GetTemperature(), limits.GetTempMin(), limits.GetTempMax(), mode,
                  monitorTime);
}

// ---- the monoblocks of a string ----

void TReadingStatusThread::ChooseMonoblocks(TMonoblockChoice &choice) const
{
    // A monoblock can have several results, for voltage and temperature say, but is to be read
    // once. The set removes the repeats and puts the numbers in rising order.
    std::set<int> monoblocks;
    if (FCurrentPass == 1) {
        // The first pass covers the monoblocks that have a voltage input; one with only ohmic or
        // temperature inputs is not picked here.
        for (const TDeviceInput *input : FVoltageDeviceInputs->Records())
            monoblocks.insert(input->GetMBNum());
    } else {
        // Later passes read only what is still in doubt. With results left for monoblocks 5 and 17
        // out of 24, just these two are read again. Results of the string itself have number 0 and
        // are left out, so the choice can be empty.
        for (const TReadingStatusResult *result : FReadingStatusResults->Records())
            if (result->GetMonoblockNumber() > 0)
                monoblocks.insert(result->GetMonoblockNumber());
    }
    for (const int monoblock : monoblocks)
        choice.Monoblocks.Add(monoblock);
    CopyInputsOf(*FVoltageDeviceInputs, monoblocks, choice.Voltage);
    CopyInputsOf(*FImpedanceDeviceInputs, monoblocks, choice.Ohmic);
    CopyInputsOf(*FMBPostTempDeviceInputs, monoblocks, choice.PostTemperature);
}

void TReadingStatusThread::CheckStatus(int stringNumber, const std::string &mode, TDateTime monitorTime)
{
    const int id = R3300ID();
    // Used by the idle voltage check alone, so it is fetched only in that mode and stays 0 in the
    // others.
    double idleLimit = 0;
    if (StatusStageRuns(1) && mode == ModeIdle)
        idleLimit = FEngine->RealTime().GetMBIdleVoltageLimit(id, stringNumber);

    TMonoblockChoice choice;
    ChooseMonoblocks(choice);
    // Tested on the full lists of the string and not on the chosen monoblocks, so the way of
    // reading does not switch from one pass to the next.
    const bool newConnectionStrings = AllConnectionStringsNew(*FVoltageDeviceInputs) &&
                                      AllConnectionStringsNew(*FImpedanceDeviceInputs) &&
                                      AllConnectionStringsNew(*FMBPostTempDeviceInputs);
    if (!newConnectionStrings && LogDashboard())
        Log("[Dashboard][uCvJobManager]String:" + std::to_string(stringNumber) + "," + "R3300ID:" +
                std::to_string(id) + " " +
                "has missing connection strings. Legacy mode will be used to fetch monoblock readings",
            ltDebug);

    int modeCode = 0;
    if (StatusStageRuns(2))
        modeCode = FEngine->RealTime().GetR3300StringModeEnum(id, stringNumber);

    // Emptied even if the reading below is skipped, so the loop at the end does not judge records
    // of an earlier pass or string.
    FMBStats->Clear();
    if (StatusStageRuns(3)) {
        // A version that does not read compares as 0: the legacy way.
        const bool newerFirmware = CompareVersions(FSoftwareVersion, FOptions.LegacyVersions, true) > 0;
        if (choice.Monoblocks.Count() > 0) {
            // The reading with limits needs both a version above LegacyVersions and new connection
            // strings throughout. A version equal to LegacyVersions still goes the legacy way,
            // where the impedance table read at the start of the run is passed along.
            if (newerFirmware && newConnectionStrings)
                FEngine->RealTime().GetR3300MBRTDataWithLimits(id, modeCode, choice.Monoblocks, true, true, true,
                                                               choice.Voltage, choice.Ohmic, choice.PostTemperature,
                                                               *FMBStats);
            else
                FEngine->RealTime().GetMBRTDataForMonoblocks(id, choice.Monoblocks, *FMBStats, false, *FImpLimitsTable,
                                                             choice.Ohmic, choice.PostTemperature);
            if (FCurrentPass == 1 && FOptions.Persist)
                Persist("MonoblockData", *FMBStats);
        }
        // Once a check: the manager drops the same request while it waits.
        if (newerFirmware && !newConnectionStrings && FCurrentPass == 1) {
            if (LogDashboard())
                Log("[Dashboard]R3300ID=" + std::to_string(id) + " is missing connection strings. A mapping "
                                                                 "download will be added",
                    ltDebug);
            // Asked for only where the strings are what holds the controller back. With an older
            // version the legacy way would be taken even with new strings.
            FEngine->Commands().ForceSiteMemoryDownloadForConnectionStrings(id, stringNumber);
        }
    }

    if (StatusStageRuns(4))
        for (const TMonoblockRTData *record : FMBStats->Records())
            IsMBStatusOk(*record, mode, idleLimit, monitorTime);
}

// Gives no verdict back, but adds up to four results to the current pass: one each for status,
// voltage, ohmic value and post temperature.
void TReadingStatusThread::IsMBStatusOk(const TMonoblockRTData &record, const std::string &mode, double idleLimit,
                                        TDateTime monitorTime)
{
    const int monoblock = record.GetMBIndex();
    std::string statusText;
    // A bad status has no reading or limits to show, so all three are NoValue. That also tells it
    // apart from a voltage deviation, which has the same reading type.
    if (!CheckR3300Status(record, statusText))
        AddResult(monoblock, BlockVoltageType, NoValue, NoValue, NoValue, mode, monitorTime);
    if (!CheckVoltageReadings(record, mode, idleLimit)) {
        // In idle mode only the idle minimum applies: it is the low limit.
        if (mode == ModeIdle)
            AddResult(monoblock, BlockVoltageType, record.GetVoltage(), idleLimit, NoValue, mode, monitorTime);
        else
            AddResult(monoblock, BlockVoltageType, record.GetVoltage(), record.GetLowLimit(), record.GetHighLimit(),
                      mode, monitorTime);
    }
    // The list of the whole string is asked, not the monoblock's own input. A string without ohmic
    // inputs has nothing to judge, so its records are not checked for it; post temperature below
    // works the same way.
    if (FImpedanceDeviceInputs->Count() > 0 && !CheckOhmicReadings(record))
        AddResult(monoblock, OhmicValueType, record.GetImpComp(), record.GetImpLowLimit(), record.GetImpHighLimit(),
                  mode, monitorTime);
    if (FMBPostTempDeviceInputs->Count() > 0 && !CheckPostTemperatureReadings(record))
        AddResult(monoblock, BlockTemperatureType, record.GetPostTemp(), record.GetPostTempLowLimit(),
                  record.GetPostTempHighLimit(), mode, monitorTime);
}

// ---- the latch, stages and logs ----

bool TReadingStatusThread::ContinueReadingStatus()
{
    // The old value comes first, so once it is false the controller is not asked again and a
    // connection that returns midway does not resume the run. The next run sets it anew.
    FContinueReadingStatus = FContinueReadingStatus && !Terminated() &&
                             FServices.Controllers().IsCommsEnabled(R3300ID()) && SiteIsConnected();
    return FContinueReadingStatus;
}

bool TReadingStatusThread::SiteIsConnected() const
{
    try {
        return FServices.R3300Pool().SiteIsConnected(R3300ID());
    } catch (const std::exception &) {
        // A refusal (no settings, shut down), which the pool has logged.
        return false;
    }
}

bool TReadingStatusThread::StageRuns(int stage) const
{
    // Zero means no cut. With EndStage 5 the stages 1 to 5 run and those from 6 on are left out.
    return FOptions.EndStage == 0 || FOptions.EndStage >= stage;
}

bool TReadingStatusThread::StatusStageRuns(int stage) const
{
    // Numbered apart from the stages above: these divide CheckStatus, which is itself stage 8, so
    // they matter only when that stage runs.
    return FOptions.StatusEndStage == 0 || FOptions.StatusEndStage >= stage;
}

bool TReadingStatusThread::LogDashboard() const
{
    // Without a switch the logging is off. The value is loaded at each call, so it can be turned
    // on or off during a run.
    return FOptions.LogDashboard && FOptions.LogDashboard->load();
}

void TReadingStatusThread::DashboardLog(std::string_view text) const
{
    if (LogDashboard())
        Log("[Dashboard][ProcessR3300ReadingStatus][ID:" + std::to_string(R3300ID()) + "]" + std::string(text),
            ltDebug);
}

void TReadingStatusThread::SetControllerStatus(int statusType, const std::string &status)
{
    // String number 0 marks an entry of the controller itself; the strings use their own numbers.
    FServices.StatusCache().UpdateStatusItem(R3300ID(), 0, statusType, status);
}

void TReadingStatusThread::SetStringStatus(int stringNumber, const std::string &status)
{
    FServices.StatusCache().UpdateStatusItem(R3300ID(), stringNumber, StringStatus, status);
}

void TReadingStatusThread::SetEveryStringStatus(const std::string &status)
{
    for (int i = 0; i < FSiteMBStrings.Count(); ++i)
        SetStringStatus(FSiteMBStrings.Get(i), status);
}

// ---- diagnostic files ----

void TReadingStatusThread::Persist(std::string_view kind, const TItem &record)
{
    WriteDiagnosticFile(kind, TItemPersistence_XML::AsString(&record));
}

void TReadingStatusThread::Persist(std::string_view kind, const TItems &records)
{
    std::string text;
    TItemPersistence_XML::AsStringStream(records, text);
    WriteDiagnosticFile(kind, text);
}

// Does not let a failure out, as these files are an extra and must not end the check of a string.
// An existing file of the same name is replaced.
void TReadingStatusThread::WriteDiagnosticFile(std::string_view kind, const std::string &text)
{
    try {
        // The site name comes from the controller: as one path component
        // it cannot lead out of the folder.
        const std::filesystem::path file =
            FOptions.DashboardFolder / (FormatDateTime("dd-mm-yy hh.nn.ss", FStartTime) + " " +
                                        SiteNameToPathComponent(FSiteName) + " String" +
                                        std::to_string(FCurrentString) + " " + std::string(kind) + ".xml");
        std::filesystem::create_directories(FOptions.DashboardFolder);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the test, because an error in writing the buffered rest shows only then.
        out.close();
        if (!out)
            throw EInOutError("Cannot write " + file.string());
    } catch (const std::exception &e) {
        LogPersistFailure(kind, e);
    }
}

// Runs before any string is checked, so the current string is still 0 and the file name contains
// "String0". The same holds for the site information file.
void TReadingStatusThread::PersistActiveAlarms()
{
    try {
        TIntegerList keys;
        FEngine->Events().GetEventKeysForEventState(R3300ID(), -2, keys, -2, "A  ");
        TCvEvents events;
        FEngine->Events().GetEventsByID(keys, events, true);
        Persist("Alarms", events);
    } catch (const std::exception &e) {
        LogPersistFailure("Alarms", e);
    }
}

void TReadingStatusThread::PersistSiteInfo()
{
    try {
        TSiteInfoes sites;
        {
            // The transaction covers the reading only and ends with this block. The list is
            // declared outside, so it can be searched afterwards.
            TOODBTransaction transaction(FEngine->OODB());
            FEngine->OODB().GetSiteInfoes(sites);
        }
        const TSiteInfo *only = nullptr;
        int count = 0;
        for (const TSiteInfo *site : sites.Records())
            if (site->GetR3300ID() == R3300ID()) {
                only = site;
                ++count;
            }
        // Written only when exactly one site belongs to the controller. With none, or with two,
        // there is no single record to stand for it and no file is made.
        if (count == 1)
            Persist("SiteInfo", *only);
    } catch (const std::exception &e) {
        LogPersistFailure("SiteInfo", e);
    }
}

void TReadingStatusThread::LogPersistFailure(std::string_view kind, const std::exception &e) const
{
    // The two kinds taken from the string are logged under the common name "String Data", while
    // the others appear under their own, such as "Alarms".
    const bool stringData = kind == "StringStat" || kind == "StringLimits";
    Log("[EXCEPTION]TReadingStatusThread.ProcessR3300ReadingStatus:Error persisting " +
            (stringData ? std::string("String Data") : std::string(kind)) + ":" + ExceptionText(e),
        ltDebug);
}

} // namespace server
