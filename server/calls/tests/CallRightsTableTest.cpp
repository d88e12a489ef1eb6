/*
 * Sends real calls to the running program and compares each outcome with a table of which level
 * may make which call. The suite stores the records the rows refer to, then opens its own access
 * to the same database so that effects can be read without going through the program. The first
 * test walks the seeded levels, making all refusals before any allowed call, because its
 * before-and-after comparisons need an unchanged state. The second moves rights one at a time onto
 * the Solo level. Effects that come late, such as log lines, queued actions and pushed messages,
 * are awaited by sending a marker behind them and waiting until it shows.
 */
#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/events/uCvEventType.h"
#include "model/events/uCvNote.h"
#include "model/jobs/uCvMemoryDownloadQueueItem.h"
#include "model/jobs/uExportJob.h"
#include "model/jobs/uImportHistory.h"
#include "model/jobs/uImportJob.h"
#include "model/jobs/uReportItem.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/topology/uBatteryType.h"
#include "model/users/uAccessLevel.h"
#include "model/users/uVeltoAction.h"
#include "model/users/uVeltoActionSetting.h"
#include "protocol/uCvCallTable.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uCvCallPolicy.h"
#include "server/engine/tests/StoredEvents.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uLoopbackPeer.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace fs = std::filesystem;

namespace {

// A request as a caller sends it; some name the caller's own records.
using TRequestOf = std::function<void(TCvParamWIndyCompression &, const TDaemonUser &)>;

// The rows of the server's policy that gate what a level may change, walked
// against the running program: a refused call meets the refusal and changes
// nothing; an allowed one gets past the policy (its handler may still fail
// for reasons of its own, which the refusal text tells apart).
class CallRightsTable : public R3300HandlerCalls {
protected:
    static void SetUpTestSuite()
    {
        // The setting concerns the log of the action queue, whose lines Runs counts;
        // DrainActionQueue waits for such a line and would time out if none were written.
        R3300HandlerCalls::SetUpTestSuite({{"LOG", "LogActionQueue", "TRUE"}}, [](TR3300HandlerWorld &world) {
            FEvent = StoredEvent(world.R3300(), "H  ", TDateTime(46000.5));
            // Each caller gets an item of its own, found again by user name when the own-item row
            // is sent.
            for (const TDaemonUser *user : {&world.Guest(), &world.User(), &world.Admin()})
                FOwnItems[user->Name] = StoredReportItem(user->Name);
            // Belongs to none of the callers, so only a level that may change other users' items
            // passes with it.
            FOutsidersItem = StoredReportItem("OUTSIDER");
            FExportJob = Stored<TExportJob>([](TExportJob &job) {
                job.SetUserName("OUTSIDER");
                job.SetState(ejsGenerated);
            });
            StoreSoloist();
        });
        // Opens the test process's own access to the program's database, which State and
        // CancelledReportItem read from.
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    }
    static void TearDownTestSuite()
    {
        // Closed first, since the base class then takes down the world that owns the database.
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }

    static int StoredReportItem(const std::string &owner)
    {
        return Stored<TReportItem>([&](TReportItem &item) {
            item.SetUsername(owner);
            // Stored as generated, so that a cancellation shows as a changed state in the
            // snapshot.
            item.SetState(risGenerated);
            item.SetReportType(rtPellinor);
        });
    }

    // A level of its own whose every action has a setting, none enabled, and
    // its one user: a level that holds exactly the rights a test grants.
    static void StoreSoloist()
    {
        TGlobalDataCache cache;
        const TServerServices services(ServerParameters());
        TVeltoServerEngine engine(cache, services);
        auto level = TAccessLevel::Create();
        level->SetName("Solo");
        level->EndUpdate();
        engine.Users().SetAccessLevel(*level);
        // The key exists only after the save, and the settings below need it.
        FSoloLevel = level->GetAccessLevelID();
        TVeltoActions actions;
        engine.Users().GetVeltoActions(actions);
        // Each action gets a row now because GrantSolo only edits the rows it is given: an action
        // without one could never be granted.
        for (const TVeltoAction *action : actions.Records()) {
            auto setting = TVeltoActionSetting::Create();
            setting->SetAccessLevelID(FSoloLevel);
            setting->SetVeltoActionID(action->GetVeltoActionID());
            setting->SetVeltoActionCode(EncodeVeltoActionCode(*action));
            // The first argument is the enabled flag, so the level starts without a single right.
            setting->SetSettings(EncodeVeltoActionSettings(false, true));
            setting->EndUpdate();
            engine.Users().SetVeltoActionSetting(*setting);
        }
        auto user = TCvUser::Create();
        user->SetUserName("Soloist");
        user->SetAccessLevel(FSoloLevel);
        user->EndUpdate();
        engine.Users().SaveUser(*user);
        // The name is taken back from the item, so that the login and the password hash use the
        // form the item holds. Both keys are set by the save above.
        FSoloist = {user->GetUserName(), "S0loist-pw", user->GetUserID(), user->GetUserPasswordID()};
        engine.Users().SaveUserPassword(FSoloist.PasswordID, GetPasswordHash(FSoloist.Name, FSoloist.Password));
    }

