/*
 * Runs the object database's queries for device inputs, their join records and monoblock string
 * groups against records stored by each test. Most tests store a few records that differ in just
 * one property, such as controller, string or kind, so that a query which ignores one of its
 * conditions returns a key too many. The queries run inside InTransaction, and keys are mostly
 * compared as sets, which leaves their order open. The join and group tests save in one
 * transaction and read back in a second one. How a missing record is reported differs between the
 * queries: null, -1, 0 or an untouched list.
 */
#include "server/engine/tests/QueryDatabase.h"

#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/topology/uMonoblockAssetLocationJoin.h"
#include "model/topology/uMonoblockLocationDeviceInputJoin.h"
#include "model/topology/uMonoblockStringDeviceInputJoin.h"
#include "model/topology/uMonoblockStringGroup.h"
#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"
#include "model/topology/uR3300DeviceInputJoin.h"
#include "testing/uTestSupport.h"

#include <functional>

using namespace model;
using namespace server;

namespace {

// Adds short helpers for storing one input and for writing key lists inside the test tables.
class DeviceInputQueries : public QueryDatabase {
protected:
    // Kind and device type are separate arguments, so a test can store a current input that
    // carries the type code of a string voltage. The type is stored as text, "1", while the
    // queries take it as the number 1. Returns the key of the new record.
    template <typename TKind = TDeviceInputMonoblockVoltage>
    int AddInput(int r3300Id, int stringNumber, int monoblockNumber, const std::string &deviceType)
    {
        return Stored<TKind>([&](TKind &input) {
            input.SetR3300ID(r3300Id);
            input.SetMBStringNum(stringNumber);
            input.SetMBNum(monoblockNumber);
            input.SetDeviceType(deviceType);
        });
    }

    // Lets a table row hold its list of strings in place, since the list is filled by Add calls.
    static TIntegerList List(std::initializer_list<int> values)
    {
        TIntegerList list;
        for (int value : values)
            list.Add(value);
        return list;
    }
};

constexpr int Earlier = -7; // a key the caller's list held before the query

} // namespace

TEST_F(DeviceInputQueries, InputsOfAControllerAndOfSomeOfItsStrings)
{
    // Controller 1 has two blocks on string 1, one on string 2 and a string input on string 3.
    // Controller 2 repeats string 1 block 1, so a query that drops the controller would also
    // return e.
    const int a = AddInput(1, 1, 1, "1");
    const int b = AddInput(1, 1, 2, "1");
    const int c = AddInput(1, 2, 1, "1");
    const int d = AddInput<TDeviceInputStringVoltage>(1, 3, 0, "3");
    const int e = AddInput(2, 1, 1, "1");
    InTransaction([&](TVeltoServerOODB &oodb) {
        // The id -2 selects the inputs of all controllers, whereas 9 is an ordinary id that has
        // none.
        const struct {
            int R3300ID;
            std::set<int> Expected;
        } controllers[] = {{1, {a, b, c, d}}, {2, {e}}, {-2, {a, b, c, d, e}}, {9, {}}};
        for (const auto &test : controllers) {
            TIntegerList keys = List({Earlier});
            oodb.GetDeviceInputIDsForR3300(test.R3300ID, keys);
            // The query appends: what the caller's list held before stays in front, and the new
            // keys follow.
            EXPECT_EQ(keys.Get(0), Earlier) << test.R3300ID;
            std::set<int> expected = test.Expected;
            expected.insert(Earlier);
            EXPECT_EQ(Keys(keys), expected) << test.R3300ID;
        }

        // The controller's condition holds for every string of the set, not
        // only the last one.
        const struct {
            // With strings {1, 3}, a controller condition tied only to string 3 would let in e,
            // which is on string 1 of controller 2. The last row asks for strings that only
            // controller 1 has and must find nothing.
            int R3300ID;
            TIntegerList Strings;
            std::set<int> Expected;
        } strings[] = {
            {1, List({1}), {a, b}},           {1, List({1, 3}), {a, b, d}}, {1, List({3, 2, 1}), {a, b, c, d}},
            {2, List({1}), {e}},              {2, List({2, 3}), {}},
        };
        for (const auto &test : strings) {
            TIntegerList keys = List({Earlier});
            oodb.GetDeviceInputIDsForStrings(test.R3300ID, test.Strings, keys);
            EXPECT_EQ(keys.Get(0), Earlier) << test.Strings.GetCommaDelimited();
            std::set<int> expected = test.Expected;
            expected.insert(Earlier);
            EXPECT_EQ(Keys(keys), expected) << test.R3300ID << ": " << test.Strings.GetCommaDelimited();
        }

        // More numbers than one statement takes: those at the end count too.
        TIntegerList many;
        // None of these 1500 numbers has an input. The strings that do have one, 1 and 3, are
        // added last, so a, b and d appear only if the whole list is worked through.
        for (int number = 1000; number < 2500; ++number)
            many.Add(number);
        many.Add(1);
        many.Add(3);
        TIntegerList keys;
        oodb.GetDeviceInputIDsForStrings(1, many, keys);
        EXPECT_EQ(Keys(keys), (std::set<int>{a, b, d}));

        // An empty set of strings raises an error and does not count as "no inputs", so callers
        // need at least one number.
        EXPECT_EQ(ErrorOf([&] { oodb.GetDeviceInputIDsForStrings(1, TIntegerList(), keys); }),
                  "EListError: List index out of bounds (0)");
    });
}

