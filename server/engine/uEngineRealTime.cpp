// Engine operations that read live string and monoblock values from the
// controllers, serve them through the real-time cache, attach the limits of
// the string state to each reading and derive the lithium module values,
// the lowest and highest readings of a string and the points of a past day.
//
// Engine operations on limits: the string limits of both controller models
// with their per-state extended rows, the measurement types a string has in
// display order, the limits version, single limits, the R3300's ohmic limit
// table, the digital inputs and the queued limits update.

#include "server/engine/uEngineRealTime.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTempVariation.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputMonoblockVoltageVariation.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uInputConfiguration.h"
#include "model/inputs/uInputState.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/limits/uStringLimit.h"
#include "model/limits/uStringStateThresholds.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uMinMaxData.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uStringRTData.h"
#include "model/rules/uDataPointWithLimitBroker.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMBRealTimeBuilder.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uStringDetail.h"
#include "server/actions/uCvActionParams.h"
#include "server/actions/uCvActionQueue.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/state/uRealTimeCacheSite.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace server {

namespace {

// Answers for live readings, stored day readings and limits by asking the controller's model
// first: model 1 and model 2 each have their own read path, and a dispatching call leaves its
// result as it was for another model. A reading travels from device inputs and controller reads to
// data points, and ApplyLimitsToDataPoints then joins the points to limits through the device
// input key. The monoblock and string point reads share cache entries, which are checked, refilled
// and read under the entry's lock. Limits take two roads: for model 1 the values come from the
// controller and the stored inputs merely identify them, while for model 2 the stored inputs hold
// the values. Result lists are mostly appended to, so the caller decides what they start with.
constexpr int R3300Model = 1;
constexpr int R3302Model = 2;

// String states of the limits: each point's own, and one derived from the
// points of a day.
constexpr int OwnStringState = ssUnknown;
// A request value and not a real state: GetHistoricDataPointWithLimits replaces it with the state
// worked out from the day's points before limits are looked up.
constexpr int DerivedStringState = -3;
constexpr int FloatState = 2;
// Stands in for a string number where the whole controller is meant. The input store takes it in
// GetR3300MBRealTimeForMonoblocks, and GetSupportedMeasurementTypesForString tests for it itself.
constexpr int AllStrings = -2;
// Turns the level filter off in GetSupportedMeasurementTypesForString. It has the same number as
// AllStrings but belongs to another parameter.
constexpr int AnyLevel = -2;
constexpr int MonoblockLevel = 3;

// Measurement types of the points made here.
constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
constexpr int StringCurrent = 4;
constexpr int OhmicValue = 5;
constexpr int BlockTemperature = 7;
constexpr int OhmicBaseline = 12;
// AddR3302MBRealTimeModuleSum looks this type up among the points and never makes it. The sum (73)
// is made there for each module, and the types 70 to 72 when the points lack them.
constexpr int ModuleVoltage = 68;
constexpr int ModuleSenseDifference = 70;
constexpr int ModuleVoltageVariation = 71;
constexpr int ModuleTemperatureVariation = 72;
constexpr int ModuleSum = 73;
// The blocks of a module, from its first.
constexpr int BlocksPerModule = 8;

// Kinds of an R3300 monoblock read.
constexpr int VoltageKind = 0;
constexpr int OhmicKind = 1;
constexpr int PostTemperatureKind = 2;
// Reads the status word that goes with the ohmic reading, so it shares the ohmic inputs (see
// DeviceTypeOfKind), but its words are bits and are not scaled.
constexpr int OhmicStatusKind = 3;

// An R3300 reads monoblock statistics in blocks of ten, the first starting
// at 1 and the last at 1271.
constexpr int StatisticsBlock = 10;
// The start of the last block and not the last monoblock: that block covers 1271 to 1280, and a
// higher monoblock number is never asked for.
constexpr int LastStatisticsBlock = 1271;

// The pause between the kinds of an R3300's monoblock refill, which leaves
// room for other requests on the controller's queue.
constexpr std::chrono::milliseconds PauseBetweenKinds{50};

// The ohmic limits and baselines that differ by this much are changed.
constexpr double Tolerance = 0.1;

int ModelOf(const TServerServices &services, int r3300Id)
{
    return services.Controllers().GetMonitorType(r3300Id);
}

// A device type text that is no number gives 0, which equals none of the type constants above, so
// such an input is passed over wherever types are compared.
int TypeOf(const TDeviceInput &input)
{
    return StrToIntDef(input.GetDeviceType(), 0);
}

TIntegerList OneElement(int value)
{
    TIntegerList list;
    list.Add(value);
    return list;
}

// Whether more whole seconds than REALTIME_CACHE_AGE lie between the
// entry's last read and now, either way, so that a clock set back does not
// keep an entry for ever.
bool IsStale(const TServerServices &services, const TRealTimeCacheSite &entry)
{
    // Date-times count in days, so the difference is first rounded to whole milliseconds and then
    // cut to whole seconds. With an age of 5, an entry read 5.9 s ago counts as 5 and is kept; one
    // read 6.0 s ago counts as 6 and is read again.
    const long long milliseconds = std::llround((Now() - entry.Timestamp()) * MSecsPerDay);
    return std::llabs(milliseconds) / 1000 > services.Settings().Server.RealtimeCacheAge;
}

// Refills the entry's points under its lock by `read`; a failed read leaves
// them empty and the entry stale.
template <typename TRead>
void Refill(TRealTimeCacheSite &entry, TDataPoints &points, TRead read)
{
    points.Clear();
    try {
        read(points);
    } catch (...) {
        // Points added before the failure are dropped, since part of a read must not pass for a
        // whole one.
        points.Clear();
        throw;
    }
    // Stamped after the read and not before it, so the age counts from when the points were
    // complete. An exception skips this line, and the next caller reads again.
    entry.SetTimestamp(Now());
}

// Replaces the list's content with copies of the points, field by field:
// the cached points are copied under their entry's lock, which every other
// reader of the entry waits for, and the generic copy by field name costs
// several times as much. Every field of TDataPoint is copied.
void CopyPoints(const TDataPoints &from, TDataPoints &to)
{
    const TListUpdate update(to);
    to.Clear();
    for (const TDataPoint *point : from.Records()) {
        TDataPoint &copy = *to.Add();
        TItemUpdate bracket(copy, false);
        // A field added to TDataPoint needs a line here too. Without it the cached points would
        // carry the field, and the copies given out by GetRealTimeDataPointsForMonoblocks would
        // not.
        copy.SetDataPointID(point->GetDataPointID());
        copy.SetMeasurementType(point->GetMeasurementType());
        copy.SetTimestamp(point->GetTimestamp());
        copy.SetR3300ID(point->GetR3300ID());
        copy.SetStringNumber(point->GetStringNumber());
        copy.SetMonoblockNumber(point->GetMonoblockNumber());
        copy.SetStringState(point->GetStringState());
        copy.SetDeviceInputId(point->GetDeviceInputId());
        copy.SetValue(point->GetValue());
        copy.SetRawValue(point->GetRawValue());
        copy.SetIsProcessing(point->GetIsProcessing());
        copy.SetIsProcessingNext(point->GetIsProcessingNext());
    }
}

// The inputs of the list by key, the first of each key.
std::unordered_map<int, const TDeviceInput *> ByKey(const TDeviceInputs &inputs)
{
    // The map borrows the records: the list has to outlive it and keep its inputs while it is
    // used. Of two inputs with one key the first stays, because emplace does not overwrite.
    std::unordered_map<int, const TDeviceInput *> byKey;
    byKey.reserve(static_cast<std::size_t>(inputs.Count()));
    for (const TDeviceInput *input : inputs.Records())
        byKey.emplace(input->GetDeviceInputID(), input);
    return byKey;
}

// Sets where the point belongs and its value. Timestamp, raw value, string state and point key
// stay as a new record has them, and callers that know them set them on the returned point.
TDataPoint &AddPoint(TDataPoints &points, int type, int r3300Id, int stringNumber, int monoblockNumber,
                     int deviceInputId, double value)
{
    TDataPoint &point = *points.Add();
    TItemUpdate bracket(point, false);
    point.SetMeasurementType(type);
    point.SetR3300ID(r3300Id);
    point.SetStringNumber(stringNumber);
    point.SetMonoblockNumber(monoblockNumber);
    point.SetDeviceInputId(deviceInputId);
    point.SetValue(value);
    point.SetIsProcessing(false);
    point.SetIsProcessingNext(false);
    return point;
}

// A point of a module value keyed after the points already there.
TDataPoint &AddModulePoint(TDataPoints &points, int type, int r3300Id, int stringNumber, int monoblockNumber,
                           int deviceInputId)
{
    // The value starts as no measurement, so a module value that cannot be worked out is told
    // apart from a real 0.
    TDataPoint &point = AddPoint(points, type, r3300Id, stringNumber, monoblockNumber, deviceInputId,
                                 NoMeasurementValue);
    // The count already includes the new point: with 40 points in the list before, the new one
    // gets 41 + 1000 = 1041, and the next one added gets 1042.
    point.SetDataPointID(points.Count() + 1000);
    return point;
}

// The first input of the type at the string and monoblock; nullptr when none.
const TDeviceInput *ModuleInput(const TDeviceInputs &inputs, int type, int stringNumber, int monoblockNumber)
{
    for (const TDeviceInput *input : inputs.Records())
        if (TypeOf(*input) == type && input->GetMBStringNum() == stringNumber && input->GetMBNum() == monoblockNumber)
            return input;
    return nullptr;
}

// The highest and lowest of the values seen. The highest starts at the
// lowest double, so that a set of values all below zero has its own highest.
struct TSpread {
    double Highest = std::numeric_limits<double>::lowest();
    double Lowest = 1.7e308;
    // Has to be checked before Width: with no value added, the two starting bounds lie so far
    // apart that their difference overflows to infinity.
    bool Counted = false;

