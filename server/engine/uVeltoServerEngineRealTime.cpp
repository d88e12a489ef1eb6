// Engine operations that read live string and monoblock values from the
// controllers, serve them through the real-time cache, attach the limits of
// the string state to each reading and derive the lithium module values,
// the lowest and highest readings of a string and the points of a past day.

#include "server/engine/uVeltoServerEngine.h"

#include "KroShare/uIntegerItem.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/limits/uStringStateThresholds.h"
#include "model/measurements/uDataPoint.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uMinMaxData.h"
#include "model/measurements/uMonoblockRTData.h"
#include "model/measurements/uStringRTData.h"
#include "model/sites/uCvR3300.h"
#include "model/topology/uStringDetail.h"
#include "model/rules/uDataPointWithLimitBroker.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMBRealTimeBuilder.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "model/rules/uR3300MeasCodeConv.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/state/uRealTimeCacheSite.h"
#include "server/settings/uServerParameters.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace {

// Turns controller registers and stored summaries into data points and attaches the limits that
// fit the string's state. Live requests branch on the controller model, and a model other than the
// two known here yields nothing. Point requests for strings and monoblocks go through a cache
// entry that is refilled under its own lock once it is stale. ApplyLimitsToDataPoints is the
// common last step for live and past points, joining each point to its device input by key. R3302
// points also pass through AddR3302MBRealTimeModuleSum, which derives the module values the
// controller did not deliver.
constexpr int R3300Model = 1;
constexpr int R3302Model = 2;

// String states of the limits: each point's own, and one derived from the
// points of a day.
constexpr int OwnStringState = ssUnknown;
// Passed as the string state to GetHistoricDataPointWithLimits, which replaces it with the state
// computed from the day's points before any limits are looked up.
constexpr int DerivedStringState = -3;
constexpr int FloatState = 2;
constexpr int AllStrings = -2;
constexpr int AnyLevel = -2;
constexpr int MonoblockLevel = 3;

// Measurement types of the points made here.
constexpr int BlockVoltage = 1;
constexpr int StringVoltage = 3;
constexpr int StringCurrent = 4;
constexpr int OhmicValue = 5;
constexpr int BlockTemperature = 7;
constexpr int OhmicBaseline = 12;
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
// The words of this kind are flags, not measurements. MergeRealTimeImpedanceReadingStatus reads
// their two lowest bits from the raw value.
constexpr int OhmicStatusKind = 3;

// An R3300 reads monoblock statistics in blocks of ten, the first starting
// at 1 and the last at 1271.
constexpr int StatisticsBlock = 10;
constexpr int LastStatisticsBlock = 1271;

// The pause between the kinds of an R3300's monoblock refill, which leaves
// room for other requests on the controller's queue.
constexpr std::chrono::milliseconds PauseBetweenKinds{50};

// The ohmic limits and baselines that differ by this much are changed.
constexpr double Tolerance = 0.1;


TDeviceInputControl &Store()
{
    return TDeviceInputControl::Singleton();
}

int ModelOf(int r3300Id)
{
    return TCvR3300Mgr::Singleton().GetMonitorType(r3300Id);
}

int TypeOf(const TDeviceInput &input)
{
    // The type is stored as text. Text that is no number becomes 0, which equals none of the
    // measurement types above, so such an input is passed over by the comparisons with them.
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
bool IsStale(const TRealTimeCacheSite &entry)
{
    const long long milliseconds = std::llround((Now() - entry.Timestamp()) * MSecsPerDay);
    // The division drops the part of a second: with an age limit of 10, an entry 10,999 ms old
    // counts as 10 and is still fresh, while one of 11,000 ms is stale.
    return std::llabs(milliseconds) / 1000 > ServerParameters().Server.RealtimeCacheAge;
}

// Refills the entry's points under its lock by `read`; a failed read leaves
// them empty and the entry stale.
template <typename TRead>
void Refill(TRealTimeCacheSite &entry, TDataPoints &points, TRead read)
{
    // The old points go first because the readers append to the list they are given.
    points.Clear();
    try {
        read(points);
    } catch (...) {
        // A read that fails halfway may have added some points. They are removed so that no later
        // reader takes a partial set for a whole one.
        points.Clear();
        throw;
    }
    // The time is set after the read, so the age counts from its end. A failed read never gets
    // here: the old time stays and the next caller tries again.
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
        // The list of setters must keep pace with TDataPoint. A field that is missing here would
        // be lost for every reader of the monoblock cache, though the cached point itself has it.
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
    // The map borrows its pointers from the list, so it may be used only while the list lives and
    // keeps its items.
    std::unordered_map<int, const TDeviceInput *> byKey;
    byKey.reserve(static_cast<std::size_t>(inputs.Count()));
    // emplace leaves an existing entry alone, so of two inputs with the same key the earlier one
    // stays.
    for (const TDeviceInput *input : inputs.Records())
        byKey.emplace(input->GetDeviceInputID(), input);
    return byKey;
}

// Appends a point and returns it, so that the caller can add what is not set here: raw value,
// timestamp, string state and point key. Both processing flags start as false.
// MergeRealTimeImpedanceReadingStatus may raise them later.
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
    TDataPoint &point = AddPoint(points, type, r3300Id, stringNumber, monoblockNumber, deviceInputId,
                                 NoMeasurementValue);
    // The count already includes the new point: the first module value added to 12 points gets key
    // 1013, the next 1014. Keys stay distinct among the module points as long as the list only
    // grows.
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
    // Both start values are far outside any reading, so the first value added replaces both.
    double Highest = std::numeric_limits<double>::lowest();
    double Lowest = 1.7e308;
    bool Counted = false;

    void Add(double value)
    {
        Highest = std::max(Highest, value);
        Lowest = std::min(Lowest, value);
        Counted = true;
    }
    // Meaningful only once Counted is true, because the start values alone give no finite width.
    // Values of 2.10, 2.25 and 2.18 give 0.15, and a single value gives 0.
    double Width() const { return std::fabs(Highest - Lowest); }
};

