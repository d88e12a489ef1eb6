/*
 * Holds the latest reading of each data point in one list, FData, and answers queries on it. A
 * point is identified by controller, string, monoblock and measurement type; UpdateData overwrites
 * a point already held or adds it under a new local key from FKeyCounter. Queries scan the list,
 * either with MatchesPoint, where AnyDataPointField leaves a field open, or with IsPoint, which
 * needs all four to be equal. Single lookups return the held reading itself, while the methods
 * that fill a list hand out copies.
 */
#include "model/rules/uDataPointWithLimitBroker.h"

#include "KroShare/uKroUtils.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/measurements/uMinMaxData.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <algorithm>
#include <memory>

namespace model {

namespace {

// The registry's device level of monoblock measurement types.
constexpr int MonoblockLevel = 3;
// What GetStringState answers for a string without a string-voltage reading.
constexpr int StateWithoutStringVoltage = 3;

bool Matches(int wanted, int value)
{
    // AnyDataPointField as the wanted number lets through any value of the field.
    return wanted == AnyDataPointField || wanted == value;
}

bool MatchesPoint(const TDataPointWithLimit &reading, int r3300ID, int stringNumber, int monoblockNumber,
                  int measurementType)
{
    return Matches(r3300ID, reading.GetR3300ID()) && Matches(stringNumber, reading.GetStringNumber()) &&
           Matches(monoblockNumber, reading.GetMonoblockNumber()) &&
           Matches(measurementType, reading.GetMeasurementType());
}

bool IsPoint(const TDataPointWithLimit &reading, int r3300ID, int stringNumber, int monoblockNumber,
             int measurementType)
{
    // No wildcard here: AnyDataPointField is compared like an ordinary number. Updates and key
    // lookups need this, as they must hit one exact point.
    return reading.GetR3300ID() == r3300ID && reading.GetStringNumber() == stringNumber &&
           reading.GetMonoblockNumber() == monoblockNumber && reading.GetMeasurementType() == measurementType;
}

void AddCopy(TDataPointWithLimits &readings, const TDataPointWithLimit &reading)
{
    // Created with the class of its source and owned by the receiving list, so changes to it do
    // not reach the held reading.
    TDataPointWithLimit *copy = readings.Add(reading.ItemClass());
    TItemUpdate bracket(*copy, false);
    copy->Assign(reading);
}

// Every field but the local key.
void TakeReading(TDataPointWithLimit &held, const TDataPointWithLimit &incoming)
{
    // Fields are copied one by one so that the held key survives. A field added to the reading has
    // to be added here too, or updates will not carry it over.
    held.SetMeasurementType(incoming.GetMeasurementType());
    held.SetTimestamp(incoming.GetTimestamp());
    held.SetStringLimit(incoming.GetStringLimit());
    held.SetR3300ID(incoming.GetR3300ID());
    held.SetStringNumber(incoming.GetStringNumber());
    held.SetMonoblockNumber(incoming.GetMonoblockNumber());
    held.SetDeviceInputId(incoming.GetDeviceInputId());
    held.SetDeviceName(incoming.GetDeviceName());
    held.SetRawValue(incoming.GetRawValue());
    held.SetValue(incoming.GetValue());
    held.SetIsProcessing(incoming.GetIsProcessing());
    held.SetIsProcessingNext(incoming.GetIsProcessingNext());
    held.SetLimitsStringState(incoming.GetLimitsStringState());
    held.SetLowLimit(incoming.GetLowLimit());
    held.SetHighLimit(incoming.GetHighLimit());
    held.SetLowWarning(incoming.GetLowWarning());
    held.SetHighWarning(incoming.GetHighWarning());
    held.SetInWarning(incoming.GetInWarning());
    held.SetInAlarm(incoming.GetInAlarm());
}

void AddUnlisted(std::vector<int> &list, int value)
{
    // Keeps the order of first appearance; values the caller already had in the list count as
    // listed.
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(value);
}

} // namespace

TDataPointWithLimitBroker::TDataPointWithLimitBroker()
{
    // Set before any reading is added, as GetDataPointByKey looks readings up by the keys that
    // UpdateData gives out.
    FData.SetKeepPrimaryIndex(true);
}

void TDataPointWithLimitBroker::Clear()
{
    // FKeyCounter is left alone, so keys are not given out again: if the last was 40, the next
    // reading gets 41, and a key remembered from before finds nothing instead of another point.
    FData.Clear();
}

// Merges and does not replace: points missing from the incoming list keep their old reading. If
// the incoming list has the same point twice, the later one wins. Each incoming reading costs a
// scan of the held list.
void TDataPointWithLimitBroker::UpdateData(const TDataPointWithLimits &readings)
{
    for (const TDataPointWithLimit *incoming : readings.Records()) {
        if (TDataPointWithLimit *held = FindPoint(incoming->GetR3300ID(), incoming->GetStringNumber(),
                                                  incoming->GetMonoblockNumber(), incoming->GetMeasurementType())) {
            // The reading is changed in place, so its key and any pointer to it stay good.
            TItemUpdate bracket(*held);
            TakeReading(*held, *incoming);
        } else {
            TDataPointWithLimit *added = FData.Add();
            TItemUpdate bracket(*added, false);
            // The key comes from the broker; the one on the incoming reading is ignored.
            added->SetDataPointWithLimitID(++FKeyCounter);
            TakeReading(*added, *incoming);
        }
    }
}

TDataPointWithLimit *TDataPointWithLimitBroker::FindPoint(int r3300ID, int stringNumber, int monoblockNumber,
                                                          int measurementType) const
{
    // Returns the held record and not a copy, which is what lets UpdateData write to it.
    for (TDataPointWithLimit *reading : FData.Records())
        if (IsPoint(*reading, r3300ID, stringNumber, monoblockNumber, measurementType))
            return reading;
    return nullptr;
}

TDataPointWithLimit *TDataPointWithLimitBroker::GetDataPoint(int r3300ID, int stringNumber, int monoblockNumber,
                                                             int measurementType) const
{
    // With open fields several readings may match; the first in list order is returned. It is the
    // broker's own record, so the pointer must not be used after Clear.
    for (TDataPointWithLimit *reading : FData.Records())
        if (MatchesPoint(*reading, r3300ID, stringNumber, monoblockNumber, measurementType))
            return reading;
    return nullptr;
}

TDataPointWithLimit *TDataPointWithLimitBroker::GetDataPointByKey(int key) const
{
    return FData.GetItemByPrimaryKey(key);
}

int TDataPointWithLimitBroker::GetDataPointKey(int r3300ID, int stringNumber, int monoblockNumber,
                                               int measurementType) const
{
    const TDataPointWithLimit *reading = FindPoint(r3300ID, stringNumber, monoblockNumber, measurementType);
    // -1 stands for a point that is not held. All four numbers must be exact, as the search does
    // not know AnyDataPointField.
    return reading ? reading->GetDataPointWithLimitID() : -1;
}

void TDataPointWithLimitBroker::GetDataPointKeys(int r3300ID, int stringNumber, int firstMonoblock, int count,
                                                 int measurementType, std::vector<int> &keys) const
{
    // The outer loop puts the keys in monoblock order, whatever the order of the list. First
    // monoblock 5 with a count of 3 covers 5, 6 and 7; if 6 has no reading, two keys are added, so
    // a position in the result does not tell the monoblock. A count of 0 adds nothing.
    for (int monoblock = firstMonoblock; monoblock < firstMonoblock + count; ++monoblock)
        for (const TDataPointWithLimit *reading : FData.Records())
            if (IsPoint(*reading, r3300ID, stringNumber, monoblock, measurementType))
                keys.push_back(reading->GetDataPointWithLimitID());
}

void TDataPointWithLimitBroker::GetDataPointsByKeys(const std::vector<int> &keys,
                                                    TDataPointWithLimits &readings) const
{
    // The copies follow the order of the keys. A key no longer held is skipped without notice, and
    // a key given twice is copied twice.
    for (const int key : keys)
        if (const TDataPointWithLimit *reading = GetDataPointByKey(key))
            AddCopy(readings, *reading);
}

void TDataPointWithLimitBroker::GetDataPoints(int r3300ID, int stringNumber, int monoblockNumber,
                                              int measurementType, TDataPointWithLimits &readings) const
{
    // Copies are appended; what the caller's list already holds stays in it.
    for (const TDataPointWithLimit *reading : FData.Records())
        if (MatchesPoint(*reading, r3300ID, stringNumber, monoblockNumber, measurementType))
            AddCopy(readings, *reading);
}

void TDataPointWithLimitBroker::GetDataPointsForString(int r3300ID, int stringNumber, int monoblockNumber,
                                                       int measurementType, TDataPointWithLimits &readings) const
{
    GetDataPoints(r3300ID, stringNumber, monoblockNumber, measurementType, readings);
    // String comes before monoblock because the string may be left open. The sort covers the
    // caller's whole list, including records that were there before, and the sort settings stay on
    // it.
    readings.SetSortFields("StringNumber,MonoblockNumber");
    readings.SetSortAscending(true);
    readings.Sort();
}

void TDataPointWithLimitBroker::GetProcessingPoints(int r3300ID, int stringNumber, int measurementType,
                                                    TDataPointWithLimits &readings) const
{
    // The monoblock is left open, so string-level readings that are being processed are included
    // as well.
    for (const TDataPointWithLimit *reading : FData.Records())
        if (MatchesPoint(*reading, r3300ID, stringNumber, AnyDataPointField, measurementType) &&
            reading->GetIsProcessing())
            AddCopy(readings, *reading);
}

void TDataPointWithLimitBroker::TakeCopy(TDataPointWithLimits &readings) const
{
    readings.Assign(FData);
}

int TDataPointWithLimitBroker::GetStringState(int r3300ID, int stringNumber) const
{
    // The string voltage is held under monoblock 0, and the state its limits were chosen for
    // stands for the state of the whole string.
    const TDataPointWithLimit *stringVoltage = GetDataPoint(r3300ID, stringNumber, 0, mtStrVoltage);
    return stringVoltage ? stringVoltage->GetLimitsStringState() : StateWithoutStringVoltage;
}

int TDataPointWithLimitBroker::CountTypes(int r3300ID, int stringNumber, int measurementType) const
{
    int count = 0;
    // Only the string may be left open here; controller and measurement type are compared exactly.
    for (const TDataPointWithLimit *reading : FData.Records())
        if (reading->GetR3300ID() == r3300ID && Matches(stringNumber, reading->GetStringNumber()) &&
            reading->GetMeasurementType() == measurementType)
            ++count;
    return count;
}

TDataPointLimitsSet TDataPointWithLimitBroker::MeasurementTypeHasLimitsSet(int r3300ID, int stringNumber,
                                                                           int measurementType) const
{
    TDataPointLimitsSet set;
    for (const TDataPointWithLimit *reading : FData.Records())
        if (MatchesPoint(*reading, r3300ID, stringNumber, AnyDataPointField, measurementType)) {
            // Each flag turns true once one matching reading has that limit, and stays so:
            // monoblocks with low limits of 11.8 and -1000000 together give true. The test is
            // against -1000000 alone, so a limit of 0 counts as set.
            set.LowLimit = set.LowLimit || reading->GetLowLimit() != NoMeasurementValue;
            set.HighLimit = set.HighLimit || reading->GetHighLimit() != NoMeasurementValue;
            set.LowWarning = set.LowWarning || reading->GetLowWarning() != NoMeasurementValue;
            set.HighWarning = set.HighWarning || reading->GetHighWarning() != NoMeasurementValue;
        }
    return set;
}

void TDataPointWithLimitBroker::ListStrings(int r3300ID, int measurementType, std::vector<int> &strings) const
{
    // Strings come in order of first appearance and are not sorted, unlike the result of
    // ListMonoblocks.
    for (const TDataPointWithLimit *reading : FData.Records())
        if (MatchesPoint(*reading, r3300ID, AnyDataPointField, AnyDataPointField, measurementType))
            AddUnlisted(strings, reading->GetStringNumber());
}

void TDataPointWithLimitBroker::ListMonoblocks(int r3300ID, int stringNumber, int measurementType,
                                               std::vector<int> &monoblocks) const
{
    // Readings with monoblock number 0 belong to the string itself and are left out.
    for (const TDataPointWithLimit *reading : FData.Records())
        if (MatchesPoint(*reading, r3300ID, stringNumber, AnyDataPointField, measurementType) &&
            reading->GetMonoblockNumber() > 0)
            AddUnlisted(monoblocks, reading->GetMonoblockNumber());
    // Sorts the whole list, including numbers the caller had put in beforehand.
    std::sort(monoblocks.begin(), monoblocks.end());
}

void TDataPointWithLimitBroker::CountAlarms(int r3300ID, int stringNumber, bool monoblockLevelOnly, int &warningCount,
                                            int &alarmCount, std::vector<int> &warnings,
                                            std::vector<int> &alarms) const
{
    if (monoblockLevelOnly)
        for (const TDataPointWithLimit *reading : FData.Records()) {
            // Controller and string must be exact, and string-level types such as the string
            // voltage are passed over.
            if (reading->GetR3300ID() != r3300ID || reading->GetStringNumber() != stringNumber ||
                GetDeviceLevel(reading->GetMeasurementType()) != MonoblockLevel)
                continue;
            // Monoblocks are listed, not readings, so one with two alarms appears once. Alarm goes
            // before warning within a single reading only: if monoblock 4 has its voltage in alarm
            // and its temperature in warning, it appears in both lists.
            if (reading->GetInAlarm())
                AddUnlisted(alarms, reading->GetMonoblockNumber());
            else if (reading->GetInWarning())
                AddUnlisted(warnings, reading->GetMonoblockNumber());
        }
    // These are the sizes of the whole lists, so entries the caller passed in are counted too.
    warningCount = static_cast<int>(warnings.size());
    alarmCount = static_cast<int>(alarms.size());
}

TDataPointStatistics TDataPointWithLimitBroker::CalculateStatistics(int r3300ID, int stringNumber,
                                                                   int measurementType) const
{
    // The extremes, mean and spread are those of the string statistics record.
    const std::unique_ptr<TMinMaxData> figures = TMinMaxData::Create();
    // These three fields tell the record which readings to evaluate, so they are set before it is
    // given the list.
    figures->SetR3300ID(r3300ID);
    figures->SetStringNumber(stringNumber);
    figures->SetDeviceType(measurementType);
    figures->EndUpdate();
    figures->CalculateStatistics(FData);

    TDataPointStatistics statistics;
    statistics.Average = figures->GetAverage();
    statistics.Variation = figures->GetVariation();
    statistics.MinValue = figures->GetMinValue();
    statistics.MinMonoblock = figures->GetMinMB();
    statistics.MaxValue = figures->GetMaxValue();
    statistics.MaxMonoblock = figures->GetMaxMB();

    // The median is worked out here on a separate copy of the values, so sorting does not disturb
    // the order of FData. Readings without a valid value are left out, as their large negative
    // codes would shift the middle.
    std::vector<double> values;
    for (const TDataPointWithLimit *reading : FData.Records())
        if (reading->GetR3300ID() == r3300ID && reading->GetStringNumber() == stringNumber &&
            reading->GetMeasurementType() == measurementType && IsValidMeasurement(reading->GetValue()))
            values.push_back(reading->GetValue());
    // Without a valid value the median keeps its initial value; the even branch below would
    // otherwise read before the start of an empty list.
    if (!values.empty()) {
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        // Three values have their middle at index 1. For 1, 3, 4 and 10 the middle is index 2, so
        // indexes 1 and 2 are averaged: (3 + 4) / 2 = 3.5.
        statistics.Median = values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
    return statistics;
}

void TDataPointWithLimitBroker::DumpMeasurements(std::vector<std::string> &lines) const
{
    // One line per reading, in list order, added after what the caller already has. The controller
    // is not printed, so equal string and monoblock numbers of two controllers differ only by
    // their ID.
    for (const TDataPointWithLimit *reading : FData.Records())
        lines.push_back("ID=" + std::to_string(reading->GetDataPointWithLimitID()) +
                        ",Type=" + std::to_string(reading->GetMeasurementType()) +
                        ",Str=" + std::to_string(reading->GetStringNumber()) +
                        ",MB=" + std::to_string(reading->GetMonoblockNumber()) +
                        ",DI=" + std::to_string(reading->GetDeviceInputId()) +
                        ",Val=" + KroFloatToStr(reading->GetValue()));
}

} // namespace model
