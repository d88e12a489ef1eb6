/*
 * Collects the discharge recordings of one controller into series per input and finds and cuts out
 * the discharge itself. Execute goes through the wanted strings, FillSensorDatas creates a series
 * for each known input, and LoadSeries fills them from the database in bulk. Sorting follows, and
 * then the first block samples are copied aside, which has to happen before any trimming. A caller
 * then passes a position in the sorted current list to CalculateTimespan and hands the resulting
 * span to TrimDischargeData. ReleaseSeries comes last, when no sample is needed any more.
 */
#include "reports/falwick/uDischargeData.h"

#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputLithiumModuleVoltage.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/engine/uVeltoServerOODB.h"

#include <malloc.h>

#include <cmath>
#include <iostream>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace model;
using namespace server;

namespace reports {

namespace {

// The discharge memory's headers carry this mode.
constexpr const char *DischargeMode = "D";

// CalculateTimespan uses this to recognise an idle sample just before the discharge; small
// positive readings count as idle too.
bool IsZeroCurrent(float value)
{
    // Samples are single floats: compared in their own precision, 0.001 is
    // within the tolerance.
    return std::fabs(value) <= static_cast<float>(DischargeCurrentTolerance);
}

void RemoveOutside(TSensorData &series, TDateTime start, TDateTime end)
{
    TDeviceInputDataDetails &samples = series.GetData();
    // Runs backwards because Delete moves the later samples down; going forwards would skip the
    // one after each deletion.
    for (int k = samples.Count() - 1; k >= 0; --k) {
        const TDateTime time = samples.GetItem(k)->GetRecordedTime();
        if (time < start || time > end)
            samples.Delete(k);
    }
}

// Empties series at most, never removes them from the list, so positions in the list stay valid
// for the caller.
template <typename TList>
void RemoveOutside(const TList &list, int stringNumber, TDateTime start, TDateTime end)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (list.GetItem(i)->GetStringIndex() == stringNumber)
            RemoveOutside(*list.GetItem(i), start, end);
    }
}

void SortByTime(TItems &list)
{
    for (int i = 0; i < list.Count(); ++i) {
        // The cast is unchecked: every list passed in must hold TSensorData or a class derived
        // from it, as the block series are.
        TDeviceInputDataDetails &samples = static_cast<TSensorData *>(list.GetItem(i))->GetData();
        samples.SetSortFields("RecordedTime");
        samples.SetSortAscending(true);
        samples.Sort();
    }
}

// Relies on the samples being in time order already, so that the first one is the earliest. A
// series without samples still gets an empty copy, and the copies are appended to whatever the
// target list holds.
void CopyFirstSamples(const TSensorMBDatas &from, TSensorMBDatas &to)
{
    for (int i = 0; i < from.Count(); ++i) {
        const TSensorMBData &series = *from.GetItem(i);
        TSensorMBData &copy = *to.Add();
        copy.SetStringIndex(series.GetStringIndex());
        copy.SetDeviceName(series.GetDeviceName());
        copy.SetChannelNumber(series.GetChannelNumber());
        copy.SetSensorType(series.GetSensorType());
        copy.EndUpdate();
        if (const TDeviceInputDataDetail *first = series.GetData().GetFirst()) {
            TDeviceInputDataDetail &sample = *copy.GetData().Add();
            sample.Assign(*first);
            sample.EndUpdate();
        }
    }
}

} // namespace

TDischargeData::TDischargeData(const TServerServices &services)
    : FVeltoEngine(std::make_unique<TVeltoServerEngine>(services)), FStringsToGet(std::make_unique<TIntegerList>()),
      FStrVoltages(std::make_unique<TSensorDatas>()), FStrTemps(std::make_unique<TSensorDatas>()),
      FStrCurrents(std::make_unique<TSensorDatas>()), FMBVoltages(std::make_unique<TSensorMBDatas>()),
      FLithiumModuleVoltages(std::make_unique<TSensorMBDatas>()),
      FPostTemperatures(std::make_unique<TSensorMBDatas>()),
      FLithiumPreDischargeMBVoltages(std::make_unique<TSensorMBDatas>()),
      FLithiumPreDischargePostTemperatures(std::make_unique<TSensorMBDatas>())
{
    // Set once here for the later Sort calls in SortLists. Module voltages get no sort fields, as
    // their series are not reordered.
    FStrVoltages->SetSortFields("StringIndex");
    FStrTemps->SetSortFields("StringIndex");
    FStrCurrents->SetSortFields("StringIndex");
    FMBVoltages->SetSortFields("StringIndex,Index");
    FPostTemperatures->SetSortFields("StringIndex,Index");
}

