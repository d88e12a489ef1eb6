#include "server/engine/tests/EngineDataDatabase.h"

#include "KroShare/uIntegerValuePair.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "server/engine/tests/OwnSettings.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

std::vector<std::pair<int, int>> CountsOf(const TIntegerValuePairs &pairs)
{
    std::vector<std::pair<int, int>> counts;
    for (const TIntegerValuePair *pair : pairs.Records())
        counts.emplace_back(pair->GetIntegerValuePairID(), pair->GetValue());
    return counts;
}

// Changes the stored input and nothing else.
template <typename TChange>
void ChangeStored(int key, TChange change)
{
    TKroItemAccessLock access;
    std::unique_ptr<TItem> record = access->GetInstance(&TDeviceInput::StaticClass(), key);
    auto &input = static_cast<TDeviceInput &>(*record);
    {
        TItemUpdate bracket(input);
        change(input);
    }
    access->PutInstance(input);
}

// One controller's inputs, stored before the model had levels and names:
// string 1 with its voltage and two monoblocks at their measuring places,
// string 2 with one monoblock; and another controller's input.
class EngineDeviceInputMaintenance : protected OwnSettings, public EngineDataDatabase {
protected:
    EngineDeviceInputMaintenance() : EngineDataDatabase(TScratchDatabase::TKind::Embedded, FSettings)
    {
        C = StoreController();
        Other = StoreController();
        String1 = AddInput(C, 1, 0, 0, 3);
        Block11 = AddInput(C, 1, 1, 0, 1);
        Block12 = AddInput(C, 1, 2, 0, 1);
        Block23 = AddInput(C, 2, 3, 0, 1);
        OtherString = AddInput(Other, 1, 0, 0, 3);
        ChangeStored(Block11, [](TDeviceInput &input) {
            input.SetConnectionString("Index=1,MBIndex=1,Mon=2,Port=1,Pos=4,Chan=7");
        });
        ChangeStored(String1, [](TDeviceInput &input) { input.SetConnectionString("Index=1"); });
        LoadStore();
    }

    std::unique_ptr<TDeviceInput> FromStore(int key) { return FEngine.DeviceInputs().GetDeviceInputByID(key); }
    std::unique_ptr<TDeviceInput> FromDatabase(int key) { return Loaded<TDeviceInput>(key); }

    int C, Other, String1, Block11, Block12, Block23, OtherString;
};

} // namespace

// Counted on from the pairs already there; new types are added in order of
// appearance; a type that is no number stops the count there.
TEST_F(EngineDeviceInputMaintenance, DeviceTypesAreCountedOn)
{
    TDeviceInputs inputs;
    FEngine.DeviceInputs().GetDeviceInputsForR3300(C, inputs);
    TIntegerValuePairs pairs;
    TIntegerValuePair &earlier = *pairs.Add();
    earlier.SetIntegerValuePairID(1);
    earlier.SetValue(10);
    earlier.EndUpdate();
    FEngine.DeviceInputs().CountDeviceInputTypes(inputs, pairs);
    EXPECT_EQ(CountsOf(pairs), (std::vector<std::pair<int, int>>{{1, 13}, {3, 1}}));

    inputs.GetItem(1)->SetDeviceType("");
    EXPECT_EQ(ErrorOf([&] { FEngine.DeviceInputs().CountDeviceInputTypes(inputs, pairs); }),
              "EConvertError: '' is not a valid integer value");
    EXPECT_EQ(CountsOf(pairs), (std::vector<std::pair<int, int>>{{1, 13}, {3, 2}}));
}

