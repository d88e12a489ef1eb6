// Engine operations on controllers' connection settings, the flags and
// descriptive fields of the controller record, an R3300's clock and
// configuration block, and a new controller's device inputs.
//
// Engine operations that talk to controllers directly: tests of proposed
// connection settings, the communication check of a configured controller,
// the string configuration and platform details read from the devices, the
// host's serial ports, and the float check and ohmic measurements the
// operator starts.
//
// Engine operations that search the local networks for controllers not
// configured yet, on demand or from the background searches' results.

#include "server/engine/uEngineConnections.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroVersion.h"
#include "model/events/uR3302EventDetail.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uStringRTData.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoComPort.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uMonitorSearchResult.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "platform/uSerialPort.h"
#include "platform/uSerialPortList.h"
#include "server/actions/uCvActionQueue.h"
#include "server/alarms/uR3300DeviceInputs.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uJSONToConfiguration.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uCvMonitorSearchMgr.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uTemporaryR3300Link.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uModBLinkParameters.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace server {

namespace {

using namespace std::chrono_literals;

constexpr int R3302Model = 2;
// The test connection of R3300Connected: its read time-out, and the pause
// before each attempt to open it.
constexpr int TestTimeOutMs = 3000;
constexpr std::chrono::milliseconds TestPause = 3000ms;

std::string Key(int key)
{
    return std::to_string(key);
}

// Waits until the installed clock has moved on by `duration`.
void WaitOnClock(std::chrono::milliseconds duration)
{
    const auto until = KroClockNow() + duration;
    while (KroClockNow() < until)
        std::this_thread::sleep_for(10ms);
}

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
void FollowEnabled(const TServerServices &services, int r3300Id, int connectionInfoId, int monitorType, bool enabled)
{
    if (monitorType == R3302Model) {
        if (!enabled)
            services.R3302Pool().EndConnection(r3300Id);
        return;
    }
    TCvR3300ConnectionMgr &pool = services.R3300Pool();
    pool.UpdateConnection(connectionInfoId, enabled);
    if (!enabled)
        pool.ReclaimConnections();
}

} // namespace

// ---- connection settings ----

void TEngineConnections::GetConnectionInfos(TConnectionInfoes &list)
{
    FServices.Controllers().GetConnectionInfos(list);
}

std::unique_ptr<TConnectionInfo> TEngineConnections::GetConnectionInfo(int connectionInfoId)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TConnectionInfo::StaticClass(), connectionInfoId))
        return nullptr;
    return FOODB.GetConnectionInfo(connectionInfoId);
}

TConnectionInfo *TEngineConnections::GetConnectionInfo(int connectionInfoId, TItems &list)
{
    TOODBTransaction transaction(FOODB);
    if (!FOODB.KeyExists(&TConnectionInfo::StaticClass(), connectionInfoId))
        return nullptr;
    return &FOODB.GetConnectionInfo(connectionInfoId, list);
}

