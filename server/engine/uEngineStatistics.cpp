// Engine operations that summarise stored measurements for the clients and
// the report programs (first and last measurement, lowest and highest mean,
// the ohmic-value report's rows, a monoblock's summaries and discharge end
// voltage, a limit suggestion) and the small operations on the status cache.

#include "server/engine/uEngineStatistics.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDeviceInputDataDetail.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uStringTemperature.h"
#include "model/rules/uItemUtils.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "model/sites/uCvR3300.h"
#include "model/sites/uSiteStatus.h"
#include "server/controllers/uCvDeviceCapability.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uDeviceInputControl.h"
#include "server/engine/uDeviceInputTypes.h"
#include "server/engine/uSqlWhere.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"
#include "server/settings/uServerServices.h"
#include "server/state/uStatusCache.h"

#include <memory>

namespace server {

namespace {

// The values GetMonitorType gives for the two models that GetSiteMinMaxImpedance tells apart; for
// another value it answers false.
constexpr int R3300Model = 1;
constexpr int R3302Model = 2;

// The status-cache entry of a string's dashboard status.
constexpr int StringStatusType = 2;

// Both aggregates below, over InputTime and over Average, run on this class, so they read stored
// summaries and not the single samples of a recording.
const TItemClass SummaryClass = &TDeviceInputSummary::StaticClass();

// The string's inputs of the type from the store, in store order.
std::unique_ptr<TDeviceInputs> StringInputs(const TServerServices &services, int r3300Id, int stringNumber,
                                            int deviceType)
{
    // The caller owns the list. A string without inputs of the type gives an empty list, not
    // nullptr, so callers test IsEmpty or Count.
    auto inputs = std::make_unique<TDeviceInputs>();
    services.DeviceInputs().GetDeviceInputsForMBStringTypes(r3300Id, stringNumber, {deviceType}, *inputs);
    return inputs;
}

// The key of the string's ambient-temperature input when it has exactly
// one; 0, which no summary has, otherwise.
int SoleAmbientInput(const TServerServices &services, int r3300Id, int stringNumber)
{
    const std::unique_ptr<TDeviceInputs> ambient =
        StringInputs(services, r3300Id, stringNumber, AmbientTemperatureType);
    // Two or more ambient inputs count as none, since nothing here tells which of them belongs to
    // a reading.
    return ambient->Count() == 1 ? ambient->GetItem(0)->GetPrimaryKey() : 0;
}

// The block-voltage input of the monoblock; nullptr when there is none.
const TDeviceInput *InputOfMonoblock(const TDeviceInputs &inputs, int monoblockNumber)
{
    // The first match wins if several inputs carry the number. The pointer belongs to the list and
    // is good only as long as the list keeps that item.
    for (const TDeviceInput *input : inputs.Records())
        if (input->GetMBNum() == monoblockNumber)
            return input;
    return nullptr;
}

// The model's setters take float while constants, aggregates and means come as double. The code
// -1000000 is exact in a float, so it survives the narrowing and can still be compared.
float Single(double value)
{
    return static_cast<float>(value);
}

} // namespace

// ---- statistics of stored summaries ----

namespace {

// The condition of the aggregates over the string's first input of the
// type: its valid averages.
void WhereForFirstInput(const TServerServices &services, int r3300Id, int stringNumber, int deviceType,
                        TSqlWhere &where)
{
    where = {};
    // Only the first input in store order is asked, however many the string has: with 24 ohmic
    // inputs the other 23 have no part in the result.
    const std::unique_ptr<TDeviceInputs> inputs = StringInputs(services, r3300Id, stringNumber, deviceType);
    // The condition was emptied above, so a string without the input leaves an empty text and not
    // the condition of an earlier call.
    if (inputs->IsEmpty())
        return;
    where.Text = "WHERE DeviceInputID = :DEVICEINPUTID AND Average > :NOVALUE";
    where.Params = {{"DEVICEINPUTID", inputs->GetItem(0)->GetPrimaryKey()}, {"NOVALUE", NoMeasurementValue}};
}

} // namespace

void TEngineStatistics::GetSqlWhereForMinMaxImpedance(int r3300Id, int stringNumber, TSqlWhere &where)
{
    WhereForFirstInput(FServices, r3300Id, stringNumber, OhmicValueType, where);
}

void TEngineStatistics::GetSqlWhereForMinMaxVoltage(int r3300Id, int stringNumber, TSqlWhere &where)
{
    // This is the voltage input of the string as a whole; the report rows below use the
    // block-voltage type instead.
    WhereForFirstInput(FServices, r3300Id, stringNumber, StringVoltageType, where);
}

namespace {

// The aggregate of InputTime over the condition; 0 without a condition or a
// result.
TDateTime InputTimeAggregate(TVeltoServerOODB &oodb, TAggregate aggregate, const TSqlWhere &where)
{
    // Without a condition the aggregate would not be tied to one input, so the answer is 0 before
    // the store is asked.
    if (where.Text.empty())
        return TDateTime();
    TOODBTransaction transaction(oodb);
    // Params supplies the text's placeholders by name, so a name changed in one must be changed in
    // the other.
    const TVariant time = oodb.ExecSQLAggregate(aggregate, SummaryClass, "InputTime", where.Text, where.Params);
    // A minimum or maximum over no rows is null in SQL. An input whose averages are all invalid
    // therefore ends here with an empty variant and the time 0.
    return time.IsEmpty() ? TDateTime() : TDateTime(time.AsDouble());
}

} // namespace

// Builds the condition for the string's first ohmic input and takes the smallest InputTime under
// it. It is the time that is minimised; Average only serves to leave out invalid summaries.
TDateTime TEngineStatistics::GetFirstImpedanceMeassurement(int r3300Id, int stringNumber)
{
    TSqlWhere where;
    GetSqlWhereForMinMaxImpedance(r3300Id, stringNumber, where);
    return InputTimeAggregate(FOODB, aMin, where);
}

TDateTime TEngineStatistics::GetLastImpedanceMeassurement(int r3300Id, int stringNumber)
{
    TSqlWhere where;
    GetSqlWhereForMinMaxImpedance(r3300Id, stringNumber, where);
    return InputTimeAggregate(FOODB, aMax, where);
}

TDateTime TEngineStatistics::GetFirstVoltageMeassurement(int r3300Id, int stringNumber)
{
    TSqlWhere where;
    GetSqlWhereForMinMaxVoltage(r3300Id, stringNumber, where);
    return InputTimeAggregate(FOODB, aMin, where);
}

// Differs from the first measurement only in the aggregate, so both must go on using the same
// condition to describe the same input.
TDateTime TEngineStatistics::GetLastVoltageMeassurement(int r3300Id, int stringNumber)
{
    TSqlWhere where;
    GetSqlWhereForMinMaxVoltage(r3300Id, stringNumber, where);
    return InputTimeAggregate(FOODB, aMax, where);
}

// Whole days: from's day at midnight up to, not including, the midnight
// after to's day.
void TEngineStatistics::GetSqlWhereForMinMaxAvgSummaryData(int deviceInputId, TSqlWhere &where, TDateTime from,
                                                            TDateTime to)
{
    where.Text = "WHERE DeviceInputID = :DEVICEINPUTID AND Average > :NOVALUE and InputTime >= :FROMDAY and "
                 "InputTime < :AFTERTODAY";
    where.Params = {{"DEVICEINPUTID", deviceInputId},
                    {"NOVALUE", NoMeasurementValue},
                    {"FROMDAY", StartOfTheDay(from)},
                    {"AFTERTODAY", StartOfTheDay(to + 1.0)}};
}

namespace {

// Its callers fill the condition from a given input key, so there is no empty text to handle as in
// InputTimeAggregate; a key without summaries just matches no rows.
float AverageAggregate(TVeltoServerOODB &oodb, TAggregate aggregate, const TSqlWhere &where)
{
    TOODBTransaction transaction(oodb);
    const TVariant average = oodb.ExecSQLAggregate(aggregate, SummaryClass, "Average", where.Text, where.Params);
    // An empty result becomes 0 here, whereas the report rows mark a missing value with -1000000.
    return average.IsEmpty() ? 0.0F : Single(average.AsDouble());
}

} // namespace

float TEngineStatistics::GetMinAvgSummaryData(int deviceInputId, TDateTime from, TDateTime to)
{
    TSqlWhere where;
    // The time of day in from and to has no effect. From day 3 at 14:00 to day 5 at 09:00 the
    // condition runs from day 3 at 00:00 up to, but not including, day 6 at 00:00, so all of day 5
    // counts.
    GetSqlWhereForMinMaxAvgSummaryData(deviceInputId, where, from, to);
    return AverageAggregate(FOODB, aMin, where);
}

float TEngineStatistics::GetMaxAvgSummaryData(int deviceInputId, TDateTime from, TDateTime to)
{
    TSqlWhere where;
    GetSqlWhereForMinMaxAvgSummaryData(deviceInputId, where, from, to);
    return AverageAggregate(FOODB, aMax, where);
}

bool TEngineStatistics::GetSiteMinMaxImpedance(int r3300Id)
{
    // The model comes from the registry. Only the R3300 branch goes on to read the store, because
    // its answer depends on the versions held there.
    switch (FServices.Controllers().GetMonitorType(r3300Id)) {
    case R3300Model:
        return GetSiteMinMaxImpedanceForR3300(r3300Id);
    case R3302Model:
        return GetSiteMinMaxImpedanceForR3302(r3300Id);
    default:
        return false;
    }
}

bool TEngineStatistics::GetSiteMinMaxImpedanceForR3300(int r3300Id)
{
    std::unique_ptr<TCvR3300> r3300;
    {
        // The inner block ends the read before the capability is worked out; r3300 is declared
        // outside it because the record is still needed afterwards.
        TOODBTransaction transaction(FOODB);
        // Tested in the same transaction as the read below, so a controller the registry knows but
        // the store does not answers false instead of being fetched by a missing key.
        if (!FOODB.KeyExists(&TCvR3300::StaticClass(), r3300Id))
            return false;
        r3300 = FOODB.GetR3300(r3300Id);
    }
    // The answer rests on the stored version texts and the controller itself is not asked, so it
    // is only as current as the last stored versions.
    const TDeviceCapability capability(TVersion(r3300->GetHardwareVersion()), TVersion(r3300->GetSoftwareVersion()));
    return capability.HasMinMaxOhmicStringMeas();
}

// The parameter has no name because the model alone decides.
bool TEngineStatistics::GetSiteMinMaxImpedanceForR3302(int)
{
    return true;
}

// ---- report data ----

void TEngineStatistics::InitDeviceInputSummary(TDeviceInputSummary &summary)
{
    // DayAverage uses one summary object for many lookups. Without this reset, a lookup that finds
    // nothing would hand back the average of the day before it.
    summary.SetPrimaryKey(0);
    summary.SetInputTime(TDateTime());
    summary.SetMin(NoMeasurementValue);
    summary.SetMax(NoMeasurementValue);
    summary.SetAverage(NoMeasurementValue);
}

void TEngineStatistics::RemoveInvalidMeasurements(TDeviceInputSummarys &summaries, const std::string &fieldName)
{
    // Runs from the end because Delete moves the later items down. Deleting index 2 of 5 moves
    // items 3 and 4, which were tested already; a loop going up would skip the item that moves
    // into the gap.
    for (int i = summaries.Count() - 1; i >= 0; --i)
        if (IsMeasSpecialCode(summaries.GetItem(i)->GetFieldByName(fieldName).AsDouble()))
            summaries.Delete(i);
}

namespace {

// The average of the input's first summary on the day; -1000000 when it has
// none (or the lookup fails: the engine logs that).
float DayAverage(TVeltoServerEngine &engine, TDeviceInputSummary &summary, int deviceInputId, TDateTime day)
{
    TEngineStatistics::InitDeviceInputSummary(summary);
    // An input key of 0, which stands for no sole ambient input or no voltage input, takes the
    // same path: it matches no summary, and the average set by the reset comes back.
    engine.Measurements().GetSummaryData(deviceInputId, summary, day);
    return summary.GetAverage();
}

} // namespace

// Reads the string's inputs once and then makes a row for each ohmic input, also for one without
// summaries in the period. Such a row has its limits and base value, and its readings hold the
// no-value code.
void TEngineStatistics::GetMBImpedancesForDateRange(int r3300Id, int stringNumber, TDateTime from, TDateTime to,
                                                     TMBImpedances &impedances, bool withReadings)
{
    const int ambientId = SoleAmbientInput(FServices, r3300Id, stringNumber);
    // Matched to the ohmic inputs by monoblock number inside the loop, so the two lists need not
    // have the same order or length.
    const std::unique_ptr<TDeviceInputs> voltages = StringInputs(FServices, r3300Id, stringNumber, BlockVoltageType);
    const std::unique_ptr<TDeviceInputs> ohmics = StringInputs(FServices, r3300Id, stringNumber, OhmicValueType);
    // A scratch object shared by all day lookups below; only the float DayAverage returns is kept,
    // never a pointer to it.
    const std::unique_ptr<TDeviceInputSummary> day = TDeviceInputSummary::Create();
    for (const TDeviceInput *ohmic : ohmics->Records()) {
        TDeviceInputSummarys summaries;
        FEngine.Measurements().GetSummaryData(ohmic->GetPrimaryKey(), summaries, from, to);
        // The three picks point into summaries, which belongs to this pass of the loop, so they
        // must not be kept beyond it. Each is tested for nullptr before use, as the period may
        // hold no summary.
        const TItem *lowest = MinItem(summaries, "Average", 0, 0);
        const TItem *highest = MaxItem(summaries, "Average", 0, 0);
        const TItem *latest = MaxItem(summaries, "InputTime", 0, 0);

        TMBImpedance *row = impedances.Add();
        row->SetMBNum(ohmic->GetMBNum());
        row->SetStringNum(stringNumber);
        // Only impedance inputs have a baseline. An ohmic input of another class fails the cast
        // and gets the no-value code.
        const auto *impedance = dynamic_cast<const TDeviceInputImpedance *>(ohmic);
        row->SetBaseImpedance(impedance ? impedance->GetBaseline() : Single(NoMeasurementValue));
        row->SetLowLimitImpedance(ohmic->GetFloatLimitLow());
        row->SetHighLimitImpedance(ohmic->GetFloatLimitHigh());
        // A monoblock without a voltage input still gets its row, with no-value limits, and a
        // voltage key of 0 that makes the day lookups come back without a reading.
        const TDeviceInput *voltage = InputOfMonoblock(*voltages, ohmic->GetMBNum());
        row->SetHighLimitVoltage(voltage ? voltage->GetFloatLimitHigh() : Single(NoMeasurementValue));
        row->SetLowLimitVoltage(voltage ? voltage->GetFloatLimitLow() : Single(NoMeasurementValue));
        const int voltageId = voltage ? voltage->GetPrimaryKey() : 0;

        // The temperature and voltage of a reading's day.
        const auto dayOf = [&](const TItem *reading, auto setTemperature, auto setVoltage) {
            // The picks come as plain TItem pointers, but the list they come from holds summaries,
            // so the static cast is enough. The setters are passed as member pointers, which lets
            // the lowest, highest and latest reading share this code. Both lookups take the day of
            // the ohmic reading.
            const TDateTime time = static_cast<const TDeviceInputSummary *>(reading)->GetInputTime();
            (row->*setTemperature)(DayAverage(FEngine, *day, ambientId, time));
            (row->*setVoltage)(DayAverage(FEngine, *day, voltageId, time));
        };
        // The no-value state is written first, so a row asked for without readings, or one without
        // a summary, is still completely filled.
        row->SetMinDate(TDateTime());
        row->SetMinImpedance(Single(NoMeasurementValue));
        row->SetMinTemperature(Single(NoMeasurementValue));
        row->SetMinVoltage(Single(NoMeasurementValue));
        // Without readings the day lookups are saved, two for each pick and so up to six a row;
        // the summaries above are read in either case.
        if (lowest && withReadings) {
            const auto *summary = static_cast<const TDeviceInputSummary *>(lowest);
            row->SetMinDate(summary->GetInputTime());
            row->SetMinImpedance(summary->GetAverage());
            dayOf(lowest, &TMBImpedance::SetMinTemperature, &TMBImpedance::SetMinVoltage);
        }
        row->SetMaxDate(TDateTime());
        row->SetMaxImpedance(Single(NoMeasurementValue));
        row->SetMaxTemperature(Single(NoMeasurementValue));
        row->SetMaxVoltage(Single(NoMeasurementValue));
        // With a single summary in the period, lowest, highest and latest are the same item, and
        // all three groups show that reading.
        if (highest && withReadings) {
            const auto *summary = static_cast<const TDeviceInputSummary *>(highest);
            row->SetMaxDate(summary->GetInputTime());
            row->SetMaxImpedance(summary->GetAverage());
            dayOf(highest, &TMBImpedance::SetMaxTemperature, &TMBImpedance::SetMaxVoltage);
        }
        row->SetDateImpedance(Single(NoMeasurementValue));
        row->SetDateTemperature(Single(NoMeasurementValue));
        row->SetDateVoltage(Single(NoMeasurementValue));
        if (latest && withReadings) {
            const float average = static_cast<const TDeviceInputSummary *>(latest)->GetAverage();
            // The latest summary is picked by time, so its average can be any special code. All of
            // these are turned into the one no-value code, while the day's temperature and voltage
            // are still looked up.
            row->SetDateImpedance(IsMeasValid(average) ? average : Single(NoMeasurementValue));
            dayOf(latest, &TMBImpedance::SetDateTemperature, &TMBImpedance::SetDateVoltage);
        }
        row->EndUpdate();
    }
}

// Sets two windows of equal length side by side, one starting on date1's day and one ending on
// date2's day. The row holds both means and the limits; no difference is calculated here. Windows
// may overlap when the dates are close.
void TEngineStatistics::GetMBImpedanceDeltasForDateRange(int r3300Id, int stringNumber, TDateTime date1,
                                                          TDateTime date2, TMBImpedanceDeltas &deltas, int days)
{
    const int ambientId = SoleAmbientInput(FServices, r3300Id, stringNumber);
    const std::unique_ptr<TDeviceInputs> ohmics = StringInputs(FServices, r3300Id, stringNumber, OhmicValueType);
    const std::unique_ptr<TDeviceInputSummary> day = TDeviceInputSummary::Create();
    // Both end days count, so a window of 5 days spans 4 steps. With date1 on day 10 the first
    // window covers days 10 to 14; with date2 on day 30 the second covers days 26 to 30. One day
    // gives a span of 0.
    const double span = days - 1;
    for (const TDeviceInput *ohmic : ohmics->Records()) {
        TMBImpedanceDelta *row = deltas.Add();
        row->SetStringNum(stringNumber);
        row->SetMBNum(ohmic->GetMBNum());
        const auto *impedance = dynamic_cast<const TDeviceInputImpedance *>(ohmic);
        const int limitPercent = impedance ? impedance->GetLimitPercent() : 0;
        row->SetBaseImpedance(impedance ? impedance->GetBaseline() : Single(NoMeasurementValue));
        // One stored percentage gives all three limits: 20 becomes 20 and -20 between the two
        // dates and 20 against the baseline. An input that is not an impedance input has 0 for all
        // of them.
        row->SetDate1ToDate2HighLimit(Single(limitPercent));
        row->SetDate1ToDate2LowLimit(Single(-limitPercent));
        row->SetBaselineToDate2Limit(Single(limitPercent));
        // The mean ohmic value of the window's days and the temperature of
        // the day of its last summary.
        const auto window = [&](TDateTime first, TDateTime last, float &mean, float &temperature) {
            TDeviceInputSummarys summaries;
            FEngine.Measurements().GetSummaryData(ohmic->GetPrimaryKey(), summaries, first, last);
            // Must come before the mean, as a special code would swamp it: two readings of 300 and
            // one -1000000 would average about -333133.
            RemoveInvalidMeasurements(summaries, "Average");
            // Set before the early return, because both calls write to the same two variables;
            // otherwise an empty second window would repeat the first one's values.
            mean = Single(NoMeasurementValue);
            temperature = Single(NoMeasurementValue);
            // Tested after the removal, since a window whose summaries are all invalid is empty
            // only now.
            if (summaries.IsEmpty())
                return;
            mean = Single(AverageOfItems(summaries, "Average", 0, 0));
            // The last summary left after the removal gives the day, so the temperature belongs to
            // a day that has a valid ohmic reading.
            temperature = DayAverage(FEngine, *day, ambientId, summaries.GetLast()->GetInputTime());
        };
        float mean = 0;
        float temperature = 0;
        // Widened to whole days, so a time of day in date1 or date2 does not cut off readings at
        // either end of a window.
        window(StartOfTheDay(date1), EndOfTheDay(date1 + span), mean, temperature);
        row->SetDate1AvgImpedance(mean);
        row->SetDate1Temperature(temperature);
        window(StartOfTheDay(date2 - span), EndOfTheDay(date2), mean, temperature);
        row->SetDate2AvgImpedance(mean);
        row->SetDate2Temperature(temperature);
        row->EndUpdate();
    }
}

void TEngineStatistics::GetStringTemperatureForDates(int r3300Id, int stringNumber, TDateTime date1,
                                                      TDateTime date2, TStringTemperatures &temperatures)
{
    const std::unique_ptr<TDeviceInputs> ambient =
        StringInputs(FServices, r3300Id, stringNumber, AmbientTemperatureType);
    // Without an ambient input no row is added. With one there is a row in any case, and a date
    // without a summary shows the no-value code.
    if (ambient->IsEmpty())
        return;
    // Takes the first of several ambient inputs, unlike the ohmic reports, which go by
    // SoleAmbientInput and show no temperature then.
    const int ambientId = ambient->GetItem(0)->GetPrimaryKey();
    const std::unique_ptr<TDeviceInputSummary> day = TDeviceInputSummary::Create();
    TStringTemperature *row = temperatures.Add();
    row->SetStringNum(stringNumber);
    row->SetAmbient1(DayAverage(FEngine, *day, ambientId, date1));
    row->SetDate1(date1);
    row->SetAmbient2(DayAverage(FEngine, *day, ambientId, date2));
    row->SetDate2(date2);
    row->EndUpdate();
}

void TEngineStatistics::GetSingleMBSummarysForDateRange(int r3300Id, int stringNumber, int monoblockNumber,
                                                         TDateTime from, TDateTime to, int deviceType,
                                                         TDeviceInput &input, TDeviceInputSummarys &summaries)
{
    // One transaction level covers finding the input and reading its summaries.
    TOODBTransaction transaction(FOODB);
    TDeviceInputs monoblock;
    FOODB.GetMBDeviceForMBNumber(r3300Id, stringNumber, monoblockNumber, deviceType, monoblock);
    // Points into one of the two local lists, so both have to live until the input has been
    // assigned below.
    const TDeviceInput *found = monoblock.IsEmpty() ? nullptr : monoblock.GetItem(0);
    // A string's ambient temperature belongs to no monoblock.
    TDeviceInputs ambient;
    // The string-wide search replaces the first result only when it finds exactly one input; with
    // none or several, the result of the monoblock search stands.
    if (deviceType == AmbientTemperatureType) {
        FOODB.GetMBDevicesForMBString(r3300Id, stringNumber, AmbientTemperatureType, ambient);
        if (ambient.Count() == 1)
            found = ambient.GetItem(0);
    }
    if (!found)
        return;
    // The caller's object is written only now that an input is found. The key is then read back
    // from it to select the summaries.
    input.Assign(*found);
    FOODB.GetSummaryData(input.GetDeviceInputID(), summaries, from, to);
}

float TEngineStatistics::GetMBDischargeEndVoltage(int r3300Id, int stringNumber, int monoblockNumber,
                                                   TDateTime from, TDateTime to)
{
    TOODBTransaction transaction(FOODB);
    const int inputId = FOODB.GetMBDeviceInputIDForMBNumber(r3300Id, stringNumber, monoblockNumber, BlockVoltageType);
    // Keys of stored inputs are positive here; 0 or less means that the monoblock has no voltage
    // input.
    if (inputId <= 0)
        return Single(NoMeasurementValue);
    // A discharge recorded a few seconds before the period counts.
    TIntegerList headers;
    // With from at 08:00:00 a recording that started at 07:59:50 is still included.
    FOODB.GetDeviceInputHeaderIDsByDateRange(inputId, headers, from - 10 * OneSecond, to);
    if (headers.Count() == 0)
        return Single(NoMeasurementValue);
    // The last header listed is taken, and below it the last of its samples, so both picks rely on
    // the queries giving the oldest first. Of headers 41, 42 and 43 only the samples of 43 are
    // read.
    TDeviceInputDataDetails details;
    FOODB.GetDeviceInputsDetailsByHeader(headers.Get(headers.Count() - 1), details);
    // A recording may have a header but no samples, which counts as no end voltage.
    return details.IsEmpty() ? Single(NoMeasurementValue) : details.GetItem(details.Count() - 1)->GetValue();
}

void TEngineStatistics::GetMBImpedancesLimitSugestion(int r3300Id, int stringNumber, int count,
                                                       TMBImpedances &impedances)
{
    const std::unique_ptr<TDeviceInputs> voltages = StringInputs(FServices, r3300Id, stringNumber, BlockVoltageType);
    const std::unique_ptr<TDeviceInputs> ohmics = StringInputs(FServices, r3300Id, stringNumber, OhmicValueType);
    if (ohmics->IsEmpty())
        return;
    // Falls to 1, not to the number of inputs: 24 ohmic inputs and a count of 30 give 1. The range
    // is then 0 to 0, which takes in all voltage inputs. A count of 4 gives the range 0 to 3, the
    // first four.
    if (ohmics->Count() < count)
        count = 1;
    // Only the reference input stands in the ohmic means.
    TDeviceInputImpedances reference;
    // Extract takes the input out of ohmics first, so it is never in both lists. From here on
    // ohmics is one shorter, which is why its count is compared before this.
    reference.InsertItem(ohmics->Extract(ohmics->GetItem(0)));
    const int last = count - 1;
    TMBImpedance *row = impedances.Add();
    row->SetMBNum(reference.GetItem(0)->GetMBNum());
    row->SetStringNum(stringNumber);
    // The fields are chosen by their names in the model, so a field renamed there must be renamed
    // in these texts too, as the compiler does not check them.
    row->SetBaseImpedance(Single(AverageOfItems(reference, "Baseline", 0, last)));
    row->SetLowLimitImpedance(Single(AverageOfItems(reference, "FloatLimitLow", 0, last)));
    row->SetHighLimitImpedance(Single(AverageOfItems(reference, "FloatLimitHigh", 0, last)));
    row->SetHighLimitVoltage(Single(AverageOfItems(*voltages, "FloatLimitHigh", 0, last)));
    row->SetLowLimitVoltage(Single(AverageOfItems(*voltages, "FloatLimitLow", 0, last)));
    row->EndUpdate();
}

// ---- the status cache ----

void TEngineStatistics::GetStatusCache(TSiteStatuses &statuses, TDateTime since)
{
    // Answered from the cache alone, so no transaction is opened on the store.
    FServices.StatusCache().GetItems(statuses, since);
}

TDateTime TEngineStatistics::GetStatusCacheLastUpdate()
{
    return FServices.StatusCache().LastUpdate();
}

void TEngineStatistics::SetStatusCacheStrings(int r3300Id, const std::string &status)
{
    TIntegerList strings;
    TIntegerList blockRanges;
    // Strings and monoblock data come from one lookup; only the string numbers matter here.
    FServices.DeviceInputs().GetStringsAndMonoblockForSite(r3300Id, strings, blockRanges);
    for (int i = 0; i < strings.Count(); ++i)
        FServices.StatusCache().UpdateStatusItem(r3300Id, strings.Get(i), StringStatusType, status);
}

bool TEngineStatistics::IsDashboardStringsInStatus(int r3300Id, const std::string &status)
{
    TIntegerList strings;
    TIntegerList blockRanges;
    FServices.DeviceInputs().GetStringsAndMonoblockForSite(r3300Id, strings, blockRanges);
    // One object serves all strings. GetItem's answer is tested before the status, so when an
    // entry is missing the status left by the previous string is not compared.
    const std::unique_ptr<TSiteStatus> entry = TSiteStatus::Create();
    for (int i = 0; i < strings.Count(); ++i)
        if (!FServices.StatusCache().GetItem(r3300Id, strings.Get(i), StringStatusType, entry.get()) ||
            entry->GetStatus() != status)
            return false;
    // A controller without strings also gets here, since no string contradicts the status.
    return true;
}

int TEngineStatistics::GetChargingRegime(int r3300Id)
{
    const std::unique_ptr<TCvR3300> r3300 = TCvR3300::Create();
    // The record is filled by the lookup, so its regime is read only when the lookup reports
    // success.
    return FServices.Controllers().FindByR3300ID(r3300Id, *r3300) ? r3300->GetChargingRegime() : 0;
}

} // namespace server
