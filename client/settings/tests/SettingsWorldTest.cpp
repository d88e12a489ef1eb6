/*
 * Runs against the SettingsWorld fixture and pins down the seeded state that other tests can build
 * on: stored records, simulated controllers and user rights. The tests read through the object
 * from ServerCalls(), through the simulators and through Client->Rights(), then compare with
 * Seed() and the settings constants. Several tests change records or simulators on purpose, so
 * they depend on the fixture's TearDown and SetUp to restore the world. One test calls that pair
 * itself to prove that the restoring works.
 */
#include "client/settings/tests/SettingsWorld.h"

#include "model/sites/uMonitorSearchResult.h"
#include "model/users/uVeltoAction.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uR3300MBString.h"

#include <algorithm>

using namespace model;

// The world as every Systems view test finds it.
TEST_F(SettingsWorld, StoresThreeDisabledSystemsWithTheirRecords)
{
    TCvServerModule calls = ServerCalls();
    const struct {
        int R3300;
        int Link;
        const char *Name;
        int MonitorType;
        int Site;
    } systems[] = {{North(), NorthLink(), "North", 1, Seed().NorthSite},
                   {West(), WestLink(), "West", 1, Seed().WestSite},
                   {South(), SouthLink(), "South", 2, Seed().SouthSite}};
    for (const auto &system : systems) {
        // The three systems share the same assertion lines, so the trace puts the system's name
        // into a failure message.
        SCOPED_TRACE(system.Name);
        const std::unique_ptr<TCvR3300> r3300 = calls.GetR3300(system.R3300);
        // ASSERT leaves the test at once, which keeps a missing record from being dereferenced on
        // the next line; the EXPECT checks let the loop carry on.
        ASSERT_NE(r3300, nullptr);
        EXPECT_EQ(r3300->GetSiteName(), system.Name);
        EXPECT_EQ(r3300->GetMonitorType(), system.MonitorType);
        EXPECT_EQ(r3300->GetConnectionInfoID(), system.Link);
        const std::unique_ptr<TConnectionInfo> link = calls.GetConnectionInfo(system.Link);
        ASSERT_NE(link, nullptr);
        EXPECT_FALSE(link->GetEnabled());
        const std::unique_ptr<TSiteInfo> site = calls.GetSiteInfoForR3300(system.R3300);
        ASSERT_NE(site, nullptr);
        EXPECT_EQ(site->GetSiteInfoID(), system.Site);
        // The reference differs per system, for example "REF-West", so a site record handed out
        // for the wrong system shows up here.
        EXPECT_EQ(site->GetUserDefined1(), std::string("REF-") + system.Name);
    }
    const std::unique_ptr<TConnectionInfo> west = calls.GetConnectionInfo(WestLink());
    // A cast to a reference throws std::bad_cast if West's connection is not a COM port record, so
    // a wrong type fails the test instead of yielding a null pointer.
    const auto &port = dynamic_cast<const TConnectionInfoComPort &>(*west);
    EXPECT_EQ(port.GetPort(), settings::WestComPort);
    EXPECT_EQ(port.GetBaudRate(), settings::WestBaudRate);

    TSiteLogs logs;
    calls.GetSiteLogs(North(), TDateTime(Seed().LogDay.Value - 1), TDateTime(Seed().LogDay.Value + 5), logs);
    ASSERT_EQ(logs.Count(), 3);
}