// The record's R3300 value of the kind: raw register words as engineering
// values or special codes; the ohmic reading status as it is.
double R3300Value(int kind, std::uint16_t word)
{
    switch (kind) {
    case VoltageKind:
        return ScaleMeasurement(MT_Voltage, R3300ValueToMeasCode(MT_Voltage, word));
    case OhmicKind:
        return ScaleMeasurement(MT_Impedance, R3300ValueToMeasCode(MT_Impedance, word));
    case PostTemperatureKind:
        return ScaleMeasurement(MT_MBPostTemp, R3300ValueToMeasCode(MT_MBPostTemp, word));
    default:
        return word;
    }
}

// The ohmic status kind shares the type of the ohmic kind, so both reads pick the same inputs and
// their points agree in controller, string and monoblock. The merge of the status relies on that.
// Since the status points also carry the ohmic type, they must be kept in a list of their own
// until then. A kind not named here counts as voltage.
int DeviceTypeOfKind(int kind)
{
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
    for (TDeviceInput *input : inputs.Records()) {
        // The exception is caught inside the loop, so one unreadable connection text skips that
        // input and the search goes on with the next.
        try {
            if (GetMBIndexFromConnString(input->GetConnectionString()) == monoblockNumber)
                return input;
        } catch (const EDecodeConnectionStr &) {
            // An input without a readable monoblock belongs to none.
        }
    }
    return nullptr;
}

// A null input, or one that is not an ohmic input, leaves the record's ohmic fields as they were.
// The cast covers both cases, since casting a null pointer gives null.
void TakeOhmicLimits(TMonoblockRTData &record, const TDeviceInput *input)
{
    const auto *ohmic = dynamic_cast<const TDeviceInputImpedance *>(input);
    if (!ohmic)
        return;
    TItemUpdate bracket(record);
    record.SetImpBaseline(ohmic->GetBaseline());
    record.SetImpHighLimit(ohmic->GetFloatLimitHigh());
    record.SetImpLowLimit(ohmic->GetFloatLimitLow());
    record.SetImpLimitPercent(ohmic->GetLimitPercent());
}

// Unlike the ohmic counterpart, a null input is written too: both limits become
// NoMeasurementValue. A caller that wants to keep the record's own limits must not call this
// without an input.
void TakePostTemperatureLimits(TMonoblockRTData &record, const TDeviceInput *input)
{
    TItemUpdate bracket(record);
    record.SetPostTempHighLimit(input ? input->GetFloatLimitHigh() : NoMeasurementValue);
    record.SetPostTempLowLimit(input ? input->GetFloatLimitLow() : NoMeasurementValue);
}

// The monoblock's ohmic input takes the configuration the controller holds:
// its baseline, and the limits the table gives for its limit index.
void ApplyOhmicConfiguration(TDeviceInputImpedance &input, const TMBConfig &config, const TIntegerItems &limitTable)
{
    // Only a difference above the tolerance is taken over: a baseline of 2.50 stays when the
    // controller holds 2.58 and is replaced when it holds 2.65. This must come before the limits,
    // because the check below looks at the input's baseline after the update.
    if (std::fabs(config.Zbase - input.GetBaseline()) > Tolerance)
        input.SetBaseline(config.Zbase);
    const TIntegerItem *entry = GetLimit(limitTable, config.ZLimit);
    TR3300InputLimit limit;
    // Without a table entry for the limit index, or without a valid baseline, the limits keep the
    // initial values of the structure, and these are compared and written like computed ones.
    if (entry && IsMeasValid(input.GetBaseline()))
        CalcImpLimitValues(limitTable, config, limit);
    // The high limit alone decides whether anything is written. The low limit and the percentage
    // follow it, the percentage only when the table has an entry.
    if (std::fabs(limit.High - input.GetFloatLimitHigh()) > Tolerance) {
        input.SetFloatLimitHigh(limit.High);
        input.SetFloatLimitLow(limit.Low);
        if (entry)
            input.SetLimitPercent(entry->GetValue());
    }
}


} // namespace

// ---- string readings ----

