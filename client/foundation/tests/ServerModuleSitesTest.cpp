// The stubs of monitors, connections, sites, strings, monoblocks and inputs
// against the running server, its simulated R3300 "North" and R3302 "South".

#include "client/testkit/CallSideLogin.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uIntegerValuePair.h"
#include "KroShare/uKroDateTime.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/measurements/uMBImpedance.h"
#include "model/sites/uConnectionInfo.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uMonitorSearchResult.h"
#include "model/sites/uR3300AndConnection.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uR3300MBString.h"
#include "model/topology/uStringDetail.h"
#include "protocol/uCvServerModule.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/controllers/r3300/uR3300Addresses.h"
#include "server/engine/tests/NewBundle.h"
#include "server/engine/tests/StoredDeviceInput.h"
#include "server/engine/tests/StringRanges.h"
#include "server/engine/uCvAddSiteWorkerThread.h"
#include "server/engine/uCvSiteCheckThread.h"
#include "server/engine/uVeltoServerEngine.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The bus address of the simulated North, used whenever a test sets up or reads its registers.
constexpr int Slave = TR3300HandlerWorld::R3300Slave;
// The first three are device types and the last two are the level passed when an input is stored.
// The count lists further down are keyed by device type.
constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
constexpr int Ohmic = 5;
constexpr int StringLevel = 2;
constexpr int BlockLevel = 3;
// A key nothing is stored under.
constexpr int Nothing = 987654;
// The unit and local channel measuring monoblocks 1 and 5 of the R3300.
constexpr int ImpedanceUnit = 3;
// Channels 11 and 55 differ from the monoblock numbers 1 and 5, so a register holding a monoblock
// number by mistake cannot pass for the right channel.
constexpr std::uint16_t Channel1 = 11, Channel5 = 55;

// The records of a list, typed.
template <class TList>
auto Rows(const TList &list)
{
    // Works out the record class from what the list's Records() yields. The expression is never
    // run, so an empty list is fine. The pointers stay the list's own and end with it.
    std::vector<std::remove_pointer_t<std::decay_t<decltype(*list.Records().begin())>> *> rows;
    for (auto *record : list.Records())
        rows.push_back(record);
    return rows;
}

// Device type to number of inputs, as a count list has them.
std::map<int, int> Counts(const TIntegerValuePairs &pairs)
{
    std::map<int, int> counts;
    // Values are added up, so a device type listed twice is counted in full. Reading a missing
    // type from the map gives 0 and so fails its comparison without a crash.
    for (const TIntegerValuePair *pair : pairs.Records())
        counts[pair->GetIntegerValuePairID()] += pair->GetValue();
    return counts;
}

// A record of the list's class that no reply holds, so that a stub that
// clears the list instead of appending to it shows.
template <class TList>
void AddSentinel(TList &list)
{
    // The new record comes open for changes and is closed at once. It takes index 0, so counts
    // checked after it are one higher than what the server sent.
    list.Add()->EndUpdate();
}

// What ErrorOf gives for a refusal with the text; none for no error.
std::string Error(const std::string &refusal)
{
    // An empty refusal stands for a name that is accepted, which lets one table hold both
    // outcomes.
    return refusal.empty() ? "no error" : "Exception: " + refusal;
}

// One stub called with inputs that reach a real answer, and what it
// returned or filled checked.
struct TStubRow {
    // The name goes into the failure trace. Run takes no argument, so a row captures the module or
    // connection it works on.
    const char *Stub;
    std::function<void()> Run;
};