    void Add(double value)
    {
        Highest = std::max(Highest, value);
        Lowest = std::min(Lowest, value);
        Counted = true;
    }
    // For 3.30 and 3.34 this is 0.04; for a single value it is 0.
    double Width() const { return std::fabs(Highest - Lowest); }
};

// The record's R3300 value of the kind: raw register words as engineering
// values or special codes; the ohmic reading status as it is.
double R3300Value(int kind, std::uint16_t word)
{
    // The three measured kinds go the same two steps, register word to measurement code and code
    // to engineering value, each with its own measurement type, because the scaling depends on it.
    switch (kind) {
    case VoltageKind:
        return ScaleMeasurement(MT_Voltage, R3300ValueToMeasCode(MT_Voltage, word));
    case OhmicKind:
        return ScaleMeasurement(MT_Impedance, R3300ValueToMeasCode(MT_Impedance, word));
    case PostTemperatureKind:
        return ScaleMeasurement(MT_MBPostTemp, R3300ValueToMeasCode(MT_MBPostTemp, word));
    // The status kind ends here, and so would an unknown kind: the word is passed on as a plain
    // number.
    default:
        return word;
    }
}

int DeviceTypeOfKind(int kind)
{
    // Decides which inputs are looked up for a kind and which type its points carry. A kind not
    // named here counts as block voltage.
    switch (kind) {
    case OhmicKind:
    case OhmicStatusKind:
        return OhmicValue;
    case PostTemperatureKind:
        return BlockTemperature;
    default:
        return BlockVoltage;
    }
}

// The input whose connection text names the monoblock; nullptr when none.
TDeviceInput *InputAtMonoblock(TDeviceInputs &inputs, int monoblockNumber)
{
    // The try is inside the loop, so an unreadable connection text costs just that input and the
    // search goes on with the next. The first match is returned, and the list keeps ownership of
    // it.
    for (TDeviceInput *input : inputs.Records()) {
        try {
            if (GetMBIndexFromConnString(input->GetConnectionString()) == monoblockNumber)
                return input;
        } catch (const EDecodeConnectionStr &) {
            // An input without a readable monoblock belongs to none.
        }
    }
    return nullptr;
}

void TakeOhmicLimits(TMonoblockRTData &record, const TDeviceInput *input)
{
    // The cast gives null both for no input and for an input of another class; in either case the
    // record keeps the ohmic limits it has.
    const auto *ohmic = dynamic_cast<const TDeviceInputImpedance *>(input);
    if (!ohmic)
        return;
    TItemUpdate bracket(record);
    record.SetImpBaseline(ohmic->GetBaseline());
    record.SetImpHighLimit(ohmic->GetFloatLimitHigh());
    record.SetImpLowLimit(ohmic->GetFloatLimitLow());
    record.SetImpLimitPercent(ohmic->GetLimitPercent());
}

void TakePostTemperatureLimits(TMonoblockRTData &record, const TDeviceInput *input)
{
    // Unlike the ohmic limits, these are overwritten even without an input, and then with no
    // measurement. The refresh path of GetMBRTData relies on that; the other path calls this with
    // an input only.
    TItemUpdate bracket(record);
    record.SetPostTempHighLimit(input ? input->GetFloatLimitHigh() : NoMeasurementValue);
    record.SetPostTempLowLimit(input ? input->GetFloatLimitLow() : NoMeasurementValue);
}

// The monoblock's ohmic input takes the configuration the controller holds:
// its baseline, and the limits the table gives for its limit index.
void ApplyOhmicConfiguration(TDeviceInputImpedance &input, const TMBConfig &config, const TIntegerItems &limitTable)
{
    // A baseline within Tolerance of the stored one is left alone: with 2.50 stored, 2.55 changes
    // nothing and 2.65 is taken over. GetMBRTData saves only inputs in the modified state, so
    // small differences do not lead to writes.
    if (std::fabs(config.Zbase - input.GetBaseline()) > Tolerance)
        input.SetBaseline(config.Zbase);
    const TIntegerItem *entry = GetLimit(limitTable, config.ZLimit);
    // Keeps its initial values when the table has no entry for the limit index or the baseline is
    // no measurement. The comparison below then works with those values. The baseline tested is
    // the input's, after the update above.
    TR3300InputLimit limit;
    if (entry && IsMeasValid(input.GetBaseline()))
        CalcImpLimitValues(limitTable, config, limit);
    // The high limit decides for the low limit and the percentage as well: the three are written
    // together when it has moved by more than Tolerance. The percentage additionally needs a table
    // entry.
    if (std::fabs(limit.High - input.GetFloatLimitHigh()) > Tolerance) {
        input.SetFloatLimitHigh(limit.High);
        input.SetFloatLimitLow(limit.Low);
        if (entry)
            input.SetLimitPercent(entry->GetValue());
    }
}


} // namespace

// ---- string readings ----

void TEngineRealTime::GetStringRTData(int r3300Id, const TIntegerList &stringNumbers, TStringRTDatas &rtDatas)
{
    // Both branches add to rtDatas through the procedures of their model; a controller of another
    // model leaves the list as it is.
    switch (ModelOf(FServices, r3300Id)) {
    case R3300Model:
        TR3300Procedures::GetStringRTData(FServices, r3300Id, stringNumbers, rtDatas);
        break;
    case R3302Model: {
        TDeviceInputs inputs;
        // The R3302 read is handed the inputs of the whole controller, not just those of the
        // listed strings.
        FServices.DeviceInputs().GetDeviceInputsForR3300(r3300Id, inputs);
        TR3302Procedures::GetRealTimeForStrings(FServices, r3300Id, stringNumbers, inputs, rtDatas);
        break;
    }
    default:
        break;
    }
}

void TEngineRealTime::GetR3300StringRTData(int r3300Id, int stringNumber, TStringRTDatas &rtDatas)
{
    // Goes straight to the R3300 procedures without asking for the model, as do the next three
    // methods: the caller has to know that the controller is an R3300.
    TR3300Procedures::GetStringRTData(FServices, r3300Id, OneElement(stringNumber), rtDatas);
}

void TEngineRealTime::GetR3300StringRTDataWithoutStates(int r3300Id, const TIntegerList &stringNumbers,
                                                          TStringRTDatas &rtDatas)
{
    TR3300Procedures::GetStringRTDataWithoutStates(FServices, r3300Id, stringNumbers, rtDatas);
}

std::string TEngineRealTime::GetR3300StringMode(int r3300Id, int stringNumber)
{
    std::string mode;
    TR3300Procedures::GetStringMode(FServices, r3300Id, stringNumber, mode);
    return mode;
}

int TEngineRealTime::GetR3300StringModeEnum(int r3300Id, int stringNumber)
{
    return TR3300Procedures::GetStringModeEnum(FServices, r3300Id, stringNumber);
}

// ---- data points with limits ----

void TEngineRealTime::ApplyLimitsToDataPoints(const TDataPoints &points, int stringState,
                                                 TDataPointWithLimits &out, const TDeviceInputs *inputs)
{
    // Declared outside the branch because `inputs` and the key map point into it until the method
    // ends.
    TDeviceInputs copies;
    // A caller that already holds the inputs passes them and saves a load from the store.
    // Otherwise each input key is asked for once, in the order of first use: points with the keys
    // 7, 7, 9 ask for 7 and 9.
    if (!inputs) {
        TIntegerList keys;
        std::set<int> seen;
        for (const TDataPoint *point : points.Records())
            if (seen.insert(point->GetDeviceInputId()).second)
                keys.Add(point->GetDeviceInputId());
        FServices.DeviceInputs().GetDeviceInputsById(keys, copies);
        inputs = &copies;
    }
    const auto byKey = ByKey(*inputs);
    const TListUpdate update(out);
    for (const TDataPoint *point : points.Records()) {
        const auto found = byKey.find(point->GetDeviceInputId());
        // A point whose input is not at hand gets no record, since both name and limits come from
        // the input. The result can therefore be shorter than the points.
        if (found == byKey.end())
            continue;
        const TDeviceInput &input = *found->second;
        // Settled for each point on its own: with OwnStringState the points of one list can be
        // measured against the limits of different states.
        const int limitsState = TDataPointWithLimit::LimitsStringStateFor(*point, stringState);
        double low = 0, high = 0, warnLow = 0, warnHigh = 0;
        GetStringStateLimitsForDeviceInput(&input, limitsState, low, high, warnLow, warnHigh);
        TDataPointWithLimit &record = *out.Add();
        TItemUpdate bracket(record, false);
        record.TakePoint(*point, input.GetDeviceName());
        record.ApplyLimits(limitsState, low, high, warnLow, warnHigh);
    }
}