TEST_F(DeviceInputQueries, SingleInputsByPositionTypeOrKey)
{
    // The twins share controller, string, monoblock and type, which makes their position
    // ambiguous. The impedance input shares the first block's position and differs in type only.
    // The two inputs whose keys are not kept differ from the first block in string or in
    // controller.
    const int block = AddInput(1, 1, 1, "1");
    const int twin1 = AddInput(1, 1, 2, "1");
    const int twin2 = AddInput(1, 1, 2, "1");
    const int ohmic = AddInput<TDeviceInputImpedance>(1, 1, 1, "5");
    AddInput(1, 2, 1, "1");
    AddInput(2, 1, 1, "1");
    InTransaction([&](TVeltoServerOODB &oodb) {
        // A result of -1 covers both no match and more than one, so a caller cannot tell the two
        // apart. Position 1/1/1 gives two different keys depending on the device type.
        const struct {
            int R3300ID, String, Monoblock, DeviceType, Expected;
        } positions[] = {
            {1, 1, 1, 1, block}, {1, 1, 1, 5, ohmic}, {1, 1, 2, 1, -1}, // two inputs match
            {1, 1, 3, 1, -1},    {3, 1, 1, 1, -1},
        };
        for (const auto &test : positions)
            EXPECT_EQ(oodb.GetDeviceInputId(test.R3300ID, test.String, test.Monoblock, test.DeviceType), test.Expected)
                << test.R3300ID << "/" << test.String << "/" << test.Monoblock << " type " << test.DeviceType;

        // Takes controller, string and device type but no monoblock number. Unlike the lookup
        // above it returns all matches, both twins included.
        TDeviceInputs blocks;
        oodb.GetMBDevicesForMBString(1, 1, 1, blocks);
        EXPECT_EQ(Keys(blocks), (std::set<int>{block, twin1, twin2}));
        TDeviceInputs ohmics;
        oodb.GetMBDevicesForMBString(1, 1, 5, ohmics);
        ASSERT_EQ(ohmics.Count(), 1);
        EXPECT_NE(dynamic_cast<TDeviceInputImpedance *>(ohmics.GetItem(0)), nullptr) << "loaded as its kind";

        // The temporary that owns the loaded input lives until the end of this statement, so the
        // cast pointer is good for the comparison and must not be kept.
        EXPECT_NE(dynamic_cast<TDeviceInputImpedance *>(oodb.GetDeviceInputByID(ohmic).get()), nullptr);
        EXPECT_EQ(oodb.GetDeviceInputByID(4711), nullptr);
        TDeviceInputs list;
        // This overload puts the input into the caller's list and returns a plain pointer. For an
        // unknown key it returns null and adds nothing.
        EXPECT_EQ(oodb.GetDeviceInputByID(4711, list), nullptr);
        EXPECT_EQ(list.Count(), 0);
        TDeviceInput *loaded = oodb.GetDeviceInputByID(block, list);
        ASSERT_NE(loaded, nullptr);
        // The pointer is the list's own element, so it must not be used once the list is gone.
        EXPECT_EQ(list.GetItem(0), loaded);

        // Later queries in the same transaction already see the deletion, both by key and by
        // position. The impedance input at that position does not stand in for the block, since
        // its type differs.
        oodb.DeleteDeviceInput(*loaded);
        EXPECT_EQ(oodb.GetDeviceInputByID(block), nullptr);
        EXPECT_EQ(oodb.GetDeviceInputId(1, 1, 1, 1), -1);
    });
}

