#pragma once

#include "model/rules/uRawMeasurementData.h"
#include "model/uModelNamespace.h"

#include <string>

namespace model {

class TDeviceInputs;
class TDeviceInputDataDetails;
class TDeviceInputDataHeaders;

// Turns the grid of an R3302 charge or discharge log into data headers and
// their samples, and can replace the log's string voltage by the sum of its
// monoblock voltages. No state: any thread may call it on lists and a grid
// that no other thread uses meanwhile.
class TRawMeasurementDataToEvents {
public:
    // Appends one header for each input whose DeviceType is the device type
    // and whose instantaneous column or error column the grid has: a
    // TDischargeSummaryHeader for a string-voltage input, else a plain one,
    // starting at the first timestamp, with the limits and warnings of the
    // mode ("C" charge, any other discharge), DownloadID1 the download id
    // and DownloadID2 the string. None when no row is used or the first
    // timestamp is 0 or less.
    static void GenerateHeadersFromRawData(const TDeviceInputs &inputs, int deviceType, const std::string &mode,
                                           int downloadId, const TRawMeasurementData &data,
                                           TDeviceInputDataHeaders &headers);

    // Appends, for each header whose input is in the list, one sample per
    // used row that has the input's instantaneous or error cell set, the
    // error code applied. The headers must be saved (have their keys).
    static void GenerateDetailsFromRawData(const TDeviceInputs &inputs, const TDeviceInputDataHeaders &headers,
                                           const TRawMeasurementData &data, TDeviceInputDataDetails &details);

    // Writes into the string-voltage column (the last column of an input of
    // device type 3) of each used row the sum of the row's monoblock
    // voltages (columns of inputs of device type 1), leaving out cells
    // without a reading. A row without any monoblock reading keeps its
    // string voltage. Nothing happens without a string-voltage column.
    static void RecalculateStringVoltage(TRawMeasurementData &data, const TDeviceInputs &inputs);

    // As TRawMeasurementDataToSummaries::GetStringNumber.
    static int GetStringNumber(const TRawMeasurementData &data, const TDeviceInputs &inputs);
};

} // namespace model
