/*
 * Runs server engines against a test database, a shared cache and a recorded message bus, and
 * compares what a second engine, a second connection or the bus sees afterwards. Rows come either
 * from the fixture's helpers, which write past the engines, or from calls on the engine under
 * test. Order matters for the cached lists: the first read loads them from the database, and later
 * reads show what the engines changed since. The failure tests hold a row lock or throw inside an
 * open transaction, then look for leftovers in the database, the cache, the bus and the engine's
 * nesting count.
 */
#include "server/engine/tests/EngineOperations.h"

#include "KroShare/uVeltoConstants.h"
#include "model/events/uCvEventType.h"
#include "model/settings/uServerActivity.h"
#include "model/sites/uSystemConfiguration.h"
#include "model/topology/uBatteryType.h"
#include "model/users/uCvUser.h"
#include "model/users/uUserPassword.h"
#include "testing/uLockHolder.h"
#include "testing/uLogCapture.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

// A thread of its own that runs one task at a time for the test.
class TWorker {
public:
    // The thread holds FLock while a task runs and gives it up inside the wait. A task must not
    // throw: an exception leaving a thread's function ends the process.
    TWorker()
        : FThread([this](std::stop_token stop) {
              std::unique_lock guard(FLock);
              while (!stop.stop_requested()) {
                  // The wait also returns when a stop is requested while there is no task, so
                  // FTask is tested again before it is called.
                  FChanged.wait(guard, stop, [this] { return FTask != nullptr; });
                  if (FTask) {
                      FTask();
                      // An empty FTask is the signal Run waits for, so it is cleared before the
                      // notification.
                      FTask = nullptr;
                      FChanged.notify_all();
                  }
              }
          })
    {
    }

    // Blocks until the task has run, so a task may capture the caller's locals by reference and
    // the caller may read the results without a lock of its own. Calls must not overlap, as a
    // second one could replace a task that has not started. A task must not call Run itself, since
    // the worker holds FLock while it runs.
    void Run(std::function<void()> task)
    {
        std::unique_lock guard(FLock);
        FTask = std::move(task);
        FChanged.notify_all();
        FChanged.wait(guard, [this] { return FTask == nullptr; });
    }

private:
    std::mutex FLock;
    // The plain std::condition_variable has no wait that takes a stop token; this type has.
    std::condition_variable_any FChanged;
    std::function<void()> FTask;
    // Being last, it is also destroyed first: its destructor requests the stop and joins while the
    // lock and the condition still exist.
    std::jthread FThread; // last: it uses the fields above
};

class EngineLifecycle : public EngineOperations {
protected:
    // Writes the row past the engine's SaveUser, so a shared cache that is already loaded does not
    // learn of it. A password id of 0 leaves the user without a password record.
    int StoreUser(const std::string &name, int passwordId = 0)
    {
        return Stored<TCvUser>([&](TCvUser &user) {
            user.SetUserName(name);
            user.SetAccessLevel(1);
            user.SetUserPasswordID(passwordId);
        });
    }

    // Sorted, so that comparisons do not depend on the order in which users are listed.
    static std::vector<std::string> Names(const TCvUsers &users)
    {
        std::vector<std::string> names;
        for (const TCvUser *user : users.Records())
            names.push_back(user->GetUserName());
        std::ranges::sort(names);
        return names;
    }

    // Keyed by the type's id, so comparisons ignore the order of the records but do notice a
    // missing or an extra type.
    static std::map<int, bool> Notifies(const TCvEventTypes &types)
    {
        std::map<int, bool> notifies;
        for (const TCvEventType *type : types.Records())
            notifies[type->GetCvEventTypeID()] = type->GetNotify();
        return notifies;
    }

    // Builds the user in memory; unlike StoreUser it writes nothing, and the test passes the
    // result to SaveUser.
    std::unique_ptr<TCvUser> NewUser(const std::string &name)
    {
        auto user = TCvUser::Create();
        user->SetUserName(name);
        user->SetAccessLevel(1);
        user->EndUpdate();
        return user;
    }

