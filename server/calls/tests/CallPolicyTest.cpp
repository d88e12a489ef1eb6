/*
 * Asks the call policy for its decisions directly, with no server running: a call name, a user,
 * the engine and, where the row needs one, a request packet go into Check, and a refusal text or
 * nothing comes out. The fixture stores one user for each kind of level, and the policy takes the
 * levels' rights from FRights, which loads them on an engine separate from the one the tests write
 * through. Packets are built in memory by Request and are used for several checks in a row, which
 * works only because a check leaves them unread.
 */
#include "server/calls/uCvCallPolicy.h"

#include "KroShare/uIntegerList.h"
#include "model/jobs/uReportItem.h"
#include "protocol/uCvMemoryTransport.h"
#include "server/calls/tests/CallsDatabase.h"
#include "server/calls/uCvLevelRights.h"
#include "server/engine/uVeltoServerOODB.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

// A received request packet holding what `fill` writes.
TCvParamRIndyCompression Request(const std::function<void(TCvParamWIndyCompression &)> &fill)
{
    // Both transports end with this function while the packet is used long after it, so the packet
    // has to carry its content itself.
    auto [sender, receiver] = TCvMemoryTransport::CreatePair();
    TIndyCompression out(*sender), in(*receiver);
    TCvParamWIndyCompression writer(out, true);
    fill(writer);
    // Has to come before the packet is constructed from the other end, which reads what was
    // committed here.
    writer.Commit();
    return TCvParamRIndyCompression(in);
}

class CallPolicy : public CallsDatabase {
protected:
    // The constructor's body runs after all members are initialised, so FRights exists here
    // although it is declared last.
    CallPolicy() { FPolicy.SetLevelRights(&FRights); }

    // A level the engine would refuse (its name differs from another's in
    // letter case only), stored directly.
    void StoreLevel(const std::string &name)
    {
        auto level = TAccessLevel::Create();
        level->SetName(name);
        level->EndUpdate();
        TOODBTransaction transaction(FEngine.OODB());
        FEngine.OODB().SetAccessLevel(*level);
    }

    // Each refusal is also compared with its exact text, so an EXPECT_FALSE on this checks the
    // message too. A null request stands for a check made without the packet.
    bool Allowed(const std::string &call, const TCvConnectionUser &user,
                 const TCvParamRIndyCompression *request = nullptr)
    {
        const std::optional<std::string> refusal = FPolicy.Check(call, user, &FEngine, request);
        if (refusal) {
            EXPECT_EQ(*refusal, "Access denied: " + call);
        }
        return !refusal;
    }

    // Starts with the server's own rows; a test that adds rows with SetRule changes only its own
    // fixture's copy.
    TCvCallPolicy FPolicy = TCvCallPolicy::ServerPolicy();
    TCvConnectionUser FAdmin = AsConnectionUser(AddUser("boss", "Admin", "b0ss"));
    TCvConnectionUser FUser = AsConnectionUser(AddUser("worker", "User", "w0rker"));
    TCvConnectionUser FGuest = AsConnectionUser(AddUser("visitor", "Guest", "v1sitor"));
    // Stored under a level name that none of the seeded levels has, to see how a user without a
    // known level is judged.
    TCvConnectionUser FNoLevel = AsConnectionUser(AddUser("stray", "Nowhere", "str4y"));
    // Built by hand, with no stored user behind it: its ids are -1 and 0 and its level name is
    // empty.
    TCvConnectionUser FWatchdog{-1, "GUARDIAN", 0, "", 0, true};
    // The rights the server's call server gives its policy, loaded on an
    // engine of their own.
    TVeltoServerEngine FRightsEngine{FCache, FServices};
    // The loader captures this and uses FRightsEngine, which therefore has to be declared before
    // it. The tests change settings through FEngine, so a change must be noticed from one engine
    // to the other.
    TCvLevelRights FRights{[this] { return LoadLevelRights(FRightsEngine); }};
};