void TEngineRealTime::GetStringRealTimeDataPoints(int r3300Id, const TIntegerList &stringNumbers,
                                                     TDataPointWithLimits &out)
{
    // The entry is chosen by the kind of content, the controller and the strings. DETAIL and
    // SUMMARY keep this method's points apart from those of GetRealTimeDataPointsForMonoblocks for
    // the same string. The shared pointer keeps the entry alive while it is used here.
    const std::shared_ptr<TRealTimeCacheSite> entry =
        FServices.RealTimeCache().GetSiteCache("DETAIL", r3300Id, stringNumbers);
    TDeviceInputs inputs;
    FServices.DeviceInputs().GetDeviceInputsForMBStrings(r3300Id, stringNumbers, inputs);
    // Inputs stored under string number 0 are loaded too; a point of such an input would otherwise
    // find no input below and be left out.
    FServices.DeviceInputs().GetDeviceInputsForMBString(r3300Id, 0, inputs);
    // Taken after the inputs are loaded, so the store is not read while others wait. The age is
    // checked under the lock: of two callers that meet a stale entry, the second waits, finds the
    // new timestamp and does not read the controller again.
    TRealTimeDataLock lock(*entry);
    if (IsStale(FServices, *entry))
        Refill(*entry, lock.Data(), [&](TDataPoints &points) {
            // Another model adds no points, but the refill still counts as done, so the empty
            // answer holds until the entry is stale.
            switch (ModelOf(FServices, r3300Id)) {
            case R3300Model:
                TR3300Procedures::GetRealTimeDataPointsForStrings(FServices, r3300Id, stringNumbers, inputs, points);
                break;
            case R3302Model:
                TR3302Procedures::GetRealTimeDataPointsForStrings(FServices, r3300Id, stringNumbers, inputs, points);
                break;
            default:
                break;
            }
        });
    // Works on the cached points themselves and so has to run before the lock is released. Passing
    // the inputs avoids loading them from the store at this place.
    ApplyLimitsToDataPoints(lock.Data(), OwnStringState, out, &inputs);
}

void TEngineRealTime::GetRealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, TDataPoints &out)
{
    // One entry for each string, whatever state the caller wants limits for: the points are cached
    // bare, and limits are applied to copies.
    const std::shared_ptr<TRealTimeCacheSite> entry =
        FServices.RealTimeCache().GetSiteCache("SUMMARY", r3300Id, OneElement(stringNumber));
    TRealTimeDataLock lock(*entry);
    if (IsStale(FServices, *entry))
        Refill(*entry, lock.Data(), [&](TDataPoints &points) {
            switch (ModelOf(FServices, r3300Id)) {
            case R3300Model:
                // The status kind is not among them: GetRealTimeDataPointsWithLimitsForMonoblocks
                // reads it anew on each call, so the processing flags do not age with the cached
                // values.
                for (const int kind : {VoltageKind, OhmicKind, PostTemperatureKind}) {
                    GetR3300RealTimeDataPointsForMonoblocks(r3300Id, stringNumber, kind, points);
                    // Comes after the last kind as well, so an R3300 refill holds the entry's lock
                    // for at least 150 ms on top of the reads.
                    std::this_thread::sleep_for(PauseBetweenKinds);
                }
                break;
            case R3302Model:
                // The kind argument has no effect for an R3302; the method it goes to ignores it.
                GetR3302RealTimeDataPointsForMonoblocks(r3300Id, stringNumber, -2, points);
                break;
            default:
                break;
            }
        });
    // The caller gets copies because another thread may refill the entry as soon as the lock is
    // gone. What the list held before is replaced.
    CopyPoints(lock.Data(), out);
}

void TEngineRealTime::GetRealTimeDataPointsWithLimitsForMonoblocks(int r3300Id, int stringNumber, int stringState,
                                                                      TDataPointWithLimits &out)
{
    // A private list: the flags and baselines added below go into these copies and do not reach
    // the cache, where repeated calls would pile up baseline points.
    TDataPoints points;
    GetRealTimeDataPointsForMonoblocks(r3300Id, stringNumber, points);
    if (ModelOf(FServices, r3300Id) == R3300Model) {
        TDataPoints statusPoints;
        GetR3300RealTimeDataPointsForMonoblocks(r3300Id, stringNumber, OhmicStatusKind, statusPoints);
        // Flags and baselines have to be in place before the limits are applied, because that step
        // builds new records from the points as they are then.
        MergeRealTimeImpedanceReadingStatus(points, statusPoints);
        GetRealTimeImpedanceBaselines(r3300Id, stringNumber, points);
    }
    ApplyLimitsToDataPoints(points, stringState, out);
}

// ---- monoblock readings ----

void TEngineRealTime::GetR3300RealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, int kind,
                                                                 TDataPoints &points)
{
    // Turns the string into a run of monoblock numbers and leaves the reading to the method for
    // monoblocks. Each number from lowest to highest is asked for, and one without an input of the
    // wanted type yields no point.
    int lowest = 0, highest = 0;
    FEngine.DeviceInputs().GetMonoblockRangeForString(r3300Id, stringNumber, lowest, highest);
    TIntegerList monoblocks;
    for (int monoblock = lowest; monoblock <= highest; ++monoblock)
        monoblocks.Add(monoblock);
    GetR3300MBRealTimeForMonoblocks(r3300Id, monoblocks, kind, points);
}

void TEngineRealTime::GetR3302RealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, int,
                                                                 TDataPoints &points)
{
    // The unnamed parameter stands where the R3300 method has its kind; an R3302 read delivers its
    // values together.
    GetR3302MBRealTimeForMonoblocks(r3300Id, stringNumber, points);
}

void TEngineRealTime::GetR3300MBRealTimeForMonoblocks(int r3300Id, const TIntegerList &monoblocks, int kind,
                                                         TDataPoints &points)
{
    // Finds for each wanted monoblock the bus unit and channel in its input's connection text,
    // asks each unit once for all positions together, and makes a point from each word that
    // belongs to a located input.
    const int deviceType = DeviceTypeOfKind(kind);
    std::set<int> wanted;
    for (int i = 0; i < monoblocks.Count(); ++i)
        wanted.insert(monoblocks.Get(i));
    TDeviceInputs typed;
    // The request names monoblocks but no strings, so the inputs of the type are loaded for the
    // whole controller and filtered by monoblock number.
    FServices.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, AllStrings, {deviceType}, typed);

    // Where an input's reading is found. The input is borrowed from `typed`, which has to live as
    // long as this list.
    struct TLocated {
        const TDeviceInput *Input;
        int Unit;
        int Channel;
    };
    std::vector<TLocated> located;
    std::vector<int> unmappedStrings;
    for (const TDeviceInput *input : typed.Records()) {
        if (!wanted.contains(input->GetMBNum()))
            continue;
        int mbIndex = 0, index = 0, unit = 0, port = 0, channel = 0;
        // Stays false when the text lacks a part and also when a part is no number, so both cases
        // count as not mapped.
        bool complete = false;
        try {
            complete = ExplodeConnectionString(input->GetConnectionString(), mbIndex, index, unit, port, channel);
        } catch (const EConvertError &) {
            // A located text with a value that is no number is no location.
        }
        // An input that cannot be located puts its string on the list of those to download, each
        // string once however many of its monoblocks are affected.
        if (complete)
            located.push_back({input, unit, channel});
        else if (std::ranges::find(unmappedStrings, input->GetMBStringNum()) == unmappedStrings.end())
            unmappedStrings.push_back(input->GetMBStringNum());
    }
    // Without the mapping no channel is known: it is downloaded first.
    if (!unmappedStrings.empty()) {
        // One input without a location ends the whole call without points. If string 1 is mapped
        // and one monoblock of string 2 is not, the download is forced for string 2 alone, and
        // string 1 has no readings this time either.
        for (const int stringNumber : unmappedStrings)
            FEngine.Commands().ForceSiteMemoryDownloadForConnectionStrings(r3300Id, stringNumber);
        return;
    }

    // One request per bus unit for the positions of every input; a channel
    // beyond the unit's registers has no reading.
    TIntegerList positions;
    // Channels count from 1 and register positions from 0. The list is shared by the units:
    // channel 5 on unit 1 and channel 9 on unit 2 give the positions 4 and 8, and both units are
    // asked for both.
    for (const TLocated &at : located)
        if (at.Channel > 0 && at.Channel <= TCvR3kMBRealTime::RegisterCount)
            positions.Add(at.Channel - 1);
    // With no usable channel there is nothing to ask for, and no request goes out.
    if (positions.Count() == 0)
        return;
    std::vector<int> units;
    for (const TLocated &at : located)
        if (std::ranges::find(units, at.Unit) == units.end())
            units.push_back(at.Unit);
    const bool optimizedRead = FServices.Settings().Monitor.RealTimeOptimizedRead;
    const TListUpdate update(points);
    for (const int unit : units) {
        // Set up anew and zeroed for each unit, so a word of the previous unit cannot turn up as a
        // reading of this one.
        std::array<std::uint16_t, TCvR3kMBRealTime::RegisterCount> words{};
        TR3300Procedures::GetMBRealTimeRegister(FServices, r3300Id, kind, static_cast<std::uint8_t>(unit), positions,
                                                words, optimizedRead);
        for (const TLocated &at : located) {
            // The range is checked again because `located` still holds the inputs left out of the
            // positions. It also keeps the index into the words within bounds.
            if (at.Unit != unit || at.Channel <= 0 || at.Channel > TCvR3kMBRealTime::RegisterCount)
                continue;
            const std::uint16_t word = words[static_cast<std::size_t>(at.Channel - 1)];
            TDataPoint &point = AddPoint(points, deviceType, r3300Id, at.Input->GetMBStringNum(),
                                         at.Input->GetMBNum(), at.Input->GetDeviceInputID(), R3300Value(kind, word));
            // The word is kept beside the scaled value: MergeRealTimeImpedanceReadingStatus takes
            // its status bits from here.
            point.SetRawValue(word);
            point.SetTimestamp(Now());
        }
    }
}

