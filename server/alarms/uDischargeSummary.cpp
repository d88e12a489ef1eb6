/*
 * Computes the results of discharges and keeps the stored discharge headers up to date with them.
 * GetStringDischargeSummaries collects the headers of one string, drops repeated ones and passes
 * each to UpgradeDischargeHeader, which has UpdateDischargeSummaryData load the samples and
 * CalculateDischargeSummary fill in the results. The calculation changes only objects in memory;
 * writing to the store is left to UpgradeDischargeHeader. A failed evaluation is logged where it
 * happens, while a failed save is raised to the caller.
 */
#include "server/alarms/uDischargeSummary.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uIntegerList.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/measurements/uDischargeSummaryHeader.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/alarms/uDischargeStringData.h"
#include "model/rules/uItemUtils.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>

namespace server {

namespace {

constexpr int DuplicateSeconds = 60;

// Needs a list that is not empty. After the cut to the discharge, the last sample is the one at
// its end.
float LastValue(const TSensorData &sensor)
{
    return sensor.GetData().GetLast()->GetValue();
}

float SampleValue(const TItem *sample)
{
    return static_cast<const TDeviceInputDataDetail *>(sample)->GetValue();
}

// The distance in whole seconds, the times taken to the millisecond.
long long WholeSecondsBetween(TDateTime a, TDateTime b)
{
    // Rounding to milliseconds first keeps a floating-point error in the day fraction from costing
    // a whole second. The division then drops the rest: 60.999 s gives 60 and still counts as a
    // duplicate, 61 s does not.
    return std::llround(std::abs(a - b) * MSecsPerDay) / 1000;
}

// The cast holds because RemoveDuplicates checks the item class of the list before it gets here.
const TDeviceInputDataHeader &HeaderAt(const TItems &headers, int index)
{
    return static_cast<const TDeviceInputDataHeader &>(*headers.GetItem(index));
}

} // namespace

void SetDischargeSummaryDataHeaderToDefaults(TDischargeSummaryHeader &header)
{
    ResetDischargeEvaluation(header);
}

// Changes both arguments: the samples outside the discharge are gone from data afterwards. The
// defaults are set first, so each early return leaves the results not reached yet as "not
// computed".
void CalculateDischargeSummary(TDischargeSummaryHeader &header, TDischargeStringData &data)
{
    TItemUpdate bracket(header);
    SetDischargeSummaryDataHeaderToDefaults(header);
    // Both stay 0 on the way in, which makes TrimDischargeData return its own span.
    TDateTime start;
    TDateTime end;
    data.TrimDischargeData(start, end);
    header.SetStartTime(start);
    header.SetEndTime(end);
    const TSensorData &voltage = data.StrVoltage();
    // Equal times mean that no discharge was found or that it consists of a single instant. The
    // start and end time are already in the header then, the other results keep their defaults.
    if (start == end || voltage.GetData().IsEmpty())
        return;
    header.SetEndStringVoltage(LastValue(voltage));

    float lowest = std::numeric_limits<float>::max();
    int lowestBlock = 0;
    bool lowestFound = false;
    int belowLimit = 0;
    for (const TSensorMBData *entry : data.MBVoltages().Records()) {
        if (entry->GetData().IsEmpty())
            continue;
        const float last = LastValue(*entry);
        // The strict comparison keeps the first monoblock among equal ones.
        if (IsValidMeasurement(last) && last < lowest) {
            lowest = last;
            lowestBlock = entry->GetIndex();
            lowestFound = true;
        }
        const float limit = entry->GetDataHeader()->GetLowLimit();
        // The limit is held against the smallest value of the whole discharge, not the last one.
        // With a limit of 10.5, a monoblock that dips to 10.4 and ends at 10.8 is counted, yet
        // enters the end voltage with 10.8.
        const TItem *smallest = MinItem(entry->GetData(), "Value", 0, 0);
        if (IsValidMeasurement(limit) && smallest && SampleValue(smallest) < limit)
            ++belowLimit;
    }
    // lowest() and not min(), which for a float is the smallest positive value and would hide
    // temperatures of zero or below.
    float highest = std::numeric_limits<float>::lowest();
    int highestBlock = 0;
    bool highestFound = false;
    int aboveLimit = 0;
    for (const TSensorMBData *entry : data.PostTemperatures().Records()) {
        if (entry->GetData().IsEmpty())
            continue;
        const float last = LastValue(*entry);
        if (IsValidMeasurement(last) && last > highest) {
            highest = last;
            highestBlock = entry->GetIndex();
            highestFound = true;
        }
        const float limit = entry->GetDataHeader()->GetHighLimit();
        const TItem *largest = MaxItem(entry->GetData(), "Value", 0, 0);
        if (IsValidMeasurement(limit) && largest && SampleValue(largest) > limit)
            ++aboveLimit;
    }
    // The counts are written even when they are 0, whereas the extremes below need at least one
    // valid end value; otherwise their defaults remain.
    header.SetMBsBelowVLimit(belowLimit);
    header.SetMBsAboveTLimit(aboveLimit);
    if (lowestFound) {
        header.SetMinMBEndVoltage(lowest);
        header.SetMinMBEndVoltageNumber(lowestBlock);
    }
    if (highestFound) {
        header.SetMaxMBEndTemp(highest);
        header.SetMaxMBEndTempNumber(highestBlock);
    }

    const TDeviceInputDataDetails &currents = data.StrCurrent().GetData();
    // The voltage and monoblock results above stand without any current samples; only power,
    // ampere-hours and average current need them.
    if (currents.IsEmpty())
        return;
    double energy = 0;
    double ampHours = 0;
    CalculateEnergy(voltage.GetData(), currents, energy, ampHours, 0, voltage.GetData().Count() - 1);
    const double days = end - start;
    // Guards the divisions below against a zero or negative duration; written as a negation, it
    // also catches NaN.
    if (!(days > 0))
        return;
    // The span is in days, so days * 86400 is its length in seconds and the factor 1000 turns
    // watts into kilowatts. An energy of 3,600,000 over one hour gives 1 kW.
    if (IsValidMeasurement(energy))
        header.SetAveragePower(static_cast<float>(energy / (days * 86400 * 1000)));
    // days * 24 is the length in hours: 50 Ah over half an hour is an average of 100 A.
    if (IsValidMeasurement(ampHours)) {
        header.SetTotalAh(static_cast<float>(ampHours));
        header.SetAverageCurrent(static_cast<float>(ampHours / (days * 24)));
    }
}

void UpdateDischargeSummaryData(TVeltoServerEngine &engine, TDischargeSummaryHeader &header,
                                const TDeviceInput &input)
{
    try {
        TDischargeStringData data(input.GetMBStringNum(), &engine);
        data.SetR3300ID(input.GetR3300ID());
        data.SetStartTime(header.GetStartDate());
        data.Execute();
        // If loading has thrown, this is not reached and the header keeps the values it came with.
        CalculateDischargeSummary(header, data);
        Log("Updated discharge for monitor " + IntToStr(input.GetR3300ID()) + " string " +
                IntToStr(input.GetMBStringNum()) + " at " + FormatDateTime("dd-mm-yy hh:mm:ss", header.GetStartTime()) +
                " to " + FormatDateTime("dd-mm-yy hh:mm:ss", header.GetEndTime()),
            ltVerbose);
    } catch (const std::exception &e) {
        Log(std::string("Report Data Generator exception - ") + e.what(), ltError);
    }
}

void RemoveDuplicates(TItems &headers, bool anyDevice)
{
    if (!headers.GetItemClass()->InheritsFrom(&TDeviceInputDataHeader::StaticClass()))
        throw EAssertionFailed("RemoveDuplicates needs a list of data headers, not of " +
                               headers.GetItemClass()->ClassName());
    if (headers.IsEmpty())
        return;
    // Puts the headers of one input next to each other in ascending start, so that a smaller index
    // is the earlier start and the one to keep.
    headers.SetSortFields("DeviceInputID,StartDate");
    headers.Sort();
    for (int later = headers.Count() - 1; later >= 1; --later) {
        const TDeviceInputDataHeader &header = HeaderAt(headers, later);
        // Looks at all earlier entries, not just the neighbour: with anyDevice a close start may
        // belong to another input sorted further up. As the outer loop runs from the end, chains
        // collapse: of starts at 0, 50 and 100 s, 100 goes because of 50, then 50 because of 0.
        for (int earlier = later - 1; earlier >= 0; --earlier) {
            const TDeviceInputDataHeader &other = HeaderAt(headers, earlier);
            if ((anyDevice || other.GetDeviceInputID() == header.GetDeviceInputID()) &&
                WholeSecondsBetween(other.GetStartDate(), header.GetStartDate()) <= DuplicateSeconds) {
                // Frees the object that `header` refers to, so the inner loop has to be left at
                // once.
                headers.Delete(later);
                break;
            }
        }
    }
}

TDischargeSummaryHeader &UpgradeDischargeHeader(TVeltoServerEngine &engine, TDeviceInputDataHeaders &headers,
                                                int index, const TDeviceInput &input, bool announceReplacement)
{
    TDeviceInputDataHeader &stored = *headers.GetItem(index);
    if (auto *summary = dynamic_cast<TDischargeSummaryHeader *>(&stored)) {
        if (NeedsDischargeEvaluation(*summary)) {
            std::cerr << ": UPDATE Start " << FormatDateTime("dd-mm-yyyy hh:mm:ss", summary->GetStartDate())
                      << std::endl;
            UpdateDischargeSummaryData(engine, *summary, input);
            engine.Measurements().SaveDeviceInputDataHeader(*summary);
        }
        return *summary;
    }
    auto replacement = TDischargeSummaryHeader::Create();
    replacement->Assign(stored);
    // Has to follow Assign, so that the new key is not overwritten by a field taken over from the
    // old header.
    replacement->SetDeviceInputDataHeaderID(
        engine.Catalogue().NewPrimaryKey(&TDeviceInputDataHeader::StaticClass(), 1));
    replacement->EndUpdate();
    if (announceReplacement)
        std::cerr << ": REPLACE Start " << FormatDateTime("dd-mm-yyyy hh:mm:ss", replacement->GetStartDate())
                  << std::endl;
    UpdateDischargeSummaryData(engine, *replacement, input);
    // The old header leaves the list only now: the replacement below needs
    // it, and a failure of it must find the evaluated summary in the list.
    std::unique_ptr<TItem> old = headers.Extract(&stored);
    TDischargeSummaryHeader &summary = static_cast<TDischargeSummaryHeader &>(*headers.InsertItem(std::move(replacement)));
    // The insertion is expected at the end of the list; moving the entry back to the old index
    // lets a caller go on looping by index.
    headers.Move(headers.Count() - 1, index);
    // `old` still owns the former header here and frees it on return, also when this call throws.
    engine.Measurements().ReplaceDischargeHeader(static_cast<TDeviceInputDataHeader &>(*old), summary);
    return summary;
}

void GetStringDischargeSummaries(TVeltoServerEngine &engine, int r3300Id, int stringNumber, TDateTime from,
                                 TDateTime to, TDeviceInputDataHeaders &summaries, bool announceReplacement)
{
    constexpr int StringVoltageDeviceType = 3;
    const std::string where = " of string " + std::to_string(stringNumber) + " of R3300ID " + std::to_string(r3300Id);
    TIntegerList inputKeys;
    engine.DeviceInputs().GetDeviceInputIDsByType(r3300Id, stringNumber, StringVoltageDeviceType, inputKeys);
    if (inputKeys.Count() != 1) {
        Log(std::to_string(inputKeys.Count()) + " string voltage inputs" + where + ": its discharges are left out",
            ltNormal);
        return;
    }
    const std::unique_ptr<TDeviceInput> input = engine.DeviceInputs().GetDeviceInputByID(inputKeys.Get(0));
    if (!input) {
        Log("String voltage input " + std::to_string(inputKeys.Get(0)) + where +
                " not found: its discharges are left out",
            ltError);
        return;
    }
    TIntegerList headerKeys;
    engine.Measurements().GetDeviceInputHeaderIDsByDate(input->GetDeviceInputID(), headerKeys, from, to);
    if (headerKeys.Count() == 0)
        return;
    engine.Measurements().GetDeviceInputHeadersByID(headerKeys, summaries);
    // Has to come before the removal of duplicates, or a header of another mode that starts up to
    // a minute earlier could displace a discharge.
    for (int i = summaries.Count() - 1; i >= 0; --i)
        if (summaries.GetItem(i)->GetMode() != HeaderModeDischarge)
            summaries.Delete(i);
    // Done before the upgrade, so that no evaluation or replacement is spent on a header that is
    // dropped anyway.
    RemoveDuplicates(summaries, false);
    for (int i = 0; i < summaries.Count(); ++i) {
        // Caught for each header separately, so that one failure does not cost the remaining
        // discharges.
        try {
            UpgradeDischargeHeader(engine, summaries, i, *input, announceReplacement);
        } catch (const std::exception &e) {
            Log(std::string("Discharge header not stored: ") + e.what(), ltError);
        }
    }
    // An upgrade that failed before the exchange in the list, for instance while fetching a new
    // key, leaves the old header in place. Those are dropped here, as callers are promised summary
    // headers only.
    for (int i = summaries.Count() - 1; i >= 0; --i)
        if (!dynamic_cast<const TDischargeSummaryHeader *>(summaries.GetItem(i)))
            summaries.Delete(i);
}

} // namespace server
