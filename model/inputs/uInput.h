#pragma once

#include "KroShare/uItemClass.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/uModelNamespace.h"

// The client's view of one digital input, keyed by the input's number and
// combined from its configuration (Description) and its state (InputState,
// AlarmState, and MonitorIndex as Modbus). AlarmDelay and the two update
// times are only carried.

#define TInput_FIELDS(F)                    \
    F(Integer, InputID)                     \
    F(String<255>, Description)             \
    F(Integer, Modbus)                      \
    F(Integer, AlarmDelay)                  \
    F(Boolean, InputState)                  \
    F(Boolean, AlarmState)                  \
    F(DateTime, LastConfigurationUpdate)    \
    F(DateTime, LastInputUpdate)

namespace model {

class TInput : public TItem {
    KRO_ITEM(TInput, TItem, TInput_FIELDS)
};
KRO_ITEM_RULES(TInput, TInput_FIELDS)

// Configurations and states arrive separately and in any order; each merge
// updates the input of the same number, adding it when the list lacks it,
// and leaves the other's fields alone.
class TInputs : public TItems {
    KRO_ITEMS(TInputs, TInput)

    void Merge(const TInputConfigurations &configurations);
    void Merge(const TInputStates &states);

private:
    TInput &FindOrAdd(int inputID);
};

} // namespace model
