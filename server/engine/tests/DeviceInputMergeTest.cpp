/*
 * Checks how device inputs read from a controller are paired with the stored ones, how two layouts
 * are compared, and how names, levels, types and scope ids are derived from the device type. The
 * tests describe inputs as TSpec rows, Fill turns the rows into records, and for the merges
 * Described turns the result back into text, so that a whole list is compared at once. Controller
 * rows mostly have key 0 and stored rows a key of their own, which shows where a merged record
 * comes from. The order of the rows matters, because the expected lists and scope ids follow it.
 */
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "server/engine/uCompareDeviceInputs.h"
#include "server/engine/uDeviceInputsUpgrader.h"
#include "server/engine/uMergeDeviceInputs.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace {

// An input as the lists below describe it.
struct TSpec {
    // Decides both the class that Fill creates and the device type text it writes, so a row cannot
    // make the two disagree.
    TItemClass Kind;
    // 0 means the input has no stored key. Values left off the end of a row are 0 too: {String, 0,
    // 1} is a keyless input of string 1 with monoblock 0.
    int Key = 0;
    int String = 0;
    int Monoblock = 0;
    int Shid = 0;
    int Mtid = 0;
};

// Pointers to the class objects, so TypeOf can tell the kinds apart with ==.
const TItemClass Block = &TDeviceInputMonoblockVoltage::StaticClass();
const TItemClass Ohmic = &TDeviceInputImpedance::StaticClass();
const TItemClass String = &TDeviceInputStringVoltage::StaticClass();

// The device type of the kind, as the controller's inputs carry it.
std::string TypeOf(TItemClass kind)
{
    // Any kind other than Block and Ohmic ends up as "3", so a further kind in the tables needs
    // its own branch here.
    return kind == Block ? "1" : kind == Ohmic ? "5" : "3";
}

void Fill(TDeviceInputs &list, const std::vector<TSpec> &specs)
{
    for (const TSpec &spec : specs) {
        // The list creates the record in the class asked for, so one list can mix kinds; records
        // stand in row order.
        TDeviceInput &input = *list.Add(spec.Kind);
        input.SetDeviceInputID(spec.Key);
        input.SetDeviceType(TypeOf(spec.Kind));
        input.SetMBStringNum(spec.String);
        input.SetMBNum(spec.Monoblock);
        input.SetScopeHierarchyId(spec.Shid);
        input.SetMeasurementTypeId(spec.Mtid);
        // Marks the record, so that a copy of it can be told from one of the
        // controller's input.
        input.SetFloatLimitHigh(static_cast<float>(spec.Key) / 2);
        // Comes after the last setter, as for the other records these tests create.
        input.EndUpdate();
    }
}

// "<key>@<string>.<monoblock> <class>#<shid> <limit>" per input.
std::vector<std::string> Described(const TDeviceInputs &list)
{
    std::vector<std::string> described;
    // Cutting to four characters gives two decimals below 10 and one from 10 on: key 11 has limit
    // 5.5, printed "5.50", and key 21 has 10.5, printed "10.5". From key 200 on the limit reaches
    // 100 and its decimals would be lost.
    for (const TDeviceInput *input : list.Records())
        described.push_back(std::to_string(input->GetDeviceInputID()) + "@" + std::to_string(input->GetMBStringNum()) +
                            "." + std::to_string(input->GetMBNum()) + " " + input->ClassName() + "#" +
                            std::to_string(input->GetScopeHierarchyId()) + " " +
                            std::to_string(input->GetFloatLimitHigh()).substr(0, 4));
    return described;
}

} // namespace