void TVeltoServerEngine::GetStringRTData(int r3300Id, const TIntegerList &stringNumbers, TStringRTDatas &rtDatas)
{
    // An unknown model leaves the result list as the caller passed it, without an error.
    switch (ModelOf(r3300Id)) {
    case R3300Model:
        TR3300Procedures::GetStringRTData(r3300Id, stringNumbers, rtDatas);
        break;
    case R3302Model: {
        TDeviceInputs inputs;
        // The R3302 procedures need the controller's device inputs to find their values, while the
        // R3300 procedures do without them.
        Store().GetDeviceInputsForR3300(r3300Id, inputs);
        TR3302Procedures::GetRealTimeForStrings(r3300Id, stringNumbers, inputs, rtDatas);
        break;
    }
    default:
        break;
    }
}

void TVeltoServerEngine::GetR3300StringRTData(int r3300Id, int stringNumber, TStringRTDatas &rtDatas)
{
    // Goes straight to the R3300 procedures without asking for the controller's model, as do the
    // R3300 operations that follow. Only GetStringRTData chooses by model.
    TR3300Procedures::GetStringRTData(r3300Id, OneElement(stringNumber), rtDatas);
}

void TVeltoServerEngine::GetR3300StringRTDataWithoutStates(int r3300Id, const TIntegerList &stringNumbers,
                                                          TStringRTDatas &rtDatas)
{
    TR3300Procedures::GetStringRTDataWithoutStates(r3300Id, stringNumbers, rtDatas);
}

std::string TVeltoServerEngine::GetR3300StringMode(int r3300Id, int stringNumber)
{
    std::string mode;
    TR3300Procedures::GetStringMode(r3300Id, stringNumber, mode);
    return mode;
}

int TVeltoServerEngine::GetR3300StringModeEnum(int r3300Id, int stringNumber)
{
    return TR3300Procedures::GetStringModeEnum(r3300Id, stringNumber);
}

// ---- data points with limits ----

void TVeltoServerEngine::ApplyLimitsToDataPoints(const TDataPoints &points, int stringState,
                                                 TDataPointWithLimits &out, const TDeviceInputs *inputs)
{
    // Without inputs from the caller they are fetched by the keys the points carry. The fetched
    // list lives in this method because the key map below only points into it.
    TDeviceInputs copies;
    if (!inputs) {
        TIntegerList keys;
        std::set<int> seen;
        // Many points can share one input, so the set lets each key into the request once while
        // the keys keep the order of the points.
        for (const TDataPoint *point : points.Records())
            if (seen.insert(point->GetDeviceInputId()).second)
                keys.Add(point->GetDeviceInputId());
        Store().GetDeviceInputsById(keys, copies);
        inputs = &copies;
    }
    const auto byKey = ByKey(*inputs);
    const TListUpdate update(out);
    for (const TDataPoint *point : points.Records()) {
        const auto found = byKey.find(point->GetDeviceInputId());
        // A point whose input is not in the list is dropped, since it would have neither a name
        // nor limits. The output can therefore be shorter than the points. Records are added to
        // what `out` already holds.
        if (found == byKey.end())
            continue;
        const TDeviceInput &input = *found->second;
        // The state is settled for each point from its own state and the requested one. The same
        // result goes into the lookup and into the record, so the record names the state its
        // limits belong to.
        const int limitsState = TDataPointWithLimit::LimitsStringStateFor(*point, stringState);
        double low = 0, high = 0, warnLow = 0, warnHigh = 0;
        GetStringStateLimitsForDeviceInput(&input, limitsState, low, high, warnLow, warnHigh);
        TDataPointWithLimit &record = *out.Add();
        TItemUpdate bracket(record, false);
        record.TakePoint(*point, input.GetDeviceName());
        record.ApplyLimits(limitsState, low, high, warnLow, warnHigh);
    }
}

void TVeltoServerEngine::GetStringRealTimeDataPoints(int r3300Id, const TIntegerList &stringNumbers,
                                                     TDataPointWithLimits &out)
{
    // Entries are told apart by the label, the controller and the set of strings, so these points
    // never mix with the "SUMMARY" points of the monoblocks. The shared pointer keeps the entry
    // alive while it is in use here.
    const std::shared_ptr<TRealTimeCacheSite> entry =
        TRealTimeCache::Singleton().GetSiteCache("DETAIL", r3300Id, stringNumbers);
    // The inputs are loaded before the lock is taken, so other readers of the entry do not wait
    // for it. They serve twice, for a refill and for the limits. The inputs of string 0 are asked
    // for in addition to those of the requested strings.
    TDeviceInputs inputs;
    Store().GetDeviceInputsForMBStrings(r3300Id, stringNumbers, inputs);
    Store().GetDeviceInputsForMBString(r3300Id, 0, inputs);
    TRealTimeDataLock lock(*entry);
    // The age is checked under the lock. Of several callers that meet a stale entry, the first one
    // reads the controller while the others wait, then find it fresh and use its points.
    if (IsStale(*entry))
        Refill(*entry, lock.Data(), [&](TDataPoints &points) {
            switch (ModelOf(r3300Id)) {
            case R3300Model:
                TR3300Procedures::GetRealTimeDataPointsForStrings(r3300Id, stringNumbers, inputs, points);
                break;
            case R3302Model:
                TR3302Procedures::GetRealTimeDataPointsForStrings(r3300Id, stringNumbers, inputs, points);
                break;
            default:
                break;
            }
        });
    // The limits are applied while the lock is still held, because the cached points are read in
    // place and not copied first.
    ApplyLimitsToDataPoints(lock.Data(), OwnStringState, out, &inputs);
}

