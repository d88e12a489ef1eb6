/*
 * Caches permission records and passes loads and saves on to the server. The constructor hands the
 * base an empty typed container and then starts listening, so that the update message named below
 * can lead to a reload of the record concerned. The list sets no sort fields.
 */
#include "client/settings/uClientAllVeltoActionSettingsList.h"

#include "client/foundation/uCvRemoteProcClient.h"
#include "protocol/uCvServerModule.h"

#include <memory>

using namespace protocol;

TClientAllVeltoActionSettingsList::TClientAllVeltoActionSettingsList()
    : TManagedItems(std::make_unique<TVeltoActionSettings>())
{
    ListenToMessages();
}

void TClientAllVeltoActionSettingsList::SaveItem(int key)
{
    if (const TVeltoActionSetting *setting = GetITemByPKey(key))
        ServerCalls().SetVeltoActionSetting(*setting);
}

int TClientAllVeltoActionSettingsList::GetPrimaryKey(TItemClass itemClass)
{
    // New keys come from the server, asked for by the item's class name, and are not counted up
    // locally.
    return ServerCalls().GetNextID(itemClass->ClassName());
}

std::string TClientAllVeltoActionSettingsList::GetUpdateMessageString() const
{
    return "MLEVENT_VELTOACTIONSETTINGUPDATE";
}

std::string TClientAllVeltoActionSettingsList::GetDeleteMessageString() const
{
    return "MLEVENT_VELTOACTIONSETTINGDELETE";
}

void TClientAllVeltoActionSettingsList::LoadItem(int key, TItem &item)
{
    ServerCalls().GetVeltoActionSetting(key, static_cast<TVeltoActionSetting &>(item));
}

// Deliberately empty: a delete request makes no server call.
void TClientAllVeltoActionSettingsList::DoDeleteItem(int)
{
}

void TClientAllVeltoActionSettingsList::DoLoadItems()
{
    ServerCalls().GetVeltoActionSettings(Settings());
}
