/*
 * Gathers the voltage, current and temperature samples of one discharge of one string into sensors
 * and cuts them to the time the string was discharging. The sensors are filled either by the
 * constructor that takes lists in memory or by Execute, which reads through the engine; both route
 * an input through SensorFor and attach its header with GiveHeader. TrimDischargeData then takes
 * the span from the current samples and applies it to all sensors through TrimData. It reads
 * samples by position, so they must be in time order: Execute sorts them, while the in-memory path
 * keeps the order of the given list.
 */
#include "server/alarms/uDischargeStringData.h"

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"

#include <cmath>
#include <unordered_map>
#include <vector>

namespace server {

namespace {

constexpr int MatchSeconds = 30;

std::unique_ptr<TSensorData> NewStringSensor(int stringId, TSensorDataType type)
{
    auto sensor = TSensorData::Create();
    sensor->SetStringIndex(stringId);
    sensor->SetSensorType(type);
    sensor->EndUpdate();
    return sensor;
}

// The sensor takes over a copy of the header, of the header's own class.
void GiveHeader(TSensorData &sensor, const TDeviceInputDataHeader &header)
{
    std::unique_ptr<TItem> copy = header.ItemClass()->Create();
    TItem &held = *copy;
    held.Assign(header);
    // The copy is marked as a replacement only while it is handed over; afterwards it takes the
    // state of the source header. The reference is still used after release() because the object
    // itself lives on in the sensor, which owns it from then on.
    held.ForceState(isReplacement);
    sensor.SetDataHeader(
        std::unique_ptr<TDeviceInputDataHeader>(static_cast<TDeviceInputDataHeader *>(copy.release())));
    held.ForceState(header.State());
    held.EndUpdate();
}

void AppendSample(TDeviceInputDataDetails &samples, const TDeviceInputDataDetail &source)
{
    TDeviceInputDataDetail &sample = *samples.Add();
    sample.SetDeviceInputDataDetailID(source.GetDeviceInputDataDetailID());
    sample.SetValue(source.GetValue());
    sample.SetRecordedTime(source.GetRecordedTime());
    sample.SetDeviceInputDataHeaderID(source.GetDeviceInputDataHeaderID());
    sample.SetPKEY2(source.GetPKEY2());
    sample.EndUpdate();
}

// Compares exact classes, so an input of a derived class does not pass. The list has to match the
// classes SensorFor handles: Execute dereferences the result of SensorFor without a null test and
// relies on this check.
bool IsDischargeSensorClass(TItemClass inputClass)
{
    return inputClass == &TDeviceInputStringVoltage::StaticClass() ||
           inputClass == &TDeviceInputCurrent::StaticClass() ||
           inputClass == &TDeviceInputAmbientTemperature::StaticClass() ||
           inputClass == &TDeviceInputMonoblockVoltage::StaticClass() ||
           inputClass == &TDeviceInputMBPostTemp::StaticClass();
}

void SortByTime(TSensorData &sensor)
{
    sensor.GetData().SetSortFields("RecordedTime");
    sensor.GetData().Sort();
}

// A current sample that shows the string discharging.
bool Discharging(float current, double threshold)
{
    // Discharge current is negative, so a stronger discharge is a smaller number: with a threshold
    // of -2, a current of -5 counts, while -2 itself and -1 do not.
    return IsValidMeasurement(current) && current < threshold;
}

// The sample before the first discharging one belongs to the discharge
// when it is a reading of no current or of one flowing out already.
bool StartsDischarge(float current)
{
    // With a threshold of -2, a preceding sample of 0 or -1 is taken in, whereas one of +3 is not.
    return IsValidMeasurement(current) && (std::abs(current) <= 0.001 || current < 0);
}

} // namespace

TDischargeStringData::TDischargeStringData(int stringId, TVeltoServerEngine *engine)
    : FVeltoEngine(engine),
      FStringID(stringId),
      FStrVoltage(NewStringSensor(stringId, stStrVoltage)),
      FStrTemp(NewStringSensor(stringId, stStrTemp)),
      FStrCurrent(NewStringSensor(stringId, stStrCurrent))
{
}

TDischargeStringData::TDischargeStringData(int stringId, TVeltoServerEngine *engine,
                                           const TDeviceInputDataDetails &details,
                                           const TDeviceInputDataHeaders &headers, const TDeviceInputs &inputs)
    : TDischargeStringData(stringId, engine)
{
    if (!inputs.IsEmpty())
        FR3300ID = inputs.GetItem(0)->GetR3300ID();
    // try_emplace leaves an existing entry alone, which is what makes the first header of an input
    // win.
    std::unordered_map<int, const TDeviceInputDataHeader *> headerOfInput;
    for (const TDeviceInputDataHeader *header : headers.Records())
        headerOfInput.try_emplace(header->GetDeviceInputID(), header);
    // Grouping the samples once spares a pass over the whole list for each input, and appending
    // them as they come keeps the list order within a header.
    std::unordered_map<int, std::vector<const TDeviceInputDataDetail *>> samplesOfHeader;
    for (const TDeviceInputDataDetail *sample : details.Records())
        samplesOfHeader[sample->GetDeviceInputDataHeaderID()].push_back(sample);

    for (const TDeviceInput *input : inputs.Records()) {
        const auto header = headerOfInput.find(input->GetDeviceInputID());
        if (header == headerOfInput.end())
            continue;
        // Asked for only once a header is known, since SensorFor adds a monoblock entry as a side
        // effect. An input without a header thus leaves no entry behind, and
        // CalculateDischargeSummary can read the limits from an entry's header.
        TSensorData *sensor = SensorFor(*input);
        if (!sensor)
            continue;
        GiveHeader(*sensor, *header->second);
        TListUpdate update(sensor->GetData());
        // A header without samples gets an empty vector from operator[], so its sensor ends up
        // with a header and no samples.
        for (const TDeviceInputDataDetail *sample : samplesOfHeader[header->second->GetDeviceInputDataHeaderID()])
            AppendSample(sensor->GetData(), *sample);
    }
}

TDischargeStringData::~TDischargeStringData() = default;

// The three string sensors exist once and are handed out again on a repeated call, but each call
// for a monoblock input adds another entry, so call it once per input. The result stays owned by
// this object.
TSensorData *TDischargeStringData::SensorFor(const TDeviceInput &input)
{
    const TItemClass inputClass = input.ItemClass();
    if (inputClass == &TDeviceInputStringVoltage::StaticClass())
        return FStrVoltage.get();
    if (inputClass == &TDeviceInputCurrent::StaticClass())
        return FStrCurrent.get();
    if (inputClass == &TDeviceInputAmbientTemperature::StaticClass())
        return FStrTemp.get();
    TSensorMBDatas *entries = inputClass == &TDeviceInputMonoblockVoltage::StaticClass() ? &FMBVoltages
                              : inputClass == &TDeviceInputMBPostTemp::StaticClass() ? &FPostTemperatures
                                                                                      : nullptr;
    if (!entries)
        return nullptr;
    TSensorMBData &entry = *entries->Add();
    entry.SetStringIndex(FStringID);
    entry.SetSensorType(stMBVoltage);
    entry.SetIndex(input.GetMBNum());
    entry.EndUpdate();
    return &entry;
}

// Lets Execute run again on the same object without mixing the samples of two discharges. The
// monoblock entries go altogether, because SensorFor adds them anew.
void TDischargeStringData::Clear()
{
    FStrVoltage->SetData(nullptr);
    FStrTemp->SetData(nullptr);
    FStrCurrent->SetData(nullptr);
    FMBVoltages.Clear();
    FPostTemperatures.Clear();
}

void TDischargeStringData::Execute()
{
    if (!FVeltoEngine)
        return;
    // Tested outside the try block, so a missing precondition reaches the caller as
    // EAssertionFailed and is not turned into EDischargeStringData.
    if (FR3300ID <= 0 || FStartTime <= TDateTime())
        throw EAssertionFailed("A discharge is loaded for a controller and a start time (R3300ID " +
                               IntToStr(FR3300ID) + ", start " + KroFloatToStr(FStartTime.Value) + ")");
    try {
        Clear();
        TIntegerList stringNumbers;
        TIntegerList blockRanges;
        FVeltoEngine->DeviceInputs().GetStringsAndMonoblockForSite(FR3300ID, stringNumbers, blockRanges);
        // A string that is not among the site's numbers is no error: loading is skipped and the
        // sensors stay empty.
        if (stringNumbers.IndexOf(FStringID) >= 0) {
            TDeviceInputs inputs;
            FVeltoEngine->DeviceInputs().GetAllDeviceInputsForMBString(FR3300ID, FStringID, inputs);
            for (const TDeviceInput *input : inputs.Records()) {
                if (!IsDischargeSensorClass(input->ItemClass()))
                    continue;
                auto header = TDeviceInputDataHeader::Create();
                header->EndUpdate();
                // The lookup comes before SensorFor, so a monoblock without a matching discharge
                // header gets no entry.
                if (!FVeltoEngine->Measurements().GetDeviceInputHeaderbyDate(
                        input->GetDeviceInputID(), HeaderModeDischarge, FStartTime, *header, MatchSeconds))
                    continue;
                TSensorData &sensor = *SensorFor(*input);
                GiveHeader(sensor, *header);
                // Samples saved in bulk may share the lower half of their
                // keys with others: they are read by their header, each from
                // its own row.
                FVeltoEngine->Measurements().GetDeviceInputDetailsByHeader(header->GetDeviceInputDataHeaderID(),
                                                                           sensor.GetData());
            }
        }
        // TrimDischargeData scans forward for the start and end of the discharge and takes the
        // first and last voltage sample as earliest and latest, which holds only for ascending
        // times.
        SortByTime(*FStrVoltage);
        SortByTime(*FStrTemp);
        SortByTime(*FStrCurrent);
        for (TSensorMBData *entry : FMBVoltages.Records())
            SortByTime(*entry);
        for (TSensorMBData *entry : FPostTemperatures.Records())
            SortByTime(*entry);
    } catch (const std::exception &e) {
        throw EDischargeStringData("Unable to collect the memory data points for R3300ID " + IntToStr(FR3300ID) +
                                   ". " + e.what());
    }
}

double TDischargeStringData::GetDischargeThreshold(int stringNumber) const
{
    if (!FVeltoEngine)
        return 0;
    TDeviceInputs currents;
    FVeltoEngine->DeviceInputs().GetDeviceInputsForMBString(FR3300ID, stringNumber, currents, mtStrCurrent);
    // With two current inputs it would be open whose threshold applies, so anything but exactly
    // one gives 0. With 0, TrimDischargeData takes each valid negative current as discharging.
    const auto *current = currents.Count() == 1 ? dynamic_cast<const TDeviceInputCurrent *>(currents.GetItem(0))
                                                : nullptr;
    return current ? current->GetDischargeThreshold() : 0;
}

void TDischargeStringData::TrimDischargeData(TDateTime &start, TDateTime &end)
{
    const TDeviceInputDataDetails &currents = FStrCurrent->GetData();
    if (currents.IsEmpty()) {
        const TDeviceInputDataDetails &voltages = FStrVoltage->GetData();
        if (!voltages.IsEmpty()) {
            if (start == TDateTime())
                start = voltages.GetFirst()->GetRecordedTime();
            if (end == TDateTime())
                end = voltages.GetLast()->GetRecordedTime();
        }
        return;
    }

    const double threshold = GetDischargeThreshold(FStrCurrent->GetStringIndex());
    const int count = currents.Count();
    const auto value = [&](int index) { return currents.GetItem(index)->GetValue(); };
    const auto time = [&](int index) { return currents.GetItem(index)->GetRecordedTime(); };
    // Example with a threshold of -2 and currents 0, 0, -5, -6, 0.5: found becomes 2, the 0 before
    // it is taken in as first = 1, and 0.5 ends the search with last = 3. The span runs from the
    // second to the fourth sample.
    int found = 0;
    while (found < count && !Discharging(value(found), threshold))
        ++found;
    TDateTime spanStart;
    TDateTime spanEnd;
    if (found == count) {
        // No sample shows a discharge: the span shrinks to one instant, a second before the first
        // current sample, so the cut leaves no current samples. If start and end came in as 0 they
        // now are equal, which CalculateDischargeSummary takes as nothing to compute.
        spanStart = time(0) - OneSecond;
        spanEnd = spanStart;
    } else {
        const int first = found > 0 && StartsDischarge(value(found - 1)) ? found - 1 : found;
        // Stays at the final sample if the current never rises above the threshold again. A sample
        // equal to the threshold does not end the span, although it could not have begun one.
        int last = count - 1;
        for (int index = found + 1; index < count; ++index)
            if (value(index) > threshold) {
                last = index - 1;
                break;
            }
        spanStart = time(first);
        spanEnd = time(last);
    }
    // A given start or end that lies before that of the span is left alone. The cut below uses the
    // span itself, so the arguments have no influence on which samples remain.
    if (start == TDateTime() || start > spanStart)
        start = spanStart;
    if (end == TDateTime() || end > spanEnd)
        end = spanEnd;

    // The current samples are cut too, so the indexes and the count taken above no longer fit the
    // list from here on.
    TrimData(FStrVoltage->GetData(), spanStart, spanEnd);
    TrimData(FStrCurrent->GetData(), spanStart, spanEnd);
    TrimData(FStrTemp->GetData(), spanStart, spanEnd);
    for (TSensorMBData *entry : FMBVoltages.Records())
        TrimData(entry->GetData(), spanStart, spanEnd);
    for (TSensorMBData *entry : FPostTemperatures.Records())
        TrimData(entry->GetData(), spanStart, spanEnd);
}

void TDischargeStringData::TrimData(TDeviceInputDataDetails &samples, TDateTime start, TDateTime end)
{
    TListUpdate update(samples);
    // Runs backwards so that a deletion does not shift the samples still to be visited.
    for (int index = samples.Count() - 1; index >= 0; --index) {
        const TDateTime time = samples.GetItem(index)->GetRecordedTime();
        if (time < start || time > end)
            samples.Delete(index);
    }
}

} // namespace server