// The report programs' queries: -1 leaves the controller or the string out;
// a monoblock's input is 0 unless exactly one matches.
TEST_F(DeviceInputQueries, ReportProgramQueriesByTypeAndMonoblock)
{
    // The same layout as in the test before, but here the keys on the other string and the other
    // controller are kept, because leaving a condition out has to bring them in.
    const int block = AddInput(1, 1, 1, "1");
    const int twin1 = AddInput(1, 1, 2, "1");
    const int twin2 = AddInput(1, 1, 2, "1");
    const int ohmic = AddInput<TDeviceInputImpedance>(1, 1, 1, "5");
    const int otherString = AddInput(1, 2, 1, "1");
    const int otherController = AddInput(2, 1, 1, "1");
    InTransaction([&](TVeltoServerOODB &oodb) {
        // For string 1 of controller 1 the answer is the block and its twins. Opening the string
        // adds otherString, opening the controller adds otherController, and opening both adds the
        // two together. The type is never left out, so the impedance input appears only under type
        // 5.
        const struct {
            int R3300ID, String, DeviceType;
            std::set<int> Expected;
        } types[] = {
            {1, 1, 1, {block, twin1, twin2}},
            {1, -1, 1, {block, twin1, twin2, otherString}},
            {-1, 1, 1, {block, twin1, twin2, otherController}},
            {-1, -1, 1, {block, twin1, twin2, otherString, otherController}},
            {-1, -1, 5, {ohmic}},
            {1, 3, 1, {}},
        };
        for (const auto &test : types) {
            TIntegerList keys = List({Earlier});
            // Appends to the list as the other key queries do, which is why Earlier belongs to the
            // expected set.
            oodb.GetDeviceInputIDsByType(test.R3300ID, test.String, test.DeviceType, keys);
            std::set<int> expected = test.Expected;
            expected.insert(Earlier);
            EXPECT_EQ(Keys(keys), expected) << test.R3300ID << "/" << test.String << " type " << test.DeviceType;
        }

        // The twins on monoblock 2 and the empty monoblock 3 both give 0 here, where
        // GetDeviceInputId gives -1. Code that moves from one query to the other has to change its
        // test for "none".
        const struct {
            int R3300ID, String, Monoblock, DeviceType, Expected;
        } monoblocks[] = {
            {1, 1, 1, 1, block}, {1, 1, 1, 5, ohmic}, {1, 1, 2, 1, 0}, {1, 1, 3, 1, 0}, {2, 1, 1, 1, otherController},
        };
        for (const auto &test : monoblocks) {
            SCOPED_TRACE(std::to_string(test.String) + "/" + std::to_string(test.Monoblock));
            EXPECT_EQ(oodb.GetMBDeviceInputIDForMBNumber(test.R3300ID, test.String, test.Monoblock, test.DeviceType),
                      test.Expected);
            TDeviceInputs list;
            // Loads by the same rule as the key lookup above: one input in the list where a key
            // was found, and an empty list where the key is 0.
            oodb.GetMBDeviceForMBNumber(test.R3300ID, test.String, test.Monoblock, test.DeviceType, list);
            EXPECT_EQ(Keys(list), test.Expected ? std::set<int>{test.Expected} : std::set<int>{});
        }
        TDeviceInputs ohmics;
        oodb.GetMBDeviceForMBNumber(1, 1, 1, 5, ohmics);
        EXPECT_NE(dynamic_cast<TDeviceInputImpedance *>(ohmics.GetItem(0)), nullptr) << "loaded as its kind";
    });
}

