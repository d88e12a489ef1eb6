/*
 * Keeps a cached record list in step with the server. Messages on the local bus carry a record's
 * key as text: an update loads that record and broadcasts the change, a delete drops it from the
 * cache. FID and FAddItemMode link the one new record to the update message that confirms it.
 */
#include "client/foundation/uManagedItems.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "client/foundation/uNotifier.h"

using namespace kroshare;

TManagedItems::TManagedItems(std::unique_ptr<TItems> items) : FItems(std::move(items))
{
    FLocalMessage.SetOnMessage(
        [this](TCVLocalMessage &, const std::string &name, const std::string &data) { MessageCallBack(name, data); });
}

TManagedItems::~TManagedItems() = default;

// Calls the pure virtual name getters, so it has to wait until a subclass constructor runs.
void TManagedItems::ListenToMessages()
{
    FLocalMessage.Messages().Add(GetUpdateMessageString());
    FLocalMessage.Messages().Add(GetDeleteMessageString());
}

int TManagedItems::AddItem()
{
    if (FAddItemMode)
        throw Exception("AddItem while a new record is pending: this should never happen");
    // Fetched before anything changes, so a failed call leaves no record and no pending state.
    const int key = GetPrimaryKey(FItems->GetItemClass());
    TItem &item = *FItems->Add();
    item.SetPrimaryKey(key);
    item.EndUpdate();
    FID = key;
    FAddItemMode = true;
    SetItemDefaults(item);
    return key;
}

void TManagedItems::DeleteItem(int key)
{
    if (!FAddItemMode) {
        DoDeleteItem(key);
        return;
    }
    DeleteInternal(key);
    FAddItemMode = false;
}

void TManagedItems::LoadItems()
{
    DoLoadItems();
    SortWhenSorted();
}

void TManagedItems::DeleteInternal(int key)
{
    if (TItem *item = GetITemByPKey(key))
        FItems->Remove(item);
}

void TManagedItems::SetItemDefaults(TItem &) {}

void TManagedItems::MessageCallBack(const std::string &messageName, const std::string &data)
{
    const int key = StrToIntDef(data, 0);
    if (messageName == GetUpdateMessageString()) {
        TItem *item = GetITemByPKey(key);
        // EndAddMode leaves FID set, so the confirmation is still recognised after a save. With
        // FID 12, data "12" reloads the cached record and resets FID to -1, while "15" loads or
        // adds record 15 and leaves the new one alone. If record 12 was dropped meanwhile, its
        // message does not bring it back.
        if (key != FID) {
            if (!item) {
                item = FItems->Add();
                item->SetPrimaryKey(key);
                item->EndUpdate();
                try {
                    LoadItem(key, *item);
                } catch (...) {
                    // A record the server could not give is not cached.
                    FItems->Remove(item);
                    throw;
                }
            } else {
                LoadItem(key, *item);
            }
        } else {
            if (item)
                LoadItem(key, *item);
            FID = -1;
            FAddItemMode = false;
        }
        SortWhenSorted();
        TNotifier::BroadCast(this, "update", nullptr);
    } else if (messageName == GetDeleteMessageString()) {
        DeleteInternal(key);
        SortWhenSorted();
    }
}

void TManagedItems::SortWhenSorted()
{
    if (FItems->SortFields().empty())
        return;
    // A sort announces nothing of its own; the list's update bracket tells
    // the grids and drop-downs over it that the order changed.
    const TListUpdate bracket(*FItems);
    FItems->Sort();
}
