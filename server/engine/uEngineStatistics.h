#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace model {
class TDeviceInput;
class TDeviceInputSummary;
class TDeviceInputSummarys;
class TMBImpedanceDeltas;
class TMBImpedances;
class TSiteStatuses;
class TStringTemperatures;
} // namespace model

namespace server {

struct TSqlWhere;

// The engine's operations on statistics of stored summaries, the report
// programs' data and the status cache. Lives exactly as long as its engine and
// is used as the engine is: on the engine's one thread.
class TEngineStatistics : public TEngineStore {
public:
    explicit TEngineStatistics(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ==== memory downloads, reading status, statistics and the status cache ====
    //
    // Download types: 0 charge, 1 discharge, 2 long-term, 3 ohmic value,
    // 4 limits, 5 mapping. The model of a controller (1 R3300, 2 R3302) is
    // the registry's; operations for both models do nothing for another.

    // ---- statistics of stored summaries ----

    // The first and last InputTime of a valid summary of the string's first
    // ohmic-value (string-voltage) input; 0 without either.
    TDateTime GetFirstImpedanceMeassurement(int r3300Id, int stringNumber);
    TDateTime GetLastImpedanceMeassurement(int r3300Id, int stringNumber);
    TDateTime GetFirstVoltageMeassurement(int r3300Id, int stringNumber);
    TDateTime GetLastVoltageMeassurement(int r3300Id, int stringNumber);
    // The condition of those aggregates; an empty text without the input.
    void GetSqlWhereForMinMaxImpedance(int r3300Id, int stringNumber, TSqlWhere &where);
    void GetSqlWhereForMinMaxVoltage(int r3300Id, int stringNumber, TSqlWhere &where);
    // The lowest and highest valid Average of the input's summaries from
    // from's day to the end of to's day; 0 without one.
    float GetMinAvgSummaryData(int deviceInputId, TDateTime from, TDateTime to);
    float GetMaxAvgSummaryData(int deviceInputId, TDateTime from, TDateTime to);
    void GetSqlWhereForMinMaxAvgSummaryData(int deviceInputId, TSqlWhere &where, TDateTime from, TDateTime to);
    // Whether the controller measures its strings' lowest and highest ohmic
    // values: an R3302 always, an R3300 by its stored versions.
    bool GetSiteMinMaxImpedance(int r3300Id);
    bool GetSiteMinMaxImpedanceForR3300(int r3300Id);
    bool GetSiteMinMaxImpedanceForR3302(int r3300Id);

    // ---- report data ----

    // One row per ohmic-value input of the string, in store order: its
    // limits and base value and, with readings, its lowest, highest and
    // latest summary of the period with the day's voltage and temperature.
    void GetMBImpedancesForDateRange(int r3300Id, int stringNumber, TDateTime from, TDateTime to,
                                     TMBImpedances &impedances, bool withReadings);
    // One row per ohmic-value input: the mean of its valid values over the
    // first `days` days from date1 and over the last `days` days to date2,
    // with the temperature of each window's last summary day.
    void GetMBImpedanceDeltasForDateRange(int r3300Id, int stringNumber, TDateTime date1, TDateTime date2,
                                          TMBImpedanceDeltas &deltas, int days);
    void GetStringTemperatureForDates(int r3300Id, int stringNumber, TDateTime date1, TDateTime date2,
                                      TStringTemperatures &temperatures);
    // The monoblock's input of the type (the string's one ambient input for
    // type 2) copied into input, and its summaries of the period; input
    // untouched and no summaries when there is none.
    void GetSingleMBSummarysForDateRange(int r3300Id, int stringNumber, int monoblockNumber, TDateTime from,
                                         TDateTime to, int deviceType, TDeviceInput &input,
                                         TDeviceInputSummarys &summaries);
    // The last sample of the monoblock voltage's last recording that
    // started from 10 s before from to before to; -1000000 without one.
    float GetMBDischargeEndVoltage(int r3300Id, int stringNumber, int monoblockNumber, TDateTime from, TDateTime to);
    static void InitDeviceInputSummary(TDeviceInputSummary &summary);
    // Removes the summaries whose field holds no reading.
    static void RemoveInvalidMeasurements(TDeviceInputSummarys &summaries, const std::string &fieldName);
    // One row from the string's first ohmic input and the mean float limits
    // of its first `count` monoblock-voltage inputs (count 1 when it has
    // fewer ohmic inputs; the mean's range 0 to 0 stands for all of them).
    void GetMBImpedancesLimitSugestion(int r3300Id, int stringNumber, int count, TMBImpedances &impedances);

    // ---- the status cache ----

    void GetStatusCache(TSiteStatuses &statuses, TDateTime since);
    TDateTime GetStatusCacheLastUpdate();
    // The string status (type 2) of each string of the controller.
    void SetStatusCacheStrings(int r3300Id, const std::string &status);
    // Whether each string of the controller has that string status.
    bool IsDashboardStringsInStatus(int r3300Id, const std::string &status);
    // The registry's; 0 for an unknown controller.
    int GetChargingRegime(int r3300Id);
};

} // namespace server
