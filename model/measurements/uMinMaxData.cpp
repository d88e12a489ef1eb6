/*
 * Fills min/max records in two ways: by scanning single readings for the record's own controller,
 * string and type, or by copying the extremes a controller has already worked out for a string.
 * Both put NoMeasurementValue where a figure is not available.
 */
#include "model/measurements/uMinMaxData.h"

#include "model/inputs/uMeasurementBasics.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TMinMaxData, TMinMaxData_RulesBase, "MinMaxData", "MinMaxDataID", 1, TMinMaxData_FIELDS)

void TMinMaxData::CalculateStatistics(const TDataPointWithLimits &readings)
{
    const TDataPointWithLimit *lowest = nullptr;
    const TDataPointWithLimit *highest = nullptr;
    double sum = 0;
    int count = 0;
    for (const TDataPointWithLimit *reading : readings.Records()) {
        if (reading->GetR3300ID() != GetR3300ID() || reading->GetStringNumber() != GetStringNumber() ||
            reading->GetMeasurementType() != GetDeviceType() || !IsValidMeasurement(reading->GetValue()))
            continue;
        // The strict comparison keeps the earlier reading on a tie.
        if (!lowest || reading->GetValue() < lowest->GetValue())
            lowest = reading;
        if (!highest || reading->GetValue() > highest->GetValue())
            highest = reading;
        sum += reading->GetValue();
        ++count;
    }
    TItemUpdate bracket(*this);
    SetMinMB(lowest ? lowest->GetMonoblockNumber() : 0);
    SetMinValue(lowest ? lowest->GetValue() : NoMeasurementValue);
    SetMaxMB(highest ? highest->GetMonoblockNumber() : 0);
    SetMaxValue(highest ? highest->GetValue() : NoMeasurementValue);
    // Testing the count, not the sum, lets a true mean of 0 through. Readings of 12.5, 12.0 and
    // 13.0 give a mean of 12.5 and a variation of 1.0.
    SetAverage(count > 0 ? sum / count : NoMeasurementValue);
    // A count above 0 means both pointers are set, as the first matching reading becomes lowest
    // and highest at once.
    SetVariation(count > 0 ? highest->GetValue() - lowest->GetValue() : NoMeasurementValue);
}

// Each call appends three records and leaves those already in the list alone.
void TMinMaxDatas::AddR3300Statistics(int r3300ID, const TStringRTData &stringData)
{
    struct TExtremes {
        int DeviceType;
        int MinMB;
        double MinValue;
        int MaxMB;
        double MaxValue;
    };
    // In the ohmic and temperature rows the getters with MB in their name give the monoblock
    // number, the others the value.
    const TExtremes types[] = {
        {1, stringData.GetMinMBIndex(), stringData.GetMinMBVoltage(), stringData.GetMaxMBIndex(),
         stringData.GetMaxMBVoltage()},
        {5, stringData.GetMinMBImpedance(), stringData.GetMinImpedance(), stringData.GetMaxMBImpedance(),
         stringData.GetMaxImpedance()},
        {7, stringData.GetMinMBTemperature(), stringData.GetMinTemperature(), stringData.GetMaxMBTemperature(),
         stringData.GetMaxTemperature()},
    };
    for (const TExtremes &extremes : types) {
        TMinMaxData *record = Add();
        TItemUpdate bracket(*record, false);
        record->SetR3300ID(r3300ID);
        record->SetStringNumber(stringData.GetStringNum());
        record->SetDeviceType(extremes.DeviceType);
        record->SetMinMB(extremes.MinMB);
        record->SetMinValue(extremes.MinValue);
        record->SetMaxMB(extremes.MaxMB);
        record->SetMaxValue(extremes.MaxValue);
        record->SetAverage(NoMeasurementValue);
        record->SetVariation(NoMeasurementValue);
    }
}

} // namespace model
