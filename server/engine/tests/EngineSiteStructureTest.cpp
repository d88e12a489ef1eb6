/*
 * Builds the site structure of a simulated controller from its configured strings, then compares
 * what was written with what was expected. Each test first calls Configure, then
 * BuildSiteForR3300, which works from those strings. Stored() reduces the database rows to a
 * TStructure of counts and StoreInputs() asks the device-input store for the same inputs, so a
 * build has to reach both places. The parameterised suite covers builds that succeed; the single
 * tests cover refused ranges, a second build and loading through the join manager.
 */
#include "server/engine/tests/ControllerEngineFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/topology/uMonoblockAsset.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocation.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockString.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "server/engine/uCvVirtualSiteManagement.h"
#include "server/engine/uR3300VirtualSiteAdapter.h"
#include "server/engine/uVirtualSiteJoinManager.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using TTransducer = TR3300Simulator::TTransducer;

// Inputs by kind: "<kind> <string>" for string-level ones, "<kind> <string>.<first>-<last>" for a run of
// monoblocks: V voltage, Z ohmic value, P post temperature, SV string voltage, I current, T ambient.
std::map<std::string, int> KindCounts(const TDeviceInputs &inputs)
{
    // The lookup is by exact class, so an input of a class missing here, even one derived from a
    // listed class, is counted under its own class name.
    static const std::map<TItemClass, std::string> kinds = {
        {&TDeviceInputMonoblockVoltage::StaticClass(), "V"}, {&TDeviceInputImpedance::StaticClass(), "Z"},
        {&TDeviceInputMBPostTemp::StaticClass(), "P"},       {&TDeviceInputStringVoltage::StaticClass(), "SV"},
        {&TDeviceInputCurrent::StaticClass(), "I"},          {&TDeviceInputAmbientTemperature::StaticClass(), "T"},
    };
    std::map<std::string, int> counts;
    for (const TDeviceInput *input : inputs.Records()) {
        const auto kind = kinds.find(input->ItemClass());
        // A voltage input of string 2 adds one to "V 2"; the key carries no block number. An
        // unlisted class still gets an entry, so an unexpected input fails the comparison instead
        // of vanishing. A kind without inputs has no entry at all, not a zero.
        ++counts[(kind == kinds.end() ? input->ClassName() : kind->second) + " " +
                 std::to_string(input->GetMBStringNum())];
    }
    return counts;
}

// The stored structure of a controller, counted.
struct TStructure {
    // The test cases fill this struct by position. Assets to StringJoins are all int, so swapping
    // two of them would still compile but move the expected numbers to the wrong member.
    std::vector<std::string> Groups; // "<GroupID> <Description>"
    std::vector<int> Strings;        // StringIndex, by group
    std::vector<int> Locations;      // per string
    int Assets = 0;
    int AssetJoins = 0;
    int LocationJoins = 0;
    int StringJoins = 0;
    std::map<std::string, int> Inputs;
    // Compares member by member, so the order of groups and strings counts as well as their
    // number.
    bool operator==(const TStructure &) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints it when a comparison fails. Groups
// and Strings appear by size only, Locations with each value.
void PrintTo(const TStructure &s, std::ostream *out)
{
    *out << "groups " << s.Groups.size() << ", strings " << s.Strings.size() << ", locations";
    for (const int count : s.Locations)
        *out << " " << count;
    *out << ", assets " << s.Assets << ", asset joins " << s.AssetJoins << ", location joins " << s.LocationJoins
         << ", string joins " << s.StringJoins << ", inputs";
    for (const auto &[kind, count] : s.Inputs)
        *out << " " << kind << "x" << count;
}

struct TBuildCase {
    // Becomes the suffix of the generated test name, so it must be unique in the suite and hold
    // only letters, digits or underscores.
    const char *Name;
    std::vector<TStringSetup> Strings;
    bool ProtocolII;
    TStructure Expected;
};

void PrintTo(const TBuildCase &c, std::ostream *out)
{
    *out << c.Name;
}

class EngineSiteStructure : public ControllerEngine {
protected:
    // The store is loaded before any test builds something and no test here loads it again, so
    // inputs that StoreInputs() finds afterwards arrived through the build itself.
    EngineSiteStructure() { LoadStore(); }