// The type code alone does not make a string-voltage input: an input of
// another kind that carries it is passed over.
TEST_F(DeviceInputQueries, StringVoltageInputsAreThoseOfThatKind)
{
    // String 4 has a current input with type "3" stored ahead of its real voltage input, so taking
    // the first record with the right code would give the wrong key. String 5 has only such a
    // current input, and on string 6 neither kind nor code fits.
    const int string1 = AddInput<TDeviceInputStringVoltage>(1, 1, 0, "3");
    const int string2 = AddInput<TDeviceInputStringVoltage>(1, 2, 0, "3");
    AddInput<TDeviceInputStringVoltage>(2, 1, 0, "3");
    AddInput<TDeviceInputCurrent>(1, 4, 0, "3");
    const int string4 = AddInput<TDeviceInputStringVoltage>(1, 4, 0, "3");
    AddInput<TDeviceInputCurrent>(1, 5, 0, "3");
    AddInput<TDeviceInputCurrent>(1, 6, 0, "4");
    InTransaction([&](TVeltoServerOODB &oodb) {
        TDeviceInputStringVoltages list;
        oodb.GetMBStringForSite(1, list);
        EXPECT_EQ(Keys(list), (std::set<int>{string1, string2, string4}));

        // String 4 counts as a single match in spite of its two inputs with code "3", because the
        // current input is not considered. String 5 gives 0, the same answer as string 9, which
        // has no inputs at all.
        const struct {
            int R3300ID, String, Expected;
        } strings[] = {{1, 1, string1}, {1, 4, string4}, {1, 5, 0}, {1, 6, 0}, {1, 9, 0}, {3, 1, 0}};
        for (const auto &test : strings)
            EXPECT_EQ(oodb.GetMBStringDeviceInputID(test.R3300ID, test.String), test.Expected)
                << test.R3300ID << "/" << test.String;
    });
}

TEST_F(DeviceInputQueries, InputsOfEveryKindAreSavedFromOneList)
{
    InTransaction([&](TVeltoServerOODB &oodb) {
        TDeviceInputs list;
        for (TItemClass kind : {&TDeviceInputMonoblockVoltage::StaticClass(), &TDeviceInputCurrent::StaticClass()}) {
            TDeviceInput *input = list.Add(kind);
            input->SetR3300ID(3);
            input->EndUpdate();
        }
        // Saving gives the objects in the list their keys, which is why Keys(list) can be compared
        // with the query's result afterwards.
        oodb.SaveDeviceInputs(list);
        TIntegerList keys;
        oodb.GetDeviceInputIDsForR3300(3, keys);
        EXPECT_EQ(Keys(keys), Keys(list));
        // The second record was added as a current input and must come back as one, so saving a
        // mixed list has to keep each record's own class.
        EXPECT_NE(dynamic_cast<TDeviceInputCurrent *>(oodb.GetDeviceInputByID(list.GetItem(1)->GetPrimaryKey()).get()),
                  nullptr);
    });
}