// The world with the R3300's inputs stored: the string-voltage inputs of
// strings 1 and 2; block-voltage inputs of string 1's monoblocks 1, 2 and
// 5 and an ohmic input of its monoblock 1. The R3300 has string 1
// configured as monoblocks 1 to 5, speaks bus protocol II (so it takes
// impedance tests) and has monoblocks 1 and 5 measured by one unit on
// channels of their own. One administrator's module for the suite.
class ServerModuleSites : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Store is passed as the world's callback, so the inputs are stored while the world is
        // being built. The login needs the finished world and therefore comes second.
        FWorld = std::make_unique<TR3300HandlerWorld>(std::vector<TServerDaemon::TSetting>{}, Store);
        FModule = std::make_unique<TCvServerModule>(LogInCallSide(*FWorld, FWorld->Admin()));
    }
    static void TearDownTestSuite()
    {
        // The module's connection leads to the world's server, so the module goes first.
        FModule.reset();
        FWorld.reset();
    }

    static void Store(TR3300HandlerWorld &world)
    {
        TR3300Simulator &simulator = world.R3300Simulator();
        simulator.SetVersionInfo(Slave, "3.0.0", "5.4.2");
        simulator.SetBusProtocolII(Slave, true);
        // The arguments are the string and its first and last monoblock. String 2 is not
        // configured on the controller at all; the server knows it just from the stored
        // string-voltage input below.
        simulator.SetStringConfig(Slave, 1, 1, 5);
        simulator.SetMonoblockMappings(Slave, {{1, ImpedanceUnit, Channel1}, {5, ImpedanceUnit, Channel5}});
        const int c = world.R3300();
        // A string's own input is stored with monoblock 0, which the lookup by type relies on
        // later.
        for (const int stringNumber : {1, 2})
            StoredDeviceInput(c, StringVoltage, stringNumber, 0, StringLevel);
        // Monoblocks 3 and 4 get no stored input, although the controller has them configured.
        // Tests use that gap: a lookup for monoblock 3 finds nothing, and the merged counts come
        // out higher than the stored ones. With the two string inputs and the ohmic one, six
        // inputs are stored.
        FBlock1 = StoredDeviceInput(c, BlockVoltage, 1, 1, BlockLevel);
        FBlock2 = StoredDeviceInput(c, BlockVoltage, 1, 2, BlockLevel);
        FBlock5 = StoredDeviceInput(c, BlockVoltage, 1, 5, BlockLevel);
        FOhmic1 = StoredDeviceInput(c, Ohmic, 1, 1, BlockLevel);
    }

    static TR3300HandlerWorld &World() { return *FWorld; }
    static TCvServerModule &Module() { return *FModule; }
    static int R3300() { return FWorld->R3300(); }
    static int R3302() { return FWorld->R3302(); }

    // An answered call: the connection is in step, no value of the call
    // before it left unread or read from this one.
    static void ExpectInStep(ICvRemoteProcClient &connection)
    {
        std::string version;
        connection.Call("RPC_SERVERVERSION", {}, [&](TCvParamRIndyCompression &r) { version = r.GetParam(); });
        EXPECT_FALSE(version.empty());
    }

    // Records an exception with its class name and goes on to the next row. The connection is
    // passed in, so the same loop serves the suite's module and a worker thread's own login.
    static void RunRows(const std::vector<TStubRow> &rows, ICvRemoteProcClient &connection)
    {
        for (const TStubRow &row : rows) {
            SCOPED_TRACE(row.Stub);
            try {
                row.Run();
            } catch (const std::exception &e) {
                ADD_FAILURE() << ExceptionClassName(e) << ": " << e.what();
            }
            ExpectInStep(connection);
        }
    }

    // The address and HTTP port of the simulator behind the configured South. The server therefore
    // finds these settings already in use when it is asked to check them.
    static std::unique_ptr<TConnectionInfoSocket> R3302Settings()
    {
        return NewSocketSettings(World().R3302Simulator().Address(),
                                 World().R3302Simulator().Port(TR3302Listener::Http), 2,
                                 TR3300HandlerWorld::TimeOutMs);
    }

    // The key of the stored controller of the name; 0 when none.
    static int ControllerNamed(const std::string &name)
    {
        // Reads the list from the server each time and passes over controllers marked as deleted,
        // because a deletion leaves the record in place.
        TCvR3300s list;
        Module().GetR3300s(list);
        for (const TCvR3300 *r3300 : list.Records())
            if (r3300->GetSiteName() == name && !r3300->GetDeleted())
                return r3300->GetR3300ID();
        return 0;
    }

    // Filled for the whole suite. Changes a row makes to North, such as a new name, therefore last
    // into later rows and tests unless they are put back.
    static inline std::unique_ptr<TR3300HandlerWorld> FWorld;
    static inline std::unique_ptr<TCvServerModule> FModule;
    static inline int FBlock1 = 0, FBlock2 = 0, FBlock5 = 0, FOhmic1 = 0;
};