TEST_F(CallPolicy, WritingUsersAndRightsIsForTheAdministratorOnly)
{
    // A level whose name differs from the administrator's only in its first letter's case must not
    // count as that level.
    StoreLevel("admin");
    const TCvConnectionUser lowerCaseAdmin = AsConnectionUser(AddUser("lower", "admin", "l0wer"));
    // Carries the administrator's level id and name, yet is refused below: being the watchdog
    // outweighs the level it claims.
    TCvConnectionUser watchdogAtAdmin = FWatchdog;
    watchdogAtAdmin.AccessLevelID = FAdmin.AccessLevelID;
    watchdogAtAdmin.AccessLevelName = "Admin";
    // What the connection found at the login counts for nothing: the
    // stored level does.
    TCvConnectionUser userSeenAtAdmin = FUser;
    userSeenAtAdmin.AccessLevelID = FAdmin.AccessLevelID;
    userSeenAtAdmin.AccessLevelName = "Admin";
    for (const char *call : {"RPC_SAVEUSER", "RPC_DELETEUSER", "RPC_SECURITY_SETVELTOACTION",
                             "RPC_SECURITY_SETACCESSLEVEL", "RPC_SECURITY_DELETEACCESSLEVEL",
                             "RPC_SECURITY_SETVELTOACTIONSETTING"}) {
        SCOPED_TRACE(call);
        // These rows are decided by the user alone, which is why the checks below pass no request.
        EXPECT_FALSE(FPolicy.NeedsRequest(call));
        EXPECT_TRUE(Allowed(call, FAdmin));
        for (const TCvConnectionUser &other :
             {FUser, FGuest, FNoLevel, FWatchdog, lowerCaseAdmin, watchdogAtAdmin, userSeenAtAdmin}) {
            SCOPED_TRACE(other.UserName + " at '" + other.AccessLevelName + "'");
            EXPECT_FALSE(Allowed(call, other));
        }
    }
}

TEST_F(CallPolicy, PasswordCallsTakeTheOwnRecordOrTheAdministrator)
{
    for (const char *call : {"RPC_SETPASSWORD", "RPC_GETPASSWORD"}) {
        SCOPED_TRACE(call);
        EXPECT_TRUE(FPolicy.NeedsRequest(call));
        // The layout both password calls use: the record's key as an integer, then a text.
        const auto record = [&](int key) {
            return Request([&](TCvParamWIndyCompression &w) {
                w.AddInteger(key);
                w.AddParam("0123456789abcdef0123456789abcdef");
            });
        };
        const TCvParamRIndyCompression guestOwn = record(FGuest.UserPasswordID);
        const TCvParamRIndyCompression userOwn = record(FUser.UserPasswordID);
        const TCvParamRIndyCompression noLevelOwn = record(FNoLevel.UserPasswordID);
        // The key 0 is tried because the watchdog's own record key is 0 too, so a bare comparison
        // of the two would take it for the owner.
        const TCvParamRIndyCompression zero = record(0);
        // The right number sent as a text. It must be refused, since the row asks for an integer
        // and does not convert.
        const TCvParamRIndyCompression textFirst =
            Request([&](TCvParamWIndyCompression &w) { w.AddParam(std::to_string(FGuest.UserPasswordID)); });
        const TCvParamRIndyCompression empty = Request([](TCvParamWIndyCompression &) {});

        EXPECT_TRUE(Allowed(call, FGuest, &guestOwn));
        EXPECT_TRUE(Allowed(call, FUser, &userOwn));
        EXPECT_TRUE(Allowed(call, FNoLevel, &noLevelOwn));
        EXPECT_FALSE(Allowed(call, FGuest, &userOwn));
        EXPECT_FALSE(Allowed(call, FUser, &guestOwn));
        EXPECT_FALSE(Allowed(call, FGuest, &textFirst));
        EXPECT_FALSE(Allowed(call, FGuest, &empty));
        // With no request to look at, the row cannot tell whose record is meant, and refuses.
        EXPECT_FALSE(Allowed(call, FGuest, nullptr));
        // The watchdog account has no record of its own.
        EXPECT_FALSE(Allowed(call, FWatchdog, &zero));
        // The administrator needs no matching key: its own record is not among these, and even 0
        // passes the policy.
        for (const TCvParamRIndyCompression *request : {&guestOwn, &userOwn, &zero})
            EXPECT_TRUE(Allowed(call, FAdmin, request));

        // The look leaves the request for the handler.
        TCvParamRIndyCompression handlers = guestOwn;
        ASSERT_TRUE(Allowed(call, FGuest, &handlers));
        // Had the check moved the read position past the key, the next GetInteger would meet the
        // text that follows it.
        EXPECT_EQ(handlers.ParamsRead(), 0);
        EXPECT_EQ(handlers.GetInteger(), FGuest.UserPasswordID);
    }
}

