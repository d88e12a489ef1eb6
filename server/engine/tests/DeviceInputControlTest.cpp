/*
 * Checks the in-memory store of device inputs against a scratch database: the order and content of
 * its lists, the summaries of strings, the lookup by scope id, and what saves, failed saves, open
 * transactions and reloads do to its data. The fixtures write rows straight into the database and
 * then construct the store, which loads them at construction, so a row written later stays unknown
 * to it until a reload. Tests change copies handed out by the store, give them back to a save and
 * compare what the store answers with what the database holds. Some of them hold row locks or
 * point the connection at a missing file to make a step fail.
 */
#include "server/engine/uDeviceInputControl.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/topology/uStringDetail.h"
#include "server/engine/tests/DirectPathDatabase.h"
#include "server/engine/tests/QueryDatabase.h"
#include "server/engine/uVeltoServerOODB.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

constexpr int Earlier = -7; // a value the caller's list held before the call

// Keeps the list's own order and any duplicates, so that a comparison checks the sequence as well
// as the content.
std::vector<int> KeysInOrder(const TItems &list)
{
    std::vector<int> keys;
    for (const auto &item : list)
        keys.push_back(item->GetPrimaryKey());
    return keys;
}

TIntegerList List(std::initializer_list<int> values)
{
    TIntegerList list;
    for (const int value : values)
        list.Add(value);
    return list;
}

// Holds no store of its own: each test writes its rows first and then constructs one, or writes
// some rows after it on purpose to show what the store does not yet know.
class DeviceInputStore : public DirectPathDatabase {
protected:
    // A committed input of the class of its device type.
    int AddInput(int r3300Id, int stringNumber, int monoblockNumber, int level, const std::string &deviceType,
                 int shid = 0, const std::string &name = "", int version = 0)
    {
        // The device type picks the record's class, so it must be text that starts with a number;
        // std::stoi throws on anything else. The cast below relies on that class deriving from
        // TDeviceInput.
        std::unique_ptr<TItem> record = TAltOODB::DeviceTypeToItemClass(std::stoi(deviceType))->Create();
        auto &input = static_cast<TDeviceInput &>(*record);
        input.SetR3300ID(r3300Id);
        input.SetMBStringNum(stringNumber);
        input.SetMBNum(monoblockNumber);
        input.SetDeviceLevel(level);
        input.SetDeviceType(deviceType);
        input.SetScopeHierarchyId(shid);
        input.SetDeviceName(name);
        input.SetVersion(version);
        input.SetConnectionString(EncodeMBConnString(stringNumber, monoblockNumber));
        record->EndUpdate();
        // The row goes to the database without passing through a store. A store that is already
        // loaded therefore does not see it before its next reload, which several tests use.
        TKroItemAccessLock access;
        access->PutInstance(*record);
        // Read after the row is put, because the record was created here without a key of its own
        // being set.
        return record->GetPrimaryKey();
    }

    // The store's copy of one input.
    static std::unique_ptr<TDeviceInput> Cached(const TDeviceInputControl &store, int key)
    {
        // Gives a copy that the test may change and save, or null for a key the store does not
        // hold. Callers that dereference the result at once rely on the key being known.
        return store.GetDeviceInputById(key);
    }

    // Passed to the store's saves and also used for the tests' own transactions. Sharing this one
    // object is what puts a save inside a transaction the test has opened.
    TVeltoServerOODB FOODB;
};

// One controller of two strings given in a scrambled order, and another.
class StoreOfTwoStrings : public DeviceInputStore {
protected:
    StoreOfTwoStrings()
    {
        // The rows are added out of string and monoblock order so that sorted answers can't come
        // from the order of insertion. Inputs with the same string and monoblock, such as Block11
        // and Ohmic11, are expected back in the order they are added here.
        C = StoreController();
        D = StoreController();
        Block23 = AddInput(C, 2, 3, 3, "1", 23, "Block 2.3");
        String2 = AddInput(C, 2, 0, 2, "3", 20, "Second string");
        Block13 = AddInput(C, 1, 3, 3, "1", 13, "Block 1.3");
        Current2 = AddInput(C, 2, 0, 2, "4", 20, "Current 2");
        Block11 = AddInput(C, 1, 1, 3, "1", 11, "Block 1.1");
        Ohmic11 = AddInput(C, 1, 1, 3, "5", 11, "Ohmic 1.1");
        String1 = AddInput(C, 1, 0, 2, "3", 10, "First string");
        Block21 = AddInput(C, 2, 1, 3, "1", 21, "Block 2.1");
        String3 = AddInput(C, 3, 0, 2, "3", 30, "Third string"); // no monoblocks
        Orphan41 = AddInput(C, 4, 1, 3, "1", 41, "Block 4.1");   // a string without string-level inputs
        OtherString = AddInput(D, 1, 0, 2, "3", 10, "Other string");
        OtherBlock = AddInput(D, 1, 5, 3, "1", 15, "Other block");
        // Has to come last: the store loads when it is constructed, and rows added after this line
        // would be missing from it.
        FStore = std::make_unique<TDeviceInputControl>(FServices);
    }

    // Primary keys rather than records, so that a test fetches the present state of an input from
    // the store or the database each time it asks.
    int C, D;
    int Block23, String2, Block13, Current2, Block11, Ohmic11, String1, Block21, String3, Orphan41;
    int OtherString, OtherBlock;
    std::unique_ptr<TDeviceInputControl> FStore;
};

} // namespace

