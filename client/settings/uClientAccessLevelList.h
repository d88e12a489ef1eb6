#pragma once

#include "client/foundation/uManagedItems.h"
#include "model/users/uAccessLevel.h"

#include <functional>
#include <string>
#include <utility>

using namespace model;

// The access levels, sorted by name, over the server's security calls and
// its "MLEVENT_ACCESSLVLSUPDATE" and "MLEVENT_ACCESSLVLSDELETE" messages.
// Window thread only, as every managed list.
class TClientAccessLevelList : public TManagedItems {
public:
    TClientAccessLevelList();

    TAccessLevels &Levels() const { return static_cast<TAccessLevels &>(Items()); }
    TAccessLevel *GetITemByPKey(int key) const { return static_cast<TAccessLevel *>(TManagedItems::GetITemByPKey(key)); }
    // Nothing for a key that is not cached. A level the server refuses
    // raises its error and is not reported to OnStored.
    void SaveItem(int key) override;
    // Told the key of each level the server has stored.
    void SetOnStored(std::function<void(int key)> event) { FOnStored = std::move(event); }

protected:
    int GetPrimaryKey(TItemClass itemClass) override;
    std::string GetUpdateMessageString() const override;
    std::string GetDeleteMessageString() const override;
    void LoadItem(int key, TItem &item) override;
    // Refuses, before any call, a level that a user of the client's user
    // cache still has.
    void DoDeleteItem(int key) override;
    void DoLoadItems() override;

private:
    std::function<void(int key)> FOnStored;
};