// What a test changes is back for the next: records, site log, controllers.
TEST_F(SettingsWorld, TearDownPutsBackWhatATestChanged)
{
    {
        // The inner scope destroys the call object and every record fetched here before TearDown
        // runs below, so the later checks can only use freshly read data.
        TCvServerModule calls = ServerCalls();
        std::unique_ptr<TConnectionInfo> link = calls.GetConnectionInfo(WestLink());
        {
            // The bracket has its own block so that it has ended before SaveConnectionInfo is
            // given the record.
            TItemUpdate bracket(*link);
            link->SetEnabled(true);
            link->SetRetries(5);
        }
        calls.SaveConnectionInfo(*link);
        auto bundle = TR3300AndConnection::Create();
        bundle->EndUpdate();
        bundle->SetR3300(calls.GetR3300(North()));
        bundle->SetConnectionInfo(calls.GetConnectionInfo(NorthLink()));
        bundle->SetSiteInfo(calls.GetSiteInfoForR3300(North()));
        {
            TItemUpdate bracket(*bundle->GetSiteInfo());
            bundle->GetSiteInfo()->SetDescription("Changed");
        }
        int result = 0;
        calls.UpdateSite(*bundle, result);
        calls.DeleteSiteLog(Seed().NorthLogs.at(1));
        // These three changes are made on the simulators themselves, so restoring the server's
        // records alone would not undo them.
        NorthSimulator().SetSiteName(settings::Slave, "Changed");
        WestSimulator().SetClock(settings::Slave, "2020-01-01 00:00:00");
        SouthSimulator().SetSystemInfo("Changed", "9.9.9");

        // A system added on Harbour, enabled.
        auto added = TR3300AndConnection::Create();
        added->EndUpdate();
        auto r3300 = TCvR3300::Create();
        r3300->SetSiteName("Harbour");
        r3300->SetMonitorType(1);
        r3300->EndUpdate();
        // The move hands the record over to the bundle, so its fields must be set before this
        // line; r3300 must not be used afterwards.
        added->SetR3300(std::move(r3300));
        auto socket = TConnectionInfoSocket::Create();
        socket->SetHost(HarbourAddress());
        socket->SetPort(settings::FoundR3300Port);
        socket->SetMonitorType(1);
        socket->SetEnabled(true);
        socket->SetTimeOut(TR3300HandlerWorld::TimeOutMs);
        socket->SetRetries(settings::Retries);
        socket->SetConnectTimeOut(settings::ConnectTimeOut);
        socket->EndUpdate();
        added->SetConnectionInfo(std::move(socket));
        calls.SaveR3300(*added);
        TCvR3300s systems;
        calls.GetR3300s(systems);
        // Three seeded systems plus Harbour make four. Without this check, the three names
        // expected at the end could also mean that the save never took effect.
        ASSERT_EQ(systems.Count(), 4);
    }
    // The restoring has to work whoever is logged in; UsersHoldTheSeededRights shows that User
    // holds fewer rights than the login a test starts with.
    LogInAs(User());
    // Calling the hooks by hand plays the change from one test to the next inside one body. SetUp
    // must follow, because the checks below need a running world and the framework calls TearDown
    // once more at the end.
    TearDown();
    SetUp();

    TCvServerModule calls = ServerCalls();
    const std::unique_ptr<TConnectionInfo> link = calls.GetConnectionInfo(WestLink());
    EXPECT_FALSE(link->GetEnabled());
    EXPECT_EQ(link->GetRetries(), settings::Retries);
    EXPECT_EQ(calls.GetSiteInfoForR3300(North())->GetDescription(), "North battery room");
    TSiteLogs logs;
    calls.GetSiteLogs(North(), TDateTime(Seed().LogDay.Value - 1), TDateTime(Seed().LogDay.Value + 5), logs);
    ASSERT_EQ(logs.Count(), 3);
    // The size is checked first because the loop below would pass without testing anything if the
    // key list were empty.
    EXPECT_EQ(Seed().NorthLogs.size(), 3U);
    for (const int key : Seed().NorthLogs)
        EXPECT_NE(logs.GetItemByPrimaryKey(key), nullptr);
    EXPECT_EQ(NorthSimulator().SiteName(settings::Slave), "North");
    EXPECT_EQ(WestSimulator().Clock(settings::Slave), settings::SimulatorClock);
    TCvR3300s systems;
    calls.GetR3300s(systems);
    std::vector<std::string> names;
    for (const TCvR3300 *r3300 : systems.Records())
        names.push_back(r3300->GetSiteName());
    // Sorting makes the comparison independent of the order in which the server lists the systems.
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"North", "South", "West"}));
}

// An operator's search finds the two controllers on the network that no
// system names, and only those.
TEST_F(SettingsWorld, TheSearchFindsTheControllersOnTheNetwork)
{
    TMonitorSearchResults results;
    ServerCalls().MonitorSearch(results);
    std::vector<std::string> found;
    for (const TMonitorSearchResult *result : results.Records())
        found.push_back(std::to_string(result->GetMonitorType()) + " " + result->GetHost() + ":" +
                        std::to_string(result->GetPort()) + " " + result->GetSitename());
    // Each entry starts with the monitor type, so Harbour's "1 ..." sorts before Hill's "2 ..."
    // whatever order the search reports. Comparing the whole list also catches duplicates and
    // unexpected controllers.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"1 " + HarbourAddress() + ":10001 Harbour",
                                               "2 " + HillSimulator().Address() + ":80 Hill"}));
}