    // What the database holds for the controller.
    TStructure Stored()
    {
        TStructure structure;
        TMonoblockStringGroups groups;
        // One key list serves all the queries below. It is cleared before each reuse so that keys
        // of an earlier query can't enter a later count.
        TIntegerList keys;
        FEngine.DeviceInputs().GetMonoblockStringGroupIDs(FR3300, keys);
        FEngine.DeviceInputs().GetMonoblockStringGroupsByID(keys, &groups);
        for (const TMonoblockStringGroup *group : groups.Records()) {
            structure.Groups.push_back(std::to_string(group->GetGroupID()) + " " + group->GetDescription());
            // Both vectors grow together, so Strings[i] and Locations[i] describe the same string,
            // across groups too.
            for (const TMonoblockString *string : group->GetMonoblockStrings().Records()) {
                structure.Strings.push_back(string->GetStringIndex());
                structure.Locations.push_back(string->GetMonoblockLocations().Count());
            }
        }
        // Counted by class, with no controller key passed, unlike the joins below.
        structure.Assets = Count(&TMonoblockAsset::StaticClass());
        const auto countOf = [&](auto list) {
            keys.Clear();
            // The comma operator runs the query for its effect on keys and then returns the new
            // count.
            return list(keys), keys.Count();
        };
        structure.AssetJoins =
            countOf([&](TIntegerList &k) { FEngine.DeviceInputs().GetMonoblockAssetLocationJoinIDs(FR3300, k); });
        structure.LocationJoins =
            countOf([&](TIntegerList &k) { FEngine.DeviceInputs().GetMonoblockLocationDeviceInputJoinIDs(FR3300, k); });
        structure.StringJoins =
            countOf([&](TIntegerList &k) { FEngine.DeviceInputs().GetMonoblockStringDeviceInputJoinIDs(FR3300, k); });
        keys.Clear();
        FEngine.DeviceInputs().GetDeviceInputIDsForR3300(FR3300, keys, true);
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetDeviceInputsByID(keys, &inputs, true);
        // Both readers go through KindCounts, so the database and the store can be held against
        // the same expected map.
        structure.Inputs = KindCounts(inputs);
        return structure;
    }

    // What the device-input store answers for the controller.
    std::map<std::string, int> StoreInputs()
    {
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetDeviceInputsForR3300(FR3300, inputs);
        return KindCounts(inputs);
    }
};

// Only this class takes parameters; the single tests use the base fixture and so run once, not
// once per case.
class EngineSiteBuild : public EngineSiteStructure, public ::testing::WithParamInterface<TBuildCase> {};

} // namespace

// The structure follows the controller's strings: one group "System1", a
// location with an asset per monoblock, the monoblocks' inputs at their
// locations and the strings' own inputs; the device-input store answers the
// new inputs at once.
TEST_P(EngineSiteBuild, StructureFollowsTheConfiguredStrings)
{
    const TBuildCase &c = GetParam();
    Configure(c.Strings, c.ProtocolII);
    FEngine.DeviceInputs().BuildSiteForR3300(FR3300);
    EXPECT_EQ(Stored(), c.Expected);
    EXPECT_EQ(StoreInputs(), c.Expected.Inputs);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, EngineSiteBuild,
    ::testing::Values(
        TBuildCase{"TwoStringsOf24Blocks",
                   {{1, 1, 24, TTransducer{0, 1}, TTransducer{2, 3}}, {2, 25, 48}},
                   false,
                   {{"1 System1"},
                    {1, 2},
                    {24, 24},
                    48,
                    48,
                    48,
                    4,
                    {{"V 1", 24}, {"V 2", 24}, {"I 1", 1}, {"SV 1", 1}, {"T 1", 1}, {"SV 2", 1}}}},
        TBuildCase{"OhmicValuesAndPostTemperatures",
                   {{1, 1, 4, {}, {}, true, {2, 4}}, {2, 5, 6, {}, {}, false, {5}}},
                   true,
                   {{"1 System1"},
                    {1, 2},
                    {4, 2},
                    6,
                    6,
                    14,
                    2,
                    {{"V 1", 4}, {"Z 1", 4}, {"P 1", 2}, {"SV 1", 1}, {"V 2", 2}, {"Z 2", 2}, {"SV 2", 1}}}},
        TBuildCase{"LastBlockBelowTheFirst",
                   {{1, 5, 3, TTransducer{0, 1}}},
                   false,
                   {{"1 System1"}, {1}, {0}, 0, 0, 0, 2, {{"I 1", 1}, {"SV 1", 1}}}}),
    [](const auto &info) { return std::string(info.param.Name); });

// Ranges that share monoblock numbers end the build before anything is
// saved; the failure is logged against the controller and raised.
TEST_F(EngineSiteStructure, OverlappingRangesSaveNothing)
{
    // String 1 alone would be valid and the clash arises with string 2, so the empty result below
    // also shows that nothing of string 1 was kept.
    Configure({{1, 1, 24}, {2, 1, 24}});
    EXPECT_EQ(ErrorOf([&] { FEngine.DeviceInputs().BuildSiteForR3300(FR3300); }),
              "ER3300VirtualSiteAdapter: Unable to create Battery monitor configuration.New Monoblock Range 1-24 "
              "conflicts with existing locations");
    EXPECT_EQ(Stored(), TStructure{});
    EXPECT_EQ(StoreInputs(), (std::map<std::string, int>{}));
    // The log entry starts with the controller's ID and repeats the exception text without the
    // class name that ErrorOf puts in front.
    EXPECT_EQ(Logged("Unable to add system to database.", kltError),
              std::vector<std::string>{"BM System: R3300ID=" + std::to_string(FR3300) +
                                       "\r\nUnable to add system to database. Exception=Unable to create Battery "
                                       "monitor configuration.New Monoblock Range 1-24 conflicts with existing "
                                       "locations"});
}

