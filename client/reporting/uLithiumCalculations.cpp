/*
 * Finds the lowest value, the highest value and the spread of a set of readings, and turns a
 * reading into display text, with not-a-number standing for no value.
 */
#include "client/reporting/uLithiumCalculations.h"

#include "model/inputs/uMeasurementTypes.h"
#include "model/rules/uDataPointWithLimitBroker.h"

#include <cmath>
#include <limits>

using namespace model;

double LithiumTableDiff(const TDataPointWithLimitBroker &broker, const TIntegerList &keys, double &min, double &max)
{
    min = std::numeric_limits<double>::quiet_NaN();
    max = std::numeric_limits<double>::quiet_NaN();
    if (keys.Count() == 0)
        return max - min;
    if (broker.GetDataPointByKey(keys.Get(0)) == nullptr)
        return 0;
    // An error marker or a missing value is no reading: taking it would
    // make the lowest a marker and the spread about a million.
    for (int i = 0; i < keys.Count(); ++i) {
        const TDataPointWithLimit *point = broker.GetDataPointByKey(keys.Get(i));
        if (point == nullptr || !MeasurementIsValid(point->GetValue()))
            continue;
        const double value = point->GetValue();
        // A not-a-number min means that no reading has been taken yet, so the first valid one sets
        // both ends. Values 3.30, 3.25 and 3.41 leave min 3.25 and max 3.41, a spread of 0.16; a
        // single value gives 0.
        if (std::isnan(min)) {
            min = max = value;
            continue;
        }
        if (!(value >= min))
            min = value;
        if (value > max)
            max = value;
    }
    return max - min;
}

std::string LithiumDisplayValue(int measurementType, bool asVariation, double value)
{
    if (std::isnan(value))
        return {};
    return DecodeMeasurementValue(measurementType, asVariation, {}, value);
}
