#include "server/engine/tests/EngineSitesFixture.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/topology/uMonoblockStringGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using TTransducer = TR3300Simulator::TTransducer;

class EngineSiteAdd : public EngineSites {};

} // namespace

// An operator's save of a new R3300 with the build step: the controller
// keeps its new key, its structure is built from the strings it has
// configured, the device-input store answers the new inputs at once (they
// were saved past it), and the controller's firmware version is asked for.
TEST_F(EngineSiteAdd, SaveOfANewControllerBuildsItsSite)
{
    FSimulator.SetSiteName(Gateway, "Built");
    FSimulator.SetStringConfig(Gateway, 1, 1, 24, TTransducer{0, 1}, TTransducer{2, 3});
    FSimulator.SetStringConfig(Gateway, 2, 25, 48);
    const std::unique_ptr<TR3300AndConnection> bundle = NewBundle("Built", Settings());
    FEngine.Sites().SaveR3300(*bundle, true);
    const int key = bundle->GetR3300()->GetR3300ID();
    ASSERT_NE(key, 0);
    EXPECT_FALSE(Loaded<TCvR3300>(key)->GetDeleted());
    EXPECT_TRUE(Registry().R3300Exists(key));

    TIntegerList keys;
    FEngine.DeviceInputs().GetMonoblockStringGroupIDs(key, keys);
    TMonoblockStringGroups groups;
    FEngine.DeviceInputs().GetMonoblockStringGroupsByID(keys, &groups);
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(groups.GetItem(0)->GetDescription(), "System1");
    EXPECT_EQ(groups.GetItem(0)->GetMonoblockStrings().Count(), 2);

    const struct {
        int String;
        int Inputs;
    } strings[] = {{1, 24 + 3}, {2, 24 + 1}};
    for (const auto &s : strings) {
        SCOPED_TRACE(s.String);
        TDeviceInputs inputs;
        FEngine.DeviceInputs().GetDeviceInputsForMBString(key, s.String, inputs);
        EXPECT_EQ(inputs.Count(), s.Inputs) << "the blocks and the string's own inputs, from the store";
    }
    // The string's current input stands for no discharge threshold.
    TDeviceInputs currents;
    FEngine.DeviceInputs().GetDeviceInputsForR3300ByType(key, 4, currents);
    ASSERT_EQ(currents.Count(), 1);
    EXPECT_EQ(static_cast<const TDeviceInputCurrent *>(currents.GetItem(0))->GetDischargeThreshold(), -1000000);
    EXPECT_EQ(TRecordedActions::Taken(),
              std::vector<std::string>{"ACTION_GET_MONITOR_FIRMWARE_VERSION:" + std::to_string(key)});
}