// Each kind of join record is saved from one mixed list and found by its
// controller.
TEST_F(DeviceInputQueries, JoinRecordsByController)
{
    // Brings the differently named methods of each join class under common signatures, so that one
    // loop can test them all.
    struct TJoinKind {
        TItemClass Kind;
        std::function<void(TVeltoServerOODB &, int, TIntegerList &)> Ids;
        // Hands the loaded record to the caller. The lambdas below name this return type because
        // each method's own pointer type has to be converted to the base class.
        std::function<std::unique_ptr<TItem>(TVeltoServerOODB &, int)> Get;
        // Loads into the caller's list and returns a reference, so unlike the device input lookup
        // it has no null to report an unknown key with.
        std::function<TItem &(TVeltoServerOODB &, int, TItems &)> GetInto;
    };
    // Drives both the saving and the reading below, so a new join class needs just one more entry.
    // The lambdas take the database as an argument because the table is used in two transactions.
    const TJoinKind kinds[] = {
        {&TR3300DeviceInputJoin::StaticClass(),
         [](TVeltoServerOODB &oodb, int id, TIntegerList &keys) { oodb.GetR3300DeviceInputJoinIDs(id, keys); },
         [](TVeltoServerOODB &oodb, int key) -> std::unique_ptr<TItem> { return oodb.GetR3300DeviceInputJoinByID(key); },
         [](TVeltoServerOODB &oodb, int key, TItems &list) -> TItem & {
             return oodb.GetR3300DeviceInputJoinByID(key, list);
         }},
        {&TMonoblockAssetLocationJoin::StaticClass(),
         [](TVeltoServerOODB &oodb, int id, TIntegerList &keys) { oodb.GetMonoblockAssetLocationJoinIDs(id, keys); },
         [](TVeltoServerOODB &oodb, int key) -> std::unique_ptr<TItem> {
             return oodb.GetMonoblockAssetLocationJoinByID(key);
         },
         [](TVeltoServerOODB &oodb, int key, TItems &list) -> TItem & {
             return oodb.GetMonoblockAssetLocationJoinByID(key, list);
         }},
        {&TMonoblockLocationDeviceInputJoin::StaticClass(),
         [](TVeltoServerOODB &oodb, int id, TIntegerList &keys) {
             oodb.GetMonoblockLocationDeviceInputJoinIDs(id, keys);
         },
         [](TVeltoServerOODB &oodb, int key) -> std::unique_ptr<TItem> {
             return oodb.GetMonoblockLocationDeviceInputJoinByID(key);
         },
         [](TVeltoServerOODB &oodb, int key, TItems &list) -> TItem & {
             return oodb.GetMonoblockLocationDeviceInputJoinByID(key, list);
         }},
        {&TMonoblockStringDeviceInputJoin::StaticClass(),
         [](TVeltoServerOODB &oodb, int id, TIntegerList &keys) { oodb.GetMonoblockStringDeviceInputJoinIDs(id, keys); },
         [](TVeltoServerOODB &oodb, int key) -> std::unique_ptr<TItem> {
             return oodb.GetMonoblockStringDeviceInputJoinByID(key);
         },
         [](TVeltoServerOODB &oodb, int key, TItems &list) -> TItem & {
             return oodb.GetMonoblockStringDeviceInputJoinByID(key, list);
         }},
        {&TMonoblockStringGroupDeviceInputJoin::StaticClass(),
         [](TVeltoServerOODB &oodb, int id, TIntegerList &keys) {
             oodb.GetMonoblockStringGroupDeviceInputJoinIDs(id, keys);
         },
         [](TVeltoServerOODB &oodb, int key) -> std::unique_ptr<TItem> {
             return oodb.GetMonoblockStringGroupDeviceInputJoinByID(key);
         },
         [](TVeltoServerOODB &oodb, int key, TItems &list) -> TItem & {
             return oodb.GetMonoblockStringGroupDeviceInputJoinByID(key, list);
         }},
    };

    // Declared outside the transactions, since the keys given while saving in the first are needed
    // for the checks in the second.
    TItems joins;
    InTransaction([&](TVeltoServerOODB &oodb) {
        // Three records for each of the five classes, 15 in all: two for controller 1 and one for
        // controller 2, which the query for controller 1 must leave out.
        for (const TJoinKind &kind : kinds)
            for (int r3300Id : {1, 2, 1}) {
                TItem *join = joins.Add(kind.Kind);
                // Set by field name, because the loop handles the records through their common
                // base class.
                join->SetFieldByName("R3300ID", r3300Id);
                join->EndUpdate();
            }
        oodb.SaveMonoblockDeviceInputJoins(joins);
    });
    InTransaction([&](TVeltoServerOODB &oodb) {
        for (const TJoinKind &kind : kinds) {
            std::set<int> expected;
            // The list mixes all the join classes, so the expected keys are picked by class as
            // well as by controller.
            for (const TItem *join : TTypedItemRange<TItem>(joins))
                if (join->ItemClass() == kind.Kind && join->GetFieldByName("R3300ID").AsInteger() == 1)
                    expected.insert(join->GetPrimaryKey());
            // Makes sure the set is not empty before its first key is read below, and that two
            // empty results cannot pass as equal.
            ASSERT_EQ(expected.size(), 2u);
            TIntegerList keys;
            kind.Ids(oodb, 1, keys);
            EXPECT_EQ(Keys(keys), expected) << kind.Kind->ClassName();

            const int key = *expected.begin();
            EXPECT_EQ(kind.Get(oodb, key)->ItemClass(), kind.Kind);
            TItems list;
            EXPECT_EQ(kind.GetInto(oodb, key, list).GetPrimaryKey(), key) << kind.Kind->ClassName();
            EXPECT_EQ(list.Count(), 1) << kind.Kind->ClassName();
        }
    });
}