TEST_P(StoreOfTwoStrings, InputsOfAControllerComeInStringAndMonoblockOrder)
{
    // Sorted by string number, then by monoblock number. String-level inputs carry monoblock 0 and
    // so lead their string: in string 2 that gives String2 and Current2 at 0, then Block21 at 1
    // and Block23 at 3.
    const std::vector<int> all{String1, Block11, Ohmic11, Block13, String2, Current2, Block21, Block23, String3, Orphan41};
    TDeviceInputs inputs;
    FStore->GetDeviceInputsForR3300(C, inputs);
    EXPECT_EQ(KeysInOrder(inputs), all);

    TIntegerList ids = List({Earlier});
    FStore->GetDeviceInputIDsForR3300(C, ids);
    EXPECT_EQ(Values(ids), all); // replaced, not appended to

    // A string number of -2 selects every string of the controller. String 7 has no inputs and
    // leaves the list empty rather than failing.
    const struct {
        int String;
        std::vector<int> Expected;
    } strings[] = {{-2, all}, {1, {String1, Block11, Ohmic11, Block13}}, {3, {String3}}, {7, {}}};
    for (const auto &test : strings) {
        TDeviceInputs list;
        FStore->GetDeviceInputsForMBString(C, test.String, list);
        EXPECT_EQ(KeysInOrder(list), test.Expected) << test.String;
    }

    TDeviceInputs ofStrings;
    // The strings are asked for as 4, 2, 9, but the answer follows the store's order, 2 before 4,
    // and the unknown 9 is passed over.
    FStore->GetDeviceInputsForMBStrings(C, List({4, 2, 9}), ofStrings);
    EXPECT_EQ(KeysInOrder(ofStrings), (std::vector<int>{String2, Current2, Block21, Block23, Orphan41}));

    // The types narrow the chosen strings and don't change the order: types 1 and 5 in string 1
    // still give Block11, Ohmic11, Block13. A type that no input of the string has gives an empty
    // list.
    const struct {
        int String;
        std::vector<int> Types;
        std::vector<int> Expected;
    } types[] = {
        {-2, {1}, {Block11, Block13, Block21, Block23, Orphan41}},
        {1, {1, 5}, {Block11, Ohmic11, Block13}},
        {2, {3, 4}, {String2, Current2}},
        {2, {7}, {}},
    };
    for (const auto &test : types) {
        TDeviceInputs list;
        FStore->GetDeviceInputsForMBStringTypes(C, test.String, test.Types, list);
        EXPECT_EQ(KeysInOrder(list), test.Expected) << test.String;
    }

    // Unlike the lookups by string, this one keeps the order of the ids it is given. It reaches
    // the inputs of any controller and skips an unknown id without leaving a gap in the list.
    TDeviceInputs byId;
    FStore->GetDeviceInputsById(List({Ohmic11, 999999, OtherBlock, String1}), byId);
    EXPECT_EQ(KeysInOrder(byId), (std::vector<int>{Ohmic11, OtherBlock, String1}));
}

TEST_P(StoreOfTwoStrings, CopiesAreOfTheStoredClassAndTheCallersOwn)
{
    TDeviceInputs list;
    FStore->GetDeviceInputById(OtherBlock, list); // the list's earlier record stays
    TDeviceInput *copy = FStore->GetDeviceInputById(Current2, list);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(KeysInOrder(list), (std::vector<int>{OtherBlock, Current2}));
    // The returned pointer is the record now owned by the list, not a second copy, so a change
    // through it shows in the list.
    EXPECT_EQ(copy, list.GetItem(1));
    ExpectSameFields(*Loaded(&TDeviceInput::StaticClass(), Current2), *copy);
    EXPECT_EQ(copy->ClassName(), "TDeviceInputCurrent");
    EXPECT_EQ(copy->State(), isPersistent); // the stored row, saved again as such

    // The store must not share the record it handed out: the changed name stays in the caller's
    // copy while a new copy still has the loaded one.
    copy->SetDeviceName("Changed by the caller");
    EXPECT_EQ(Cached(*FStore, Current2)->GetDeviceName(), "Current 2");

    // Both forms answer an unknown key with null, and the form that takes a list adds nothing to
    // it, so the count stays at 2.
    EXPECT_EQ(FStore->GetDeviceInputById(999999, list), nullptr);
    EXPECT_EQ(FStore->GetDeviceInputById(999999), nullptr);
    EXPECT_EQ(list.Count(), 2);
}

TEST_P(StoreOfTwoStrings, StringsRangesDetailsAndScopeIds)
{
    TIntegerList strings = List({Earlier});
    TIntegerList ranges = List({Earlier});
    // The ranges hold two entries for each entry of strings, the lowest and the highest monoblock.
    // Strings 1 and 2 both give 1, 3. String 3 has no monoblocks and keeps the starting values
    // INT_MAX, INT_MIN, so a reader must expect a lowest above the highest. String 4 has no
    // string-level input and is left out of both lists.
    FStore->GetStringsAndMonoblockForSite(C, strings, ranges);
    EXPECT_EQ(Values(strings), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Values(ranges), (std::vector<int>{1, 3, 1, 3, INT_MAX, INT_MIN}));

    TStringDetails details;
    FStore->GetStringDetails(C, details);
    ASSERT_EQ(details.Count(), 3);
    // The count is the width of the monoblock range, not the number of inputs. String 2 has only
    // monoblocks 1 and 3, which gives 3 - 1 + 1 = 3; string 3, without monoblocks, gives 0.
    const struct {
        int String;
        const char *Name;
        int Count;
    } expected[] = {{1, "First string", 3}, {2, "Second string", 3}, {3, "Third string", 0}};
    for (int i = 0; i < 3; ++i) {
        const TStringDetail &detail = *details.GetItem(i);
        EXPECT_EQ(detail.GetMonitorId(), C);
        EXPECT_EQ(detail.GetStringNumber(), expected[i].String);
        EXPECT_EQ(detail.GetStringName(), expected[i].Name);
        EXPECT_EQ(detail.GetMonoblockCount(), expected[i].Count) << expected[i].Name;
        // The string number sits above the lower 24 bits, which hold the controller id: string 2
        // of a controller with id 5 gives 33554432 + 5 = 33554437. The two parts stay apart only
        // while the controller id is below 16777216.
        EXPECT_EQ(detail.GetStringDetailID(), (expected[i].String << 24) | C);
    }
    TStringDetails everyController;
    // Here -2 stands for every controller: three strings of the first and one of the second make
    // 4.
    FStore->GetStringDetails(-2, everyController);
    EXPECT_EQ(everyController.Count(), 4);

    int stringNumber = 0;
    int monoblockNumber = 0;
    std::string name;
    // Two inputs carry 11 and two 20: the first in list order answers.
    const struct {
        int Controller, SHID, String, Monoblock;
        std::string Name;
    } lookups[] = {
        {C, 11, 1, 1, "Block 1.1"}, {C, 20, 2, 0, "Second string"}, {C, 30, 3, 0, "Third string"},
        {D, 10, 1, 0, "Other string"}, {C, 15, -1, -1, ""}, {D, 11, -1, -1, ""},
    };
    // The output variables carry over from one round to the next, so the two misses at the end
    // also show that a miss overwrites them with -1, -1 and an empty name. Scope id 15 exists, but
    // only under the other controller.
    for (const auto &test : lookups) {
        FStore->GetShidDetails(test.Controller, test.SHID, stringNumber, monoblockNumber, name);
        EXPECT_EQ(stringNumber, test.String) << test.SHID;
        EXPECT_EQ(monoblockNumber, test.Monoblock) << test.SHID;
        EXPECT_EQ(name, test.Name) << test.SHID;
    }
}