// Defined here, where TVeltoServerEngine is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TDischargeData::~TDischargeData() = default;

void TDischargeData::SetStringsToGet(std::string_view commaText)
{
    FStringsToGet->SetCommaDelimited(commaText);
}

void TDischargeData::Execute()
{
    FStrVoltages->Clear();
    FStrTemps->Clear();
    FStrCurrents->Clear();
    FMBVoltages->Clear();
    FLithiumModuleVoltages->Clear();
    FPostTemperatures->Clear();
    // The lists are not rolled back on failure: series added before the exception stay in them.
    try {
        TIntegerList stringNumbers;
        TIntegerList blockRanges;
        FVeltoEngine->DeviceInputs().GetStringsAndMonoblockForSite(FR3300ID, stringNumbers, blockRanges);
        // The controller's own strings drive the loop, so a requested number it does not have is
        // passed over without an error, and an empty request loads nothing.
        for (int i = 0; i < stringNumbers.Count(); ++i) {
            if (FStringsToGet->IndexOf(stringNumbers.Get(i)) >= 0)
                FillSensorDatas(stringNumbers.Get(i));
        }
        // Sorting has to come first, since the pre-discharge copies take whatever sample is at the
        // front.
        SortLists();
        TakeLithiumPreDischargeData();
    } catch (const std::exception &e) {
        throw EDischargeData("Unable to collect the memory data points for R3300ID " + std::to_string(FR3300ID) +
                             ". " + e.what());
    }
}

void TDischargeData::FillSensorDatas(int stringNumber)
{
    TDeviceInputs inputs;
    FVeltoEngine->DeviceInputs().GetAllDeviceInputsForMBString(FR3300ID, stringNumber, inputs);
    // Block order at this point is the final order for module voltages within a string, because
    // SortLists leaves that list's series alone.
    inputs.SetSortFields("MBNum");
    inputs.SetSortAscending(true);
    inputs.Sort();
    std::vector<std::pair<int, TSensorData *>> wanted;
    for (int i = 0; i < inputs.Count(); ++i) {
        const TDeviceInput &input = *inputs.GetItem(i);
        // Written before the class is checked, so inputs that are then skipped are listed too.
        std::cout << "DeviceType:" << input.GetDeviceName() << ":" << input.GetDeviceDescription() << "("
                  << input.ClassName() << ")\n";

        // By the exact class: derived input classes measure something else.
        const TItemClass itemClass = input.ItemClass();
        // String-level classes get their series at once; block-level classes only choose a list,
        // and the series is added below, where its block number can be set. Other classes leave
        // both pointers null and are skipped.
        TSensorData *series = nullptr;
        TSensorMBDatas *blockList = nullptr;
        if (itemClass == &TDeviceInputStringVoltage::StaticClass())
            series = FStrVoltages->Add();
        else if (itemClass == &TDeviceInputCurrent::StaticClass())
            series = FStrCurrents->Add();
        else if (itemClass == &TDeviceInputAmbientTemperature::StaticClass())
            series = FStrTemps->Add();
        else if (itemClass == &TDeviceInputMonoblockVoltage::StaticClass())
            blockList = FMBVoltages.get();
        else if (itemClass == &TDeviceInputLithiumModuleVoltage::StaticClass())
            blockList = FLithiumModuleVoltages.get();
        else if (itemClass == &TDeviceInputMBPostTemp::StaticClass())
            blockList = FPostTemperatures.get();
        else
            continue;

        // The same input number goes to Index for block series, which is part of their sort key,
        // and to ChannelNumber for string-level series.
        if (blockList) {
            TSensorMBData *block = blockList->Add();
            block->SetIndex(input.GetMBNum());
            series = block;
        } else {
            series->SetChannelNumber(input.GetMBNum());
        }
        series->SetStringIndex(input.GetMBStringNum());
        series->SetDeviceName(input.GetDeviceName());
        series->EndUpdate();
        // Only a plain pointer is kept; the list owns the series, so no list may be cleared until
        // LoadSeries has finished.
        wanted.emplace_back(input.GetDeviceInputID(), series);
    }
    LoadSeries(wanted);
}

