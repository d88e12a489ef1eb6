/*
 * Gathers the monoblock values of an R3302 string, one at a time, into lowest and highest values
 * with their monoblock numbers. R3302String finds or starts the record, the TakeMonoblock methods
 * pass each value through the shared helper Take, and UpdateMBVariation works out the voltage
 * spread afterwards. The extremes live in the record itself, so -1000000 in a lowest value also
 * serves as the mark that nothing has been taken yet.
 */
#include "model/measurements/uStringRTData.h"

#include "model/inputs/uMeasurementBasics.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TStringRTData, TStringRTData_RulesBase, "StringRTData", "StringRTDataID", 1,
                        TStringRTData_FIELDS)

namespace {

// The code an R3300 gives a monoblock voltage it has no reading of.
constexpr double MonoblockVoltageNoReading = -1000400.0;

struct TExtremes {
    int LowestAt;
    double Lowest;
    int HighestAt;
    double Highest;
};

// Nothing is taken yet while the lowest is still the starting -1000000.
void Take(TExtremes &extremes, int monoblock, double value)
{
    if (value == NoMeasurementValue)
        return;
    // Values 12.6, 12.4 and 12.9 from monoblocks 1, 2 and 3 end as lowest 12.4 at 2 and highest
    // 12.9 at 3. One else-if chain is enough, because once a value is taken the lowest is not
    // above the highest, so no value can replace both.
    if (extremes.Lowest == NoMeasurementValue) {
        extremes = {monoblock, value, monoblock, value};
    } else if (value < extremes.Lowest) {
        extremes.Lowest = value;
        extremes.LowestAt = monoblock;
    } else if (value > extremes.Highest) {
        extremes.Highest = value;
        extremes.HighestAt = monoblock;
    }
}

} // namespace

// Has to run before the first value is taken: an extreme of 0 would pass for a value already
// taken, and a 12.5 would leave 0 as the lowest. The monoblock numbers are not reset; they mean
// something only once their extreme holds a value.
void TStringRTData::StartR3302Reading()
{
    TItemUpdate bracket(*this);
    SetCurrent(NoMeasurementValue);
    SetVoltage(NoMeasurementValue);
    SetTemperature(NoMeasurementValue);
    SetMinMBVoltage(NoMeasurementValue);
    SetMaxMBVoltage(NoMeasurementValue);
    SetMinImpedance(NoMeasurementValue);
    SetMaxImpedance(NoMeasurementValue);
    SetMinTemperature(NoMeasurementValue);
    SetMaxTemperature(NoMeasurementValue);
    SetPostTemperaturePresent(false);
}

void TStringRTData::TakeMonoblockVoltage(int monoblock, double value)
{
    TExtremes extremes{GetMinMBIndex(), GetMinMBVoltage(), GetMaxMBIndex(), GetMaxMBVoltage()};
    Take(extremes, monoblock, value);
    TItemUpdate bracket(*this);
    SetMinMBIndex(extremes.LowestAt);
    SetMinMBVoltage(extremes.Lowest);
    SetMaxMBIndex(extremes.HighestAt);
    SetMaxMBVoltage(extremes.Highest);
}

void TStringRTData::TakeMonoblockImpedance(int monoblock, double value)
{
    // The field names mislead: MinMBImpedance and MaxMBImpedance are monoblock numbers,
    // MinImpedance and MaxImpedance the values. The temperature fields follow the same pattern.
    TExtremes extremes{GetMinMBImpedance(), GetMinImpedance(), GetMaxMBImpedance(), GetMaxImpedance()};
    Take(extremes, monoblock, value);
    TItemUpdate bracket(*this);
    SetMinMBImpedance(extremes.LowestAt);
    SetMinImpedance(extremes.Lowest);
    SetMaxMBImpedance(extremes.HighestAt);
    SetMaxImpedance(extremes.Highest);
}

void TStringRTData::TakeMonoblockTemperature(int monoblock, double value)
{
    TExtremes extremes{GetMinMBTemperature(), GetMinTemperature(), GetMaxMBTemperature(), GetMaxTemperature()};
    Take(extremes, monoblock, value);
    TItemUpdate bracket(*this);
    // Set here and not in Take, which returns early on -1000000.
    SetPostTemperaturePresent(true);
    SetMinMBTemperature(extremes.LowestAt);
    SetMinTemperature(extremes.Lowest);
    SetMaxMBTemperature(extremes.HighestAt);
    SetMaxTemperature(extremes.Highest);
}

// The Take methods do not refresh the variation, so call this after the last voltage. Extremes of
// 12.4 and 12.9 give 0.5.
void TStringRTData::UpdateMBVariation()
{
    const double lowest = GetMinMBVoltage();
    const double highest = GetMaxMBVoltage();
    SetMBVariation(IsValidMeasurement(lowest) && IsValidMeasurement(highest) ? highest - lowest
                                                                             : MonoblockVoltageNoReading);
}

// A record already in the list comes back as it is, with its extremes kept, so further values add
// to the earlier ones unless the caller starts it again. The list keeps the record; the caller
// gets a reference to it.
TStringRTData &TStringRTDatas::R3302String(int stringNumber)
{
    if (TStringRTData *found = GetItemByPrimaryKey(stringNumber))
        return *found;
    TStringRTData *record = Add();
    TItemUpdate bracket(*record, false);
    // The key is what the lookup above searches by, so the next call with this number finds this
    // record.
    record->SetStringRTDataID(stringNumber);
    record->SetStringNum(stringNumber);
    record->StartR3302Reading();
    return *record;
}

} // namespace model