void TEngineRealTime::GetR3302MBRealTimeForMonoblocks(int r3300Id, int stringNumber, TDataPoints &points)
{
    TDeviceInputs inputs;
    // The one list of the string's inputs serves the type lookup, the read and the module values,
    // so the three work from the same set.
    FServices.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, inputs);
    int scopeHierarchyId = -1, measurementTypeId = -1;
    // The scope hierarchy the read is made for is the one found for the string's current type;
    // before the lookup it is -1.
    GetR3302TypesFromR3300Types(inputs, r3300Id, stringNumber, 0, StringCurrent, scopeHierarchyId,
                                measurementTypeId);
    TR3302Procedures::GetRealTimeForMonoblocks(FServices, r3300Id, scopeHierarchyId, inputs, points);
    // Runs after the read, because the module values are worked out from the block points it has
    // added.
    AddR3302MBRealTimeModuleSum(inputs, points);
}

// Each sense difference input stands for one module, and its monoblock number is the module's
// first block. With first block 9 the module is the blocks 9 to 16. Seven blocks at 3.30 and one
// at 3.34 give the sum 26.44 and the voltage variation 0.04; with a module voltage of 26.50 the
// sense difference is 0.06. Values the points already hold are kept, except that a sum is added
// each time.
void TEngineRealTime::AddR3302MBRealTimeModuleSum(const TDeviceInputs &inputs, TDataPoints &points)
{
    for (const TDeviceInput *module : inputs.Records()) {
        if (TypeOf(*module) != ModuleSenseDifference)
            continue;
        const int r3300Id = module->GetR3300ID();
        const int stringNumber = module->GetMBStringNum();
        const int first = module->GetMBNum();
        // The sum point is added before the scan and found again by this index. The scan passes
        // over it without effect, since its type is none of those looked for.
        const int sumIndex = points.Count();
        AddModulePoint(points, ModuleSum, r3300Id, stringNumber, first, module->GetDeviceInputID());

        // Points to the module's own voltage reading; with several at the first block the last one
        // counts.
        const TDataPoint *moduleVoltage = nullptr;
        bool hasVoltageVariation = false, hasTemperatureVariation = false, hasSenseDifference = false;
        double sum = 0;
        TSpread voltages, temperatures;
        for (const TDataPoint *point : points.Records()) {
            const int type = point->GetMeasurementType();
            const int monoblock = point->GetMonoblockNumber();
            // A list can hold points of several strings, and monoblock numbers alone would not
            // tell them apart.
            if (point->GetStringNumber() != stringNumber)
                continue;
            if (monoblock == first) {
                if (type == ModuleVoltage)
                    moduleVoltage = point;
                // The three flags record that a point exists, even if its value is no measurement,
                // so a point that was delivered is not doubled by one made here.
                hasVoltageVariation |= type == ModuleVoltageVariation;
                hasTemperatureVariation |= type == ModuleTemperatureVariation;
                hasSenseDifference |= type == ModuleSenseDifference;
            }
            // Only valid readings within the module count. For a module that starts at block 1
            // these are the blocks 1 to 8; block 9 already belongs to the next one.
            if (!IsMeasValid(point->GetValue()) || monoblock < first || monoblock >= first + BlocksPerModule)
                continue;
            if (type == BlockVoltage) {
                sum += point->GetValue();
                voltages.Add(point->GetValue());
            } else if (type == BlockTemperature) {
                temperatures.Add(point->GetValue());
            }
        }
        TDataPoint &modulePoint = *points.GetItem(sumIndex);
        // Without a valid block voltage the sum stays no measurement and does not become 0. With
        // fewer than eight valid voltages it is the sum of those there are.
        if (voltages.Counted)
            modulePoint.SetValue(sum);
        const double moduleSum = modulePoint.GetValue();

        if (!hasVoltageVariation) {
            // A variation input of its own gives the point its key; without one the key of the
            // module's sense difference input is used, so the point still leads to an input.
            const TDeviceInput *input = ModuleInput(inputs, ModuleVoltageVariation, stringNumber, first);
            TDataPoint &point = AddModulePoint(points, ModuleVoltageVariation, r3300Id, stringNumber, first,
                                               (input ? input : module)->GetDeviceInputID());
            if (voltages.Counted)
                point.SetValue(voltages.Width());
        }
        if (!hasTemperatureVariation) {
            const TDeviceInput *input = ModuleInput(inputs, ModuleTemperatureVariation, stringNumber, first);
            // Here the key is 0 when the module has no temperature variation input.
            // ApplyLimitsToDataPoints leaves out a point whose key finds no input.
            TDataPoint &point = AddModulePoint(points, ModuleTemperatureVariation, r3300Id, stringNumber, first,
                                               input ? input->GetDeviceInputID() : 0);
            if (temperatures.Counted)
                point.SetValue(temperatures.Width());
        }
        if (!hasSenseDifference) {
            TDataPoint &point = AddModulePoint(points, ModuleSenseDifference, r3300Id, stringNumber, first,
                                               module->GetDeviceInputID());
            // The difference needs both sides. If the sum or the module voltage is missing, the
            // point stays but holds no measurement.
            if (moduleSum != NoMeasurementValue && moduleVoltage && moduleVoltage->GetValue() != NoMeasurementValue)
                point.SetValue(std::fabs(moduleSum - moduleVoltage->GetValue()));
        }
    }
}

// Carries the status words over to the ohmic points, matched by controller, string and monoblock.
// Both lists can be in any order.
void TEngineRealTime::MergeRealTimeImpedanceReadingStatus(TDataPoints &points, const TDataPoints &statusPoints)
{
    // The last status point of each monoblock.
    std::map<std::tuple<int, int, int>, int> status;
    for (const TDataPoint *point : statusPoints.Records())
        status[{point->GetR3300ID(), point->GetStringNumber(), point->GetMonoblockNumber()}] = point->GetRawValue();
    for (TDataPoint *point : points.Records()) {
        if (point->GetMeasurementType() != OhmicValue)
            continue;
        const auto found = status.find({point->GetR3300ID(), point->GetStringNumber(), point->GetMonoblockNumber()});
        // An ohmic point without a status word keeps the flags it has.
        if (found == status.end())
            continue;
        TItemUpdate bracket(*point);
        // Bit 0 means the reading is being taken and bit 1 that it is next: a word of 1 sets the
        // first flag, 2 the second and 3 both. Each flag is written either way, so an old one is
        // cleared.
        point->SetIsProcessing((found->second & 1) != 0);
        point->SetIsProcessingNext((found->second & 2) != 0);
    }
}

void TEngineRealTime::GetRealTimeImpedanceBaselines(int r3300Id, int stringNumber, TDataPoints &points)
{
    TDeviceInputs inputs;
    // Baselines are taken from the stored inputs and need no controller read. Each becomes a point
    // of its own beside the ohmic reading and carries no read time.
    FServices.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {OhmicBaseline}, inputs);
    for (const TDeviceInput *input : inputs.Records())
        if (const auto *baseline = dynamic_cast<const TDeviceInputOhmicBaseline *>(input))
            AddPoint(points, OhmicBaseline, r3300Id, stringNumber, baseline->GetMBNum(),
                     baseline->GetDeviceInputID(), baseline->GetBaseline());
}

// ---- R3300 monoblock statistics ----

void TEngineRealTime::GetMBRTData(int r3300Id, int blockStart, TMonoblockRTDatas &out, bool refresh,
                                     const TIntegerItems &limitTable, TDeviceInputs &ohmicInputs,
                                     TDeviceInputs &postTemperatureInputs)
{
    // The procedure appends to the list, so only the records from this index on are completed;
    // earlier ones already have their limits.
    const int first = out.Count();
    TR3300Procedures::GetMBRTData(FServices, r3300Id, blockStart, out);
    // With no inputs there are no limits to attach and nothing to refresh, so the plain statistics
    // are the answer.
    if (ohmicInputs.Count() == 0 && postTemperatureInputs.Count() == 0)
        return;
    for (int i = first; i < out.Count(); ++i) {
        TMonoblockRTData &record = *out.GetItem(i);
        TDeviceInput *ohmic = InputAtMonoblock(ohmicInputs, record.GetMBIndex());
        TDeviceInput *postTemperature = InputAtMonoblock(postTemperatureInputs, record.GetMBIndex());
        // Without a refresh the stored limits are copied into the record as they are, and the
        // configuration is not requested from the controller.
        if (!refresh) {
            TakeOhmicLimits(record, ohmic);
            if (postTemperature)
                TakePostTemperatureLimits(record, postTemperature);
            continue;
        }
        TMBConfig config;
        // A refresh costs one more request for each monoblock of the block. What it returns goes
        // into the inputs of the caller's lists, so the caller sees the new limits there too.
        TR3300Procedures::GetMBConfigurationEx(FServices, r3300Id, record.GetMBIndex(), config);
        if (auto *impedance = dynamic_cast<TDeviceInputImpedance *>(ohmic)) {
            // The input is updated first and the record filled from it afterwards; the other way
            // round the record would show the limits from before the refresh.
            ApplyOhmicConfiguration(*impedance, config, limitTable);
            TakeOhmicLimits(record, impedance);
        }
        if (postTemperature) {
            postTemperature->SetFloatLimitHigh(config.PostTempMax);
            postTemperature->SetFloatLimitLow(config.PostTempMin);
        }
        TakePostTemperatureLimits(record, postTemperature);
    }
    if (!refresh)
        return;
    // The saves come after the controller requests, so the transaction is not open while those are
    // awaited. It covers both lists, and inputs that are not in the modified state are not
    // written.
    TOODBTransaction transaction(FOODB);
    for (TDeviceInputs *inputs : {&ohmicInputs, &postTemperatureInputs})
        for (TDeviceInput *input : inputs->Records())
            if (input->State() == isPersistentModified)
                FServices.DeviceInputs().SaveDeviceInput(FOODB, *input, false);
}