void TEngineConnections::SaveConnectionInfo(TConnectionInfo *connectionInfo, bool notifyClients)
{
    if (!connectionInfo)
        return;
    const auto start = std::chrono::steady_clock::now();
    // Raised once the lock is released.
    std::exception_ptr failure;
    {
        TKrLockGuard guard(TCvR3300Mgr::Lock(), "saveconnectioninfos");
        try {
            const int connectionInfoId = [&] {
                TOODBTransaction transaction(FOODB);
                FOODB.SaveConnectionInfo(*connectionInfo);
                const int key = connectionInfo->GetConnectionInfoID();
                SendAfterCommit("IMLEVENT_CIUPDATED", Key(key));
                if (notifyClients)
                    SendAfterCommit("MLEVENT_CIUPDATED", Key(key));
                return key;
            }();
            const bool enabled = connectionInfo->GetEnabled();
            TCvR3300ConnectionMgr &pool = FServices.R3300Pool();
            pool.UpdateConnection(connectionInfoId, enabled);
            if (const int r3300Id = FServices.Controllers().FindbyConnID(connectionInfoId); r3300Id != 0) {
                ForceCommsCheckOf(r3300Id);
                if (!enabled && connectionInfo->GetMonitorType() == R3302Model)
                    FServices.R3302Pool().EndConnection(r3300Id);
                else if (!enabled)
                    pool.ReclaimConnections();
            }
            const auto taken = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            KroLog("[SaveConnectionInfo]Duration for:" + Key(connectionInfoId) + " is " +
                       std::to_string(taken.count()) + "(ms)",
                   kltDebug);
        } catch (const std::exception &e) {
            LogSettingsFailure(e);
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TEngineConnections::SaveConnectionInfos(TConnectionInfoes &list, bool enabled)
{
    std::string failed;
    {
        TKrLockGuard guard(TCvR3300Mgr::Lock(), "saveconnectioninfos");
        for (TConnectionInfo *connectionInfo : list.Records()) {
            {
                TItemUpdate bracket(*connectionInfo);
                connectionInfo->SetEnabled(enabled);
            }
            try {
                SaveConnectionInfo(connectionInfo, false);
            } catch (const std::exception &e) {
                failed += (failed.empty() ? "" : "; ") + Key(connectionInfo->GetConnectionInfoID()) + ": " + e.what();
            }
        }
    }
    SendAfterCommit("MLEVENT_ALLCIUPDATED", "0");
    if (!failed.empty())
        throw EVeltoServerEngine("Unable to save connection settings " + failed);
}

void TEngineConnections::SaveR3302ConnectionInfo(TConnectionInfo *connectionInfo, bool notifyClients)
{
    if (!connectionInfo)
        return;
    TOODBTransaction transaction(FOODB);
    FOODB.SaveConnectionInfo(*connectionInfo);
    SendAfterCommit("IMLEVENT_CIUPDATED", Key(connectionInfo->GetConnectionInfoID()));
    if (notifyClients)
        SendAfterCommit("MLEVENT_CIUPDATED", Key(connectionInfo->GetConnectionInfoID()));
}

void TEngineConnections::SaveConnectionInfoWithoutProcessing(TConnectionInfo &connectionInfo)
{
    TOODBTransaction transaction(FOODB);
    FOODB.SaveConnectionInfo(connectionInfo);
}

void TEngineConnections::EnableConnection(int r3300Id, bool enabled)
{
    try {
        const std::unique_ptr<TCvR3300> r3300 = FEngine.Sites().GetR3300(r3300Id);
        if (!r3300)
            return;
        const std::unique_ptr<TConnectionInfo> connectionInfo = GetConnectionInfo(r3300->GetConnectionInfoID());
        if (!connectionInfo)
            return;
        {
            TItemUpdate bracket(*connectionInfo);
            connectionInfo->SetEnabled(enabled);
        }
        SaveConnectionInfoWithoutProcessing(*connectionInfo);
        ForceCommsCheckOf(r3300Id);
        FollowEnabled(FServices, r3300Id, connectionInfo->GetConnectionInfoID(), connectionInfo->GetMonitorType(),
                      enabled);
        SendAfterCommit("IMLEVENT_CIUPDATED", Key(connectionInfo->GetConnectionInfoID()));
        SendAfterCommit("MLEVENT_CIUPDATED", Key(connectionInfo->GetConnectionInfoID()));
    } catch (const std::exception &e) {
        LogSettingsFailure(e);
        throw;
    }
}

void TEngineConnections::OpenConnection(int r3300Id)
{
    const TCvR3300ConnectionLease lease(FServices.R3300Pool(), r3300Id);
    if (!lease->GetConnected())
        lease->Open();
}

bool TEngineConnections::GetConnectionStatus(int r3300Id)
{
    const TCvR3300ConnectionLease lease(FServices.R3300Pool(), r3300Id);
    return lease->GetConnected();
}

// The pooled connection only answers whether it is open: the test runs on a
// connection of its own, so a download on the pooled one goes on undisturbed.
bool TEngineConnections::R3300Connected(int r3300Id)
{
    try {
        if (!FServices.R3300Pool().SiteIsConnected(r3300Id))
            return false;
        TCvR3300Mgr &registry = FServices.Controllers();
        const std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
        r3300->EndUpdate();
        if (!registry.FindByR3300ID(r3300Id, *r3300))
            return false;
        const std::unique_ptr<TConnectionInfo> connectionInfo =
            registry.FindConnectionInfo(r3300->GetConnectionInfoID());
        if (!connectionInfo)
            return false;
        {
            TItemUpdate bracket(*connectionInfo);
            connectionInfo->SetTimeOut(TestTimeOutMs);
        }
        const std::unique_ptr<TCvModBConnection> connection = TCvModBConnection::NewModBConnection(
            *connectionInfo, ModBLinkSettingsFromServerParameters(FServices.Settings()));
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
        connection->Close();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// ---- flags and descriptive fields of the controller ----

bool TEngineConnections::IsR3300Updating(int r3300Id)
{
    const std::unique_ptr<TCvR3300> r3300 = FEngine.Sites().GetR3300(r3300Id);
    return r3300 && r3300->GetConfigUpdating();
}

void TEngineConnections::SetR3300ConfigUpdatingFlag(int r3300Id, bool flag)
{
    TCvR3300s r3300s;
    FEngine.Sites().GetR3300sFromDB(r3300s, false);
    for (TCvR3300 *r3300 : r3300s.Records()) {
        if (r3300->GetR3300ID() != r3300Id)
            continue;
        {
            TItemUpdate bracket(*r3300);
            r3300->SetConfigUpdating(flag);
        }
        FEngine.Sites().SaveR3300Raw(*r3300, false);
    }
}

void TEngineConnections::ChangeR3300(int r3300Id, const std::function<void(TCvR3300 &)> &change)
{
    std::unique_ptr<TCvR3300> r3300;
    {
        TOODBTransaction transaction(FOODB);
        r3300 = FOODB.GetR3300(r3300Id);
    }
    {
        TItemUpdate bracket(*r3300);
        change(*r3300);
    }
    TOODBTransaction transaction(FOODB);
    FOODB.SaveR3300(*r3300);
    FOODB.AfterCommit([&services = FServices] { services.Controllers().Load(); });
}

void TEngineConnections::SetConfigUpdating(int r3300Id, bool flag)
{
    ChangeR3300(r3300Id, [&](TCvR3300 &r3300) { r3300.SetConfigUpdating(flag); });
}

void TEngineConnections::SetTimeZone(int r3300Id, const std::string &timeZoneName)
{
    ChangeR3300(r3300Id, [&](TCvR3300 &r3300) { r3300.SetTimeZone(timeZoneName); });
}

void TEngineConnections::SetSupportedFeatures(int r3300Id, bool supportsAlarmWebSocket, bool subType)
{
    ChangeR3300(r3300Id, [&](TCvR3300 &r3300) {
        r3300.SetSupportsAlarmWebSocket(supportsAlarmWebSocket);
        r3300.SetMonitorSubType(subType ? 1 : 0);
    });
}

void TEngineConnections::UpdateSiteVersionInfo(int r3300Id, const std::vector<std::string> &versions)
{
    if (r3300Id == 0)
        return;
    const std::string software = versions.size() > 0 ? versions[0] : "";
    const std::string hardware = versions.size() > 1 ? versions[1] : "";
    TOODBTransaction transaction(FOODB);
    const std::unique_ptr<TCvR3300> r3300 = FOODB.GetR3300(r3300Id);
    if (r3300->GetSoftwareVersion() == software && r3300->GetHardwareVersion() == hardware)
        return;
    {
        TItemUpdate bracket(*r3300);
        r3300->SetSoftwareVersion(software);
        r3300->SetHardwareVersion(hardware);
    }
    FOODB.SaveR3300(*r3300);
    SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300Id));
    SendAfterCommit("MLEVENT_R3300UPDATED", Key(r3300Id));
}

void TEngineConnections::UpdateR3300VersionInfo(int r3300Id)
{
    if (!FEngine.Sites().GetR3300(r3300Id))
        return;
    std::vector<std::string> versions;
    TR3300Procedures::GetVersionInfo(FServices, r3300Id, versions);
    UpdateSiteVersionInfo(r3300Id, versions);
}

void TEngineConnections::UpdateR3302VersionInfo(int r3300Id)
{
    if (!FEngine.Sites().GetR3300(r3300Id))
        return;
    std::vector<std::string> versions;
    TR3302Procedures::GetVersionInfo(FServices, r3300Id, versions);
    UpdateSiteVersionInfo(r3300Id, versions);
}

// ---- device inputs of a new controller ----

void TEngineConnections::CreateDeviceInputs(int r3300Id, const TR3300MBStringList &strings, bool notifyClients)
{
    std::unique_ptr<TCvR3300> r3300;
    {
        TOODBTransaction transaction(FOODB);
        r3300 = FOODB.GetR3300(r3300Id);
    }
    std::vector<std::string> versions;
    TR3300Procedures::GetVersionInfo(FServices, r3300Id, versions);
    UpdateSiteVersionInfo(r3300Id, versions);
    TDeviceInputs inputs;
    CreateDevicesForR3300(FServices, *r3300, strings, inputs);

    TOODBTransaction transaction(FOODB);
    FOODB.SaveDeviceInputs(inputs);
    // Loaded again: the versions were saved since, and the record is
    // written whole.
    r3300 = FOODB.GetR3300(r3300Id);
    {
        TItemUpdate bracket(*r3300);
        r3300->SetConfigUpdating(false);
        r3300->SetReadingStatusEnabled(true);
    }
    FOODB.SaveR3300(*r3300);
    // Saved past the store: it learns of the controller's inputs by reading
    // them again.
    FOODB.AfterCommit([&services = FServices, r3300Id] { services.DeviceInputs().ReloadR3300(r3300Id); });
    if (notifyClients) {
        SendAfterCommit("IMLEVENT_R3300UPDATED", Key(r3300Id));
        SendAfterCommit("MLEVENT_R3300UPDATED", Key(r3300Id));
    }
}

void TEngineConnections::CreateStringDeviceInputs(int r3300Id, const TR3300MBString &string)
{
    TR3300MBStringList strings;
    {
        TItem *copy = strings.Add();
        TItemUpdate bracket(*copy, false);
        copy->Assign(string);
    }
    std::unique_ptr<TCvR3300> r3300;
    {
        TOODBTransaction transaction(FOODB);
        r3300 = FOODB.GetR3300(r3300Id);
    }
    TDeviceInputs inputs;
    CreateDevicesForR3300(FServices, *r3300, strings, inputs);
    FEngine.DeviceInputs().SaveDeviceInputs(inputs);
}

// ---- clock and configuration block of an R3300 ----

TDateTime TEngineConnections::GetDateTimeFromR3300(int r3300Id)
{
    return TR3300Procedures::GetTime(FServices, r3300Id);
}

TDateTime TEngineConnections::SetR3300DateTime(int r3300Id, TDateTime newTime)
{
    try {
        const TDateTime before = TR3300Procedures::GetTime(FServices, r3300Id);
        TR3300Procedures::SetTime(FServices, r3300Id, newTime);
        return before;
    } catch (const std::exception &e) {
        Log(r3300Id,
            std::string("Exception in method TVeltoServerEngine.SetR3300DateTime. Exception:\"") + e.what() + "\"",
            ltException);
        throw;
    }
}

void TEngineConnections::SaveR3300Cfg(int r3300Id)
{
    TR3300Procedures::SaveR3300Cfg(FServices, r3300Id);
}

namespace {

constexpr int R3300Model = 1;
constexpr std::uint8_t GatewayAddress = 247;
constexpr int EveryString = -2;

const TConnectionInfoSocket &SocketSettings(const TConnectionInfo &connectionInfo, const char *operation)
{
    const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&connectionInfo);
    if (!socket)
        throw EVeltoServerEngine(std::string("TVeltoServerEngine.") + operation + " TConnectionInfo subclass unknown.");
    return *socket;
}

// A connection of its own to the R3302 of the settings, with the server's
// token and certificate rule.
TR3302Connection R3302Link(const TServerServices &services, const TConnectionInfoSocket &settings)
{
    return TR3302Connection(services, 0, settings, R3302LinkSettingsFromServerParameters(services.Settings()));
}

// Whether the software version, cut at its first "-", is newer than the
// minimum. CompareVersions answers 0 when either text does not read as
// major.minor.build, so such a version is not newer.
bool NewerThanMinimum(const std::string &softwareVersion, const std::string &minimum)
{
    return CompareVersions(TrimVersionNumber(softwareVersion), minimum, true) > 0;
}

// 4 for the last configured entry that the settings match, or in laptop mode
// 5 while it is enabled and 0 while it is not; 0 without a match.
int ConfiguredSettingsResult(const TServerServices &services, const std::vector<std::string> &entries,
                             const std::vector<int> &enabledFlags, const std::string &entry)
{
    int found = -1;
    for (std::size_t i = 0; i < entries.size() && i < enabledFlags.size(); ++i)
        if (entries[i] == entry)
            found = static_cast<int>(i);
    if (found < 0)
        return 0;
    if (!services.Settings().Server.LaptopMode)
        return TEngineConnections::CheckSettingsInUse;
    return enabledFlags[static_cast<std::size_t>(found)] != 0 ? TEngineConnections::CheckSettingsEnabled : 0;
}

} // namespace

// ---- connection checks ----

int TEngineConnections::CheckConnection(const TConnectionInfo &connectionInfo, std::string &text)
{
    text.clear();
    const int model = connectionInfo.GetMonitorType();
    if (model != R3300Model && model != R3302Model)
        return CheckUnknownModel;
    const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(&connectionInfo);
    const auto *serial = dynamic_cast<const TConnectionInfoComPort *>(&connectionInfo);
    if (model == R3300Model && socket)
        return CheckR3300SocketConnection(*socket, text);
    if (model == R3300Model && serial)
        return CheckSerialPortConnection(*serial, text);
    if (model == R3302Model && socket)
        return CheckR3302SocketConnection(*socket, text);
    throw EVeltoServerEngine("TVeltoServerEngine.CheckConnection TConnectionInfo subclass unknown.");
}

int TEngineConnections::CheckSocketConnectionSiteExists(const TConnectionInfoSocket &connectionInfo)
{
    std::vector<std::string> names, socketEntries;
    std::vector<int> enabledFlags;
    FEngine.Sites().GetSitenames(names, socketEntries, enabledFlags);
    return ConfiguredSettingsResult(FServices, socketEntries, enabledFlags,
                                    connectionInfo.GetHost() + "=" + std::to_string(connectionInfo.GetPort()));
}

int TEngineConnections::CheckR3300SocketConnection(const TConnectionInfoSocket &connectionInfo, std::string &text)
{
    text.clear();
    try {
        if (const int configured = CheckSocketConnectionSiteExists(connectionInfo); configured != 0)
            return configured;
        {
            const TTemporaryR3300Link link(FServices, connectionInfo, "CheckSocketConnection");
            TR3300Procedures::GetSitename(link.Connection(), GatewayAddress, text);
        }
        return FEngine.Sites().SitenameExists(text) ? CheckSiteNameExists : CheckNewSite;
    } catch (const std::exception &e) {
        text = e.what();
        return CheckFailed;
    }
}

int TEngineConnections::CheckSerialPortConnection(const TConnectionInfoComPort &connectionInfo, std::string &text)
{
    text.clear();
    try {
        std::vector<std::string> names, portEntries;
        std::vector<int> enabledFlags;
        FEngine.Sites().GetSitenamesAndSerialPorts(names, portEntries, enabledFlags);
        if (const int configured = ConfiguredSettingsResult(FServices, portEntries, enabledFlags,
                                                            std::to_string(connectionInfo.GetPort()));
            configured != 0)
            return configured;
        {
            const TTemporaryR3300Link link(FServices, connectionInfo, "CheckSerialConnection");
            TR3300Procedures::GetSitename(link.Connection(), GatewayAddress, text);
        }
        return FEngine.Sites().SitenameExists(text) ? CheckSiteNameExists : CheckNewSite;
    } catch (const std::exception &e) {
        text = e.what();
        return CheckFailed;
    }
}

int TEngineConnections::CheckR3302SocketConnection(const TConnectionInfoSocket &connectionInfo, std::string &text)
{
    text.clear();
    try {
        if (const int configured = CheckSocketConnectionSiteExists(connectionInfo); configured != 0)
            return configured;
        TR3302Connection connection = R3302Link(FServices, connectionInfo);
        TR3302Identity identity;
        TR3302Procedures::GetConfigurationUsingConnection(connection, nullptr, nullptr, nullptr, identity);
        text = identity.Sitename;
        if (!NewerThanMinimum(identity.SoftwareVersion, FServices.Settings().Monitor.MinimumR3302Version))
            return CheckVersionTooOld;
        return FEngine.Sites().SitenameExists(text) ? CheckSiteNameExists : CheckNewSite;
    } catch (const std::exception &e) {
        text = e.what();
        return CheckFailed;
    }
}

bool TEngineConnections::CheckSiteComms(int r3300Id)
{
    try {
        switch (FServices.Controllers().GetMonitorType(r3300Id)) {
        case R3300Model: {
            std::string name;
            TR3300Procedures::GetSitename(FServices, r3300Id, name);
            return true;
        }
        case R3302Model: {
            TR3302EventDetails events;
            TR3302Procedures::GetEvents(FServices, r3300Id, events);
            return true;
        }
        default:
            return false;
        }
    } catch (const std::exception &) {
        return false;
    }
}

// ---- reads from the hardware ----

void TEngineConnections::GetStringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                                TR3300MBStringList &strings)
{
    siteName.clear();
    switch (connectionInfo.GetMonitorType()) {
    case R3300Model:
        GetR3300StringConfiguration(connectionInfo, siteName, strings);
        break;
    case R3302Model:
        GetR3302StringConfiguration(connectionInfo, siteName, strings);
        break;
    default:
        break;
    }
}

void TEngineConnections::GetR3300StringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                                     TR3300MBStringList &strings)
{
    std::string name;
    TR3300MBStringList read;
    {
        const TTemporaryR3300Link link(FServices, connectionInfo, "GetR3300StringConfiguration");
        TR3300Procedures::GetSitename(link.Connection(), GatewayAddress, name);
        TR3300Procedures::GetConfiguredStrings(link.Connection(), read, GatewayAddress);
    }
    siteName = name;
    strings.Assign(read);
}

