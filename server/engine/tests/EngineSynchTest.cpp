#include "server/engine/tests/ControllerEngineFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "server/controllers/uCvR3300Mgr.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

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
        FEngine.GetDeviceInputsForR3300(FR3300, inputs);
        return Places(inputs);
    }

    void Synch(bool apply, TCounts &newCounts, TCounts &storedCounts)
    {
        TIntegerValuePairs newPairs, storedPairs;
        FEngine.SynchVeltoToMonitor(FR3300, apply, newPairs, storedPairs);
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
        FEngine.SynchVeltoToR3300(FR3300, true, newCounts, storedCounts);
        EXPECT_EQ(StorePlaces().size(), 11u);
        EXPECT_EQ(QueuedJobs(), std::vector<TQueuedJob>{});
    }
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
    RestartJobManagerEmpty();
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