void TEngineRealTime::GetMBRTDataForMonoblocks(int r3300Id, const TIntegerList &monoblocks, TMonoblockRTDatas &out,
                                                  bool refresh, const TIntegerItems &limitTable,
                                                  TDeviceInputs &ohmicInputs, TDeviceInputs &postTemperatureInputs)
{
    // This method replaces what the list holds, unlike GetMBRTData, which appends.
    out.Clear();
    // An ordered set: repeated numbers count once, and the search for the next wanted monoblock in
    // the loop needs the order.
    std::set<int> wanted;
    for (int i = 0; i < monoblocks.Count(); ++i)
        wanted.insert(monoblocks.Get(i));
    for (int start = 1; start <= LastStatisticsBlock; start += StatisticsBlock) {
        // Skips a block that holds no wanted monoblock. For 3 and 25 the blocks starting at 1 and
        // 21 are read; at 11 the next wanted number is 25, which is beyond 20.
        const auto inBlock = wanted.lower_bound(start);
        if (inBlock == wanted.end() || *inBlock >= start + StatisticsBlock)
            continue;
        TMonoblockRTDatas block;
        // The controller delivers the whole block, and a refresh updates the inputs of all
        // monoblocks it returned, not just the wanted ones.
        GetMBRTData(r3300Id, start, block, refresh, limitTable, ohmicInputs, postTemperatureInputs);
        for (const TMonoblockRTData *record : block.Records()) {
            if (!wanted.contains(record->GetMBIndex()))
                continue;
            TMonoblockRTData &copy = *out.Add();
            TItemUpdate bracket(copy, false);
            copy.Assign(*record);
        }
    }
}

void TEngineRealTime::GetR3300MBRTDataWithLimits(int r3300Id, int mode, const TIntegerList &monoblocks,
                                                    bool wantVoltage, bool wantOhmic, bool wantPostTemperature,
                                                    const TDeviceInputs &voltageInputs,
                                                    const TDeviceInputs &ohmicInputs,
                                                    const TDeviceInputs &postTemperatureInputs, TMonoblockRTDatas &out)
{
    // The builder gathers values and limits of the kinds and yields the combined records at the
    // end.
    TMBRealTimeBuilder builder;
    // A kind is read only when it is asked for and has inputs, since each kind means controller
    // requests of its own. The mode matters for the voltage limits alone; the ohmic and post
    // temperature limits do not take it.
    if (wantVoltage && voltageInputs.Count() > 0) {
        TDataPoints points;
        GetR3300MBRealTimeForMonoblocks(r3300Id, monoblocks, VoltageKind, points);
        builder.AddVoltages(points);
        builder.AddVoltageLimits(voltageInputs, mode);
    }
    if (wantOhmic && ohmicInputs.Count() > 0) {
        TDataPoints points;
        GetR3300MBRealTimeForMonoblocks(r3300Id, monoblocks, OhmicKind, points);
        builder.AddImpedances(points);
        builder.AddImpedanceLimits(ohmicInputs);
    }
    if (wantPostTemperature && postTemperatureInputs.Count() > 0) {
        TDataPoints points;
        GetR3300MBRealTimeForMonoblocks(r3300Id, monoblocks, PostTemperatureKind, points);
        builder.AddPostTemperatures(points);
        builder.AddPostTempLimits(postTemperatureInputs);
    }
    out.Assign(builder.Data());
}

// ---- lowest and highest readings of a string ----

void TEngineRealTime::GetRealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &data)
{
    switch (ModelOf(FServices, r3300Id)) {
    case R3300Model:
        GetR3300RealTimeMinMaxData(r3300Id, stringNumbers, data);
        break;
    case R3302Model:
        GetR3302RealTimeMinMaxData(r3300Id, stringNumbers, data);
        break;
    default:
        break;
    }
}

void TEngineRealTime::GetR3300RealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers,
                                                    TMinMaxDatas &data)
{
    // An R3300 delivers the statistics with its string readings, so no monoblock is read here.
    TStringRTDatas rtDatas;
    GetStringRTData(r3300Id, stringNumbers, rtDatas);
    for (const TStringRTData *rtData : rtDatas.Records())
        data.AddR3300Statistics(r3300Id, *rtData);
}

// The R3302 statistics are worked out here from the monoblock points, one record for each string
// and supported monoblock type. The points come through the cache, so a call soon after another
// causes no new read.
void TEngineRealTime::GetR3302RealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers,
                                                    TMinMaxDatas &data)
{
    TStringDetails details;
    // Loaded once for the controller, because each string in the loop takes its name from it.
    FServices.DeviceInputs().GetStringDetails(r3300Id, details);
    TDataPointWithLimitBroker broker;
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        const int stringNumber = stringNumbers.Get(i);
        // One broker serves the strings in turn and is emptied first, so that points of the string
        // before do not enter this one's statistics.
        broker.Clear();
        TSupportedMeasurementTypes supported;
        GetSupportedMeasurementTypesForString(r3300Id, stringNumber, MonoblockLevel, supported);
        TDataPoints points;
        GetRealTimeDataPointsForMonoblocks(r3300Id, stringNumber, points);
        TDataPointWithLimits withLimits;
        // The limits are those of the float state, whatever state the string is in at the moment.
        ApplyLimitsToDataPoints(points, FloatState, withLimits);
        broker.UpdateData(withLimits);
        const std::string name = GetStringNameFromDetails(details, stringNumber);
        // Goes by the types the string has inputs for and not by the points that arrived, so a
        // type without a reading still gets its record.
        for (const TSupportedMeasurementType *supportedType : supported.Records()) {
            const int type = supportedType->GetDeviceType();
            const TDataPointStatistics statistics = broker.CalculateStatistics(r3300Id, stringNumber, type);
            TMinMaxData &record = *data.Add();
            TItemUpdate bracket(record, false);
            record.SetR3300ID(r3300Id);
            record.SetStringNumber(stringNumber);
            record.SetDeviceName(name);
            record.SetDeviceType(type);
            record.SetAverage(statistics.Average);
            record.SetVariation(statistics.Variation);
            record.SetMinMB(statistics.MinMonoblock);
            record.SetMinValue(statistics.MinValue);
            record.SetMaxMB(statistics.MaxMonoblock);
            record.SetMaxValue(statistics.MaxValue);
        }
    }
}

// ---- stored readings as data points ----

void TEngineRealTime::ConvertSummariesToDataPoints(const TDeviceInputSummarys &summaries,
                                                      const TDeviceInputs &inputs, TDataPoints &out)
{
    const auto byKey = ByKey(inputs);
    const TListUpdate update(out);
    for (const TDeviceInputSummary *summary : summaries.Records()) {
        const auto found = byKey.find(summary->GetDeviceInputID());
        // Type, string and monoblock come from the input, so a summary without its input cannot
        // become a point and is left out.
        if (found == byKey.end())
            continue;
        const TDeviceInput &input = *found->second;
        // The day's average serves as the reading, stamped below with the summary's own time and
        // not the current one.
        TDataPoint &point = AddPoint(out, TypeOf(input), input.GetR3300ID(), input.GetMBStringNum(),
                                     input.GetMBNum(), input.GetDeviceInputID(), summary->GetAverage());
        point.SetTimestamp(summary->GetInputTime());
    }
}

// Derives the state from the thresholds of the string voltage and current inputs, the mean of the
// valid block voltages and the current. Blocks at 2.20 and 2.24 and a third without a valid value
// give a mean of 4.44 / 2 = 2.22.
int TEngineRealTime::GetStringStateForDataPoints(const TDataPoints &points)
{
    TIntegerList keys;
    for (const TDataPoint *point : points.Records())
        if (keys.IndexOf(point->GetDeviceInputId()) < 0)
            keys.Add(point->GetDeviceInputId());
    TDeviceInputs inputs;
    FServices.DeviceInputs().GetDeviceInputsById(keys, inputs);
    const auto byKey = ByKey(inputs);
    const auto inputOf = [&](const TDataPoint &point) -> const TDeviceInput * {
        const auto found = byKey.find(point.GetDeviceInputId());
        return found == byKey.end() ? nullptr : found->second;
    };

    // Blank inputs (no thresholds set) stand in for those the points lack.
    const std::unique_ptr<TDeviceInputStringVoltage> blankVoltage = TDeviceInputStringVoltage::Create();
    blankVoltage->EndUpdate();
    const std::unique_ptr<TDeviceInputCurrent> blankCurrent = TDeviceInputCurrent::Create();
    blankCurrent->EndUpdate();
    const TDeviceInputStringVoltage *voltageInput = nullptr;
    const TDeviceInputCurrent *currentInput = nullptr;
    // Stays 0 when the points hold no current with a current input, and the state is then judged
    // as for no current.
    double current = 0;
    double blockSum = 0;
    int blockCount = 0;
    for (const TDataPoint *point : points.Records()) {
        switch (point->GetMeasurementType()) {
        case StringVoltage:
            // The string voltage point only leads to the input with the thresholds; its measured
            // value is not used, since the mean block voltage is what is compared.
            if (!voltageInput)
                voltageInput = dynamic_cast<const TDeviceInputStringVoltage *>(inputOf(*point));
            break;
        case StringCurrent:
            // The assignment inside the condition is meant: the value is taken from the very point
            // that supplied the input. If the cast fails, the pointer stays null and a later
            // current point gets its turn.
            if (!currentInput && (currentInput = dynamic_cast<const TDeviceInputCurrent *>(inputOf(*point))))
                current = point->GetValue();
            break;
        case BlockVoltage:
            if (IsMeasValid(point->GetValue())) {
                blockSum += point->GetValue();
                ++blockCount;
            }
            break;
        default:
            break;
        }
    }
    // Without a valid block voltage the mean is 0, which also avoids a division by zero.
    const double meanBlockVoltage = blockCount > 0 ? blockSum / blockCount : 0;
    return GetStringStateUsingThresholds(voltageInput ? *voltageInput : *blankVoltage,
                                         currentInput ? *currentInput : *blankCurrent, meanBlockVoltage, current);
}