void TEngineConnections::GetR3302StringConfiguration(const TConnectionInfo &connectionInfo, std::string &siteName,
                                                     TR3300MBStringList &strings)
{
    TR3302Connection connection = R3302Link(FServices, SocketSettings(connectionInfo, "GetR3302StringConfiguration"));
    TR3302Identity identity;
    TR3302Procedures::GetConfigurationUsingConnection(connection, nullptr, &strings, nullptr, identity);
    siteName = identity.Sitename;
}

void TEngineConnections::GetR3302StringConfigurationFromFile(const std::string &documentText, std::string &siteName,
                                                             TR3300MBStringList &strings)
{
    TJSONToConfiguration reader(documentText, 0);
    reader.Parse();
    siteName = reader.Sitename();
    strings.Assign(reader.Strings());
}

void TEngineConnections::GetStringDetailsForMonitorFromHardware(const TConnectionInfo &connectionInfo,
                                                                TStringDetails &details)
{
    TR3302Connection connection =
        R3302Link(FServices, SocketSettings(connectionInfo, "GetStringDetailsForMonitorFromHardware"));
    TR3302Identity identity;
    TR3302Procedures::GetConfigurationUsingConnection(connection, nullptr, nullptr, &details, identity);
}

void TEngineConnections::GetR3302PlatformDetails(int r3300Id, std::string &siteName, bool &supportsAlarmWebSocket,
                                                 std::string &serialNumber, std::string &timeZone,
                                                 std::string &hardwareVersion, std::string &softwareVersion)
{
    siteName.clear();
    serialNumber.clear();
    timeZone.clear();
    hardwareVersion.clear();
    softwareVersion.clear();
    TR3302Identity identity;
    TR3302Procedures::GetConfiguration(FServices, r3300Id, nullptr, nullptr, nullptr, identity);
    siteName = identity.Sitename;
    supportsAlarmWebSocket = identity.SupportsAlarmWS;
    serialNumber = identity.SerialNumber;
    timeZone = identity.Timezone;
    hardwareVersion = identity.HardwareVersion;
    softwareVersion = identity.SoftwareVersion;
}

