#pragma once

#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

// Builds the CSV files of measurements (uExporterCSVFileWriter.h) from
// recordings with their samples, or from periodic summaries. Rows are whole
// seconds: each sample or summary goes to the row of its time cut to the
// second, rows in the order their first value came. Columns beyond the
// writer's limit are left out, and an error is logged naming their inputs.
class TExporterCSVItems {
public:
    // One column per recording whose input is among the inputs, recordings
    // ordered by input key; each sample's value in its recording's column.
    // Two recordings of one input share the first one's column.
    static void WriteEvents(const TDeviceInputs &inputs, const TDeviceInputDataHeaders &headers,
                            const std::string &path, const TDeviceInputDataDetails &details);
    // Four columns per input in list order (instantaneous value, minimum,
    // maximum, average); summaries of other inputs are left out.
    static void WriteSummaries(const TDeviceInputs &inputs, const TDeviceInputSummarys &summaries,
                               const std::string &path);

    // The value in the general form of up to 15 significant digits with "."
    // as decimal separator; empty for a value of -1000000 or below (no
    // reading) and for one that is not a number.
    static std::string DoubleToString(double value);
};

} // namespace model