TEST_F(CallPolicy, ActionRowsFollowTheLevelsRightsWithGuestsForTheWatchdogAndUnknownLevels)
{
    // Seeded: the alarm deferral for User (not Guest), the dashboard refresh
    // for both, the new export for Admin only.
    FPolicy.SetRule("RPC_DEFER", {TCvCallRight::Action, {ACTION_ALARM_STATUS_DEFER}});
    FPolicy.SetRule("RPC_REFRESH", {TCvCallRight::Action, {ACTION_DASHBOARD_REFRESH}});
    // One held right of the list is enough: the User level lacks the new export but holds the
    // deferral, and passes.
    FPolicy.SetRule("RPC_EXPORT_OR_DEFER", {TCvCallRight::Action, {ACTION_EXPORT_NEW, ACTION_ALARM_STATUS_DEFER}});
    // A row with an empty list refuses everyone, the administrator included, because there is no
    // action that a level could hold.
    FPolicy.SetRule("RPC_NOTHING", {TCvCallRight::Action, {}});
    struct TCase {
        const char *Call;
        // The expected decision for each user. The NoLevel and Watchdog columns equal the Guest
        // column in each case, since both are judged by the Guest level's rights.
        bool Admin, User, Guest, NoLevel, Watchdog;
    };
    // The last case has no row in the policy, and such a call is open to all five users.
    const TCase cases[] = {
        {"RPC_DEFER", true, true, false, false, false},
        {"RPC_REFRESH", true, true, true, true, true},
        {"RPC_EXPORT_OR_DEFER", true, true, false, false, false},
        {"RPC_NOTHING", false, false, false, false, false},
        {"RPC_WITHOUT_ROW", true, true, true, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Call);
        EXPECT_FALSE(FPolicy.NeedsRequest(c.Call));
        EXPECT_EQ(Allowed(c.Call, FAdmin), c.Admin);
        EXPECT_EQ(Allowed(c.Call, FUser), c.User);
        EXPECT_EQ(Allowed(c.Call, FGuest), c.Guest);
        EXPECT_EQ(Allowed(c.Call, FNoLevel), c.NoLevel);
        EXPECT_EQ(Allowed(c.Call, FWatchdog), c.Watchdog);
    }

    // A right switched off takes effect at the next call.
    TVeltoActionSettings settings;
    FEngine.Users().GetVeltoActionSettings(settings, FGuest.AccessLevelID);
    for (TVeltoActionSetting *setting : settings.Records())
        if (setting->GetVeltoActionCode() == ACTION_DASHBOARD_REFRESH) {
            // The first argument is the enabled flag, so this switches the dashboard refresh off
            // for the Guest level only.
            setting->SetSettings(EncodeVeltoActionSettings(false, true));
            FEngine.Users().SetVeltoActionSetting(*setting);
        }
    // The policy was not told of the change and the users were not loaded again, so the new
    // setting must have been found by the check itself. The watchdog loses the right along with
    // the Guest, while the User level keeps its own setting.
    EXPECT_FALSE(Allowed("RPC_REFRESH", FGuest));
    EXPECT_FALSE(Allowed("RPC_REFRESH", FWatchdog));
    EXPECT_TRUE(Allowed("RPC_REFRESH", FUser));
}

