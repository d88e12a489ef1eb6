#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One kind of measurement a controller (or one of its strings) has: the
// type's names, unit and symbol from the measurement-type registry, which
// device inputs have it, and which limits and warnings are set on them. The
// server builds these for clients; never stored. The key is the measurement
// type, so a list holds one record per type.
//
// DeviceString is the string asked for, -2 for all strings of the
// controller. DeviceChannels and DeviceInputIds list the inputs' monoblock
// numbers and keys, in input order, as comma-separated decimal text.
// DeviceSortingIndex is the type's place in the display order lists are
// sent in. A limit or warning counts as set when it is not -1000000.

#define TSupportedMeasurementType_FIELDS(F)     \
    F(Integer, SupportedMeasurementTypeID)      \
    F(Integer, DeviceLevel)                     \
    F(Integer, DeviceType)                      \
    F(Integer, DeviceDisplayGroup)              \
    F(Integer, DeviceSortingIndex)              \
    F(Integer, DeviceString)                    \
    F(Integer, DeviceCount)                     \
    F(String<2048>, DeviceChannels)             \
    F(String<2048>, DeviceInputIds)             \
    F(String<32>, Description)                  \
    F(String<32>, DescriptionShort)             \
    F(String<32>, DescriptionUnit)              \
    F(String<4>, DescriptionSymbol)             \
    F(Boolean, DoesEventDownload)               \
    F(Boolean, DoesTrendDownload)               \
    F(Boolean, IsGraphable)                     \
    F(Boolean, HasIdleLowLimit)                 \
    F(Boolean, HasIdleHighLimit)                \
    F(Boolean, HasFloatLowLimit)                \
    F(Boolean, HasFloatHighLimit)               \
    F(Boolean, HasChargeLowLimit)               \
    F(Boolean, HasChargeHighLimit)              \
    F(Boolean, HasDischargeLowLimit)            \
    F(Boolean, HasDischargeHighLimit)           \
    F(Boolean, HasIdleLowWarning)               \
    F(Boolean, HasIdleHighWarning)              \
    F(Boolean, HasFloatLowWarning)              \
    F(Boolean, HasFloatHighWarning)             \
    F(Boolean, HasChargeLowWarning)             \
    F(Boolean, HasChargeHighWarning)            \
    F(Boolean, HasDischargeLowWarning)          \
    F(Boolean, HasDischargeHighWarning)

namespace model {

class TSupportedMeasurementType : public TItem {
    KRO_ITEM(TSupportedMeasurementType, TItem, TSupportedMeasurementType_FIELDS)
};
KRO_ITEM_RULES(TSupportedMeasurementType, TSupportedMeasurementType_FIELDS)

class TSupportedMeasurementTypes : public TItems {
    KRO_ITEMS(TSupportedMeasurementTypes, TSupportedMeasurementType)
};

} // namespace model