TEST_F(DeviceInputQueries, StringGroupsComeWithTheirStringsAndLocations)
{
    // Outlives the first transaction, so the keys given on saving can still be read in the second.
    TMonoblockStringGroups groups;
    InTransaction([&](TVeltoServerOODB &oodb) {
        // Builds two equal trees, one per controller, each with one group of two strings and two
        // locations per string. Updates are closed from the inside out: locations, then their
        // string, then the group.
        for (int r3300Id : {1, 2}) {
            TMonoblockStringGroup *group = groups.Add();
            group->SetR3300ID(r3300Id);
            for (int index : {1, 2}) {
                TMonoblockString *string = group->GetMonoblockStrings().Add();
                string->SetStringIndex(index);
                string->GetMonoblockLocations().Add()->EndUpdate();
                string->GetMonoblockLocations().Add()->EndUpdate();
                string->EndUpdate();
            }
            group->EndUpdate();
        }
        // Only the groups are handed over. Their strings and locations have to be saved along with
        // them, which the counts after reloading show.
        oodb.SaveMonoblockStringGroups(groups);
    });
    InTransaction([&](TVeltoServerOODB &oodb) {
        TIntegerList keys;
        oodb.GetMonoblockStringGroupIDs(2, keys);
        // Controller 2 owns the second group, at index 1. The test stops here on a mismatch, since
        // the first key of the list is used from now on.
        ASSERT_EQ(Keys(keys), (std::set<int>{groups.GetItem(1)->GetPrimaryKey()}));

        // Loading by the group's key alone brings in the whole tree, down to the locations.
        const std::unique_ptr<TMonoblockStringGroup> group = oodb.GetMonoblockStringGroupByID(keys.Get(0));
        ASSERT_EQ(group->GetMonoblockStrings().Count(), 2);
        EXPECT_EQ(group->GetMonoblockStrings().GetItem(1)->GetMonoblockLocations().Count(), 2);
        TMonoblockStringGroups list;
        EXPECT_EQ(oodb.GetMonoblockStringGroupByID(keys.Get(0), list).GetMonoblockStrings().Count(), 2);

        // A string can also be loaded by its own key without its group, and still comes with its
        // two locations.
        const int stringKey = group->GetMonoblockStrings().GetItem(0)->GetPrimaryKey();
        EXPECT_EQ(oodb.GetMonoblockStringByID(stringKey)->GetMonoblockLocations().Count(), 2);
        TItems strings;
        EXPECT_EQ(oodb.GetMonoblockStringByID(stringKey, strings).GetPrimaryKey(), stringKey);
    });
}
