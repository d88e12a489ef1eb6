#include "server/engine/tests/EngineDataDatabase.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockString.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "model/topology/uStringDetail.h"
#include "server/engine/uVeltoServerOODB.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <functional>
#include <initializer_list>
#include <set>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int Earlier = -7; // a value the caller's list held before the call

std::set<int> SetOf(const TIntegerList &list)
{
    const std::vector<int> values = Values(list);
    return {values.begin(), values.end()};
}

TIntegerList List(std::initializer_list<int> values)
{
    TIntegerList list;
    for (const int value : values)
        list.Add(value);
    return list;
}

std::vector<int> KeysInOrder(const TItems &list)
{
    std::vector<int> keys;
    for (const auto &item : list)
        keys.push_back(item->GetPrimaryKey());
    return keys;
}

// Two strings of one controller: string 1 with a string-voltage input,
// a current input and three monoblocks (one with an ohmic input), string 2
// with one monoblock and no string-voltage input.
class EngineDeviceInputs : public EngineDataDatabase {
protected:
    EngineDeviceInputs()
    {
        C = StoreController();
        String1 = AddInput(C, 1, 0, 2, 3, "First");
        Current1 = AddInput(C, 1, 0, 2, 4, "Current");
        Block11 = AddInput(C, 1, 1, 3, 1);
        Ohmic11 = AddInput(C, 1, 1, 3, 5);
        Block12 = AddInput(C, 1, 2, 3, 1);
        Block13 = AddInput(C, 1, 3, 3, 1);
        Block21 = AddInput(C, 2, 1, 3, 1);
        LoadStore();
    }

    int C, String1, Current1, Block11, Ohmic11, Block12, Block13, Block21;
};

} // namespace

TEST_F(EngineDeviceInputs, ReadsOfTypesAndStringsComeFromTheStore)
{
    TDeviceInputs list;
    FEngine.DeviceInputs().GetDeviceInputsForR3300ByType(C, 1, list);
    EXPECT_EQ(KeysInOrder(list), (std::vector<int>{Block11, Block12, Block13, Block21}));
    list.Clear();
    FEngine.DeviceInputs().GetDeviceInputsForMBString(C, 1, list, 5);
    EXPECT_EQ(KeysInOrder(list), std::vector<int>{Ohmic11});
    EXPECT_EQ(FEngine.DeviceInputs().CountDeviceInputType(C, 1), 4);
    EXPECT_EQ(FEngine.DeviceInputs().CountDeviceInputType(C, 7), 0);

    // Written behind the store's back: the database reads see it, the store
    // does not.
    const int added = AddInput(C, 2, 0, 2, 3, "Second");
    TDeviceInputs fromStore;
    FEngine.DeviceInputs().GetDeviceInputsByID(List({added, Ohmic11}), &fromStore, false);
    EXPECT_EQ(KeysInOrder(fromStore), std::vector<int>{Ohmic11});
    TDeviceInputs fromDatabase;
    FEngine.DeviceInputs().GetDeviceInputsByID(List({added, 999999, Ohmic11}), &fromDatabase, true);
    EXPECT_EQ(KeysInOrder(fromDatabase), (std::vector<int>{added, Ohmic11})); // the missing key skipped
    EXPECT_EQ(fromDatabase.GetItem(1)->ClassName(), "TDeviceInputImpedance");
    EXPECT_EQ(ErrorOf([&] { FEngine.DeviceInputs().GetDeviceInputsByID(List({Ohmic11}), nullptr, true); }),
              "EVeltoServerEngine: Owner of TDeviceInput must be assigned");

    TIntegerList ids = List({Earlier});
    FEngine.DeviceInputs().GetDeviceInputIDsForR3300(C, ids, false);
    EXPECT_EQ(Values(ids), (std::vector<int>{String1, Current1, Block11, Ohmic11, Block12, Block13, Block21}));
    ids = List({Earlier});
    FEngine.DeviceInputs().GetDeviceInputIDsForR3300(C, ids, true);
    EXPECT_EQ(ids.Count(), 9) << "appended: the earlier value and eight inputs";

    EXPECT_EQ(ErrorOf([&] {
                  TIntegerList keys;
                  FEngine.DeviceInputs().GetDeviceInputIDsForStrings(C, TIntegerList(), keys);
              }),
              "EListError: List index out of bounds (0)");
}