    // Enables on the Solo level exactly the granted actions, through the
    // program as an administrator's client does.
    static void GrantSolo(TCvClientConnection &admin, const std::vector<TVeltoActionCode> &granted)
    {
        // Compares each stored setting with the wanted list and saves only the differences. Going
        // from one right to another takes two saves, one off and one on; an empty list switches
        // off whatever is still on.
        TVeltoActionSettings settings;
        admin.Call(
            "RPC_SECURITY_GETVELTOACTIONSETTINGSFILTERED", [](auto &w) { w.AddInteger(FSoloLevel); },
            [&](auto &r) { r.GetItems(settings); });
        for (TVeltoActionSetting *setting : settings.Records()) {
            const bool enabled = std::ranges::find(granted, setting->GetVeltoActionCode()) != granted.end();
            if (DecodeVeltoActionSettings(setting->GetSettings()).Enabled == enabled)
                continue;
            setting->BeginUpdate();
            setting->SetSettings(EncodeVeltoActionSettings(enabled, true));
            setting->EndUpdate();
            admin.Call("RPC_SECURITY_SETVELTOACTIONSETTING", [&](auto &w) { w.AddItem(setting); });
        }
        // The settings calls are one-way: the next reply shows they are done.
        ExpectLegacyVersionInStep(admin, "RPC_SECURITY_SETVELTOACTIONSETTING");
    }

    // How often the program logged the call's refusal for the user.
    static int Refusals(const std::string &call, const std::string &user)
    {
        // The log grows over the whole suite, so a count means something only against an earlier
        // count for the same call and user.
        return Occurrences(World().Daemon().Log(), "[" + call + "] refused for " + user + ": Access denied: " + call);
    }

    // Returns once the log holds every line logged so far: a refusal made
    // now on a connection of its own reaches the file after them.
    static void SyncLog()
    {
        // RPC_SETLOGGINGFLAG is used by no row of the tables, so these refusals never disturb a
        // count that Outcome takes.
        const int before = Refusals("RPC_SETLOGGINGFLAG", World().Guest().Name);
        ASSERT_EQ(ErrorReply(*FLogMarker, "RPC_SETLOGGINGFLAG",
                             [](auto &w) {
                                 w.AddParam("LOG_SOCKET");
                                 w.AddBoolean(true);
                             }),
                  "Access denied: RPC_SETLOGGINGFLAG");
        // A failed assertion leaves only this function; the caller goes on with the failure
        // recorded.
        ASSERT_TRUE(WaitFor([&] { return Refusals("RPC_SETLOGGINGFLAG", World().Guest().Name) > before; },
                            TR3300HandlerWorld::Limit));
    }

    // The refusal or handler error the call met, nothing when it was
    // answered. A call without reply is answered by nothing: its refusal is
    // read from the log.
    static std::optional<std::string> Outcome(TCvClientConnection &client, const TDaemonUser &user,
                                              const std::string &call, const TRequest &request)
    {
        // The name must be in the call table, as the descriptor is used without a test for a
        // missing one.
        if (FindCallDescriptor(call)->HasReply) {
            const std::optional<std::string> error = ErrorReply(client, call, request);
            ExpectLegacyVersionInStep(client, call);
            return error;
        }
        // The order matters from here: count, send, wait until the program is past the call, wait
        // until its log lines are written, count again. Counting earlier could miss a refusal
        // still on its way to the file.
        const int before = Refusals(call, user.Name);
        client.Call(call, request);
        ExpectLegacyVersionInStep(client, call);
        SyncLog();
        if (Refusals(call, user.Name) > before)
            return "Access denied: " + call;
        // For a call without reply this means only "not refused"; a failure inside its handler
        // does not show here.
        return std::nullopt;
    }