// The rows whose decision depends on the request: what each reads, and that
// a request that does not read so is refused, whoever sends it, and that the
// look leaves the request whole for the handler.
TEST_F(CallPolicy, RequestDependentRowsDecideByWhatTheRequestHolds)
{
    // The flag that decides is the fourth parameter, so the check has to read over two integers
    // and a list to reach it.
    const auto memoryCheck = [](bool deleting) {
        return Request([=](TCvParamWIndyCompression &w) {
            w.AddInteger(7);
            w.AddInteger(-2);
            TIntegerList types;
            types.Add(0);
            w.AddIntegers(types);
            w.AddBoolean(deleting);
        });
    };
    // The kind of folder is the third parameter, behind the file name and the bytes, and selects
    // which right is asked for.
    const auto upload = [](int kind) {
        return Request([=](TCvParamWIndyCompression &w) {
            w.AddParam("C:\\client\\piece.txt");
            w.AddBytes("piece");
            w.AddInteger(kind);
            w.AddBoolean(false);
        });
    };
    const auto serverState = [](bool restart) {
        return Request([=](TCvParamWIndyCompression &w) { w.AddBoolean(restart); });
    };
    // The name put in the item belongs to none of the callers, so a decision that went by it would
    // show in the table below. Key 0 stands for an item not stored yet.
    const auto reportItem = [](int key) {
        return Request([=](TCvParamWIndyCompression &w) {
            auto item = TReportItem::Create();
            item->SetReportItemID(key);
            item->SetUsername("WHOEVER");
            item->EndUpdate();
            w.AddItem(item.get());
        });
    };
    // Stored items of the Guest, of a user who is none of the callers and of
    // the watchdog account's name.
    const auto stored = [&](const std::string &owner) {
        // The key is read back after the save, which assigns it.
        auto item = TReportItem::Create();
        item->SetUsername(owner);
        item->SetState(risRequested);
        item->EndUpdate();
        FEngine.Jobs().SaveReportItem(*item);
        return item->GetReportItemID();
    };
    // The watchdog's name gives it no ownership: it is refused the item stored under "guardian",
    // as it would be for anyone else's.
    const int guests = stored(FGuest.UserName), outsiders = stored("OUTSIDER"), guardians = stored("guardian");
    const TCvParamRIndyCompression empty = Request([](TCvParamWIndyCompression &) {});
    const TCvParamRIndyCompression textFirst = Request([](TCvParamWIndyCompression &w) { w.AddParam("1"); });
    // Ends before the list and the flag. A missing flag must not pass for "not deleting", so this
    // is refused even to the administrator.
    const TCvParamRIndyCompression shortCheck = Request([](TCvParamWIndyCompression &w) {
        w.AddInteger(7);
        w.AddInteger(-2);
    });
    // A well-formed item of the wrong class, to show that the row checks what kind of record it
    // was given.
    const TCvParamRIndyCompression userRecord = Request([](TCvParamWIndyCompression &w) {
        auto user = TCvUser::Create();
        user->SetUserName("NOT A REPORT");
        user->EndUpdate();
        w.AddItem(user.get());
    });

    struct TCase {
        const char *Label;
        const char *Call;
        TCvParamRIndyCompression Request;
        bool Admin, User, Guest, Watchdog;
    };
    // For a report item the owner is looked up by key. The Guest's own item passes for the Guest
    // and the administrator but not for the User level, although that level holds the report
    // right. A key with no stored item, such as the outsider's plus 1000, is treated like a new
    // item.
    const TCase cases[] = {
        // The Guest holds the download right but not the delete right.
        {"memory check", "RPC_FORCESITEMEMORYCHECK", memoryCheck(false), true, true, true, true},
        {"memory check deleting", "RPC_FORCESITEMEMORYCHECK", memoryCheck(true), true, true, false, false},
        {"memory check without flag", "RPC_FORCESITEMEMORYCHECK", shortCheck, false, false, false, false},
        // Both hold the report right, neither the import right.
        {"upload to the imports", "UPLOAD_FILE_BYNAME", upload(0), true, false, false, false},
        {"upload to the report data", "UPLOAD_FILE_BYNAME", upload(1), true, true, true, true},
        {"upload to the errors", "UPLOAD_FILE_BYNAME", upload(2), true, false, false, false},
        {"upload of a text first", "UPLOAD_FILE_BYNAME", textFirst, false, false, false, false},
        {"new report item", "SAVEREPORTITEM", reportItem(0), true, true, true, true},
        {"report item under an unused key", "SAVEREPORTITEM", reportItem(outsiders + 1000), true, true, true, true},
        {"the Guest's report item", "SAVEREPORTITEM", reportItem(guests), true, false, true, false},
        {"another user's report item", "SAVEREPORTITEM", reportItem(outsiders), true, false, false, false},
        {"an item of the watchdog's name", "SAVEREPORTITEM", reportItem(guardians), true, false, false, false},
        {"a user record as report item", "SAVEREPORTITEM", userRecord, false, false, false, false},
        {"server state", "RPC_GET_SERVERSTATE", serverState(false), true, true, true, true},
        {"restart request", "RPC_GET_SERVERSTATE", serverState(true), true, false, false, false},
        {"server state of a text", "RPC_GET_SERVERSTATE", textFirst, false, false, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Label);
        EXPECT_TRUE(FPolicy.NeedsRequest(c.Call));
        EXPECT_EQ(Allowed(c.Call, FAdmin, &c.Request), c.Admin);
        EXPECT_EQ(Allowed(c.Call, FUser, &c.Request), c.User);
        EXPECT_EQ(Allowed(c.Call, FGuest, &c.Request), c.Guest);
        EXPECT_EQ(Allowed(c.Call, FWatchdog, &c.Request), c.Watchdog);
        // An empty or absent request is refused to the administrator in every case, so no row
        // falls back to a default.
        EXPECT_FALSE(Allowed(c.Call, FAdmin, &empty));
        EXPECT_FALSE(Allowed(c.Call, FAdmin, nullptr));
        // Still zero after the four users' checks of the same packet.
        EXPECT_EQ(c.Request.ParamsRead(), 0);
    }

    // The stored item's user counts, not the one the request names.
    const TCvParamRIndyCompression claimed = Request([&](TCvParamWIndyCompression &w) {
        // Names the Guest as user but carries the key of the outsider's item, so the stored owner
        // has to win.
        auto item = TReportItem::Create();
        item->SetReportItemID(outsiders);
        item->SetUsername(FGuest.UserName);
        item->EndUpdate();
        w.AddItem(item.get());
    });
    EXPECT_FALSE(Allowed("SAVEREPORTITEM", FGuest, &claimed));
}

TEST_F(CallPolicy, NamesMatchRowsExactly)
{
    EXPECT_FALSE(Allowed("RPC_SAVEUSER", FGuest));
    // The lookup distinguishes letter case: the lower-case name finds no row, and a name without a
    // row is reported as open.
    EXPECT_EQ(FPolicy.Rule("rpc_saveuser").Right, TCvCallRight::Open);
}

} // namespace
