/*
 * Checks the classes that describe how monoblocks are arranged in strings and groups, and that
 * such an arrangement survives a trip through a database. The group owns its strings and these own
 * their locations, so they come back with the group; device inputs and assets are tied to them by
 * separate join records that hold keys. The main test builds a group in memory, saves it so that
 * keys run against list order, then adds the joins, which need the keys that saving assigned. It
 * then loads the group and the joins and compares them with what was saved.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "KroShare/uKroItemFilter.h"
#include "model/topology/uMonoblockAsset.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockSpec.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

using namespace kroshare;
using namespace model;

namespace {

// The string and location records have no field for their owner. Ownership shows in the list
// fields, MonoblockStrings in the group and MonoblockLocations in the string, while the join
// classes carry R3300ID so they can be loaded per controller.
const TClassLayout TopologyLayouts[] = {
    {&TMonoblockStringGroup::StaticClass(), "TMonoblockStringGroup", "MonoblockStringGroup", "MonoblockStringGroupID",
     21,
     "MonoblockStringGroupID:Integer R3300ID:Integer MonoblockStrings:TMonoblockStrings Description:string40 "
     "GroupID:Integer"},
    {&TMonoblockString::StaticClass(), "TMonoblockString", "MonoblockString", "MonoblockStringID", 21,
     "MonoblockStringID:Integer StringIndex:Integer MonoblockLocations:TMonoblockLocations"},
    {&TMonoblockLocation::StaticClass(), "TMonoblockLocation", "MonoblockLocation", "MonoblockLocationID", 21,
     "MonoblockLocationID:Integer MonoblockIndex:Integer"},
    {&TMonoblockAsset::StaticClass(), "TMonoblockAsset", "MonoblockAsset", "MonoblockAssetID", 21,
     "MonoblockAssetID:Integer AgeAtInstallation:Integer CommissionDate:TDateTime DecommissionDate:TDateTime "
     "FinalCapacity:Single InitialCapacity:Single InstallationDate:TDateTime MonoblockSpecID:Integer"},
    {&TMonoblockSpec::StaticClass(), "TMonoblockSpec", "MonoblockSpec", "MonoblockSpecID", 21,
     "MonoblockSpecID:Integer Make:string20 Model:string20 Capacity:Single Power:Single"},
    {&TMonoblockAssetLocationJoin::StaticClass(), "TMonoblockAssetLocationJoin", "MonoblockAssetLocationJoin",
     "MonoblockAssetLocationJoinID", 21,
     "MonoblockAssetLocationJoinID:Integer MonoblockAssetID:Integer MonoblockLocationID:Integer R3300ID:Integer"},
    {&TMonoblockLocationDeviceInputJoin::StaticClass(), "TMonoblockLocationDeviceInputJoin",
     "MonoblockLocationDeviceInputJoin", "MonoblockLocationDeviceInputJoinID", 21,
     "MonoblockLocationDeviceInputJoinID:Integer MonoblockLocationID:Integer DeviceInputID:Integer R3300ID:Integer"},
    {&TMonoblockStringDeviceInputJoin::StaticClass(), "TMonoblockStringDeviceInputJoin",
     "MonoblockStringDeviceInputJoin", "MonoblockStringDeviceInputJoinID", 21,
     "MonoblockStringDeviceInputJoinID:Integer DeviceInputID:Integer MonoblockStringID:Integer R3300ID:Integer"},
    {&TMonoblockStringGroupDeviceInputJoin::StaticClass(), "TMonoblockStringGroupDeviceInputJoin",
     "MonoblockStringGroupDeviceInputJoin", "MonoblockStringGroupDeviceInputJoinID", 21,
     "MonoblockStringGroupDeviceInputJoinID:Integer DeviceInputID:Integer MonoblockStringGroupID:Integer "
     "R3300ID:Integer"},
};

// Per string in list order, its key and number, and the MonoblockIndex and the
// key of each location in list order.
struct TStringLayout {
    int StringKey;
    int StringIndex;
    std::vector<int> MonoblockIndexes;
    std::vector<int> LocationKeys;
    // Compares the keys and both vectors element by element, so the same locations in another
    // order count as different.
    bool operator==(const TStringLayout &) const = default;
};

// Copies the arrangement into plain values, so a saved group and a loaded one can be compared as a
// whole although they are different objects. Call it after saving when the keys matter, since
// saving assigns them.
std::vector<TStringLayout> LayoutOf(const TMonoblockStringGroup &group)
{
    std::vector<TStringLayout> layout;
    for (const TMonoblockString *string : group.GetMonoblockStrings().Records()) {
        // The reference stays good for the inner loop, which grows the entry's own vectors and not
        // the outer one. The next string takes a new reference.
        TStringLayout &entry = layout.emplace_back(
            TStringLayout{string->GetMonoblockStringID(), string->GetStringIndex(), {}, {}});
        for (const TMonoblockLocation *location : string->GetMonoblockLocations().Records()) {
            entry.MonoblockIndexes.push_back(location->GetMonoblockIndex());
            entry.LocationKeys.push_back(location->GetMonoblockLocationID());
        }
    }
    return layout;
}

// Fills the list with the records of its class that belong to the controller.
void LoadOfController(TKroItemAccess &access, int controller, TItems &list)
{
    // Works for a list whose class has an R3300ID field. The sort by primary key gives a fixed
    // order, which the checks by list position rely on.
    auto filter = access.NewFilter();
    filter->AddFieldDescriptor("R3300ID", ifEquals, TVariant(controller));
    filter->AddSort(list.GetItemClass()->PrimaryField());
    // The query has to be set for the list's class before the instances are fetched, as the fetch
    // itself takes no filter.
    access.SetRowQuery(list.GetItemClass(), *filter);
    access.GetInstances(list);
}

// Saves one join record. The join classes differ in the setter for the element's key, so that
// setter is passed as a member pointer, and the record class is deduced from it. The key passed in
// must come from an element that has been saved.
template <typename TJoin>
void SaveJoin(TKroItemAccess &access, int controller, void (TJoin::*setElement)(int), int element, int deviceInput)
{
    auto join = TJoin::Create();
    (join.get()->*setElement)(element);
    join->SetDeviceInputID(deviceInput);
    join->SetR3300ID(controller);
    join->EndUpdate();
    access.PutInstance(*join);
}

} // namespace

TEST(MonoblockTopology, ClassesAnswerTheirLayoutAndAreRegistered)
{
    ExpectClassLayouts(TopologyLayouts);
    ExpectStringFieldsCut(TopologyLayouts);
    ExpectRegisteredByEveryName(TopologyLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
}

// A controller's topology is saved the way the site builder makes it and read
// back the way the join loader does: the group with its strings and their
// locations through its owned lists, the joins by the controller's key.
TEST(MonoblockTopology, ControllerTopologyRoundTripsThroughTheDatabase)
{
    // An embedded scratch database made for the persisted classes, with the registration of both
    // class sets handed over as a function.
    TStoredClassesDatabase database(TScratchDatabase::TKind::Embedded, PersistedClasses(), [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    // The second controller owns a single join record, there to show that loading by controller
    // leaves it out.
    constexpr int Controller = 7;
    constexpr int OtherController = 8;
    // Two strings with three and two monoblocks. The numbers run on across the strings, so 100
    // plus the number gives a distinct device input for each of the five locations.
    const std::vector<std::vector<int>> monoblocks = {{1, 2, 3}, {4, 5}};

    auto group = TMonoblockStringGroup::Create();
    group->SetR3300ID(Controller);
    group->SetDescription("System1");
    group->SetGroupID(1);
    for (std::size_t s = 0; s < monoblocks.size(); ++s) {
        TMonoblockString *string = group->GetMonoblockStrings().Add();
        // String numbers start at 1 while the loop starts at 0.
        string->SetStringIndex(static_cast<int>(s) + 1);
        for (int index : monoblocks[s]) {
            TMonoblockLocation *location = string->GetMonoblockLocations().Add();
            location->SetMonoblockIndex(index);
            location->EndUpdate();
        }
        string->EndUpdate();
    }
    group->EndUpdate();

    int monoblockSpecKey = 0;
    {
        // The access is held for this block and released at its end; the reading part below takes
        // its own.
        TKroItemAccessLock access;
        // Keys drawn against list order: the lists must come back in their
        // own order, not in key order.
        for (TMonoblockString *string : group->GetMonoblockStrings().Records())
            for (int i = string->GetMonoblockLocations().Count() - 1; i >= 0; --i)
                access->PutInstance(*string->GetMonoblockLocations().GetItem(i));
        // Saved after its locations, so they already have their keys. From here on the group and
        // its strings have keys as well, which the joins below need.
        access->PutInstance(*group);

        auto monoblockSpec = TMonoblockSpec::Create();
        monoblockSpec->SetMake("Acme");
        monoblockSpec->SetModel("12HX100");
        monoblockSpec->SetCapacity(100);
        monoblockSpec->EndUpdate();
        access->PutInstance(*monoblockSpec);
        // The key is read after saving, when it has been assigned; the assets below refer to it.
        monoblockSpecKey = monoblockSpec->GetMonoblockSpecID();

        for (const TMonoblockString *string : group->GetMonoblockStrings().Records()) {
            // String inputs are 201 and 202, from 200 plus the string number. Locations get 101 to
            // 105 and the group gets 300, so a join loaded into the wrong list would show by its
            // number.
            SaveJoin(*access, Controller, &TMonoblockStringDeviceInputJoin::SetMonoblockStringID,
                     string->GetMonoblockStringID(), 200 + string->GetStringIndex());
            for (const TMonoblockLocation *location : string->GetMonoblockLocations().Records()) {
                SaveJoin(*access, Controller, &TMonoblockLocationDeviceInputJoin::SetMonoblockLocationID,
                         location->GetMonoblockLocationID(), 100 + location->GetMonoblockIndex());
                // A separate asset for each location, with one common spec. The asset must be
                // saved before its placement, which stores the asset's key.
                auto asset = TMonoblockAsset::Create();
                asset->SetMonoblockSpecID(monoblockSpecKey);
                asset->EndUpdate();
                access->PutInstance(*asset);
                auto placement = TMonoblockAssetLocationJoin::Create();
                placement->SetMonoblockAssetID(asset->GetMonoblockAssetID());
                placement->SetMonoblockLocationID(location->GetMonoblockLocationID());
                placement->SetR3300ID(Controller);
                placement->EndUpdate();
                access->PutInstance(*placement);
            }
        }
        SaveJoin(*access, Controller, &TMonoblockStringGroupDeviceInputJoin::SetMonoblockStringGroupID,
                 group->GetMonoblockStringGroupID(), 300);
        // The element key 99 belongs to nothing saved here. The record matters for its controller:
        // without the filter the group inputs below would count two.
        SaveJoin(*access, OtherController, &TMonoblockStringGroupDeviceInputJoin::SetMonoblockStringGroupID, 99, 301);
    }
    const std::vector<TStringLayout> saved = LayoutOf(*group);
    // Guards the setup. The first string's locations were saved last to first, so its first
    // location must have a higher key than its third. If keys came in list order, the comparison
    // below couldn't tell list order from key order.
    ASSERT_GT(saved[0].LocationKeys[0], saved[0].LocationKeys[2]);

    // Reads by key and gets a separate object, so the comparison is with stored data and not with
    // the group built above.
    TKroItemAccessLock access;
    const auto loaded = access->Get<TMonoblockStringGroup>(group->GetMonoblockStringGroupID());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetR3300ID(), Controller);
    EXPECT_EQ(loaded->GetDescription(), "System1");
    EXPECT_EQ(loaded->GetGroupID(), 1);
    const std::vector<TStringLayout> layout = LayoutOf(*loaded);
    // One comparison covers the keys, the numbers and the order of strings and locations. The two
    // lines after it state the expected shape outright, so two equally incomplete layouts can't
    // pass.
    EXPECT_EQ(layout, saved);
    ASSERT_EQ(layout.size(), 2U);
    EXPECT_EQ(layout[1].MonoblockIndexes, (std::vector<int>{4, 5}));
    // Looks at the last location of the last string, the deepest level of ownership: it too must
    // count as a stored record, not as a new one.
    EXPECT_EQ(loaded->GetMonoblockStrings().GetItem(1)->GetMonoblockLocations().GetItem(1)->State(), isPersistent);

    // Every location carries its monoblock's input and a placed asset of that monoblock type.
    std::map<int, int> locationIndexes;
    // Maps each location key to its monoblock number, so that joins, which know the key alone, can
    // be checked against the number.
    for (const TStringLayout &string : layout)
        for (std::size_t i = 0; i < string.LocationKeys.size(); ++i)
            locationIndexes[string.LocationKeys[i]] = string.MonoblockIndexes[i];

    TMonoblockLocationDeviceInputJoins locationInputs;
    LoadOfController(*access, Controller, locationInputs);
    ASSERT_EQ(locationInputs.Count(), 5);
    // The lookup throws for a key that isn't in the loaded group, so a join to an unknown location
    // fails the test. A location with monoblock number 4 must have input 104.
    for (const TMonoblockLocationDeviceInputJoin *join : locationInputs.Records())
        EXPECT_EQ(join->GetDeviceInputID(), 100 + locationIndexes.at(join->GetMonoblockLocationID()));

    TMonoblockAssetLocationJoins placements;
    LoadOfController(*access, Controller, placements);
    std::vector<int> placed;
    // Follows the chain from placement to asset to spec by key, reading each record from the
    // database, and notes the location for the comparison below.
    for (const TMonoblockAssetLocationJoin *placement : placements.Records()) {
        placed.push_back(placement->GetMonoblockLocationID());
        const auto asset = access->Get<TMonoblockAsset>(placement->GetMonoblockAssetID());
        ASSERT_NE(asset, nullptr);
        const auto monoblockSpec = access->Get<TMonoblockSpec>(asset->GetMonoblockSpecID());
        ASSERT_NE(monoblockSpec, nullptr);
        EXPECT_EQ(monoblockSpec->GetMake(), "Acme");
        EXPECT_EQ(monoblockSpec->GetCapacity(), 100.0F);
    }
    std::vector<int> locations;
    for (const auto &[key, index] : locationIndexes)
        locations.push_back(key);
    // Placements come in the order of their own keys, in which the location keys of a string run
    // downwards, while the map gives its keys upwards. After sorting, equality means that each
    // location has exactly one placement.
    std::ranges::sort(placed);
    EXPECT_EQ(placed, locations);

    TMonoblockStringDeviceInputJoins stringInputs;
    LoadOfController(*access, Controller, stringInputs);
    ASSERT_EQ(stringInputs.Count(), 2);
    // These joins were saved in string order and are loaded by ascending key, so position s
    // belongs to string s and to input 201 + s.
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(stringInputs.GetItem(s)->GetMonoblockStringID(), layout[static_cast<std::size_t>(s)].StringKey);
        EXPECT_EQ(stringInputs.GetItem(s)->GetDeviceInputID(), 201 + s);
    }

    TMonoblockStringGroupDeviceInputJoins groupInputs;
    LoadOfController(*access, Controller, groupInputs);
    // Two group inputs were saved; the one of the other controller must be missing here.
    ASSERT_EQ(groupInputs.Count(), 1);
    EXPECT_EQ(groupInputs.GetItem(0)->GetMonoblockStringGroupID(), loaded->GetMonoblockStringGroupID());
    EXPECT_EQ(groupInputs.GetItem(0)->GetDeviceInputID(), 300);
}
