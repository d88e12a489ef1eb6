#pragma once

#include "KroShare/uItemClass.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uStringRTData.h"
#include "model/uModelNamespace.h"

// The extremes, mean and spread of one measurement type (DeviceType, R3300
// numbering) over the monoblocks of one string. DeviceName is the string's
// name in R3302 statistics and empty in R3300 statistics, which have no mean
// and no spread (-1000000). The key is 0. Transferred only.

#define TMinMaxData_FIELDS(F)   \
    F(Integer, MinMaxDataID)    \
    F(Integer, R3300ID)         \
    F(Integer, StringNumber)    \
    F(Integer, DeviceType)      \
    F(String<64>, DeviceName)   \
    F(Integer, MinMB)           \
    F(Double, MinValue)         \
    F(Integer, MaxMB)           \
    F(Double, MaxValue)         \
    F(Double, Average)          \
    F(Double, Variation)

namespace model {

class TMinMaxData : public TItem {
    KRO_ITEM(TMinMaxData, TItem, TMinMaxData_FIELDS)

    // The statistics of the readings of this record's controller, string and
    // type: only readings count; of equal extremes the first stays. Without
    // a reading every value is -1000000 and both monoblocks 0. The mean is
    // that of the readings however they sum up (currents of 0 A average 0).
    void CalculateStatistics(const TDataPointWithLimits &readings);
};
KRO_ITEM_RULES(TMinMaxData, TMinMaxData_FIELDS)

class TMinMaxDatas : public TItems {
    KRO_ITEMS(TMinMaxDatas, TMinMaxData)

    // The three records an R3300 gives for one string from the statistics
    // it keeps: block voltage (1), ohmic value (5), block temperature (7).
    void AddR3300Statistics(int r3300ID, const TStringRTData &stringData);
};

} // namespace model
