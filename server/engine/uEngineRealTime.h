#pragma once

#include "server/engine/uEngineStore.h"
#include "server/settings/uServerNamespace.h"

#include <string>

namespace model {
class TDataPointWithLimits;
class TDataPoints;
class TDeviceInput;
class TDeviceInputSummarys;
class TDeviceInputs;
class TInputConfigurations;
class TInputStates;
class TMinMaxDatas;
class TMonoblockRTDatas;
class TStringLimit;
class TStringLimits;
class TStringRTDatas;
class TSupportedMeasurementTypes;
} // namespace model

namespace kroshare {
class TIntegerItems;
class TIntegerList;
} // namespace kroshare

namespace server {

// The engine's operations on real-time readings and data points with their
// limits, the limits and the supported measurement types. Lives exactly as long
// as its engine and is used as the engine is: on the engine's one thread.
class TEngineRealTime : public TEngineStore {
public:
    explicit TEngineRealTime(TVeltoServerEngine &engine) : TEngineStore(engine) {}

    // ==== real-time data and data points ====
    //
    // Live readings of strings and monoblocks, and the limits of the string
    // state that apply to them. The model of a controller (1 R3300, 2 R3302)
    // is the registry's; operations for both models do nothing for another.
    // Inputs come from the device-input store; a point or summary whose
    // input the store does not hold is skipped. Failures of the controllers
    // reach the caller. String states: 1 idle, 2 float, 3 charge,
    // 4 discharge; 5 asks for each point's own state. Kinds of an R3300
    // monoblock read: 0 voltage, 1 ohmic value, 2 post temperature,
    // 3 ohmic reading status.
    //
    // The string and monoblock reads go through the services' real-time
    // cache ("DETAIL" entries for string points, "SUMMARY" entries for
    // monoblock points): an entry is read from the controller again only
    // when more whole seconds than REALTIME_CACHE_AGE have passed since its
    // last read, however many callers ask. A failed read leaves the entry
    // empty and stale, so that the next call reads again.

    // ---- string readings ----

    // One record per listed string, from the controller of either model.
    void GetStringRTData(int r3300Id, const TIntegerList &stringNumbers, TStringRTDatas &rtDatas);
    void GetR3300StringRTData(int r3300Id, int stringNumber, TStringRTDatas &rtDatas);
    void GetR3300StringRTDataWithoutStates(int r3300Id, const TIntegerList &stringNumbers, TStringRTDatas &rtDatas);
    std::string GetR3300StringMode(int r3300Id, int stringNumber);
    int GetR3300StringModeEnum(int r3300Id, int stringNumber);

    // ---- data points with limits ----

    // Appends one record per point whose input is known, in point order,
    // with the input's limits and warnings for the string state (5: the
    // point's own) and the flags they give: a value strictly beyond a set
    // limit is in alarm (in warning for the warnings); a value equal to a
    // limit is inside, and -1000000 and the codes below it are neither.
    // Without `inputs` the points' inputs are copied from the store.
    void ApplyLimitsToDataPoints(const TDataPoints &points, int stringState, TDataPointWithLimits &out,
                                 const TDeviceInputs *inputs = nullptr);
    // The listed strings' readings and the controller's own (string 0)
    // with their limits in each reading's state; cached as "DETAIL".
    void GetStringRealTimeDataPoints(int r3300Id, const TIntegerList &stringNumbers, TDataPointWithLimits &out);
    // The string's monoblock readings, cached as "SUMMARY": of an R3300
    // its voltages, ohmic values and post temperatures (50 ms apart), of
    // an R3302 every monoblock and module reading with the module values.
    void GetRealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, TDataPoints &out);
    // The same with their limits in the state; an R3300's ohmic values
    // carry their reading status, and its ohmic baselines are added.
    void GetRealTimeDataPointsWithLimitsForMonoblocks(int r3300Id, int stringNumber, int stringState,
                                                      TDataPointWithLimits &out);

    // ---- monoblock readings ----