    // Reads through the engine and answers Value1 and the enabled flag by item name.
    std::map<std::string, std::pair<int, bool>> ConfigItems()
    {
        TSystemConfigurations items;
        FEngine.Catalogue().GetSystemConfigItems(items);
        std::map<std::string, std::pair<int, bool>> values;
        for (const TSystemConfiguration *item : items.Records())
            values[item->GetName()] = {item->GetValue1(), item->GetEnabled()};
        return values;
    }
};

} // namespace

// ---- the shared users and event types ----

TEST_F(EngineLifecycle, AUserSavedOnOneThreadReachesAnotherEngineWithoutADatabaseRead)
{
    StoreUser("ANN");
    TWorker worker;
    std::unique_ptr<TVeltoServerEngine> other;
    TCvUsers seen;
    // The second engine is made on the first call and is used on the worker's thread throughout.
    // `seen` is filled there and read here, which needs no lock because Run has returned by then.
    const auto readOther = [&] {
        worker.Run([&] {
            if (!other)
                other = std::make_unique<TVeltoServerEngine>(FCache, FServices);
            seen.Clear();
            other->Users().GetUsers(seen);
        });
        return Names(seen);
    };
    EXPECT_EQ(readOther(), (std::vector<std::string>{"ANN"}));

    // A row written past the engines is not seen: the cache reads the
    // database only once.
    StoreUser("BOB");
    // CARL goes through the engine and BOB did not. A list with CARL but without BOB shows that
    // the save changed the cached list and caused no new read of the table.
    auto carl = NewUser("CARL");
    FEngine.Users().SaveUser(*carl);
    EXPECT_EQ(readOther(), (std::vector<std::string>{"ANN", "CARL"}));

    carl->SetEMail("carl@example.com");
    FEngine.Users().SaveUser(*carl);
    readOther();
    // Points into `seen`, so it is used before the next readOther clears that list.
    const TCvUser *stored = nullptr;
    for (const TCvUser *user : seen.Records())
        if (user->GetUserID() == carl->GetUserID())
            stored = user;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetEMail(), "carl@example.com");

    FEngine.Users().DeleteUser(*carl);
    EXPECT_EQ(readOther(), (std::vector<std::string>{"ANN"}));
    // Without this the engine would be destroyed on the test's thread instead of the one that made
    // it.
    worker.Run([&] { other.reset(); });
}

// If a change to a list not yet loaded counted as its content, the list would hold BOB alone.
// Finding ANN too shows that the first read still goes to the database. The event types repeat
// this with one changed and one untouched type.
TEST_F(EngineLifecycle, AChangeBeforeTheFirstLoadLeavesTheLoadToTheDatabase)
{
    // The start-up seeding saves users before any engine has read them.
    StoreUser("ANN");
    const int bob = StoreUser("BOB");
    auto moved = Loaded<TCvUser>(bob);
    moved->SetAccessLevel(2);
    FEngine.Users().SaveUserWithoutChecks(*moved);
    TVeltoServerEngine other(FCache, FServices);
    TCvUsers users;
    other.Users().GetUsers(users);
    EXPECT_EQ(Names(users), (std::vector<std::string>{"ANN", "BOB"}));

    const int alarms = Stored<TCvEventType>([](TCvEventType &type) { type.SetNotify(true); });
    const int offline = Stored<TCvEventType>([](TCvEventType &) {});
    FCache.UpdateEventType(alarms, true);
    TCvEventTypes types;
    other.Events().GetEventTypes(types);
    EXPECT_EQ(Notifies(types), (std::map<int, bool>{{alarms, true}, {offline, false}}));
}

// The same list object is passed in for each read, so a read has to replace the earlier record and
// not add a second one.
TEST_F(EngineLifecycle, EveryChangeOfAnEventTypeIsSeenHoweverCloseTogether)
{
    const int alarms = Stored<TCvEventType>([](TCvEventType &) {});
    TCvEventTypes types;
    FEngine.Events().GetEventTypes(types);
    // The type is stored without the notify flag, so starting with true makes each of the four
    // steps a real change.
    for (const bool notify : {true, false, true, false}) {
        FCache.UpdateEventType(alarms, notify);
        FEngine.Events().GetEventTypes(types);
        ASSERT_EQ(Notifies(types), (std::map<int, bool>{{alarms, notify}}));
        // The new flag has to arrive as stored state: the record counts as persistent and has no
        // field marked 'Y'.
        EXPECT_EQ(types.GetItem(0)->State(), isPersistent);
        EXPECT_EQ(types.GetItem(0)->ModifiedFlags().find('Y'), std::string::npos);
    }
    // No event type has this key. The update must neither add an entry nor disturb the existing
    // one, which keeps the false of the last step.
    FCache.UpdateEventType(alarms + 100, true);
    FEngine.Events().GetEventTypes(types);
    EXPECT_EQ(Notifies(types), (std::map<int, bool>{{alarms, false}}));
}

