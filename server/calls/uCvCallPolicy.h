#pragma once

#include "model/users/uVeltoAction.h"
#include "server/calls/uCVTCPConnectionManager.h"
#include "server/settings/uServerNamespace.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace protocol {
class TCvParamRIndyCompression;
} // namespace protocol

namespace server {

class TCvLevelRights;
class TVeltoServerEngine;

// What a call asks of the user of the connection that makes it.
enum class TCvCallRight {
    // Anyone logged in.
    Open,
    // A level whose right on any one of the actions is enabled.
    Action,
    // The level named exactly "Admin".
    Administrator,
    // The caller's own password record (the request's first integer), or
    // the administrator.
    OwnPasswordOrAdministrator,
    // As Action; a request whose delete flag is set (its fourth value, after
    // the controller, the string and the download types) needs one of
    // FlaggedActions as well.
    ActionAndFlaggedAction,
    // By the upload's folder kind (its third value, after the file name and
    // the piece): one of that kind's KindActions; a kind without rights
    // there is the administrator's.
    ActionByFolderKind,
    // As Action; a report item that is stored (the request's record, by its
    // key) is changed only by the user it names or the administrator.
    ActionAndOwnReportItem,
    // Anyone logged in; a request whose first value is true (asking for a
    // restart) is the administrator's.
    AdministratorWhenRequested,
};

struct TCvCallRule {
    TCvCallRight Right = TCvCallRight::Open;
    // For Action and the rights built on it: any one suffices.
    std::vector<TVeltoActionCode> Actions;
    // For ActionAndFlaggedAction: any one suffices.
    std::vector<TVeltoActionCode> FlaggedActions;
    // For ActionByFolderKind, by folder kind: any one suffices.
    std::map<int, std::vector<TVeltoActionCode>> KindActions;
};

// The rules the handlers' call tables name most.
inline TCvCallRule ForAdministrator()
{
    return {.Right = TCvCallRight::Administrator};
}
inline TCvCallRule ForAnyAction(std::vector<TVeltoActionCode> actions)
{
    return {.Right = TCvCallRight::Action, .Actions = std::move(actions)};
}

// The name of the level whose users may do everything.
inline constexpr std::string_view AdministratorLevelName = "Admin";
// The level whose rights the watchdog account and users of a level that does
// not exist get.
inline constexpr std::string_view GuestLevelName = "Guest";

// Which user may make which call, consulted by the dispatch before a handler
// runs. A call without a row is open to every logged-in user. Who is the
// administrator and what a level may do comes from the level rights in
// memory, which follow every change of users, levels and rights; without
// them no action or administrator right is granted, and a check that cannot
// have them raises ECvLevelRights.
//
// Not thread-safe while rows and the level rights are set; afterwards any
// number of threads may check calls, each with its own connection's engine.
class TCvCallPolicy {
public:
    // The server's rows, each the rule beside its call in the call table of
    // the server's handler class that answers it: writing users and the
    // rights, the logging switches, the log files, the server's settings and
    // run-time switches administrator only; the password calls own record or
    // administrator; everything else that changes what the server stores or
    // does by the level's right of the client screen that makes the call.
    static TCvCallPolicy ServerPolicy();

    void SetRule(std::string callName, TCvCallRule rule);
    // Open for a name without a row; names compare exactly.
    const TCvCallRule &Rule(std::string_view callName) const;
    // Whether the decision needs the request packet read ahead of the handler.
    bool NeedsRequest(std::string_view callName) const;

    // The refusal text, or nothing when the user may make the call. The
    // request is the call's request packet when NeedsRequest says so (it is
    // looked into, not consumed; one that does not read as the rule expects
    // is refused); the engine is the connection's (without one, no action
    // right is granted and no stored record is read).
    std::optional<std::string> Check(std::string_view callName, const TCvConnectionUser &user,
                                     TVeltoServerEngine *engine, const TCvParamRIndyCompression *request) const;

    // The rights the checks read, which must outlive them; the call server
    // sets them as it starts and unsets them (nullptr) as it stops.
    void SetLevelRights(TCvLevelRights *rights) { FLevelRights = rights; }
    // Whether the user counts as the administrator now: a stored user of the
    // level named exactly "Admin" (never the watchdog account).
    bool IsAdministrator(const TCvConnectionUser &user) const;

private:
    bool HasAnyAction(const TCvConnectionUser &user, const std::vector<TVeltoActionCode> &actions) const;

    std::map<std::string, TCvCallRule, std::less<>> FRules;
    TCvLevelRights *FLevelRights = nullptr;
};

} // namespace server
