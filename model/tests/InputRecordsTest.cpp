/*
 * Checks the input records of the model: their classes must have the expected layout and survive a
 * trip through XML, and configurations and states must merge into one list of inputs.
 * AddConfiguration and AddState build the source lists; the merge tests pass these to
 * TInputs::Merge and look at the resulting inputs. InputLayouts is the one table behind the layout
 * checks and the round trip. The tests share no records, as each merge test builds its own lists.
 */
#include "KroShare/uKroFrameworkClasses.h"
#include "model/inputs/uInput.h"
#include "model/uModelClasses.h"
#include "testing/uClassLayout.h"
#include "testing/uRecordRoundTrip.h"

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

const TClassLayout InputLayouts[] = {
    {&TInputConfiguration::StaticClass(), "TInputConfiguration", "InputConfiguration", "InputConfigurationID", 1,
     "InputConfigurationID:Integer InputIndex:Integer AlarmEnabled:Boolean AlarmState:Boolean "
     "Description:string255"},
    {&TInputState::StaticClass(), "TInputState", "InputState", "InputStateID", 1,
     "InputStateID:Integer AlarmState:Boolean InputState:Boolean MonitorIndex:Integer"},
    {&TInput::StaticClass(), "TInput", "Input", "InputID", 1,
     "InputID:Integer Description:string255 Modbus:Integer AlarmDelay:Integer InputState:Boolean "
     "AlarmState:Boolean LastConfigurationUpdate:TDateTime LastInputUpdate:TDateTime"},
};

// A reader's configuration list; the key differs from the input number on
// purpose: the merge goes by InputIndex.
void AddConfiguration(TInputConfigurations &list, int inputIndex, const std::string &description)
{
    TInputConfiguration *configuration = list.Add();
    // Input 2 gets the key 102, so a merge that went by this key would give an input 102, and the
    // lookup of input 2 would miss the description.
    configuration->SetInputConfigurationID(100 + inputIndex);
    configuration->SetInputIndex(inputIndex);
    configuration->SetDescription(description);
    configuration->EndUpdate();
}

// A state has no separate input number: its own key is the number the merge goes by. The monitor
// index ends up in the merged input's Modbus field.
void AddState(TInputStates &list, int input, bool state, bool alarm, int monitorIndex)
{
    TInputState *record = list.Add();
    record->SetInputStateID(input);
    record->SetInputState(state);
    record->SetAlarmState(alarm);
    record->SetMonitorIndex(monitorIndex);
    record->EndUpdate();
}

} // namespace

TEST(InputRecords, ClassesAnswerTheirLayoutAndTravelAsRecordXml)
{
    ExpectClassLayouts(InputLayouts);
    ExpectStringFieldsCut(InputLayouts);
    // The registration is handed over as a function, so the helper decides when it runs.
    ExpectRegisteredByEveryName(InputLayouts, [] {
        RegisterFrameworkClasses();
        RegisterModelClasses();
    });
    for (const TClassLayout &layout : InputLayouts)
        ExpectXmlRoundTrip(layout.Class);
}

// Configuration and state of an input arrive separately; whichever comes
// first, the view ends with one input per number holding both.
TEST(InputRecords, ConfigurationAndStateMergeInEitherOrder)
{
    // Input 1 has only a configuration, input 3 only a state and input 2 both, so one pair of
    // lists covers the three ways an input can come about.
    TInputConfigurations configurations;
    AddConfiguration(configurations, 1, "Rectifier fail");
    AddConfiguration(configurations, 2, "Door open");
    TInputStates states;
    AddState(states, 2, true, true, 5);
    AddState(states, 3, true, false, 6);

    for (bool configurationFirst : {true, false}) {
        SCOPED_TRACE(configurationFirst ? "configuration first" : "state first");
        // A fresh view for each order; records left from the first round would hide a failure in
        // the second.
        TInputs inputs;
        if (configurationFirst) {
            inputs.Merge(configurations);
            inputs.Merge(states);
        } else {
            inputs.Merge(states);
            inputs.Merge(configurations);
        }
        // The numbers {1, 2} and {2, 3} make three inputs. Four would mean that input 2 was added
        // twice.
        ASSERT_EQ(inputs.Count(), 3);
        // The merge has to close the update of the records it adds or changes.
        for (const TInput *input : inputs.Records())
            EXPECT_FALSE(input->Updating()) << input->GetInputID();

        const TInput *onlyConfigured = inputs.GetItemByPrimaryKey(1);
        ASSERT_NE(onlyConfigured, nullptr);
        EXPECT_EQ(onlyConfigured->GetDescription(), "Rectifier fail");
        // No state arrived for input 1, so its state fields hold their initial values.
        EXPECT_FALSE(onlyConfigured->GetInputState());
        EXPECT_EQ(onlyConfigured->GetModbus(), 0);

        const TInput *both = inputs.GetItemByPrimaryKey(2);
        ASSERT_NE(both, nullptr);
        EXPECT_EQ(both->GetDescription(), "Door open");
        EXPECT_TRUE(both->GetInputState());
        EXPECT_TRUE(both->GetAlarmState());
        EXPECT_EQ(both->GetModbus(), 5);

        const TInput *onlyState = inputs.GetItemByPrimaryKey(3);
        ASSERT_NE(onlyState, nullptr);
        EXPECT_EQ(onlyState->GetDescription(), "");
        // State true with alarm false shows that the two flags are not mixed up; input 2, with
        // both true, could not tell.
        EXPECT_TRUE(onlyState->GetInputState());
        EXPECT_FALSE(onlyState->GetAlarmState());
        EXPECT_EQ(onlyState->GetModbus(), 6);
    }
}

// A later state replaces the earlier one and keeps the description.
TEST(InputRecords, NewStateUpdatesTheExistingInput)
{
    TInputs inputs;
    TInputConfigurations configurations;
    AddConfiguration(configurations, 4, "Fuse blown");
    inputs.Merge(configurations);
    TInputStates alarm;
    AddState(alarm, 4, true, true, 2);
    inputs.Merge(alarm);
    TInputStates cleared;
    // Both flags go from true to false, so a merge that only ever switched flags on would fail
    // here.
    AddState(cleared, 4, false, false, 2);
    inputs.Merge(cleared);

    ASSERT_EQ(inputs.Count(), 1);
    const TInput *input = inputs.GetItem(0);
    EXPECT_EQ(input->GetDescription(), "Fuse blown");
    EXPECT_FALSE(input->GetInputState());
    EXPECT_FALSE(input->GetAlarmState());
}
