#include "server/calls/tests/R3300HandlerFixture.h"

#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uMonitorSearchResult.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/tests/NewBundle.h"
#include "server/engine/tests/StringRanges.h"
#include "server/engine/uCvAddSiteWorkerThread.h"
#include "server/engine/uCvSiteCheckThread.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uR3300Simulator.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace model;
using namespace protocol;
using namespace server;

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// The slave at which a new site's controller is first asked.
constexpr int Gateway = 247;

// Unsaved socket settings as the add-system wizard sends them.
std::unique_ptr<TConnectionInfoSocket> Settings(const std::string &host, int port, int model)
{
    return NewSocketSettings(host, port, model, TR3300HandlerWorld::TimeOutMs);
}

std::unique_ptr<TR3300AndConnection> Bundle(const std::string &siteName, const std::string &host, int port, int model)
{
    return NewBundle(siteName, Settings(host, port, model), true);
}

// The add-site job's result, state and new controller, as the client polls them.
struct TAddSiteStatus {
    int Result = -1, State = -1, R3300ID = -1;
    bool operator==(const TAddSiteStatus &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TAddSiteStatus &status)
{
    return out << "{result " << status.Result << ", state " << status.State << ", controller " << status.R3300ID
               << "}";
}

TAddSiteStatus AddSiteStatus(TCvClientConnection &client)
{
    TAddSiteStatus status;
    client.Call(
        "RPC_GET_ADD_SITE_STATUS", [](auto &w) { w.AddBoolean(false); },
        [&](auto &r) {
            status.Result = r.GetInteger();
            status.State = r.GetInteger();
            status.R3300ID = r.GetInteger();
        });
    return status;
}

std::string LastAddSiteError(TCvClientConnection &client)
{
    std::string text = "no reply";
    client.Call(
        "RPC_GET_LAST_ADD_SITE_ERROR", [](auto &w) { w.AddBoolean(true); }, [&](auto &r) { text = r.GetParam(); });
    return text;
}

bool BeginAddSite(TCvClientConnection &client, const TR3300AndConnection &bundle)
{
    bool started = false;
    client.Call(
        "RPC_BEGIN_ADD_SITE", [&](auto &w) { w.AddItem(&bundle); }, [&](auto &r) { started = r.GetBoolean(); });
    return started;
}

struct TSiteCheck {
    int Result = -1, ResponseCode = -1;
    std::string Response, SiteName;
    int Downloads = -1;
    bool operator==(const TSiteCheck &) const = default;
};

std::ostream &operator<<(std::ostream &out, const TSiteCheck &check)
{
    return out << "{result " << check.Result << ", code " << check.ResponseCode << ", \"" << check.Response
               << "\", \"" << check.SiteName << "\", downloads " << check.Downloads << "}";
}

TSiteCheck SiteCheckResult(TCvClientConnection &client)
{
    TSiteCheck check;
    client.Call(
        "RPC_SITE_CHECK_GET_RESULT", [](auto &w) { w.AddBoolean(false); },
        [&](auto &r) {
            check.Result = r.GetInteger();
            check.ResponseCode = r.GetInteger();
            check.Response = r.GetParam();
            check.SiteName = r.GetParam();
            check.Downloads = r.GetInteger();
        });
    return check;
}

// Polls the site check as the wizard does until it has ended.
TSiteCheck EndedSiteCheck(TCvClientConnection &client)
{
    TSiteCheck check;
    EXPECT_TRUE(WaitFor(
        [&] {
            check = SiteCheckResult(client);
            return check.Result != SITE_CHECK_RESULT_PROCESSING;
        },
        30s));
    return check;
}

// The running server's database as this process reads it while the look
// lasts: what the calls stored, not what the server's caches say.
class TDatabaseLook {
public:
    explicit TDatabaseLook(const TScratchDatabase &database)
    {
        const TFbConnectionParams &params = database.Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    }
    ~TDatabaseLook() { FinalizeDBAccess(); }
    TDatabaseLook(const TDatabaseLook &) = delete;
    TDatabaseLook &operator=(const TDatabaseLook &) = delete;
};

// The stored controller; nullptr when none has the key.
std::unique_ptr<TCvR3300> StoredController(const TScratchDatabase &database, int r3300Id)
{
    const TDatabaseLook look(database);
    TKroItemAccessLock access;
    return access->Get<TCvR3300>(r3300Id);
}

// The site names of the stored controllers not deleted.
std::multiset<std::string> StoredControllerNames(const TScratchDatabase &database)
{
    const TDatabaseLook look(database);
    std::multiset<std::string> names;
    const std::unique_ptr<TCvR3300s> stored = StoredRecords<TCvR3300s>();
    for (const TCvR3300 *r3300 : stored->Records())
        if (!r3300->GetDeleted())
            names.insert(r3300->GetSiteName());
    return names;
}

// The calls of this family against the running server, one world per suite.
class R3300SiteCalls : public R3300HandlerCalls {};
class R3300AddSite : public R3300HandlerCalls {};

// Each call of the family, sent with well-typed parameters in the order the
// client sends them, on one connection: the reply is read whole and checked,
// and what the call did to the controllers and the database is looked at. A
// failure is the error reply with the engine's text, and the next call on
// the connection is answered as its own.
} // namespace

