#include "server/calls/tests/R3300HandlerFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockString.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "protocol/uCvCallTable.h"
#include "protocol/uCvProtocolErrors.h"
#include "server/calls/tests/AllCallCases.h"
#include "server/calls/tests/HandlerCallHelpers.h"
#include "server/calls/uRPCVirtualSiteOperations.h"
#include "testing/uStoredRecord.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;
using namespace server;

namespace {

using TKeys = std::vector<int>;

// A controller id no controller has; the suite stores join records of it
// all the same, which the stored controllers' calls must not list.
constexpr int Stranger = 424242;
// A key no record has.
constexpr int Unknown = 987654;
TKeys Reversed(TKeys keys)
{
    std::ranges::reverse(keys);
    return keys;
}

TKeys Sorted(TKeys keys)
{
    std::ranges::sort(keys);
    return keys;
}

TKeys KeysOf(const TItems &items)
{
    TKeys keys;
    for (int i = 0; i < items.Count(); ++i)
        keys.push_back(items.GetItem(i)->GetPrimaryKey());
    return keys;
}

// The stored keys of one kind of record, per controller.
struct TStoredKeys {
    TKeys Ours;
    TKeys Strangers;
};

// One join table or the string groups as the calls serve them: the keys
// call, the records call, and what the suite stored.
struct TKind {
    const char *KeysCall;
    const char *RecordsCall;
    TStoredKeys *Stored;
    // Reads the record-list reply; answers the keys in the order received
    // and checks every record belongs to the controller.
    std::function<TKeys(TCvParamRIndyCompression &, int r3300Id)> ReadRecords;
};

template <typename TList>
TKeys ReadRecordsOf(TCvParamRIndyCompression &r, int r3300Id)
{
    TList list;
    r.GetItems(list);
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.GetItem(i)->GetFieldByName("R3300ID").AsInteger(), r3300Id)
            << list.GetItem(i)->ClassName() << " " << list.GetItem(i)->GetPrimaryKey();
    return KeysOf(list);
}

// The join records and string groups against the running program: the
// R3300 has two of each kind, an unknown controller id one of each, the
// R3302 none. The R3300's string group holds two strings.
class VirtualSiteJoinCalls : public R3300HandlerCalls {
    friend void ::VirtualSiteJoinCallStore(int r3300Id);
    friend void ::VirtualSiteJoinCallCases(const TCallCaseContext &context, const TRunCallCases &run);

protected:
    static void SetUpTestSuite()
    {
        R3300HandlerCalls::SetUpTestSuite({}, [](TR3300HandlerWorld &world) { StoreJoins(world.R3300()); });
    }

    void SetUp() override { FClient = World().LogIn(World().Admin()); }

    // The records belong to the controller of the key, and strangers.
    static void StoreJoins(int ours)
    {
        // Each table numbers its keys from 1: a stranger's records ahead of
        // ours, one more per kind, give every kind keys of its own, so a
        // call that lists another table's keys shows.
        int ahead = 0;
        // A world of another suite may have stored them before.
        FInputJoins = FAssetJoins = FLocationJoins = FStringJoins = FGroupJoins = FGroups = {};
        FStrings.clear();
        FOurs = ours;
        const auto each = [&](TStoredKeys &stored, const std::function<int(int r3300Id, int n)> &store) {
            for (int n = 0; n < ahead; ++n)
                stored.Strangers.push_back(store(Stranger, 3));
            for (const int n : {1, 2})
                stored.Ours.push_back(store(ours, n));
            stored.Strangers.push_back(store(Stranger, 3));
            ++ahead;
        };
        each(FInputJoins, [](int c, int n) {
            return Stored<TR3300DeviceInputJoin>([&](TR3300DeviceInputJoin &join) {
                join.SetR3300ID(c);
                join.SetDeviceInputID(100 + n);
            });
        });
        each(FAssetJoins, [](int c, int n) {
            return Stored<TMonoblockAssetLocationJoin>([&](TMonoblockAssetLocationJoin &join) {
                join.SetR3300ID(c);
                join.SetMonoblockAssetID(200 + n);
                join.SetMonoblockLocationID(300 + n);
            });
        });
        each(FLocationJoins, [](int c, int n) {
            return Stored<TMonoblockLocationDeviceInputJoin>([&](TMonoblockLocationDeviceInputJoin &join) {
                join.SetR3300ID(c);
                join.SetMonoblockLocationID(300 + n);
                join.SetDeviceInputID(100 + n);
            });
        });
        each(FStringJoins, [](int c, int n) {
            return Stored<TMonoblockStringDeviceInputJoin>([&](TMonoblockStringDeviceInputJoin &join) {
                join.SetR3300ID(c);
                join.SetMonoblockStringID(400 + n);
                join.SetDeviceInputID(100 + n);
            });
        });
        each(FGroupJoins, [](int c, int n) {
            return Stored<TMonoblockStringGroupDeviceInputJoin>([&](TMonoblockStringGroupDeviceInputJoin &join) {
                join.SetR3300ID(c);
                join.SetMonoblockStringGroupID(500 + n);
                join.SetDeviceInputID(100 + n);
            });
        });
        each(FGroups, [&](int c, int n) {
            auto group = TMonoblockStringGroup::Create();
            group->SetR3300ID(c);
            group->SetDescription("Group " + std::to_string(n));
            group->SetGroupID(n);
            for (const int index : {1, 2}) {
                TMonoblockString *string = group->GetMonoblockStrings().Add();
                string->SetStringIndex(index);
                string->EndUpdate();
            }
            group->EndUpdate();
            TKroItemAccessLock access;
            access->PutInstance(*group);
            if (c == ours && n == 1)
                FStrings = KeysOf(group->GetMonoblockStrings());
            return group->GetPrimaryKey();
        });
    }