    static void ExpectPasses(const std::optional<std::string> &outcome)
    {
        // Any other error is accepted, for instance that of a handler given a key with no record.
        // An outcome without error becomes the empty text and passes.
        EXPECT_THAT(outcome.value_or(""), ::testing::Not(::testing::HasSubstr("Access denied")));
    }

    // What a guarded call of the table could change: the rows it stores, the
    // files of the folders it writes and the restart flag.
    static std::string State(TCvClientConnection &admin)
    {
        std::ostringstream text;
        // Counts reveal added or removed rows; changes within a row are covered by the fields
        // written out below.
        for (const TItemClass itemClass :
             {&TBatteryType::StaticClass(), &TImportHistory::StaticClass(), &TImportJob::StaticClass(),
              &TCvNote::StaticClass(), &TReportItem::StaticClass()})
            text << itemClass->ClassName() << " " << Count(itemClass) << "\n";
        {
            // The enclosing block gives up the item access before the call to the program further
            // down.
            TKroItemAccessLock access;
            TReportItems items;
            access->GetInstances(items);
            for (const TReportItem *item : items.Records())
                text << "report " << item->GetReportItemID() << " " << item->GetUsername() << " " << item->GetState()
                     << "\n";
            text << "export job " << access->Get<TExportJob>(FExportJob)->GetState() << "\n";
            TCvEventTypes types;
            access->GetInstances(types);
            for (const TCvEventType *type : types.Records())
                text << "event type " << type->GetCvEventTypeID() << " " << type->GetNotify() << "\n";
        }
        const fs::path home = World().Daemon().Home();
        // The size is listed beside each path, so a piece appended to an existing file shows as
        // well as a new file.
        for (const char *folder : {"Imports", "Data", "Error", "Emails"}) {
            std::error_code error;
            // A folder that does not exist sets the error code instead of throwing, and adds no
            // lines.
            for (fs::recursive_directory_iterator it(home / folder, error), end; !error && it != end;
                 it.increment(error))
                if (it->is_regular_file())
                    text << fs::relative(it->path(), home).string() << " " << it->file_size() << "\n";
        }
        // Sends false, so that taking the snapshot does not itself ask for a restart.
        admin.Call(
            "RPC_GET_SERVERSTATE", [](auto &w) { w.AddBoolean(false); },
            [&](auto &r) {
                // Read only to get to the flag behind it, and kept out of the text, where a time
                // could differ between two snapshots.
                r.GetDateTime();
                text << "restart requested " << r.GetBoolean() << "\n";
            });
        return text.str();
    }

    // How often the action has run.
    static int Runs(const std::string &action)
    {
        // The comma ends the name, so an action whose name merely begins with this one is not
        // counted.
        return Occurrences(World().Daemon().Log(), "Name=" + action + ",");
    }

    // Returns once whatever was queued before has run: the action queue runs
    // in order and logs each run, this one's (a version read) too.
    static void DrainActionQueue(TCvClientConnection &admin)
    {
        // Adds one run of the version read itself, which anyone comparing counts across a drain
        // has to allow for.
        const int before = Runs(VersionRead);
        admin.Call("RPC_SITECONNSTATS_UPDATEVERSION", [](auto &w) { w.AddInteger(World().R3302()); },
                   [](auto &r) { EXPECT_TRUE(r.GetBoolean()); });
        ASSERT_TRUE(WaitFor([&] { return Runs(VersionRead) > before; }, TR3300HandlerWorld::Limit));
    }
    // The action that RPC_SITECONNSTATS_UPDATEVERSION queues; that call is also a row of the first
    // table.
    static constexpr const char *VersionRead = "ACTION_GET_MONITOR_FIRMWARE_VERSION";

    // Turns a request that is the same for everybody into the form the table stores. The wrapper
    // owns the request, so it may outlive the argument.
    static TRequestOf Same(TRequest request)
    {
        return [request = std::move(request)](TCvParamWIndyCompression &w, const TDaemonUser &) { request(w); };
    }

