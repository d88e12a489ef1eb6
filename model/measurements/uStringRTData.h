#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The live state of one battery string: voltage and current, ambient
// conditions, the lowest and highest monoblock values with the numbers of
// the monoblocks concerned, and monoblock counts. Fields marked R3302 stay 0
// in R3300 readings; MBsOnLine and MBsMapped come from R3300 readings only.
// The key is the string number in R3302 readings and 0 in R3300 readings.
// Mode is the string's state as text ("Float", ...). Transferred only.

#define TStringRTData_FIELDS(F)             \
    F(Integer, StringRTDataID)              \
    F(Double, Voltage)                      \
    F(Double, Current)                      \
    F(Double, RippleCurrent)                \
    F(Double, Temperature)                  \
    F(Double, Temperature2)                 \
    F(Double, Humidity)                     \
    F(Integer, MinMBIndex)                  \
    F(Double, MinMBVoltage)                 \
    F(Integer, MaxMBIndex)                  \
    F(Double, MaxMBVoltage)                 \
    F(Integer, R3300ID)                     \
    F(Integer, StringNum)                   \
    F(String<10>, Mode)                     \
    F(Double, MBVariation)                  \
    F(Integer, MinMBImpedance)              \
    F(Double, MinImpedance)                 \
    F(Integer, MaxMBImpedance)              \
    F(Double, MaxImpedance)                 \
    F(Integer, MinMBTemperature)            \
    F(Double, MinTemperature)               \
    F(Integer, MaxMBTemperature)            \
    F(Double, MaxTemperature)               \
    F(Boolean, PostTemperaturePresent)      \
    F(Integer, MBsOnLine)                   \
    F(Integer, MBsMapped)                   \
    F(Single, AmbientVar)                   \
    F(Single, BlockTemperatureVar)          \
    F(Single, AmbientMedian)                \
    F(Single, BlockTemperatureMedian)

namespace model {

class TStringRTData : public TItem {
    KRO_ITEM(TStringRTData, TItem, TStringRTData_FIELDS)

    // A string of an R3302 starts without values: -1000000 in the string
    // values and every extreme, no post-temperature sensor.
    void StartR3302Reading();

    // One monoblock value of a started R3302 string updates the extremes of
    // its quantity: -1000000 is passed over (an error code is taken), the
    // first value taken sets both lowest and highest, and only a strictly
    // lower or higher value replaces one, so of equal values the first
    // monoblock stays. A temperature, with or without a value, shows the
    // sensors are there.
    void TakeMonoblockVoltage(int monoblock, double value);
    void TakeMonoblockImpedance(int monoblock, double value);
    void TakeMonoblockTemperature(int monoblock, double value);

    // MBVariation from the voltage extremes: highest minus lowest, or
    // -1000400 (no reading) when either is no reading.
    void UpdateMBVariation();
};
KRO_ITEM_RULES(TStringRTData, TStringRTData_FIELDS)

class TStringRTDatas : public TItems {
    KRO_ITEMS(TStringRTDatas, TStringRTData)

    // The record of an R3302 string, keyed by its number; made and started
    // when the list lacks it.
    TStringRTData &R3302String(int stringNumber);
};

} // namespace model
