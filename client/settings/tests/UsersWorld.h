/*
 * Lets tests of the Users view change users and access levels on the server and then puts the
 * changes back. SetUp takes both as XML text by key, a test works through OpenAs, and TearDown
 * compares the server's present state with that snapshot and writes back what differs. The
 * snapshots are static, so the tests of one run share them.
 */
#pragma once

#include "client/settings/tests/SettingsWorld.h"
#include "client/settings/uUIUserMgr.h"
#include "client/settings/uUserView.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"

#include <map>
#include <memory>
#include <string>

using namespace model;

// The settings world with the Users view: the view made by each test as
// the logged-in operator sees it. TearDown puts back the seeded users (their
// records, passwords and levels' names) and deletes users a test added.
class UsersWorld : public SettingsWorld {
protected:
    void SetUp() override
    {
        SettingsWorld::SetUp();
        // Filled while still empty, so by the first test before its body runs; later tests keep
        // that baseline.
        if (FUsers.empty())
            FUsers = StoredUsers();
        if (FLevels.empty())
            FLevels = StoredLevels();
    }
    void TearDown() override
    {
        // The view goes before the manager is freed, and the admin login comes before the restore,
        // which would otherwise run as the operator the test chose.
        View.reset();
        TUIUserMgr::FreeSingleton();
        LogInAs(Admin());
        RestoreUsers();
        SettingsWorld::TearDown();
    }

    // Logs in as the user and opens a Users view.
    TUserView &OpenAs(const TDaemonUser &user)
    {
        View.reset();
        TUIUserMgr::FreeSingleton();
        LogInAs(user);
        View = std::make_unique<TUserView>();
        return *View;
    }
    // The shared account as the client shell logs it in.
    static TDaemonUser Global() { return {"GLOBAL", World().Daemon().GlobalPassword(), 0, 0}; }

    static std::map<int, std::string> StoredUsers()
    {
        TCvUsers users;
        ServerCalls().GetUsers(users);
        std::map<int, std::string> xml;
        for (const TCvUser *user : users.Records())
            xml[user->GetUserID()] = TItemPersistence_XML::AsString(user);
        return xml;
    }
    static std::map<int, std::string> StoredLevels()
    {
        TAccessLevels levels;
        ServerCalls().GetAccessLevels(levels);
        std::map<int, std::string> xml;
        for (const TAccessLevel *level : levels.Records())
            xml[level->GetAccessLevelID()] = TItemPersistence_XML::AsString(level);
        return xml;
    }
    static std::unique_ptr<TCvUser> ServerUser(int key)
    {
        auto user = TCvUser::Create();
        ServerCalls().GetUser(key, *user);
        return user;
    }

    std::unique_ptr<TUserView> View;

private:
    template <typename T>
    static std::unique_ptr<T> FromXml(const std::string &text)
    {
        // The cast is unchecked: T must be the class the text was written from. Ownership moves to
        // the returned pointer.
        std::unique_ptr<TItem> item = TItemPersistence_XML::AsItem(text);
        return std::unique_ptr<T>(static_cast<T *>(item.release()));
    }

    static void RestoreUsers()
    {
        TCvServerModule calls = ServerCalls();
        for (const auto &[key, xml] : StoredLevels())
            if (FLevels.contains(key) && FLevels.at(key) != xml)
                calls.SetAccessLevel(*FromXml<TAccessLevel>(FLevels.at(key)));
        // A key missing from the snapshot belongs to an added user: with 1 to 3 in the snapshot
        // and 1 to 4 stored, user 4 is deleted.
        for (const auto &[key, xml] : StoredUsers()) {
            if (!FUsers.contains(key))
                calls.DeleteUser(key);
            else if (FUsers.at(key) != xml)
                calls.SaveUser(*FromXml<TCvUser>(FUsers.at(key)));
        }
        // Passwords are set without comparing, after the records are saved.
        for (const TDaemonUser *user : {&Guest(), &User(), &Admin()})
            calls.SetPassword(*ServerUser(user->UserID), user->Password);
    }

    static inline std::map<int, std::string> FUsers;
    static inline std::map<int, std::string> FLevels;
};