// A string reaching outside the controller's monoblocks 1 to 1280 is
// refused before anything is made; strings from 1 and to 1280 are built.
TEST_F(EngineSiteStructure, MonoblocksOutsideTheMappingAreRefused)
{
    // Each range is partly valid: 1279 and 1280 are allowed and 1281 is not; 1 and 2 are allowed
    // and 0 is not. One bad block refuses the whole string, and the message names that block.
    const struct {
        int First, Last;
        std::string Value;
    } refused[] = {{1279, 1281, "1281"}, {0, 2, "0"}};
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Value);
        Configure({{1, r.First, r.Last}});
        EXPECT_EQ(ErrorOf([&] { FEngine.DeviceInputs().BuildSiteForR3300(FR3300); }),
                  "ER3300VirtualSiteAdapter: Unable to create Battery monitor configuration.Monoblock number outside "
                  "range. Value=" +
                      r.Value);
        // An empty structure also matters to the next round, because a controller that already has
        // one is refused for another reason.
        EXPECT_EQ(Stored(), TStructure{});
    }

    // Exactly the two limits: block 1 alone and 1279 to 1280, together three blocks with one
    // voltage input each.
    Configure({{1, 1, 1}, {2, 1279, 1280}});
    FEngine.DeviceInputs().BuildSiteForR3300(FR3300);
    EXPECT_EQ(Stored(), (TStructure{{"1 System1"},
                                    {1, 2},
                                    {1, 2},
                                    3,
                                    3,
                                    3,
                                    2,
                                    {{"V 1", 1}, {"SV 1", 1}, {"V 2", 2}, {"SV 2", 1}}}));
}

// A controller with a structure is not built again, by the engine nor by
// the adapter; the join manager loads what was built.
TEST_F(EngineSiteStructure, BuiltStructureLoadsAndIsNotBuiltAgain)
{
    Configure({{1, 1, 3, TTransducer{0, 1}}, {2, 4, 5}});
    FEngine.DeviceInputs().BuildSiteForR3300(FR3300);
    const TStructure built = Stored();

    EXPECT_EQ(ErrorOf([&] { FEngine.DeviceInputs().BuildSiteForR3300(FR3300); }),
              "EVeltoServerEngine: System: Procedures already configured ");
    // Goes round the engine's own check to show that the adapter refuses by itself. The manager
    // gets its database and controller before the adapter uses it, and the record is declared
    // first so that it outlives the manager.
    const std::unique_ptr<TCvR3300> r3300 = LoadedRecord<TCvR3300>(FR3300);
    TCvVirtualSiteManagement siteMgr(FServices);
    siteMgr.SetOODB(FEngine.OODB());
    siteMgr.SetR3300(*r3300);
    EXPECT_EQ(ErrorOf([&] { TR3300VirtualSiteAdapter(siteMgr).Build(); }),
              "ER3300VirtualSiteAdapter: Site already build, R3300ID=" + std::to_string(FR3300));
    EXPECT_EQ(Stored(), built);

    // Drops the lines of the builds, so that the single performance line expected below can only
    // come from this load.
    FLog.Clear();
    TVirtualSiteJoinManagerServer joins(FEngine);
    joins.SetR3300ID(FR3300);
    EXPECT_EQ(joins.DeviceInputs().Count(), 8);
    EXPECT_EQ(joins.MonoblockLocationDeviceInputJoins().Count(), 5);
    EXPECT_EQ(joins.MonoblockAssetLocationJoins().Count(), 5);
    EXPECT_EQ(joins.MonoblockStringDeviceInputJoins().Count(), 3);
    EXPECT_EQ(joins.MonoblockStringGroupDeviceInputJoins().Count(), 0);
    EXPECT_EQ(joins.R3300DeviceInputJoins().Count(), 0);
    ASSERT_EQ(joins.StringGroups().Count(), 1);
    EXPECT_EQ(joins.StringGroups().GetItem(0)->GetMonoblockStrings().Count(), 2);
    const std::vector<std::string> timed = Logged("System Manager Performance", kltVerbose);
    // Has to stop the test on failure, since timed[0] is read next.
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_TRUE(timed[0].starts_with("BM System: R3300ID=" + std::to_string(FR3300) +
                                     "\r\nSystem Manager Performance - START: 20"))
        << timed[0];

    FLog.Clear();
    // An ID of 0 empties the manager. Counts can't be negative, so a sum of 0 proves each of them
    // is 0, and the empty log shows that no timed load ran.
    joins.SetR3300ID(0);
    EXPECT_EQ(joins.DeviceInputs().Count() + joins.StringGroups().Count() +
                  joins.MonoblockLocationDeviceInputJoins().Count() + joins.MonoblockAssetLocationJoins().Count() +
                  joins.MonoblockStringDeviceInputJoins().Count(),
              0);
    EXPECT_EQ(TLogCapture::Lines().size(), 0u);
}