void TVeltoServerEngine::GetRealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, TDataPoints &out)
{
    const std::shared_ptr<TRealTimeCacheSite> entry =
        TRealTimeCache::Singleton().GetSiteCache("SUMMARY", r3300Id, OneElement(stringNumber));
    TRealTimeDataLock lock(*entry);
    // For a model without a case the refill adds nothing but still sets the time, so the empty
    // result is served until the entry is stale again.
    if (IsStale(*entry))
        Refill(*entry, lock.Data(), [&](TDataPoints &points) {
            switch (ModelOf(r3300Id)) {
            case R3300Model:
                // The three kinds are separate reads that append to the same list. The pause
                // follows each of them, the last one included, so it adds about 150 ms to a
                // refill. The ohmic status is not among them and never enters the cache.
                for (const int kind : {VoltageKind, OhmicKind, PostTemperatureKind}) {
                    GetR3300RealTimeDataPointsForMonoblocks(r3300Id, stringNumber, kind, points);
                    std::this_thread::sleep_for(PauseBetweenKinds);
                }
                break;
            case R3302Model:
                GetR3302RealTimeDataPointsForMonoblocks(r3300Id, stringNumber, -2, points);
                break;
            default:
                break;
            }
        });
    // The caller gets copies and can change them freely once the lock is released.
    // GetRealTimeDataPointsWithLimitsForMonoblocks does so when it sets flags and adds baselines.
    CopyPoints(lock.Data(), out);
}

void TVeltoServerEngine::GetRealTimeDataPointsWithLimitsForMonoblocks(int r3300Id, int stringNumber, int stringState,
                                                                      TDataPointWithLimits &out)
{
    TDataPoints points;
    GetRealTimeDataPointsForMonoblocks(r3300Id, stringNumber, points);
    if (ModelOf(r3300Id) == R3300Model) {
        // The ohmic status is read from the controller on every call, even when the values come
        // from the cache, so a client sees a running ohmic reading sooner than the cache age would
        // allow. It has its own list because its points carry the ohmic type too.
        TDataPoints statusPoints;
        GetR3300RealTimeDataPointsForMonoblocks(r3300Id, stringNumber, OhmicStatusKind, statusPoints);
        MergeRealTimeImpedanceReadingStatus(points, statusPoints);
        GetRealTimeImpedanceBaselines(r3300Id, stringNumber, points);
    }
    ApplyLimitsToDataPoints(points, stringState, out);
}

// ---- monoblock readings ----

void TVeltoServerEngine::GetR3300RealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, int kind,
                                                                 TDataPoints &points)
{
    int lowest = 0, highest = 0;
    GetMonoblockRangeForString(r3300Id, stringNumber, lowest, highest);
    TIntegerList monoblocks;
    // Both ends belong to the string: a range of 25 to 48 gives 24 monoblocks. From here on only
    // the monoblock numbers select the inputs, not the string number.
    for (int monoblock = lowest; monoblock <= highest; ++monoblock)
        monoblocks.Add(monoblock);
    GetR3300MBRealTimeForMonoblocks(r3300Id, monoblocks, kind, points);
}

// The third parameter has no name because its value is ignored: one R3302 read delivers the values
// of all types.
void TVeltoServerEngine::GetR3302RealTimeDataPointsForMonoblocks(int r3300Id, int stringNumber, int,
                                                                 TDataPoints &points)
{
    GetR3302MBRealTimeForMonoblocks(r3300Id, stringNumber, points);
}

