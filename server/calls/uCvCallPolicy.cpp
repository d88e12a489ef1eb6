#include "server/calls/uCvCallPolicy.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroStrings.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvParamReader.h"
#include "server/calls/uCvLevelRights.h"
#include "server/engine/uVeltoServerEngine.h"

#include <memory>
#include <type_traits>

namespace {

const TCvCallRule OpenRule;

std::string Refusal(std::string_view callName)
{
    return "Access denied: " + std::string(callName);
}

// What `read` takes from the request, read from a copy so that the handler
// still reads the request whole; nothing without a request or when it does
// not read so.
template <class TRead>
auto Peek(const TCvParamRIndyCompression *request, TRead read)
    -> std::optional<std::invoke_result_t<TRead, TCvParamRIndyCompression &>>
{
    if (!request)
        return std::nullopt;
    TCvParamRIndyCompression copy = *request;
    try {
        return read(copy);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// The password record the request names: its first value. A request that
// does not open with an integer names none.
std::optional<int> RequestedPasswordRecord(const TCvParamRIndyCompression *request)
{
    return Peek(request, [](TCvParamRIndyCompression &r) { return r.GetInteger(); });
}

// A memory check's delete flag, after the controller, the string and the
// download types.
bool DeleteFlag(TCvParamRIndyCompression &r)
{
    r.GetInteger();
    r.GetInteger();
    TIntegerList types;
    r.GetIntegers(types);
    return r.GetBoolean();
}

// An upload's folder kind, after the file name and the piece.
int FolderKind(TCvParamRIndyCompression &r)
{
    r.GetParam();
    r.GetBytes();
    return r.GetInteger();
}

// The key of the report item the request holds (0 or less for a new one).
int ReportItemKey(TCvParamRIndyCompression &r)
{
    const std::unique_ptr<TItem> record = r.GetItem();
    const auto *item = dynamic_cast<const TReportItem *>(record.get());
    if (!item)
        throw ECvParamError("The request holds no report item");
    return item->GetReportItemID();
}

// A new report item (no key, or a key under which nothing is stored) is
// anyone's to store; a stored one belongs to the user it names as stored,
// whatever the request says, and to the administrator.
bool MayStoreReportItem(const TCvConnectionUser &user, bool administrator, TVeltoServerEngine &engine,
                        const TCvParamRIndyCompression *request)
{
    const std::optional<int> key = Peek(request, ReportItemKey);
    if (!key)
        return false;
    if (*key <= 0 || administrator)
        return true;
    const std::unique_ptr<TReportItem> stored = engine.Jobs().GetReportItem(*key);
    return !stored || (!user.Watchdog && SameText(stored->GetUsername(), user.UserName));
}

} // namespace

bool TCvCallPolicy::IsAdministrator(const TCvConnectionUser &user) const
{
    return FLevelRights && FLevelRights->IsAdministrator(user);
}

// The user's own level, Guest's for the watchdog account and a level that
// does not exist, none for a user deleted since its login.
bool TCvCallPolicy::HasAnyAction(const TCvConnectionUser &user, const std::vector<TVeltoActionCode> &actions) const
{
    return FLevelRights && FLevelRights->HasAnyAction(user, actions);
}

TCvCallPolicy TCvCallPolicy::ServerPolicy()
{
    TCvCallPolicy policy;
    for (const char *name : {"RPC_SAVEUSER", "RPC_DELETEUSER", "RPC_SECURITY_SETVELTOACTION",
                             "RPC_SECURITY_SETACCESSLEVEL", "RPC_SECURITY_DELETEACCESSLEVEL",
                             "RPC_SECURITY_SETVELTOACTIONSETTING"})
        policy.SetRule(name, {TCvCallRight::Administrator, {}});
    for (const char *name : {"RPC_SETPASSWORD", "RPC_GETPASSWORD"})
        policy.SetRule(name, {TCvCallRight::OwnPasswordOrAdministrator, {}});
    // The server's diagnostics: its logging switches and its log files.
    for (const char *name : {"RPC_SETLOGGINGFLAG", "RPC_LIST_LOG_FILES", "RPC_FETCH_LOG_FILE"})
        policy.SetRule(name, {TCvCallRight::Administrator, {}});
    // Queued downloads and communication statistics: the right to delete or
    // reset all covers one as well; the download queue's changes are
    // priorities.
    policy.SetRule("RPC_DELETE_MEMORYDOWNLOAD_ITEM",
                   {TCvCallRight::Action, {ACTION_MEMORY_DOWNLOAD_DELETE, ACTION_MEMORY_DOWNLOAD_DELETEALL}});
    policy.SetRule("RPC_UPDATE_MEMORYDOWNLOAD_ITEM", {TCvCallRight::Action, {ACTION_MEMORY_DOWNLOAD_PRIORITY}});
    policy.SetRule("RPC_SITECONNSTATS_RESETSITE", {TCvCallRight::Action, {ACTION_COMMS_RESET_SITE, ACTION_COMMS_RESET}});
    policy.SetRule("RPC_SITECONNSTATS_RESETALL", {TCvCallRight::Action, {ACTION_COMMS_RESET}});
    policy.SetRule("RPC_SITECONNSTATS_UPDATEVERSION", {TCvCallRight::Action, {ACTION_COMMS_FORCE_UPDATE}});
    // Changing controllers and their configuration, and the connection
    // tests of the add-site screen, which dial the address the client
    // gives; reads, searches and real-time values stay open.
    for (const char *name : {"RPC_SAVER3300", "RPC_SAVENEWR3300", "RPC_UPDATE_SITE", "RPC_DELR3300",
                             "RPC_DELETENEWR3300", "RPC_WIPE_R3300", "RPC_BUILDSITE", "RPC_RESET_CONNECTION_STRINGS",
                             "RPC_SAVE_R3K_CONFIG", "RPC_BEGIN_ADD_SITE", "RPC_CANCEL_ADD_SITE",
                             "RPC_FORCE_MONOBLOCK_LIMIT_UPDATE", "RPC_SET_GLOBAL_READING_STATUS",
                             "RPC_GETCHECKCONNECTION", "RPC_SITE_CHECK_START"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_SITE_CONFIG_EDIT}});
    // The battery types that sites are configured with.
    for (const char *name : {"SAVEBATTERYTYPE", "DELETEBATTERYTYPE"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_BATTERY_TYPES_EDIT}});
    // The client enables and disables a connection by saving it.
    policy.SetRule("RPC_SAVECONNECTIONINFO",
                   {TCvCallRight::Action, {ACTION_SITE_CONFIG_EDIT, ACTION_SITE_CONFIG_ENABLE_DISABLE}});
    policy.SetRule("RPC_ENABLE_CONNECTION", {TCvCallRight::Action, {ACTION_SITE_CONFIG_ENABLE_DISABLE}});
    policy.SetRule("RPC_SAVECONNECTIONINFOS", {TCvCallRight::Action, {ACTION_SITE_CONFIG_DISABLE_ALL}});
    for (const char *name : {"RPC_UPDATESITENAMEONHARDWARE", "RPC_UPDATE_SITENAME_FROM_HARDWARE"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_SITE_CONFIG_ALTER_SITE_NAME}});
    policy.SetRule("RPC_SETR3300_DATETIME",
                   {TCvCallRight::Action, {ACTION_SITE_CONFIG_SYNC_TIME, ACTION_SITE_CONFIG_SET_TIME}});
    // Its delete flag removes the memories from the controller.
    policy.SetRule("RPC_FORCESITEMEMORYCHECK", {.Right = TCvCallRight::ActionAndFlaggedAction,
                                                .Actions = {ACTION_MEMORY_DOWNLOAD_FORCE},
                                                .FlaggedActions = {ACTION_MEMORY_DOWNLOAD_DELETE}});
    // A fresh reading of the dashboard's status.
    policy.SetRule("RPC_FORCESTATUSCHECK", {TCvCallRight::Action, {ACTION_DASHBOARD_REFRESH}});
    // Deletes memories whether downloaded or not.
    policy.SetRule("RPC_DELETESITEMEMORIES", {TCvCallRight::Administrator, {}});
    // Alarms: clearing from either screen that offers it, notes, archiving
    // and sending one on demand.
    policy.SetRule("RPC_CLEARALARM_V2",
                   {TCvCallRight::Action, {ACTION_ALARM_STATUS_CLEAR, ACTION_REALTIME_CLEAR_ALARMS}});
    policy.SetRule("RPC_SAVENOTE", {TCvCallRight::Action, {ACTION_ALARM_STATUS_SAVE_NOTES}});
    policy.SetRule("RPC_ARCHIVEALARMS_V2", {TCvCallRight::Action, {ACTION_ALARM_STATUS_ARCHIVE}});
    for (const char *name : {"RPC_EMAILEVENT", "RPC_SMSEVENT"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_ALARM_STATUS_NOTIFY}});
    policy.SetRule("RPC_SETEVENTTYPENOTIFY", {TCvCallRight::Action, {ACTION_NOTIFICATIONS_EDIT}});
    // Site logs: each of reading and writing them is a right of its own.
    policy.SetRule("RPC_GET_SITE_LOGS", {TCvCallRight::Action, {ACTION_SITE_CONFIG_LOG_VIEW}});
    policy.SetRule("RPC_SAVE_SITE_LOG", {TCvCallRight::Action, {ACTION_SITE_CONFIG_LOG_ADD}});
    policy.SetRule("RPC_DELETE_SITE_LOG", {TCvCallRight::Action, {ACTION_SITE_CONFIG_LOG_DELETE}});
    // Virtual-site configuration: flags, jobs and device inputs change a controller's set-up.
    for (const char *name : {"RPC_SET_CONFIG_UPDATING", "RPC_ADD_UPDATE_LIMITS_JOB",
                             "RPC_ADD_DISABLE_NOTIFICATIONS_JOB", "RPC_UPDATE_R3300_VERSION_INFO",
                             "RPC_CREATE_DEVICEINPUTS", "RPC_CREATE_STRING_DEVICE_INPUTS"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_SITE_CONFIG_EDIT}});
    policy.SetRule("RPC_SYNC_VELTO_TO_MONITOR", {TCvCallRight::Action, {ACTION_SITE_CONFIG_SYNC_STRCONFIG}});
    // Reports, imports and exports: uploads feed the importer (folder kind
    // 0) and the report programs (kind 1); the error folder's files become
    // the mail-server check's events. Storing and stopping jobs are the
    // rights of their screens. Reading stays open, the files read being
    // confined to their folders.
    policy.SetRule("UPLOAD_FILE_BYNAME", {.Right = TCvCallRight::ActionByFolderKind,
                                          .KindActions = {{0, {ACTION_IMPORT_NEW}}, {1, {ACTION_REPORTS_NEW}}}});
    for (const char *name : {"SAVE_IMPORT_JOB", "RPC_DELETE_IMPORT_HISTORY"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_IMPORT_NEW, ACTION_IMPORT_CANCEL}});
    policy.SetRule("SAVEREPORTITEM",
                   {TCvCallRight::ActionAndOwnReportItem, {ACTION_REPORTS_NEW, ACTION_REPORTS_CANCEL}});
    // The client marks the export jobs it fetches.
    for (const char *name : {"SAVE_EXPORT_REQUESTS", "RPC_PUSH_EXPORT_CONTROL_REQUEST", "SAVE_EXPORT_JOB"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_EXPORT_NEW}});
    for (const char *name : {"RPC_PUSH_EXPORT_CONTROL_CANCEL", "RPC_CANCEL_EXPORT_REQUEST"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_EXPORT_CANCEL}});
    for (const char *name : {"RPC_PUSH_EXPORT_CONTROL_DELETE", "RPC_DELETE_EXPORT_REQUEST"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_EXPORT_DELETE}});
    // The server's own settings, logo and allocator snapshot; its log files
    // (above) name sites, users and addresses.
    for (const char *name : {"RPC_SETSERVERINIFILE", "RPC_SETEMAILSERVERINIFILE", "RPC_SETSERVERMISCSETTINGS",
                             "RPC_UPLOADCOMPANYLOGO", "RPC_TAKE_MEMORY_SNAPSHOT"})
        policy.SetRule(name, {TCvCallRight::Administrator, {}});
    // The mail host and account; a text pushed to every client; the
    // server's download schedule and status readings, and its restart flag.
    for (const char *name : {"RPC_GETEMAILSERVERINIFILE", "RPC_TEST_LOCAL_MESSAGE",
                             "RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS", "RPC_STOP_STATUSREADING"})
        policy.SetRule(name, {TCvCallRight::Administrator, {}});
    policy.SetRule("RPC_GET_SERVERSTATE", {TCvCallRight::AdministratorWhenRequested, {}});
    return policy;
}