TEST_F(ServerModuleSites, MonitorsConnectionsAndSites)
{
    TCvServerModule &m = Module();
    TR3300Simulator &r3300Simulator = World().R3300Simulator();
    // The reply holds both a facility and a name; the row that reads South's name from the device
    // must pick "South" and not "Depot".
    World().R3302Simulator().SetReply("GET", R3302SimPath::SiteNames,
                                      {{"data", {{"facility", "Depot"}, {"name", "South"}}}});
    r3300Simulator.SetSiteName(Slave, "North");
    r3300Simulator.SetClock(Slave, "2026-03-04 05:06:07");
    // An R3300 not configured, as the add-system wizard reads it first.
    const TLoopbackAddress spareAddress({});
    // A second simulator on a loopback address of its own, never stored as a controller, so
    // nothing on the server clashes with its settings.
    TR3300Simulator spareSimulator({.Address = spareAddress.Text()});
    spareSimulator.SetSiteName(247, "Spare");
    // String 1 has monoblocks 1 to 12 and string 2 goes on with 13 to 20, the ranges the hardware
    // read has to return.
    spareSimulator.SetStringConfig(247, 1, 1, 12);
    spareSimulator.SetStringConfig(247, 2, 13, 20);
    nlohmann::json document = nlohmann::json::parse(TR3302Simulator::FixtureText("configuration.json"));
    // The name in the document is changed before it is sent, so "Depot" in the answer shows that
    // it was taken from the text handed over.
    document["system_info"]["name"] = "Depot";
    // Set by the UpdateSite row and used by the save and delete rows after it, which fail if they
    // are moved in front.
    int spare = 0, spareLink = 0;

    const std::vector<TStubRow> rows = {
        {"GetR3300s",
         [&] {
             TCvR3300s list;
             AddSentinel(list);
             m.GetR3300s(list);
             // Asserts that the record is there before the next check reads through the pointer.
             ASSERT_NE(list.GetItemByPrimaryKey(R3300()), nullptr);
             EXPECT_EQ(list.GetItemByPrimaryKey(R3300())->GetSiteName(), "North");
             EXPECT_NE(list.GetItemByPrimaryKey(R3302()), nullptr);
             EXPECT_EQ(list.GetItem(0)->GetR3300ID(), 0) << "appended";
         }},
        {"GetR3300, GetConnectionInfo, GetSiteInfoForR3300",
         [&] {
             const std::unique_ptr<TCvR3300> north = m.GetR3300(R3300());
             ASSERT_TRUE(north);
             EXPECT_EQ(north->GetConnectionInfoID(), World().R3300Link());
             const std::unique_ptr<TConnectionInfo> link = m.GetConnectionInfo(World().R3300Link());
             // The link comes back as its base class. The dynamic cast proves that it is a socket
             // link, which the static cast for the port then relies on.
             ASSERT_TRUE(dynamic_cast<TConnectionInfoSocket *>(link.get()));
             EXPECT_EQ(static_cast<TConnectionInfoSocket &>(*link).GetPort(), r3300Simulator.Port());
             EXPECT_EQ(m.GetR3300(Nothing), nullptr);
             EXPECT_EQ(m.GetSiteInfoForR3300(R3300()), nullptr) << "North has no site record";
         }},
        {"GetConnectionInfos",
         [&] {
             TConnectionInfoes list;
             m.GetConnectionInfos(list);
             EXPECT_NE(list.GetItemByPrimaryKey(World().R3300Link()), nullptr);
             EXPECT_NE(list.GetItemByPrimaryKey(World().R3302Link()), nullptr);
         }},
        // North's stored records saved as they are: the same keys come back.
        {"SaveR3300",
         [&] {
             auto bundle = TR3300AndConnection::Create();
             bundle->EndUpdate();
             bundle->SetR3300(m.GetR3300(R3300()));
             bundle->SetConnectionInfo(m.GetConnectionInfo(World().R3300Link()));
             // Both records carry their keys, so the save has to update them; a changed key would
             // mean that second copies were stored.
             m.SaveR3300(*bundle);
             EXPECT_EQ(bundle->GetR3300()->GetR3300ID(), R3300());
             EXPECT_EQ(bundle->GetConnectionInfo()->GetConnectionInfoID(), World().R3300Link());
         }},
        {"GetR3300 into a list",
         [&] {
             TCvR3300s list;
             AddSentinel(list);
             const TCvR3300 *south = m.GetR3300(R3302(), list);
             ASSERT_EQ(list.Count(), 2);
             // The pointer returned is the entry the list now holds, so the caller does not own
             // it. An unknown key gives nullptr and leaves the list as long as it was.
             EXPECT_EQ(south, list.GetItem(1));
             EXPECT_EQ(south->GetSiteName(), "South");
             EXPECT_EQ(m.GetR3300(Nothing, list), nullptr);
             EXPECT_EQ(list.Count(), 2);
         }},
        {"GetSiteInfoForR3300 into a list",
         [&] {
             TSiteInfoes list;
             EXPECT_EQ(m.GetSiteInfoForR3300(R3300(), list), nullptr) << "North has no site record";
             EXPECT_EQ(list.Count(), 0);
         }},
        // A spare controller saved without its device, to change and delete.
        {"UpdateSite",
         [&] {
             auto settings = NewSocketSettings("127.0.0.1", 1, 1, TR3300HandlerWorld::TimeOutMs);
             // The helper hands over finished settings, so changing them takes a new BeginUpdate
             // and EndUpdate pair.
             settings->BeginUpdate();
             settings->SetEnabled(false);
             settings->EndUpdate();
             const auto bundle = NewBundle("Spare", std::move(settings));
             {
                 // At the gateway's address, so that its settings are saved with it.
                 TItemUpdate bracket(*bundle->GetR3300());
                 // The inner block ends the update bracket before the bundle is sent.
                 bundle->GetR3300()->SetModBusAddress(247);
             }
             // The call gives back the key of the stored connection but not that of the
             // controller, which is why the controller is then looked up by name.
             m.UpdateSite(*bundle, spareLink);
             spare = ControllerNamed("Spare");
             ASSERT_GT(spare, 0);
             EXPECT_GT(spareLink, 0);
             EXPECT_EQ(m.GetR3300(spare)->GetConnectionInfoID(), spareLink);
         }},
        {"SaveConnectionInfo",
         [&] {
             std::unique_ptr<TConnectionInfo> settings = m.GetConnectionInfo(spareLink);
             ASSERT_TRUE(settings);
             {
                 // The bracket must close before the save, so the change sits in a block of its
                 // own. The row then reads the link again from the server instead of trusting the
                 // local copy.
                 TItemUpdate bracket(*settings);
                 settings->SetTimeOut(4321);
             }
             m.SaveConnectionInfo(*settings);
             EXPECT_EQ(m.GetConnectionInfo(spareLink)->GetTimeOut(), 4321);
         }},
        {"SaveConnectionInfos",
         [&] {
             std::unique_ptr<TConnectionInfo> settings = m.GetConnectionInfo(spareLink);
             ASSERT_TRUE(settings);
             TConnectionInfoes list;
             // The list takes over the record; the local pointer is empty afterwards and must not
             // be used.
             list.InsertItem(std::move(settings));
             // UpdateSite stored this link disabled, and the record in the list still says so. The
             // enabled state read back therefore comes from the true passed here.
             m.SaveConnectionInfos(true, list);
             EXPECT_TRUE(m.GetConnectionInfo(spareLink)->GetEnabled());
         }},
        {"DeleteR3300",
         [&] {
             m.DeleteR3300(spare);
             // The controller can still be read after the delete and is merely marked, so callers
             // that list controllers have to look at the mark.
             EXPECT_TRUE(m.GetR3300(spare)->GetDeleted());
         }},
        {"GetSiteNameFromHardware",
         [&] {
             EXPECT_EQ(m.GetSiteNameFromHardware(R3300()), "North");
             EXPECT_EQ(m.GetSiteNameFromHardware(R3302()), "South");
         }},
        {"UpdateSiteNameFromHardware",
         [&] {
             // The new name is put into the device first. The call must both return it and store
             // it in the server's record.
             r3300Simulator.SetSiteName(Slave, "North Hall");
             EXPECT_EQ(m.UpdateSiteNameFromHardware(R3300()), "North Hall");
             EXPECT_EQ(m.GetR3300(R3300())->GetSiteName(), "North Hall");
         }},
        {"UpdateSiteNameOnHardware",
         [&] {
             // The save register is set up to read 1 before the name is written. The row also puts
             // back "North", which the row before had changed on both sides.
             r3300Simulator.SetReadSequence(Slave, TR3300Simulator::TBank::Holding, R3300_HOLDING_SAVE_CONFIG, {1});
             m.UpdateSiteNameOnHardware(R3300(), "North");
             EXPECT_EQ(r3300Simulator.SiteName(Slave), "North");
             EXPECT_EQ(m.GetR3300(R3300())->GetSiteName(), "North");
         }},
        {"GetHostForSitename", [&] { EXPECT_EQ(TCvServerModule::GetHostForSitename("North", m.Connection()), ""); }},
        {"SynchVeltoToMonitor",
         [&] {
             // Two lists are filled: what the device has configured merged with the stored inputs,
             // and the stored inputs alone. The blank in the second one shows that it is appended
             // to.
             TIntegerValuePairs merged, stored;
             AddSentinel(stored);
             m.SynchVeltoToMonitor(R3300(), false, merged, stored);
             // The stored counts are the inputs of the store; the merged
             // ones add what the controller has configured.
             std::map<int, int> counts = Counts(stored);
             EXPECT_EQ(counts[BlockVoltage], 3);
             EXPECT_EQ(counts[StringVoltage], 2);
             EXPECT_GT(stored.Count(), 1);
             EXPECT_GT(merged.Count(), 0);
             // String 1 runs from monoblock 1 to 5 on the controller, so the merged list has five
             // block-voltage inputs where three are stored. The later input test still expects the
             // stored six, so this call with false must not add the missing ones.
             EXPECT_EQ(Counts(merged)[BlockVoltage], 5);
         }},
        {"GetDateTimeFromR3300",
         [&] {
             // Date values are fractions of a day in floating point, so they are compared to
             // within half a second and not for equality.
             EXPECT_NEAR(m.GetDateTimeFromR3300(R3300()).Value, EncodeDateTime(2026, 3, 4, 5, 6, 7, 0).Value,
                         OneSecond / 2);
         }},
        {"SetDateTimeOnR3300",
         [&] {
             // Returns the clock as it stood before. The row needs the time set at the start of
             // the test and so has to follow the row that reads it.
             const TDateTime before = m.SetDateTimeOnR3300(R3300(), EncodeDateTime(2026, 7, 8, 9, 10, 11, 0));
             EXPECT_NEAR(before.Value, EncodeDateTime(2026, 3, 4, 5, 6, 7, 0).Value, OneSecond / 2)
                 << "the clock as read before it was set";
             EXPECT_EQ(r3300Simulator.Clock(Slave), "2026-07-08 09:10:11");
         }},
        {"GetR3302ConfigurationFromFile",
         [&] {
             TR3300MBStringList strings;
             EXPECT_EQ(m.GetR3302ConfigurationFromFile(document.dump(), strings), "Depot");
             // Each range is a string number with its first and last monoblock. Numbering starts
             // again at 1 for the second string here, while the spare R3300 below runs on from 12
             // to 13.
             EXPECT_EQ(Ranges(strings), (std::vector<TStringRange>{{1, 1, 4}, {2, 1, 3}}));
             EXPECT_EQ(m.GetR3302ConfigurationFromFile(document.dump(), strings), "Depot");
             // The same document is read twice into one list: two strings and two more make four.
             EXPECT_EQ(strings.Count(), 4) << "appended";
         }},
        {"GetR3300ConfigurationFromHardware",
         [&] {
             TR3300MBStringList strings;
             const auto settings =
                 NewSocketSettings(spareAddress.Text(), spareSimulator.Port(), 1, TR3300HandlerWorld::TimeOutMs);
             // Reads from the device the settings point to, with no stored controller involved, as
             // is needed before a system is added.
             EXPECT_EQ(m.GetR3300ConfigurationFromHardware(*settings, strings), "Spare");
             EXPECT_EQ(Ranges(strings), (std::vector<TStringRange>{{1, 1, 12}, {2, 13, 20}}));
         }},
        {"GetR3302PlatformDetails",
         [&] {
             std::vector<std::string> texts(5);
             // Five texts are filled by position. Comparing them as one vector shows two that
             // changed places.
             m.GetR3302PlatformDetails(R3302(), texts[0], texts[1], texts[2], texts[3], texts[4]);
             EXPECT_EQ(texts, (std::vector<std::string>{"North Substation", "2.4.1", "1.2", "Europe/London",
                                                        "SN-000123"}));
         }},
        {"MonitorSearch",
         [&] {
             TMonitorSearchResults results;
             AddSentinel(results);
             m.MonitorSearch(results);
             // The blank record alone meets this, so a search that finds nothing passes. What
             // counts is that neither configured controller is offered again.
             ASSERT_GE(results.Count(), 1);
             for (const TMonitorSearchResult *result : Rows(results)) {
                 EXPECT_NE(result->GetSitename(), "North") << "configured controllers are not found again";
                 EXPECT_NE(result->GetSitename(), "South");
             }
         }},
        {"CancelAddSite, GetAddSiteStatus, GetLastAddSiteError",
         [&] {
             m.CancelAddSite();
             // The starting values 99, 99 and -1 are none of the expected answers, so each of them
             // must really have been written.
             std::uint8_t result = 99, state = 99;
             int r3300Id = -1;
             m.GetAddSiteStatus(result, state, r3300Id);
             // With nothing being added the result still reads as processing. A caller has to look
             // at the state, which says idle, to tell that no work is going on.
             EXPECT_EQ(result, ADD_SITE_RESULT_PROCESSING);
             EXPECT_EQ(state, ADD_SITE_STATE_IDLE);
             EXPECT_EQ(r3300Id, 0);
             EXPECT_EQ(m.GetLastAddSiteError(), "");
         }},
        // A site of no known model starts nothing.
        {"BeginAddSite",
         [&] {
             // The address and port are those of the running spare simulator. The model argument
             // is 3, where these tests pass 1 for an R3300 and 2 for an R3302.
             EXPECT_FALSE(m.BeginAddSite(*NewBundle(
                 "Spare", NewSocketSettings(spareAddress.Text(), spareSimulator.Port(), 3, TR3300HandlerWorld::TimeOutMs),
                 true)));
         }},
        // The settings of the configured R3302: the check ends without asking it.
        {"SiteCheckStart, SiteCheckGetResult",
         [&] {
             ASSERT_TRUE(m.SiteCheckStart(*NewBundle("South", R3302Settings(), true)));
             int result = 0, responseCode = -1, downloads = -1;
             std::string response, siteName = "unread";
             // The start call just begins the check, and its result is fetched by asking again
             // until it no longer reads as processing, for at most 30 seconds.
             ASSERT_TRUE(WaitFor(
                 [&] {
                     result = m.SiteCheckGetResult(responseCode, response, siteName, downloads);
                     return result != SITE_CHECK_RESULT_PROCESSING;
                 },
                 30s));
             EXPECT_EQ(result, SITE_CHECK_RESULT_COMMS_ERROR);
             EXPECT_EQ(responseCode, TEngineConnections::CheckSettingsInUse);
             // The response text still says "Processing" after the check has ended, so the result
             // and the response code are what tell the outcome.
             EXPECT_EQ(response, "Processing");
             EXPECT_EQ(siteName, "");
             EXPECT_EQ(downloads, 0);
         }},
        {"CheckConnection",
         [&] {
             std::string message = "unread";
             // Gives the same in-use code as the site check, but directly from the call. The
             // message must be emptied, so the "unread" put in before may not remain.
             EXPECT_EQ(m.CheckConnection(*m.GetConnectionInfo(World().R3300Link()), message),
                       TEngineConnections::CheckSettingsInUse)
                 << "a configured controller's settings are not tried again";
             EXPECT_EQ(message, "");
         }},
        {"CheckSiteComms", [&] { EXPECT_TRUE(m.CheckSiteComms(R3300())); }},
        {"CheckAllStringsInFloat",
         [&] {
             // Both answers are asked for, so a call that gave the same result whatever the
             // strings' state would fail one of them.
             r3300Simulator.SetStringStates(Slave, {{STR_ST_FLOAT}});
             EXPECT_TRUE(m.CheckAllStringsInFloat(R3300()));
             r3300Simulator.SetStringStates(Slave, {{0}});
             EXPECT_FALSE(m.CheckAllStringsInFloat(R3300()));
         }},
        {"ResetConnectionStrings", [&] { m.ResetConnectionStrings(R3300()); }},
        {"AddUpdateLimitsJob", [&] { m.AddUpdateLimitsJob(Nothing); }},
        {"ForceMonoblockLimitUpdate", [&] { m.ForceMonoblockLimitUpdate(Nothing); }},
        {"ForceSiteStatusCheck", [&] { m.ForceSiteStatusCheck(R3300()); }},
        {"GetSerialPortNames", [&] { m.GetSerialPortNames(); }},
    };
    // The rows at the end without an expectation pass when the call raises nothing and the version
    // call after it gets its own reply. Several are given a key nothing is stored under, so they
    // just have to be taken without an error.
    RunRows(rows, m.Connection());
}

