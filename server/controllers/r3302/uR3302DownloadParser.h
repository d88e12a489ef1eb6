#pragma once

#include "server/controllers/r3302/uCSVDownloadData.h"
#include "model/rules/uPbCSVParser.h"
#include "server/settings/uServerNamespace.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace model {
class TDeviceInput;
class TDeviceInputs;
} // namespace model

namespace server {

class TServerServices;

// Turns an R3302 measurement log (a CSV text) into TCSVDownloadData records,
// one per value, matched to the controller's device inputs.
//
// The log: an optional preamble line; a header row whose first column is the
// time and whose other columns name a quantity as "<sh_id>:<type>" or
// "<sh_id>:<type>:<sub-type>" (or the same with "|"); then one row per
// sample, the time in Unix seconds followed by one value per column.
// Columns that match no device input, and rows before the first valid time,
// give no records; a value without a reading is kept as -1000000.
//
// Not thread-safe: one load at a time, on one thread.
class TR3302DownloadParser {
public:
    // Columns 0 to MaxColumn have a slot; further columns are ignored.
    static constexpr std::int64_t MaxColumn = 65535;

    // The percentage of the lines read, each time it changes.
    std::function<void(int percent)> OnProgress;

    // The services' settings say what is logged; they must outlive the
    // parser.
    explicit TR3302DownloadParser(const TServerServices &services);

    // Appends the records of the log to `datas`, within one update bracket.
    // With `skipFirstLine` everything up to and including the first line
    // feed is the preamble. The inputs are only read, during the call.
    void LoadFromCSV(std::istream &stream, const TDeviceInputs &deviceInputs, TCSVDownloadDatas &datas,
                     bool skipFirstLine);

private:
    // A column that names a quantity of a device input; unmatched columns
    // keep no input.
    struct TDownloadColumn {
        // The SubMeasurementType of the column's records.
        int ColumnType = 0;
        // Borrowed from the inputs of the current load.
        const TDeviceInput *DeviceInput = nullptr;
    };

    static std::int64_t FindStartPosition(std::istream &stream);
    void AddColumn(const std::string &text, std::int64_t column);
    void AddValue(std::int64_t row, std::int64_t column, const std::string &text);
    void NewRow(std::int64_t row) const;

    // Constant after construction.
    const TServerServices &FServices;
    TPbCSVParser FParser;

    // Valid during one load.
    std::vector<TDownloadColumn> FColumns;
    const TDeviceInputs *FDeviceInputs = nullptr;
    TCSVDownloadDatas *FData = nullptr;
    // The Unix time of the current row; 0 while there is none.
    std::int32_t FCurrentTimestamp = 0;
    std::int64_t FLineCount = 0;
    int FProgress = 0;
    bool FLogParser = false;
};

} // namespace server