// A string without a string-voltage input still gets a detail, with its
// monoblock count only.
TEST_F(EngineDeviceInputs, StringDetailsOfListedStrings)
{
    TStringDetails details;
    FEngine.DeviceInputs().GetStringDetails(C, List({2, 1, 9}), details);
    ASSERT_EQ(details.Count(), 3);
    const struct {
        int MonitorId, String;
        const char *Name;
        int Count;
    } expected[] = {{0, 0, "", 1}, {C, 1, "First", 3}, {0, 0, "", 0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TStringDetail &detail = *details.GetItem(i);
        EXPECT_EQ(detail.GetMonitorId(), expected[i].MonitorId);
        EXPECT_EQ(detail.GetStringNumber(), expected[i].String);
        EXPECT_EQ(detail.GetStringName(), expected[i].Name);
        EXPECT_EQ(detail.GetMonoblockCount(), expected[i].Count);
    }
}

TEST_F(EngineDeviceInputs, CountsTypesAndRangesFromTheDatabase)
{
    const int twin = AddInput(C, 1, 1, 3, 1);
    EXPECT_EQ(FEngine.DeviceInputs().GetDeviceInputId(C, 1, 1, 1), -1) << "two inputs match";
    EXPECT_EQ(FEngine.DeviceInputs().GetDeviceInputId(C, 1, 2, 1), Block12);
    EXPECT_NE(twin, 0);

    const int empty = StoreController();
    const struct {
        int Controller, Type;
        bool Expected;
    } types[] = {{C, 5, true}, {C, 7, false}, {empty, 1, false}, {999999, 3, false}};
    for (const auto &test : types)
        EXPECT_EQ(FEngine.DeviceInputs().HasDeviceInputType(test.Controller, test.Type), test.Expected)
            << test.Controller << " type " << test.Type;
    EXPECT_TRUE(FEngine.DeviceInputs().GetSiteImpedance(C));
    EXPECT_FALSE(FEngine.DeviceInputs().GetSitePostTemperature(C));
    AddInput(C, 1, 3, 3, 7);
    EXPECT_TRUE(FEngine.DeviceInputs().GetSitePostTemperature(C));

    // The monoblock numbers come from the connection text.
    Stored<TDeviceInput>([&](TDeviceInput &input) {
        input.SetR3300ID(C);
        input.SetMBStringNum(2);
        input.SetMBNum(0);
        input.SetDeviceType("1");
        input.SetConnectionString(EncodeMBConnString(2, 14));
    });
    const struct {
        int String, Lowest, Highest;
    } ranges[] = {{1, 1, 3}, {2, 1, 14}, {3, 1281, 0}};
    for (const auto &test : ranges) {
        int lowest = -5;
        int highest = -5;
        FEngine.DeviceInputs().GetMonoblockRangeForString(C, test.String, lowest, highest);
        EXPECT_EQ(lowest, test.Lowest) << test.String;
        EXPECT_EQ(highest, test.Highest) << test.String;
    }
}

TEST_F(EngineDeviceInputs, NumbersOfStringsWithoutDuplicates)
{
    const int other = StoreController();
    for (const int stringNumber : {2, 1, 10})
        AddInput(other, stringNumber, 0, 2, 3);
    AddInput(other, 7, 0, 2, 4); // not a string-voltage input
    TLogCapture log;
    TIntegerList strings;
    FEngine.DeviceInputs().GetNumOfStrings(other, strings);
    EXPECT_EQ(SetOf(strings), (std::set<int>{1, 2, 10}));
    EXPECT_TRUE(TLogCapture::Containing("duplicate strings").empty());

    AddInput(other, 2, 0, 2, 3);
    strings.Clear();
    FEngine.DeviceInputs().GetNumOfStrings(other, strings);
    EXPECT_EQ(Values(strings), (std::vector<int>{1, 10, 2})) << "sorted as texts";
    const auto lines =
        TLogCapture::Containing("TVeltoServerEngine.GetNumOfStrings duplicate strings found. List values=");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0].Level, kltError);
}

// Deleted from the database only: the store keeps them for its caller to reload.
TEST_F(EngineDeviceInputs, DeletingTheInputsOfASiteLeavesTheStore)
{
    const int other = StoreController();
    const int kept = AddInput(other, 1, 0, 2, 3);
    FEngine.DeviceInputs().DeleteDeviceInputsForSite(C);
    TIntegerList ids;
    FEngine.DeviceInputs().GetDeviceInputIDsForR3300(C, ids, true);
    EXPECT_EQ(ids.Count(), 0);
    EXPECT_NE(FEngine.DeviceInputs().GetDeviceInputByID(Block11), nullptr);
    EXPECT_NE(Loaded<TDeviceInput>(kept), nullptr);
}

