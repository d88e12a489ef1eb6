/*
 * Brings the server up and down in a fixed order: settings, services, database, scripts, primary
 * services and, last, the call server. Start does the process-wide setup and delegates to
 * StartServer; when that throws, it calls Stop to undo whatever was reached. Stop ends the primary
 * services first and then lets StopServer close the call server and the database access. FStarted,
 * FServices and FAccessHeld record how far the start came, so the same stop serves a complete and
 * a broken start.
 */
#include "server/uCvVeltoServerMgrInternals.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKrMemCheck.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStopWatch.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uVeltoSecurity.h"
#include "model/settings/uServerActivity.h"
#include "model/uPersistedClasses.h"
#include "platform/uProgramFolder.h"
#include "server/calls/uCvVeltoBORemoteProcManager.h"
#include "server/engine/uAltOODB.h"
#include "server/engine/uGlobalDataCache.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/actions/uCvActionQueue.h"
#include "server/uInitialiseSecuritySettings.h"
#include "server/settings/uModBLinkParameters.h"
#include "server/actions/uServerActions.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/uVeltoDBScript.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace server {

namespace {

constexpr const char *ApplicationName = "CvMonitorServer";

// Lets the constructor bind a reference and refuse null settings before any work is done.
TServerParameters &Required(TServerParameters *parameters)
{
    if (!parameters)
        throw std::invalid_argument("TCvVeltoServerMgr needs the server's settings");
    return *parameters;
}

// One guarded step of the stop: the success text, or the failure text
// followed by the error's message.
template <typename TAction>
void StopStep(const std::string &success, const std::string &failure, TAction action)
{
    try {
        action();
        Log(success, ltDebug);
    } catch (const std::exception &e) {
        Log(failure + e.what(), ltDebug);
    }
}

} // namespace

std::string VeltoServerVersion()
{
    return ProgramVersion();
}

TCvVeltoServerMgr::TCvVeltoServerMgr(TVeltoServerMgrOptions options)
    : FOptions(std::move(options)), FParams(Required(FOptions.Parameters)), FVersion(VeltoServerVersion())
{
}

// Stop does nothing much when the server is already stopped. FServices is still set here only if
// the stop failed, and the action factory must then let go of the services before they are
// destroyed.
TCvVeltoServerMgr::~TCvVeltoServerMgr()
{
    Stop();
    CancelLaptopShutdown();
    if (FServices)
        UnbindActionFactory(*FServices);
}

bool TCvVeltoServerMgr::ServicesRunning() const
{
    std::lock_guard guard(FCS);
    return FServicesRunning;
}

void TCvVeltoServerMgr::OSLog(const std::string &text, bool isError) const
{
    if (FOptions.OSLog)
        FOptions.OSLog(text, isError);
    else
        LogToOSLog(ApplicationName, text, isError);
}

bool TCvVeltoServerMgr::Start()
{
    // This and the settings below are applied even when the server is already started, since the
    // check for that comes later.
    TKrCriticalSection::SetSingleLock(FParams.Server.ThreadedConnect && FParams.Server.GlobalCS);
    if (!FMemCheck) {
        FMemCheck = std::make_unique<TKrMemCheck>();
        FMemCheck->SetFastMMLogStepEnabled(FParams.Debugging.FastMMLoggingEnabled);
        FMemCheck->SetFastMMLogTimeEnabled(FParams.Debugging.FastMMLoggingEnabled);
    }
    SetCallStackMethod(FParams.Debugging.CallstackMethod);
    // Timings of the services belong in the server's log, not on a console.
    TKroStopWatch::SetStyle(swLog);
    if (FStarted)
        return true;
    // Set before the work begins, because Stop skips its clean-up when this is false. The catch
    // block relies on that to undo a partial start.
    FStarted = true;
    try {
        FServices = std::make_unique<TServerServices>(FParams);
        // The queues the start makes work with these services; the next
        // start binds its own before it makes any.
        BindToActionFactory(*FServices, {FParams.Log.LogActionQueue.load(),
                                         std::chrono::milliseconds(FParams.Server.ActionQueueTimeLimit)});
        StartServer();
    } catch (const std::exception &e) {
        const std::string text = "[TCvVeltoServerMgr.Start]Exception occurred during start: Version " + FVersion +
                                 ". Exception=" + e.what();
        Log(text, ltException);
        OSLog(text, true);
        Stop();
        FStarted = false;
        throw;
    }
    return true;
}