// A controller without inputs has no index: nothing is added, no list
// changes, no id is found.
TEST_P(StoreOfTwoStrings, ControllersAndIdsUnknownToTheStoreChangeNothing)
{
    const int withoutInputs = StoreController();
    // For the calls made in every round -2 is just another unknown controller, not a wildcard.
    for (const int controller : {withoutInputs, 999999, -2}) {
        SCOPED_TRACE(controller);
        TDeviceInputs inputs;
        // The list starts with one record, so both a cleared list and an added input would show in
        // the comparison below.
        FStore->GetDeviceInputById(String1, inputs);
        TIntegerList ids = List({Earlier});
        TIntegerList strings = List({Earlier});
        TIntegerList ranges = List({Earlier});
        FStore->GetDeviceInputIDsForR3300(controller, ids);
        FStore->GetDeviceInputsForR3300(controller, inputs);
        FStore->GetDeviceInputsForMBString(controller, -2, inputs);
        FStore->GetDeviceInputsForMBStrings(controller, List({1}), inputs);
        FStore->GetDeviceInputsForMBStringTypes(controller, -2, {1, 3}, inputs);
        FStore->GetStringsAndMonoblockForSite(controller, strings, ranges);
        EXPECT_EQ(KeysInOrder(inputs), std::vector<int>{String1});
        EXPECT_EQ(Values(ids), std::vector<int>{Earlier});
        EXPECT_EQ(Values(strings), std::vector<int>{Earlier});
        EXPECT_EQ(Values(ranges), std::vector<int>{Earlier});
        // GetStringDetails does take -2 as a wildcard and would return the strings of every
        // controller, so that value is left out here.
        if (controller != -2) {
            TStringDetails details;
            FStore->GetStringDetails(controller, details);
            EXPECT_EQ(details.Count(), 0);
        }
        int stringNumber = 5;
        int monoblockNumber = 5;
        std::string name = "before";
        // This call differs from the list calls above: its outputs are reset on a miss instead of
        // being left as they were.
        FStore->GetShidDetails(controller, 10, stringNumber, monoblockNumber, name);
        EXPECT_EQ(stringNumber, -1);
        EXPECT_EQ(monoblockNumber, -1);
        EXPECT_EQ(name, "");
    }
}

// Controller 2's scope id 0 and controller 1's scope id 65536 make the
// same 32-bit key (controller << 16) + id; a controller id above 32767
// overflows it.
TEST_P(DeviceInputStore, ScopeIdsOfOneControllerNeverAnswerForAnother)
{
    // The ids are fixed because the clash depends on them. Controller 1 with scope id 65536 gives
    // 65536 + 65536 = 131072, and controller 2 with scope id 0 gives 131072 as well. Shifting
    // 40000 by 16 bits gives 2621440000, above the largest int, 2147483647.
    const int one = StoreController(false, 1);
    const int two = StoreController(false, 2);
    const int large = StoreController(false, 40000);
    AddInput(one, 1, 7, 3, "1", 65536, "One");
    AddInput(two, 2, 0, 2, "3", 0, "Two");
    AddInput(large, 3, 4, 3, "1", 65535, "Large");
    const TDeviceInputControl store(FServices);
    const struct {
        int Controller, SHID, String, Monoblock;
        std::string Name;
    } lookups[] = {
        {one, 65536, 1, 7, "One"}, {two, 0, 2, 0, "Two"},          {large, 65535, 3, 4, "Large"},
        {one, 0, -1, -1, ""},      {two, 65536, -1, -1, ""},       {large - 1, 65535 + 65536, -1, -1, ""},
    };
    // The second row of the table asks for the clashing partners, which have no input and must
    // miss. Its last entry pairs controller 39999 with scope id 131071, which makes the same sum,
    // 2621505535, as controller 40000 with 65535.
    for (const auto &test : lookups) {
        int stringNumber = 0;
        int monoblockNumber = 0;
        std::string name;
        store.GetShidDetails(test.Controller, test.SHID, stringNumber, monoblockNumber, name);
        EXPECT_EQ(stringNumber, test.String) << test.Controller << "/" << test.SHID;
        EXPECT_EQ(monoblockNumber, test.Monoblock) << test.Controller << "/" << test.SHID;
        EXPECT_EQ(name, test.Name) << test.Controller << "/" << test.SHID;
    }
}

TEST_P(DeviceInputStore, DeletedControllersAreLeftOutAndReloadTakesWhatOthersWrote)
{
    const int kept = StoreController();
    // This controller is stored as deleted. Its input is still a row of the database, but the load
    // leaves it out, so looking it up by key gives null as well.
    const int deleted = StoreController(true);
    const int first = AddInput(kept, 1, 0, 2, "3");
    const int ofDeleted = AddInput(deleted, 1, 0, 2, "3");
    TDeviceInputControl store(FServices);
    EXPECT_NE(Cached(store, first), nullptr);
    EXPECT_EQ(Cached(store, ofDeleted), nullptr);

    // Written past the loaded store, as another program would do it. The lookup misses until
    // Reload reads the table again.
    const int imported = AddInput(kept, 1, 1, 3, "1");
    EXPECT_EQ(Cached(store, imported), nullptr);
    store.Reload();
    TIntegerList ids;
    store.GetDeviceInputIDsForR3300(kept, ids);
    EXPECT_EQ(Values(ids), (std::vector<int>{first, imported}));
}