// The test runs on the controller in the server's order, so the monoblock
// reaches the unit that measures it; the call is one-way and the next call
// gets its own reply at once.
TEST_F(ServerModuleSites, ForceImpedanceTestsTheMonoblockOrTheString)
{
    TR3300Simulator &simulator = World().R3300Simulator();
    // Set to 0 first, so that the wait below cannot be met by a value from before.
    simulator.SetHoldingRegisters(ImpedanceUnit, R3300_HOLDING_FORCE_MB_IMPEDANCE, {0});
    // String 1, monoblock 5. The server has to turn the monoblock into the unit and channel of its
    // mapping, so 55 must appear in the register of unit 3 and not in one of the controller's own
    // address.
    Module().ForceImpedance(R3300(), 1, TCvServerModule::TImpedanceMode::Monoblock, 5);
    ExpectInStep(Module().Connection());
    // The call does not report when the test has reached the device, so the register is polled
    // until the channel shows up.
    EXPECT_TRUE(WaitFor([&] {
        return simulator.HoldingRegisters(ImpedanceUnit, R3300_HOLDING_FORCE_MB_IMPEDANCE, 1)[0] == Channel5;
    })) << "monoblock 5's channel, not monoblock 1's";

    // The expected value is 0, because string 1 is sent as index 0. The register therefore starts
    // at another value, or the wait would be over before anything was written.
    simulator.SetHoldingRegisters(Slave, R3300_HOLDING_FORCE_STRING_IMPEDANCE, {0x1234});
    Module().ForceImpedance(R3300(), 1, TCvServerModule::TImpedanceMode::String, 0);
    // The version request goes out right after the one-way call and must get its own reply, not
    // one meant for the impedance test.
    ExpectInStep(Module().Connection());
    EXPECT_TRUE(WaitFor(
        [&] { return simulator.HoldingRegisters(Slave, R3300_HOLDING_FORCE_STRING_IMPEDANCE, 1)[0] == 0; }))
        << "string 1 as its index";
}

