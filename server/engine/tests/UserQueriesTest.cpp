/*
 * Checks the user-related queries and deletes of TVeltoServerOODB against records stored just
 * before. The fixture's helpers each store one record and answer its key; the tests keep the keys
 * they need and compare them with what the queries find inside InTransaction. The last test is
 * driven by a table of deletes, each paired with a function that stores the record to be deleted.
 */
#include "server/engine/tests/QueryDatabase.h"

#include "model/jobs/uPersistentAction.h"
#include "model/sites/uSystemConfiguration.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"

#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

class UserQueries : public QueryDatabase {
protected:
    int Level(const std::string &name)
    {
        return Stored<TAccessLevel>([&](TAccessLevel &level) { level.SetName(name); });
    }

    int Setting(int accessLevelId)
    {
        return Stored<TVeltoActionSetting>([&](TVeltoActionSetting &setting) {
            setting.SetAccessLevelID(accessLevelId);
            setting.SetSettings("Enabled=Yes");
        });
    }

    int Action(const std::string &queueId)
    {
        return Stored<TPersistentAction>([&](TPersistentAction &action) { action.SetQueueID(queueId); });
    }

    int Config(const std::string &name)
    {
        return Stored<TSystemConfiguration>([&](TSystemConfiguration &config) { config.SetName(name); });
    }
};

} // namespace

TEST_F(UserQueries, AccessLevelsByNameAndByKey)
{
    // Level sets the name only, so this record's description stays empty, which a later check
    // relies on.
    const int admin = Level("Admin");
    // Two records share this name to make the lookup ambiguous; their keys are dropped because
    // neither may be the answer.
    Level("User");
    Level("User");
    InTransaction([&](TVeltoServerOODB &db) {
        EXPECT_EQ(db.GetAccessLevelIdByName("Admin"), admin);
        EXPECT_EQ(db.GetAccessLevelIdByName("User"), -1) << "two levels of the name are no answer";
        EXPECT_EQ(db.GetAccessLevelIdByName("Guest"), -1);

        // The stored level is copied into the caller's record.
        auto level = TAccessLevel::Create();
        // Both texts differ from the stored level's, so the checks after GetAccessLevel show that
        // each was overwritten, the description even by an empty one.
        level->SetName("Scratch");
        level->SetDescription("kept apart");
        level->EndUpdate();
        db.GetAccessLevel(admin, *level);
        EXPECT_EQ(level->GetPrimaryKey(), admin);
        EXPECT_EQ(level->GetName(), "Admin");
        EXPECT_EQ(level->GetDescription(), "");
        // No level has the key admin + 100, and the expected text must carry that very number.
        EXPECT_EQ(ErrorOf([&] { db.GetAccessLevel(admin + 100, *level); }),
                  "Exception: Key data not located " + std::to_string(admin + 100) +
                      " for Class:TAccessLevel at level:TAccessLevel");
    });
}

TEST_F(UserQueries, ActionSettingsOfALevel)
{
    const int first = Setting(1);
    const int second = Setting(1);
    const int other = Setting(2);
    InTransaction([&](TVeltoServerOODB &db) {
        TVeltoActionSettings ofLevel;
        // A record that was never stored, with key 0, stands in the list beforehand; the two
        // settings of level 1 then make the count 3.
        ofLevel.Add()->EndUpdate();
        db.GetVeltoActionSettings(ofLevel, 1);
        ASSERT_EQ(ofLevel.Count(), 3) << "the list keeps what it held";
        EXPECT_EQ(ofLevel.GetItem(0)->GetPrimaryKey(), 0);
        // Once the unsaved record is gone, only the query's results remain; they are compared as
        // sorted keys, so the order of the rows does not matter.
        ofLevel.Delete(0);
        EXPECT_EQ(SortedKeysOf(ofLevel), (std::vector<int>{first, second}));

        TVeltoActionSettings none;
        db.GetVeltoActionSettings(none, 3);
        EXPECT_TRUE(none.IsEmpty());

        TVeltoActionSettings all;
        // Without a level argument the settings of levels 1 and 2 both come back.
        db.GetVeltoActionSettings(all);
        EXPECT_EQ(SortedKeysOf(all), (std::vector<int>{first, second, other}));

        auto setting = TVeltoActionSetting::Create();
        setting->EndUpdate();
        db.GetVeltoActionSetting(other, *setting);
        EXPECT_EQ(setting->GetPrimaryKey(), other);
        EXPECT_EQ(setting->GetAccessLevelID(), 2);
    });
}

TEST_F(UserQueries, ActionsOfAQueueAndConfigurationByName)
{
    const int a1 = Action("Alarms");
    const int a2 = Action("Alarms");
    // This action belongs to another queue and must not appear among the alarms.
    Action("Mail");
    Config("Alpha");
    const int beta = Config("Beta");
    InTransaction([&](TVeltoServerOODB &db) {
        TPersistentActions alarms;
        db.GetActions("Alarms", alarms);
        EXPECT_EQ(SortedKeysOf(alarms), (std::vector<int>{a1, a2}));
        TPersistentActions none;
        db.GetActions("Reports", none);
        EXPECT_TRUE(none.IsEmpty());

        const auto found = db.GetSystemConfigItem("Beta");
        // An assertion rather than an expectation, because the next line dereferences the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetPrimaryKey(), beta);
        EXPECT_EQ(db.GetSystemConfigItem("Gamma"), nullptr);
    });
}

TEST_F(UserQueries, RefusedDeletesRaise)
{
    // Each case holds the name of the delete, the class of the record, a function that stores such
    // a record and answers its key, and the delete itself, which gets that key.
    const TDeleteCase cases[] = {
        {"DeleteUser", &TCvUser::StaticClass(),
         [this] { return Stored<TCvUser>([](TCvUser &user) { user.SetUserName("ANN"); }); },
         [this](TVeltoServerOODB &db, int key) { db.DeleteUser(*Loaded<TCvUser>(key)); }},
        {"DeletePassword", &TUserPassword::StaticClass(),
         [this] { return Stored<TUserPassword>([](TUserPassword &password) { password.SetPassword("x"); }); },
         [](TVeltoServerOODB &db, int key) { db.DeletePassword(*db.GetPassword(key)); }},
        {"DeleteAccessLevel", &TAccessLevel::StaticClass(), [this] { return Level("Guest"); },
         [](TVeltoServerOODB &db, int key) { db.DeleteAccessLevel(key); }},
        {"DeleteVeltoAction", &TVeltoAction::StaticClass(),
         [this] { return Stored<TVeltoAction>([](TVeltoAction &action) { action.SetName("ACTION_COMMS_RESET"); }); },
         [this](TVeltoServerOODB &db, int key) { db.DeleteVeltoAction(*Loaded<TVeltoAction>(key)); }},
        {"DeleteVeltoActionSetting", &TVeltoActionSetting::StaticClass(), [this] { return Setting(1); },
         [](TVeltoServerOODB &db, int key) {
             // GetVeltoActionSetting fills a record the caller provides, so one is created first,
             // loaded by key and then handed to the delete.
             auto setting = TVeltoActionSetting::Create();
             setting->EndUpdate();
             db.GetVeltoActionSetting(key, *setting);
             db.DeleteVeltoActionSetting(*setting);
         }},
        {"DeleteAction", &TPersistentAction::StaticClass(), [this] { return Action("Alarms"); },
         [this](TVeltoServerOODB &db, int key) { db.DeleteAction(*Loaded<TPersistentAction>(key)); }},
    };
    for (const TDeleteCase &c : cases)
        ExpectRefusedWhileLocked(c);
}