std::string TEngineConnections::GetSerialPortNames(const std::string &ttyClassFolder)
{
    // Clients and the settings name a port by its number only.
    std::set<int> numbers;
    for (const std::string &port : platform::SerialPortNames(ttyClassFolder)) {
        const std::string device =
            port.starts_with("COM") ? "/dev/ttyS" + std::to_string(std::stoi(port.substr(3)) - 1) : port;
        const std::vector<int> reaching = platform::SerialPortNumbers(device);
        if (reaching.empty())
            KroLog("[GetSerialPortNames]" + device + " left out: no COM number reaches it (see [SERIAL PORTS])",
                   kltDebug);
        numbers.insert(reaching.begin(), reaching.end());
    }
    std::string text;
    for (const int number : numbers)
        text += (text.empty() ? "COM" : ",COM") + std::to_string(number);
    return text;
}

// ---- commands ----

bool TEngineConnections::CheckAllStringsAreFloat(int r3300Id)
{
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        return TR3300Procedures::CheckAllStringsAreFloat(FServices, r3300Id);
    case R3302Model:
        return CheckAllStringsAreFloatOnR3302(r3300Id);
    default:
        return false;
    }
}

bool TEngineConnections::CheckAllStringsAreFloatOnR3302(int r3300Id)
{
    TDeviceInputs inputs;
    FEngine.DeviceInputs().GetDeviceInputsForR3300(r3300Id, inputs);
    TIntegerList stringNumbers;
    FEngine.DeviceInputs().GetNumOfStrings(r3300Id, stringNumbers);
    if (stringNumbers.Count() == 0)
        return true;
    TStringRTDatas readings;
    TR3302Procedures::GetRealTimeForStrings(FServices, r3300Id, stringNumbers, inputs, readings);
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        const TStringRTData *reading = nullptr;
        for (const TStringRTData *candidate : readings.Records())
            if (candidate->GetStringNum() == stringNumbers.Get(i))
                reading = candidate;
        if (!reading || reading->GetMode() != "Float")
            return false;
    }
    return true;
}

