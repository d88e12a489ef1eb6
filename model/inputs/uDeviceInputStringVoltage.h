#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/uModelNamespace.h"

// The voltage of a battery string.
// Own columns: MBVariationLimit, the limit of the monoblock-voltage variation
// along the string (-1000000 when not set); FloatVoltage, at or above which a
// string that neither charges nor discharges floats, below it idles. Volts.

#define TDeviceInputStringVoltage_FIELDS(F) \
    F(Single, MBVariationLimit)             \
    F(Double, FloatVoltage)

namespace model {

class TDeviceInputStringVoltage : public TDeviceInput {
    KRO_ITEM(TDeviceInputStringVoltage, TDeviceInput, TDeviceInputStringVoltage_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputStringVoltage, TDeviceInputStringVoltage_FIELDS)

class TDeviceInputStringVoltages : public TItems {
    KRO_ITEMS(TDeviceInputStringVoltages, TDeviceInputStringVoltage)
};

} // namespace model