TEST_P(DeviceInputStore, AReloadThatFailsKeepsTheDataOfTheLastGoodLoad)
{
    const int controller = StoreController();
    const int first = AddInput(controller, 1, 0, 2, "3", 10, "String");
    const int block = AddInput(controller, 1, 1, 3, "1", 11, "Block");
    TDeviceInputControl store(FServices);
    // Added after the load so that the old and the new data can be told apart: its absence shows
    // that the failed reload replaced nothing, and its presence at the end that the last one did.
    const int later = AddInput(controller, 1, 2, 3, "1", 12, "Later");

    // Points the connection at a file that does not exist, so the reload fails before it can read
    // any row.
    FServices.Database().Init(FDatabase.Database().FilePath().string() + ".missing", "SYSDBA", "x");
    EXPECT_EQ(ErrorOf([&] { store.Reload(); }), "EDatabaseError: The direct-SQL connection is not open");

    TDeviceInputs inputs;
    store.GetDeviceInputsForR3300(controller, inputs);
    EXPECT_EQ(KeysInOrder(inputs), (std::vector<int>{first, block}));
    TIntegerList strings;
    TIntegerList ranges;
    store.GetStringsAndMonoblockForSite(controller, strings, ranges);
    // One monoblock gives the same lowest and highest number. Had the later input at monoblock 2
    // come in, the range would be 1, 2.
    EXPECT_EQ(Values(ranges), (std::vector<int>{1, 1}));
    int stringNumber = 0;
    int monoblockNumber = 0;
    std::string name;
    store.GetShidDetails(controller, 11, stringNumber, monoblockNumber, name);
    EXPECT_EQ(name, "Block");

    // The next reload connects afresh.
    const TFbConnectionParams &params = FDatabase.Database().Params();
    FServices.Database().Init(DirectPath(), params.User, params.Password);
    store.Reload();
    // The same store object recovers with a plain reload; it need not be made anew after a
    // failure.
    TIntegerList ids;
    store.GetDeviceInputIDsForR3300(controller, ids);
    EXPECT_EQ(Values(ids), (std::vector<int>{first, block, later}));
}

TEST_P(DeviceInputStore, TheServicesStoreIsMadeByItsFirstSuccessfulLoad)
{
    const int controller = StoreController();
    const int input = AddInput(controller, 1, 0, 2, "3");
    FServices.Database().Init(FDatabase.Database().FilePath().string() + ".missing", "SYSDBA", "x");
    // A first load that fails must not leave a store behind in the services, or the later call
    // would return one without data. The call after the connection is restored loads again and
    // succeeds.
    EXPECT_EQ(ErrorOf([this] { FServices.DeviceInputs(); }), "EDatabaseError: The direct-SQL connection is not open");

    const TFbConnectionParams &params = FDatabase.Database().Params();
    FServices.Database().Init(DirectPath(), params.User, params.Password);
    TDeviceInputControl &store = FServices.DeviceInputs();
    // Once loaded, the services keep handing out the same object, so references to it stay good
    // between calls.
    EXPECT_EQ(&FServices.DeviceInputs(), &store);
    EXPECT_NE(Cached(store, input), nullptr);
}

TEST_P(StoreOfTwoStrings, SavingInputsEqualToTheCachedOnesWritesNothing)
{
    TDeviceInputs copies;
    FStore->GetDeviceInputsForR3300(C, copies);
    // A save of a held row would fail at once.
    TRowLock lock(&TDeviceInput::StaticClass(), Block11);
    // The lock makes a write to Block11 fail, so returning without an error shows that its
    // unchanged copy was compared with the cached one and skipped.
    FStore->SaveDeviceInputs(FOODB, copies);

    // The counterpart: with one field changed the same save does try to write the locked row and
    // fails, which proves that the lock is effective.
    static_cast<TDeviceInput *>(copies.GetItem(1))->SetVersion(5); // Block11
    EXPECT_NE(ErrorOf([&] { FStore->SaveDeviceInputs(FOODB, copies); }), "no error");
}

TEST_P(StoreOfTwoStrings, ASaveThatFailsLeavesTheStoreAsItWas)
{
    TDeviceInputs copies;
    FStore->GetDeviceInputsById(List({String1, Block11, Block13}), copies);
    // Each copy gets a new version, name and string, so a store that took over part of the failed
    // save would show it in the cached fields or in the string index.
    for (TDeviceInput *input : copies.Records()) {
        input->SetVersion(9);
        input->SetDeviceName("Saved");
        input->SetMBStringNum(6); // would move the string's monoblocks
    }
    TDeviceInputs single;
    FStore->GetDeviceInputById(Block23, single);
    single.GetItem(0)->SetFieldByName("Version", TVariant(9));

    {
        TRowLock lock(&TDeviceInput::StaticClass(), Block13); // the last of the three
        // With only the last record locked, the save may already have written the other two when
        // it fails. All three must then be back at their old values, in the database as well as in
        // the store.
        EXPECT_NE(ErrorOf([&] { FStore->SaveDeviceInputs(FOODB, copies); }), "no error");
        TRowLock another(&TDeviceInput::StaticClass(), Block23);
        EXPECT_NE(ErrorOf([&] { FStore->SaveDeviceInput(FOODB, *single.GetItem(0), true); }), "no error");
    }
    // The database and the store are checked side by side, because a rollback that reached only
    // one of them would leave the two apart.
    for (const int key : {String1, Block11, Block13, Block23}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(Loaded(&TDeviceInput::StaticClass(), key)->GetFieldByName("Version").AsInteger(), 0);
        EXPECT_EQ(Cached(*FStore, key)->GetVersion(), 0);
    }
    TDeviceInputs ofString;
    FStore->GetDeviceInputsForMBString(C, 1, ofString);
    EXPECT_EQ(KeysInOrder(ofString), (std::vector<int>{String1, Block11, Ohmic11, Block13}));
    TIntegerList strings;
    TIntegerList ranges;
    FStore->GetStringsAndMonoblockForSite(C, strings, ranges);
    EXPECT_EQ(Values(strings), (std::vector<int>{1, 2, 3}));

    // Once the rows are free the same saves go through.
    FStore->SaveDeviceInputs(FOODB, copies);
    FStore->SaveDeviceInput(FOODB, *single.GetItem(0), true);
    for (const int key : {String1, Block11, Block13, Block23})
        EXPECT_EQ(Cached(*FStore, key)->GetVersion(), 9) << key;
    FStore->GetStringsAndMonoblockForSite(C, strings, ranges);
    // String1, Block11 and Block13 are now in string 6. Ohmic11 is left alone in string 1, which
    // has lost its string-level input and so drops out of the list, as string 4 does.
    EXPECT_EQ(Values(strings), (std::vector<int>{2, 3, 6}));
}

