#include "model/rules/uMBRealTimeBuilder.h"

#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/rules/uDeviceInputUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

namespace model {

namespace {

constexpr float NoValue = static_cast<float>(NoMeasurementValue);

} // namespace

TMBRealTimeBuilder::TMBRealTimeBuilder() : FData(this)
{
}

TMonoblockRTData &TMBRealTimeBuilder::GetMonoblock(int monoblockNumber)
{
    if (TMonoblockRTData *found = FData.GetItemByPrimaryKey(monoblockNumber))
        return *found;
    TMonoblockRTData &record = *FData.Add();
    TItemUpdate bracket(record, false);
    record.SetMonoblockRTDataID(monoblockNumber);
    record.SetMBIndex(monoblockNumber);
    record.SetLastOverwrite(TDateTime{0});
    record.SetImp(NoValue);
    record.SetImpComp(NoValue);
    record.SetImpBaseline(NoValue);
    record.SetPostTemp(NoValue);
    record.SetLowLimit(NoValue);
    record.SetHighLimit(NoValue);
    record.SetImpLowLimit(NoValue);
    record.SetImpHighLimit(NoValue);
    record.SetPostTempLowLimit(NoValue);
    record.SetPostTempHighLimit(NoValue);
    record.SetRippleLowLimit(NoMeasurementValue);
    record.SetRippleHighLimit(NoMeasurementValue);
    return record;
}

void TMBRealTimeBuilder::AddVoltages(const TDataPoints &dataPoints)
{
    for (const TDataPoint *point : dataPoints.Records()) {
        TMonoblockRTData &record = GetMonoblock(point->GetMonoblockNumber());
        record.SetRawValue(point->GetRawValue());
        record.SetVoltage(static_cast<float>(point->GetValue()));
    }
}

void TMBRealTimeBuilder::AddVoltageLimits(const TDeviceInputs &deviceInputs, int mode)
{
    for (const TDeviceInput *input : deviceInputs.Records()) {
        if (!dynamic_cast<const TDeviceInputMonoblockVoltage *>(input))
            continue;
        double low = NoMeasurementValue;
        double high = NoMeasurementValue;
        DetermineVoltageLimtis(*input, mode, low, high);
        TMonoblockRTData &record = GetMonoblock(input->GetMBNum());
        record.SetLowLimit(static_cast<float>(low));
        record.SetHighLimit(static_cast<float>(high));
    }
}

void TMBRealTimeBuilder::AddImpedances(const TDataPoints &dataPoints)
{
    for (const TDataPoint *point : dataPoints.Records()) {
        TMonoblockRTData &record = GetMonoblock(point->GetMonoblockNumber());
        record.SetImp(static_cast<float>(point->GetValue()));
        record.SetImpComp(static_cast<float>(point->GetValue()));
    }
}

void TMBRealTimeBuilder::AddImpedanceLimits(const TDeviceInputs &deviceInputs)
{
    for (const TDeviceInput *input : deviceInputs.Records()) {
        const auto *ohmic = dynamic_cast<const TDeviceInputImpedance *>(input);
        if (!ohmic)
            continue;
        TMonoblockRTData &record = GetMonoblock(ohmic->GetMBNum());
        record.SetImpBaseline(ohmic->GetBaseline());
        record.SetImpHighLimit(ohmic->GetFloatLimitHigh());
        record.SetImpLowLimit(ohmic->GetFloatLimitLow());
        record.SetImpLimitPercent(ohmic->GetLimitPercent());
    }
}

void TMBRealTimeBuilder::AddPostTemperatures(const TDataPoints &dataPoints)
{
    for (const TDataPoint *point : dataPoints.Records())
        GetMonoblock(point->GetMonoblockNumber()).SetPostTemp(static_cast<float>(Temperature(point->GetValue())));
}

void TMBRealTimeBuilder::AddPostTempLimits(const TDeviceInputs &deviceInputs)
{
    for (const TDeviceInput *input : deviceInputs.Records()) {
        if (!dynamic_cast<const TDeviceInputMBPostTemp *>(input))
            continue;
        TMonoblockRTData &record = GetMonoblock(input->GetMBNum());
        record.SetPostTempLowLimit(static_cast<float>(Temperature(input->GetFloatLimitLow())));
        record.SetPostTempHighLimit(static_cast<float>(Temperature(input->GetFloatLimitHigh())));
    }
}

double TMBRealTimeBuilder::Temperature(double celsius) const
{
    // Codes pass unchanged.
    return FCelsius ? celsius : ConvertTemperature("f", celsius);
}

} // namespace model
