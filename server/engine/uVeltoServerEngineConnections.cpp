// Engine operations on controllers' connection settings, the flags and
// descriptive fields of the controller record, an R3300's clock and
// configuration block, and a new controller's device inputs.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "model/inputs/uDeviceInput.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uR3300MBString.h"
#include "server/alarms/uR3300DeviceInputs.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/actions/uCvActionQueue.h"
#include "server/settings/uModBLinkParameters.h"

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

// GetMonitorType is compared with this value to choose the R3302 path. Any other value takes the
// path of the R3300 pool.
constexpr int R3302Model = 2;
// The test connection of R3300Connected: its read time-out, and the pause
// before each attempt to open it.
constexpr int TestTimeOutMs = 3000;
// Counted by WaitOnClock on the installed clock, and spent before the first attempt as well as
// before later ones.
constexpr std::chrono::milliseconds TestPause = 3000ms;

// Events and queued actions carry their key as text, so integer keys go through here.
std::string Key(int key)
{
    return std::to_string(key);
}

// Waits until the installed clock has moved on by `duration`.
void WaitOnClock(std::chrono::milliseconds duration)
{
    // The deadline is fixed once on the installed clock, while the 10 ms sleeps run in real time.
    // If that clock is moved forward past the deadline, the wait ends at the next poll, however
    // little real time has passed.
    const auto until = KroClockNow() + duration;
    while (KroClockNow() < until)
        std::this_thread::sleep_for(10ms);
}

// Shared by SaveConnectionInfo and EnableConnection, so a failure in either one appears in the log
// under the [SaveConnectionInfo] tag.
void LogSettingsFailure(const std::exception &e)
{
    KroLog("[SaveConnectionInfo]Exception:" + ExceptionClassName(e) + " " + e.what(), kltError);
}

// Queues a communication check of the controller ("no duplicate").
void ForceCommsCheckOf(int r3300Id)
{
    AddActionToCommonQueue("ACTION_CHECK_CONNECTIONS", false, Key(r3300Id));
}

// Tells the pools that the controller's settings were switched on or off.
void FollowEnabled(int r3300Id, int connectionInfoId, int monitorType, bool enabled)
{
    // Both ids are needed because the two managers use different keys: an R3302 connection is
    // ended by controller id, while the R3300 pool is updated by the id of the connection
    // settings. Switching an R3302 on needs no step here.
    if (monitorType == R3302Model) {
        if (!enabled)
            TR3302ConnectionMgr::Singleton().EndConnection(r3300Id);
        return;
    }
    TCvR3300ConnectionMgr &pool = TCvR3300ConnectionMgr::Singleton();
    // The pool is given the new flag before it is asked to reclaim, so that the reclaim runs with
    // this change already known.
    pool.UpdateConnection(connectionInfoId, enabled);
    if (!enabled)
        pool.ReclaimConnections();
}

} // namespace

// ---- connection settings ----

void TVeltoServerEngine::GetConnectionInfos(TConnectionInfoes &list)
{
    // Answered by the controller registry. The two GetConnectionInfo overloads below read the
    // database instead.
    TCvR3300Mgr::Singleton().GetConnectionInfos(list);
}

std::unique_ptr<TConnectionInfo> TVeltoServerEngine::GetConnectionInfo(int connectionInfoId)
{
    // The existence test and the load share one transaction. An unknown key therefore ends in
    // nullptr and does not reach the load.
    TOODBTransaction transaction(*FOODB);
    if (!FOODB->KeyExists(&TConnectionInfo::StaticClass(), connectionInfoId))
        return nullptr;
    return FOODB->GetConnectionInfo(connectionInfoId);
}

TConnectionInfo *TVeltoServerEngine::GetConnectionInfo(int connectionInfoId, TItems &list)
{
    // An unknown key gives nullptr and leaves the list untouched. Otherwise the pointer refers to
    // the record loaded by way of the caller's list, whereas the other overload hands over
    // ownership.
    TOODBTransaction transaction(*FOODB);
    if (!FOODB->KeyExists(&TConnectionInfo::StaticClass(), connectionInfoId))
        return nullptr;
    return &FOODB->GetConnectionInfo(connectionInfoId, list);
}