void TVeltoServerEngine::GetR3300MBRealTimeForMonoblocks(int r3300Id, const TIntegerList &monoblocks, int kind,
                                                         TDataPoints &points)
{
    const int deviceType = DeviceTypeOfKind(kind);
    std::set<int> wanted;
    for (int i = 0; i < monoblocks.Count(); ++i)
        wanted.insert(monoblocks.Get(i));
    TDeviceInputs typed;
    // The inputs are fetched for all strings of the controller and then narrowed by monoblock
    // number, so one call can serve monoblocks of several strings.
    Store().GetDeviceInputsForMBStringTypes(r3300Id, AllStrings, {deviceType}, typed);

    struct TLocated {
        const TDeviceInput *Input;
        int Unit;
        int Channel;
    };
    // Each wanted input with its bus unit and channel, both taken from its connection text. The
    // input pointers belong to the list above.
    std::vector<TLocated> located;
    std::vector<int> unmappedStrings;
    for (const TDeviceInput *input : typed.Records()) {
        if (!wanted.contains(input->GetMBNum()))
            continue;
        int mbIndex = 0, index = 0, unit = 0, port = 0, channel = 0;
        // The location counts only when the whole text could be taken apart. A conversion error
        // leaves this false, so the input's string is noted as unmapped, once however many of its
        // inputs lack a location.
        bool complete = false;
        try {
            complete = ExplodeConnectionString(input->GetConnectionString(), mbIndex, index, unit, port, channel);
        } catch (const EConvertError &) {
            // A located text with a value that is no number is no location.
        }
        if (complete)
            located.push_back({input, unit, channel});
        else if (std::ranges::find(unmappedStrings, input->GetMBStringNum()) == unmappedStrings.end())
            unmappedStrings.push_back(input->GetMBStringNum());
    }
    // Without the mapping no channel is known: it is downloaded first.
    if (!unmappedStrings.empty()) {
        // One wanted input without a location is enough to give up the read: the mapping of each
        // affected string is requested and no point is added, even for inputs whose location is
        // known.
        for (const int stringNumber : unmappedStrings)
            ForceSiteMemoryDownloadForConnectionStrings(r3300Id, stringNumber);
        return;
    }

    // One request per bus unit for the positions of every input; a channel
    // beyond the unit's registers has no reading.
    TIntegerList positions;
    // Channels count from 1 and positions from 0: channel 5 is position 4. The bounds are tested
    // here and again when the words are taken, because the channel serves as an array index there.
    for (const TLocated &at : located)
        if (at.Channel > 0 && at.Channel <= TCvR3kMBRealTime::RegisterCount)
            positions.Add(at.Channel - 1);
    // No usable channel means no request to the controller at all.
    if (positions.Count() == 0)
        return;
    std::vector<int> units;
    for (const TLocated &at : located)
        if (std::ranges::find(units, at.Unit) == units.end())
            units.push_back(at.Unit);
    const bool optimizedRead = ServerParameters().Monitor.RealTimeOptimizedRead;
    const TListUpdate update(points);
    for (const int unit : units) {
        // A fresh array of zeros for each unit keeps the words of one unit from showing up as
        // readings of the next.
        std::array<std::uint16_t, TCvR3kMBRealTime::RegisterCount> words{};
        // The position list covers all units, so a unit may also be asked for positions where only
        // another unit has an input. The filter below ignores those words.
        TR3300Procedures::GetMBRealTimeRegister(r3300Id, kind, static_cast<std::uint8_t>(unit), positions, words,
                                                optimizedRead);
        for (const TLocated &at : located) {
            if (at.Unit != unit || at.Channel <= 0 || at.Channel > TCvR3kMBRealTime::RegisterCount)
                continue;
            const std::uint16_t word = words[static_cast<std::size_t>(at.Channel - 1)];
            TDataPoint &point = AddPoint(points, deviceType, r3300Id, at.Input->GetMBStringNum(),
                                         at.Input->GetMBNum(), at.Input->GetDeviceInputID(), R3300Value(kind, word));
            // The raw word is kept beside the scaled value. For the ohmic status kind it is what
            // the merge takes its flags from.
            point.SetRawValue(word);
            // The time is that of this server when the word is stored, not one reported by the
            // controller.
            point.SetTimestamp(Now());
        }
    }
}

void TVeltoServerEngine::GetR3302MBRealTimeForMonoblocks(int r3300Id, int stringNumber, TDataPoints &points)
{
    TDeviceInputs inputs;
    Store().GetDeviceInputsForMBString(r3300Id, stringNumber, inputs);
    // Both are output variables that start as -1. The string's current at monoblock 0 is used to
    // find the scope for the read. The measurement type comes with it but is not needed further.
    int scopeHierarchyId = -1, measurementTypeId = -1;
    GetR3302TypesFromR3300Types(inputs, r3300Id, stringNumber, 0, StringCurrent, scopeHierarchyId,
                                measurementTypeId);
    TR3302Procedures::GetRealTimeForMonoblocks(r3300Id, scopeHierarchyId, inputs, points);
    // Must follow the read, because it computes from the points already in the list and fills in
    // only what is absent.
    AddR3302MBRealTimeModuleSum(inputs, points);
}