void TEngineRealTime::GetHistoricDataPointWithLimits(int r3300Id, int stringNumber, int stringState, TDateTime day,
                                                        TDataPointWithLimits &out)
{
    TDeviceInputs inputs;
    FServices.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, inputs);
    TIntegerList keys;
    for (const TDeviceInput *input : inputs.Records())
        if (keys.IndexOf(input->GetDeviceInputID()) < 0)
            keys.Add(input->GetDeviceInputID());
    // An empty key list would ask for the summaries of every input.
    if (keys.Count() == 0)
        return;
    TDeviceInputSummarys summaries;
    // From the start to the end of the day that contains `day`; its time of day does not matter.
    FEngine.Measurements().GetSummaryDatas(keys, summaries, StartOfTheDay(day), EndOfTheDay(day));
    TDataPoints points;
    ConvertSummariesToDataPoints(summaries, inputs, points);
    // Settled from the stored points before the limits are applied, which need a definite state or
    // the points' own.
    if (stringState == DerivedStringState)
        stringState = GetStringStateForDataPoints(points);
    // The check keeps a day without readings empty: the module step adds a sum for each module
    // even when there is nothing to add up.
    if (points.Count() > 0)
        AddR3302MBRealTimeModuleSum(inputs, points);
    ApplyLimitsToDataPoints(points, stringState, out, &inputs);
}

namespace {

constexpr int LithiumSubType = 1;

// Marks a limit that is not there. A limit of 0 is a real one, so tests compare with this value
// and not with 0.
constexpr double NotSet = NoMeasurementValue;

// Device types these operations look for beside the common ones.
constexpr int BlockVoltageVariationType = 20;
constexpr int PostTemperatureVariationType = 22;

// The order measurement types are shown in; a type's position is its
// DeviceSortingIndex.
constexpr std::array<int, 45> DisplayOrder = {3,  4,  11, 10, 2,  63, 64, 1,  6,  7,  5,  8,  13, 12, 9,
                                              20, 21, 22, 23, 24, 26, 25, 51, 52, 50, 60, 61, 62, 65, 66,
                                              67, 68, 69, 70, 71, 72, 73, 80, 81, 82, 83, 84, 85, 86, 87};

// Extended limits and the limit flags go through the states in this order.
constexpr std::array<int, 4> LimitStates = {ssFloat, ssCharge, ssDischarge, ssIdle};

// Text that is no number gives -1. That type is not in the display order, so
// SortSupportedMeasurementTypes drops its record.
int DeviceTypeOf(const TDeviceInput &input)
{
    return StrToIntDef(input.GetDeviceType(), -1);
}

// The string's first input of the device type in store order; nullptr when
// it has none.
std::unique_ptr<TDeviceInput> FirstInputOfType(const TServerServices &services, int r3300Id, int stringNumber,
                                               int deviceType)
{
    TDeviceInputs inputs;
    services.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {deviceType}, inputs);
    if (inputs.IsEmpty())
        return nullptr;
    // The record is taken out of the local list and handed to the caller; left in the list, it
    // would be freed on return together with the others.
    return std::unique_ptr<TDeviceInput>(static_cast<TDeviceInput *>(inputs.Extract(inputs.GetItem(0)).release()));
}

// The string's first input of the device type when it is of the record
// class that measures that type; nullptr otherwise.
template <typename TInputClass>
std::unique_ptr<TDeviceInput> FirstInputOfKind(const TServerServices &services, int r3300Id, int stringNumber,
                                               int deviceType)
{
    std::unique_ptr<TDeviceInput> input = FirstInputOfType(services, r3300Id, stringNumber, deviceType);
    // Only the first input is looked at: if it is of another class, the string counts as having
    // none, even if a later one would fit.
    if (input && dynamic_cast<const TInputClass *>(input.get()) == nullptr)
        return nullptr;
    return input;
}

// For limits without warnings, as the R3300 has them here: both warning bounds are entered as not
// set.
void AddExtendedLimitOf(TStringLimit &limit, const TDeviceInput &input, int stringState, double min, double max)
{
    TEngineRealTime::AddExtendedLimit(limit, input.GetPrimaryKey(), input.GetDeviceType(),
                                         input.GetScopeHierarchyId(), input.GetMeasurementTypeId(), stringState, min,
                                         max, NotSet, NotSet);
}

// Sets the record's flag of each limit and warning of each state that the
// input has set.
void AddLimitFlags(TSupportedMeasurementType &type, const TDeviceInput &input)
{
    using TSetter = void (TSupportedMeasurementType::*)(bool);
    // One row for each state with the setters of its four flags, so a further state needs a row
    // and no code.
    struct TStateFlags {
        int State;
        TSetter Low, High, WarnLow, WarnHigh;
    };
    static constexpr TStateFlags Flags[] = {
        {ssIdle, &TSupportedMeasurementType::SetHasIdleLowLimit, &TSupportedMeasurementType::SetHasIdleHighLimit,
         &TSupportedMeasurementType::SetHasIdleLowWarning, &TSupportedMeasurementType::SetHasIdleHighWarning},
        {ssFloat, &TSupportedMeasurementType::SetHasFloatLowLimit, &TSupportedMeasurementType::SetHasFloatHighLimit,
         &TSupportedMeasurementType::SetHasFloatLowWarning, &TSupportedMeasurementType::SetHasFloatHighWarning},
        {ssCharge, &TSupportedMeasurementType::SetHasChargeLowLimit,
         &TSupportedMeasurementType::SetHasChargeHighLimit, &TSupportedMeasurementType::SetHasChargeLowWarning,
         &TSupportedMeasurementType::SetHasChargeHighWarning},
        {ssDischarge, &TSupportedMeasurementType::SetHasDischargeLowLimit,
         &TSupportedMeasurementType::SetHasDischargeHighLimit, &TSupportedMeasurementType::SetHasDischargeLowWarning,
         &TSupportedMeasurementType::SetHasDischargeHighWarning},
    };
    // Flags are set and never cleared, so a call for each of several inputs leaves the union: one
    // input with a float low limit is enough to set that flag for the type.
    for (const TStateFlags &flags : Flags) {
        const TLimitBand band = GetLimitBand(input, flags.State);
        if (band.Low != NotSet)
            (type.*flags.Low)(true);
        if (band.High != NotSet)
            (type.*flags.High)(true);
        if (band.WarnLow != NotSet)
            (type.*flags.WarnLow)(true);
        if (band.WarnHigh != NotSet)
            (type.*flags.WarnHigh)(true);
    }
}

// The comma text of the numbers that fit whole into the record's text field:
// a number cut short would name another input or monoblock.
std::string WholeCommaText(const TIntegerList &numbers, std::string_view fieldName)
{
    // The room comes from the field's declared length, so the text follows when that length is
    // changed.
    const std::size_t room =
        static_cast<std::size_t>(TSupportedMeasurementType::StaticClass().FindField(fieldName)->MaxLength);
    std::string text;
    for (int i = 0; i < numbers.Count(); ++i) {
        const std::string number = IntToStr(numbers.Get(i));
        // Counts the comma before the number. With room for 8 characters 10, 11 and 12 fit as
        // "10,11,12"; with room for 7 the text ends at "10,11". It stops at the first number that
        // does not fit, so the text is an unbroken beginning of the list.
        if (text.size() + (text.empty() ? 0 : 1) + number.size() > room)
            break;
        if (!text.empty())
            text += ',';
        text += number;
    }
    return text;
}

} // namespace

// ---- string limits ----

void TEngineRealTime::GetStringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits)
{
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        GetR3300StringLimits(r3300Id, stringNumbers, limits);
        break;
    case R3302Model:
        GetR3302StringLimits(r3300Id, stringNumbers, limits);
        break;
    default:
        break;
    }
}