// The name is checked as the server stores it before any call: without
// surrounding blanks, its characters counted one each as the controller
// keeps them.
TEST_F(ServerModuleSites, SystemNamesAreCheckedBeforeTheyGoToTheController)
{
    // 16 and 2 and 14 characters make 32, but each accented letter takes two bytes in UTF-8, so
    // the text is 34 bytes long. A check that counted bytes would refuse it.
    const std::string e32 = std::string(16, 'N') + "\xC3\xA9\xC3\xA9" + std::string(14, 'x');  // 32 characters
    // The limit is tried from both sides, with 32 characters accepted and 33 refused. A name of 32
    // with three blanks around it passes, because they are taken off before counting. The default
    // name is recognised in any mix of case but only as a whole, so one more letter makes it
    // acceptable.
    const struct {
        std::string Name;
        std::string Refusal;
    } cases[] = {
        {"", "System name cannot be empty"},
        {"   ", "System name cannot be empty"},
        {std::string(32, 'N'), ""},
        {std::string(33, 'N'), "System name cannot exceed 32 characters"},
        {"  " + std::string(32, 'N') + " ", ""},
        {e32, ""},
        {e32 + "\xC3\xA9", "System name cannot exceed 32 characters"},
        {"no Site Name", "System name cannot be the default value"},
        {"NO SITE NAME", "System name cannot be the default value"},
        {" No site name ", "System name cannot be the default value"},
        {"No Site Names", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ErrorOf([&] { TCvServerModule::CheckSystemName(c.Name); }), Error(c.Refusal));
    }

    TR3300Simulator &simulator = World().R3300Simulator();
    simulator.SetSiteName(Slave, "North");
    // Kept is the name the device must have afterwards. The rows follow on from each other:
    // refused names leave "North", the long one replaces it, and the last row puts "North" back
    // for the tests that come later.
    const struct {
        std::string Name;
        std::string Refusal;
        std::string Kept;
    } renames[] = {
        {std::string(33, 'L'), "System name cannot exceed 32 characters", "North"},
        {"no Site Name", "System name cannot be the default value", "North"},
        {std::string(32, 'L'), "", std::string(32, 'L')},
        {"North", "", "North"},
    };
    for (const auto &rename : renames) {
        SCOPED_TRACE(rename.Name);
        // Forgets earlier traffic, so that an empty request list means this rename sent nothing to
        // the device.
        simulator.ClearRequests();
        // Set up again for each rename. A refused name never gets as far as reading it.
        simulator.SetReadSequence(Slave, TR3300Simulator::TBank::Holding, R3300_HOLDING_SAVE_CONFIG, {1});
        EXPECT_EQ(ErrorOf([&] { Module().UpdateSiteNameOnHardware(R3300(), rename.Name); }), Error(rename.Refusal));
        EXPECT_EQ(simulator.SiteName(Slave), rename.Kept);
        // Just the refused names can promise an empty request list; an accepted one has to be
        // written to the device.
        if (!rename.Refusal.empty()) {
            EXPECT_TRUE(simulator.Requests().empty()) << "refused without a call";
        }
        ExpectInStep(Module().Connection());
    }
}

