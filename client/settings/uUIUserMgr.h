#pragma once

#include "client/foundation/uClientUserMgr.h"

#include <string>

namespace model {
class TCvUser;
} // namespace model

// The Users view's copy of the user accounts: the client's user list, but a
// load merges the server's users into what is held (a user the server no
// longer returns goes only by its delete message) and never takes in the
// shared account GLOBAL. Window thread only.
class TUIUserList : public TClientUserList {
protected:
    void DoLoadItems() override;
};

// The process's TUIUserList, reloaded by each Users view that is created,
// with the logged-in user's key. Window thread only; it outlives the views
// and goes with FreeSingleton at log-out.
class TUIUserMgr : public TUIUserList {
public:
    static TUIUserMgr &Singleton();
    static void FreeSingleton();

    void LoadItems() override;
    void CheckLoaded();
    TCvUsers &GetUsers();

    void SetCurrentUserID(int key) { FCurrentUserID = key; }
    // None when the list lacks the logged-in user.
    model::TCvUser *GetCurrentUser() const { return GetITemByPKey(FCurrentUserID); }

    // Stores the new plain password of the user's password record on the
    // server; raises what the server answers.
    static void SetPassword(const model::TCvUser &user, const std::string &password);

private:
    bool FLoaded = false;
    int FCurrentUserID = 0;
};