// Without a rebuild a cached input's new values show at once, but the
// per-controller indexes wait for the next save that rebuilds.
TEST_P(StoreOfTwoStrings, ASaveWithoutRebuildLeavesTheIndexesForTheNextRebuild)
{
    // The version shows whether the record itself is fresh, and the monoblock number whether the
    // index is: 9 would move the input to the end of its string and widen the range.
    auto block = Cached(*FStore, Block11);
    block->SetVersion(3);
    block->SetMBNum(9);
    FStore->SaveDeviceInput(FOODB, *block, false);

    auto added = TDeviceInputCurrent::Create();
    added->SetR3300ID(C);
    added->SetMBStringNum(1);
    added->SetMBNum(0);
    added->SetDeviceLevel(2);
    added->SetDeviceType("4");
    added->SetScopeHierarchyId(77);
    added->SetDischargeThreshold(-2.5);
    added->EndUpdate();
    FStore->SaveDeviceInput(FOODB, *added, false);
    // The save assigns the new record its key, so it can only be read from here on.
    const int newKey = added->GetPrimaryKey();
    ASSERT_GT(newKey, 0);

    // Run twice, after the saves without a rebuild and again after a save that changed nothing.
    // The new input is found by key but is in no list, range or scope id lookup.
    const auto expectStale = [&] {
        const auto copy = Cached(*FStore, newKey);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->ClassName(), "TDeviceInputCurrent");
        EXPECT_EQ(static_cast<TDeviceInputCurrent &>(*copy).GetDischargeThreshold(), -2.5);
        TDeviceInputs ofString;
        FStore->GetDeviceInputsForMBString(C, 1, ofString);
        EXPECT_EQ(KeysInOrder(ofString), (std::vector<int>{String1, Block11, Ohmic11, Block13}));
        // Block11 still stands at its old place in the list, yet the record there already has the
        // new version: the order comes from the index, the values from the cached input.
        EXPECT_EQ(static_cast<TDeviceInput *>(ofString.GetItem(1))->GetVersion(), 3);
        TIntegerList strings;
        TIntegerList ranges;
        FStore->GetStringsAndMonoblockForSite(C, strings, ranges);
        EXPECT_EQ(Values(ranges), (std::vector<int>{1, 3, 1, 3, INT_MAX, INT_MIN}));
        int stringNumber = 0;
        int monoblockNumber = 0;
        std::string name;
        FStore->GetShidDetails(C, 77, stringNumber, monoblockNumber, name);
        EXPECT_EQ(stringNumber, -1);
    };
    expectStale();
    // Inputs equal to the cached ones cause no rebuild either.
    TDeviceInputs unchanged;
    FStore->GetDeviceInputsForR3300(D, unchanged);
    FStore->SaveDeviceInputs(FOODB, unchanged);
    expectStale();

    // A save that rebuilds, of another controller's input, brings them up to date.
    auto other = Cached(*FStore, OtherBlock);
    other->SetVersion(1);
    // The rebuild covers all controllers, not only the one whose input is saved, so the earlier
    // changes to the first controller appear too.
    FStore->SaveDeviceInput(FOODB, *other, true);
    TDeviceInputs ofString;
    FStore->GetDeviceInputsForMBString(C, 1, ofString);
    // The new input has monoblock 0 and joins String1 at the front, while Block11 moves from 1 to
    // 9 and so to the end.
    EXPECT_EQ(KeysInOrder(ofString), (std::vector<int>{String1, newKey, Ohmic11, Block13, Block11}));
    TIntegerList strings;
    TIntegerList ranges;
    FStore->GetStringsAndMonoblockForSite(C, strings, ranges);
    // String 1 now runs from 1 to 9: Ohmic11 still holds monoblock 1 after Block11 has left it.
    EXPECT_EQ(Values(ranges), (std::vector<int>{1, 9, 1, 3, INT_MAX, INT_MIN}));
    int stringNumber = 0;
    int monoblockNumber = 0;
    std::string name;
    FStore->GetShidDetails(C, 77, stringNumber, monoblockNumber, name);
    EXPECT_EQ(stringNumber, 1);
}

TEST_P(StoreOfTwoStrings, SavedInputsMoveBetweenControllersAndNewOnesJoinTheirIndex)
{
    TDeviceInputs moved;
    FStore->GetDeviceInputsForR3300(D, moved);
    for (TDeviceInput *input : moved.Records())
        input->SetR3300ID(C);
    // One list carries both changed records and a new one, so a single save has to update rows and
    // insert one. The class given here must survive into the store, which is checked below.
    TDeviceInput *added = moved.Add(&TDeviceInputCurrent::StaticClass());
    added->SetR3300ID(D);
    added->SetMBStringNum(8);
    added->SetDeviceLevel(2);
    added->SetDeviceType("4");
    added->EndUpdate();
    FStore->SaveDeviceInputs(FOODB, moved);
    const int newKey = added->GetPrimaryKey();

    TIntegerList ids;
    FStore->GetDeviceInputIDsForR3300(D, ids);
    EXPECT_EQ(Values(ids), std::vector<int>{newKey});
    TDeviceInputs ofC;
    FStore->GetDeviceInputsForMBString(C, 1, ofC);
    // The moved inputs are sorted in among the others: OtherString shares monoblock 0 with String1
    // and comes after it, and OtherBlock with monoblock 5 comes last.
    EXPECT_EQ(KeysInOrder(ofC), (std::vector<int>{String1, OtherString, Block11, Ohmic11, Block13, OtherBlock}));
    EXPECT_EQ(Cached(*FStore, newKey)->ClassName(), "TDeviceInputCurrent");

    // The last input of a controller gone: the controller has no index left.
    added->SetR3300ID(C);
    FStore->SaveDeviceInputs(FOODB, moved);
    // The list is filled in advance because an unknown controller leaves it alone, whereas an
    // index that was still there but empty would clear it.
    ids = List({Earlier});
    FStore->GetDeviceInputIDsForR3300(D, ids);
    EXPECT_EQ(Values(ids), std::vector<int>{Earlier});
}

