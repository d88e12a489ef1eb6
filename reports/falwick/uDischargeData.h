#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "model/rules/uSensorData.h"
#include "model/rules/uSensorMBData.h"

#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace kroshare {
class TItems;
} // namespace kroshare

namespace server {
class TServerServices;
class TVeltoServerEngine;
} // namespace server

using namespace kroshare;
using namespace model;

namespace reports {

// A failure to load a discharge memory; the message is the report's error text.
KRO_DECLARE_EXCEPTION(EDischargeData, Exception);

// A discharge header is one whose start lies within this many seconds of the
// report's start time (before it, or less than this after it).
inline constexpr int DischargeHeaderWindowSeconds = 30;

// Two current values closer than this count as equal (a "zero" sample).
inline constexpr double DischargeCurrentTolerance = 0.001;

// The discharge memory of one controller at a given time: one series of
// samples per measurement input of the strings asked for, sorted, with the
// first block samples kept aside as pre-discharge values, and the means to
// find a string's discharge span in its current samples and cut the
// string's series down to it.
//
// One thread: it holds its own engine, which is not thread-safe, over the
// services given at construction; they must outlive the collector. The series
// lists are the collector's; callers read them and change samples and header
// limits in place, and tests may fill them directly instead of Execute.
class TDischargeData {
public:
    explicit TDischargeData(const server::TServerServices &services);
    ~TDischargeData();
    TDischargeData(const TDischargeData &) = delete;
    TDischargeData &operator=(const TDischargeData &) = delete;

    void SetR3300ID(int r3300Id) { FR3300ID = r3300Id; }
    int R3300ID() const { return FR3300ID; }
    void SetStartTime(TDateTime startTime) { FStartTime = startTime; }
    TDateTime StartTime() const { return FStartTime; }

    // The string numbers to load; the caller fills them, e.g. with
    // SetStringsToGet from the report's comma-separated text.
    TIntegerList &StringsToGet() { return *FStringsToGet; }
    const TIntegerList &StringsToGet() const { return *FStringsToGet; }
    // Replaces the string numbers with those of a text such as "1,2,4".
    void SetStringsToGet(std::string_view commaText);

    // The collector's engine, for the caller's other reads of the same
    // controller.
    server::TVeltoServerEngine &Engine() { return *FVeltoEngine; }

    // The series. String-level lists sort by "StringIndex", block voltages
    // and post temperatures by "StringIndex,Index"; module voltages keep
    // their load order.
    TSensorDatas &StrVoltages() { return *FStrVoltages; }
    TSensorDatas &StrTemps() { return *FStrTemps; }
    TSensorDatas &StrCurrents() { return *FStrCurrents; }
    TSensorMBDatas &MBVoltages() { return *FMBVoltages; }
    TSensorMBDatas &LithiumModuleVoltages() { return *FLithiumModuleVoltages; }
    TSensorMBDatas &PostTemperatures() { return *FPostTemperatures; }
    // One series per block-voltage (post-temperature) series, holding a
    // copy of its first stored sample when it had one.
    TSensorMBDatas &LithiumPreDischargeMBVoltages() { return *FLithiumPreDischargeMBVoltages; }
    TSensorMBDatas &LithiumPreDischargePostTemperatures() { return *FLithiumPreDischargePostTemperatures; }
    const TSensorDatas &StrVoltages() const { return *FStrVoltages; }
    const TSensorDatas &StrTemps() const { return *FStrTemps; }
    const TSensorDatas &StrCurrents() const { return *FStrCurrents; }
    const TSensorMBDatas &MBVoltages() const { return *FMBVoltages; }
    const TSensorMBDatas &LithiumModuleVoltages() const { return *FLithiumModuleVoltages; }
    const TSensorMBDatas &PostTemperatures() const { return *FPostTemperatures; }
    const TSensorMBDatas &LithiumPreDischargeMBVoltages() const { return *FLithiumPreDischargeMBVoltages; }
    const TSensorMBDatas &LithiumPreDischargePostTemperatures() const { return *FLithiumPreDischargePostTemperatures; }

    // Loads the series of the strings to get from the discharge headers at
    // the start time, writing one "DeviceType:" line per input to standard
    // output. The six measurement lists are emptied first; the pre-discharge
    // lists are appended to. Raises EDischargeData on any failure.
    void Execute();

    // The discharge span of the string-current series at the position in
    // StrCurrents: the threshold is the given one when useThreshold is set,
    // else that of the series' string. Start and end are left as they are
    // when there is no such series or it has no samples.
    void CalculateTimespan(int position, TDateTime &start, double threshold, bool useThreshold,
                           TDateTime &end) const;
    // Removes from every series of the string of the current series at the
    // position the samples recorded before start or after end; samples at
    // start or end stay. Nothing happens without such a series or samples.
    void TrimDischargeData(int position, TDateTime end, TDateTime start);
    // Empties every series list, the pre-discharge ones too, once nothing
    // reads the samples any more, and gives their memory back to the system.
    void ReleaseSeries();
    // The DischargeThreshold of the string's current input; 0 unless the
    // string has exactly one current input.
    double GetDischargeThreshold(int stringNumber) const;

private:
    void FillSensorDatas(int stringNumber);
    // Loads the discharge header and samples of each (input key, series).
    void LoadSeries(const std::vector<std::pair<int, TSensorData *>> &wanted);
    void SortLists();
    void TakeLithiumPreDischargeData();

    // Constant after construction (the objects; their content changes).
    const std::unique_ptr<server::TVeltoServerEngine> FVeltoEngine;
    const std::unique_ptr<TIntegerList> FStringsToGet;
    const std::unique_ptr<TSensorDatas> FStrVoltages;
    const std::unique_ptr<TSensorDatas> FStrTemps;
    const std::unique_ptr<TSensorDatas> FStrCurrents;
    const std::unique_ptr<TSensorMBDatas> FMBVoltages;
    const std::unique_ptr<TSensorMBDatas> FLithiumModuleVoltages;
    const std::unique_ptr<TSensorMBDatas> FPostTemperatures;
    const std::unique_ptr<TSensorMBDatas> FLithiumPreDischargeMBVoltages;
    const std::unique_ptr<TSensorMBDatas> FLithiumPreDischargePostTemperatures;

    TDateTime FStartTime;
    int FR3300ID = 0;
};

} // namespace reports
