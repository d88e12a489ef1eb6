#pragma once

#include "client/foundation/uManagedItems.h"
#include "model/users/uVeltoAction.h"

#include <string>

using namespace model;

// The catalogue of guarded client actions. The server creates the actions
// itself, so the list follows no message, loads no single record, deletes
// nothing and hands out no keys. Window thread only, as every managed list.
class TClientVeltoActionList : public TManagedItems {
public:
    TClientVeltoActionList();

    TVeltoActions &Actions() const { return static_cast<TVeltoActions &>(Items()); }
    TVeltoAction *GetITemByPKey(int key) const { return static_cast<TVeltoAction *>(TManagedItems::GetITemByPKey(key)); }
    // Nothing for a key that is not cached.
    void SaveItem(int key) override;

protected:
    int GetPrimaryKey(TItemClass itemClass) override;
    std::string GetUpdateMessageString() const override;
    std::string GetDeleteMessageString() const override;
    void LoadItem(int key, TItem &item) override;
    void DoDeleteItem(int key) override;
    void DoLoadItems() override;
};
