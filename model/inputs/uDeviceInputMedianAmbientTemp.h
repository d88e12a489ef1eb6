#pragma once

#include "model/inputs/uDeviceInput.h"

// The median ambient temperature of a battery string.

#define TDeviceInputMedianAmbientTemp_FIELDS(F)

class TDeviceInputMedianAmbientTemp : public TDeviceInput {
    KRO_ITEM(TDeviceInputMedianAmbientTemp, TDeviceInput, TDeviceInputMedianAmbientTemp_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputMedianAmbientTemp, TDeviceInputMedianAmbientTemp_FIELDS)

class TDeviceInputMedianAmbientTemps : public TItems {
    KRO_ITEMS(TDeviceInputMedianAmbientTemps, TDeviceInputMedianAmbientTemp)
};
