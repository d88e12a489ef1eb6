#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// One recording of one device input: a charge or a discharge, with the
// limits that applied to it. Its samples are TDeviceInputDataDetail records
// that carry its key. The direct SQL paths of the server, the reports and
// the maintenance tools name the columns of this table by field position,
// so the field order is fixed.
//
// An R3302 recording is identified by DeviceInputID, DownloadID1 (the
// trigger identifier of the controller's log, see uLogIdentifier.h),
// DownloadID2 (the string number) and Mode; R3300 recordings leave the
// download identifiers, DeviceDescription and the warnings 0 or empty.
// Limits hold NoMeasurementValue where there is none.

#define TDeviceInputDataHeader_FIELDS(F)  \
    F(Integer, DeviceInputDataHeaderID)   \
    F(Integer, DeviceInputID)             \
    F(DateTime, StartDate)                \
    F(String<1>, Mode)                    \
    F(Single, HighLimit)                  \
    F(Single, LowLimit)                   \
    F(Single, TestLimit)                  \
    F(Single, Limit1)                     \
    F(Single, Limit2)                     \
    F(Integer, DischargeTestID)           \
    F(String<48>, DeviceDescription)      \
    F(Integer, DownloadID1)               \
    F(Integer, DownloadID2)               \
    F(Single, HighWarning)                \
    F(Single, LowWarning)

namespace model {

class TDeviceInputDataHeader : public TItem {
    KRO_ITEM(TDeviceInputDataHeader, TItem, TDeviceInputDataHeader_FIELDS)
};
KRO_ITEM_RULES(TDeviceInputDataHeader, TDeviceInputDataHeader_FIELDS)

// Holds plain headers and discharge summary headers side by side; readers
// test each record's class.
class TDeviceInputDataHeaders : public TItems {
    KRO_ITEMS(TDeviceInputDataHeaders, TDeviceInputDataHeader)
};

// Values of Mode. Only charge and discharge recordings are stored; the
// others describe an R3300's memories in lists read live from it.
inline constexpr const char *HeaderModeCharge = "C";
inline constexpr const char *HeaderModeDischarge = "D";
inline constexpr const char *HeaderModeChargeLogging = "A";  // charge memory still logging or triggering
inline constexpr const char *HeaderModeChargeFull = "B";
inline constexpr const char *HeaderModeCapacityLogging = "E"; // capacity memory still logging or triggering
inline constexpr const char *HeaderModeCapacityFull = "F";

// TestLimit marks the kind of an R3300 recording; other recordings hold 0
// there, ohmic-value recordings NoMeasurementValue.
inline constexpr float TestLimitR3300StringVoltage = -1000100.0F;
inline constexpr float TestLimitR3300MonoblockVoltage = 65535.0F;

} // namespace model
