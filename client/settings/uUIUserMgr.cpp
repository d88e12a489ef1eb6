/*
 * Keeps the process's one list of user accounts in step with the server. A load assigns each
 * fetched record onto the held user with the same key, so that object stays in place, and adds a
 * copy for an unknown key. The list is created on first use; after a release, the next use creates
 * a new one that counts as not loaded.
 */
#include "client/settings/uUIUserMgr.h"

#include "KroShare/uVeltoConstants.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "model/users/uCvUser.h"
#include "protocol/uCvServerModule.h"

#include <memory>

using namespace kroshare;
using namespace model;
using namespace protocol;

namespace {

std::unique_ptr<TUIUserMgr> &Instance()
{
    static std::unique_ptr<TUIUserMgr> instance;
    return instance;
}

} // namespace

void TUIUserList::DoLoadItems()
{
    TCvUsers fetched;
    ServerCalls().GetUsers(fetched);
    for (const TCvUser *user : fetched.Records()) {
        if (TCvUser *held = GetITemByPKey(user->GetUserID())) {
            TItemUpdate bracket(*held);
            held->Assign(*user);
            continue;
        }
        if (user->GetUserName() == AdministratorUserName)
            continue;
        TCvUser &copy = *Users().Add();
        TItemUpdate bracket(copy, false);
        copy.Assign(*user);
    }
}

TUIUserMgr &TUIUserMgr::Singleton()
{
    std::unique_ptr<TUIUserMgr> &instance = Instance();
    if (!instance)
        instance = std::make_unique<TUIUserMgr>();
    return *instance;
}

void TUIUserMgr::FreeSingleton()
{
    Instance().reset();
}

void TUIUserMgr::LoadItems()
{
    TUIUserList::LoadItems();
    // Set only after the load returns: if the server call throws, the flag keeps its value, and a
    // first load is tried again by the next CheckLoaded.
    FLoaded = true;
}

void TUIUserMgr::CheckLoaded()
{
    if (!FLoaded)
        LoadItems();
}

TCvUsers &TUIUserMgr::GetUsers()
{
    CheckLoaded();
    return Users();
}

void TUIUserMgr::SetPassword(const TCvUser &user, const std::string &password)
{
    ServerCalls().SetPassword(user, password);
}