void TVeltoServerEngine::SaveConnectionInfo(TConnectionInfo *connectionInfo, bool notifyClients)
{
    if (!connectionInfo)
        return;
    // Taken before the lock is requested, so the logged duration includes the time spent waiting
    // for other holders of the registry lock.
    const auto start = std::chrono::steady_clock::now();
    // Raised once the lock is released.
    std::exception_ptr failure;
    {
        // SaveConnectionInfos already holds this lock when it calls here, so it must remain a lock
        // that the same thread can take again.
        TKrLockGuard guard(TCvR3300Mgr::Lock(), "saveconnectioninfos");
        try {
            // The lambda limits the transaction to the save and its events: it has ended before
            // the pool is touched. The key is read after the save, so a key set during the save is
            // the one used from here on.
            const int connectionInfoId = [&] {
                TOODBTransaction transaction(*FOODB);
                FOODB->SaveConnectionInfo(*connectionInfo);
                const int key = connectionInfo->GetConnectionInfoID();
                // IMLEVENT_CIUPDATED goes out on each save. notifyClients governs only the
                // MLEVENT_CIUPDATED that follows.
                SendAfterCommit("IMLEVENT_CIUPDATED", Key(key));
                if (notifyClients)
                    SendAfterCommit("MLEVENT_CIUPDATED", Key(key));
                return key;
            }();
            const bool enabled = connectionInfo->GetEnabled();
            TCvR3300ConnectionMgr &pool = TCvR3300ConnectionMgr::Singleton();
            pool.UpdateConnection(connectionInfoId, enabled);
            // A result of 0 means that no controller uses these settings. The pool has been told
            // of the flag by then, but there is nothing to check and no connection to end.
            if (const int r3300Id = TCvR3300Mgr::Singleton().FindbyConnID(connectionInfoId); r3300Id != 0) {
                ForceCommsCheckOf(r3300Id);
                // Connections are dropped only when the settings were switched off, and by model:
                // an R3302 connection is ended by its controller id, otherwise the pool reclaims.
                if (!enabled && connectionInfo->GetMonitorType() == R3302Model)
                    TR3302ConnectionMgr::Singleton().EndConnection(r3300Id);
                else if (!enabled)
                    pool.ReclaimConnections();
            }
            const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            KroLog("[SaveConnectionInfo]Duration for:" + Key(connectionInfoId) + " is " +
                       std::to_string(taken.count()) + "(ms)",
                   kltDebug);
        } catch (const std::exception &e) {
            // The failure is logged under the lock but only kept here, and rethrown with its
            // original type after the guard is gone. It can also come from the pool or queue steps
            // that follow the save, so an exception does not prove that the settings went unsaved.
            LogSettingsFailure(e);
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TVeltoServerEngine::SaveConnectionInfos(TConnectionInfoes &list, bool enabled)
{
    std::string failed;
    {
        // Held across the whole batch, so no other holder of the registry lock gets in between two
        // of its records.
        TKrLockGuard guard(TCvR3300Mgr::Lock(), "saveconnectioninfos");
        for (TConnectionInfo *connectionInfo : list.Records()) {
            {
                // The bracket closes before the save begins. The flag stays changed on the
                // caller's record even if saving that record fails.
                TItemUpdate bracket(*connectionInfo);
                connectionInfo->SetEnabled(enabled);
            }
            try {
                // Passing false suppresses the client event for each record. The single
                // MLEVENT_ALLCIUPDATED after the loop takes its place.
                SaveConnectionInfo(connectionInfo, false);
            } catch (const std::exception &e) {
                // One bad record does not stop the rest. If records 7 and 9 fail with "busy", the
                // text grows to "7: busy; 9: busy" and is raised after the loop.
                failed += (failed.empty() ? "" : "; ") + Key(connectionInfo->GetConnectionInfoID()) + ": " + e.what();
            }
        }
    }
    // Sent before the collected failures are raised, so clients also hear of a batch that was
    // saved only in part. The "0" stands where the other events carry a record's key.
    SendAfterCommit("MLEVENT_ALLCIUPDATED", "0");
    if (!failed.empty())
        throw EVeltoServerEngine("Unable to save connection settings " + failed);
}

// Stores and announces only. Unlike SaveConnectionInfo it takes no registry lock, updates no pool,
// ends no connection and queues no communication check, so a caller that needs those must see to
// them itself.
void TVeltoServerEngine::SaveR3302ConnectionInfo(TConnectionInfo *connectionInfo, bool notifyClients)
{
    if (!connectionInfo)
        return;
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveConnectionInfo(*connectionInfo);
    SendAfterCommit("IMLEVENT_CIUPDATED", Key(connectionInfo->GetConnectionInfoID()));
    if (notifyClients)
        SendAfterCommit("MLEVENT_CIUPDATED", Key(connectionInfo->GetConnectionInfoID()));
}

// Sends no events either. EnableConnection uses it because it carries out the follow-up steps
// itself.
void TVeltoServerEngine::SaveConnectionInfoWithoutProcessing(TConnectionInfo &connectionInfo)
{
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveConnectionInfo(connectionInfo);
}

void TVeltoServerEngine::EnableConnection(int r3300Id, bool enabled)
{
    try {
        const std::unique_ptr<TCvR3300> r3300 = GetR3300(r3300Id);
        // An unknown controller, or one whose settings are not found, ends the call quietly
        // without an exception or an event.
        if (!r3300)
            return;
        const std::unique_ptr<TConnectionInfo> connectionInfo = GetConnectionInfo(r3300->GetConnectionInfoID());
        if (!connectionInfo)
            return;
        {
            TItemUpdate bracket(*connectionInfo);
            connectionInfo->SetEnabled(enabled);
        }
        // The new flag is stored first, and only then are the check queued and the pools told. If
        // the save throws, none of the later steps run.
        SaveConnectionInfoWithoutProcessing(*connectionInfo);
        ForceCommsCheckOf(r3300Id);
        FollowEnabled(r3300Id, connectionInfo->GetConnectionInfoID(), connectionInfo->GetMonitorType(), enabled);
        SendAfterCommit("IMLEVENT_CIUPDATED", Key(connectionInfo->GetConnectionInfoID()));
        SendAfterCommit("MLEVENT_CIUPDATED", Key(connectionInfo->GetConnectionInfoID()));
    } catch (const std::exception &e) {
        // Logged and then rethrown as the same exception object, so the caller still sees its
        // original type.
        LogSettingsFailure(e);
        throw;
    }
}

void TVeltoServerEngine::OpenConnection(int r3300Id)
{
    // The lease lasts until the method returns and covers both the test and the opening. A
    // connection that is already open is left as it is.
    const TCvR3300ConnectionLease lease(TCvR3300ConnectionMgr::Singleton(), r3300Id);
    if (!lease->GetConnected())
        lease->Open();
}

bool TVeltoServerEngine::GetConnectionStatus(int r3300Id)
{
    // Reports the state of the leased connection without opening it or sending anything.
    // R3300Connected goes further and proves the link by opening one.
    const TCvR3300ConnectionLease lease(TCvR3300ConnectionMgr::Singleton(), r3300Id);
    return lease->GetConnected();
}

// The pooled connection only answers whether it is open: the test runs on a
// connection of its own, so a download on the pooled one goes on undisturbed.
bool TVeltoServerEngine::R3300Connected(int r3300Id)
{
    try {
        // The cheap question comes first: if the pooled connection is not open the answer is false
        // at once, with no pause and no test connection.
        if (!TCvR3300ConnectionMgr::Singleton().SiteIsConnected(r3300Id))
            return false;
        TCvR3300Mgr &registry = TCvR3300Mgr::Singleton();
        const std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
        // The update on the fresh record is closed before the registry is asked to fill it in.
        r3300->EndUpdate();
        if (!registry.FindByR3300ID(r3300Id, *r3300))
            return false;
        const std::unique_ptr<TConnectionInfo> connectionInfo =
            registry.FindConnectionInfo(r3300->GetConnectionInfoID());
        if (!connectionInfo)
            return false;
        {
            // The short time-out is set on the record that this method owns. It is not saved, so
            // the stored settings keep their own time-out.
            TItemUpdate bracket(*connectionInfo);
            connectionInfo->SetTimeOut(TestTimeOutMs);
        }
        const std::unique_ptr<TCvModBConnection> connection =
            TCvModBConnection::NewModBConnection(*connectionInfo, ModBLinkSettingsFromServerParameters());
        // The pause precedes each attempt. With 3 retries and a controller that does not answer,
        // the pauses alone take 9 seconds. With 0 retries no attempt is made and the answer is
        // false.
        for (int attempt = 0; attempt < connectionInfo->GetRetries() && !connection->GetConnected(); ++attempt) {
            WaitOnClock(TestPause);
            try {
                connection->Open();
            } catch (const std::exception &) {
                // The next attempt, if any, tries again.
            }
        }
        if (!connection->GetConnected())
            return false;
        // An exception while closing also reaches the outer handler, so the result is then false
        // although the connection had opened.
        connection->Close();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// ---- flags and descriptive fields of the controller ----

bool TVeltoServerEngine::IsR3300Updating(int r3300Id)
{
    // An unknown controller counts as not updating.
    const std::unique_ptr<TCvR3300> r3300 = GetR3300(r3300Id);
    return r3300 && r3300->GetConfigUpdating();
}

void TVeltoServerEngine::SetR3300ConfigUpdatingFlag(int r3300Id, bool flag)
{
    // Looks the controller up in the full list read from the database and saves only the matching
    // record. An id that matches none changes nothing and raises nothing.
    TCvR3300s r3300s;
    GetR3300sFromDB(r3300s, false);
    for (TCvR3300 *r3300 : r3300s.Records()) {
        if (r3300->GetR3300ID() != r3300Id)
            continue;
        {
            TItemUpdate bracket(*r3300);
            r3300->SetConfigUpdating(flag);
        }
        SaveR3300Raw(*r3300, false);
    }
}

void TVeltoServerEngine::ChangeR3300(int r3300Id, const std::function<void(TCvR3300 &)> &change)
{
    // The record is loaded in one transaction and saved in a second, and the change runs between
    // them with neither open. If the change throws, nothing is saved.
    std::unique_ptr<TCvR3300> r3300;
    {
        TOODBTransaction transaction(*FOODB);
        r3300 = FOODB->GetR3300(r3300Id);
    }
    {
        TItemUpdate bracket(*r3300);
        change(*r3300);
    }
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveR3300(*r3300);
    // The registry is reloaded only after the commit, so it reads the saved record and not the
    // previous one.
    FOODB->AfterCommit([] { TCvR3300Mgr::Singleton().Load(); });
}

void TVeltoServerEngine::SetConfigUpdating(int r3300Id, bool flag)
{
    ChangeR3300(r3300Id, [&](TCvR3300 &r3300) { r3300.SetConfigUpdating(flag); });
}

void TVeltoServerEngine::SetTimeZone(int r3300Id, const std::string &timeZoneName)
{
    ChangeR3300(r3300Id, [&](TCvR3300 &r3300) { r3300.SetTimeZone(timeZoneName); });
}

void TVeltoServerEngine::SetSupportedFeatures(int r3300Id, bool supportsAlarmWebSocket, bool subType)
{
    // Both fields are set in a single change, which costs one save and one reload of the registry.
    // The sub-type is stored as 1 or 0.
    ChangeR3300(r3300Id, [&](TCvR3300 &r3300) {
        r3300.SetSupportsAlarmWebSocket(supportsAlarmWebSocket);
        r3300.SetMonitorSubType(subType ? 1 : 0);
    });
}

void TVeltoServerEngine::UpdateSiteVersionInfo(int r3300Id, const std::vector<std::string> &versions)
{
    if (r3300Id == 0)
        return;
    // The order of the entries matters: software first, hardware second. An absent entry becomes
    // an empty text, so {"4.1"} yields software "4.1" and an empty hardware version.
    const std::string software = versions.size() > 0 ? versions[0] : "";
    const std::string hardware = versions.size() > 1 ? versions[1] : "";
    TOODBTransaction transaction(*FOODB);
    const std::unique_ptr<TCvR3300> r3300 = FOODB->GetR3300(r3300Id);
    // Unchanged versions cause neither a write nor an event, so this can be called repeatedly
    // without waking the clients.
    if (r3300->GetSoftwareVersion() == software && r3300->GetHardwareVersion() == hardware)
        return;
    {
        TItemUpdate bracket(*r3300);
        r3300->SetSoftwareVersion(software);
        r3300->SetHardwareVersion(hardware);
    }
    FOODB->SaveR3300(*r3300);
    SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300Id));
    SendAfterCommit("MLEVENT_R3300UPDATED", Key(r3300Id));
}

void TVeltoServerEngine::UpdateR3300VersionInfo(int r3300Id)
{
    // The controller must be known before the device is asked. If the read then throws, the stored
    // versions stay as they were.
    if (!GetR3300(r3300Id))
        return;
    std::vector<std::string> versions;
    TR3300Procedures::GetVersionInfo(r3300Id, versions);
    UpdateSiteVersionInfo(r3300Id, versions);
}

void TVeltoServerEngine::UpdateR3302VersionInfo(int r3300Id)
{
    // Same steps as for an R3300, with the versions read through the R3302 procedures. Both end in
    // UpdateSiteVersionInfo, which decides whether anything is written.
    if (!GetR3300(r3300Id))
        return;
    std::vector<std::string> versions;
    TR3302Procedures::GetVersionInfo(r3300Id, versions);
    UpdateSiteVersionInfo(r3300Id, versions);
}

// ---- device inputs of a new controller ----

void TVeltoServerEngine::CreateDeviceInputs(int r3300Id, const TR3300MBStringList &strings, bool notifyClients)
{
    std::unique_ptr<TCvR3300> r3300;
    {
        // Closed again before the versions are read from the controller, so this transaction is
        // not held open while the device answers.
        TOODBTransaction transaction(*FOODB);
        r3300 = FOODB->GetR3300(r3300Id);
    }
    std::vector<std::string> versions;
    TR3300Procedures::GetVersionInfo(r3300Id, versions);
    // This step announces changed versions by itself, so both R3300UPDATED events can go out even
    // when notifyClients is false.
    UpdateSiteVersionInfo(r3300Id, versions);
    TDeviceInputs inputs;
    CreateDevicesForR3300(*r3300, strings, inputs);

    // The inputs and the controller's two flags are saved in one transaction, so the updating flag
    // is cleared together with the arrival of the inputs.
    TOODBTransaction transaction(*FOODB);
    FOODB->SaveDeviceInputs(inputs);
    // Loaded again: the versions were saved since, and the record is
    // written whole.
    r3300 = FOODB->GetR3300(r3300Id);
    {
        TItemUpdate bracket(*r3300);
        r3300->SetConfigUpdating(false);
        r3300->SetReadingStatusEnabled(true);
    }
    FOODB->SaveR3300(*r3300);
    // Saved past the store: it learns of the controller's inputs by reading
    // them again.
    FOODB->AfterCommit([r3300Id] { TDeviceInputControl::Singleton().ReloadR3300(r3300Id); });
    // Here notifyClients governs both events, unlike in SaveConnectionInfo, where the IMLEVENT is
    // sent regardless.
    if (notifyClients) {
        SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300Id));
        SendAfterCommit("MLEVENT_R3300UPDATED", Key(r3300Id));
    }
}

void TVeltoServerEngine::CreateStringDeviceInputs(int r3300Id, const TR3300MBString &string)
{
    TR3300MBStringList strings;
    {
        // CreateDevicesForR3300 works on a list, so the single string is copied into a list of one
        // and the caller's string stays untouched.
        TItem *copy = strings.Add();
        TItemUpdate bracket(*copy, false);
        copy->Assign(string);
    }
    std::unique_ptr<TCvR3300> r3300;
    {
        TOODBTransaction transaction(*FOODB);
        r3300 = FOODB->GetR3300(r3300Id);
    }
    TDeviceInputs inputs;
    CreateDevicesForR3300(*r3300, strings, inputs);
    // Saved through the store, so the reload that CreateDeviceInputs asks for is not needed.
    // Versions and controller flags are left alone as well.
    SaveDeviceInputs(inputs);
}

// ---- clock and configuration block of an R3300 ----

TDateTime TVeltoServerEngine::GetDateTimeFromR3300(int r3300Id)
{
    return TR3300Procedures::GetTime(r3300Id);
}

TDateTime TVeltoServerEngine::SetR3300DateTime(int r3300Id, TDateTime newTime)
{
    try {
        // The old time is read first because it is the result. If that read fails, the
        // controller's clock is not set.
        const TDateTime before = TR3300Procedures::GetTime(r3300Id);
        TR3300Procedures::SetTime(r3300Id, newTime);
        return before;
    } catch (const std::exception &e) {
        Log(r3300Id,
            std::string("Exception in method TVeltoServerEngine.SetR3300DateTime. Exception:\"") + e.what() + "\"",
            ltException);
        throw;
    }
}

void TVeltoServerEngine::SaveR3300Cfg(int r3300Id)
{
    TR3300Procedures::SaveR3300Cfg(r3300Id);
}