// A save inside the caller's transaction is taken over when that transaction
// commits, not when the save's own level closes, and not at all when the
// caller rolls back.
TEST_P(StoreOfTwoStrings, SavesInsideACallersTransactionWaitForItsCommit)
{
    const auto version = [&](int key) { return Cached(*FStore, key)->GetVersion(); };
    const auto storedVersion = [&](int key) {
        return Loaded(&TDeviceInput::StaticClass(), key)->GetFieldByName("Version").AsInteger();
    };
    // Asks from a second thread, since the store could show a waiting save to the thread that made
    // it and hide it from others. The join makes the answer complete before it is returned.
    const auto seenByAnotherThread = [&](int key) {
        int seen = -1;
        std::thread([&] { seen = version(key); }).join();
        return seen;
    };
    auto moved = Cached(*FStore, Block11);
    moved->SetVersion(4);
    moved->SetMBNum(9);
    TDeviceInputs list;
    FStore->GetDeviceInputById(Block13, list);
    list.GetItem(0)->SetVersion(4);

    // The exception leaves the block while the outer transaction is open, which rolls it back.
    // Both saves had returned without an error by then, so the store must drop what it was holding
    // for the commit.
    EXPECT_EQ(ErrorOf([&] {
                  TOODBTransaction outer(FOODB);
                  FStore->SaveDeviceInput(FOODB, *moved, true);
                  FStore->SaveDeviceInputs(FOODB, list);
                  EXPECT_EQ(version(Block11), 0);
                  throw Exception("rolled back");
              }),
              "Exception: rolled back");
    for (const int key : {Block11, Block13}) {
        EXPECT_EQ(version(key), 0) << key;
        EXPECT_EQ(storedVersion(key), 0) << key;
    }

    {
        // The same two saves again, but this block ends normally and so commits. The copies still
        // differ from the cached inputs because the first attempt changed nothing in the store.
        TOODBTransaction outer(FOODB);
        FStore->SaveDeviceInput(FOODB, *moved, true);
        FStore->SaveDeviceInputs(FOODB, list);
        // A level of the caller's own closes: still not final.
        { TOODBTransaction inner(FOODB); }
        EXPECT_EQ(version(Block11), 0);
        EXPECT_EQ(seenByAnotherThread(Block13), 0);
    }
    EXPECT_EQ(version(Block11), 4);
    EXPECT_EQ(version(Block13), 4);
    TIntegerList strings;
    TIntegerList ranges;
    FStore->GetStringsAndMonoblockForSite(C, strings, ranges);
    // Only now is the index rebuilt with Block11 at monoblock 9; Ohmic11 keeps the lower end of
    // string 1 at 1.
    EXPECT_EQ(Values(ranges), (std::vector<int>{1, 9, 1, 3, INT_MAX, INT_MIN}));
}

// What another thread saves and commits while a save waits for its commit is
// kept when that commit comes; what a caught failing save did is not taken
// over, while the rest of the caller's transaction is.
TEST_P(StoreOfTwoStrings, AWaitingSaveKeepsWhatOthersSavedMeanwhile)
{
    auto first = Cached(*FStore, Block11);
    first->SetVersion(1);
    TDeviceInputs failing;
    FStore->GetDeviceInputsById(List({String1, Block23}), failing);
    for (TDeviceInput *input : failing.Records())
        input->SetVersion(2);
    {
        TOODBTransaction outer(FOODB);
        FStore->SaveDeviceInput(FOODB, *first, true);
        {
            // Block23 is locked and String1 is not, so the nested save fails with part of its work
            // possibly done. ErrorOf catches the error, which keeps the outer transaction alive.
            TRowLock lock(&TDeviceInput::StaticClass(), Block23);
            EXPECT_NE(ErrorOf([&] { FStore->SaveDeviceInputs(FOODB, failing); }), "no error");
        }
        // A database object of its own gives the thread its own transaction, which commits while
        // the outer one is still open. The join fixes the order: this save is complete before the
        // outer commit.
        std::thread([&] {
            TVeltoServerOODB other;
            auto block = Cached(*FStore, OtherBlock);
            block->SetVersion(3);
            FStore->SaveDeviceInput(other, *block, true);
        }).join();
        EXPECT_EQ(Cached(*FStore, OtherBlock)->GetVersion(), 3);
        EXPECT_EQ(Cached(*FStore, Block11)->GetVersion(), 0);
    }
    // The commit has to merge its own input into the store's present data. Putting back a state
    // prepared at the time of the save would return OtherBlock from version 3 to 0.
    EXPECT_EQ(Cached(*FStore, Block11)->GetVersion(), 1);
    EXPECT_EQ(Cached(*FStore, OtherBlock)->GetVersion(), 3);
    // The failed save is undone at its own level: neither of its inputs reaches the database or
    // the store, although the transaction around it commits.
    for (const int key : {String1, Block23}) {
        EXPECT_EQ(Cached(*FStore, key)->GetVersion(), 0) << key;
        EXPECT_EQ(Loaded(&TDeviceInput::StaticClass(), key)->GetFieldByName("Version").AsInteger(), 0) << key;
    }
}

