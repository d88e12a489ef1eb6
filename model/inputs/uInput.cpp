/*
 * Merges input configurations and input states into one list of TInput, matched by input number.
 * Both Merge overloads go through FindOrAdd, so either may run first.
 */
#include "model/inputs/uInput.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TInput, TInput_RulesBase, "Input", "InputID", 1, TInput_FIELDS)

void TInputs::Merge(const TInputConfigurations &configurations)
{
    for (const TInputConfiguration *configuration : configurations.Records())
        FindOrAdd(configuration->GetInputIndex()).SetDescription(configuration->GetDescription());
}

void TInputs::Merge(const TInputStates &states)
{
    for (const TInputState *state : states.Records()) {
        TInput &input = FindOrAdd(state->GetInputStateID());
        TItemUpdate bracket(input);
        input.SetInputState(state->GetInputState());
        input.SetAlarmState(state->GetAlarmState());
        input.SetModbus(state->GetMonitorIndex());
    }
}

TInput &TInputs::FindOrAdd(int inputID)
{
    if (TInput *input = GetItemByPrimaryKey(inputID))
        return *input;
    // The number is set before returning, so that the next lookup finds this item instead of
    // adding a second one.
    TInput *input = Add();
    TItemUpdate bracket(*input, false);
    input->SetInputID(inputID);
    return *input;
}

} // namespace model
