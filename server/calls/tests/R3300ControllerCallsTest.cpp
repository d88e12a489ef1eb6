/*
 * Sends the controller, connection and clock calls to a running server that talks to simulated
 * controllers, and checks replies, stored records and what the simulator received. One function
 * builds the table of calls and hands it to a callback; its rows depend on their order, since
 * early rows create records whose keys later rows use and delete. The other tests compare a text
 * of the stored state before and after calls that must change nothing. All tests of the suite
 * share one world, so a change to the simulator's site name has to be undone.
 */
#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uCvHandlerRecords.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

using ::testing::HasSubstr;

// Date-times count in days, so a second is one part in 24 * 60 * 60 = 86400. The clock checks
// allow half of it.
constexpr double Second = 1.0 / 86400;
// The controller's holding register of the configuration save.
constexpr int SaveConfigRegister = 0x0E02;

// The controller, connection and clock calls against the running program,
// with this process's own access to its database for what the calls store.
class R3300ControllerCalls : public R3300HandlerCalls {
    // The table function is a free one in the global namespace and uses the protected helpers
    // below through this friendship.
    friend void ::R3300ControllerCallCases(const TCallCaseContext &context, const TRunCallCases &run);

protected:
    static void SetUpTestSuite()
    {
        // The base set-up comes first, because the database parameters and the simulator are taken
        // from World().
        R3300HandlerCalls::SetUpTestSuite();
        const TFbConnectionParams &params = World().Database().Params();
        InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
        // Gives the simulated device the name of the stored controller. A save that finds another
        // name on the device is refused, as a later test shows by changing it.
        World().R3300Simulator().SetSiteName(TR3300HandlerWorld::R3300Slave, "North");
    }
    static void TearDownTestSuite()
    {
        FinalizeDBAccess();
        R3300HandlerCalls::TearDownTestSuite();
    }

    // What the calls could change, as the database holds it: every
    // controller, connection and site record.
    static std::string StoredState()
    {
        // Tests compare this text before and after their calls. It holds the fields printed here
        // and no others, so a call that changes a further field needs that field added before the
        // comparison can notice it.
        std::ostringstream text;
        TKroItemAccessLock access;
        TCvR3300s controllers;
        access->GetInstances(controllers);
        for (const TCvR3300 *r3300 : controllers.Records())
            text << "R3300 " << r3300->GetR3300ID() << " " << r3300->GetSiteName() << " deleted "
                 << r3300->GetDeleted() << " link " << r3300->GetConnectionInfoID() << " address "
                 << r3300->GetModBusAddress() << "\n";
        TConnectionInfoes links;
        access->GetInstances(links);
        for (const TConnectionInfo *link : links.Records()) {
            text << "link " << link->GetConnectionInfoID() << " enabled " << link->GetEnabled() << " timeout "
                 << link->GetTimeOut();
            // The list can hold settings of other kinds, and host and port exist for the socket
            // kind, so the cast decides whether they are printed.
            if (const auto *socket = dynamic_cast<const TConnectionInfoSocket *>(link))
                text << " " << socket->GetHost() << ":" << socket->GetPort();
            text << "\n";
        }
        // Site records are counted and not listed: one added or removed shows, a change within one
        // does not.
        text << "site infos " << Count(&TSiteInfo::StaticClass()) << "\n";
        return text.str();
    }

    // The stored controller of the name, not deleted; 0 when none.
    static int StoredR3300Named(const std::string &name)
    {
        // Deleting a controller sets a flag and leaves its record, so the flag is tested as well;
        // otherwise a deleted controller of the same name could be returned. If several match, the
        // first in the list wins.
        TKroItemAccessLock access;
        TCvR3300s controllers;
        access->GetInstances(controllers);
        for (const TCvR3300 *r3300 : controllers.Records())
            if (r3300->GetSiteName() == name && !r3300->GetDeleted())
                return r3300->GetR3300ID();
        return 0;
    }

    // Reads the record straight from the database, past the server's calls, so a test sees what
    // was really stored. The caller owns the returned record, and the lock is held only while it
    // is read.
    template <class T>
    static std::unique_ptr<T> Loaded(int key)
    {
        TKroItemAccessLock access;
        return access->Get<T>(key);
    }

    // Settings of the socket kind, not stored, switched off so that no
    // pool connects to them.
    static std::unique_ptr<TConnectionInfoSocket> NewSocketLink(const std::string &host, int port, bool enabled)
    {
        // The last argument decides whether the settings are enabled: the spare controller passes
        // false, while settings that point to a simulator pass true.
        auto link = TConnectionInfoSocket::Create();
        link->SetHost(host);
        link->SetPort(port);
        link->SetEnabled(enabled);
        link->SetMonitorType(1);
        link->SetTimeOut(TR3300HandlerWorld::TimeOutMs);
        link->SetConnectTimeOut(TR3300HandlerWorld::TimeOutMs);
        link->SetRetries(1);
        link->EndUpdate();
        return link;
    }

    // The record has no key yet and no connection; a save gives it both. The address 247 is also
    // where the test of new controllers sets the name of its simulator, so the two must be changed
    // together.
    static std::unique_ptr<TCvR3300> NewR3300(const std::string &name)
    {
        auto r3300 = TCvR3300::Create();
        r3300->SetSiteName(name);
        r3300->SetModBusAddress(247);
        r3300->SetMonitorType(1);
        r3300->EndUpdate();
        return r3300;
    }

