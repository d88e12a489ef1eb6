#pragma once

#include "model/rules/uRawMeasurementData.h"
#include "model/rules/uRawMeasurementDataCounter.h"
#include "model/uModelNamespace.h"

#include <cstdint>
#include <istream>
#include <memory>

namespace model {

// Reads an R3302 measurement log into a grid: a counting pass sizes the
// grid, a second pass from the same start fills it. The header row gives
// the columns' headers ("scope|type" or "scope|type|statistic", integers,
// or the same with ":" as the controller writes them; any other cell
// leaves its column without one), the timestamp column of each data row its
// timestamp, the other fields of the data rows the cells; the lines above
// the header and a names line are ignored.
//
// Not thread-safe: one read at a time, on one thread.
class TRawMeasurementDataReader {
public:
    // The most cells a grid may have: a log whose rows x columns exceed it
    // is refused before anything is built.
    static constexpr std::int64_t DefaultMaxCells = std::int64_t{64} * 1024 * 1024;

    explicit TRawMeasurementDataReader(std::int64_t maxCells = DefaultMaxCells) : FMaxCells(maxCells) {}

    TRawMeasurementDataCount GetCount(std::istream &stream);
    // The grid, owned by the caller. A log larger than the limit, or one
    // whose second pass finds a row or column the first did not count (a
    // log that changed in between), raises Exception and hands nothing on.
    std::unique_ptr<TRawMeasurementData> ReadDataFromStream(std::istream &stream);

private:
    // Constant after construction.
    const std::int64_t FMaxCells;
};

} // namespace model
