// The stubs of monitors, their connection settings and sites: the records,
// the names on the controllers, adding a system and its checks.

#include "KroShare/uIntegerValuePair.h"
#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroStrings.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uMonitorSearchResult.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uR3300MBString.h"
#include "protocol/uCvServerModule.h"

namespace protocol {

namespace {

// What a controller keeps of a system name: this many Windows-1252 bytes.
constexpr std::size_t SystemNameLength = 32;

} // namespace

// The reader refuses a record of another class than the list's, so what
// it appends is of the list's class.
TCvR3300 *TCvServerModule::GetR3300(int r3300Id, TCvR3300s &list)
{
    TCvR3300 *record = nullptr;
    FConnection->Call(
        "RPC_GETR3300", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { record = static_cast<TCvR3300 *>(r.GetItem(list)); });
    return record;
}

TSiteInfo *TCvServerModule::GetSiteInfoForR3300(int r3300Id, TSiteInfoes &list)
{
    TSiteInfo *record = nullptr;
    FConnection->Call(
        "RPC_GETSITEINFOFORR3300", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) {
            record = static_cast<TSiteInfo *>(r.GetItem(list));
        });
    return record;
}

void TCvServerModule::DeleteR3300(int r3300Id)
{
    FConnection->Call(
        "RPC_DELR3300", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::SaveConnectionInfos(bool enabled, const TConnectionInfoes &list)
{
    FConnection->Call(
        "RPC_SAVECONNECTIONINFOS",
        [&](TCvParamWIndyCompression &w) {
            w.AddBoolean(enabled);
            w.AddItems(list);
        },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

std::string TCvServerModule::GetSiteNameFromHardware(int r3300Id)
{
    std::string name;
    FConnection->Call(
        "RPC_GETSITENAMEFROMHARDWARE", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { name = r.GetParam(); });
    return name;
}

// The server trims the name and the controller keeps it in Windows-1252, one
// byte per character: the checks count the same way, so a name passes here
// exactly when the controller can take its length.
void TCvServerModule::CheckSystemName(const std::string &name)
{
    const std::string_view trimmed = Trim(name);
    if (trimmed.empty())
        throw Exception("System name cannot be empty");
    if (Utf8ToAnsi(trimmed).size() > SystemNameLength)
        throw Exception("System name cannot exceed 32 characters");
    if (UpperCase(trimmed) == "NO SITE NAME")
        throw Exception("System name cannot be the default value");
}

void TCvServerModule::UpdateSiteNameOnHardware(int r3300Id, const std::string &name)
{
    CheckSystemName(name);
    FConnection->Call(
        "RPC_UPDATESITENAMEONHARDWARE",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddParam(name);
        },
        [](TCvParamRIndyCompression &r) { r.GetParam(); });
}

std::string TCvServerModule::UpdateSiteNameFromHardware(int r3300Id)
{
    std::string name;
    FConnection->Call(
        "RPC_UPDATE_SITENAME_FROM_HARDWARE", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { name = r.GetParam(); });
    return name;
}

std::string TCvServerModule::GetHostForSitename(const std::string &siteName, ICvRemoteProcClient &connection)
{
    TJobLock lock(connection);
    std::string host;
    connection.Call(
        "RPC_GET_HOST_FOR_SITENAME", [&](TCvParamWIndyCompression &w) { w.AddParam(siteName); },
        [&](TCvParamRIndyCompression &r) { host = r.GetParam(); });
    return host;
}

// The server answers the stored counts first, then the merged ones.
void TCvServerModule::SynchVeltoToMonitor(int r3300Id, bool apply, TIntegerValuePairs &merged,
                                          TIntegerValuePairs &stored)
{
    FConnection->Call(
        "RPC_SYNC_VELTO_TO_MONITOR",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddBoolean(apply);
        },
        [&](TCvParamRIndyCompression &r) {
            r.GetItems(stored);
            r.GetItems(merged);
        });
}

TDateTime TCvServerModule::SetDateTimeOnR3300(int r3300Id, TDateTime dateTime)
{
    TDateTime before{};
    FConnection->Call(
        "RPC_SETR3300_DATETIME",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(r3300Id);
            w.AddDateTime(dateTime);
        },
        [&](TCvParamRIndyCompression &r) { before = r.GetDateTime(); });
    return before;
}

TDateTime TCvServerModule::GetDateTimeFromR3300(int r3300Id)
{
    TDateTime time{};
    FConnection->Call(
        "RPC_GETDATETIMEFROMR3300", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { time = r.GetDateTime(); });
    return time;
}

std::string TCvServerModule::GetR3302ConfigurationFromFile(const std::string &documentText,
                                                           TR3300MBStringList &strings)
{
    std::string name;
    FConnection->Call(
        "RPC_GETCONFIGURATIONFROMFILE", [&](TCvParamWIndyCompression &w) { w.AddParam(documentText); },
        [&](TCvParamRIndyCompression &r) {
            name = r.GetParam();
            r.GetItems(strings);
        });
    return name;
}

std::string TCvServerModule::GetR3300ConfigurationFromHardware(const TConnectionInfo &connectionInfo,
                                                               TR3300MBStringList &strings)
{
    std::string name;
    FConnection->Call(
        "RPC_GETCONFIGURATIONFROMHARDWARE", [&](TCvParamWIndyCompression &w) { w.AddItem(&connectionInfo); },
        [&](TCvParamRIndyCompression &r) {
            name = r.GetParam();
            r.GetItems(strings);
        });
    return name;
}

// The reply ends with whether the controller offers alarms over a web
// socket, which no caller uses: it is read and dropped.
void TCvServerModule::GetR3302PlatformDetails(int r3300Id, std::string &siteName, std::string &softwareVersion,
                                              std::string &hardwareVersion, std::string &timeZone,
                                              std::string &serialNumber)
{
    FConnection->Call(
        "RPC_GETR3302PLATFORMDETAILS", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) {
            siteName = r.GetParam();
            softwareVersion = r.GetParam();
            hardwareVersion = r.GetParam();
            timeZone = r.GetParam();
            serialNumber = r.GetParam();
            r.GetBoolean();
        });
}