    // Holds no controller id. The save of a new controller fills it in, which the table checks by
    // reading the site record back.
    static std::unique_ptr<TSiteInfo> NewSiteInfo()
    {
        auto site = TSiteInfo::Create();
        site->EndUpdate();
        return site;
    }

    // Takes over the records it is given, so the caller's pointers are empty afterwards. A null
    // site leaves the bundle without a site record.
    static std::unique_ptr<TR3300AndConnection> Bundle(std::unique_ptr<TCvR3300> r3300,
                                                       std::unique_ptr<TConnectionInfo> link,
                                                       std::unique_ptr<TSiteInfo> site)
    {
        auto bundle = TR3300AndConnection::Create();
        bundle->EndUpdate();
        bundle->SetR3300(std::move(r3300));
        bundle->SetConnectionInfo(std::move(link));
        if (site)
            bundle->SetSiteInfo(std::move(site));
        return bundle;
    }
};

// Every controller, connection, clock, test and version call, sent with
// well-typed parameters as the client sends it; each reply is read whole and
// the call after it is answered as its own. The one-way calls and the names
// without an operation get nothing.
} // namespace

// Builds the table and has run work through it while the locals below still exist. The rows hold
// references to them, so the cases must not be used after this function has returned.
void R3300ControllerCallCases(const TCallCaseContext &context, const TRunCallCases &run)
{
    using TFixture = R3300ControllerCalls;
    TCvClientConnection *const client = &context.Client;
    TR3300Simulator &simulator = context.World.R3300Simulator();
    const int north = context.World.R3300();
    const int northLink = context.World.R3300Link();
    constexpr int slave = TR3300HandlerWorld::R3300Slave;
    // The simulated clock gets a known time, against which the two reading rows and the reply of
    // the setting row are checked.
    simulator.SetClock(slave, "2026-03-04 05:06:07");
    const TDateTime clock = EncodeDateTime(2026, 3, 4, 5, 6, 7, 0);
    const TDateTime newClock = EncodeDateTime(2026, 7, 8, 9, 10, 11, 0);
    // Controllers the calls make and delete again.
    int spare = 0, spareLink = 0, spareSite = 0, added = 0;
    // The length of the server's log just before the configuration save; the row's check looks at
    // nothing older.
    std::size_t logBefore = 0;

    // The rows must run in this order. RPC_UPDATE_SITE fills spare and spareLink, RPC_SAVENEWR3300
    // fills added, and the site row after it fills spareSite. Requests read these variables when
    // they are sent and not when the table is built, so the zeros they start with do no harm.
    const TCallCases cases = {
        {"RPC_TEST",
         [](auto &w) {
             w.AddInteger(-5);
             w.AddInteger(0);
             w.AddInteger(123456);
         },
         [](auto &r) {
             TDataPointWithLimits records;
             r.GetItems(records);
             EXPECT_EQ(records.Count(), 1000);
         },
         {}},
        {"RPC_GETALLR3300S", [](auto &w) { w.AddBoolean(true); },
         [&](auto &r) {
             TCvR3300s list;
             r.GetItems(list);
             // An assertion, because the next line dereferences the result. It leaves this
             // callback and not the whole test.
             ASSERT_NE(list.GetItemByPrimaryKey(north), nullptr);
             EXPECT_EQ(list.GetItemByPrimaryKey(north)->GetSiteName(), "North");
             EXPECT_NE(list.GetItemByPrimaryKey(context.World.R3302()), nullptr);
         },
         {}},
        {"RPC_GETR3300", [&](auto &w) { w.AddInteger(north); },
         [&](auto &r) {
             const auto r3300 = RecordAs<TCvR3300>(r.GetItem());
             EXPECT_EQ(r3300->GetR3300ID(), north);
             EXPECT_EQ(r3300->GetConnectionInfoID(), northLink);
         },
         {}},
        {"RPC_GETSITEINFOFORR3300", [&](auto &w) { w.AddInteger(north); },
         [](auto &r) { EXPECT_EQ(r.GetItem(), nullptr) << "the controller has no site record"; }, {}},
        // Saves without touching the device: a spare controller to work on.
        {"RPC_UPDATE_SITE",
         [&](auto &w) {
             const auto bundle = TFixture::Bundle(TFixture::NewR3300("Spare"),
                                                  TFixture::NewSocketLink("127.0.0.1", 1, false),
                                                  TFixture::NewSiteInfo());
             w.AddItem(bundle.get());
         },
         [&](auto &r) { spareLink = r.GetInteger(); },
         [&] {
             // The reply holds the key of the connection settings and not that of the controller,
             // so the controller is looked up by its name.
             spare = TFixture::StoredR3300Named("Spare");
             ASSERT_NE(spare, 0);
             EXPECT_GT(spareLink, 0);
             EXPECT_EQ(TFixture::Loaded<TCvR3300>(spare)->GetConnectionInfoID(), spareLink);
         }},
        {"RPC_GETCONNECTIONINFO", [&](auto &w) { w.AddInteger(spareLink); },
         [&](auto &r) {
             const auto link = RecordAs<TConnectionInfoSocket>(r.GetItem());
             EXPECT_EQ(link->GetConnectionInfoID(), spareLink);
             EXPECT_EQ(link->GetPort(), 1);
         },
         {}},
        {"RPC_GETALLCONNECTIONS", [](auto &w) { w.AddBoolean(false); },
         [&](auto &r) {
             TConnectionInfoes list;
             r.GetItems(list);
             EXPECT_NE(list.GetItemByPrimaryKey(northLink), nullptr);
             EXPECT_NE(list.GetItemByPrimaryKey(spareLink), nullptr);
         },
         {}},
        {"RPC_SAVECONNECTIONINFO",
         [&](auto &w) {
             auto link = TFixture::Loaded<TConnectionInfoSocket>(spareLink);
             // A record loaded from the database has to be opened for changes; the new records
             // built by the helpers are only closed with EndUpdate.
             link->BeginUpdate();
             link->SetTimeOut(4321);
             link->EndUpdate();
             w.AddItem(link.get());
         },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         [&] { EXPECT_EQ(TFixture::Loaded<TConnectionInfoSocket>(spareLink)->GetTimeOut(), 4321); }},
        {"RPC_SAVECONNECTIONINFOS",
         [&](auto &w) {
             TConnectionInfoes list;
             auto link = TFixture::Loaded<TConnectionInfoSocket>(spareLink);
             // The list takes over the record, so link is empty after this line.
             list.InsertItem(std::move(link));
             // The settings were stored switched off and go into the list unchanged. That they are
             // enabled afterwards therefore comes from this True and not from the record.
             w.AddBoolean(true);
             w.AddItems(list);
         },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         [&] { EXPECT_TRUE(TFixture::Loaded<TConnectionInfoSocket>(spareLink)->GetEnabled()); }},
        {"RPC_ENABLE_CONNECTION",
         [&](auto &w) {
             // The call takes the controller's key, not that of the settings. The step after it
             // reads the settings, which the row before has enabled, so False is a real change.
             w.AddInteger(spare);
             w.AddBoolean(false);
         },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         [&] { EXPECT_FALSE(TFixture::Loaded<TConnectionInfoSocket>(spareLink)->GetEnabled()); }},
        {"RPC_DELR3300", [&](auto &w) { w.AddInteger(spare); }, [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         [&] { EXPECT_TRUE(TFixture::Loaded<TCvR3300>(spare)->GetDeleted()); }},
        // The add-site save of a new controller at the simulator's gateway
        // address; its charging regime is read from there.
        {"RPC_SAVENEWR3300",
         [&](auto &w) {
             // The host and port are copied from the first controller's settings, so the new
             // controller reaches the simulator that is already running.
             const auto northSocket = TFixture::Loaded<TConnectionInfoSocket>(northLink);
             const auto bundle = TFixture::Bundle(TFixture::NewR3300("Added"),
                                        TFixture::NewSocketLink(northSocket->GetHost(), northSocket->GetPort(), true),
                                        TFixture::NewSiteInfo());
             w.AddItem(bundle.get());
         },
         [&](auto &r) {
             // The controller's key comes first and is kept for the rows that follow. The other
             // two keys are read to empty the reply and only checked to be set.
             added = r.GetInteger();
             EXPECT_GT(r.GetInteger(), 0);
             EXPECT_GT(r.GetInteger(), 0);
         },
         [&] {
             ASSERT_GT(added, 0);
             EXPECT_EQ(TFixture::Loaded<TCvR3300>(added)->GetSiteName(), "Added");
         }},
        {"RPC_GETSITEINFOFORR3300", [&](auto &w) { w.AddInteger(added); },
         [&](auto &r) {
             const auto site = RecordAs<TSiteInfo>(r.GetItem());
             EXPECT_EQ(site->GetR3300ID(), added);
             // Despite its name this is the site record of the added controller; the next row
             // reads it by this key.
             spareSite = site->GetSiteInfoID();
         },
         {}},
        {"RPC_GETSITEINFO", [&](auto &w) { w.AddInteger(spareSite); },
         [&](auto &r) { EXPECT_EQ(RecordAs<TSiteInfo>(r.GetItem())->GetSiteInfoID(), spareSite); }, {}},
        {"RPC_DELETENEWR3300", [&](auto &w) { w.AddInteger(added); }, [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         [&] { EXPECT_TRUE(TFixture::Loaded<TCvR3300>(added)->GetDeleted()); }},
        // A stored controller saved as it is: no device check, same keys.
        {"RPC_SAVER3300",
         [&](auto &w) {
             // The order is controller, settings, site record, with null where there is no site
             // record. Each loaded record lives until the end of its own line, long enough for
             // AddItem.
             w.AddItem(TFixture::Loaded<TCvR3300>(north).get());
             w.AddItem(TFixture::Loaded<TConnectionInfoSocket>(northLink).get());
             w.AddItem(nullptr);
         },
         [&](auto &r) {
             EXPECT_EQ(r.GetInteger(), north);
             EXPECT_EQ(r.GetInteger(), northLink);
         },
         {}},
        {"RPC_WIPE_R3300", [&](auto &w) { w.AddInteger(north); }, [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }, {}},
        {"RPC_RESET_CONNECTION_STRINGS", [&](auto &w) { w.AddInteger(north); },
         [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }, {}},
        {"RPC_BUILDSITE", [&](auto &w) { w.AddInteger(north); }, [](auto &r) { EXPECT_TRUE(r.GetBoolean()); }, {}},
        {"RPC_CONNECT_TO_SITE", [&](auto &w) { w.AddInteger(north); },
         [](auto &r) {
             // The reply is a Boolean followed by a text. The text has to be read even though it
             // is empty on success.
             EXPECT_TRUE(r.GetBoolean());
             EXPECT_EQ(r.GetParam(), "");
         },
         {}},
        {"RPC_GET_CONNECTION_STATUS", [&](auto &w) { w.AddInteger(north); },
         [](auto &r) {
             EXPECT_TRUE(r.GetBoolean());
             EXPECT_EQ(r.GetParam(), "");
         },
         {}},
        // The stored settings allow no retries, so the engine's test on a
        // connection of its own makes no attempt and answers False.
        {"RPC_R3300CONNECTED", [&](auto &w) { w.AddInteger(north); }, [](auto &r) { r.GetBoolean(); }, {}},
        {"RPC_CHECK_SITE_COMMS", [&](auto &w) { w.AddInteger(north); }, [](auto &r) { EXPECT_TRUE(r.GetBoolean()); },
         {}},
        // The settings of a configured controller are not tried again.
        {"RPC_GETCHECKCONNECTION",
         [&](auto &w) { w.AddItem(TFixture::Loaded<TConnectionInfoSocket>(northLink).get()); },
         [](auto &r) {
             EXPECT_EQ(r.GetInteger(), TEngineConnections::CheckSettingsInUse);
             EXPECT_EQ(r.GetParam(), "");
         },
         {}},
        {"RPC_GETSERIALPORTNAMES", {}, [](auto &r) { r.GetParam(); }, {}},
        {"RPC_GET_TIME", [&](auto &w) { w.AddInteger(north); },
         [&](auto &r) { EXPECT_NEAR(r.GetDateTime().Value, clock.Value, Second / 2); }, {}},
        {"RPC_GETDATETIMEFROMR3300", [&](auto &w) { w.AddInteger(north); },
         [&](auto &r) { EXPECT_NEAR(r.GetDateTime().Value, clock.Value, Second / 2); }, {}},
        {"RPC_SETR3300_DATETIME",
         [&](auto &w) {
             // The rows that read the clock stand before this one. Placed after it they would meet
             // the new time and fail.
             w.AddInteger(north);
             w.AddDateTime(newClock);
         },
         [&](auto &r) { EXPECT_NEAR(r.GetDateTime().Value, clock.Value, Second / 2) << "the clock before the change"; },
         [&] { EXPECT_EQ(simulator.Clock(slave), "2026-07-08 09:10:11"); }},
        // The controller reports the save done at its second poll: the call
        // succeeds and still answers nothing.
        {"RPC_SAVE_R3K_CONFIG",
         [&](auto &w) {
             // The preparation is part of the request, so it happens directly before the call is
             // sent and the rows before it cannot disturb it. The register then reads 0 at the
             // first poll and 1 at the second.
             simulator.ClearRequests();
             simulator.SetReadSequence(slave, TR3300Simulator::TBank::Holding, SaveConfigRegister, {0, 1});
             logBefore = context.World.Daemon().Log().size();
             w.AddInteger(north);
         },
         nullptr,
         [&] {
             // Counts the reads of the register. In Modbus, function 3 reads holding registers and
             // the request starts with the address, high byte first: 0x0E02 arrives as 14 and 2,
             // and 14 * 256 + 2 = 3586.
             const auto polls = [&] {
                 return std::ranges::count_if(simulator.Requests(), [](const TR3300Request &request) {
                     return request.Slave == slave && request.Function == 3 && request.Data.size() >= 2 &&
                            request.Data[0] * 256 + request.Data[1] == SaveConfigRegister;
                 });
             };
             EXPECT_TRUE(WaitFor([&] { return polls() == 2; })) << "the save was polled until done";
             // Function 16 is the Modbus write of several registers. The polls alone would not
             // show that a save was asked for.
             EXPECT_TRUE(std::ranges::any_of(simulator.Requests(), [](const TR3300Request &request) {
                 return request.Slave == slave && request.Function == 16;
             })) << "the save command was written to the controller";
             ExpectLegacyVersionInStep(*client, "RPC_SAVE_R3K_CONFIG");
             simulator.SetReadSequence(slave, TR3300Simulator::TBank::Holding, SaveConfigRegister, {});
             std::string log;
             // The call answers nothing, so its log line is the sign that it has finished. Waiting
             // for it first gives the next check its meaning: without the line, a missing failure
             // would only mean that the save was still running.
             ASSERT_TRUE(WaitFor([&] {
                 log = context.World.Daemon().Log().substr(logBefore);
                 return log.find("RPC: RPC_SAVE_R3K_CONFIG ") != std::string::npos;
             }));
             EXPECT_EQ(log.find("[RPC_SAVE_R3K_CONFIG]"), std::string::npos) << "the save failed: " << log;
         }},
        {"RPC_CLEARINPUTALARMS", [&](auto &w) { w.AddInteger(north); }, nullptr, {}},
        {"RPC_CLEARGENERALALARMS", [&](auto &w) { w.AddInteger(north); }, nullptr, {}},
        {"RPC_GET_NEW_CLIENT_MESSAGES", [](auto &w) { w.AddBoolean(true); },
         [](auto &r) { EXPECT_EQ(r.GetParam(), ""); }, {}},
        {"RPG_GET_LEGACY_VERSION", [](auto &w) { w.AddBoolean(true); },
         [](auto &r) { EXPECT_EQ(r.GetParam(), LegacyVersion); }, {}},
        // Registered, without an operation: nothing is read and nothing written.
        {"RPC_GETDISCHARGETESTDURATION", nullptr, nullptr, {}},
        {"RPC_IS_DISCHARGE_TEST_CFG_VALID", nullptr, nullptr, {}},
        {"RPC_GET_IMPEDANCE_STATUS", nullptr, nullptr, {}},
        {"RPC_GETINPUTS", nullptr, nullptr, {}},
        {"RPC_GETINPUTSTATES", nullptr, nullptr, {}},
        {"RPC_GETINPUTALARMSTATES", nullptr, nullptr, {}},
        {"GETSINGLEMBSUMMARYSFORDATERANGE", nullptr, nullptr, {}},
        {"RPC_GET_CONFIG_UPDATE_FLAG", nullptr, nullptr, {}},
        {"RPC_READ_RELAY", nullptr, nullptr, {}},
        {"RPC_WRITE_RELAY", nullptr, nullptr, {}},
    };
    run(cases);
}

namespace {

TEST_F(R3300ControllerCalls, EveryCallIsAnsweredAsItsTableSays)
{
    const auto client = World().LogIn(World().Admin());
    // Stands in for rows without a check of the reply, where nothing is to be read.
    const auto none = [](auto &) {};
    R3300ControllerCallCases({World(), *client}, [&](const TCallCases &cases) {
        for (const TCallCase &call : cases) {
            SCOPED_TRACE(call.Call);
            EXPECT_NO_THROW(client->Call(call.Call, call.Request, call.Reply ? call.Reply : none));
            // Runs before the next call on the connection, so the row's check sees the state its
            // own call left.
            if (call.After)
                call.After();
            ExpectLegacyVersionInStep(*client, call.Call);
        }
    });
}

// A parameter of another type than the call reads fails the call with the
// reader's error before any work: nothing stored changes, the clock stays,
// and the connection goes on.
TEST_F(R3300ControllerCalls, AWronglyTypedParameterGetsTheReadersErrorAndChangesNothing)
{
    const auto client = World().LogIn(World().Admin());
    const int north = World().R3300();
    const int northLink = World().R3300Link();
    // A known time, so that the last check can tell whether the call that sets the clock has had
    // an effect.
    World().R3300Simulator().SetClock(TR3300HandlerWorld::R3300Slave, "2026-01-02 03:04:05");
    struct TCase {
        const char *Call;
        TRequest Request;
    };
    // The faults stand in different places: RPC_ENABLE_CONNECTION has a good id before its text,
    // and RPC_SAVECONNECTIONINFOS has a wrong first parameter before a good list. RPC_SAVER3300
    // sends records as it should, but with controller and settings exchanged, so the class of a
    // record counts too. A plain number is no date-time, even if its value would be a valid one.
    const TCase cases[] = {
        {"RPC_ENABLE_CONNECTION",
         [&](auto &w) {
             w.AddInteger(north);
             w.AddParam("False");
         }},
        {"RPC_SAVECONNECTIONINFO", [&](auto &w) { w.AddInteger(northLink); }},
        {"RPC_SAVECONNECTIONINFOS",
         [&](auto &w) {
             w.AddInteger(0);
             w.AddItems(TConnectionInfoes());
         }},
        {"RPC_DELR3300", [](auto &w) { w.AddParam("1"); }},
        {"RPC_SAVER3300",
         [&](auto &w) {
             w.AddItem(Loaded<TConnectionInfoSocket>(northLink).get());
             w.AddItem(Loaded<TCvR3300>(north).get());
             w.AddItem(nullptr);
         }},
        {"RPC_SETR3300_DATETIME",
         [&](auto &w) {
             w.AddInteger(north);
             w.AddDouble(46000.5);
         }},
        {"RPC_TEST", [](auto &w) { w.AddBoolean(true); }},
    };
    // Taken after the table is built and before the first call; the requests load records but
    // store nothing.
    const std::string before = StoredState();
    for (const TCase &call : cases) {
        SCOPED_TRACE(call.Call);
        const std::optional<std::string> error = ErrorReply(*client, call.Call, call.Request);
        ASSERT_TRUE(error.has_value());
        EXPECT_THAT(*error, ::testing::StartsWith("Velto error: ")) << *error;
        EXPECT_THAT(*error, ::testing::Not(HasSubstr("Access denied")));
        ExpectLegacyVersionInStep(*client, call.Call);
    }
    EXPECT_EQ(StoredState(), before);
    EXPECT_EQ(World().R3300Simulator().Clock(TR3300HandlerWorld::R3300Slave), "2026-01-02 03:04:05");
}

// Whatever the id, RPC_WIPE_R3300 answers True and leaves everything as it
// was.
TEST_F(R3300ControllerCalls, WipeAnswersTrueAndChangesNothing)
{
    const auto client = World().LogIn(World().Admin());
    const std::string before = StoredState();
    // Two controllers that exist, then zero, a negative id and an id that belongs to none.
    for (const int id : {World().R3300(), World().R3302(), 0, -2, 987654}) {
        SCOPED_TRACE(id);
        // Starts as false, so the check also fails if no reply was read.
        bool answer = false;
        client->Call("RPC_WIPE_R3300", [&](auto &w) { w.AddInteger(id); }, [&](auto &r) { answer = r.GetBoolean(); });
        EXPECT_TRUE(answer);
    }
    EXPECT_EQ(StoredState(), before);
}

// A new controller saved with its settings on a simulated R3300 of its own:
// the reply holds the keys the save gave, the clients are told, and the
// controller list then has it. Without a site record only the controller and
// its settings are stored.
TEST_F(R3300ControllerCalls, SavingANewControllerRepliesItsNewKeysAndTellsTheClients)
{
    struct TCase {
        const char *Name;
        bool WithSite;
    };
    const auto client = World().LogIn(World().Admin());
    // A second connection that receives pushes, opened before the first save so that no message
    // about it is missed.
    TPushedNotifications notifications(World().LogIn(World().Admin(), true));
    for (const TCase &save : {TCase{"East", true}, TCase{"West", false}}) {
        SCOPED_TRACE(save.Name);
        // Each save gets an address and a simulator of its own, which end with the round. The
        // simulator is declared second and therefore stops before its address is given up.
        TLoopbackAddress address({});
        TR3300Simulator simulator(TR3300SimulatorOptions{.Address = address.Text()});
        // The device must bear the name that is being saved, or the engine refuses the save
        // because the names differ.
        simulator.SetSiteName(247, save.Name);
        const int siteInfos = Count(&TSiteInfo::StaticClass());

        int r3300 = 0, link = 0;
        client->Call(
            "RPC_SAVER3300",
            [&](auto &w) {
                const auto r3300Record = NewR3300(save.Name);
                const auto linkRecord = NewSocketLink(address.Text(), simulator.Port(), true);
                w.AddItem(r3300Record.get());
                w.AddItem(linkRecord.get());
                // The temporary site record lives until the end of this statement, so the pointer
                // is good while AddItem runs. Holding only the pointer in a variable and passing
                // it later would leave it dangling.
                w.AddItem(save.WithSite ? NewSiteInfo().get() : nullptr);
            },
            [&](auto &r) {
                r3300 = r.GetInteger();
                link = r.GetInteger();
            });
        ASSERT_GT(r3300, 0);
        ASSERT_GT(link, 0);
        const auto stored = Loaded<TCvR3300>(r3300);
        EXPECT_EQ(stored->GetSiteName(), save.Name);
        EXPECT_EQ(stored->GetConnectionInfoID(), link);
        EXPECT_EQ(Loaded<TConnectionInfoSocket>(link)->GetPort(), simulator.Port());
        // The count grows by one for "East", which is sent with a site record, and stays the same
        // for "West".
        EXPECT_EQ(Count(&TSiteInfo::StaticClass()), siteInfos + (save.WithSite ? 1 : 0));
        const std::pair<std::string, std::string> updated{"MLEVENT_R3300UPDATED", std::to_string(r3300)};
        // The push can arrive after the reply, so it is waited for. More than one message for the
        // same controller is accepted.
        EXPECT_TRUE(WaitFor([&] { return std::ranges::count(notifications.Received(), updated) > 0; }));

        TCvR3300s listed;
        client->Call("RPC_GETALLR3300S", [](auto &w) { w.AddBoolean(false); }, [&](auto &r) { r.GetItems(listed); });
        ASSERT_NE(listed.GetItemByPrimaryKey(r3300), nullptr);
        EXPECT_EQ(listed.GetItemByPrimaryKey(r3300)->GetSiteName(), save.Name);

        // Its simulator goes with the case: the controller goes too.
        client->Call("RPC_DELR3300", [&](auto &w) { w.AddInteger(r3300); }, [](auto &r) { r.GetBoolean(); });
    }
}

// The engine's refusal of a save reaches the client as the dispatch answers
// any failure of its class, its text as the engine wrote it; nothing is
// stored.
TEST_F(R3300ControllerCalls, AnEngineRefusalReachesTheClientWithItsText)
{
    const auto client = World().LogIn(World().Admin());
    TR3300Simulator &simulator = World().R3300Simulator();
    // The device now gives a name that is neither the stored one nor the one about to be saved.
    simulator.SetSiteName(TR3300HandlerWorld::R3300Slave, "Elsewhere");
    const std::string before = StoredState();
    const std::optional<std::string> error = ErrorReply(*client, "RPC_SAVER3300", [&](auto &w) {
        // The controller is renamed in memory only. It keeps its key, so the server takes the save
        // as a change of the existing controller.
        auto r3300 = Loaded<TCvR3300>(World().R3300());
        r3300->BeginUpdate();
        r3300->SetSiteName("Northern");
        r3300->EndUpdate();
        // Settings the save's validation accepts.
        auto link = Loaded<TConnectionInfoSocket>(World().R3300Link());
        link->BeginUpdate();
        link->SetConnectTimeOut(TR3300HandlerWorld::TimeOutMs);
        link->SetRetries(1);
        link->EndUpdate();
        w.AddItem(r3300.get());
        w.AddItem(link.get());
        w.AddItem(nullptr);
    });
    // Put back before the first assertion, which could end the test and leave the shared simulator
    // with the wrong name for the tests after it.
    simulator.SetSiteName(TR3300HandlerWorld::R3300Slave, "North");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "Velto error: System name is different.\r\nYou are either attempting to connect to a different "
                      "system or there is has been an unauthorised site name change.");
    EXPECT_EQ(StoredState(), before);
    ExpectLegacyVersionInStep(*client, "RPC_SAVER3300");
}

// A status query that raises answers False and the failure's text, not an
// error reply.
TEST_F(R3300ControllerCalls, AStatusQueryThatRaisesAnswersFalseWithItsText)
{
    const auto client = World().LogIn(World().Admin());
    // Starts as true, so the check proves that False was really read from the reply.
    bool connected = true;
    std::string text;
    client->Call(
        "RPC_GET_CONNECTION_STATUS", [](auto &w) { w.AddInteger(987654); },
        [&](auto &r) {
            connected = r.GetBoolean();
            text = r.GetParam();
        });
    EXPECT_FALSE(connected);
    EXPECT_THAT(text, HasSubstr("connection for system"));
}

// Saves of connection settings that the database refuses answer the error
// reply: the operator is never told that settings were stored when they
// were not.
TEST_F(R3300ControllerCalls, ConnectionSettingsTheDatabaseRefusesGetTheErrorReply)
{
    const auto client = World().LogIn(World().Admin());
    const int north = World().R3300();
    const int northLink = World().R3300Link();
    // Every update of connection settings fails in the database while the
    // refusal stands; it goes with the test, also when the test fails.
    struct TRefusal {
        std::vector<std::string> Tables;
        static void Run(const std::string &sql)
        {
            // Each statement takes the lock for itself and gives it back when it is done.
            TKroItemAccessLock access;
            access->ExecSQLUpdate(sql);
        }
        TRefusal()
        {
            {
                // The inner block gives the lock back before Run takes it again. The table names
                // are asked for and not written out, so the triggers follow the mapping of the
                // classes.
                TKroItemAccessLock access;
                Tables = {access->ClassNameToTable(&TConnectionInfo::StaticClass()),
                          access->ClassNameToTable(&TConnectionInfoSocket::StaticClass())};
            }
            // The exception has to exist before a trigger can name it. The triggers are numbered
            // from 0, one for each table, so an update is refused whichever of the two it reaches.
            Run("CREATE EXCEPTION E_SETTINGS_REFUSED 'settings refused'");
            for (std::size_t i = 0; i < Tables.size(); ++i)
                Run("CREATE TRIGGER T_SETTINGS_REFUSED_" + std::to_string(i) + " FOR " + Tables[i] +
                    " BEFORE UPDATE AS BEGIN EXCEPTION E_SETTINGS_REFUSED; END");
        }
        ~TRefusal()
        {
            // The triggers go first, because Firebird does not drop an exception that a trigger
            // still depends on.
            for (std::size_t i = 0; i < Tables.size(); ++i)
                Run("DROP TRIGGER T_SETTINGS_REFUSED_" + std::to_string(i));
            Run("DROP EXCEPTION E_SETTINGS_REFUSED");
        }
    };
    // Held in an optional so that the refusal can be lifted before the final comparison; if the
    // test ends earlier, the destructor lifts it.
    std::optional<TRefusal> refusal(std::in_place);
    const std::string before = StoredState();

    struct TCase {
        const char *Call;
        TRequest Request;
    };
    const TCase cases[] = {
        {"RPC_SAVECONNECTIONINFO",
         [&](auto &w) {
             auto link = Loaded<TConnectionInfoSocket>(northLink);
             link->BeginUpdate();
             // Differs from the stored value, so that the save has something to update and the
             // trigger is reached.
             link->SetTimeOut(5555);
             link->EndUpdate();
             w.AddItem(link.get());
         }},
        {"RPC_SAVECONNECTIONINFOS",
         [&](auto &w) {
             TConnectionInfoes list;
             list.InsertItem(Loaded<TConnectionInfoSocket>(northLink));
             w.AddBoolean(false);
             w.AddItems(list);
         }},
        {"RPC_ENABLE_CONNECTION",
         [&](auto &w) {
             w.AddInteger(north);
             w.AddBoolean(false);
         }},
    };
    for (const TCase &call : cases) {
        SCOPED_TRACE(call.Call);
        const std::optional<std::string> error = ErrorReply(*client, call.Call, call.Request, [](auto &r) {
            // A normal reply is the failure here: it would tell the operator that the settings
            // were stored.
            ADD_FAILURE() << "answered " << r.GetBoolean() << " for settings that were not stored";
        });
        // Needs an error to be present and to contain the text of the database exception, so a
        // refusal for any other reason does not pass.
        EXPECT_THAT(error, ::testing::Optional(HasSubstr("settings refused")));
        ExpectLegacyVersionInStep(*client, call.Call);
    }
    refusal.reset();
    EXPECT_EQ(StoredState(), before);
}

// The client sends these two one-way with a controller id: the id is taken
// off the stream, nothing is answered, and the log says the call did
// nothing.
TEST_F(R3300ControllerCalls, TheAlarmClearingCallsReadTheirIdAndSayTheyHaveNoEffect)
{
    const auto client = World().LogIn(World().Admin());
    for (const char *name : {"RPC_CLEARINPUTALARMS", "RPC_CLEARGENERALALARMS"}) {
        SCOPED_TRACE(name);
        const std::string before = StoredState();
        // No reply is read, since the call has none. If the server left the id in the stream, the
        // version call on the next line would no longer be understood.
        client->Call(name, [](auto &w) { w.AddInteger(424242); });
        ExpectLegacyVersionInStep(*client, name);
        EXPECT_TRUE(WaitFor([&] {
            // For the first name the text is "[RPC_CLEARINPUTALARMS] for system 424242 has no
            // effect". The unusual id ties the line to this test, since the table sends the same
            // calls with a real controller.
            return World().Daemon().Log().find(std::string("[") + name + "] for system 424242 has no effect") !=
                   std::string::npos;
        }));
        EXPECT_EQ(StoredState(), before);
    }
}

// Who may change controllers: every guarded call of the controller handler.
// A Guest is refused each (an error reply, nothing changed; the one-way
// configuration save writes nothing and leaves the stream in step); an
// Admin passes each; a User passes exactly the rows its seeded rights
// enable. A call passes when its operation runs, which for the calls here
// is sent harmless parameters: its own reply or its own failure, never the
// refusal.
TEST_F(R3300ControllerCalls, GuardedCallsPassByTheCallersRights)
{
    const int north = World().R3300();
    TR3300Simulator &simulator = World().R3300Simulator();
    constexpr int slave = TR3300HandlerWorld::R3300Slave;
    // These two requests keep the passing calls harmless: an id that no controller has, and a null
    // where a record is expected.
    const auto unknown = [](auto &w) { w.AddInteger(987654); };
    const auto missingRecord = [](auto &w) { w.AddItem(nullptr); };
    struct TRow {
        const char *Call;
        TRequest Request;
        // Whether the seeded User level holds a right the row asks for.
        bool User;
    };
    // The configuration save is the row that names a real controller: it answers nothing, so the
    // write to the simulator is the one sign that it passed. The Boolean at the end of a row is
    // the expectation for the User level and has to follow the seeded rights.
    const TRow rows[] = {
        {"RPC_SAVER3300",
         [](auto &w) {
             w.AddItem(nullptr);
             w.AddItem(nullptr);
             w.AddItem(nullptr);
         },
         true},
        {"RPC_SAVENEWR3300", missingRecord, true},
        {"RPC_UPDATE_SITE", missingRecord, true},
        {"RPC_DELR3300", unknown, true},
        {"RPC_DELETENEWR3300", unknown, true},
        {"RPC_WIPE_R3300", unknown, true},
        {"RPC_BUILDSITE", unknown, true},
        {"RPC_RESET_CONNECTION_STRINGS", unknown, true},
        {"RPC_SAVE_R3K_CONFIG", [&](auto &w) { w.AddInteger(north); }, true},
        {"RPC_SAVECONNECTIONINFO", missingRecord, true},
        {"RPC_ENABLE_CONNECTION",
         [](auto &w) {
             w.AddInteger(987654);
             w.AddBoolean(true);
         },
         false},
        {"RPC_SAVECONNECTIONINFOS",
         [](auto &w) {
             w.AddBoolean(true);
             w.AddItems(TConnectionInfoes());
         },
         false},
        {"RPC_SETR3300_DATETIME",
         [](auto &w) {
             w.AddInteger(987654);
             w.AddDateTime(EncodeDateTime(2026, 1, 1, 0, 0, 0, 0));
         },
         false},
        // A bundle of another model starts nothing.
        {"RPC_BEGIN_ADD_SITE",
         [](auto &w) {
             auto settings = TConnectionInfoSocket::Create();
             // The controllers and settings made by the suite's helpers have type 1, so this value
             // marks the other model.
             settings->SetMonitorType(3);
             settings->EndUpdate();
             auto bundle = TR3300AndConnection::Create();
             bundle->SetConnectionInfo(std::move(settings));
             bundle->EndUpdate();
             w.AddItem(bundle.get());
         },
         true},
        {"RPC_CANCEL_ADD_SITE", [](auto &w) { w.AddBoolean(true); }, true},
        {"RPC_FORCE_MONOBLOCK_LIMIT_UPDATE", unknown, true},
        {"RPC_SET_GLOBAL_READING_STATUS",
         [](auto &w) {
             w.AddBoolean(false);
             w.AddInteger(0);
         },
         true},
        {"RPC_UPDATESITENAMEONHARDWARE",
         [](auto &w) {
             w.AddInteger(987654);
             w.AddParam("Nowhere");
         },
         false},
        {"RPC_UPDATE_SITENAME_FROM_HARDWARE", unknown, false},
    };
    struct TCaller {
        const TDaemonUser &User;
        const char *Level;
    };
    for (const TCaller caller : {TCaller{World().Guest(), "Guest"}, TCaller{World().User(), "User"},
                                 TCaller{World().Admin(), "Admin"}}) {
        const auto client = World().LogIn(caller.User);
        for (const TRow &row : rows) {
            SCOPED_TRACE(std::string(caller.Level) + " " + row.Call);
            // The two flags say whether a Guest and a User pass. The first is false for the whole
            // table, the second comes from the row, and an Admin needs no flag.
            const bool passes = PassesAt(caller.Level, false, row.User);
            // State and requests are taken afresh for each row, so what an earlier row or caller
            // did is not blamed on this one.
            const std::string before = StoredState();
            simulator.ClearRequests();
            // One side is a std::string, so the texts are compared and not the addresses of two
            // literals.
            const bool oneWay = row.Call == std::string("RPC_SAVE_R3K_CONFIG");
            // What a passing call answers is its family's test's; here only
            // that it is not refused.
            const std::optional<std::string> error = ErrorReply(*client, row.Call, row.Request);
            ExpectLegacyVersionInStep(*client, row.Call);
            // A write with function 16 to this controller shows that the save was carried out. It
            // is a lambda because it is checked once for a refused caller and polled for a passing
            // one.
            const auto saveWritten = [&] {
                return std::ranges::any_of(simulator.Requests(), [](const TR3300Request &request) {
                    return request.Slave == slave && request.Function == 16;
                });
            };
            if (!passes) {
                if (!oneWay) {
                    // A refused call must bring an error. This also protects the line below, which
                    // dereferences it.
                    ASSERT_TRUE(error.has_value());
                    EXPECT_EQ(*error, std::string("Access denied: ") + row.Call);
                } else {
                    EXPECT_FALSE(saveWritten()) << "the refused save wrote to the controller";
                }
                EXPECT_EQ(StoredState(), before);
            } else if (oneWay) {
                // The save runs without an answer, so the write is waited for.
                EXPECT_TRUE(WaitFor(saveWritten));
            } else if (error) {
                // A passing call may still fail for its own reasons, such as an unknown id or a
                // null record; any text but the refusal will do. With no error there is nothing to
                // check.
                EXPECT_THAT(*error, ::testing::Not(HasSubstr("Access denied")));
            }
        }
    }
}

} // namespace
