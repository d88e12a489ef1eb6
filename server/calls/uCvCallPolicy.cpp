#include "server/calls/uCvCallPolicy.h"

#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvParamReader.h"
#include "server/calls/uCvLevelRights.h"
#include "server/engine/uVeltoServerEngine.h"

#include <algorithm>

namespace {

const TCvCallRule OpenRule;

std::string Refusal(std::string_view callName)
{
    return "Access denied: " + std::string(callName);
}

// The password record the request names: its first value. A request that
// does not open with an integer names none.
std::optional<int> RequestedPasswordRecord(const TCvParamRIndyCompression *request)
{
    if (!request)
        return std::nullopt;
    TCvParamRIndyCompression copy = *request;
    try {
        return copy.GetInteger();
    } catch (const std::exception &) {
        return std::nullopt;
    }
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
    // The right to delete or reset all covers one as well.
    policy.SetRule("RPC_DELETE_MEMORYDOWNLOAD_ITEM",
                   {TCvCallRight::Action, {ACTION_MEMORY_DOWNLOAD_DELETE, ACTION_MEMORY_DOWNLOAD_DELETEALL}});
    policy.SetRule("RPC_SITECONNSTATS_RESETSITE", {TCvCallRight::Action, {ACTION_COMMS_RESET_SITE, ACTION_COMMS_RESET}});
    policy.SetRule("RPC_SITECONNSTATS_RESETALL", {TCvCallRight::Action, {ACTION_COMMS_RESET}});
    // Changing controllers and their configuration; reads, searches, checks
    // and real-time values stay open.
    for (const char *name : {"RPC_SAVER3300", "RPC_SAVENEWR3300", "RPC_UPDATE_SITE", "RPC_DELR3300",
                             "RPC_DELETENEWR3300", "RPC_WIPE_R3300", "RPC_BUILDSITE", "RPC_RESET_CONNECTION_STRINGS",
                             "RPC_SAVE_R3K_CONFIG", "RPC_BEGIN_ADD_SITE", "RPC_CANCEL_ADD_SITE",
                             "RPC_FORCE_MONOBLOCK_LIMIT_UPDATE", "RPC_SET_GLOBAL_READING_STATUS"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_SITE_CONFIG_EDIT}});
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
    policy.SetRule("RPC_FORCESITEMEMORYCHECK", {TCvCallRight::Action, {ACTION_MEMORY_DOWNLOAD_FORCE}});
    // Deletes memories whether downloaded or not.
    policy.SetRule("RPC_DELETESITEMEMORIES", {TCvCallRight::Administrator, {}});
    // Site logs: reading stays open, writing them is a right of its own.
    policy.SetRule("RPC_SAVE_SITE_LOG", {TCvCallRight::Action, {ACTION_SITE_CONFIG_LOG_ADD}});
    policy.SetRule("RPC_DELETE_SITE_LOG", {TCvCallRight::Action, {ACTION_SITE_CONFIG_LOG_DELETE}});
    // Virtual-site configuration: flags, jobs and device inputs change a controller's set-up.
    for (const char *name : {"RPC_SET_CONFIG_UPDATING", "RPC_ADD_UPDATE_LIMITS_JOB",
                             "RPC_ADD_DISABLE_NOTIFICATIONS_JOB", "RPC_UPDATE_R3300_VERSION_INFO",
                             "RPC_CREATE_DEVICEINPUTS", "RPC_CREATE_STRING_DEVICE_INPUTS"})
        policy.SetRule(name, {TCvCallRight::Action, {ACTION_SITE_CONFIG_EDIT}});
    policy.SetRule("RPC_SYNC_VELTO_TO_MONITOR", {TCvCallRight::Action, {ACTION_SITE_CONFIG_SYNC_STRCONFIG}});
    // Reports, imports and exports: uploads feed the importer and the report
    // programs; storing and stopping jobs are the rights of their screens.
    // Reading stays open, the files read being confined to their folders.
    policy.SetRule("UPLOAD_FILE_BYNAME", {TCvCallRight::Action, {ACTION_IMPORT_NEW, ACTION_REPORTS_NEW}});
    policy.SetRule("SAVE_IMPORT_JOB", {TCvCallRight::Action, {ACTION_IMPORT_NEW, ACTION_IMPORT_CANCEL}});
    policy.SetRule("SAVEREPORTITEM", {TCvCallRight::Action, {ACTION_REPORTS_NEW, ACTION_REPORTS_CANCEL}});
    for (const char *name : {"SAVE_EXPORT_REQUESTS", "RPC_PUSH_EXPORT_CONTROL_REQUEST"})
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
    return Rule(callName).Right == TCvCallRight::OwnPasswordOrAdministrator;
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
    }
    if (allowed)
        return std::nullopt;
    return Refusal(callName);
}