// ---- keys, counts and server-wide records ----

TEST_F(EngineLifecycle, MiscSettingsAreSeededOnlyWhereMissing)
{
    FEngine.Catalogue().InitialiseMiscServerSettings();
    using TValues = std::map<std::string, std::pair<int, bool>>;
    const TValues seeded = {{"SETTING_CAP_ALARM", {80, false}}, {"SETTING_SMS_PROVIDER", {0, false}}};
    EXPECT_EQ(ConfigItems(), seeded);
    FEngine.Catalogue().InitialiseMiscServerSettings();
    EXPECT_EQ(ConfigItems(), seeded) << "nothing is added twice";

    TSystemConfigurations items;
    FEngine.Catalogue().GetSystemConfigItems(items);
    // Moves both items off their seeded values, 80 to 85 and 0 to 5, and enables them, so that a
    // later seeding that overwrote them would show.
    for (TSystemConfiguration *item : items.Records()) {
        item->SetValue1(item->GetValue1() + 5);
        item->SetEnabled(true);
    }
    FEngine.Catalogue().SetSystemConfigItems(items);
    FEngine.Catalogue().InitialiseMiscServerSettings();
    EXPECT_EQ(ConfigItems(), (TValues{{"SETTING_CAP_ALARM", {85, true}}, {"SETTING_SMS_PROVIDER", {5, true}}}));
    // One message for the whole test: SetSystemConfigItems announces, the three seedings do not.
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_MISC_SETTINGS_UPDATE:"}));
}

// The stored item has 50 and is enabled, where seeding would give 80 and disabled, so an overwrite
// could not go unnoticed.
TEST_F(EngineLifecycle, OneMiscSettingPresentGetsOnlyTheOther)
{
    Stored<TSystemConfiguration>([](TSystemConfiguration &item) {
        item.SetName("SETTING_CAP_ALARM");
        item.SetValue1(50);
        item.SetEnabled(true);
    });
    FEngine.Catalogue().InitialiseMiscServerSettings();
    EXPECT_EQ(ConfigItems(), (std::map<std::string, std::pair<int, bool>>{{"SETTING_CAP_ALARM", {50, true}},
                                                                          {"SETTING_SMS_PROVIDER", {0, false}}}));
}

TEST_F(EngineLifecycle, TableCountsOnlyForNamesOfTables)
{
    Stored<TBatteryType>([](TBatteryType &) {});
    Stored<TBatteryType>([](TBatteryType &) {});
    std::string table;
    // The layer is asked for the table's name, so the test does not depend on how class names map
    // to tables.
    InTransaction([&](TVeltoServerOODB &db) { table = db.GetTableName(&TBatteryType::StaticClass()); });

    EXPECT_EQ(FEngine.Catalogue().GetTableCount(table), 2);
    EXPECT_EQ(FEngine.Catalogue().GetTableCount(LowerCase(table)), 2);
    EXPECT_EQ(FEngine.Catalogue().GetTableCount("NO_SUCH_TABLE"), 0);

    // Names that are no plain identifier never reach the database: the
    // engine's layer is busy on another thread, so any use would raise.
    TLockHolder busy([this] { FEngine.OODB().StartTransaction(); }, [this] { FEngine.OODB().CommitAndEnd(); });
    // RDB$DATABASE is a real system table of Firebird, so its 0 comes from the form of the name
    // and not from a missing table. The last entry is one letter longer than the longest accepted
    // name.
    const std::string notPlain[] = {
        "",
        table + "; DELETE FROM " + table,
        table + " WHERE 1=0",
        "C 1",
        "RDB$DATABASE",
        "\"" + table + "\"",
        std::string(32, 'C'),
    };
    for (const std::string &name : notPlain)
        EXPECT_EQ(FEngine.Catalogue().GetTableCount(name), 0) << name;
    // This name passes the test of its form and reaches the busy layer, which raises. That also
    // proves the layer was busy while the names above were answered with 0.
    EXPECT_NE(ErrorOf([&] { FEngine.Catalogue().GetTableCount(std::string(31, 'C')); }), "no error")
        << "a name of 31 letters is a plain identifier";
    busy.Release();
    EXPECT_EQ(FEngine.Catalogue().GetTableCount(table), 2);
}