void TEngineRealTime::GetR3300StringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits)
{
    // The values come from the controller; what follows repeats them as extended rows. Those rows
    // are added to each record in the list, so a record the caller already had there gets them
    // again.
    TR3300Procedures::GetSiteLimits(FServices, r3300Id, stringNumbers, limits);
    for (TStringLimit *limit : limits.Records()) {
        const int stringNumber = limit->GetStringNumber();
        // The input supplies only the identity of the rows: key, device type, scope and
        // measurement type. Without a string voltage input the voltage limits stay in the record
        // but get no rows.
        if (const std::unique_ptr<TDeviceInput> voltage =
                FirstInputOfType(FServices, r3300Id, stringNumber, StringVoltageType)) {
            AddExtendedLimitOf(*limit, *voltage, ssFloat, limit->GetVoltageMinFloat(), limit->GetVoltageMaxFloat());
            AddExtendedLimitOf(*limit, *voltage, ssCharge, limit->GetVoltageMinCharge(),
                               limit->GetVoltageMaxCharge());
            AddExtendedLimitOf(*limit, *voltage, ssDischarge, limit->GetVoltageMinDischarge(),
                               limit->GetVoltageMaxDischarge());
            AddExtendedLimitOf(*limit, *voltage, ssIdle, limit->GetVoltageMinIdle(), limit->GetVoltageMaxIdle());
        }
        if (const std::unique_ptr<TDeviceInput> current =
                FirstInputOfType(FServices, r3300Id, stringNumber, StringCurrentType)) {
            // Float and charge have an upper current limit only and discharge a lower one only, so
            // the other side is entered as not set. There is no row for idle.
            AddExtendedLimitOf(*limit, *current, ssFloat, NotSet, limit->GetCurrentMaxFloat());
            AddExtendedLimitOf(*limit, *current, ssCharge, NotSet, limit->GetCurrentMaxCharge());
            AddExtendedLimitOf(*limit, *current, ssDischarge, limit->GetCurrentMinDischarge(), NotSet);
        }
        // The controller has one pair of temperature limits, which is entered alike for each of
        // the four states.
        if (const std::unique_ptr<TDeviceInput> temperature =
                FirstInputOfType(FServices, r3300Id, stringNumber, AmbientTemperatureType))
            for (const int state : LimitStates)
                AddExtendedLimitOf(*limit, *temperature, state, limit->GetTempMin(), limit->GetTempMax());
    }
}

void TEngineRealTime::GetR3302StringLimits(int r3300Id, const TIntegerList &stringNumbers, TStringLimits &limits)
{
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        // Each listed string gets a record, even one without inputs; its limits then read as not
        // set.
        TStringLimit &limit = *limits.Add();
        const TItemUpdate bracket(limit, false);
        // The limits an R3302 string does not take from its inputs start not
        // set: a new record's 0 would read as a real limit.
        for (const auto setter : {&TStringLimit::SetTempMax, &TStringLimit::SetTempMin, &TStringLimit::SetMBVoltageVar,
                                  &TStringLimit::SetMBPostTempVariation, &TStringLimit::SetMBMinIdleV})
            (limit.*setter)(NotSet);
        GetR3302StringLimit(r3300Id, stringNumbers.Get(i), limit);
    }
}

// Fills the fields from the first input of each of five device types, and then adds extended rows
// from all inputs of the string.
void TEngineRealTime::GetR3302StringLimit(int r3300Id, int stringNumber, TStringLimit &limit)
{
    limit.SetStringNumber(stringNumber);
    // Everything this method may fill from inputs by state is reset first, so a missing input
    // leaves not set and neither a new record's 0 nor an earlier value.
    for (const auto setter :
         {&TStringLimit::SetCurrentMinDischarge, &TStringLimit::SetCurrentMaxCharge, &TStringLimit::SetCurrentMaxFloat,
          &TStringLimit::SetVoltageMaxCharge, &TStringLimit::SetVoltageMaxFloat, &TStringLimit::SetVoltageMaxDischarge,
          &TStringLimit::SetVoltageMaxIdle, &TStringLimit::SetVoltageMinCharge, &TStringLimit::SetVoltageMinFloat,
          &TStringLimit::SetVoltageMinDischarge, &TStringLimit::SetVoltageMinIdle, &TStringLimit::SetMBVarFloat,
          &TStringLimit::SetMBVarIdle, &TStringLimit::SetMBVarCharge, &TStringLimit::SetMBVarDischarge,
          &TStringLimit::SetPostTempVarFloat, &TStringLimit::SetPostTempVarIdle, &TStringLimit::SetPostTempVarCharge,
          &TStringLimit::SetPostTempVarDischarge})
        (limit.*setter)(NotSet);

    if (const auto voltage =
            FirstInputOfKind<TDeviceInputStringVoltage>(FServices, r3300Id, stringNumber, StringVoltageType)) {
        limit.SetVoltageMinCharge(voltage->GetChgLimitLow());
        limit.SetVoltageMaxCharge(voltage->GetChgLimitHigh());
        limit.SetVoltageMinDischarge(voltage->GetDchgLimitLow());
        limit.SetVoltageMaxDischarge(voltage->GetDchgLimitHigh());
        limit.SetVoltageMinFloat(voltage->GetFloatLimitLow());
        limit.SetVoltageMaxFloat(voltage->GetFloatLimitHigh());
        limit.SetVoltageMinIdle(voltage->GetIdleLimitLow());
        limit.SetVoltageMaxIdle(voltage->GetIdleLimitHigh());
    }
    if (const auto variation = FirstInputOfKind<TDeviceInputMonoblockVoltageVariation>(FServices, r3300Id, stringNumber,
                                                                                       BlockVoltageVariationType)) {
        // A variation is a width, so only the high limit of each state is taken over; the post
        // temperature variation below goes the same way.
        limit.SetMBVarFloat(variation->GetFloatLimitHigh());
        limit.SetMBVarIdle(variation->GetIdleLimitHigh());
        limit.SetMBVarCharge(variation->GetChgLimitHigh());
        limit.SetMBVarDischarge(variation->GetDchgLimitHigh());
    }
    if (const auto current =
            FirstInputOfKind<TDeviceInputCurrent>(FServices, r3300Id, stringNumber, StringCurrentType)) {
        // Discharge is limited from below, charge and float from above, as in the extended rows of
        // an R3300.
        limit.SetCurrentMinDischarge(current->GetDchgLimitLow());
        limit.SetCurrentMaxCharge(current->GetChgLimitHigh());
        limit.SetCurrentMaxFloat(current->GetFloatLimitHigh());
    }
    if (const auto temperature = FirstInputOfKind<TDeviceInputAmbientTemperature>(FServices, r3300Id, stringNumber,
                                                                                  AmbientTemperatureType)) {
        // The record has one pair of temperature limits for all states, and the input's float
        // limits supply it.
        limit.SetTempMax(temperature->GetFloatLimitHigh());
        limit.SetTempMin(temperature->GetFloatLimitLow());
    }
    if (const auto variation = FirstInputOfKind<TDeviceInputMBPostTempVariation>(FServices, r3300Id, stringNumber,
                                                                                 PostTemperatureVariationType)) {
        limit.SetPostTempVarFloat(variation->GetFloatLimitHigh());
        limit.SetPostTempVarIdle(variation->GetIdleLimitHigh());
        limit.SetPostTempVarCharge(variation->GetChgLimitHigh());
        limit.SetPostTempVarDischarge(variation->GetDchgLimitHigh());
    }

    // Here the inputs are no longer limited to those five types: any input of the string with
    // limits gets its rows, and these include the warnings, which the fields above have no place
    // for.
    TDeviceInputs inputs;
    FServices.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, inputs);
    for (const TDeviceInput *input : inputs.Records())
        AddExtendedLimits(limit, *input);
}

void TEngineRealTime::AddExtendedLimits(TStringLimit &limit, const TDeviceInput &input)
{
    for (const int state : LimitStates) {
        const TLimitBand band = GetLimitBand(input, state);
        // A state without a limit band gets no row: an input with limits for float and charge adds
        // two rows and not four.
        if (band.IsPresent())
            AddExtendedLimit(limit, input.GetPrimaryKey(), input.GetDeviceType(), input.GetScopeHierarchyId(),
                             input.GetMeasurementTypeId(), state, band.Low, band.High, band.WarnLow, band.WarnHigh);
    }
}

void TEngineRealTime::AddExtendedLimit(TStringLimit &limit, int deviceInputId, const std::string &deviceType,
                                          int scopeHierarchyId, int measurementTypeId, int stringState, double min,
                                          double max, double warnMin, double warnMax)
{
    // The new row belongs to the limit's own list, so it lives and goes with the string limit.
    TExtendedStringLimit &extended = *limit.GetExtendedStringLimits().Add();
    const TItemUpdate bracket(extended, false);
    extended.SetDeviceInputId(deviceInputId);
    extended.SetDeviceInputType(deviceType);
    extended.SetSHID(scopeHierarchyId);
    extended.SetMTID(measurementTypeId);
    extended.SetStringState(stringState);
    extended.SetMin(min);
    extended.SetMax(max);
    extended.SetWarnMin(warnMin);
    extended.SetWarnMax(warnMax);
}

// ---- versions and single limits ----

int TEngineRealTime::GetLimitsVersionFromDatabase(int r3300Id)
{
    // One string stands for the whole controller: the version is that of the first listed string
    // with a string voltage input, and -1 when no string has one.
    TIntegerList strings;
    TIntegerList blockRanges;
    FServices.DeviceInputs().GetStringsAndMonoblockForSite(r3300Id, strings, blockRanges);
    for (int i = 0; i < strings.Count(); ++i)
        if (const std::unique_ptr<TDeviceInput> voltage =
                FirstInputOfType(FServices, r3300Id, strings.Get(i), StringVoltageType))
            return voltage->GetVersion();
    return -1;
}

