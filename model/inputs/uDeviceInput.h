#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

#include <string>
#include <string_view>

// One measured quantity of a controller: where it sits, what it measures
// and the alarm limits and warning levels of each operating state of its
// string. The record's class is its kind (TDeviceInputCurrent, ...); one
// TDeviceInputs list holds records of every kind.
//
// The field order is the stored layout: the direct SQL reader addresses the
// columns "C_12_F1" to "C_12_F30" by number, and the kinds' own columns
// continue from "_F31". Note the idle pairs are low-then-high, every other
// pair high-then-low.
//
// A limit or warning of -1000000 is not set. A new record holds 0 in each,
// which reads as a real limit: creators set what they do not fill to
// -1000000. DeviceType is the R3300 measurement type as decimal text ("-1"
// where the R3302 type has none); MeasurementTypeId the R3302 type.
// ChgDchgLimitHighx and ChgDchgLimitLowx are a former combined band that is
// only carried along.

#define TDeviceInput_FIELDS(F)       \
    F(Integer, DeviceInputID)        \
    F(Integer, R3300ID)              \
    F(String<100>, ConnectionString) \
    F(String<10>, DeviceType)        \
    F(Single, FloatLimitHigh)        \
    F(Single, FloatLimitLow)         \
    F(Single, ChgDchgLimitHighx)     \
    F(Single, ChgDchgLimitLowx)      \
    F(Integer, MBStringNum)          \
    F(Integer, MBNum)                \
    F(Integer, DeviceLevel)          \
    F(Integer, DeviceDisplayGroup)   \
    F(Integer, ScopeHierarchyId)     \
    F(Integer, MeasurementTypeId)    \
    F(String<64>, DeviceName)        \
    F(String<64>, DeviceDescription) \
    F(Single, IdleLimitLow)          \
    F(Single, IdleLimitHigh)         \
    F(Single, ChgLimitHigh)          \
    F(Single, ChgLimitLow)           \
    F(Single, DchgLimitHigh)         \
    F(Single, DchgLimitLow)          \
    F(Single, WarnFloatHigh)         \
    F(Single, WarnFloatLow)          \
    F(Single, WarnChgHigh)           \
    F(Single, WarnChgLow)            \
    F(Single, WarnDchgHigh)          \
    F(Single, WarnDchgLow)           \
    F(Single, WarnIdleLow)           \
    F(Single, WarnIdleHigh)          \
    F(Integer, Version)

namespace model {

class TDeviceInput : public TItem {
    KRO_ITEM(TDeviceInput, TItem, TDeviceInput_FIELDS)
};
KRO_ITEM_RULES(TDeviceInput, TDeviceInput_FIELDS)

// Holds inputs of every kind; readers tell them apart by class.
class TDeviceInputs : public TItems {
    KRO_ITEMS(TDeviceInputs, TDeviceInput)
};

// The alarm band and warning levels of one operating state of the string.
struct TLimitBand {
    double Low;
    double High;
    double WarnLow;
    double WarnHigh;

    // A band whose four values are all -1000000 is not there.
    bool IsPresent() const;
};

// The band of a string state (TStringState): idle, float, charge and
// discharge have bands of their own; offline and ready read the float band.
// Any other state has none: four times -1000000.
TLimitBand GetLimitBand(const TDeviceInput &input, int stringState);

// ConnectionString: comma-separated Name=value pairs with decimal values,
// in the order Index (string number), MBIndex (monoblock number), Mon (the
// measuring unit's address; absent or 0 reads as 247), Port, Pos and Chan
// (the measuring module's port, position and channel).
std::string EncodeConnString(int stringNumber);
std::string EncodeMBConnString(int stringNumber, int monoblockNumber);
std::string EncodeMBConnStringWithLocation(int stringNumber, int monoblockNumber, int mon, int port, int pos,
                                           int chan);
// The located form: Index, MBIndex, Mon, Port and Chan each present with a
// whole number (Pos is not required); names match without regard to case.
bool IsConnectionStringNewFormat(std::string_view connectionString);

} // namespace model
