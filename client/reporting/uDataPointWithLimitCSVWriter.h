#pragma once

#include "model/rules/uDataPointWithLimitBroker.h"

#include <filesystem>
#include <string>
#include <vector>

namespace model {
class TSupportedMeasurementType;
class TSupportedMeasurementTypes;
} // namespace model

using namespace model;

// Which limit columns a type has in a string state: the type's flags for
// Idle (1), Float (2), Charge (3) and Discharge (4); none in any other state.
struct TSupportedLimits {
    bool LowLimit = false;
    bool HighLimit = false;
    bool LowWarning = false;
    bool HighWarning = false;
};
TSupportedLimits GetSupportedLimits(const TSupportedMeasurementType &type, int stringState);

// Writes the current readings of one or more lead-acid strings of a system
// as CSV: per string a title, the string-level readings, statistics of each
// monoblock-level type and one line per monoblock. Add string after string,
// then save. Fields that hold text are quoted, a quote inside doubled.
//
// Not thread-safe: one owner thread. A writer made with the temperature unit
// "f" switches the registry's Celsius types to Fahrenheit for the whole
// process, for good.
class TDataPointWithLimitCSVWriter {
public:
    TDataPointWithLimitCSVWriter(int r3300ID, const std::string &temperatureUnit);
    virtual ~TDataPointWithLimitCSVWriter() = default;
    TDataPointWithLimitCSVWriter(const TDataPointWithLimitCSVWriter &) = delete;
    TDataPointWithLimitCSVWriter &operator=(const TDataPointWithLimitCSVWriter &) = delete;

    // Merges the readings into the writer's broker and appends the string's
    // block of lines; types are the system's supported types in the order
    // the lines follow.
    virtual void AddStringData(const std::string &stringName, int stringNumber, const TSupportedMeasurementTypes &types,
                               int stringState, const TDataPointWithLimits &limits);

    // UTF-8, every line ended by CR LF, no byte-order mark; raises
    // EInOutError when the file cannot be written.
    void SaveToFile(const std::filesystem::path &fileName) const;

    const std::vector<std::string> &Lines() const { return FData; }
    // What SaveToFile writes.
    std::string Text() const;

protected:
    // The statistics block of a string, shared by both writers.
    void AddStatistics(int stringNumber, const TSupportedMeasurementTypes &types);

    std::vector<std::string> FData;
    const int FR3300ID;
    TDataPointWithLimitBroker FPointBroker;
    const std::string FTemperatureUnit;
};

// The lithium twin: string readings of types 3, 4, 63, 64, 66 and 67, the
// statistics, and one line per block with its module's readings on the
// module's first block. String state -3: the title has no state.
class TLithiumDataPointWithLimitCSVWriter : public TDataPointWithLimitCSVWriter {
public:
    using TDataPointWithLimitCSVWriter::TDataPointWithLimitCSVWriter;

    void AddStringData(const std::string &stringName, int stringNumber, const TSupportedMeasurementTypes &types,
                       int stringState, const TDataPointWithLimits &limits) override;
};