TEST_F(ServerModuleSites, StringsMonoblocksAndInputs)
{
    TCvServerModule &m = Module();
    const int c = R3300();
    const std::vector<TStubRow> rows = {
        {"GetNumOfString",
         [&] {
             TIntegerList numbers = ListOf({99});
             m.GetNumOfString(c, numbers);
             // String 2 appears although the controller has only string 1 configured, so the
             // numbers come from the stored inputs.
             EXPECT_EQ(Values(numbers), (std::vector<int>{99, 1, 2}));
         }},
        {"GetStringsAndMonoblockForSite",
         [&] {
             TIntegerList strings = ListOf({99}), monoblocks = ListOf({99});
             m.GetStringsAndMonoblockForSite(c, strings, monoblocks);
             EXPECT_EQ(Values(strings), (std::vector<int>{99, 1, 2}));
             // Each string's lowest and highest monoblock; string 2 has none.
             const std::vector<int> values = Values(monoblocks);
             // One entry from before and a lowest and highest value for each of the two strings
             // make five. The pair of string 2 is counted, but its values are not checked.
             ASSERT_EQ(values.size(), 5u);
             EXPECT_EQ(values[0], 99);
             EXPECT_EQ(values[1], 1);
             EXPECT_EQ(values[2], 5);
         }},
        {"GetMonoblockRangeForString",
         [&] {
             int first = 0, last = 0;
             // The range is given by its ends: 1 and 5 come back although monoblocks 3 and 4 have
             // no stored input.
             m.GetMonoblockRangeForString(c, 1, first, last);
             EXPECT_EQ(first, 1);
             EXPECT_EQ(last, 5);
         }},
        {"GetStringDetails",
         [&] {
             TStringDetails details;
             AddSentinel(details);
             // The details follow the order of the strings asked for, here 2 before 1, after the
             // blank record.
             m.GetStringDetails(c, ListOf({2, 1}), details);
             ASSERT_EQ(details.Count(), 3);
             EXPECT_EQ(Rows(details)[1]->GetStringNumber(), 2);
             EXPECT_EQ(Rows(details)[2]->GetStringNumber(), 1);
             // Three is the number of monoblocks with stored inputs, 1, 2 and 5, and not the
             // length of the range from 1 to 5.
             EXPECT_EQ(Rows(details)[2]->GetMonoblockCount(), 3);
         }},
        {"GetStringDetailsForMonitor",
         [&] {
             TStringDetails details;
             AddSentinel(details);
             m.GetStringDetailsForMonitor(c, details);
             // The blank and one record for each of the two strings.
             EXPECT_EQ(details.Count(), 3);
         }},
        {"GetStringDetailsForMonitorFromHardware",
         [&] {
             TStringDetails details;
             // Takes connection settings instead of a controller's key, so the answer comes from
             // the device. The list starts empty here, which makes String 2 the entry at index 1.
             m.GetStringDetailsForMonitorFromHardware(*R3302Settings(), details);
             ASSERT_EQ(details.Count(), 2);
             EXPECT_EQ(Rows(details)[1]->GetStringName(), "String 2");
             EXPECT_EQ(Rows(details)[1]->GetMonoblockCount(), 3);
         }},
        {"GetDeviceInputByID",
         [&] {
             TDeviceInputs inputs;
             AddSentinel(inputs);
             // The input found is appended and the returned pointer is that list entry. An unknown
             // key gives nullptr and adds nothing.
             const TDeviceInput *input = m.GetDeviceInputByID(FBlock5, inputs);
             ASSERT_EQ(inputs.Count(), 2);
             EXPECT_EQ(input, inputs.GetItem(1));
             EXPECT_EQ(input->GetMBNum(), 5);
             EXPECT_EQ(m.GetDeviceInputByID(Nothing, inputs), nullptr);
             EXPECT_EQ(inputs.Count(), 2);
         }},
        {"GetDeviceInputsByID",
         [&] {
             TDeviceInputs inputs;
             AddSentinel(inputs);
             // The unknown key in the middle is left out without an error, so two inputs follow
             // the blank. They are compared as a set because their order is not promised.
             m.GetDeviceInputsByID(ListOf({FBlock5, Nothing, FBlock1}), inputs);
             ASSERT_EQ(inputs.Count(), 3);
             std::set<int> keys{Rows(inputs)[1]->GetPrimaryKey(), Rows(inputs)[2]->GetPrimaryKey()};
             EXPECT_EQ(keys, (std::set<int>{FBlock1, FBlock5}));
         }},
        {"GetDeviceInputIDsForR3300",
         [&] {
             TIntegerList keys = ListOf({99});
             m.GetDeviceInputIDsForR3300(c, keys);
             std::vector<int> values = Values(keys);
             EXPECT_EQ(values.front(), 99);
             // The 99 from before and the six inputs stored with the world. An input added to the
             // store changes this number.
             EXPECT_EQ(values.size(), 7u);
             for (const int key : {FBlock1, FBlock2, FBlock5, FOhmic1})
                 EXPECT_NE(std::ranges::find(values, key), values.end()) << key;
         }},
        {"GetDeviceInputsForR3300ByType",
         [&] {
             TDeviceInputs inputs;
             AddSentinel(inputs);
             m.GetDeviceInputsForR3300ByType(c, StringVoltage, inputs);
             ASSERT_EQ(inputs.Count(), 3);
             // Both inputs belong to strings and so carry monoblock 0, which makes the sum 0.
             EXPECT_EQ(Rows(inputs)[1]->GetMBNum() + Rows(inputs)[2]->GetMBNum(), 0);
         }},
        {"GetDeviceInputsForMBString",
         [&] {
             TDeviceInputs inputs;
             AddSentinel(inputs);
             m.GetDeviceInputsForMBString(c, 1, BlockVoltage, inputs);
             // The blank and the block-voltage inputs of monoblocks 1, 2 and 5. The ohmic input of
             // the same string must be left out.
             EXPECT_EQ(inputs.Count(), 4);
         }},
        // Monoblock before device type: the other order names monoblock 1's
        // ohmic input.
        {"GetDeviceInputId",
         [&] {
             EXPECT_EQ(m.GetDeviceInputId(c, 1, 5, BlockVoltage), FBlock5);
             EXPECT_EQ(m.GetDeviceInputId(c, 1, 1, Ohmic), FOhmic1);
             // Monoblock 3 lies within the string but has no stored input. The answer for that is
             // -1, not 0.
             EXPECT_EQ(m.GetDeviceInputId(c, 1, 3, BlockVoltage), -1);
         }},
        {"GetSupportedMeasurementTypes",
         [&] {
             TSupportedMeasurementTypes forList, forOne;
             // Asks for string 1 once as a list of one and once by its number. The two forms have
             // to agree, and the first must not be empty.
             m.GetSupportedMeasurementTypes(c, ListOf({1}), -2, forList);
             EXPECT_GT(forList.Count(), 0);
             m.GetSupportedMeasurementTypes(c, 1, -2, forOne);
             EXPECT_EQ(forOne.Count(), forList.Count());
         }},
        {"GetMBImpedancesLimitSugestion",
         [&] {
             TMBImpedances impedances;
             m.GetMBImpedancesLimitSugestion(c, 1, 2, impedances);
             EXPECT_EQ(impedances.Count(), 1);
         }},
        {"GetInputConfigurations",
         [&] {
             TInputConfigurations configurations;
             AddSentinel(configurations);
             TCvServerModule::GetInputConfigurations(R3302(), 0, 0, configurations, m.Connection());
             // More than one, because the blank record put in first counts as one.
             EXPECT_GT(configurations.Count(), 1);
         }},
        {"GetInputsStatus",
         [&] {
             TInputStates states;
             AddSentinel(states);
             TCvServerModule::GetInputsStatus(R3302(), states, m.Connection());
             EXPECT_GT(states.Count(), 1);
         }},
    };
    RunRows(rows, m.Connection());
}