    // Appends the readings of the kind for every monoblock of the string's
    // stored range.
    void GetR3300RealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, int kind, TDataPoints &points);
    // The kind does not matter.
    void GetR3302RealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, int kind, TDataPoints &points);
    // Appends the readings of the kind of the listed monoblocks' inputs,
    // one register request per bus unit. When an input's connection text
    // lacks its location, nothing is read: the mapping of each such string
    // is queued for download instead.
    void GetR3300MBRealTimeForMonoblocks(int r3300Id, const TIntegerList &monoblocks, int kind, TDataPoints &points);
    // Replaces the list with the string's monoblock and module readings and
    // the module values derived from them.
    void GetR3302MBRealTimeForMonoblocks(int r3300Id, int stringNumber, TDataPoints &points);
    // Per module (module-voltage sense difference input, type 70): appends
    // its sum of block voltages (73) and, unless the points have them, its
    // block voltage variation (71), block temperature variation (72) and
    // sense difference (70) from the valid readings of its eight blocks.
    static void AddR3302MBRealTimeModuleSum(const TDeviceInputs &inputs, TDataPoints &points);
    // Marks each ohmic value point as being measured now or next from the
    // status point of its monoblock (bits 0 and 1 of its raw word).
    static void MergeRealTimeImpedanceReadingStatus(TDataPoints &points, const TDataPoints &statusPoints);
    // Appends one point per ohmic-baseline input of the string, its value
    // the baseline.
    void GetRealTimeImpedanceBaselines(int r3300Id, int stringNumber, TDataPoints &points);

    // ---- R3300 monoblock statistics ----

    // Ten records from the block start. Without refresh each takes the
    // limits of its ohmic and post-temperature inputs (by the monoblock of
    // their connection text). With refresh the inputs first take the
    // monoblock's configuration read from the controller (baseline, the
    // ohmic limits by the limit table, post-temperature limits), and those
    // changed are saved together once every record is done.
    void GetMBRTData(int r3300Id, int blockStart, TMonoblockRTDatas &out, bool refresh, const TIntegerItems &limitTable,
                     TDeviceInputs &ohmicInputs, TDeviceInputs &postTemperatureInputs);
    // Replaces the list with the records of the listed monoblocks (1 to
    // 1280), reading only the blocks of ten that hold one of them.
    void GetMBRTDataForMonoblocks(int r3300Id, const TIntegerList &monoblocks, TMonoblockRTDatas &out, bool refresh,
                                  const TIntegerItems &limitTable, TDeviceInputs &ohmicInputs,
                                  TDeviceInputs &postTemperatureInputs);
    // The listed monoblocks' wanted readings with the limits of the inputs
    // given for them; the voltage limits those of the string's controller
    // mode. A kind is read only when it is wanted and inputs are given.
    void GetR3300MBRTDataWithLimits(int r3300Id, int mode, const TIntegerList &monoblocks, bool wantVoltage,
                                    bool wantOhmic, bool wantPostTemperature, const TDeviceInputs &voltageInputs,
                                    const TDeviceInputs &ohmicInputs, const TDeviceInputs &postTemperatureInputs,
                                    TMonoblockRTDatas &out);

    // ---- lowest and highest readings of a string ----

    // Appends, per listed string, the statistics of its measurement types.
    void GetRealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &data);
    // Block voltage, ohmic value and block temperature as the controller
    // keeps them; no mean and no spread.
    void GetR3300RealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &data);
    // Every monoblock-level type of the string, in display order, from its
    // monoblock readings, with the string's name.
    void GetR3302RealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &data);

    // ---- stored readings as data points ----

    // Appends one point per summary whose input is listed: its Average at
    // its InputTime.
    static void ConvertSummariesToDataPoints(const TDeviceInputSummarys &summaries, const TDeviceInputs &inputs,
                                             TDataPoints &out);
    // The string state that the thresholds of the points' string-voltage
    // and string-current inputs give for the current reading and the mean
    // valid block voltage.
    int GetStringStateForDataPoints(const TDataPoints &points);
    // The string's summaries of the day as points with limits, the module
    // values added; state -3 takes the state the points give.
    void GetHistoricDataPointWithLimits(int r3300Id, int stringNumber, int stringState, TDateTime day,
                                        TDataPointWithLimits &out);

    // ==== limits and supported measurement types ====
    //
    // Limits are doubles, -1000000 for a limit that is not set. String states
    // of the extended limits: 1 idle, 2 float, 3 charge, 4 discharge. The
    // model of a controller (1 R3300, 2 R3302) is the registry's; the inputs
    // come from the device-input store. Failures of the controllers and of
    // the database reach the caller; a missing input never fails.

    // ---- string limits ----

    // One record per listed string, in list order; nothing for another model.
    void GetStringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits);
    // Read from the controller, with extended limits of the string's first
    // string-voltage, string-current and ambient-temperature inputs.
    void GetR3300StringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits);
    // Taken from the stored inputs; the limits they do not give are not set.
    void GetR3302StringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits);
    // The string's voltage, current, variation and post-temperature
    // variation limits are reset to not set, then taken from the string's
    // first input of each type; TempMax, TempMin, MBVoltageVar,
    // MBPostTempVariation and MBMinIdleV keep the record's values unless an
    // ambient-temperature input gives the temperatures. Then one extended
    // limit per input and state that has any limit or warning set.
    void GetR3302StringLimit(int r3300Id, int stringNumber, TStringLimit &limit);
    // For float, charge, discharge and idle in this order: one extended
    // limit with the state's four values when any of them is set.
    static void AddExtendedLimits(TStringLimit &limit, const TDeviceInput &input);
    static void AddExtendedLimit(TStringLimit &limit, int deviceInputId, const std::string &deviceType,
                                 int scopeHierarchyId, int measurementTypeId, int stringState, double min,
                                 double max, double warnMin, double warnMax);

    // ---- versions and single limits ----

    // The Version of the first string-voltage input of the controller's
    // strings, in store order; -1 without one.
    int GetLimitsVersionFromDatabase(int r3300Id);
    // The idle low limit of the one monoblock-voltage input at the string's
    // lowest monoblock; -1000000 when there is none or more than one.
    float GetMBIdleVoltageLimit(int r3300Id, int stringNumber);

    // ---- supported measurement types ----

    // An empty list of strings gets -2 (the whole controller) added; then
    // GetSupportedMeasurementTypesForString for each listed string, all into
    // one list (so the records of one type follow each other by string).
    void GetSupportedMeasurementTypes(int r3300Id, TIntegerList &stringNumbers, int deviceLevel,
                                      TSupportedMeasurementTypes &types);
    // The measurement types of the string's inputs (every input of the
    // controller for string -2) at the device level (any for -2), with their
    // registry properties, input keys and monoblock numbers (as many as fit
    // whole into their text fields) and the limits and warnings set on any
    // of them, appended; then the whole list is put in
    // display order, which leaves out a type it does not hold. A lithium
    // system (model 2, sub-type 1) lists no variation types (20, 22); a
    // controller without a record is none. `inputs`, when given, is
    // replaced by copies of the inputs looked at.
    void GetSupportedMeasurementTypesForString(int r3300Id, int stringNumber, int deviceLevel,
                                               TSupportedMeasurementTypes &types, TDeviceInputs *inputs = nullptr);
    // Reorders the list by the display order, setting each record's
    // DeviceSortingIndex; records of a type it does not hold are dropped.
    static void SortSupportedMeasurementTypes(TSupportedMeasurementTypes &types);

    // ---- R3300 tables and digital inputs ----

    // The R3300's ohmic limit table: one item per limit index with its
    // percentage.
    void GetImpedanceLimitsTable(int r3300Id, TIntegerItems &items);
    // Of either model; nothing for another.
    void GetInputsStatus(int r3300Id, TInputStates &states);
    // Of either model; the two numbers are not used.
    void GetInputConfigurations(int r3300Id, int unused1, int unused2, TInputConfigurations &configurations);
    // Four per on-line bus unit, in unit order, on later R3300 hardware only.
    void GetR3300InputConfigurations(int r3300Id, TInputConfigurations &configurations);

    // ---- limits update ----

    // "ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE" with "<controller>,0" on the
    // common action queue; the same request waiting already is not added.
    void AddUpdateLimitsJob(int r3300Id);
};

} // namespace server
