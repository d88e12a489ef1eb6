/*
 * Connects the generic managed list to the server's calls for action settings, reading those of
 * one access level at a time and saving them singly by key.
 */
#include "client/foundation/uClientVeltoActionSettingsList.h"

#include "client/foundation/uCvRemoteProcClient.h"
#include "protocol/uCvServerModule.h"

#include <memory>

using namespace protocol;

TClientVeltoActionSettingsList::TClientVeltoActionSettingsList()
    : TManagedItems(std::make_unique<TVeltoActionSettings>())
{
}

void TClientVeltoActionSettingsList::SaveItem(int key)
{
    if (const TItem *setting = GetITemByPKey(key))
        ServerCalls().SetVeltoActionSetting(static_cast<const TVeltoActionSetting &>(*setting));
}

int TClientVeltoActionSettingsList::GetPrimaryKey(TItemClass itemClass)
{
    return ServerCalls().GetNextID(itemClass->ClassName());
}

std::string TClientVeltoActionSettingsList::GetUpdateMessageString() const
{
    return {};
}

std::string TClientVeltoActionSettingsList::GetDeleteMessageString() const
{
    return {};
}

void TClientVeltoActionSettingsList::LoadItem(int key, TItem &item)
{
    ServerCalls().GetVeltoActionSetting(key, static_cast<TVeltoActionSetting &>(item));
}

void TClientVeltoActionSettingsList::DoDeleteItem(int)
{
}

void TClientVeltoActionSettingsList::DoLoadItems()
{
    // FAccessLevel is read at each load, so SetAccessLevel has to run before LoadItems; changing
    // the level alone leaves the settings of the former one in the list.
    ServerCalls().GetVeltoActionSettings(FAccessLevel, Settings());
}
