#pragma once

#include "client/foundation/uManagedItems.h"
#include "model/users/uVeltoActionSetting.h"

#include <string>

using namespace model;

// The permissions of every access level, over the server's security calls
// and its "MLEVENT_VELTOACTIONSETTINGUPDATE" messages: the server announces
// each permission it creates for a new level. Permissions are never
// deleted from the client. Window thread only, as every managed list.
class TClientAllVeltoActionSettingsList : public TManagedItems {
public:
    TClientAllVeltoActionSettingsList();

    TVeltoActionSettings &Settings() const { return static_cast<TVeltoActionSettings &>(Items()); }
    TVeltoActionSetting *GetITemByPKey(int key) const
    {
        return static_cast<TVeltoActionSetting *>(TManagedItems::GetITemByPKey(key));
    }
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