// Upgraded means every string-voltage input is at the string level; a
// controller without any is upgraded.
TEST_F(EngineDeviceInputMaintenance, UpgradeBringsTheStoredInputsToTheCurrentModel)
{
    EXPECT_FALSE(FEngine.DeviceInputs().IsDeviceInputsUpgraded(C));
    EXPECT_TRUE(FEngine.DeviceInputs().IsDeviceInputsUpgraded(StoreController()));

    FEngine.DeviceInputs().UpgradeDeviceInputs(C);
    EXPECT_TRUE(FEngine.DeviceInputs().IsDeviceInputsUpgraded(C));
    EXPECT_FALSE(FEngine.DeviceInputs().IsDeviceInputsUpgraded(Other));
    const struct {
        int Key, Shid, Level, Mtid;
        const char *Name;
    } expected[] = {
        {String1, 1, 2, 7, "String 1"},
        {Block11, 2, 3, 1, "String 1 Block 1"},
        {Block12, 3, 3, 1, "String 1 Block 2"},
        {Block23, 4, 3, 1, "String 2 Block 3"},
    };
    for (const auto &e : expected) {
        SCOPED_TRACE(e.Name);
        for (const std::unique_ptr<TDeviceInput> &input : {FromStore(e.Key), FromDatabase(e.Key)}) {
            EXPECT_EQ(input->GetScopeHierarchyId(), e.Shid);
            EXPECT_EQ(input->GetDeviceLevel(), e.Level);
            EXPECT_EQ(input->GetMeasurementTypeId(), e.Mtid);
            EXPECT_EQ(input->GetDeviceName(), e.Name);
        }
    }
    EXPECT_EQ(FromDatabase(OtherString)->GetDeviceLevel(), 0);

    // One string-voltage input below the string level is enough.
    ChangeStored(String1, [](TDeviceInput &input) { input.SetDeviceLevel(3); });
    LoadStore();
    EXPECT_FALSE(FEngine.DeviceInputs().IsDeviceInputsUpgraded(C));
}

// Every input gets the plain text of its string and monoblock numbers, in
// the store and the database; the change is logged only when mapping is
// logged.
TEST_F(EngineDeviceInputMaintenance, ConnectionStringsResetToTheirNumbers)
{
    TLogCapture log;
    FSettings.Log.LogMapping = true;
    FEngine.DeviceInputs().ResetConnectionStrings(C);
    FSettings.Log.LogMapping = false;
    const std::vector<TLogCapture::TLine> lines = log.Containing("Reset Connection String:");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Message, "Reset Connection String:" + std::to_string(String1) + "=Index=1>Index=1,MBIndex=0");
    EXPECT_EQ(lines[1].Message, "Reset Connection String:" + std::to_string(Block11) +
                                    "=Index=1,MBIndex=1,Mon=2,Port=1,Pos=4,Chan=7>Index=1,MBIndex=1");
    EXPECT_EQ(lines[0].Level, kltDebug);
    log.Clear();
    FEngine.DeviceInputs().ResetConnectionStrings(C);
    EXPECT_EQ(log.Containing("Reset Connection String:").size(), 0u);

    const struct {
        int Key;
        const char *Text;
    } expected[] = {{String1, "Index=1,MBIndex=0"}, {Block11, "Index=1,MBIndex=1"}, {Block23, "Index=2,MBIndex=3"}};
    for (const auto &e : expected) {
        EXPECT_EQ(FromStore(e.Key)->GetConnectionString(), e.Text);
        EXPECT_EQ(FromDatabase(e.Key)->GetConnectionString(), e.Text);
    }
    EXPECT_EQ(FromDatabase(OtherString)->GetConnectionString(), "Index=1,MBIndex=0");
}

// The list is refilled from the store in the order of its keys, its own
// changes lost; inputs the store does not hold are dropped.
TEST_F(EngineDeviceInputMaintenance, RefetchedInputsComeFromTheStore)
{
    TDeviceInputs inputs;
    FEngine.DeviceInputs().GetDeviceInputsByID(
        [&] {
            TIntegerList keys;
            keys.Add(Block23);
            keys.Add(String1);
            return keys;
        }(),
        &inputs, false);
    inputs.GetItem(0)->SetDeviceName("changed");
    TDeviceInput &unknown = *inputs.Add(&TDeviceInputStringVoltage::StaticClass());
    unknown.SetDeviceInputID(999999);
    unknown.EndUpdate();
    FEngine.DeviceInputs().RefetchDeviceInputs(inputs);
    ASSERT_EQ(inputs.Count(), 2);
    EXPECT_EQ(inputs.GetItem(0)->GetDeviceInputID(), Block23);
    EXPECT_EQ(inputs.GetItem(0)->GetDeviceName(), "");
    EXPECT_EQ(inputs.GetItem(1)->GetDeviceInputID(), String1);
}
