#pragma once

#include "model/rules/uRawMeasurementData.h"
#include "model/uModelNamespace.h"

namespace model {

class TDeviceInputs;
class TDeviceInputSummarys;

// Turns the grid of an R3302 long-term log into the periodic summaries of
// device inputs. No state: any thread may call it on lists and a grid that
// no other thread uses meanwhile.
class TRawMeasurementDataToSummaries {
public:
    // Appends, for each input and each used row, a summary of the input's
    // columns of that row: the instantaneous value, average, minimum and
    // maximum of its measurement type at its scope, and the error code of
    // its error channel applied to the average. A row where none of these
    // cells is set gives none. The inputs are only read.
    static void GenerateSummariesFromRawData(const TDeviceInputs &inputs, TDeviceInputSummarys &summaries,
                                             const TRawMeasurementData &data);

    // The string of the input at the scope of the first string-voltage
    // column without statistic; -1 when none.
    static int GetStringNumber(const TRawMeasurementData &data, const TDeviceInputs &inputs);
};

} // namespace model
