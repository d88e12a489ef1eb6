#include "server/engine/tests/ControllerEngineFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3302/uR3302ConnectionMgr.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uR3302Simulator.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using TTransducer = TR3300Simulator::TTransducer;
using TCounts = std::vector<std::pair<int, int>>;

// Where a stored input sits and what it is called, by key.
struct TPlace {
    int String = 0;
    int Monoblock = 0;
    std::string Type;
    std::string Name;
    bool operator==(const TPlace &) const = default;
};

std::map<int, TPlace> Places(const TDeviceInputs &inputs)
{
    std::map<int, TPlace> places;
    for (const TDeviceInput *input : inputs.Records())
        places[input->GetDeviceInputID()] = {input->GetMBStringNum(), input->GetMBNum(), input->GetDeviceType(),
                                             input->GetDeviceName()};
    return places;
}

// Strings 1 (monoblocks 1 to 4, with a current transducer) and 2 (5 to 8).
const std::vector<TStringSetup> TwoStrings = {{1, 1, 4, TTransducer{0, 1}}, {2, 5, 8}};

// The R3300 synchronised once with its two strings, so that its eleven
// inputs are stored and the store knows them.
class EngineSynch : public ControllerEngine {
protected:
    EngineSynch()
    {
        Configure(TwoStrings);
        LoadStore();
        StartJobManager();
    }

    std::map<int, TPlace> StorePlaces()
    {
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetDeviceInputsForR3300(FR3300, inputs);
        return Places(inputs);
    }

    void Synch(bool apply, TCounts &newCounts, TCounts &storedCounts)
    {
        TIntegerValuePairs newPairs, storedPairs;
        FEngine.DeviceInputs().SynchVeltoToMonitor(FR3300, apply, newPairs, storedPairs);
        newCounts = Counts(newPairs);
        storedCounts = Counts(storedPairs);
    }
};

} // namespace

// A preview merges and counts but stores and queues nothing; applied, the
// inputs are stored through the store, upgraded, and the mapping of each
// configured string is queued ahead of other downloads.
TEST_F(EngineSynch, FirstSynchronisationStoresTheInputsAndQueuesTheMappings)
{
    TCounts newCounts, storedCounts;
    Synch(false, newCounts, storedCounts);
    EXPECT_EQ(storedCounts, TCounts{});
    EXPECT_EQ(newCounts, (TCounts{{1, 8}, {3, 2}, {4, 1}}));
    EXPECT_EQ(StoredKeys(), std::vector<int>{});
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), 0);
    EXPECT_EQ(QueuedJobs(), std::vector<TQueuedJob>{});
    // One line per controller input, at normal level, then again with the
    // operation's prefix.
    const std::vector<std::string> plain = Logged("(PK:0 Str:1 MB:1 ", kltNormal);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0], "(PK:0 Str:1 MB:1 SHID:0 MTID:0 Type:TDeviceInputMonoblockVoltage)  => PK:0 Str:1 MB:1 "
                        "SHID:0 MTID:0 Type:TDeviceInputMonoblockVoltage");
    EXPECT_EQ(plain[1], "[SynchVeltoToR3300]" + plain[0]);
    EXPECT_EQ(Logged(" => PK:0", kltNormal).size(), 22u);

    Synch(true, newCounts, storedCounts);
    EXPECT_EQ(newCounts, (TCounts{{1, 8}, {3, 2}, {4, 1}}));
    const std::map<int, TPlace> stored = StorePlaces();
    ASSERT_EQ(stored.size(), 11u);
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), 11);
    std::multiset<std::string> names;
    for (const auto &[key, place] : stored)
        names.insert(place.Name);
    EXPECT_EQ(names.count("String 1"), 2u);
    EXPECT_EQ(names.count("String 2"), 1u);
    EXPECT_EQ(names.count("String 2 Block 8"), 1u);
    EXPECT_EQ(QueuedJobs(), (std::vector<TQueuedJob>{{FR3300, 1, 5, 3}, {FR3300, 2, 5, 3}}));
}

