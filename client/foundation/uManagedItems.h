#pragma once

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uItems.h"
#include "KroShare/uKroObject.h"

#include <memory>
#include <string>

using namespace kroshare;

// The base of the client's caches of one server record list: it loads the
// list through server calls, adds a record under a key the server hands
// out, saves and deletes records through the server, and follows the
// server's "updated" and "deleted" messages on the local bus, announcing
// the notice "update" through TNotifier after a record was (re)loaded.
// Subclasses fix the list, the two message names and the calls, and
// subscribe to the names in their constructors.
//
// Window thread only: the bus delivers the server's messages on the thread
// that drains the notification list, and no lock is taken.
class TManagedItems : public TObject {
public:
    ~TManagedItems() override;
    TManagedItems(const TManagedItems &) = delete;
    TManagedItems &operator=(const TManagedItems &) = delete;

    TItems &Items() const { return *FItems; }
    bool AddItemMode() const { return FAddItemMode; }

    // A new record, cached only until SaveItem sends it, under a key from
    // GetPrimaryKey. Raises while another new record is pending.
    int AddItem();
    // Asks the server to delete the record (the cache follows its delete
    // message); the pending new record is only dropped from the cache.
    void DeleteItem(int key);
    // DoLoadItems, then sorts when the list has sort fields.
    virtual void LoadItems();
    TItem *GetITemByPKey(int key) const { return FItems->GetItemByPrimaryKey(key); }
    // Sends the cached record to the server.
    virtual void SaveItem(int key) = 0;

protected:
    explicit TManagedItems(std::unique_ptr<TItems> items);

    // Subscribes to the update and delete message names.
    void ListenToMessages();
    // SaveItem sent the new record: the server's update message confirms it.
    void EndAddMode() { FAddItemMode = false; }

    virtual void MessageCallBack(const std::string &messageName, const std::string &data);
    virtual int GetPrimaryKey(TItemClass itemClass) = 0;
    virtual std::string GetUpdateMessageString() const = 0;
    virtual std::string GetDeleteMessageString() const = 0;
    virtual void LoadItem(int key, TItem &item) = 0;
    virtual void DoDeleteItem(int key) = 0;
    virtual void DeleteInternal(int key);
    virtual void SetItemDefaults(TItem &item);
    virtual void DoLoadItems() = 0;

private:
    void SortWhenSorted();

    // Declared before the listener, so that the listener goes first.
    const std::unique_ptr<TItems> FItems;
    TCVLocalMessage FLocalMessage{"TManagedItems"};
    // The key of the record being added, -1 when none was added yet.
    int FID = -1;
    bool FAddItemMode = false;
};