TEST(DeviceInputHasChanged, AnyFieldOrTheClassOrAMissingRecord)
{
    // Two records with different sample values. The second serves as the source of differing field
    // values in the loop at the end.
    auto cached = TDeviceInputCurrent::Create();
    FillWithSampleValues(*cached, 1);
    cached->SetDeviceInputID(5);
    cached->EndUpdate();
    auto other = TDeviceInputCurrent::Create();
    FillWithSampleValues(*other, 2);
    other->SetDeviceInputID(6);
    other->EndUpdate();

    // A missing record counts as changed on either side, and even when both are missing, so a
    // caller never takes null for an unchanged input.
    EXPECT_TRUE(TDeviceInputControl::DeviceInputHasChanged(nullptr, nullptr));
    EXPECT_TRUE(TDeviceInputControl::DeviceInputHasChanged(cached.get(), nullptr));
    EXPECT_TRUE(TDeviceInputControl::DeviceInputHasChanged(nullptr, cached.get()));
    auto sameValues = TDeviceInputCurrent::Create();
    sameValues->Assign(*cached);
    sameValues->EndUpdate();
    EXPECT_FALSE(TDeviceInputControl::DeviceInputHasChanged(sameValues.get(), cached.get()));

    // A record of the base class with all of the shared fields equal. Only the class differs, and
    // that alone has to count as a change.
    auto plain = TDeviceInput::Create();
    for (const TItemField &field : TDeviceInput::StaticClass().Fields())
        field.Set(*plain, field.Get(*cached));
    plain->EndUpdate();
    EXPECT_TRUE(TDeviceInputControl::DeviceInputHasChanged(plain.get(), cached.get()));

    // Each round first restores all fields and then changes just one, so a field left out of the
    // comparison is reported by name. This needs the two samples to differ in every field.
    for (const TItemField &field : TDeviceInputCurrent::StaticClass().Fields()) {
        sameValues->Assign(*cached);
        field.Set(*sameValues, field.Get(*other));
        EXPECT_TRUE(TDeviceInputControl::DeviceInputHasChanged(sameValues.get(), cached.get())) << field.Name;
    }
}

// Readers on several threads check, in every answer, that it comes from one
// generation of the writer's saves: every input of one version, every
// string's monoblocks shifted alike, every string named alike.
TEST_P(DeviceInputStore, ReadersSeeTheStateBeforeOrAfterASaveNeverAMixture)
{
    constexpr int Strings = 3;
    constexpr int Blocks = 4;
    constexpr int Generations = 25;
    // In generation g every input has version g and the name G followed by g, and monoblock b has
    // the number g * 10 + b. Generation 3 thus has monoblocks 31 to 34 in each string; with four
    // blocks the ranges of two generations never overlap.
    const int controller = StoreController();
    for (int s = 1; s <= Strings; ++s) {
        AddInput(controller, s, 0, 2, "3", s * 100, "G0");
        for (int b = 1; b <= Blocks; ++b)
            AddInput(controller, s, b, 3, "1", s * 100 + b, "G0");
    }
    TDeviceInputControl store(FServices);

    // The readers only count what they find, and the main thread checks the totals after they have
    // ended.
    std::atomic<bool> done{false};
    std::atomic<int> mixtures{0};
    std::atomic<int> changesSeen{0};
    std::vector<std::jthread> readers;
    for (int r = 0; r < 4; ++r)
        readers.emplace_back([&, r] {
            int lastVersion = 0;
            while (!done) {
                TDeviceInputs inputs;
                store.GetDeviceInputsForR3300(controller, inputs);
                const int version = static_cast<TDeviceInput *>(inputs.GetItem(0))->GetVersion();
                std::set<int> versions;
                for (const TDeviceInput *input : inputs.Records()) {
                    versions.insert(input->GetVersion());
                    // The monoblock numbers must match the version read in the same answer:
                    // version 3 allows 31 to 34, and 24 or 41 would come from another generation.
                    if (input->GetDeviceLevel() == 3 &&
                        (input->GetMBNum() <= version * 10 || input->GetMBNum() > version * 10 + Blocks))
                        ++mixtures;
                }
                // Three strings with one string-level input and four monoblocks each make 15
                // inputs, which must all have the same version.
                if (inputs.Count() != Strings * (Blocks + 1) || versions.size() != 1)
                    ++mixtures;
                if (version != lastVersion)
                    ++changesSeen;
                lastVersion = version;

                TIntegerList strings;
                TIntegerList ranges;
                store.GetStringsAndMonoblockForSite(controller, strings, ranges);
                // Each answer is compared only within itself, because a save may finish between
                // two calls. Here every pair must equal the first string's, for example 31 and 34.
                for (int i = 0; i < ranges.Count(); i += 2)
                    if (ranges.Get(i) != ranges.Get(0) || ranges.Get(i + 1) != ranges.Get(0) + Blocks - 1)
                        ++mixtures;

                TStringDetails details;
                store.GetStringDetails(controller, details);
                for (const TStringDetail *detail : details.Records())
                    if (detail->GetStringName() != details.GetItem(0)->GetStringName() ||
                        detail->GetMonoblockCount() != Blocks)
                        ++mixtures;

                int stringNumber = 0;
                int monoblockNumber = 0;
                std::string name;
                // The readers ask for scope ids 101, 201, 301 and again 101, the first monoblock
                // of a string. These ids stay the same in all generations while the monoblock
                // number moves.
                store.GetShidDetails(controller, 100 * (r % Strings + 1) + 1, stringNumber, monoblockNumber, name);
                // Number and name must be of one generation: 71 ends in 1 and 71 / 10 = 7 requires
                // the name G7. Before the first save it is 1 and G0.
                if (monoblockNumber % 10 != 1 || name != "G" + std::to_string(monoblockNumber / 10))
                    ++mixtures;
            }
        });

    TVeltoServerOODB oodb;
    for (int g = 1; g <= Generations; ++g) {
        TDeviceInputs inputs;
        store.GetDeviceInputsForR3300(controller, inputs);
        for (TDeviceInput *input : inputs.Records()) {
            input->SetVersion(g);
            input->SetDeviceName("G" + std::to_string(g));
            if (input->GetDeviceLevel() == 3)
                input->SetMBNum(g * 10 + input->GetScopeHierarchyId() % 100);
        }
        store.SaveDeviceInputs(oodb, inputs);
    }
    // Has to be set before the readers are cleared: destroying a jthread waits for its end, and
    // the loops run until they see this flag. After the clear the counters no longer change.
    done = true;
    readers.clear();
    EXPECT_EQ(mixtures, 0);
    EXPECT_GT(changesSeen, 4); // the readers did overlap the saves
}

