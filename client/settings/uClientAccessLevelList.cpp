/*
 * Keeps the client's list of access levels in step with the server. The base list decides when to
 * load, save or delete and calls the overrides here, which pass each request on as one server
 * call. Update and delete messages are told apart by the two names returned below.
 */
#include "client/settings/uClientAccessLevelList.h"

#include "KroShare/uKroExceptions.h"
#include "client/foundation/uClientUserMgr.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "protocol/uCvServerModule.h"

#include <memory>

using namespace kroshare;
using namespace protocol;

TClientAccessLevelList::TClientAccessLevelList() : TManagedItems(std::make_unique<TAccessLevels>())
{
    Items().SetSortFields("Name");
    ListenToMessages();
}

void TClientAccessLevelList::SaveItem(int key)
{
    const TAccessLevel *level = GetITemByPKey(key);
    if (!level)
        return;
    // A server error leaves by exception here, so neither the end of add mode nor the stored event
    // happens for a refused level.
    ServerCalls().SetAccessLevel(*level);
    EndAddMode();
    if (FOnStored)
        FOnStored(key);
}

int TClientAccessLevelList::GetPrimaryKey(TItemClass itemClass)
{
    return ServerCalls().GetNextID(itemClass->ClassName());
}

std::string TClientAccessLevelList::GetUpdateMessageString() const
{
    return "MLEVENT_ACCESSLVLSUPDATE";
}

std::string TClientAccessLevelList::GetDeleteMessageString() const
{
    return "MLEVENT_ACCESSLVLSDELETE";
}

void TClientAccessLevelList::LoadItem(int key, TItem &item)
{
    ServerCalls().GetAccessLevel(key, static_cast<TAccessLevel &>(item));
}

void TClientAccessLevelList::DoDeleteItem(int key)
{
    // Checked first, so a level still in use never reaches the server call.
    if (TClientUserMgr::Singleton().AccesslevelActive(key))
        throw Exception("You can not delete an Access Level that is still assigned to a user.");
    ServerCalls().DeleteAccessLevel(key);
}

void TClientAccessLevelList::DoLoadItems()
{
    ServerCalls().GetAccessLevels(Levels());
}