// Outside an open transaction two calls get different, growing numbers; inside one they get the
// same number, as the nested test below expects. For keys, growth is asserted but no step size.
TEST_F(EngineLifecycle, TransactionNumbersAndKeys)
{
    const std::int64_t first = FEngine.Catalogue().GetCurrentTransaction();
    EXPECT_GT(first, 0);
    EXPECT_GT(FEngine.Catalogue().GetCurrentTransaction(), first);
    const int key = FEngine.Catalogue().NewPrimaryKey(&TBatteryType::StaticClass(), 1);
    EXPECT_GT(FEngine.Catalogue().NewPrimaryKey(&TBatteryType::StaticClass(), 1), key);
}

TEST_F(EngineLifecycle, AFailingServerActivitySaveIsOneErrorLine)
{
    auto activity = TServerActivity::Create();
    activity->SetVersion("1.0.0");
    activity->SetFirstTime(EncodeDateTime(2026, 3, 14, 10, 0, 0, 0));
    activity->EndUpdate();
    FEngine.Catalogue().SaveServerActivity(*activity);
    ASSERT_NE(activity->GetPrimaryKey(), 0);

    // Capturing starts after the first, successful save, so the errors counted below belong to the
    // save that meets the lock.
    TLogCapture log;
    {
        TRowLock lock(&TServerActivity::StaticClass(), activity->GetPrimaryKey());
        activity->SetLastTime(EncodeDateTime(2026, 3, 14, 11, 0, 0, 0));
        activity->SetVersion("2.0.0");
        // The failure goes to the log and does not reach the caller.
        EXPECT_EQ(ErrorOf([&] { FEngine.Catalogue().SaveServerActivity(*activity); }), "no error");
    }
    std::vector<TLogCapture::TLine> errors;
    for (const TLogCapture::TLine &line : TLogCapture::Lines())
        if (line.Level == kltError)
            errors.push_back(line);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].Message.ends_with(". Exception is SaveServerActivity")) << errors[0].Message;
    EXPECT_EQ(Loaded<TServerActivity>(activity->GetPrimaryKey())->GetVersion(), "1.0.0");

    EXPECT_EQ(FEngine.OODB().NestingCount(), 0);
    // The record is saved again without setting its fields anew, so it must have kept its changes
    // through the failed attempt.
    FEngine.Catalogue().SaveServerActivity(*activity);
    EXPECT_EQ(Loaded<TServerActivity>(activity->GetPrimaryKey())->GetVersion(), "2.0.0");
}

// ---- transactions and what follows them ----

TEST_F(EngineLifecycle, AFailedOperationRollsBackAnnouncesNothingAndTheNextStartsCleanly)
{
    // A stored user without a password record: saving it makes the record
    // first, then fails on the user's row, which another connection holds.
    const int ann = StoreUser("ANN");
    auto user = Loaded<TCvUser>(ann);
    user->SetEMail("ann@example.com");
    // This engine loads the shared cache before the failure; a change that leaked into the cache
    // would therefore show in its second read.
    TVeltoServerEngine other(FCache, FServices);
    TCvUsers before;
    other.Users().GetUsers(before);
    {
        TRowLock lock(&TCvUser::StaticClass(), ann);
        EXPECT_NE(ErrorOf([&] { FEngine.Users().SaveUser(*user); }), "no error");
    }
    EXPECT_EQ(Committed(&TUserPassword::StaticClass()), 0) << "the new password record is rolled back";
    EXPECT_EQ(user->GetUserPasswordID(), 0) << "the record points at no rolled-back password record";
    EXPECT_TRUE(FBus.Messages().empty());
    TCvUsers after;
    other.Users().GetUsers(after);
    EXPECT_EQ(after.GetItem(0)->GetEMail(), "") << "the shared cache keeps the stored state";
    EXPECT_EQ(FEngine.OODB().NestingCount(), 0);

    // The same object is saved again once the lock is gone. One password record is expected
    // although two saves tried to make one.
    FEngine.Users().SaveUser(*user);
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_USERUPDATE:" + std::to_string(ann)}));
    EXPECT_EQ(Committed(&TUserPassword::StaticClass()), 1);
    EXPECT_EQ(Loaded<TCvUser>(ann)->GetUserPasswordID(), user->GetUserPasswordID());
    EXPECT_EQ(ErrorOf([&] { FEngine.Users().GetUserPassword(user->GetUserPasswordID(), "x"); }), "no error");
}