namespace {

// What readers of the store see of the controllers and keys, as one text:
// each controller's inputs in list order with every field, its ids,
// strings, ranges, string details and scope ids, and each input by key.
std::string Contents(const TDeviceInputControl &store, const std::vector<int> &controllers,
                     const std::vector<int> &keys)
{
    std::string text;
    const auto add = [&](const TDeviceInput &input) {
        text += input.ClassName();
        for (const TItemField &field : input.ItemClass()->Fields())
            text += " " + field.Name + "=" + field.Get(input).AsString();
        text += "\n";
    };
    for (const int controller : controllers) {
        text += "controller " + std::to_string(controller) + "\n";
        TDeviceInputs inputs;
        store.GetDeviceInputsForR3300(controller, inputs);
        for (const TDeviceInput *input : inputs.Records())
            add(*input);
        TIntegerList ids;
        TIntegerList strings;
        TIntegerList ranges;
        store.GetDeviceInputIDsForR3300(controller, ids);
        store.GetStringsAndMonoblockForSite(controller, strings, ranges);
        for (const auto &[name, list] : {std::pair{"ids", &ids}, {"strings", &strings}, {"ranges", &ranges}}) {
            text += name;
            for (const int value : Values(*list))
                text += " " + std::to_string(value);
            text += "\n";
        }
        TStringDetails details;
        store.GetStringDetails(controller, details);
        for (const TStringDetail *detail : details.Records())
            text += "detail " + std::to_string(detail->GetStringDetailID()) + " " + detail->GetStringName() + " " +
                    std::to_string(detail->GetMonoblockCount()) + "\n";
        // Covers the range in which the scope ids of the reload test lie. A string number of -1
        // marks an id without an input, which adds no line.
        for (int shid = 0; shid <= 100; ++shid) {
            int stringNumber = 0;
            int monoblockNumber = 0;
            std::string name;
            store.GetShidDetails(controller, shid, stringNumber, monoblockNumber, name);
            if (stringNumber != -1)
                text += "shid " + std::to_string(shid) + " " + std::to_string(stringNumber) + "." +
                        std::to_string(monoblockNumber) + " " + name + "\n";
        }
    }
    // The lookup by key is written out separately because it also reaches an input that no index
    // lists. A deleted input must give none in both stores.
    for (const int key : keys) {
        text += "key " + std::to_string(key) + ": ";
        if (const auto input = store.GetDeviceInputById(key))
            add(*input);
        else
            text += "none\n";
    }
    return text;
}

} // namespace

// After the inputs of one controller were written past the store, reading
// them again leaves the store as a full load finds the database: inputs
// added, changed, deleted and moved in from another controller, one case
// after the other, with the other controller's index left stale by an
// earlier save rebuilt as well.
TEST_P(StoreOfTwoStrings, ReloadingOneControllerGivesWhatAFullLoadGives)
{
    // Takes its copy from the store but saves it directly through the database object, so the
    // store learns nothing of the change. The transaction commits when the function returns.
    const auto saved = [&](int key, const std::function<void(TDeviceInput &)> &change) {
        auto input = Cached(*FStore, key);
        change(*input);
        TOODBTransaction transaction(FOODB);
        FOODB.SaveDeviceInput(*input);
    };
    const auto deleted = [&](int key) {
        auto input = Cached(*FStore, key);
        TOODBTransaction transaction(FOODB);
        FOODB.DeleteDeviceInput(*input);
    };
    // Keeps the keys made by the first case, so that the later rounds look those inputs up as
    // well.
    std::vector<int> added;
    const struct {
        const char *Name;
        std::function<void()> WritePastTheStore;
    } cases[] = {
        {"added", [&] {
             added.push_back(AddInput(C, 3, 1, 3, "1", 31, "Block 3.1"));
             added.push_back(AddInput(C, 5, 0, 2, "3", 50, "Fifth string"));
         }},
        {"changed", [&] {
             saved(Block11, [](TDeviceInput &input) {
                 input.SetMBNum(9);
                 input.SetScopeHierarchyId(19);
                 input.SetDeviceName("Block 1.9");
             });
             saved(String1, [](TDeviceInput &input) { input.SetDeviceName("String one"); });
         }},
        {"deleted", [&] {
             deleted(String2);
             deleted(Block21);
         }},
        {"moved in", [&] { saved(OtherBlock, [&](TDeviceInput &input) { input.SetR3300ID(C); }); }},
        {"all deleted", [&] {
             TDeviceInputs inputs;
             FStore->GetDeviceInputsForR3300(C, inputs);
             for (const TDeviceInput *input : inputs.Records())
                 deleted(input->GetDeviceInputID());
         }},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.Name);
        // A new store for each case, because the cases build on one another in the same database
        // and each must start from what the previous one left.
        FStore = std::make_unique<TDeviceInputControl>(FServices);
        // The other controller's index waits for a rebuild.
        auto other = Cached(*FStore, OtherString);
        other->SetMBStringNum(6);
        FStore->SaveDeviceInput(FOODB, *other, false);

        test.WritePastTheStore();
        // Only now may the store take over what was written past it; the comparison is with a
        // second store loaded afterwards from the same rows.
        FStore->ReloadR3300(C);

        // All the original keys are asked for in every round, including those deleted by an
        // earlier case, so an input that the reload failed to drop would show.
        std::vector<int> keys{Block23, String2,  Block13,     Current2,  Block11,    Ohmic11,
                              String1, Block21,  String3,     Orphan41,  OtherString, OtherBlock};
        keys.insert(keys.end(), added.begin(), added.end());
        const TDeviceInputControl full(FServices);
        EXPECT_EQ(Contents(*FStore, {C, D}, keys), Contents(full, {C, D}, keys));
    }
}

VELTO_ON_BOTH_ROADS(DeviceInputStore);
// Parameterised tests run only for a fixture that is instantiated, and the line for the base
// fixture does not cover the derived one.
VELTO_ON_BOTH_ROADS(StoreOfTwoStrings);