void TCvVeltoServerMgr::StartServer()
{
    const std::string credentialsFile =
        FOptions.CredentialsFile.empty() ? platform::ProgramFolder() + "/security.dat" : FOptions.CredentialsFile;
    const auto [user, password] = ReadDatabaseAccount(credentialsFile);
    const std::string &database = FParams.Server.Database;
    // The path must contain "localhost:" in any letter case. "LocalHost:/data/a.fdb" passes, while
    // an empty path or "host2:/data/a.fdb" ends the start.
    if (database.empty() || UpperCase(database).find("LOCALHOST:") == std::string::npos)
        throw Exception("Invalid database path.");
    if (!FParams.Server.TLSValidateControllerCertificate)
        WarnOfUncheckedControllerCertificates();

    FServices->Database().Init(database, user, password);
    // With 20 job threads the minimum is 35; with 90 it would be 105 and is cut to 100, so it
    // cannot exceed the pool's maximum.
    const int poolMinimum = std::min(FParams.Server.JobManagerMaxThreads + 15, 100);
    InitializeDBAccess(database, user, password, poolMinimum, 100, PersistedClasses());
    ItemAccessPool().Lock(true);
    // Remembers that the pool's lock is held, so StopServer unlocks only after a start that came
    // this far.
    FAccessHeld = true;
    // Users and event types read before came from another attachment.
    GlobalDataCache().Unload();

    TVeltoDBScript::Execute(*FServices);
    TVeltoDBScript::InitialiseBatteryTypes(*FServices, FOptions.DebugBatteryModel);
    TVeltoServerEngine(*FServices).Catalogue().InitialiseMiscServerSettings();
    TInitialiseSecuritySettings(*FServices, credentialsFile).InitialiseSecuritySettings();
    RegisterServerActions();

    // The services run before the call server is made, so the first client finds them up.
    StartPrimaryServices();

    TCallServerOptions callOptions = CallServerOptions(FParams);
    FRPM = std::make_unique<TCvVeltoBORemoteProcManager>(*FServices, std::move(callOptions));
    // The hooks are set before SetActive, so that no connection can arrive without them.
    if (FParams.Server.LaptopMode) {
        FRPM->SetOnBeforeFirstClientConnect([this](TCVRemoteProcManager &sender) { BeforeFirstClientConnect(sender); });
        FRPM->SetOnOtherClientConnect([this](TCVRemoteProcManager &sender) { OnOtherClientConnect(sender); });
        FRPM->SetOnAfterLastClientDisconnect(
            [this](TCVRemoteProcManager &sender) { AfterLastClientDisconnect(sender); });
        Log("[TCvVeltoServerMgr.Start]Laptop Mode Enabled", ltNormal);
    }
    FRPM->SetActive(true);

    Log("[TCvVeltoServerMgr.Start]Server started: Version " + FVersion, ltNormal);
    OSLog("[TCvVeltoServerMgr.Start]Server Started: Version " + FVersion, false);
}