float TEngineRealTime::GetMBIdleVoltageLimit(int r3300Id, int stringNumber)
{
    int lowest = 0;
    int highest = 0;
    // The string's lowest monoblock stands for the others; its idle low limit is the answer.
    FEngine.DeviceInputs().GetMonoblockRangeForString(r3300Id, stringNumber, lowest, highest);
    // -1 unless exactly one input sits there.
    const int key = FEngine.DeviceInputs().GetDeviceInputId(r3300Id, stringNumber, lowest, BlockVoltageType);
    if (key < 0)
        return static_cast<float>(NotSet);
    const std::unique_ptr<TDeviceInput> input = FServices.DeviceInputs().GetDeviceInputById(key);
    // Covers both a key that loads nothing and an input of another class; either is answered as
    // not set.
    if (dynamic_cast<const TDeviceInputMonoblockVoltage *>(input.get()) == nullptr)
        return static_cast<float>(NotSet);
    return input->GetIdleLimitLow();
}

// ---- supported measurement types ----

void TEngineRealTime::GetSupportedMeasurementTypes(int r3300Id, TIntegerList &stringNumbers, int deviceLevel,
                                                      TSupportedMeasurementTypes &types)
{
    // Changes the caller's list: an empty one comes back holding AllStrings.
    if (stringNumbers.Count() == 0)
        stringNumbers.Add(AllStrings);
    for (int i = 0; i < stringNumbers.Count(); ++i)
        GetSupportedMeasurementTypesForString(r3300Id, stringNumbers.Get(i), deviceLevel, types);
}

// Groups the string's inputs by device type in two passes: the first finds and counts the types,
// the second gathers keys, channels and limit flags for each. The list is appended to and then
// sorted as a whole.
void TEngineRealTime::GetSupportedMeasurementTypesForString(int r3300Id, int stringNumber, int deviceLevel,
                                                               TSupportedMeasurementTypes &types,
                                                               TDeviceInputs *inputs)
{
    bool lithium = false;
    {
        // In a block of its own, so the transaction ends before the inputs are loaded.
        TOODBTransaction transaction(FOODB);
        // An unknown controller counts as not lithium; without the check the load below would be
        // tried for a key that is not stored.
        if (FOODB.KeyExists(&TCvR3300::StaticClass(), r3300Id)) {
            const std::unique_ptr<TCvR3300> r3300 = FOODB.GetR3300(r3300Id);
            lithium = r3300->GetMonitorType() == R3302Model && r3300->GetMonitorSubType() == LithiumSubType;
        }
    }

    TDeviceInputs candidates;
    if (stringNumber == AllStrings)
        FServices.DeviceInputs().GetDeviceInputsForR3300(r3300Id, candidates);
    else
        FServices.DeviceInputs().GetDeviceInputsForMBString(r3300Id, stringNumber, candidates);
    // The caller gets the inputs as loaded, before lithium, level and string are filtered, and is
    // spared a second load.
    if (inputs != nullptr)
        inputs->Assign(candidates);

    const auto ofString = [&](const TDeviceInput &input) {
        return stringNumber == AllStrings || input.GetMBStringNum() == stringNumber;
    };
    // Each type as it first counts, with that input's level, and how many
    // inputs count for it.
    struct TFound {
        int Type;
        int Level;
        int Count;
    };
    std::vector<TFound> found;
    for (const TDeviceInput *input : candidates.Records()) {
        const int type = DeviceTypeOf(*input);
        // A lithium system's block readings have no variations.
        if (lithium && (type == BlockVoltageVariationType || type == PostTemperatureVariationType))
            continue;
        if (!ofString(*input) || (deviceLevel != AnyLevel && input->GetDeviceLevel() != deviceLevel))
            continue;
        // Types are kept in the order of first appearance. Inputs of the types 1, 1 and 3 give
        // type 1 with count 2 and type 3 with count 1, each with the level of its first input.
        const auto at = std::ranges::find(found, type, &TFound::Type);
        if (at == found.end())
            found.push_back({type, input->GetDeviceLevel(), 1});
        else
            ++at->Count;
    }

    for (const TFound &each : found) {
        TSupportedMeasurementType &record = *types.Add();
        const TItemUpdate bracket(record, false);
        record.SetSupportedMeasurementTypeID(each.Type);
        record.SetDeviceType(each.Type);
        record.SetDeviceLevel(each.Level);
        record.SetDeviceDisplayGroup(DeviceTypeToDisplayGroup(each.Type));
        record.SetDeviceCount(each.Count);
        // For a request over the whole controller this holds AllStrings and no real string number.
        record.SetDeviceString(stringNumber);
        record.SetDoesEventDownload(DoesEventDownload(each.Type));
        record.SetDoesTrendDownload(DoesTrendDownload(each.Type));
        record.SetDescription(GetName(each.Type));
        record.SetDescriptionShort(GetShortName(each.Type));
        record.SetDescriptionUnit(GetMeasurementUnit(each.Type));
        record.SetDescriptionSymbol(GetMeasurementSymbol(each.Type));
        record.SetIsGraphable(IsGraphable(each.Type));
        TIntegerList keys;
        TIntegerList channels;
        for (const TDeviceInput *input : candidates.Records()) {
            if (!ofString(*input) || DeviceTypeOf(*input) != each.Type)
                continue;
            keys.Add(input->GetPrimaryKey());
            channels.Add(input->GetMBNum());
            AddLimitFlags(record, *input);
        }
        // The key and channel texts may end early for lack of room, so DeviceCount can be greater
        // than the number of entries in them.
        if (channels.Count() > 0)
            record.SetDeviceChannels(WholeCommaText(channels, "DeviceChannels"));
        if (keys.Count() > 0)
            record.SetDeviceInputIds(WholeCommaText(keys, "DeviceInputIds"));
    }
    // Sorts what the list holds by now, so in a call for several strings the records of earlier
    // strings are placed anew along with these.
    SortSupportedMeasurementTypes(types);
}

// Empties the list into `taken` and puts the records back type by type in display order. Several
// records of one type, as from several strings, keep their order among themselves.
void TEngineRealTime::SortSupportedMeasurementTypes(TSupportedMeasurementTypes &types)
{
    std::vector<std::unique_ptr<TItem>> taken;
    taken.reserve(static_cast<std::size_t>(types.Count()));
    while (!types.IsEmpty())
        taken.push_back(types.Extract(types.GetItem(types.Count() - 1)));
    // The records were taken from the end, so this restores the order they had in the list.
    std::ranges::reverse(taken);

    const TListUpdate update(types);
    for (std::size_t position = 0; position < DisplayOrder.size(); ++position)
        for (std::unique_ptr<TItem> &record : taken) {
            auto *type = static_cast<TSupportedMeasurementType *>(record.get());
            // A record already put back leaves a null pointer behind, which has to be passed over
            // before its type is asked for.
            if (type == nullptr || type->GetDeviceType() != DisplayOrder[position])
                continue;
            // Type 3 gets index 0, type 4 index 1 and type 11 index 2. Records of the same type
            // from different strings share one index.
            type->SetDeviceSortingIndex(static_cast<int>(position));
            types.InsertItem(std::move(record));
        }
    // What is left in `taken` is of types not shown, and goes.
}

// ---- R3300 tables and digital inputs ----

void TEngineRealTime::GetImpedanceLimitsTable(int r3300Id, TIntegerItems &items)
{
    TR3300Procedures::GetImpedanceTableLimits(FServices, r3300Id, items);
}

void TEngineRealTime::GetInputsStatus(int r3300Id, TInputStates &states)
{
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        TR3300Procedures::GetInputs(FServices, r3300Id, states);
        break;
    case R3302Model:
        TR3302Procedures::GetInputStates(FServices, r3300Id, states);
        break;
    default:
        break;
    }
}

// The two unnamed parameters do not narrow the answer: configurations are fetched for the whole
// controller.
void TEngineRealTime::GetInputConfigurations(int r3300Id, int, int, TInputConfigurations &configurations)
{
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        GetR3300InputConfigurations(r3300Id, configurations);
        break;
    case R3302Model:
        TR3302Procedures::GetInputConfigurations(FServices, r3300Id, configurations);
        break;
    default:
        break;
    }
}

void TEngineRealTime::GetR3300InputConfigurations(int r3300Id, TInputConfigurations &configurations)
{
    // Only a monitor of the type mtR3301 is asked for input configurations; for any other the list
    // stays as it is.
    if (TR3300Procedures::GetMonitorType(FServices, r3300Id) != mtR3301)
        return;
    TIntegerList units;
    TR3300Procedures::GetOnlineMonitors(FServices, r3300Id, units);
    constexpr int InputsPerUnit = 4;
    // Inputs are numbered through across the units, four to each: unit 0 has 0 to 3 and unit 2 has
    // 8 to 11. Units that are not online are not asked.
    for (int i = 0; i < units.Count(); ++i)
        for (int input = 0; input < InputsPerUnit; ++input)
            TR3300Procedures::GetInputConfiguration(FServices, r3300Id, units.Get(i) * InputsPerUnit + input,
                                                    configurations);
}

// ---- limits update ----

void TEngineRealTime::AddUpdateLimitsJob(int r3300Id)
{
    // Puts the update on the common action queue with the controller's key in its parameters; this
    // method itself neither reads nor writes any limits.
    AddActionToCommonQueue("ACTION_FORCE_MONOBLOCK_LIMITS_UPDATE", false, EncodeActnGetEventsParams(r3300Id, false));
}

} // namespace server
