// The stubs of users, access levels and the client actions they allow.

#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroStrings.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvServerModule.h"

namespace protocol {

namespace {

// Copies the record the call answered into the caller's record; one of
// another class (or none) is an error, never silently a blank record.
void CopyReplyRecord(std::string_view call, TCvParamRIndyCompression &r, TItem &target)
{
    const std::unique_ptr<TItem> record = r.GetItem();
    if (!record || !record->ItemClass()->InheritsFrom(target.ItemClass()))
        throw EConvertError(std::string(call) + " answered " + (record ? "a " + record->ClassName() : "no record") +
                            " where a " + target.ClassName() + " was expected");
    TItemUpdate bracket(target);
    target.Assign(*record);
}

} // namespace

void TCvServerModule::GetUsers(TCvUsers &list)
{
    TListUpdate bracket(list);
    list.Clear();
    FConnection->Call("RPC_GETUSERS", {}, [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetUser(int userId, TCvUser &user)
{
    FConnection->Call(
        "RPC_GETUSER", [&](TCvParamWIndyCompression &w) { w.AddInteger(userId); },
        [&](TCvParamRIndyCompression &r) { CopyReplyRecord("RPC_GETUSER", r, user); });
}

void TCvServerModule::SaveUser(const TCvUser &user)
{
    // The reply's Boolean says nothing: the packet is taken, nothing read.
    FConnection->Call("RPC_SAVEUSER", [&](TCvParamWIndyCompression &w) { w.AddItem(&user); });
}

void TCvServerModule::DeleteUser(int userId)
{
    FConnection->Call(
        "RPC_DELETEUSER", [&](TCvParamWIndyCompression &w) { w.AddInteger(userId); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::SetPassword(const TCvUser &user, const std::string &newPassword)
{
    const std::string hash = GetPasswordHash(UpperCase(user.GetUserName()), newPassword);
    FConnection->Call(
        "RPC_SETPASSWORD",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(user.GetUserPasswordID());
            w.AddParam(hash);
        },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

TCvServerModule::TPasswordAnswer TCvServerModule::GetPassword(int userPasswordId)
{
    TPasswordAnswer answer;
    answer.Challenge = GetRandomData();
    FConnection->Call(
        "RPC_GETPASSWORD",
        [&](TCvParamWIndyCompression &w) {
            w.AddInteger(userPasswordId);
            w.AddParam(answer.Challenge);
        },
        [&](TCvParamRIndyCompression &r) { answer.Response = r.GetParam(); });
    return answer;
}

void TCvServerModule::GetAccessLevels(TAccessLevels &list)
{
    FConnection->Call("RPC_SECURITY_GETACCESSLEVELS", {}, [&](TCvParamRIndyCompression &r) {
        TListUpdate bracket(list);
        list.Clear();
        r.GetItems(list);
    });
}

void TCvServerModule::GetAccessLevel(int accessLevelId, TAccessLevel &level)
{
    FConnection->Call(
        "RPC_SECURITY_GETACCESSLEVEL", [&](TCvParamWIndyCompression &w) { w.AddInteger(accessLevelId); },
        [&](TCvParamRIndyCompression &r) { CopyReplyRecord("RPC_SECURITY_GETACCESSLEVEL", r, level); });
}

void TCvServerModule::SetAccessLevel(const TAccessLevel &level)
{
    FConnection->Call(
        "RPC_SECURITY_SETACCESSLEVEL", [&](TCvParamWIndyCompression &w) { w.AddItem(&level); },
        [](TCvParamRIndyCompression &r) { r.GetBoolean(); });
}

void TCvServerModule::DeleteAccessLevel(int accessLevelId)
{
    FConnection->Call("RPC_SECURITY_DELETEACCESSLEVEL",
                      [&](TCvParamWIndyCompression &w) { w.AddInteger(accessLevelId); });
}

void TCvServerModule::SetVeltoAction(const TVeltoAction &action)
{
    FConnection->Call("RPC_SECURITY_SETVELTOACTION", [&](TCvParamWIndyCompression &w) { w.AddItem(&action); });
}

void TCvServerModule::SetVeltoActionSetting(const TVeltoActionSetting &setting)
{
    FConnection->Call("RPC_SECURITY_SETVELTOACTIONSETTING",
                      [&](TCvParamWIndyCompression &w) { w.AddItem(&setting); });
}

void TCvServerModule::GetVeltoActions(TVeltoActions &list)
{
    FConnection->Call("RPC_SECURITY_GETVELTOACTIONS", {}, [&](TCvParamRIndyCompression &r) { r.GetItems(list); });
}

void TCvServerModule::GetVeltoActionSettings(int accessLevelId, TVeltoActionSettings &list)
{
    FConnection->Call(
        "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED",
        [&](TCvParamWIndyCompression &w) { w.AddInteger(accessLevelId); },
        [&](TCvParamRIndyCompression &r) {
            TListUpdate bracket(list);
            list.Clear();
            r.GetItems(list);
        });
}

void TCvServerModule::GetVeltoActionSettings(TVeltoActionSettings &list)
{
    FConnection->Call("RPC_SECURITY_GETVELTOACTIONSETTINGSALL", {}, [&](TCvParamRIndyCompression &r) {
        TListUpdate bracket(list);
        list.Clear();
        r.GetItems(list);
    });
}

void TCvServerModule::GetVeltoActionSetting(int settingId, TVeltoActionSetting &setting)
{
    FConnection->Call(
        "RPC_SECURITY_GETVELTOACTIONSETTING", [&](TCvParamWIndyCompression &w) { w.AddInteger(settingId); },
        [&](TCvParamRIndyCompression &r) { CopyReplyRecord("RPC_SECURITY_GETVELTOACTIONSETTING", r, setting); });
}

} // namespace protocol