void TCvServerModule::MonitorSearch(TMonitorSearchResults &results)
{
    FConnection->Call(
        "RPC_MONITOR_SEARCH", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { r.GetItems(results); });
}

bool TCvServerModule::BeginAddSite(const TR3300AndConnection &bundle)
{
    bool started = false;
    FConnection->Call(
        "RPC_BEGIN_ADD_SITE", [&](TCvParamWIndyCompression &w) { w.AddItem(&bundle); },
        [&](TCvParamRIndyCompression &r) { started = r.GetBoolean(); });
    return started;
}

void TCvServerModule::GetAddSiteStatus(std::uint8_t &result, std::uint8_t &state, int &r3300Id)
{
    FConnection->Call(
        "RPC_GET_ADD_SITE_STATUS", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) {
            result = static_cast<std::uint8_t>(r.GetInteger());
            state = static_cast<std::uint8_t>(r.GetInteger());
            r3300Id = r.GetInteger();
        });
}

void TCvServerModule::CancelAddSite()
{
    FConnection->Call(
        "RPC_CANCEL_ADD_SITE", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

std::string TCvServerModule::GetLastAddSiteError()
{
    std::string error;
    FConnection->Call(
        "RPC_GET_LAST_ADD_SITE_ERROR", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) { error = r.GetParam(); });
    return error;
}

void TCvServerModule::UpdateSite(const TR3300AndConnection &bundle, int &result)
{
    FConnection->Call(
        "RPC_UPDATE_SITE", [&](TCvParamWIndyCompression &w) { w.AddItem(&bundle); },
        [&](TCvParamRIndyCompression &r) { result = r.GetInteger(); });
}

bool TCvServerModule::SiteCheckStart(const TR3300AndConnection &bundle)
{
    bool started = false;
    FConnection->Call(
        "RPC_SITE_CHECK_START", [&](TCvParamWIndyCompression &w) { w.AddItem(&bundle); },
        [&](TCvParamRIndyCompression &r) { started = r.GetBoolean(); });
    return started;
}

int TCvServerModule::SiteCheckGetResult(int &responseCode, std::string &response, std::string &siteName,
                                        int &downloadCount)
{
    int result = 0;
    FConnection->Call(
        "RPC_SITE_CHECK_GET_RESULT", [](TCvParamWIndyCompression &w) { w.AddBoolean(true); },
        [&](TCvParamRIndyCompression &r) {
            result = r.GetInteger();
            responseCode = r.GetInteger();
            response = r.GetParam();
            siteName = r.GetParam();
            downloadCount = r.GetInteger();
        });
    return result;
}

int TCvServerModule::CheckConnection(const TConnectionInfo &connectionInfo, std::string &message)
{
    int result = 0;
    FConnection->Call(
        "RPC_GETCHECKCONNECTION", [&](TCvParamWIndyCompression &w) { w.AddItem(&connectionInfo); },
        [&](TCvParamRIndyCompression &r) {
            result = r.GetInteger();
            message = r.GetParam();
        });
    return result;
}

bool TCvServerModule::CheckSiteComms(int r3300Id)
{
    bool answered = false;
    FConnection->Call(
        "RPC_CHECK_SITE_COMMS", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { answered = r.GetBoolean(); });
    return answered;
}

bool TCvServerModule::CheckAllStringsInFloat(int r3300Id)
{
    bool inFloat = false;
    FConnection->Call(
        "RPC_CHECKALLSTRINGSINFLOAT", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [&](TCvParamRIndyCompression &r) { inFloat = r.GetBoolean(); });
    return inFloat;
}

void TCvServerModule::ResetConnectionStrings(int r3300Id)
{
    FConnection->Call(
        "RPC_RESET_CONNECTION_STRINGS", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::AddUpdateLimitsJob(int r3300Id)
{
    FConnection->Call(
        "RPC_ADD_UPDATE_LIMITS_JOB", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::ForceMonoblockLimitUpdate(int r3300Id)
{
    FConnection->Call(
        "RPC_FORCE_MONOBLOCK_LIMIT_UPDATE", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::ForceSiteStatusCheck(int r3300Id)
{
    FConnection->Call(
        "RPC_FORCESTATUSCHECK", [&](TCvParamWIndyCompression &w) { w.AddInteger(r3300Id); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

// The server reads the test's kind before the monoblock; one-way, so no
// reply is read.
void TCvServerModule::ForceImpedance(int r3300Id, int stringNumber, TImpedanceMode mode, int monoblockNumber)
{
    FConnection->Call("RPC_FORCEIMPEDANCE", [&](TCvParamWIndyCompression &w) {
        w.AddInteger(r3300Id);
        w.AddInteger(stringNumber);
        w.AddInteger(static_cast<std::int16_t>(mode));
        w.AddInteger(monoblockNumber);
    });
}

std::string TCvServerModule::GetSerialPortNames()
{
    std::string names;
    FConnection->Call("RPC_GETSERIALPORTNAMES", {}, [&](TCvParamRIndyCompression &r) { names = r.GetParam(); });
    return names;
}

} // namespace protocol