// A controller whose communication is off, or whose configuration is being
// written, gets its inputs but no download.
TEST_F(EngineSynch, NoMappingDownloadWhileTheControllerCannotBeRead)
{
    const struct {
        const char *Name;
        bool Enabled, Updating;
    } cases[] = {{"configuration being written", true, true}, {"communication off", false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Change<TCvR3300>(FR3300, [&](TCvR3300 &r3300) { r3300.SetConfigUpdating(c.Updating); });
        Announce("IMLEVENT_R3300UPDATED", FR3300);
        Change<TConnectionInfo>(FLink, [&](TConnectionInfo &info) { info.SetEnabled(c.Enabled); });
        Announce("IMLEVENT_CIUPDATED", FLink);
        TIntegerValuePairs newCounts, storedCounts;
        FEngine.DeviceInputs().SynchVeltoToR3300(FR3300, true, newCounts, storedCounts);
        EXPECT_EQ(StorePlaces().size(), 11u);
        EXPECT_EQ(QueuedJobs(), std::vector<TQueuedJob>{});
    }
}

// A controller that refuses its requests ends the synchronisation with the
// request's error; nothing is stored or queued. A controller the registry does
// not know is no model to synchronise.
TEST_F(EngineSynch, FailuresReachTheCaller)
{
    FSimulator.Script({.Count = -1, .ExceptionCode = 4});
    TIntegerValuePairs newCounts, storedCounts;
    EXPECT_EQ(ErrorOf([&] { FEngine.DeviceInputs().SynchVeltoToMonitor(FR3300, true, newCounts, storedCounts); }),
              "ECvModBHelper: Received invalid response from Battery Monitor");
    FSimulator.ClearScripts();
    EXPECT_EQ(StorePlaces().size(), 0u);
    EXPECT_EQ(QueuedJobs(), std::vector<TQueuedJob>{});

    FEngine.DeviceInputs().SynchVeltoToMonitor(FR3300 + 1000, true, newCounts, storedCounts);
    EXPECT_EQ(newCounts.Count() + storedCounts.Count(), 0);
}

namespace {

struct TReconfiguration {
    const char *Name;
    std::vector<TStringSetup> Strings;
    TCounts NewCounts;
    // The string each stored input is on afterwards, by the one it was on.
    std::map<int, int> Moves;
    std::size_t Added;
    std::size_t UnchangedLines;
    std::vector<int> Mappings;
};

void PrintTo(const TReconfiguration &reconfiguration, std::ostream *out)
{
    *out << reconfiguration.Name;
}

class EngineResynch : public EngineSynch, public ::testing::WithParamInterface<TReconfiguration> {};

} // namespace

// Synchronised again after the controller's strings changed: every stored
// input whose type and monoblock still occur keeps its key (moved to the
// string it is on now), new ones are added, and stored inputs the
// controller no longer has are reported and kept.
TEST_P(EngineResynch, StoredInputsKeepTheirKeys)
{
    const TReconfiguration &c = GetParam();
    TCounts newCounts, storedCounts;
    Synch(true, newCounts, storedCounts);
    const std::map<int, TPlace> before = StorePlaces();
    StartJobManager();
    FLog.Clear();

    Configure(c.Strings);
    Synch(true, newCounts, storedCounts);
    EXPECT_EQ(storedCounts, (TCounts{{3, 2}, {4, 1}, {1, 8}})) << "by string, monoblock and type";
    EXPECT_EQ(newCounts, c.NewCounts);
    const std::map<int, TPlace> after = StorePlaces();
    EXPECT_EQ(after.size(), before.size() + c.Added);
    for (const auto &[key, was] : before) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(after.contains(key));
        const TPlace &now = after.at(key);
        EXPECT_EQ(now.String, c.Moves.at(was.String));
        EXPECT_EQ(now.Monoblock, was.Monoblock);
        EXPECT_EQ(now.Type, was.Type);
    }
    EXPECT_EQ(Logged("Unchanged: ", kltNormal).size(), 2 * c.UnchangedLines);
    std::vector<TQueuedJob> mappings;
    for (const int string : c.Mappings)
        mappings.push_back({FR3300, string, 5, 3});
    EXPECT_EQ(QueuedJobs(), mappings);
}