bool TEngineConnections::ForceImpedance(int r3300Id, int stringNumber, int kind, int monoblockNumber)
{
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        if (kind == 1)
            TR3300Procedures::ForceImpedance(FServices, r3300Id, monoblockNumber, 1);
        else if (kind == 2)
            TR3300Procedures::ForceImpedance(FServices, r3300Id, stringNumber == EveryString ? -1 : stringNumber, 2);
        return true;
    case R3302Model: {
        TIntegerList stringNumbers;
        if (stringNumber == EveryString)
            FEngine.DeviceInputs().GetNumOfStrings(r3300Id, stringNumbers);
        else
            stringNumbers.Add(stringNumber);
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetDeviceInputsForR3300(r3300Id, inputs);
        for (int i = 0; i < stringNumbers.Count(); ++i) {
            int scopeId = -1;
            if (kind == 1)
                scopeId = FindScopeHierarchyFromMonoblockNumber(inputs, r3300Id, stringNumbers.Get(i), monoblockNumber);
            else if (kind == 2)
                scopeId = FindScopeHierarchyFromStringNumber(inputs, r3300Id, stringNumbers.Get(i));
            TR3302Procedures::ForceImpedance(FServices, r3300Id, scopeId);
        }
        return stringNumbers.Count() > 0;
    }
    default:
        return false;
    }
}