// The engine's saves go through the store, which takes them over only when
// the engine's work commits: a rolled-back operation leaves it as it was.
TEST_F(EngineDeviceInputs, SavedInputsReachTheStoreWhenTheirWorkCommits)
{
    auto block = FEngine.DeviceInputs().GetDeviceInputByID(Block12);
    block->SetVersion(6);
    EXPECT_EQ(ErrorOf([&] {
                  TOODBTransaction operation(FEngine.OODB());
                  FEngine.DeviceInputs().SaveDeviceInput(*block, true);
                  throw Exception("failed later");
              }),
              "Exception: failed later");
    EXPECT_EQ(FEngine.DeviceInputs().GetDeviceInputByID(Block12)->GetVersion(), 0);
    EXPECT_EQ(Loaded<TDeviceInput>(Block12)->GetVersion(), 0);

    TDeviceInputs inputs;
    FEngine.DeviceInputs().GetDeviceInputsForMBString(C, 2, inputs);
    inputs.GetItem(0)->SetMBStringNum(3);
    {
        TOODBTransaction operation(FEngine.OODB());
        FEngine.DeviceInputs().SaveDeviceInput(*block, false);
        FEngine.DeviceInputs().SaveDeviceInputs(inputs);
        EXPECT_EQ(FEngine.DeviceInputs().GetDeviceInputByID(Block12)->GetVersion(), 0);
    }
    EXPECT_EQ(FEngine.DeviceInputs().GetDeviceInputByID(Block12)->GetVersion(), 6);
    TDeviceInputs moved;
    FEngine.DeviceInputs().GetDeviceInputsForMBString(C, 3, moved);
    EXPECT_EQ(KeysInOrder(moved), std::vector<int>{Block21});
}

namespace {

// One kind of record that joins inputs to a controller's structure, with
// the engine's key list (none for strings) and loader.
struct TJoinKind {
    TItemClass Kind;
    std::function<void(TVeltoServerEngine &, int, TIntegerList &)> Ids;
    std::function<std::unique_ptr<TItems>()> NewList;
    std::function<void(TVeltoServerEngine &, const TIntegerList &, TItems *)> Load;
};

template <typename TList>
TJoinKind JoinKind(void (TEngineDeviceInputs::*ids)(int, TIntegerList &),
                   void (TEngineDeviceInputs::*load)(const TIntegerList &, TList *))
{
    TJoinKind kind{TList::StaticItemClass(), nullptr, [] { return std::make_unique<TList>(); },
                   [load](TVeltoServerEngine &engine, const TIntegerList &keys, TItems *list) {
                       (engine.DeviceInputs().*load)(keys, static_cast<TList *>(list));
                   }};
    if (ids)
        kind.Ids = [ids](TVeltoServerEngine &engine, int r3300Id, TIntegerList &keys) {
            (engine.DeviceInputs().*ids)(r3300Id, keys);
        };
    return kind;
}

} // namespace

// Listed by controller; a loader skips a key that does not load and needs a list.
TEST_F(EngineDeviceInputs, JoinRecordsByControllerAndKey)
{
    using E = TEngineDeviceInputs;
    const TJoinKind kinds[] = {
        JoinKind<TR3300DeviceInputJoins>(&E::GetR3300DeviceInputJoinIDs, &E::GetR3300DeviceInputJoinsByID),
        JoinKind<TMonoblockAssetLocationJoins>(&E::GetMonoblockAssetLocationJoinIDs,
                                               &E::GetMonoblockAssetLocationJoinsByID),
        JoinKind<TMonoblockLocationDeviceInputJoins>(&E::GetMonoblockLocationDeviceInputJoinIDs,
                                                     &E::GetMonoblockLocationDeviceInputJoinsByID),
        JoinKind<TMonoblockStringDeviceInputJoins>(&E::GetMonoblockStringDeviceInputJoinIDs,
                                                   &E::GetMonoblockStringDeviceInputJoinsByID),
        JoinKind<TMonoblockStringGroupDeviceInputJoins>(&E::GetMonoblockStringGroupDeviceInputJoinIDs,
                                                        &E::GetMonoblockStringGroupDeviceInputJoinsByID),
        JoinKind<TMonoblockStringGroups>(&E::GetMonoblockStringGroupIDs, &E::GetMonoblockStringGroupsByID),
        JoinKind<TMonoblockStrings>(nullptr, &E::GetMonoblockStringsByID),
    };
    const int other = StoreController();
    for (const TJoinKind &kind : kinds) {
        SCOPED_TRACE(kind.Kind->ClassName());
        std::vector<int> keys;
        for (const int controller : {C, other, C}) {
            std::unique_ptr<TItem> record = kind.Kind->Create();
            if (kind.Ids)
                record->SetFieldByName("R3300ID", TVariant(controller));
            record->EndUpdate();
            TKroItemAccessLock access;
            access->PutInstance(*record);
            keys.push_back(record->GetPrimaryKey());
        }
        if (kind.Ids) {
            TIntegerList ofC;
            kind.Ids(FEngine, C, ofC);
            EXPECT_EQ(SetOf(ofC), (std::set<int>{keys[0], keys[2]}));
        }
        const std::unique_ptr<TItems> list = kind.NewList();
        kind.Load(FEngine, List({keys[2], 999999, keys[0]}), list.get());
        EXPECT_EQ(KeysInOrder(*list), (std::vector<int>{keys[2], keys[0]}));
        EXPECT_EQ(ErrorOf([&] { kind.Load(FEngine, List({keys[0]}), nullptr); }),
                  "EVeltoServerEngine: Owner must be assigned");
    }
}
