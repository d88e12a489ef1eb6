#pragma once

#include "KroShare/uIntegerList.h"

#include <string>

namespace model {
class TDataPointWithLimitBroker;
} // namespace model

using namespace kroshare;

// Small helpers for the readings of lithium strings, whose blocks are
// grouped in modules of eight. Free functions without state: any thread, as
// long as the broker is not changed meanwhile.

// The spread of the valid readings the keys name, with their lowest and
// highest value in min and max (not-a-number when none was taken). No keys:
// not-a-number. A first key without a reading: 0, min and max left
// not-a-number. Keys without a reading and readings that are no measurement
// (-1000000 or an error code below it) are skipped.
double LithiumTableDiff(const model::TDataPointWithLimitBroker &broker, const TIntegerList &keys, double &min, double &max);

// The text of a lithium reading as shown: empty for not-a-number and for an
// invalid reading, otherwise the registry's text for the type.
std::string LithiumDisplayValue(int measurementType, bool asVariation, double value);
