/*
 * Caches the user accounts for the client and answers questions about the user who is logged in.
 * TClientUserList supplies the server calls and message names that its base class works with;
 * TClientUserMgr adds the shared instance and loads the list on the first read that needs it. The
 * current user's ID is static, so it does not depend on the instance existing.
 */
#include "client/foundation/uClientUserMgr.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uVeltoConstants.h"
#include "client/foundation/uCvRemoteProcClient.h"

#include <memory>

using namespace kroshare;

namespace {

std::unique_ptr<TClientUserMgr> &Instance()
{
    static std::unique_ptr<TClientUserMgr> instance;
    return instance;
}

} // namespace

TClientUserList::TClientUserList() : TManagedItems(std::make_unique<TCvUsers>())
{
    Items().SetSortFields("UserName");
    ListenToMessages();
}

void TClientUserList::SaveItem(int key)
{
    const TCvUser *user = GetITemByPKey(key);
    if (!user)
        return;
    if (user->GetUserName().empty())
        throw Exception("Username is empty.");
    // Add mode ends only after the server has taken the user; an empty name or a failed call
    // leaves it on.
    ServerCalls().SaveUser(*user);
    EndAddMode();
}

int TClientUserList::GetPrimaryKey(TItemClass itemClass)
{
    return ServerCalls().GetNextID(itemClass->ClassName());
}

std::string TClientUserList::GetUpdateMessageString() const
{
    return "MLEVENT_USERUPDATE";
}

std::string TClientUserList::GetDeleteMessageString() const
{
    return "MLEVENT_USERDELETE";
}

void TClientUserList::LoadItem(int key, TItem &item)
{
    ServerCalls().GetUser(key, static_cast<TCvUser &>(item));
}

void TClientUserList::DoDeleteItem(int key)
{
    ServerCalls().DeleteUser(key);
}

void TClientUserList::DoLoadItems()
{
    ServerCalls().GetUsers(Users());
}

TClientUserMgr &TClientUserMgr::Singleton()
{
    std::unique_ptr<TClientUserMgr> &instance = Instance();
    if (!instance)
        instance = std::make_unique<TClientUserMgr>();
    return *instance;
}

void TClientUserMgr::FreeSingleton()
{
    Instance().reset();
}

void TClientUserMgr::CheckLoaded()
{
    if (!FLoaded)
        LoadItems();
}

void TClientUserMgr::LoadItems()
{
    TClientUserList::LoadItems();
    // Set only after the load has returned, so one that throws is tried again by the next
    // CheckLoaded.
    FLoaded = true;
}

TCvUsers &TClientUserMgr::GetUsers()
{
    CheckLoaded();
    return Users();
}

TCvUser *TClientUserMgr::GetCurrentUser()
{
    CheckLoaded();
    return GetITemByPKey(FCurrentUserID);
}

std::string TClientUserMgr::GetUserName(int id)
{
    CheckLoaded();
    const TCvUser *user = GetITemByPKey(id);
    return user ? user->GetUserName() : std::string();
}

std::string TClientUserMgr::GetCurrentUsername()
{
    // An ID of 0 is answered without CheckLoaded, so asking for the name before a login makes no
    // server call.
    if (FCurrentUserID == 0)
        return UpperCase(AdministratorUserName);
    return GetUserName(FCurrentUserID);
}

bool TClientUserMgr::IsGlobalUser()
{
    return GetCurrentUsername() == AdministratorUserName;
}

bool TClientUserMgr::AccesslevelActive(int level)
{
    for (const TCvUser *user : GetUsers().Records())
        if (user->GetAccessLevel() == level)
            return true;
    return false;
}