void TDischargeData::LoadSeries(const std::vector<std::pair<int, TSensorData *>> &wanted)
{
    // A string's headers and samples in a few statements rather than three
    // per input: on a large memory the statements, not the samples, were
    // most of the time.
    TIntegerList inputIds;
    // Two lookups lead from a sample to its series: input key to series here, then header key to
    // series once the headers are read.
    std::unordered_map<int, TSensorData *> byInput;
    for (const auto &[inputId, series] : wanted) {
        inputIds.Add(inputId);
        byInput[inputId] = series;
    }
    TDeviceInputDataHeaders headers;
    FVeltoEngine->Measurements().GetDeviceInputHeadersbyDate(inputIds, DischargeMode, FStartTime, headers,
                                                             DischargeHeaderWindowSeconds);
    TIntegerList headerIds;
    std::unordered_map<int, TSensorData *> byHeader;
    for (int i = 0; i < headers.Count(); ++i) {
        const TDeviceInputDataHeader *header = headers.GetItem(i);
        // at() throws for a header of an input that was not asked for, and Execute turns that into
        // EDischargeData. Should one input have two headers in the window, the later one's header
        // data stays, but the samples of both go into the same series.
        TSensorData &series = *byInput.at(header->GetDeviceInputID());
        series.GetDataHeader()->Assign(*header);
        headerIds.Add(header->GetDeviceInputDataHeaderID());
        byHeader[header->GetDeviceInputDataHeaderID()] = &series;
    }
    // Without headers there are no samples to ask for; the series stay in their lists, empty.
    if (headerIds.Count() == 0)
        return;

    // Samples by header: this also reaches samples stored under keys whose
    // upper half is in use, which no 32-bit key list can name. Nothing finds
    // a sample by its key: an index entry per sample would only cost memory
    // and time on a large memory.
    TDeviceInputDataDetails samples;
    samples.SetKeepPrimaryIndex(false);
    {
        // The block ends the transaction before the samples are handed out, which needs memory
        // only.
        TVeltoServerOODB &oodb = FVeltoEngine->OODB();
        TOODBTransaction transaction(oodb);
        oodb.GetDeviceInputsDetailsByHeaders(headerIds, samples);
    }
    // Each sample to its series, taken from the back where taking one moves
    // none, then added in the order read.
    std::unordered_map<TSensorData *, std::vector<std::unique_ptr<TItem>>> taken;
    // Samples read as A1, B1, A2 are extracted as A2, B1, A1, so series A collects A2, A1; the
    // reverse loop below inserts A1, A2 again. Samples are moved, not copied, so they are never
    // held twice.
    while (!samples.IsEmpty()) {
        TDeviceInputDataDetail *sample = samples.GetItem(samples.Count() - 1);
        TSensorData *series = byHeader.at(sample->GetDeviceInputDataHeaderID());
        taken[series].push_back(samples.Extract(sample));
    }
    for (auto &[series, list] : taken) {
        TDeviceInputDataDetails &data = series->GetData();
        data.SetKeepPrimaryIndex(false);
        for (auto item = list.rbegin(); item != list.rend(); ++item)
            data.InsertItem(std::move(*item));
    }
}

// Works on two levels: first the series within each list, then the samples within each series.
// CopyFirstSamples and CalculateTimespan both depend on the time order.
void TDischargeData::SortLists()
{
    FStrVoltages->Sort();
    FStrTemps->Sort();
    FStrCurrents->Sort();
    FMBVoltages->Sort();
    FPostTemperatures->Sort();
    for (TItems *list : std::vector<TItems *>{FStrVoltages.get(), FStrTemps.get(), FStrCurrents.get(),
                                              FMBVoltages.get(), FLithiumModuleVoltages.get(),
                                              FPostTemperatures.get()})
        SortByTime(*list);
}

void TDischargeData::TakeLithiumPreDischargeData()
{
    CopyFirstSamples(*FMBVoltages, *FLithiumPreDischargeMBVoltages);
    CopyFirstSamples(*FPostTemperatures, *FLithiumPreDischargePostTemperatures);
}