// The job forms on a worker's own connection, each holding the
// connection's lock for its call and giving it up again, also when the
// call fails.
TEST_F(ServerModuleSites, JobFormsOnAWorkersConnection)
{
    // Everything in this thread uses its own login, so the suite's connection is not touched from
    // two threads.
    std::thread worker([&] {
        const TCvRemoteProcClientPtr connection = LogInCallSide(World(), World().Admin());
        const std::vector<TStubRow> rows = {
            {"GetHostForSitename",
             [&] { EXPECT_EQ(TCvServerModule::GetHostForSitename("North", *connection), ""); }},
            {"GetMonoblockRangeForString",
             [&] {
                 int first = 0, last = 0;
                 TCvServerModule::GetMonoblockRangeForString(R3300(), 1, first, last, *connection);
                 EXPECT_EQ(first, 1);
                 EXPECT_EQ(last, 5);
             }},
            {"GetDeviceInputsForMBString",
             [&] {
                 TDeviceInputs inputs;
                 TCvServerModule::GetDeviceInputsForMBString(R3300(), 1, BlockVoltage, inputs, *connection);
                 // Three here and four in the test above, because this list starts without a blank
                 // record.
                 EXPECT_EQ(inputs.Count(), 3);
             }},
            {"GetInputConfigurations",
             [&] {
                 TInputConfigurations configurations;
                 TCvServerModule::GetInputConfigurations(R3302(), 0, 0, configurations, *connection);
                 EXPECT_GT(configurations.Count(), 0);
             }},
            {"GetInputsStatus",
             [&] {
                 TInputStates states;
                 TCvServerModule::GetInputsStatus(R3302(), states, *connection);
                 EXPECT_GT(states.Count(), 0);
             }},
            // The controller refuses every request: the error reply.
            {"a failing job call",
             [&] {
                 TR3300Simulator &simulator = World().R3300Simulator();
                 // A count of -1 keeps the refusal going for each request until the scripts are
                 // cleared, so a retry by the server cannot succeed.
                 simulator.Script({.Slave = Slave, .Count = -1, .ExceptionCode = 2});
                 TInputStates states;
                 // This check is not fatal, so the scripts are cleared even when it fails.
                 // Otherwise the simulated North would go on refusing in whatever runs next.
                 EXPECT_THROW(TCvServerModule::GetInputsStatus(R3300(), states, *connection), ERPCServerException);
                 simulator.ClearScripts();
             }},
        };
        // The failing call comes last in the table, and the version request after it uses the same
        // connection, so a lock or reply left behind by the error shows here.
        RunRows(rows, *connection);
        // Given up on every path: another thread takes the lock at once.
        bool taken = false;
        // The attempt is made from a further thread, since a thread that already holds a lock may
        // be allowed to take it again and would prove nothing. The join comes before the flag is
        // read.
        std::thread([&] {
            try {
                // Stays false when the attempt raises, and the check after the join then reports
                // that the lock was not given up.
                taken = connection->GetCriticalSection().TryAcquire("test", 1000);
                connection->GetCriticalSection().Release();
            } catch (const Exception &) {
                // Still held.
            }
        }).join();
        EXPECT_TRUE(taken);
    });
    // The worker uses the suite's world and simulators, so the test may not end before it does.
    worker.join();
}

} // namespace