    // Mostly sent as a record's key. Rows that use 987654 aim at no stored record, so an allowed
    // call changes nothing and at most fails in its handler.
    static TRequest Integer(int value)
    {
        return [value](TCvParamWIndyCompression &w) { w.AddInteger(value); };
    }

    // A memory check of the R3302's first string, which leaves the R3300 alone.
    static TRequest MemoryCheck(bool deleting)
    {
        return [deleting](TCvParamWIndyCompression &w) {
            w.AddInteger(World().R3302());
            w.AddInteger(1);
            w.AddIntegers(ListOf({0}));
            // The only parameter that differs between the keeping and the deleting rows, and the
            // one that makes the second right necessary.
            w.AddBoolean(deleting);
        };
    }

    // Changes the report item to cancelled, as its user's client does.
    static TRequest CancelledReportItem(int key)
    {
        // The item is loaded when the request is written, not when the table is built, so it
        // carries the content stored at that moment.
        return [key](TCvParamWIndyCompression &w) {
            TKroItemAccessLock access;
            std::unique_ptr<TReportItem> item = access->Get<TReportItem>(key);
            item->BeginUpdate();
            item->SetState(risCancelled);
            item->EndUpdate();
            w.AddItem(item.get());
        };
    }

    static TRequest NewReportItem()
    {
        // No key is set, so each use asks for a new item and does not touch a stored one.
        return [](TCvParamWIndyCompression &w) {
            auto item = TReportItem::Create();
            item->SetUsername("SOLOIST");
            item->SetState(risRequested);
            item->EndUpdate();
            w.AddItem(item.get());
        };
    }

    // Connection settings of a socket on the loopback port given.
    static std::unique_ptr<TConnectionInfoSocket> Settings(int port)
    {
        // Callers pass the port of the test's own listener, so a connection test that is carried
        // out can be counted there.
        auto settings = TConnectionInfoSocket::Create();
        settings->SetHost("127.0.0.1");
        settings->SetPort(port);
        settings->SetMonitorType(1);
        settings->SetTimeOut(500);
        settings->EndUpdate();
        return settings;
    }

    static inline int FEvent = 0;
    // Filled once for the suite with the Guest, the User and the Admin; looking up any other name
    // with at() throws.
    static inline std::map<std::string, int> FOwnItems;
    static inline int FOutsidersItem = 0;
    static inline int FExportJob = 0;
    // Set by StoreSoloist and used by each GrantSolo, so the suite's setup has to come first.
    static inline int FSoloLevel = 0;
    static inline TDaemonUser FSoloist;
    // The Guest's connection whose refusals mark how far the log is written.
    static inline std::unique_ptr<TCvClientConnection> FLogMarker;