TEST_F(EngineLifecycle, NestedOperationsCommitOnceAndAnnounceAfterIt)
{
    // A listener that reads from another connection when its message comes.
    std::vector<int> committedWhenAnnounced;
    // The count is taken at the moment of the message: 1 if the commit came first, 0 if the
    // message ran ahead of it.
    TCVLocalMessage probe;
    probe.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &) {
        committedWhenAnnounced.push_back(Committed(&TBatteryType::StaticClass()));
    });
    probe.Messages().Add("MLEVENT_BATTERYTYPEUPDATED");

    TSystemConfigurations items;
    items.Add()->EndUpdate();
    items.GetItem(0)->SetName("SETTING_X");
    auto type = TBatteryType::Create();
    type->SetManufacturer("Maker");
    type->SetModel("M1");
    type->EndUpdate();
    {
        // Both saves join this outer transaction, so commit and messages wait until its scope
        // ends.
        TOODBTransaction transaction(FEngine.OODB());
        const std::int64_t number = FEngine.Catalogue().GetCurrentTransaction();
        FEngine.Catalogue().SetSystemConfigItems(items);
        FEngine.Catalogue().SaveBatteryType(*type);
        EXPECT_EQ(FEngine.Catalogue().GetCurrentTransaction(), number) << "one transaction";
        EXPECT_TRUE(FBus.Messages().empty());
        // Committed reads from another connection and so cannot see the open transaction's row.
        EXPECT_EQ(Committed(&TBatteryType::StaticClass()), 0);
    }
    EXPECT_EQ(FBus.Messages(), (std::vector<std::string>{"MLEVENT_MISC_SETTINGS_UPDATE:",
                                                         "MLEVENT_BATTERYTYPEUPDATED:" +
                                                             std::to_string(type->GetPrimaryKey())}));
    EXPECT_EQ(committedWhenAnnounced, (std::vector<int>{1}));
    EXPECT_EQ(Committed(&TSystemConfiguration::StaticClass()), 1);

    // The same operations inside a transaction that fails: nothing stored,
    // nothing announced.
    FBus.Clear();
    auto second = TBatteryType::Create();
    second->SetManufacturer("Maker");
    second->SetModel("M2");
    second->EndUpdate();
    auto user = NewUser("ANN");
    // The three saves succeed before the throw; it is the exception leaving the outer scope that
    // undoes them together.
    EXPECT_EQ(ErrorOf([&] {
                  TOODBTransaction transaction(FEngine.OODB());
                  FEngine.Catalogue().SaveBatteryType(*second);
                  FEngine.Catalogue().SetSystemConfigItems(items);
                  FEngine.Users().SaveUser(*user);
                  throw EVeltoServerEngine("later step");
              }),
              "EVeltoServerEngine: later step");
    EXPECT_TRUE(FBus.Messages().empty());
    // The one row is M1 from the first part.
    EXPECT_EQ(Committed(&TBatteryType::StaticClass()), 1);
    EXPECT_EQ(FEngine.OODB().NestingCount(), 0);
    TCvUsers users;
    // A new engine on the same cache, so a user left there by the rolled-back save would be
    // listed.
    TVeltoServerEngine(FCache, FServices).Users().GetUsers(users);
    EXPECT_TRUE(users.IsEmpty()) << "the shared cache holds no user that was rolled back";
}