bool TCvVeltoServerMgr::Stop()
{
    bool result = false;
    if (!FStarted) {
        result = true;
    } else {
        // Cleared first: a connection arriving during the stop then no longer restarts the primary
        // services through the laptop hooks, and a second Stop returns at once.
        FStarted = false;
        try {
            Log("[TCvVeltoServerMgr.Stop]Server stop process. Version " + FVersion + std::string(73, '='), ltDebug);
            OSLog("Sever stop process. Version:" + FVersion, false);
            Log("[TCvVeltoServerMgr.Stop]SendMessage(MLEVENT_SERVERSHUTDOWN)", ltDebug);
            TCVLocalMessage::SendMessage("MLEVENT_SERVERSHUTDOWN", "");
            // Gives the receivers of the shutdown message time to react before the services go.
            std::this_thread::sleep_for(FOptions.ShutdownMessagePause);
            // Joins the laptop threads before the question below. One of them may be stopping the
            // primary services at this moment, and they must not be stopped twice.
            CancelLaptopShutdown();
            if (ServicesRunning()) {
                Log("[TCvVeltoServerMgr.Stop]StopPrimaryServices...", ltDebug);
                StopPrimaryServices();
            } else {
                Log("[TCvVeltoServerMgr.Stop]Primary services are not running", ltDebug);
            }
            StopServer();
            Log("[TCvVeltoServerMgr.Stop]Server Stopped", ltDebug);
            // Reached only if neither the primary services nor StopServer threw; otherwise the
            // result stays false and FServices is kept.
            result = true;
        } catch (const std::exception &e) {
            Log("[TCvVeltoServerMgr.Stop]Exception during stop process: Version " + FVersion + " " + e.what(),
                ltException);
            OSLog("[Stop][Service]Sever stop process exception. Version:" + FVersion + " Exception:" + e.what(), true);
        }
    }
    // After a stop that ran through, the call server and every thread of the
    // server are gone; after one that did not, the services stay for what is
    // left, until the manager goes.
    if (result && FServices) {
        UnbindActionFactory(*FServices);
        FServices.reset();
    }
    FMemCheck.reset();
    return result;
}

// Takes down what StartServer built, call server first, so that no client call meets a closed
// database. Each step checks whether its part exists, as a start may have failed before making it.
void TCvVeltoServerMgr::StopServer()
{
    StopStep("[TCvVeltoServerMgr.Stop]-FreeAndNil(FRPM): Success", "[TCvVeltoServerMgr.Stop]-FreeAndNil(FRPM): Failed:",
             [this] {
                 if (!FRPM)
                     return;
                 FRPM->SetActive(false);
                 std::this_thread::sleep_for(FOptions.CallServerStopPause);
                 FRPM.reset();
             });
    // The last connection's hook may have set a shutdown going meanwhile.
    CancelLaptopShutdown();
    StopStep("[TAltOODBConnection.Deinit]-TAltOODBConnectionMgr.Destroy: Success",
             "[TAltOODBConnection.Deinit]-TAltOODBConnectionMgr.Destroy: Failed:",
             [this] {
                 if (FServices)
                     FServices->CloseDatabase();
             });
    StopStep("[TCvVeltoServerMgr.Stop]-Unlocked DBAccess: Success", "[TCvVeltoServerMgr.Stop]-Unlock DBAccess Failed:",
             [this] {
                 if (!FAccessHeld)
                     return;
                 // Cleared before the unlock, so a failing unlock is not tried again by a later
                 // stop.
                 FAccessHeld = false;
                 ItemAccessPool().UnLock();
             });
    // The pool is the framework's database access: freeing it finalises it.
    StopStep("[TCvVeltoServerMgr.Stop]-FreeAndNil(DBAccess): Success",
             "[TCvVeltoServerMgr.Stop]-FreeAndNil(DBAccess): Failed:", [] {
                 if (DBAccessInitialized())
                     FinalizeDBAccess();
             });
    StopStep("[TCvVeltoServerMgr.Stop]-FinalizeDBAccess: Success", "[TCvVeltoServerMgr.Stop]-FinalizeDBAccess: Failed:",
             [] {});
}

// Only the exact name "START" sets the first time; any other name sets the last time. FServices
// must exist, as it is used unchecked.
void TCvVeltoServerMgr::SaveServerState(const std::string &name)
{
    auto activity = TServerActivity::Create();
    activity->SetVersion(FVersion);
    if (name == "START")
        activity->SetFirstTime(Now());
    else
        activity->SetLastTime(Now());
    activity->EndUpdate();
    TVeltoServerEngine(*FServices).Catalogue().SaveServerActivity(*activity);
}

// Calls the optional hook with the step's number; without a hook it does nothing.
void TCvVeltoServerMgr::Step(int step) const
{
    if (FOptions.BeforePrimaryServicesStep)
        FOptions.BeforePrimaryServicesStep(step);
}

} // namespace server
