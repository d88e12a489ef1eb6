#pragma once

#include "client/foundation/uManagedItems.h"
#include "model/users/uCvUser.h"

#include <string>

using namespace model;

// The cache of the user accounts, sorted by name, over the server's user
// calls and its "MLEVENT_USERUPDATE" and "MLEVENT_USERDELETE" messages.
// Window thread only, as every managed list.
class TClientUserList : public TManagedItems {
public:
    TClientUserList();

    TCvUsers &Users() const { return static_cast<TCvUsers &>(Items()); }
    TCvUser *GetITemByPKey(int key) const { return static_cast<TCvUser *>(TManagedItems::GetITemByPKey(key)); }
    // Nothing for a key that is not cached; raises "Username is empty."
    // before any call for a user without a name.
    void SaveItem(int key) override;

protected:
    int GetPrimaryKey(TItemClass itemClass) override;
    std::string GetUpdateMessageString() const override;
    std::string GetDeleteMessageString() const override;
    void LoadItem(int key, TItem &item) override;
    void DoDeleteItem(int key) override;
    void DoLoadItems() override;
};

// The process's user cache, loaded on its first read, and the logged-in
// user. The instance and the current user ID belong to the window thread:
// the login sets the ID, the log-out frees the instance.
class TClientUserMgr : public TClientUserList {
public:
    static TClientUserMgr &Singleton();
    static void FreeSingleton();
    static void SetCurrentUserID(int id) { FCurrentUserID = id; }
    static int CurrentUserID() { return FCurrentUserID; }

    void CheckLoaded();
    void LoadItems() override;
    TCvUsers &GetUsers();
    // None when the current user is not cached.
    TCvUser *GetCurrentUser();
    // Empty for a user that is not cached.
    std::string GetUserName(int id);
    // The administrator's name while no user logged in.
    std::string GetCurrentUsername();
    bool IsGlobalUser();
    // Whether a user has the access level, which then may not be deleted.
    bool AccesslevelActive(int level);

private:
    bool FLoaded = false;
    // 0 until the login sets it.
    static inline int FCurrentUserID = 0;
};