void R3300SiteCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    TR3300Simulator &r3300Simulator = context.World.R3300Simulator();
    TR3302Simulator &r3302Simulator = context.World.R3302Simulator();
    const int r3300 = context.World.R3300();
    const int r3302 = context.World.R3302();
    r3300Simulator.SetSiteName(TR3300HandlerWorld::R3300Slave, "North");
    r3302Simulator.SetReply("GET", R3302SimPath::SiteNames, {{"data", {{"facility", "Depot"}, {"name", "South"}}}});
    // An R3300 not configured, as the add-system wizard reads it first.
    const TLoopbackAddress spareAddress({});
    TR3300Simulator spare({.Address = spareAddress.Text()});
    spare.SetSiteName(Gateway, "Spare");
    spare.SetStringConfig(Gateway, 1, 1, 12);
    spare.SetStringConfig(Gateway, 2, 13, 20);
    const std::string r3302Host = r3302Simulator.Address();
    const int r3302Port = r3302Simulator.Port(TR3302Listener::Http);
    const std::set<std::string> configuredNames{"North", "South"};
    const TScratchDatabase &database = context.World.Database();
    const std::multiset<std::string> controllersBefore = StoredControllerNames(database);

    TCvClientConnection *const client = &context.Client;
    const auto noneConfigured = [&](TCvParamRIndyCompression &r) {
        TMonitorSearchResults results;
        r.GetItems(results);
        for (const TMonitorSearchResult *result : results.Records()) {
            EXPECT_FALSE(configuredNames.contains(result->GetSitename())) << result->GetSitename();
            EXPECT_NE(result->GetHost(), r3302Host);
        }
    };
    nlohmann::json document = nlohmann::json::parse(TR3302Simulator::FixtureText("configuration.json"));
    document["system_info"]["name"] = "Depot";

    struct TCase {
        const char *Call;
        std::function<void(TCvParamWIndyCompression &)> Request;
        // Reads the reply; nullptr where an error reply is expected.
        std::function<void(TCvParamRIndyCompression &)> Reply;
        // A part of the error reply's text expected instead of a reply.
        std::string Error;
        // Checks what the call did.
        std::function<void()> After;
    };
    const TCase cases[] = {
        {"RPC_CANCEL_ADD_SITE", [](auto &w) { w.AddBoolean(false); }, [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         "", {}},
        {"RPC_GET_ADD_SITE_STATUS", [](auto &w) { w.AddBoolean(true); },
         [](auto &r) {
             EXPECT_EQ(r.GetInteger(), ADD_SITE_RESULT_PROCESSING);
             EXPECT_EQ(r.GetInteger(), ADD_SITE_STATE_IDLE);
             EXPECT_EQ(r.GetInteger(), 0);
         },
         "", {}},
        {"RPC_GET_LAST_ADD_SITE_ERROR", [](auto &w) { w.AddBoolean(false); },
         [](auto &r) { EXPECT_EQ(r.GetParam(), ""); }, "", {}},
        {"RPC_BEGIN_ADD_SITE",
         [&](auto &w) { w.AddItem(Bundle("Spare", spareAddress.Text(), spare.Port(), 3).get()); },
         [](auto &r) { EXPECT_FALSE(r.GetBoolean()); }, "",
         [&] { EXPECT_EQ(AddSiteStatus(*client), (TAddSiteStatus{0, 0, 0})); }},
        {"RPC_SITE_CHECK_GET_RESULT", [](auto &w) { w.AddBoolean(false); },
         [](auto &r) {
             EXPECT_EQ(r.GetInteger(), SITE_CHECK_RESULT_NONE);
             EXPECT_EQ(r.GetInteger(), 0);
             EXPECT_EQ(r.GetParam(), "");
             EXPECT_EQ(r.GetParam(), "");
             EXPECT_EQ(r.GetInteger(), 0);
         },
         "", {}},
        // The settings of the configured R3302: the check ends without asking it.
        {"RPC_SITE_CHECK_START", [&](auto &w) { w.AddItem(Bundle("South", r3302Host, r3302Port, 2).get()); },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }, "",
         [&] {
             EXPECT_EQ(EndedSiteCheck(*client), (TSiteCheck{SITE_CHECK_RESULT_COMMS_ERROR,
                                                            TEngineConnections::CheckSettingsInUse, "Processing", "",
                                                            0}));
         }},
        {"RPC_MONITOR_SEARCH", [](auto &w) { w.AddBoolean(false); }, noneConfigured, "", {}},
        {"RPC_GET_DETECTED_MONITORS", [](auto &w) { w.AddBoolean(false); }, noneConfigured, "", {}},
        {"RPC_R3300TCPSEARCH", {},
         [&](auto &r) {
             const std::string lines = r.GetParam();
             for (const std::string &configured : configuredNames)
                 EXPECT_THAT(lines, Not(HasSubstr(configured + "=")));
             EXPECT_THAT(lines, Not(HasSubstr("=" + r3302Host + "\r\n")));
         },
         "", {}},
        {"RPC_GET_HOST_FOR_SITENAME", [](auto &w) { w.AddParam("North"); },
         [](auto &r) { EXPECT_EQ(r.GetParam(), ""); }, "", {}},
        {"RPC_GETSITENAMEFROMHARDWARE", [&](auto &w) { w.AddInteger(r3300); },
         [](auto &r) { EXPECT_EQ(r.GetParam(), "North"); }, "", {}},
        {"RPC_GETSITENAMEFROMHARDWARE", [&](auto &w) { w.AddInteger(r3302); },
         [](auto &r) { EXPECT_EQ(r.GetParam(), "South"); }, "", {}},
        {"RPC_UPDATE_SITENAME_FROM_HARDWARE", [](auto &w) { w.AddInteger(999999); },
         [](auto &r) { EXPECT_EQ(r.GetParam(), ""); }, "",
         [&] { EXPECT_EQ(StoredControllerNames(database), controllersBefore); }},
        {"RPC_UPDATE_SITENAME_FROM_HARDWARE",
         [&](auto &w) {
             r3300Simulator.SetSiteName(TR3300HandlerWorld::R3300Slave, "North Hall");
             w.AddInteger(r3300);
         },
         [](auto &r) { EXPECT_EQ(r.GetParam(), "North Hall"); }, "",
         [&] { EXPECT_EQ(StoredController(database, r3300)->GetSiteName(), "North Hall"); }},
        {"RPC_UPDATESITENAMEONHARDWARE",
         [&](auto &w) {
             // The controller reports its configuration saved.
             r3300Simulator.SetReadSequence(TR3300HandlerWorld::R3300Slave, TR3300Simulator::TBank::Holding,
                                            R3300_HOLDING_SAVE_CONFIG, {1});
             w.AddInteger(r3300);
             w.AddParam("  North Yard  ");
         },
         [](auto &r) { EXPECT_EQ(r.GetParam(), "DONE"); }, "",
         [&] {
             EXPECT_EQ(r3300Simulator.SiteName(TR3300HandlerWorld::R3300Slave), "North Yard");
             EXPECT_EQ(StoredController(database, r3300)->GetSiteName(), "North Yard");
         }},
        {"RPC_UPDATESITENAMEONHARDWARE",
         [](auto &w) {
             w.AddInteger(999999);
             w.AddParam("Nobody");
         },
         nullptr, "No R3300 found for R3300 ID 999999",
         [&] { EXPECT_EQ(r3300Simulator.SiteName(TR3300HandlerWorld::R3300Slave), "North Yard"); }},
        // A name where the controller id belongs: the reader's error, nothing written.
        {"RPC_UPDATESITENAMEONHARDWARE",
         [](auto &w) {
             w.AddParam("North");
             w.AddParam("Wrong Order");
         },
         nullptr, "",
         [&] {
             EXPECT_EQ(r3300Simulator.SiteName(TR3300HandlerWorld::R3300Slave), "North Yard");
             EXPECT_EQ(StoredController(database, r3300)->GetSiteName(), "North Yard");
         }},
        {"RPC_GETCONFIGURATIONFROMFILE", [&](auto &w) { w.AddParam(document.dump()); },
         [](auto &r) {
             EXPECT_EQ(r.GetParam(), "Depot");
             TR3300MBStringList strings;
             r.GetItems(strings);
             EXPECT_EQ(Ranges(strings), (std::vector<TStringRange>{{1, 1, 4}, {2, 1, 3}}));
         },
         "", {}},
        {"RPC_GETCONFIGURATIONFROMFILE", [](auto &w) { w.AddParam("not JSON"); }, nullptr, "", {}},
        {"RPC_GETCONFIGURATIONFROMHARDWARE",
         [&](auto &w) { w.AddItem(Settings(spareAddress.Text(), spare.Port(), 1).get()); },
         [](auto &r) {
             EXPECT_EQ(r.GetParam(), "Spare");
             TR3300MBStringList strings;
             r.GetItems(strings);
             EXPECT_EQ(Ranges(strings), (std::vector<TStringRange>{{1, 1, 12}, {2, 13, 20}}));
         },
         "", {}},
        {"RPC_GETCONFIGURATIONFROMHARDWARE",
         [&](auto &w) { w.AddItem(Settings(spareAddress.Text(), spare.Port(), 3).get()); },
         [](auto &r) {
             EXPECT_EQ(r.GetParam(), "");
             TR3300MBStringList strings;
             r.GetItems(strings);
             EXPECT_EQ(strings.Count(), 0);
         },
         "", {}},
        {"RPC_GET_STRING_DETAILS_FOR_MONITOR_FROM_HARDWARE",
         [&](auto &w) { w.AddItem(Settings(r3302Host, r3302Port, 2).get()); },
         [](auto &r) {
             TStringDetails details;
             r.GetItems(details);
             ASSERT_EQ(details.Count(), 2);
             EXPECT_EQ(details.GetItem(1)->GetStringName(), "String 2");
             EXPECT_EQ(details.GetItem(1)->GetMonoblockCount(), 3);
         },
         "", {}},
        {"RPC_GETR3302PLATFORMDETAILS", [&](auto &w) { w.AddInteger(r3302); },
         [](auto &r) {
             std::vector<std::string> texts;
             for (int i = 0; i < 5; ++i)
                 texts.push_back(r.GetParam());
             EXPECT_EQ(texts, (std::vector<std::string>{"North Substation", "2.4.1", "1.2", "Europe/London",
                                                        "SN-000123"}));
             EXPECT_TRUE(r.GetBoolean());
         },
         "", {}},
    };
    TCallCases shared;
    for (const TCase &c : cases)
        shared.push_back({c.Call, c.Request, c.Reply, c.After, c.Error});
    run(shared);
}

