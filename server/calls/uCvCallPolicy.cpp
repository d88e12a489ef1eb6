#include "server/calls/uCvCallPolicy.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroStrings.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvParamReader.h"
#include "server/calls/uCvLevelRights.h"
#include "server/calls/uCvServerHandlerClasses.h"
#include "server/engine/uVeltoServerEngine.h"

#include <memory>
#include <type_traits>

namespace server {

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
    // A name belongs to the first class that lists it.
    for (const TCvHandlerClass &handlerClass : ServerHandlerClasses())
        for (const auto &[name, rule] : handlerClass.Rules)
            policy.FRules.try_emplace(name, rule);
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

} // namespace server
