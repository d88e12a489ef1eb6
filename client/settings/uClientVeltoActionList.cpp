/*
 * Loads the whole action catalogue in one call and sends single edited actions back. The remaining
 * overrides are inert, and the constructor does not start listening for messages.
 */
#include "client/settings/uClientVeltoActionList.h"

#include "client/foundation/uCvRemoteProcClient.h"
#include "protocol/uCvServerModule.h"

#include <memory>

using namespace protocol;

TClientVeltoActionList::TClientVeltoActionList() : TManagedItems(std::make_unique<TVeltoActions>()) {}

void TClientVeltoActionList::SaveItem(int key)
{
    if (const TVeltoAction *action = GetITemByPKey(key))
        ServerCalls().SetVeltoAction(*action);
}

int TClientVeltoActionList::GetPrimaryKey(TItemClass)
{
    // A constant, not a usable new key: nothing here asks the server for one.
    return 0;
}

std::string TClientVeltoActionList::GetUpdateMessageString() const
{
    // No message name is needed, as the constructor never calls ListenToMessages.
    return {};
}

std::string TClientVeltoActionList::GetDeleteMessageString() const
{
    return {};
}

void TClientVeltoActionList::LoadItem(int, TItem &) {}

void TClientVeltoActionList::DoDeleteItem(int) {}

void TClientVeltoActionList::DoLoadItems()
{
    ServerCalls().GetVeltoActions(Actions());
}