    // A fresh connection for each test, kept apart from the clients under test so that its
    // refusals do not mix with their replies.
    void SetUp() override { FLogMarker = World().LogIn(World().Guest()); }
    void TearDown() override { FLogMarker.reset(); }
};

TEST_F(CallRightsTable, EachRowLetsPassTheSeededLevelsHoldingItsRightAndRefusesTheOthersChangingNothing)
{
    // Atomic because the listener may count while the test thread reads, and declared before the
    // listener, whose callback refers to it.
    std::atomic<int> dialled = 0;
    // Held by pointer so that it can be closed halfway through the test.
    auto listener = std::make_unique<TLoopbackPeer>([&](int) { ++dialled; });
    const int port = listener->Port();
    const auto admin = World().LogIn(World().Admin());
    // The first event type, to have its notify switch turned over.
    int eventType = 0;
    // The row sends the opposite of the value read here, so a call carried out against expectation
    // would change the snapshot.
    bool notifies = false;
    admin->Call(
        "RPC_GETEVENTTYPES", [](auto &w) { w.AddBoolean(false); },
        [&](auto &r) {
            TCvEventTypes types;
            r.GetItems(types);
            // Inside the callback this leaves only the callback, so the lines below it are skipped
            // but the test goes on.
            ASSERT_GT(types.Count(), 0);
            eventType = types.GetItem(0)->GetCvEventTypeID();
            notifies = types.GetItem(0)->GetNotify();
        });
    const auto upload = [](int kind) {
        return Same([kind](auto &w) {
            w.AddParam("C:\\client\\rights.txt");
            w.AddBytes("piece");
            w.AddInteger(kind);
            w.AddBoolean(false);
        });
    };
    const auto serverState = [](bool restart) { return Same([restart](auto &w) { w.AddBoolean(restart); }); };
    // Recipients first, then the stored event; the mail and the text message rows differ only in
    // the recipients.
    const auto notify = [](const char *recipients) {
        return Same([recipients](auto &w) {
            w.AddParam(recipients);
            w.AddInteger(FEvent);
        });
    };
    const struct TRow {
        std::string Label;
        std::string Call;
        // Null for a call that has no parameters.
        TRequestOf Request;
        // Whether the seeded Guest and User levels hold the right the row
        // asks for; the Admin level holds every one.
        bool Guest, User;
    } rows[] = {
        {"SAVEBATTERYTYPE", "SAVEBATTERYTYPE",
         [](auto &w, const TDaemonUser &caller) {
             auto type = TBatteryType::Create();
             type->SetManufacturer("Rights");
             // Each caller saves a model of its own name, so the allowed saves do not collide.
             type->SetModel("by " + caller.Name);
             type->EndUpdate();
             w.AddItem(type.get());
         },
         false, true},
        {"DELETEBATTERYTYPE", "DELETEBATTERYTYPE", Same(Integer(987654)), false, true},
        {"RPC_SETEVENTTYPENOTIFY", "RPC_SETEVENTTYPENOTIFY",
         Same([&](auto &w) {
             w.AddInteger(eventType);
             w.AddBoolean(!notifies);
         }),
         false, false},
        {"RPC_CLEARALARM_V2", "RPC_CLEARALARM_V2", Same(Integer(987654)), false, true},
        {"RPC_EMAILEVENT", "RPC_EMAILEVENT", notify("ops@example.org"), false, true},
        {"RPC_SMSEVENT", "RPC_SMSEVENT", notify("+441632960000"), false, true},
        {"RPC_SITECONNSTATS_UPDATEVERSION", "RPC_SITECONNSTATS_UPDATEVERSION", Same(Integer(World().R3302())), false,
         true},
        {"RPC_UPDATE_MEMORYDOWNLOAD_ITEM", "RPC_UPDATE_MEMORYDOWNLOAD_ITEM",
         Same([](auto &w) { w.AddItems(TCvMemoryDownloadQueueItems()); }), true, true},
        {"RPC_FORCESITEMEMORYCHECK keeping the memories", "RPC_FORCESITEMEMORYCHECK", Same(MemoryCheck(false)), true,
         true},
        {"RPC_FORCESITEMEMORYCHECK deleting the memories", "RPC_FORCESITEMEMORYCHECK", Same(MemoryCheck(true)),
         false, true},
        {"RPC_DELETE_IMPORT_HISTORY", "RPC_DELETE_IMPORT_HISTORY", Same([](auto &w) { w.AddIntegers(ListOf({})); }),
         false, false},
        // Both hold the report right, which serves only the report uploads.
        {"UPLOAD_FILE_BYNAME to the imports", "UPLOAD_FILE_BYNAME", upload(0), false, false},
        {"UPLOAD_FILE_BYNAME to the report data", "UPLOAD_FILE_BYNAME", upload(1), true, true},
        {"SAVE_EXPORT_JOB", "SAVE_EXPORT_JOB",
         Same([](auto &w) {
             auto job = TExportJob::Create();
             // Points at the export job stored as generated. Moving it to downloading would change
             // the state that the snapshot prints.
             job->SetExportJobID(FExportJob);
             job->SetState(ejsDownloading);
             job->EndUpdate();
             w.AddItem(job.get());
         }),
         false, false},
        {"SAVEREPORTITEM of one's own item", "SAVEREPORTITEM",
         [](auto &w, const TDaemonUser &caller) { CancelledReportItem(FOwnItems.at(caller.Name))(w); }, true, true},
        {"SAVEREPORTITEM of another user's item", "SAVEREPORTITEM", Same(CancelledReportItem(FOutsidersItem)), false,
         false},
        {"RPC_GET_SITE_LOGS", "RPC_GET_SITE_LOGS",
         Same([](auto &w) {
             w.AddInteger(World().R3300());
             // The stored event lies at 46000.5, inside the range from 45000 to 47000.
             w.AddDateTime(TDateTime(45000.0));
             w.AddDateTime(TDateTime(47000.0));
         }),
         false, true},
        {"RPC_FORCESTATUSCHECK", "RPC_FORCESTATUSCHECK", Same(Integer(World().R3302())), true, true},
        {"RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS", "RPC_POSTPONE_STARTUP_MEMORY_DOWNLOADS",
         Same([](auto &w) { w.AddBoolean(true); }), false, false},
        {"RPC_STOP_STATUSREADING", "RPC_STOP_STATUSREADING", nullptr, false, false},
        {"RPC_GET_SERVERSTATE asking for a restart", "RPC_GET_SERVERSTATE", serverState(true), false, false},
        {"RPC_GET_SERVERSTATE", "RPC_GET_SERVERSTATE", serverState(false), true, true},
        {"RPC_TEST_LOCAL_MESSAGE", "RPC_TEST_LOCAL_MESSAGE", Same([](auto &w) { w.AddParam("from a caller"); }),
         false, false},
        {"RPC_GETEMAILSERVERINIFILE", "RPC_GETEMAILSERVERINIFILE", nullptr, false, false},
        {"RPC_GETCHECKCONNECTION", "RPC_GETCHECKCONNECTION",
         Same([port](auto &w) { w.AddItem(Settings(port).get()); }), false, true},
        // The add-site screen's other connection test, the alarm screen's
        // archiving and notes.
        {"RPC_SITE_CHECK_START", "RPC_SITE_CHECK_START",
         Same([port](auto &w) {
             auto bundle = TR3300AndConnection::Create();
             bundle->SetConnectionInfo(Settings(port));
             bundle->EndUpdate();
             w.AddItem(bundle.get());
         }),
         false, true},
        {"RPC_ARCHIVEALARMS_V2", "RPC_ARCHIVEALARMS_V2", Same([](auto &w) { w.AddIntegers(ListOf({})); }), true,
         true},
        {"RPC_SAVENOTE", "RPC_SAVENOTE",
         Same([](auto &w) {
             w.AddInteger(0);
             w.AddParam("by a caller");
             w.AddInteger(FEvent);
         }),
         true, true},
    };
    // The level name goes to PassesAt together with a row's two flags to give the expected
    // decision.
    struct TCaller {
        const TDaemonUser &User;
        std::string Level;
        std::unique_ptr<TCvClientConnection> Client;
    } callers[] = {{World().Guest(), "Guest", {}}, {World().User(), "User", {}}, {World().Admin(), "Admin", {}}};
    for (TCaller &caller : callers)
        caller.Client = World().LogIn(caller.User);
    // Binds a row's request to its caller. The result refers to both by reference, so it may be
    // used only while the table and the callers exist. A row without request stays null and is not
    // wrapped, since a wrapper would call an empty function.
    const auto request = [](const TRow &row, const TCaller &caller) -> TRequest {
        if (!row.Request)
            return nullptr;
        return [&](TCvParamWIndyCompression &w) { row.Request(w, caller.User); };
    };

    // Every refusal first; then one wait for the action queue, the site
    // check and the clients' messages shows that none of them did anything
    // later.
    TPushedNotifications pushed(World().LogIn(World().Admin(), true));
    // Clears whatever was queued earlier, so that the counts taken next are a steady baseline.
    DrainActionQueue(*admin);
    const int versionReads = Runs(VersionRead), downloads = Runs("ACTION_START_DOWNLOADS");
    int refused = 0;
    for (TCaller &caller : callers)
        for (const TRow &row : rows) {
            if (PassesAt(caller.Level, row.Guest, row.User))
                continue;
            SCOPED_TRACE(caller.Level + " " + row.Label);
            // Taken around each single call, so an immediate change is reported under the row that
            // caused it.
            const std::string before = State(*admin);
            EXPECT_EQ(Outcome(*caller.Client, caller.User, row.Call, request(row, caller)),
                      "Access denied: " + row.Call);
            EXPECT_EQ(State(*admin), before);
            ++refused;
        }
    // Guards against a table or filter that quietly skips pairs. The 28 rows and three callers
    // make 84 pairs: the Guest is refused 20, the User 10 and the administrator none, which leaves
    // 54 for the second pass.
    EXPECT_EQ(refused, 20 + 10);
    DrainActionQueue(*admin);
    // The one extra run is the drain's own. A refused RPC_SITECONNSTATS_UPDATEVERSION that had
    // been queued all the same would make it two or more.
    EXPECT_EQ(Runs(VersionRead), versionReads + 1) << "a refused call's action ran, besides the drain's own";
    EXPECT_EQ(Runs("ACTION_START_DOWNLOADS"), downloads) << "a refused call's action ran";
    // A closing marker: the refused callers sent "from a caller", so this text can only come from
    // here.
    admin->Call("RPC_TEST_LOCAL_MESSAGE", [](auto &w) { w.AddParam("refusals done"); }, [](auto &r) { r.GetParam(); });
    const auto told = [&](const std::string &name, const std::string &data) {
        return std::ranges::any_of(pushed.Received(), [&](const auto &each) { return each == std::pair{name, data}; });
    };
    ASSERT_TRUE(WaitFor([&] { return told("MLEVENT_TESTLOCALMESSAGE", "refusals done"); }));
    // Looks at what arrived before the marker. The marker's own message name is in the list below
    // because with any other text it would mean that a refused RPC_TEST_LOCAL_MESSAGE had been
    // sent out.
    for (const auto &[name, data] : pushed.Received()) {
        if (name == "MLEVENT_TESTLOCALMESSAGE" && data == "refusals done")
            break;
        for (const char *changed : {"MLEVENT_BATTERYTYPEUPDATED", "MLEVENT_BATTERYTYPEDELETED",
                                    "MLEVENT_EVENTTYPENOTIFY", "MLEVENT_FILEUPLOADPROGRESS",
                                    "MLEVENT_REPORT_ITEMS_CHANGED", "MLEVENT_EXPORT_JOBS_CHANGED",
                                    "MLEVENT_TESTLOCALMESSAGE", "MLEVENT_EVENTUPDATE"})
            EXPECT_NE(name, changed) << data;
    }
    // Closed before the count is read, so no late connection is missed or added. The allowed
    // connection tests of the next pass then find the port closed, and ExpectPasses accepts their
    // failure.
    listener.reset();
    EXPECT_EQ(dialled, 0) << "a refused connection test dialled";

    // These calls change stored records for good, which is why no snapshot is compared from here
    // on.
    for (TCaller &caller : callers)
        for (const TRow &row : rows) {
            if (!PassesAt(caller.Level, row.Guest, row.User))
                continue;
            SCOPED_TRACE(caller.Level + " " + row.Label);
            ExpectPasses(Outcome(*caller.Client, caller.User, row.Call, request(row, caller)));
        }
    // What passed was done.
    EXPECT_TRUE(WaitFor([&] { return told("MLEVENT_TESTLOCALMESSAGE", "from a caller"); }));
    TKroItemAccessLock access;
    // The item was stored as generated, so the cancelled state proves that the allowed call was
    // carried out and not merely let past the policy.
    EXPECT_EQ(access->Get<TReportItem>(FOwnItems.at(World().Guest().Name))->GetState(), risCancelled);
}

// For every row that a level passes by holding any one of two rights, a
// level holding each one alone passes and a level holding neither is
// refused; where both are needed, each alone is refused.
TEST_F(CallRightsTable, EachRightOfATwoRightRowSufficesAloneAndTheRowRefusesWithoutThem)
{
    const struct TRow {
        std::string Call;
        TRequest Request;
        // Granted one at a time, then together where BothNeeded is set, and finally not at all.
        std::vector<TVeltoActionCode> Rights;
        bool BothNeeded = false;
    } rows[] = {
        {"RPC_DELETE_MEMORYDOWNLOAD_ITEM", [](auto &w) { w.AddItems(TCvMemoryDownloadQueueItems()); },
         {ACTION_MEMORY_DOWNLOAD_DELETE, ACTION_MEMORY_DOWNLOAD_DELETEALL}},
        {"RPC_SITECONNSTATS_RESETSITE", Integer(987654), {ACTION_COMMS_RESET_SITE, ACTION_COMMS_RESET}},
        // A missing record fails in the handler, after the policy.
        {"RPC_SAVECONNECTIONINFO", [](auto &w) { w.AddItem(nullptr); },
         {ACTION_SITE_CONFIG_EDIT, ACTION_SITE_CONFIG_ENABLE_DISABLE}},
        {"RPC_SETR3300_DATETIME",
         [](auto &w) {
             // A key with no record, so that an allowed call sets no controller's clock.
             w.AddInteger(987654);
             w.AddDateTime(EncodeDateTime(2026, 1, 1, 0, 0, 0, 0));
         },
         {ACTION_SITE_CONFIG_SYNC_TIME, ACTION_SITE_CONFIG_SET_TIME}},
        {"SAVE_IMPORT_JOB", [](auto &w) { w.AddItem(nullptr); }, {ACTION_IMPORT_NEW, ACTION_IMPORT_CANCEL}},
        {"RPC_DELETE_IMPORT_HISTORY", [](auto &w) { w.AddIntegers(ListOf({})); },
         {ACTION_IMPORT_NEW, ACTION_IMPORT_CANCEL}},
        {"SAVEREPORTITEM", NewReportItem(), {ACTION_REPORTS_NEW, ACTION_REPORTS_CANCEL}},
        {"RPC_CLEARALARM_V2", Integer(987654), {ACTION_ALARM_STATUS_CLEAR, ACTION_REALTIME_CLEAR_ALARMS}},
        {"RPC_FORCESITEMEMORYCHECK", MemoryCheck(true), {ACTION_MEMORY_DOWNLOAD_FORCE, ACTION_MEMORY_DOWNLOAD_DELETE},
         true},
    };

    // The table holds every row of the policy that names two rights.
    const TCvCallPolicy policy = TCvCallPolicy::ServerPolicy();
    // Collected from the policy and from the table and compared below, so a new two-right row in
    // the policy fails here until it is added to the table.
    std::set<std::string> twoRights, tabled;
    for (const TCvCallDescriptor &call : CvCallDescriptors()) {
        const TCvCallRule &rule = policy.Rule(call.Name);
        // Rights needed only when a flag is set are kept apart from the others, so the sum is what
        // finds a row like the memory check, whose deletion needs a second right.
        if (rule.Actions.size() + rule.FlaggedActions.size() >= 2)
            twoRights.insert(std::string(call.Name));
        // Rights chosen by kind are not entered in the table above. A kind with two of them would
        // go untested, so there may be at most one.
        for (const auto &[kind, rights] : rule.KindActions)
            EXPECT_LT(rights.size(), 2u) << call.Name << " kind " << kind;
    }
    for (const TRow &row : rows)
        tabled.insert(row.Call);
    EXPECT_EQ(tabled, twoRights);

    const auto admin = World().LogIn(World().Admin());
    // Stays logged in while its level's rights change, so each grant has to take effect at the
    // next call without a new login.
    const auto soloist = World().LogIn(FSoloist);
    for (const TRow &row : rows) {
        for (const TVeltoActionCode right : row.Rights) {
            SCOPED_TRACE(row.Call + " holding right " + std::to_string(right) + " alone");
            // Returns only when the program has stored the settings; otherwise the call below
            // could still be judged by the previous right.
            GrantSolo(*admin, {right});
            const std::optional<std::string> outcome = Outcome(*soloist, FSoloist, row.Call, row.Request);
            if (row.BothNeeded) {
                // Holding one of two required rights must give the same refusal as holding none.
                EXPECT_EQ(outcome, "Access denied: " + row.Call);
            } else {
                ExpectPasses(outcome);
            }
        }
        // Shows that the refusals above came from the missing right and not from something in the
        // request.
        if (row.BothNeeded) {
            SCOPED_TRACE(row.Call + " holding both rights");
            GrantSolo(*admin, row.Rights);
            ExpectPasses(Outcome(*soloist, FSoloist, row.Call, row.Request));
        }
        SCOPED_TRACE(row.Call + " holding neither right");
        // The same request that passed a moment ago is now refused, so the right alone made the
        // difference. It also leaves the level empty for the next row.
        GrantSolo(*admin, {});
        EXPECT_EQ(Outcome(*soloist, FSoloist, row.Call, row.Request), "Access denied: " + row.Call);
    }
}

} // namespace