    static std::vector<TKind> Kinds()
    {
        return {
            {"GETR3300DEVICEINPUTJOINIDS", "GETR3300DEVICEINPUTJOINSBYID", &FInputJoins,
             ReadRecordsOf<TR3300DeviceInputJoins>},
            {"GETMONOBLOCKASSETLOCATIONJOINIDS", "GETMONOBLOCKASSETLOCATIONJOINSBYID", &FAssetJoins,
             ReadRecordsOf<TMonoblockAssetLocationJoins>},
            {"GETMONOBLOCKLOCATIONDEVICEINPUTJOINIDS", "GETMONOBLOCKLOCATIONDEVICEINPUTJOINSBYID", &FLocationJoins,
             ReadRecordsOf<TMonoblockLocationDeviceInputJoins>},
            {"GETMONOBLOCKSTRINGDEVICEINPUTJOINIDS", "GETMONOBLOCKSTRINGDEVICEINPUTJOINSBYID", &FStringJoins,
             ReadRecordsOf<TMonoblockStringDeviceInputJoins>},
            {"GETMONOBLOCKSTRINGGROUPDEVICEINPUTJOINIDS", "GETMONOBLOCKSTRINGGROUPDEVICEINPUTJOINSBYID",
             &FGroupJoins, ReadRecordsOf<TMonoblockStringGroupDeviceInputJoins>},
            {"GETMONOBLOCKSTRINGGROUPIDS", "GETMONOBLOCKSTRINGGROUPSBYID", &FGroups,
             ReadRecordsOf<TMonoblockStringGroups>},
        };
    }

    // The strings carry no controller id; they are the group's.
    static TKeys ReadStrings(TCvParamRIndyCompression &r)
    {
        TMonoblockStrings strings;
        r.GetItems(strings);
        return KeysOf(strings);
    }

    TKeys KeysFor(const TKind &kind, int r3300Id)
    {
        TIntegerList keys;
        FClient->Call(kind.KeysCall, [&](auto &w) { w.AddInteger(r3300Id); }, [&](auto &r) { r.GetIntegers(keys); });
        TKeys listed;
        for (int i = 0; i < keys.Count(); ++i)
            listed.push_back(keys.Get(i));
        return listed;
    }

    static inline TStoredKeys FInputJoins, FAssetJoins, FLocationJoins, FStringJoins, FGroupJoins, FGroups;
    static inline TKeys FStrings;
    static inline int FOurs = 0;
    std::unique_ptr<TCvClientConnection> FClient;
};

// Every call of the family with well-typed parameters: a keys call lists
// exactly the controller's keys; a records call loads exactly the keys
// given, in the order given. Each reply is read whole and the next call on
// the connection is answered as its own. Every level is answered alike.
} // namespace

void VirtualSiteJoinCallStore(int r3300Id)
{
    VirtualSiteJoinCalls::StoreJoins(r3300Id);
}

void VirtualSiteJoinCallCases(const TCallCaseContext &, const TRunCallCases &run)
{
    using TFixture = VirtualSiteJoinCalls;
    TCallCases cases;
    // The controller the joins were stored for.
    const int r3300 = TFixture::FOurs;
    for (const TKind &kind : TFixture::Kinds()) {
        const TKeys ours = kind.Stored->Ours;
        ASSERT_EQ(ours.size(), 2u);
        cases.push_back({kind.KeysCall, [=](auto &w) { w.AddInteger(r3300); }, [=](auto &r) {
                             TIntegerList keys;
                             r.GetIntegers(keys);
                             TKeys listed;
                             for (int i = 0; i < keys.Count(); ++i)
                                 listed.push_back(keys.Get(i));
                             EXPECT_EQ(Sorted(listed), Sorted(ours));
                         }});
        // The later key first: the reply follows the request's order.
        const TKeys asked = Reversed(Sorted(ours));
        const auto read = kind.ReadRecords;
        cases.push_back({kind.RecordsCall, [=](auto &w) { w.AddIntegers(ListOf(asked)); },
                         [=](auto &r) { EXPECT_EQ(read(r, r3300), asked); }});
    }
    ASSERT_EQ(TFixture::FStrings.size(), 2u);
    const TKeys strings = Reversed(TFixture::FStrings);
    cases.push_back({"RPC_GETMONOBLOCKSTRINGSBYID", [=](auto &w) { w.AddIntegers(ListOf(strings)); },
                     [=](auto &r) { EXPECT_EQ(TFixture::ReadStrings(r), strings); }});
    run(cases);
}

