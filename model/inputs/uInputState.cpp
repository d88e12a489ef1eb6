/*
 * Implements the input state item by macro under the key name "InputStateID".
 */
#include "model/inputs/uInputState.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TInputState, TInputState_RulesBase, "InputState", "InputStateID", 1, TInputState_FIELDS)

} // namespace model