void TVeltoServerEngine::AddR3302MBRealTimeModuleSum(const TDeviceInputs &inputs, TDataPoints &points)
{
    // An input of the sense difference type marks a module, and its monoblock number is the
    // module's first block. Without such an input no module values are made.
    for (const TDeviceInput *module : inputs.Records()) {
        if (TypeOf(*module) != ModuleSenseDifference)
            continue;
        const int r3300Id = module->GetR3300ID();
        const int stringNumber = module->GetMBStringNum();
        const int first = module->GetMBNum();
        // The position is remembered because the sum is filled in only after the scan. The point
        // is added first with NoMeasurementValue. It does not disturb the scan, which has no case
        // for its type.
        const int sumIndex = points.Count();
        AddModulePoint(points, ModuleSum, r3300Id, stringNumber, first, module->GetDeviceInputID());

        const TDataPoint *moduleVoltage = nullptr;
        bool hasVoltageVariation = false, hasTemperatureVariation = false, hasSenseDifference = false;
        double sum = 0;
        TSpread voltages, temperatures;
        for (const TDataPoint *point : points.Records()) {
            const int type = point->GetMeasurementType();
            const int monoblock = point->GetMonoblockNumber();
            if (point->GetStringNumber() != stringNumber)
                continue;
            // Values of the whole module are filed under its first block. A value the controller
            // delivered is noted here so that it is not derived a second time. This comes before
            // the validity test, so a delivered point without a valid reading also counts as
            // present and is not replaced.
            if (monoblock == first) {
                if (type == ModuleVoltage)
                    moduleVoltage = point;
                hasVoltageVariation |= type == ModuleVoltageVariation;
                hasTemperatureVariation |= type == ModuleTemperatureVariation;
                hasSenseDifference |= type == ModuleSenseDifference;
            }
            // A module that starts at block 9 takes the blocks 9 to 16. Invalid readings are left
            // out, so the sum covers only the blocks that have a value.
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
        // Without one valid block voltage the sum stays NoMeasurementValue. Writing the initial 0
        // would look like a measured sum.
        if (voltages.Counted)
            modulePoint.SetValue(sum);
        // Read back after the assignment above, so it is either the sum or NoMeasurementValue,
        // which the sense difference tests for.
        const double moduleSum = modulePoint.GetValue();

        if (!hasVoltageVariation) {
            const TDeviceInput *input = ModuleInput(inputs, ModuleVoltageVariation, stringNumber, first);
            // Without an input of its own type the voltage variation borrows the key of the
            // marking input, so it still finds an input when limits are applied.
            TDataPoint &point = AddModulePoint(points, ModuleVoltageVariation, r3300Id, stringNumber, first,
                                               (input ? input : module)->GetDeviceInputID());
            if (voltages.Counted)
                point.SetValue(voltages.Width());
        }
        if (!hasTemperatureVariation) {
            const TDeviceInput *input = ModuleInput(inputs, ModuleTemperatureVariation, stringNumber, first);
            // Without its own input the temperature variation gets key 0. ApplyLimitsToDataPoints
            // then drops the point unless an input with that key exists.
            TDataPoint &point = AddModulePoint(points, ModuleTemperatureVariation, r3300Id, stringNumber, first,
                                               input ? input->GetDeviceInputID() : 0);
            if (temperatures.Counted)
                point.SetValue(temperatures.Width());
        }
        if (!hasSenseDifference) {
            TDataPoint &point = AddModulePoint(points, ModuleSenseDifference, r3300Id, stringNumber, first,
                                               module->GetDeviceInputID());
            // Needs both sides: eight blocks that sum to 16.8 and a module voltage of 16.9 give
            // 0.1. If either is missing, the point stays at NoMeasurementValue.
            if (moduleSum != NoMeasurementValue && moduleVoltage && moduleVoltage->GetValue() != NoMeasurementValue)
                point.SetValue(std::fabs(moduleSum - moduleVoltage->GetValue()));
        }
    }
}

void TVeltoServerEngine::MergeRealTimeImpedanceReadingStatus(TDataPoints &points, const TDataPoints &statusPoints)
{
    // The last status point of each monoblock.
    std::map<std::tuple<int, int, int>, int> status;
    // Later points overwrite earlier ones under the same controller, string and monoblock.
    for (const TDataPoint *point : statusPoints.Records())
        status[{point->GetR3300ID(), point->GetStringNumber(), point->GetMonoblockNumber()}] = point->GetRawValue();
    for (TDataPoint *point : points.Records()) {
        if (point->GetMeasurementType() != OhmicValue)
            continue;
        const auto found = status.find({point->GetR3300ID(), point->GetStringNumber(), point->GetMonoblockNumber()});
        // An ohmic point without a status keeps the flags it has.
        if (found == status.end())
            continue;
        TItemUpdate bracket(*point);
        // The lowest bit says that the block is being read, the second that it is next: a raw
        // value of 1 sets the first flag, 2 the second, 3 both and 0 clears both.
        point->SetIsProcessing((found->second & 1) != 0);
        point->SetIsProcessingNext((found->second & 2) != 0);
    }
}

void TVeltoServerEngine::GetRealTimeImpedanceBaselines(int r3300Id, int stringNumber, TDataPoints &points)
{
    TDeviceInputs inputs;
    // The baselines come from the stored inputs, not from the controller. They are appended as
    // points of their own type, so they receive limits and names like the readings, but no
    // timestamp is set on them.
    Store().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {OhmicBaseline}, inputs);
    for (const TDeviceInput *input : inputs.Records())
        if (const auto *baseline = dynamic_cast<const TDeviceInputOhmicBaseline *>(input))
            AddPoint(points, OhmicBaseline, r3300Id, stringNumber, baseline->GetMBNum(),
                     baseline->GetDeviceInputID(), baseline->GetBaseline());
}

// ---- R3300 monoblock statistics ----

