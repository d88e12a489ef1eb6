#pragma once

#include "client/foundation/uManagedItems.h"
#include "model/users/uVeltoActionSetting.h"

#include <string>

using namespace model;

// The action settings of one access level, as the server stores them. It
// follows no server messages: other operators' changes count from the next
// login on. Window thread only, as every managed list.
class TClientVeltoActionSettingsList : public TManagedItems {
public:
    TClientVeltoActionSettingsList();

    TVeltoActionSettings &Settings() const { return static_cast<TVeltoActionSettings &>(Items()); }
    // The level whose settings LoadItems reads.
    void SetAccessLevel(int level) { FAccessLevel = level; }
    // Nothing for a key that is not cached.
    void SaveItem(int key) override;

protected:
    int GetPrimaryKey(TItemClass itemClass) override;
    std::string GetUpdateMessageString() const override;
    std::string GetDeleteMessageString() const override;
    void LoadItem(int key, TItem &item) override;
    // Settings are never deleted from the client.
    void DoDeleteItem(int key) override;
    void DoLoadItems() override;

private:
    int FAccessLevel = 0;
};