void TCvCallPolicy::SetRule(std::string callName, TCvCallRule rule)
{
    FRules.insert_or_assign(std::move(callName), std::move(rule));
}

const TCvCallRule &TCvCallPolicy::Rule(std::string_view callName) const
{
    const auto found = FRules.find(callName);
    return found == FRules.end() ? OpenRule : found->second;
}

bool TCvCallPolicy::NeedsRequest(std::string_view callName) const
{
    switch (Rule(callName).Right) {
    case TCvCallRight::Open:
    case TCvCallRight::Action:
    case TCvCallRight::Administrator:
        return false;
    case TCvCallRight::OwnPasswordOrAdministrator:
    case TCvCallRight::ActionAndFlaggedAction:
    case TCvCallRight::ActionByFolderKind:
    case TCvCallRight::ActionAndOwnReportItem:
    case TCvCallRight::AdministratorWhenRequested:
        return true;
    }
    return true;
}

std::optional<std::string> TCvCallPolicy::Check(std::string_view callName, const TCvConnectionUser &user,
                                                TVeltoServerEngine *engine,
                                                const TCvParamRIndyCompression *request) const
{
    const TCvCallRule &rule = Rule(callName);
    bool allowed = false;
    switch (rule.Right) {
    case TCvCallRight::Open:
        allowed = true;
        break;
    case TCvCallRight::Action:
        allowed = engine && HasAnyAction(user, rule.Actions);
        break;
    case TCvCallRight::Administrator:
        allowed = IsAdministrator(user);
        break;
    case TCvCallRight::OwnPasswordOrAdministrator:
        if (IsAdministrator(user)) {
            allowed = true;
        } else {
            const std::optional<int> record = RequestedPasswordRecord(request);
            allowed = !user.Watchdog && user.UserPasswordID > 0 && record == user.UserPasswordID;
        }
        break;
    case TCvCallRight::ActionAndFlaggedAction:
        if (const std::optional<bool> flagged = Peek(request, DeleteFlag); flagged && engine)
            allowed = HasAnyAction(user, rule.Actions) &&
                      (!*flagged || HasAnyAction(user, rule.FlaggedActions));
        break;
    case TCvCallRight::ActionByFolderKind:
        if (const std::optional<int> kind = Peek(request, FolderKind)) {
            const auto rights = rule.KindActions.find(*kind);
            allowed = rights == rule.KindActions.end() ? IsAdministrator(user)
                                                       : engine && HasAnyAction(user, rights->second);
        }
        break;
    case TCvCallRight::ActionAndOwnReportItem:
        allowed = engine && HasAnyAction(user, rule.Actions) && MayStoreReportItem(user, IsAdministrator(user), *engine, request);
        break;
    case TCvCallRight::AdministratorWhenRequested:
        if (const std::optional<bool> restart = Peek(request, [](TCvParamRIndyCompression &r) { return r.GetBoolean(); }))
            allowed = !*restart || IsAdministrator(user);
        break;
    }
    if (allowed)
        return std::nullopt;
    return Refusal(callName);
}