INSTANTIATE_TEST_SUITE_P(
    Reconfigurations, EngineResynch,
    ::testing::Values(
        TReconfiguration{"Unchanged", TwoStrings, {{1, 8}, {3, 2}, {4, 1}}, {{1, 1}, {2, 2}}, 0, 0, {1, 2}},
        TReconfiguration{"Renumbered",
                         {{3, 1, 4, TTransducer{0, 1}}, {4, 5, 8}},
                         {{1, 8}, {3, 2}, {4, 1}},
                         {{1, 3}, {2, 4}},
                         0,
                         0,
                         {3, 4}},
        TReconfiguration{"StringAdded",
                         {{1, 1, 4, TTransducer{0, 1}}, {2, 5, 8}, {3, 9, 10}},
                         {{1, 10}, {3, 3}, {4, 1}},
                         {{1, 1}, {2, 2}},
                         3,
                         0,
                         {1, 2, 3}},
        TReconfiguration{"StringRemoved", {{1, 1, 4, TTransducer{0, 1}}}, {{1, 4}, {3, 1}, {4, 1}}, {{1, 1}, {2, 2}}, 0, 5, {1}}),
    [](const auto &info) { return std::string(info.param.Name); });

namespace {

// A simulated R3302 stored as a controller with its settings record, the
// test's R3302 pool over the registry, the device-input store, an
// engine and the bus.
class EngineSynchR3302 : public R3300Registry {
protected:
    EngineSynchR3302()
    {
        const TFbConnectionParams &params = FDatabase.Database().Params();
        FServices.Database().Init(params.Database, params.User, params.Password);
        FR3302 = AddR3300("Before", Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
                              info.SetHost(FSimulator.Address());
                              info.SetPort(FSimulator.Port(TR3302Listener::Http));
                              info.SetEnabled(true);
                              info.SetMonitorType(2);
                              info.SetTimeOut(5000);
                          }));
        Change<TCvR3300>(FR3302, [](TCvR3300 &r3300) {
            r3300.SetMonitorType(2);
            r3300.SetReadingStatusEnabled(true);
        });
        FServices.SetR3302PoolClass([](const TServerServices &services) {
            TR3302LinkSettings link;
            link.VeltoVersion = "1.0.0";
            return std::make_unique<TR3302ConnectionMgr>(services, link);
        });
        FServices.DeviceInputs();
    }
    // The pool goes before the simulator it talks to.
    ~EngineSynchR3302() override { FServices.CloseR3302Pool(); }

    std::map<int, std::pair<int, int>> StoredScopeIds()
    {
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetDeviceInputsForR3300(FR3302, inputs);
        std::map<int, std::pair<int, int>> ids;
        for (const TDeviceInput *input : inputs.Records())
            ids[input->GetDeviceInputID()] = {input->GetScopeHierarchyId(), input->GetMeasurementTypeId()};
        return ids;
    }

    TCounts Synch(bool apply, TCounts &storedCounts)
    {
        TIntegerValuePairs newPairs, storedPairs;
        FEngine.DeviceInputs().SynchVeltoToMonitor(FR3302, apply, newPairs, storedPairs);
        storedCounts = Counts(storedPairs);
        return Counts(newPairs);
    }

    TR3302Simulator FSimulator;
    int FR3302 = 0;
    TGlobalDataCache FCache;
    TVeltoServerEngine FEngine{FCache, FServices};
    TBusRecorder FBus;
};

} // namespace