void TVeltoServerEngine::GetMBRTData(int r3300Id, int blockStart, TMonoblockRTDatas &out, bool refresh,
                                     const TIntegerItems &limitTable, TDeviceInputs &ohmicInputs,
                                     TDeviceInputs &postTemperatureInputs)
{
    // The list may already hold records of earlier blocks. Only those added by this call are
    // matched with inputs.
    const int first = out.Count();
    TR3300Procedures::GetMBRTData(r3300Id, blockStart, out);
    if (ohmicInputs.Count() == 0 && postTemperatureInputs.Count() == 0)
        return;
    for (int i = first; i < out.Count(); ++i) {
        TMonoblockRTData &record = *out.GetItem(i);
        TDeviceInput *ohmic = InputAtMonoblock(ohmicInputs, record.GetMBIndex());
        TDeviceInput *postTemperature = InputAtMonoblock(postTemperatureInputs, record.GetMBIndex());
        // Without a refresh the limits come from the inputs as they are, and nothing more is asked
        // of the controller. A missing post temperature input leaves the record's limits alone
        // here, while the refresh path below overwrites them with NoMeasurementValue.
        if (!refresh) {
            TakeOhmicLimits(record, ohmic);
            if (postTemperature)
                TakePostTemperatureLimits(record, postTemperature);
            continue;
        }
        // A refresh asks the controller for the configuration of each record, one request per
        // monoblock. The inputs are updated first and the record then takes its limits from them,
        // so both agree.
        TMBConfig config;
        TR3300Procedures::GetMBConfigurationEx(r3300Id, record.GetMBIndex(), config);
        if (auto *impedance = dynamic_cast<TDeviceInputImpedance *>(ohmic)) {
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
    // The transaction starts only after all controller requests are done, so it is not held open
    // while they run.
    TOODBTransaction transaction(*FOODB);
    // Only inputs whose state says they are stored and have been changed are written back. The
    // others cost no database write.
    for (TDeviceInputs *inputs : {&ohmicInputs, &postTemperatureInputs})
        for (TDeviceInput *input : inputs->Records())
            if (input->State() == isPersistentModified)
                Store().SaveDeviceInput(*FOODB, *input, false);
}

void TVeltoServerEngine::GetMBRTDataForMonoblocks(int r3300Id, const TIntegerList &monoblocks, TMonoblockRTDatas &out,
                                                  bool refresh, const TIntegerItems &limitTable,
                                                  TDeviceInputs &ohmicInputs, TDeviceInputs &postTemperatureInputs)
{
    // The result is emptied here, whereas GetMBRTData appends. Each block is therefore read into a
    // list of its own below, and only the wanted records are copied over.
    out.Clear();
    std::set<int> wanted;
    for (int i = 0; i < monoblocks.Count(); ++i)
        wanted.insert(monoblocks.Get(i));
    for (int start = 1; start <= LastStatisticsBlock; start += StatisticsBlock) {
        // The ordered set finds the first wanted monoblock at or after the block's start. For 15
        // and 27 only the blocks starting at 11 and 21 are read. Numbers below 1 or above 1280 lie
        // in no block and give no record.
        const auto inBlock = wanted.lower_bound(start);
        if (inBlock == wanted.end() || *inBlock >= start + StatisticsBlock)
            continue;
        TMonoblockRTDatas block;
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

void TVeltoServerEngine::GetR3300MBRTDataWithLimits(int r3300Id, int mode, const TIntegerList &monoblocks,
                                                    bool wantVoltage, bool wantOhmic, bool wantPostTemperature,
                                                    const TDeviceInputs &voltageInputs,
                                                    const TDeviceInputs &ohmicInputs,
                                                    const TDeviceInputs &postTemperatureInputs, TMonoblockRTDatas &out)
{
    // The builder brings the points of up to three reads and the limits of their inputs together
    // into records by monoblock. A kind is read only when it is wanted and has inputs, which
    // spares the controller needless requests.
    TMBRealTimeBuilder builder;
    if (wantVoltage && voltageInputs.Count() > 0) {
        TDataPoints points;
        GetR3300MBRealTimeForMonoblocks(r3300Id, monoblocks, VoltageKind, points);
        builder.AddVoltages(points);
        // Only the voltage limits depend on the mode. The ohmic and post temperature limits are
        // added without it.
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

void TVeltoServerEngine::GetRealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers, TMinMaxDatas &data)
{
    switch (ModelOf(r3300Id)) {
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

void TVeltoServerEngine::GetR3300RealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers,
                                                    TMinMaxDatas &data)
{
    // The R3300's string data already contains the statistics, so no monoblock is read for them.
    // The R3302 variant computes them from the monoblock points instead.
    TStringRTDatas rtDatas;
    GetStringRTData(r3300Id, stringNumbers, rtDatas);
    for (const TStringRTData *rtData : rtDatas.Records())
        data.AddR3300Statistics(r3300Id, *rtData);
}

void TVeltoServerEngine::GetR3302RealTimeMinMaxData(int r3300Id, const TIntegerList &stringNumbers,
                                                    TMinMaxDatas &data)
{
    TStringDetails details;
    // The string names are loaded once for all strings.
    Store().GetStringDetails(r3300Id, details);
    TDataPointWithLimitBroker broker;
    for (int i = 0; i < stringNumbers.Count(); ++i) {
        const int stringNumber = stringNumbers.Get(i);
        // The broker is reused, so the points of the previous string must go before the next is
        // counted.
        broker.Clear();
        TSupportedMeasurementTypes supported;
        GetSupportedMeasurementTypesForString(r3300Id, stringNumber, MonoblockLevel, supported);
        TDataPoints points;
        // Goes through the monoblock cache, so asking again within the cache age causes no new
        // controller read.
        GetRealTimeDataPointsForMonoblocks(r3300Id, stringNumber, points);
        TDataPointWithLimits withLimits;
        // The limits are always those of the float state here, whatever state the string is in. No
        // inputs are passed, so they are fetched by the keys of the points.
        ApplyLimitsToDataPoints(points, FloatState, withLimits);
        broker.UpdateData(withLimits);
        const std::string name = GetStringNameFromDetails(details, stringNumber);
        // Every supported type gets a record, even one for which no point arrived. Its figures are
        // then whatever the broker returns for a type without points.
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

void TVeltoServerEngine::ConvertSummariesToDataPoints(const TDeviceInputSummarys &summaries,
                                                      const TDeviceInputs &inputs, TDataPoints &out)
{
    const auto byKey = ByKey(inputs);
    const TListUpdate update(out);
    for (const TDeviceInputSummary *summary : summaries.Records()) {
        const auto found = byKey.find(summary->GetDeviceInputID());
        // A summary whose input is not in the list has no type or place and is left out.
        if (found == byKey.end())
            continue;
        const TDeviceInput &input = *found->second;
        // The type and place come from the input. The summary contributes its average as the value
        // and its own time, so the point can pass through the same steps as a live one.
        TDataPoint &point = AddPoint(out, TypeOf(input), input.GetR3300ID(), input.GetMBStringNum(),
                                     input.GetMBNum(), input.GetDeviceInputID(), summary->GetAverage());
        point.SetTimestamp(summary->GetInputTime());
    }
}

// Derives the state of a string from its current, the mean of its block voltages and the
// thresholds stored in its string voltage and current inputs. The points are expected to belong to
// one string, since the mean takes in every valid block voltage of the list.
int TVeltoServerEngine::GetStringStateForDataPoints(const TDataPoints &points)
{
    TIntegerList keys;
    for (const TDataPoint *point : points.Records())
        if (keys.IndexOf(point->GetDeviceInputId()) < 0)
            keys.Add(point->GetDeviceInputId());
    TDeviceInputs inputs;
    Store().GetDeviceInputsById(keys, inputs);
    const auto byKey = ByKey(inputs);
    // Gives null for a point without an input. The casts below pass that null on, so such a point
    // is simply not taken.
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
    double current = 0;
    double blockSum = 0;
    int blockCount = 0;
    for (const TDataPoint *point : points.Records()) {
        switch (point->GetMeasurementType()) {
        case StringVoltage:
            // The first point whose input is of the right class supplies the thresholds. Until
            // then each further point of the type is tried.
            if (!voltageInput)
                voltageInput = dynamic_cast<const TDeviceInputStringVoltage *>(inputOf(*point));
            break;
        case StringCurrent:
            // Input and value are taken from the same point, so the current is judged by the
            // thresholds of its own input. If no point has a current input, the current stays 0.
            if (!currentInput && (currentInput = dynamic_cast<const TDeviceInputCurrent *>(inputOf(*point))))
                current = point->GetValue();
            break;
        case BlockVoltage:
            // Invalid readings affect neither the sum nor the count: 2.1, 2.3 and one invalid
            // value give a mean of 2.2.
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

void TVeltoServerEngine::GetHistoricDataPointWithLimits(int r3300Id, int stringNumber, int stringState, TDateTime day,
                                                        TDataPointWithLimits &out)
{
    TDeviceInputs inputs;
    Store().GetDeviceInputsForMBString(r3300Id, stringNumber, inputs);
    TIntegerList keys;
    for (const TDeviceInput *input : inputs.Records())
        if (keys.IndexOf(input->GetDeviceInputID()) < 0)
            keys.Add(input->GetDeviceInputID());
    // An empty key list would ask for the summaries of every input.
    if (keys.Count() == 0)
        return;
    TDeviceInputSummarys summaries;
    // The whole calendar day of the given time is taken, whatever its time of day.
    GetSummaryDatas(keys, summaries, StartOfTheDay(day), EndOfTheDay(day));
    TDataPoints points;
    ConvertSummariesToDataPoints(summaries, inputs, points);
    // The state is derived once for the whole day, and all points then share it. Any other state
    // is used as given.
    if (stringState == DerivedStringState)
        stringState = GetStringStateForDataPoints(points);
    // Without any summary the step is skipped. Otherwise each module input would produce points
    // without values for a day on which nothing was stored.
    if (points.Count() > 0)
        AddR3302MBRealTimeModuleSum(inputs, points);
    // The inputs loaded at the start are passed along, which saves a second fetch and gives the
    // points the same inputs they were made from.
    ApplyLimitsToDataPoints(points, stringState, out, &inputs);
}