namespace {

// A site finder line split at its last "=": a site name may hold one, an
// address does not.
struct TSiteLine {
    std::string Name;
    std::string Address;
};

TSiteLine SplitSiteLine(const std::string &line)
{
    const std::size_t separator = line.rfind('=');
    if (separator == std::string::npos)
        return {line, ""};
    return {line.substr(0, separator), line.substr(separator + 1)};
}

bool ContainsText(const std::vector<std::string> &texts, const std::string &text)
{
    return std::ranges::any_of(texts, [&](const std::string &known) { return SameText(known, text); });
}

TCvMonitorSearchMgr &Manager(const TServerServices &services, const TEngineSearchOptions &options)
{
    return options.Manager != nullptr ? *options.Manager : services.MonitorSearch();
}

// The configured site names and the hosts of the configured socket settings:
// what a search leaves out.
struct TConfigured {
    std::vector<std::string> Names;
    std::vector<std::string> Hosts;

    explicit TConfigured(TVeltoServerEngine &engine)
    {
        std::vector<std::string> socketEntries;
        std::vector<int> enabledFlags;
        engine.Sites().GetSitenames(Names, socketEntries, enabledFlags);
        for (const std::string &entry : socketEntries)  // "host=port"
            Hosts.push_back(entry.substr(0, entry.rfind('=')));
    }