// Stored inputs stay in use where their type and monoblock number still
// match, whatever string they were on; the controller's other inputs come
// in without keys, and stored inputs left over are only reported.
TEST(DeviceInputMerge, R3300InputsKeepTheStoredOnesThatStillMatch)
{
    const struct {
        const char *Name;
        std::vector<TSpec> Controller, Stored;
        std::vector<std::string> Merged, Log;
    } cases[] = {
        {"unchanged",
         {{String, 0, 1}, {Block, 0, 1, 1}, {Block, 0, 1, 2}},
         {{Block, 12, 1, 1, 5, 1}, {Block, 13, 1, 2, 6, 1}, {String, 11, 1, 0, 4, 7}},
         {"11@1.0 TDeviceInputStringVoltage#4 5.50", "12@1.1 TDeviceInputMonoblockVoltage#5 6.00",
          "13@1.2 TDeviceInputMonoblockVoltage#6 6.50"},
         {"(PK:0 Str:1 MB:0 SHID:0 MTID:0 Type:TDeviceInputStringVoltage) + (PK:11 Str:1 MB:0 SHID:4 MTID:7 "
          "Type:TDeviceInputStringVoltage)= (PK:11 Str:1 MB:0 SHID:4 MTID:7 Type:TDeviceInputStringVoltage)",
          "(PK:0 Str:1 MB:1 SHID:0 MTID:0 Type:TDeviceInputMonoblockVoltage) + (PK:12 Str:1 MB:1 SHID:5 MTID:1 "
          "Type:TDeviceInputMonoblockVoltage)= (PK:12 Str:1 MB:1 SHID:5 MTID:1 Type:TDeviceInputMonoblockVoltage)",
          "(PK:0 Str:1 MB:2 SHID:0 MTID:0 Type:TDeviceInputMonoblockVoltage) + (PK:13 Str:1 MB:2 SHID:6 MTID:1 "
          "Type:TDeviceInputMonoblockVoltage)= (PK:13 Str:1 MB:2 SHID:6 MTID:1 Type:TDeviceInputMonoblockVoltage)"}},
        {"strings 1 and 2 renumbered 3 and 4: taken in stored order",
         {{String, 0, 3}, {Block, 0, 3, 1}, {String, 0, 4}, {Block, 0, 4, 2}},
         {{String, 21, 1}, {String, 22, 2}, {Block, 23, 1, 1}, {Block, 24, 2, 2}},
         {"21@3.0 TDeviceInputStringVoltage#0 10.5", "23@3.1 TDeviceInputMonoblockVoltage#0 11.5",
          "22@4.0 TDeviceInputStringVoltage#0 11.0", "24@4.2 TDeviceInputMonoblockVoltage#0 12.0"},
         {"(PK:0 Str:3 MB:0 SHID:0 MTID:0 Type:TDeviceInputStringVoltage) + (PK:21 Str:1 MB:0 SHID:0 MTID:0 "
          "Type:TDeviceInputStringVoltage)= (PK:21 Str:3 MB:0 SHID:0 MTID:0 Type:TDeviceInputStringVoltage)",
          "(PK:0 Str:3 MB:1 SHID:0 MTID:0 Type:TDeviceInputMonoblockVoltage) + (PK:23 Str:1 MB:1 SHID:0 MTID:0 "
          "Type:TDeviceInputMonoblockVoltage)= (PK:23 Str:3 MB:1 SHID:0 MTID:0 Type:TDeviceInputMonoblockVoltage)",
          "(PK:0 Str:4 MB:0 SHID:0 MTID:0 Type:TDeviceInputStringVoltage) + (PK:22 Str:2 MB:0 SHID:0 MTID:0 "
          "Type:TDeviceInputStringVoltage)= (PK:22 Str:4 MB:0 SHID:0 MTID:0 Type:TDeviceInputStringVoltage)",
          "(PK:0 Str:4 MB:2 SHID:0 MTID:0 Type:TDeviceInputMonoblockVoltage) + (PK:24 Str:2 MB:2 SHID:0 MTID:0 "
          "Type:TDeviceInputMonoblockVoltage)= (PK:24 Str:4 MB:2 SHID:0 MTID:0 Type:TDeviceInputMonoblockVoltage)"}},
        {"a string added, another type on a stored monoblock",
         {{String, 0, 1}, {Ohmic, 0, 1, 1}, {String, 0, 2}},
         {{String, 31, 1}, {Block, 32, 1, 1}},
         {"31@1.0 TDeviceInputStringVoltage#0 15.5", "0@1.1 TDeviceInputImpedance#0 0.00",
          "0@2.0 TDeviceInputStringVoltage#0 0.00"},
         {"(PK:0 Str:1 MB:0 SHID:0 MTID:0 Type:TDeviceInputStringVoltage) + (PK:31 Str:1 MB:0 SHID:0 MTID:0 "
          "Type:TDeviceInputStringVoltage)= (PK:31 Str:1 MB:0 SHID:0 MTID:0 Type:TDeviceInputStringVoltage)",
          "(PK:0 Str:1 MB:1 SHID:0 MTID:0 Type:TDeviceInputImpedance)  => PK:0 Str:1 MB:1 SHID:0 MTID:0 "
          "Type:TDeviceInputImpedance",
          "(PK:0 Str:2 MB:0 SHID:0 MTID:0 Type:TDeviceInputStringVoltage)  => PK:0 Str:2 MB:0 SHID:0 MTID:0 "
          "Type:TDeviceInputStringVoltage",
          "Unchanged: PK:32 Str:1 MB:1 SHID:0 MTID:0 Type:TDeviceInputMonoblockVoltage"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // New lists and a new log for each case, so no output of an earlier case can reach the
        // comparison.
        TDeviceInputs controller, stored, merged;
        Fill(controller, c.Controller);
        Fill(stored, c.Stored);
        // Taken before the merge to show that the merged records are copies: giving key 21 string
        // number 3 must leave the stored record on string 1.
        const std::vector<std::string> storedBefore = Described(stored);
        std::vector<std::string> log;
        // The controller's list comes first and the stored one second. Both have the same type, so
        // the compiler would not notice a swap.
        TMergeDeviceInputs::MergeR3300DeviceInputs(controller, stored, log, merged);
        EXPECT_EQ(Described(merged), c.Merged);
        // Compares order and wording: one line per controller input in the controller's order,
        // then the stored inputs left over.
        EXPECT_EQ(log, c.Log);
        EXPECT_EQ(Described(stored), storedBefore);
    }
}

// An R3302 input matches by measurement type, string and monoblock and
// takes the controller's scope id; stored inputs without a counterpart are
// left out.
TEST(DeviceInputMerge, R3302InputsMatchByMeasurementTypeStringAndMonoblock)
{
    TDeviceInputs controller, stored, merged;
    Fill(controller,
         {{String, 0, 1, 0, 40, 7}, {Block, 0, 1, 1, 41, 1}, {Block, 0, 2, 1, 42, 1}, {Ohmic, 0, 1, 1, 41, 5}});
    Fill(stored,
         {{Block, 51, 1, 1, 9, 1}, {String, 52, 1, 0, 8, 7}, {Block, 53, 1, 1, 7, 2}, {Block, 54, 3, 1, 6, 1}});
    // Unlike in the R3300 merge, the string has to match as well. Block 1.1 takes 51 and not 53,
    // which is in the same place but has measurement type 2. Block 2.1 stays keyless, since 54 is
    // on string 3. Key 52 keeps its limit of 26.0 while its scope id changes from 8 to 40.
    TMergeDeviceInputs::MergeControllerDeviceInputs(controller, stored, merged);
    EXPECT_EQ(Described(merged),
              (std::vector<std::string>{"52@1.0 TDeviceInputStringVoltage#40 26.0",
                                        "51@1.1 TDeviceInputMonoblockVoltage#41 25.5",
                                        "0@2.1 TDeviceInputMonoblockVoltage#42 0.00",
                                        "0@1.1 TDeviceInputImpedance#41 0.00"}));
}

// Level, R3302 type, name and description follow the device type; the
// scope ids number (controller, string, monoblock) in order of appearance.
TEST(DeviceInputMerge, UpgradeDerivesEverythingFromTheDeviceType)
{
    TDeviceInputs inputs;
    // Every row starts with scope id 99, so an id the upgrade failed to replace would show.
    Fill(inputs, {{Block, 1, 2, 7, 99}, {String, 2, 2, 0, 99}, {Ohmic, 3, 2, 7, 99}, {Block, 4, 1, 1, 99}});
    // TSpec has no controller id, so it is set here. It is the same for all four, which leaves
    // string and monoblock to tell the scopes apart.
    for (TDeviceInput *input : inputs.Records())
        input->SetR3300ID(5);
    TDeviceInputsUpgrader::UpgradeDeviceInputs(inputs, true);
    // Inputs 0 and 2 share string 2, monoblock 7 and therefore scope id 1. The string input has
    // monoblock 0 and opens id 2. String 1 block 1 comes last and gets 3, although its string
    // number is the lowest.
    const struct {
        int Shid, Level, Mtid;
        const char *Name, *Description;
    } expected[] = {
        {1, 3, 1, "String 2 Block 7", "Block Voltage"},
        {2, 2, 7, "String 2", "String Voltage"},
        {1, 3, 5, "String 2 Block 7", "Ohmic Value"},
        {3, 3, 1, "String 1 Block 1", "Block Voltage"},
    };
    // Stops the test here if the count is off, before GetItem is called with an index that may not
    // exist.
    ASSERT_EQ(inputs.Count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TDeviceInput &input = *inputs.GetItem(i);
        EXPECT_EQ(input.GetScopeHierarchyId(), expected[i].Shid);
        EXPECT_EQ(input.GetDeviceLevel(), expected[i].Level);
        EXPECT_EQ(input.GetMeasurementTypeId(), expected[i].Mtid);
        EXPECT_EQ(input.GetDeviceName(), expected[i].Name);
        EXPECT_EQ(input.GetDeviceDescription(), expected[i].Description);
    }

    // Without the generator the scope ids stay; a type that is no number
    // stops the upgrade there.
    inputs.GetItem(1)->SetScopeHierarchyId(77);
    inputs.GetItem(2)->SetDeviceType("5x");
    // Input 1 stands before the bad one, so it has been through the upgrade when the error is
    // raised. Its 77 afterwards shows that the upgrade kept the id, where the generator would have
    // given it 2.
    EXPECT_EQ(ErrorOf([&] { TDeviceInputsUpgrader::UpgradeDeviceInputs(inputs, false); }),
              "EConvertError: '5x' is not a valid integer value");
    EXPECT_EQ(inputs.GetItem(1)->GetScopeHierarchyId(), 77);
}

TEST(DeviceInputMerge, DeviceNamesByLevel)
{
    // The level alone decides: string 4 is named at level 2 but not at level 1, and string 2 block
    // 7 has a name at level 3 but none at level 4.
    const struct {
        int Level, String, Monoblock;
        const char *Name;
    } cases[] = {{3, 2, 7, "String 2 Block 7"}, {2, 4, 0, "String 4"}, {1, 4, 0, ""}, {4, 2, 7, ""}};
    for (const auto &c : cases) {
        // Created as the base class, since the name depends on level and numbers and not on the
        // kind of input.
        const std::unique_ptr<TDeviceInput> input = TDeviceInput::Create();
        input->SetDeviceLevel(c.Level);
        input->SetMBStringNum(c.String);
        input->SetMBNum(c.Monoblock);
        input->EndUpdate();
        EXPECT_EQ(TDeviceInputsUpgrader::GenerateDeviceName(*input), c.Name) << c.Level;
    }
}

// Two layouts agree when they have the same strings and, string by string,
// the same monoblock numbers.
TEST(DeviceInputMerge, LayoutsCompareStringsAndTheirMonoblocks)
{
    // Numbers are compared as sets: in the first case the second layout has two inputs on string 1
    // block 1, which count once. In the second case the block numbers agree string by string, but
    // the string numbers themselves differ.
    const struct {
        const char *Name;
        std::vector<TSpec> A, B;
        bool Same;
    } cases[] = {
        {"strings {1, 2} with the same blocks, other kinds and order",
         {{String, 0, 1}, {Block, 0, 1, 1}, {Block, 0, 2, 2}, {String, 0, 2}},
         {{Block, 0, 2, 2}, {Ohmic, 0, 1, 1}, {String, 0, 2}, {String, 0, 1}, {Block, 0, 1, 1}},
         true},
        {"strings {1, 2} and {2, 3}, the same blocks",
         {{Block, 0, 1, 1}, {Block, 0, 2, 2}},
         {{Block, 0, 2, 1}, {Block, 0, 3, 2}},
         false},
        {"a string without its string-level input", {{String, 0, 1}, {Block, 0, 1, 1}}, {{Block, 0, 1, 1}}, false},
        {"a block more", {{Block, 0, 1, 1}}, {{Block, 0, 1, 1}, {Block, 0, 1, 2}}, false},
        {"string 0 is no string", {{Block, 0, 1, 1}, {String, 0, 0}}, {{Block, 0, 1, 1}}, true},
    };
    for (const auto &c : cases) {
        TDeviceInputs a, b;
        Fill(a, c.A);
        Fill(b, c.B);
        EXPECT_EQ(TCompareDeviceInputs::CompareLayout(a, b), c.Same) << c.Name;
        // The comparison must give the same answer both ways round. A check that only looked for
        // the first layout's blocks in the second would miss "a block more" in one direction.
        EXPECT_EQ(TCompareDeviceInputs::CompareLayout(b, a), c.Same) << c.Name;
    }
}

// Inputs read from a controller take the keys of the stored inputs of the
// same type, string and monoblock; the first match wins.
TEST(DeviceInputMerge, MatchedInputsTakeTheStoredKeys)
{
    TDeviceInputs inputs, stored;
    Fill(inputs, {{Block, 0, 1, 1}, {Block, 0, 2, 1}, {Ohmic, 5, 1, 1}, {String, 0, 1}});
    Fill(stored, {{String, 60, 1}, {Block, 61, 1, 1}, {Block, 62, 1, 1}, {Ohmic, 63, 1, 2}});
    // Changes the inputs in place. Block 1.1 takes 61, the earlier of two matches. Block 2.1 finds
    // nothing and stays 0. The impedance input keeps its own key 5, because 63 is on monoblock 2:
    // a missing match does not clear a key.
    TCompareDeviceInputs::MatchPrimaryKeys(inputs, stored);
    std::vector<int> keys;
    for (const TDeviceInput *input : inputs.Records())
        keys.push_back(input->GetDeviceInputID());
    EXPECT_EQ(keys, (std::vector<int>{61, 0, 5, 60}));
    // The search reports a missing match as null, so callers have to test the result before using
    // it.
    EXPECT_EQ(TCompareDeviceInputs::FindMatchingDeviceInput(stored, *inputs.GetItem(1)), nullptr);
}
