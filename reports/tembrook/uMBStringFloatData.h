#pragma once

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroExceptions.h"
#include "model/inputs/uDeviceInput.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uSummaryDataPoint.h"
#include "reports/tembrook/uDataPointWithLimits.h"
#include "reports/tembrook/uDischargeActivity.h"

#include <memory>
#include <vector>

namespace server {
class TVeltoServerEngine;
} // namespace server

using namespace kroshare;
using namespace model;

namespace reports {

// "String configuration not found for string number %d and R3300ID %d".
KRO_DECLARE_EXCEPTION(EMBStringFloatData, Exception);

// Two summaries of different blocks belong to the same moment when their
// times lie less than this many whole seconds apart.
inline constexpr int CrossMonoblockWindowSeconds = 120;

// What the string history report shows of one string over a period, from
// the stored daily summaries of its inputs: one point per block for voltage,
// post temperature and ohmic value, the mean over all blocks of each at
// every summary time, the ambient series, the current summaries, string
// summaries, alarm counts and the mean ohmic baseline.
//
// One object serves all strings of a report: each Execute recomputes every
// result for one string and one period, and results stay valid until the
// next Execute. One thread at a time (the engine it borrows is not
// thread-safe).
class TMBStringFloatData {
public:
    // The engine is borrowed: it must outlive this object.
    explicit TMBStringFloatData(server::TVeltoServerEngine &engine);
    ~TMBStringFloatData();
    TMBStringFloatData(const TMBStringFloatData &) = delete;
    TMBStringFloatData &operator=(const TMBStringFloatData &) = delete;

    // Computes everything for the string from start's day to the end of
    // end's day, leaving out the summaries of the days on which one of the
    // activities (the string's discharges) starts or ends. A cleared
    // keepCelsius shows every temperature in Fahrenheit. Raises
    // EMBStringFloatData when the string has no input of the kinds used;
    // database errors propagate.
    void Execute(int r3300Id, int stringNumber, TDateTime start, TDateTime end,
                 const TDischargeActivities &activities, bool keepCelsius);

    // A block point's Min and Max from the stored day minimum and maximum
    // instead of the extremes of the daily averages (the raw CSV's form).
    void SetUseMinMax(bool useMinMax) { FUseMinMax = useMinMax; }
    bool UseMinMax() const { return FUseMinMax; }

    // One point per block input that has a point, in input order: InputNum
    // the block number, ReferenceID the string number.
    const TSummaryDataPoints &SummariesMBVoltage() const { return *FSummariesMBVoltage; }
    const TSummaryDataPoints &SummariesMBPostTemp() const { return *FSummariesMBPostTemp; }
    const TSummaryDataPoints &SummariesMBImpedance() const { return *FSummariesMBImpedance; }

    // Cross-block means over time, with the first block input's float limits.
    const TDataPointWithLimitses &SummariesAvgMBV() const { return *FSummariesAvgMBV; }
    const TDataPointWithLimitses &MBPostTemperatures() const { return *FMBPostTemperatures; }
    const TDataPointWithLimitses &MBOhmicTrend() const { return *FMBOhmicTrend; }
    // The ambient summaries' averages as a series, SourceIndex the string.
    const TDataPointWithLimitses &Temperatures() const { return *FTemperatures; }
    // Kept for the layout; this calculator leaves it empty.
    const TDataPointWithLimitses &CurrentTrend() const { return *FCurrentTrend; }

    // The string's voltage, ambient and current over the period.
    const TSummaryDataPoint &SummaryMBV() const { return *FSummaryMBV; }
    const TSummaryDataPoint &SummaryTemperature() const { return *FSummaryTemperature; }
    const TSummaryDataPoint &SummaryCurrent() const { return *FSummaryCurrent; }

    // The string-current summaries as loaded (discharge days left out,
    // sorted by time; a placeholder when the period had none).
    const TDeviceInputSummarys &RawCurrents() const { return *FRawCurrents; }

    // The mean of the valid ohmic baselines; -1000000 when there is none.
    double ImpedanceBaselineAverage() const { return FImpedanceBaselineAverage; }
    // The controller's charging regime is 1: block voltages are flagged only
    // for invalid values, never against their limits.
    bool LimitsUnknown() const { return FLimitsUnknown; }
    // Flagged block points of each kind.
    int MBVoltAlarms() const { return FMBVoltAlarms; }
    int MBImpAlarms() const { return FMBImpAlarms; }
    int MBTempAlarms() const { return FMBTempAlarms; }

private:
    using TSummaryLists = std::vector<std::unique_ptr<TDeviceInputSummarys>>;

    void PopulateDeviceInputs(int r3300Id, int stringNumber);
    void GetData(TDateTime start, TDateTime end);
    void PrepareList(TDeviceInputSummarys &list, const TDeviceInput &input, bool temperature);
    void RemoveDischargeData(TDeviceInputSummarys &list);
    const TDeviceInput *FindInput(int deviceInputId) const;
    void CalculateIndividualMBVoltage();
    void CalculatePointsAgainstLimits(const TSummaryLists &lists, TSummaryDataPoints &points, int &alarms,
                                      bool temperature);
    void CalculateDailyMBAvg(const TSummaryLists &lists, TDataPointWithLimitses &series) const;
    void CalculateSummaryVoltage();
    void CalculateStringSummary(const TDeviceInputSummarys &list, TSummaryDataPoint &summary);
    void MoveSummariesIntoDataPoints(const TDeviceInputSummarys &summaries, TDataPointWithLimitses &series,
                                     const char *fieldName, bool temperature) const;
    TSummaryDataPoint &NewPoint(TSummaryDataPoints &points, const TDeviceInput &input,
                                const TDeviceInputSummarys &list) const;

    // Constant after construction.
    server::TVeltoServerEngine &FEngine;

    // Options.
    bool FUseMinMax = false;

    // The state of the present Execute.
    int FStringNumber = 0;
    const TDischargeActivities *FActivities = nullptr;
    bool FKeepCelsius = true;
    TDateTime FStart{};
    TDateTime FEnd{};
    std::unique_ptr<TDeviceInputs> FDeviceInputs;
    TSummaryLists FMBVoltageLists;
    TSummaryLists FMBPostTempLists;
    TSummaryLists FMBImpedanceLists;
    std::unique_ptr<TDeviceInputSummarys> FRawTemperatures;
    std::unique_ptr<TDeviceInputSummarys> FRawCurrents;
    std::unique_ptr<TDeviceInputSummarys> FRemovedSummaries;

    // Results.
    std::unique_ptr<TSummaryDataPoints> FSummariesMBVoltage;
    std::unique_ptr<TSummaryDataPoints> FSummariesMBPostTemp;
    std::unique_ptr<TSummaryDataPoints> FSummariesMBImpedance;
    std::unique_ptr<TDataPointWithLimitses> FSummariesAvgMBV;
    std::unique_ptr<TDataPointWithLimitses> FMBPostTemperatures;
    std::unique_ptr<TDataPointWithLimitses> FMBOhmicTrend;
    std::unique_ptr<TDataPointWithLimitses> FTemperatures;
    std::unique_ptr<TDataPointWithLimitses> FCurrentTrend;
    std::unique_ptr<TSummaryDataPoint> FSummaryMBV;
    std::unique_ptr<TSummaryDataPoint> FSummaryTemperature;
    std::unique_ptr<TSummaryDataPoint> FSummaryCurrent;
    double FImpedanceBaselineAverage = -1000000;
    bool FLimitsUnknown = false;
    int FMBVoltAlarms = 0;
    int FMBImpAlarms = 0;
    int FMBTempAlarms = 0;
};

} // namespace reports
