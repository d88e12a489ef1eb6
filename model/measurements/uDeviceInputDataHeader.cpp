/*
 * Implements the header record from its field list, keyed by DeviceInputDataHeaderID, at object
 * version 21.
 */
#include "model/measurements/uDeviceInputDataHeader.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInputDataHeader, TDeviceInputDataHeader_RulesBase, "DeviceInputDataHeader",
                        "DeviceInputDataHeaderID", 21, TDeviceInputDataHeader_FIELDS)

} // namespace model