// The controller's site name, versions, time zone and reading-status switch
// follow its configuration even in a preview, announced internally first;
// applied, the configuration's inputs are stored, and stored inputs keep
// their keys when their scope ids change.
TEST_F(EngineSynchR3302, DescriptiveFieldsFollowAlwaysAndInputsWhenApplied)
{
    TCounts storedCounts;
    // By device type in configuration order: the strings' current, string
    // voltage, ambient temperature and (string 1 only) type 11, the blocks'
    // voltage, post temperature, ohmic value and (string 1 only) type 12.
    const TCounts configured = {{4, 2}, {3, 2}, {2, 2}, {11, 1}, {1, 7}, {7, 7}, {5, 7}, {12, 4}};
    EXPECT_EQ(Synch(false, storedCounts), configured);
    EXPECT_EQ(storedCounts, TCounts{});
    const std::unique_ptr<TCvR3300> r3300 = LoadedRecord<TCvR3300>(FR3302);
    EXPECT_EQ(r3300->GetSiteName(), "North Substation");
    EXPECT_EQ(r3300->GetSoftwareVersion(), "2.4.1");
    EXPECT_EQ(r3300->GetHardwareVersion(), "1.2");
    EXPECT_EQ(r3300->GetTimeZone(), "Europe/London");
    EXPECT_FALSE(r3300->GetReadingStatusEnabled()) << "it pushes its alarms";
    const std::string key = std::to_string(FR3302);
    EXPECT_EQ(FBus.Messages(),
              (std::vector<std::string>{"IMLEVENT_R3300UPDATED:" + key, "MLEVENT_R3300UPDATED:" + key}));
    EXPECT_EQ(StoredScopeIds().size(), 0u);
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), 0);

    EXPECT_EQ(Synch(true, storedCounts), configured);
    const std::map<int, std::pair<int, int>> first = StoredScopeIds();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), 32);

    // Block 1 of string 1 renumbered in the controller's scope hierarchy, and
    // its alarms no longer pushed.
    nlohmann::json configuration = nlohmann::json::parse(TR3302Simulator::FixtureText("configuration.json"));
    for (nlohmann::json &item : configuration["scope_hierarchy_items"])
        if (item["sh_id"] == 11)
            item["sh_id"] = 111;
    configuration["system_info"]["capabilities"]["ws_alarms"] = false;
    FSimulator.SetReply("GET", R3302SimPath::Configuration, configuration);
    EXPECT_EQ(Synch(true, storedCounts), configured);
    TCounts sortedConfigured = configured;
    std::ranges::sort(sortedConfigured);
    std::ranges::sort(storedCounts);
    EXPECT_EQ(storedCounts, sortedConfigured);
    const std::map<int, std::pair<int, int>> second = StoredScopeIds();
    ASSERT_EQ(second.size(), first.size()) << "the same inputs";
    int renumbered = 0;
    for (const auto &[input, ids] : first) {
        SCOPED_TRACE(input);
        ASSERT_TRUE(second.contains(input));
        EXPECT_EQ(second.at(input).second, ids.second);
        if (ids.first == 11) {
            EXPECT_EQ(second.at(input).first, 111);
            ++renumbered;
        } else {
            EXPECT_EQ(second.at(input).first, ids.first);
        }
    }
    EXPECT_EQ(renumbered, 4);
    EXPECT_TRUE(LoadedRecord<TCvR3300>(FR3302)->GetReadingStatusEnabled());
}

// A configuration the R3302 cannot deliver ends the synchronisation, applied
// or not, with the request's error: the controller record, its inputs and
// the bus are left as they were.
TEST_F(EngineSynchR3302, AnUndeliveredConfigurationChangesNothing)
{
    FSimulator.SetReply("GET", R3302SimPath::Configuration, nlohmann::json::object(), 500);
    for (const bool apply : {false, true}) {
        SCOPED_TRACE(apply);
        TIntegerValuePairs newCounts, storedCounts;
        const std::string error =
            ErrorOf([&] { FEngine.DeviceInputs().SynchVeltoToMonitor(FR3302, apply, newCounts, storedCounts); });
        EXPECT_TRUE(error.starts_with("ECvR3302RequestError: HTTP status 500 for ")) << error;
        EXPECT_EQ(newCounts.Count() + storedCounts.Count(), 0);
    }
    EXPECT_EQ(LoadedRecord<TCvR3300>(FR3302)->GetSiteName(), "Before");
    EXPECT_TRUE(LoadedRecord<TCvR3300>(FR3302)->GetReadingStatusEnabled());
    EXPECT_EQ(Count(&TDeviceInput::StaticClass()), 0);
    EXPECT_EQ(FBus.Messages(), std::vector<std::string>{});
}
