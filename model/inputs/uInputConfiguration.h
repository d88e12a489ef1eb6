#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The configuration of one digital input of a controller, as its reader
// hands it to clients. The readers key it by the input's number (InputIndex,
// counted from 1). AlarmEnabled comes from an R3302's configuration (an
// R3300 reader leaves it false); AlarmState is only carried.

#define TInputConfiguration_FIELDS(F)  \
    F(Integer, InputConfigurationID)   \
    F(Integer, InputIndex)             \
    F(Boolean, AlarmEnabled)           \
    F(Boolean, AlarmState)             \
    F(String<255>, Description)

namespace model {

class TInputConfiguration : public TItem {
    KRO_ITEM(TInputConfiguration, TItem, TInputConfiguration_FIELDS)
};
KRO_ITEM_RULES(TInputConfiguration, TInputConfiguration_FIELDS)

class TInputConfigurations : public TItems {
    KRO_ITEMS(TInputConfigurations, TInputConfiguration)
};

} // namespace model