namespace {

TEST_F(VirtualSiteJoinCalls, EveryCallIsAnsweredAsItsTableSays)
{
    VirtualSiteJoinCallCases({World(), *FClient}, [&](const TCallCases &cases) {
        EXPECT_EQ(CallsOf(cases), NamesOf(VirtualSiteJoinOperations()));
        // Every call of the family takes a request and gives a reply.
        for (const TCallCase &each : cases)
            EXPECT_TRUE(each.Request && each.Reply) << each.Call;

        // No call of the family needs a right: every level gets the same.
        for (const TDaemonUser *user : {&World().Guest(), &World().User(), &World().Admin()}) {
            SCOPED_TRACE(user->Name);
            const auto client = World().LogIn(*user);
            RunCallCases(*client, cases,
                         [&](const TCallCase &each) { ExpectLegacyVersionInStep(*client, each.Call); });
        }
    });
}

// A key that does not load is left out by every records call; the keys
// around it load in their order.
TEST_F(VirtualSiteJoinCalls, AnUnknownKeyAmongKnownOnesIsLeftOut)
{
    const int r3300 = World().R3300();
    for (const TKind &kind : Kinds()) {
        SCOPED_TRACE(kind.RecordsCall);
        const TKeys ours = kind.Stored->Ours;
        TKeys loaded;
        FClient->Call(kind.RecordsCall, [&](auto &w) { w.AddIntegers(ListOf({ours[1], Unknown, ours[0]})); },
                      [&](auto &r) { loaded = kind.ReadRecords(r, r3300); });
        EXPECT_EQ(loaded, (TKeys{ours[1], ours[0]}));
        ExpectLegacyVersionInStep(*FClient, kind.RecordsCall);
    }
    TKeys loaded;
    FClient->Call("RPC_GETMONOBLOCKSTRINGSBYID", [&](auto &w) { w.AddIntegers(ListOf({Unknown, FStrings[0]})); },
                  [&](auto &r) { loaded = ReadStrings(r); });
    EXPECT_EQ(loaded, TKeys{FStrings[0]});
}

// A controller without joins, and a controller id nobody has, get empty
// key lists; an empty key list loads no record.
TEST_F(VirtualSiteJoinCalls, AControllerWithoutJoinsGetsEmptyLists)
{
    for (const TKind &kind : Kinds()) {
        SCOPED_TRACE(kind.KeysCall);
        EXPECT_EQ(KeysFor(kind, World().R3302()), TKeys{});
        EXPECT_EQ(KeysFor(kind, Unknown), TKeys{});
        EXPECT_EQ(Sorted(KeysFor(kind, Stranger)), Sorted(kind.Stored->Strangers)) << "the stored records of another id";
        TKeys loaded{-1};
        FClient->Call(kind.RecordsCall, [](auto &w) { w.AddIntegers(TIntegerList()); },
                      [&](auto &r) { loaded = kind.ReadRecords(r, 0); });
        EXPECT_EQ(loaded, TKeys{});
    }
}

// A parameter of another type than the call reads fails the call with the
// reader's error; the connection goes on.
TEST_F(VirtualSiteJoinCalls, AWronglyTypedParameterGetsTheReadersError)
{
    std::vector<std::pair<std::string, TRequest>> calls;
    for (const TKind &kind : Kinds()) {
        calls.emplace_back(kind.KeysCall, [](auto &w) { w.AddParam("North"); });
        calls.emplace_back(kind.RecordsCall, [](auto &w) { w.AddInteger(1); });
    }
    calls.emplace_back("RPC_GETMONOBLOCKSTRINGSBYID", [](auto &w) { w.AddParam("1,2"); });
    // An integer list where the controller id belongs.
    calls.emplace_back("GETR3300DEVICEINPUTJOINIDS", [](auto &w) { w.AddIntegers(ListOf({1})); });
    for (const auto &[name, request] : calls) {
        SCOPED_TRACE(name);
        std::optional<std::string> error;
        try {
            FClient->Call(name, request, [](auto &) { ADD_FAILURE() << "answered"; });
        } catch (const ERPCServerException &e) {
            error = e.Message();
        }
        EXPECT_EQ(error, std::optional<std::string>("Velto error: Invalid param type to read"));
        ExpectLegacyVersionInStep(*FClient, name);
    }
}

} // namespace