// The scenarios as the server meets them: the strings and name it reads
// from each controller, over TCP, over West's serial line and from the
// R3302, and the codes of its check of a new system.
TEST_F(SettingsWorld, ScenariosAreWhatTheServerReads)
{
    TCvServerModule calls = ServerCalls();
    // Flattens one controller's answer into a line: the name, a colon, then number=first-last for
    // each string. Two strings covering 1-12 and 13-24 give "North: 1=1-12 2=13-24"; no name and
    // no strings would give just ":".
    const auto configuration = [&](int link) {
        TR3300MBStringList strings;
        const std::string name = calls.GetR3300ConfigurationFromHardware(*calls.GetConnectionInfo(link), strings);
        std::string text = name + ":";
        for (const TR3300MBString *string : strings.Records())
            text += " " + std::to_string(string->GetNumber()) + "=" + std::to_string(string->GetMBFirst()) + "-" +
                    std::to_string(string->GetMBLast());
        return text;
    };
    EXPECT_EQ(configuration(NorthLink()), "North: 1=1-12 2=13-24");
    EXPECT_EQ(configuration(WestLink()), "West: 1=1-12 2=13-24");

    scenario::SetName(NorthSimulator(), "Renamed");
    scenario::SetStrings(NorthSimulator(), 3, 2);
    // Three strings of two are numbered on without gaps, hence 1-2, 3-4 and 5-6. The new name
    // survives the later SetStrings call.
    EXPECT_EQ(configuration(NorthLink()), "Renamed: 1=1-2 2=3-4 3=5-6");
    scenario::SetNotConfigured(WestSimulator());
    EXPECT_EQ(configuration(WestLink()), "West:");
    scenario::SetStrings(SouthSimulator(), {.Name = "South"}, 17, 2);
    TR3300MBStringList r3302;
    EXPECT_EQ(calls.GetR3300ConfigurationFromHardware(*calls.GetConnectionInfo(SouthLink()), r3302), "South");
    EXPECT_EQ(r3302.Count(), 17);

    // The check of a new system on Harbour's and Hill's addresses.
    const auto check = [&](int monitorType, const std::string &host, int port) {
        // The connection is built in memory and never saved, so the check has only these fields to
        // work from.
        std::unique_ptr<TConnectionInfoSocket> link = TConnectionInfoSocket::Create();
        link->SetHost(host);
        link->SetPort(port);
        link->SetMonitorType(monitorType);
        link->SetTimeOut(TR3300HandlerWorld::TimeOutMs);
        link->EndUpdate();
        std::string message;
        const int code = calls.CheckConnection(*link, message);
        return std::to_string(code) + " " + message;
    };
    EXPECT_EQ(check(1, HarbourAddress(), settings::FoundR3300Port), "1 Harbour");
    EXPECT_EQ(check(2, HillSimulator().Address(), 80), "1 Hill");
    scenario::SetIdentity(HillSimulator(), {.Name = "Hill", .SoftwareVersion = scenario::UnsupportedR3302Version});
    EXPECT_EQ(check(2, HillSimulator().Address(), 80), "6 Hill");
    // The address and port are those that gave code 1 above; only the name changes, to one that a
    // stored system already has, and the code becomes 3.
    scenario::SetName(HarbourSimulator(), "North");
    EXPECT_EQ(check(1, HarbourAddress(), settings::FoundR3300Port), "3 North");
    scenario::Silence(HarbourSimulator());
    // Only the code and the space after it are compared, which leaves the message text open.
    EXPECT_EQ(check(1, HarbourAddress(), settings::FoundR3300Port).substr(0, 2), "2 ");
}

// The seeded rights of the Systems view's actions (14xx) as the client's
// table holds them: User 1401 and 1405-1407, Guest none; both may force
// memory downloads.
TEST_F(SettingsWorld, UsersHoldTheSeededRights)
{
    const auto held = [&] {
        std::string codes;
        for (int code = 1401; code <= 1410; ++code) {
            // A code without a state and a code that is disabled are both left out, so the
            // resulting text cannot tell them apart.
            const std::optional<TSecureActionSettings> state = Client->Rights().GetState(code);
            if (state && state->Enabled)
                codes += (codes.empty() ? "" : " ") + std::to_string(code);
        }
        const std::optional<TSecureActionSettings> force = Client->Rights().GetState(ACTION_MEMORY_DOWNLOAD_FORCE);
        // The separator is added only after an earlier code, so Guest's result is "force" with no
        // leading space.
        if (force && force->Enabled)
            codes += (codes.empty() ? "" : " ") + std::string("force");
        return codes;
    };
    EXPECT_EQ(held(), "1401 1402 1403 1404 1405 1406 1407 1408 1409 1410 force");
    LogInAs(User());
    EXPECT_EQ(held(), "1401 1405 1406 1407 force");
    LogInAs(Guest());
    EXPECT_EQ(held(), "force");
}