// Discharge currents are negative, so a discharge starts at the first sample below the threshold
// and ends before the first later one above it. With -5 A and samples of 0, twelve times -50 and 0
// at ten-minute steps, the trigger is sample 1, the span starts at sample 0 and ends at sample 12,
// two hours. Anything after that first rise is ignored.
void TDischargeData::CalculateTimespan(int position, TDateTime &start, double threshold, bool useThreshold,
                                       TDateTime &end) const
{
    if (position < 0 || position >= FStrCurrents->Count())
        return;
    const TSensorData &series = *FStrCurrents->GetItem(position);
    const TDeviceInputDataDetails &samples = series.GetData();
    if (samples.Count() == 0)
        return;
    if (!useThreshold)
        threshold = GetDischargeThreshold(series.GetStringIndex());

    auto value = [&](int k) { return samples.GetItem(k)->GetValue(); };
    int trigger = 0;
    // Strictly below: a sample of exactly -5 A does not start a discharge at a threshold of -5 A,
    // but it does not end one either.
    while (trigger < samples.Count() && !(value(trigger) < threshold))
        ++trigger;
    if (trigger == samples.Count()) {
        // No discharge gives an empty span one second before the first sample, such as 09:59:59
        // for a recording from 10:00:00. Trimming to it removes every sample of that series.
        start = samples.GetItem(0)->GetRecordedTime() - OneSecond;
        end = start;
        return;
    }
    int first = trigger;
    // The sample before the trigger belongs to the span if it is idle or already slightly
    // negative, such as -3 A; a charging current of +2 A is left out.
    if (trigger > 0 && (IsZeroCurrent(value(trigger - 1)) || value(trigger - 1) < 0))
        first = trigger - 1;
    // Stays the end when the current never rises above the threshold again, so a recording that
    // stops in mid-discharge runs to its last sample.
    int last = samples.Count() - 1;
    for (int k = trigger + 1; k < samples.Count(); ++k) {
        if (value(k) > threshold) {
            last = k - 1;
            break;
        }
    }
    start = samples.GetItem(first)->GetRecordedTime();
    end = samples.GetItem(last)->GetRecordedTime();
}

// The end comes before the start here, the reverse of CalculateTimespan. Both have the same type,
// so swapping them compiles, and then a sample at any time counts as outside.
void TDischargeData::TrimDischargeData(int position, TDateTime end, TDateTime start)
{
    if (position < 0 || position >= FStrCurrents->Count())
        return;
    TSensorData &current = *FStrCurrents->GetItem(position);
    if (current.GetData().Count() == 0)
        return;
    const int stringNumber = current.GetStringIndex();
    RemoveOutside(*FStrVoltages, stringNumber, start, end);
    // Only the current series at this position is cut; another current series of the same string
    // would keep its samples. The pre-discharge lists are not touched either, so they keep values
    // from before the span.
    RemoveOutside(current, start, end);
    RemoveOutside(*FStrTemps, stringNumber, start, end);
    RemoveOutside(*FMBVoltages, stringNumber, start, end);
    RemoveOutside(*FLithiumModuleVoltages, stringNumber, start, end);
    RemoveOutside(*FPostTemperatures, stringNumber, start, end);
}

void TDischargeData::ReleaseSeries()
{
    // Includes the two pre-discharge lists, which Execute does not clear. References to series or
    // samples obtained earlier are invalid after this.
    for (TItems *list : std::vector<TItems *>{FStrVoltages.get(), FStrTemps.get(), FStrCurrents.get(),
                                              FMBVoltages.get(), FLithiumModuleVoltages.get(),
                                              FPostTemperatures.get(), FLithiumPreDischargeMBVoltages.get(),
                                              FLithiumPreDischargePostTemperatures.get()})
        list->Clear();
    // The samples were millions of small blocks all through the heap: the
    // pages they leave go back to the system here, or the pages' own memory
    // would come on top of them.
    malloc_trim(0);
}

// Reads the string's inputs from the engine on every call and matches the exact class, as
// FillSensorDatas does.
double TDischargeData::GetDischargeThreshold(int stringNumber) const
{
    TDeviceInputs inputs;
    FVeltoEngine->DeviceInputs().GetAllDeviceInputsForMBString(FR3300ID, stringNumber, inputs);
    const TDeviceInputCurrent *current = nullptr;
    int count = 0;
    for (int i = 0; i < inputs.Count(); ++i) {
        if (inputs.GetItem(i)->ItemClass() == &TDeviceInputCurrent::StaticClass()) {
            current = static_cast<const TDeviceInputCurrent *>(inputs.GetItem(i));
            ++count;
        }
    }
    // With several current inputs no single threshold applies. At the fallback of 0, any negative
    // current counts as discharge.
    if (count != 1)
        return 0;
    // A threshold never set would make no sample a discharge.
    return IsMeasValid(current->GetDischargeThreshold()) ? current->GetDischargeThreshold() : 0;
}

} // namespace reports