    bool Known(const std::string &name, const std::string &host) const
    {
        return ContainsText(Names, name) || ContainsText(Hosts, host);
    }
};

} // namespace

void TEngineConnections::MonitorSearch(TMonitorSearchResults &results, TEngineSearchOptions options)
{
    struct TFound {
        int MonitorType;
        std::string Host;
        int Port;
        std::string Sitename;
        int PlatformId;
    };
    std::vector<TFound> found;
    try {
        const int port = options.SiteFinder.SiteNamePort;
        TSiteFinder finder(std::move(options.SiteFinder));
        std::vector<std::string> lines;
        finder.FindSites(lines);
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            TSiteLine site = SplitSiteLine(*line);
            found.push_back({1, std::move(site.Address), port, std::move(site.Name), 0});
        }
    } catch (const std::exception &e) {
        KroLog(std::string("[VeltoServerEngine][MonitorSearch]Exception finding R3301s:") + e.what(), kltDebug);
    }
    try {
        TR3302Finder finder(FServices, std::move(options.R3302Finder));
        finder.FindR3302s();
        for (auto r3302 = finder.R3302s().rbegin(); r3302 != finder.R3302s().rend(); ++r3302)
            found.push_back({2, r3302->IpAddress, r3302->PortNumber, r3302->Sitename, r3302->PlatformId});
    } catch (const std::exception &e) {
        KroLog(std::string("[VeltoServerEngine][MonitorSearch]Exception finding R3302s:") + e.what(), kltDebug);
    }

    const TConfigured configured(FEngine);
    for (const TFound &f : found) {
        if (configured.Known(f.Sitename, f.Host))
            continue;
        TMonitorSearchResult &result = *results.Add();
        result.SetMonitorType(f.MonitorType);
        result.SetHost(f.Host);
        result.SetPort(f.Port);
        result.SetSitename(f.Sitename);
        result.SetPlatformId(f.PlatformId);
        result.EndUpdate();
    }
}

std::string TEngineConnections::R3300TCPSearch(TEngineSearchOptions options)
{
    TSiteFinder finder(std::move(options.SiteFinder));
    std::vector<std::string> lines;
    finder.FindSites(lines);
    const TConfigured configured(FEngine);
    std::string text;
    for (const std::string &line : lines) {
        const TSiteLine site = SplitSiteLine(line);
        if (!configured.Known(site.Name, site.Address))
            text += line + "\r\n";
    }
    return text;
}

void TEngineConnections::GetDetectedMonitors(TMonitorSearchResults &results, TEngineSearchOptions options)
{
    Manager(FServices, options).ListResults(results);
}

std::string TEngineConnections::FindHostForSitename(const std::string &siteName, TEngineSearchOptions options)
{
    std::string host;
    Manager(FServices, options).GetHost(siteName, host);
    return host;
}

} // namespace server
