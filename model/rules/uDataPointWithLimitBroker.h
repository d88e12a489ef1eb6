#pragma once

// The latest reading with limits of every (controller, string, measurement
// type, monoblock) its owner has seen, and the questions a string view or a
// statistics step asks of such a set. No engine and no database: the server
// builds one per statistics call, the client's views keep one each.

#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/uModelNamespace.h"

#include <string>
#include <vector>

namespace model {

// In the queries, an argument noted "any" matches every value of its field
// when it is AnyDataPointField; every other argument must be equal.
inline constexpr int AnyDataPointField = -2;

// The figures of one measurement type over one string; -1000000 (and
// monoblock 0) for each figure not found.
struct TDataPointStatistics {
    double Average = NoMeasurementValue;
    double Median = NoMeasurementValue;
    double Variation = NoMeasurementValue; // |maximum - minimum|
    double MinValue = NoMeasurementValue;
    int MinMonoblock = 0;
    double MaxValue = NoMeasurementValue;
    int MaxMonoblock = 0;
};

// Which limits at least one reading of a type has set (other than -1000000).
struct TDataPointLimitsSet {
    bool LowLimit = false;
    bool HighLimit = false;
    bool LowWarning = false;
    bool HighWarning = false;
};

// Not thread-safe: it belongs to its owner's thread. Readings handed out by
// pointer are the held ones; they stay valid until Clear or the broker's end.
class TDataPointWithLimitBroker {
public:
    TDataPointWithLimitBroker();
    TDataPointWithLimitBroker(const TDataPointWithLimitBroker &) = delete;
    TDataPointWithLimitBroker &operator=(const TDataPointWithLimitBroker &) = delete;

    // Drops every reading; keys handed out are never handed out again.
    void Clear();

    // Merges readings in: one already held (same controller, string, type
    // and monoblock) takes the incoming values and keeps its key; a new one
    // is held under the next key (1, 2, 3, ... in order of first arrival).
    // What is not in the incoming set stays as it was.
    void UpdateData(const TDataPointWithLimits &readings);

    // The first held reading that matches, all arguments any; nullptr when
    // none does.
    TDataPointWithLimit *GetDataPoint(int r3300ID, int stringNumber, int monoblockNumber, int measurementType) const;
    // The held reading with the key; nullptr when none has it.
    TDataPointWithLimit *GetDataPointByKey(int key) const;
    // The key of the first exact match; -1 when none.
    int GetDataPointKey(int r3300ID, int stringNumber, int monoblockNumber, int measurementType) const;
    // Appends, for the monoblocks firstMonoblock .. firstMonoblock + count - 1
    // in turn, the keys of the exact matches in holding order.
    void GetDataPointKeys(int r3300ID, int stringNumber, int firstMonoblock, int count, int measurementType,
                          std::vector<int> &keys) const;

    // The queries below append copies, which belong to the caller's list.

    // A copy of the reading of each key, in the keys' order; a key that is
    // not held is skipped.
    void GetDataPointsByKeys(const std::vector<int> &keys, TDataPointWithLimits &readings) const;
    // Copies of the matches in holding order, all arguments any.
    void GetDataPoints(int r3300ID, int stringNumber, int monoblockNumber, int measurementType,
                       TDataPointWithLimits &readings) const;
    // The same, then the whole list sorted by string and monoblock number.
    void GetDataPointsForString(int r3300ID, int stringNumber, int monoblockNumber, int measurementType,
                                TDataPointWithLimits &readings) const;
    // Copies of the matches being measured (IsProcessing), all arguments any.
    void GetProcessingPoints(int r3300ID, int stringNumber, int measurementType, TDataPointWithLimits &readings) const;
    // The list becomes a copy of every held reading.
    void TakeCopy(TDataPointWithLimits &readings) const;

    // LimitsStringState of the first string-voltage reading (type 3,
    // monoblock 0) that matches, both arguments any; 3 when there is none.
    int GetStringState(int r3300ID, int stringNumber) const;
    // The number of readings of the controller and type; the string any.
    int CountTypes(int r3300ID, int stringNumber, int measurementType) const;
    // All arguments any.
    TDataPointLimitsSet MeasurementTypeHasLimitsSet(int r3300ID, int stringNumber, int measurementType) const;
    // Appends each matching string number not yet listed, in order of first
    // appearance; both arguments any.
    void ListStrings(int r3300ID, int measurementType, std::vector<int> &strings) const;
    // Appends each matching monoblock number above 0 not yet listed, then
    // sorts the whole list ascending; all arguments any.
    void ListMonoblocks(int r3300ID, int stringNumber, int measurementType, std::vector<int> &monoblocks) const;

    // Over the monoblock-level readings (device level 3) of exactly the
    // controller and string, and only when monoblockLevelOnly is set: the
    // monoblock of each reading in alarm goes into alarms, of each reading in
    // warning and not in alarm into warnings, each number once. The counts
    // are the lists' sizes afterwards: a monoblock counts once however many
    // of its types are in alarm, and may be in both lists.
    void CountAlarms(int r3300ID, int stringNumber, bool monoblockLevelOnly, int &warningCount, int &alarmCount,
                     std::vector<int> &warnings, std::vector<int> &alarms) const;

    // Over the readings (values above -1000000) of exactly the controller,
    // string and type: the extremes with the monoblock of the first reading
    // that reached each, their spread, the mean (also when the readings sum
    // to 0) and the median (the mean of the two middle values for an even
    // count).
    TDataPointStatistics CalculateStatistics(int r3300ID, int stringNumber, int measurementType) const;

    // One line per held reading, in holding order:
    // "ID=<key>,Type=<type>,Str=<string>,MB=<monoblock>,DI=<input>,Val=<value>".
    void DumpMeasurements(std::vector<std::string> &lines) const;

private:
    // The held reading of exactly this identity.
    TDataPointWithLimit *FindPoint(int r3300ID, int stringNumber, int monoblockNumber, int measurementType) const;

    // The held readings, their local key as primary key (indexed).
    TDataPointWithLimits FData;
    // The last key handed out.
    int FKeyCounter = 0;
};

} // namespace model