namespace {

TEST_F(R3300SiteCalls, EveryCallIsAnsweredAsItsTableSays)
{
    const auto client = World().LogIn(World().Admin());
    R3300SiteCallCases({World(), *client}, [&](const TCallCases &cases) {
        for (const TCallCase &c : cases) {
            SCOPED_TRACE(c.Call);
            if (c.Reply) {
                try {
                    client->Call(c.Call, c.Request, c.Reply);
                } catch (const ERPCServerException &e) {
                    ADD_FAILURE() << "error reply: " << e.what();
                }
            } else {
                try {
                    client->Call(c.Call, c.Request, [](auto &) { ADD_FAILURE() << "a reply"; });
                    ADD_FAILURE() << "no error reply";
                } catch (const ERPCServerException &e) {
                    EXPECT_THAT(e.what(), HasSubstr(c.Refusal));
                }
            }
            if (c.After)
                c.After();
            // The connection is in step: the next call is answered as its own.
            EXPECT_EQ(LastAddSiteError(*client), "");
        }
    });
}

// The add-system wizard's run against the server: before any job the
// queries answer zeros and empty texts; a site of no known model starts
// nothing; the check of the new controller's settings passes with its site
// name; the job started for it refuses a second one while it runs and ends
// complete with the new controller saved under the first site's name; a
// job for a controller that does not answer fails and leaves nothing.
TEST_F(R3300AddSite, AJobAddsTheSimulatedControllerAndRefusesASecondWhileItRuns)
{
    const TLoopbackAddress address({});
    TR3300Simulator simulator({.Address = address.Text()});
    simulator.SetSiteName(Gateway, "East");
    simulator.SetVersionInfo(Gateway, "3.0.0", "5.4.2");
    simulator.SetStringConfig(Gateway, 1, 1, 4);
    const TLoopbackAddress otherAddress({});
    const auto client = World().LogIn(World().Admin());

    EXPECT_EQ(AddSiteStatus(*client), (TAddSiteStatus{0, 0, 0}));
    EXPECT_EQ(LastAddSiteError(*client), "");
    EXPECT_EQ(SiteCheckResult(*client), (TSiteCheck{0, 0, "", "", 0}));

    EXPECT_FALSE(BeginAddSite(*client, *Bundle("East", address.Text(), simulator.Port(), 0)));
    EXPECT_FALSE(BeginAddSite(*client, *Bundle("East", address.Text(), simulator.Port(), 3)));
    EXPECT_EQ(AddSiteStatus(*client), (TAddSiteStatus{0, 0, 0}));

    bool started = false;
    client->Call(
        "RPC_SITE_CHECK_START", [&](auto &w) { w.AddItem(Bundle("East", address.Text(), simulator.Port(), 1).get()); },
        [&](auto &r) { started = r.GetBoolean(); });
    ASSERT_TRUE(started);
    EXPECT_EQ(EndedSiteCheck(*client), (TSiteCheck{SITE_CHECK_RESULT_SUCCESS, TEngineConnections::CheckNewSite,
                                                   "Processing", "East", 0}));

    ASSERT_TRUE(BeginAddSite(*client, *Bundle("East", address.Text(), simulator.Port(), 1)));
    EXPECT_FALSE(BeginAddSite(*client, *Bundle("West", otherAddress.Text(), 10001, 1)));
    TAddSiteStatus status;
    ASSERT_TRUE(WaitFor(
        [&] {
            status = AddSiteStatus(*client);
            return status.Result != ADD_SITE_RESULT_PROCESSING;
        },
        60s))
        << status;
    EXPECT_EQ(status.Result, ADD_SITE_RESULT_COMPLETE) << LastAddSiteError(*client);
    EXPECT_EQ(status.State, ADD_SITE_STATE_IDLE);
    ASSERT_GT(status.R3300ID, World().R3302());
    EXPECT_EQ(LastAddSiteError(*client), "");
    const std::unique_ptr<TCvR3300> added = StoredController(World().Database(), status.R3300ID);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->GetSiteName(), "East");
    EXPECT_EQ(added->GetModBusAddress(), Gateway);
    EXPECT_EQ(StoredControllerNames(World().Database()), (std::multiset<std::string>{"North", "South", "East"}));

    // A site whose controller does not answer: the job fails with its
    // error for the client, no controller is left, and none is named.
    ASSERT_TRUE(BeginAddSite(*client, *Bundle("West", otherAddress.Text(), 10001, 1)));
    ASSERT_TRUE(WaitFor(
        [&] {
            status = AddSiteStatus(*client);
            return status.Result != ADD_SITE_RESULT_PROCESSING;
        },
        30s))
        << status;
    EXPECT_EQ(status, (TAddSiteStatus{ADD_SITE_RESULT_FAIL, ADD_SITE_STATE_IDLE, 0}));
    EXPECT_NE(LastAddSiteError(*client), "");
    EXPECT_EQ(StoredControllerNames(World().Database()), (std::multiset<std::string>{"North", "South", "East"}));
}

} // namespace
