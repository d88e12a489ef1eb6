#include "server/controllers/r3302/uR3302RequestLimits.h"

#include "KroShare/uIntegerList.h"
#include "model/inputs/uDeviceInput.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uMeasurementTypes.h"
#include "server/controllers/r3302/uJSONToLimits.h"
#include "server/controllers/r3302/uR3302Connection.h"

#include <array>
#include <string>

namespace server {

namespace {

constexpr int EveryString = -2;
constexpr int R3302StringCurrent = 4;
constexpr int R3302StringVoltage = 7;
constexpr int R3302OhmicBaseline = 9;

// The R3302 string states a limit entry names; 5 is all four.
enum : int { StateIdle = 1, StateFloat = 2, StateCharge = 3, StateDischarge = 4, StateAll = 5 };

// The four fields of a state's band, in the order critical low, critical
// high, warning low, warning high.
struct TField {
    float (TDeviceInput::*Get)() const;
    void (TDeviceInput::*Set)(float);
};
using TBand = std::array<TField, 4>;
using I = TDeviceInput;
const std::array<TBand, 4> Bands = {{
    {{{&I::GetIdleLimitLow, &I::SetIdleLimitLow},
      {&I::GetIdleLimitHigh, &I::SetIdleLimitHigh},
      {&I::GetWarnIdleLow, &I::SetWarnIdleLow},
      {&I::GetWarnIdleHigh, &I::SetWarnIdleHigh}}},
    {{{&I::GetFloatLimitLow, &I::SetFloatLimitLow},
      {&I::GetFloatLimitHigh, &I::SetFloatLimitHigh},
      {&I::GetWarnFloatLow, &I::SetWarnFloatLow},
      {&I::GetWarnFloatHigh, &I::SetWarnFloatHigh}}},
    {{{&I::GetChgLimitLow, &I::SetChgLimitLow},
      {&I::GetChgLimitHigh, &I::SetChgLimitHigh},
      {&I::GetWarnChgLow, &I::SetWarnChgLow},
      {&I::GetWarnChgHigh, &I::SetWarnChgHigh}}},
    {{{&I::GetDchgLimitLow, &I::SetDchgLimitLow},
      {&I::GetDchgLimitHigh, &I::SetDchgLimitHigh},
      {&I::GetWarnDchgLow, &I::SetWarnDchgLow},
      {&I::GetWarnDchgHigh, &I::SetWarnDchgHigh}}},
}};

// Writes the entry's values into the band of its state (5: all four; any
// other state: none); answers whether any field held another value.
bool WriteBands(TDeviceInput &input, int state, const std::array<float, 4> &values)
{
    if (state < StateIdle || state > StateAll)
        return false;
    bool changed = false;
    for (int s = StateIdle; s <= StateDischarge; ++s) {
        if (state != s && state != StateAll)
            continue;
        const TBand &band = Bands[static_cast<std::size_t>(s - StateIdle)];
        for (std::size_t i = 0; i < band.size(); ++i) {
            changed = changed || (input.*band[i].Get)() != values[i];
            (input.*band[i].Set)(values[i]);
        }
    }
    return changed;
}

} // namespace

TR3302RequestLimits::TR3302RequestLimits(TR3302Connection &connection, TDeviceInputs &deviceInputs,
                                         TIntegerList &updatedDeviceInputIds, int stringNumber)
    : TR3302Request(connection), FDeviceInputs(deviceInputs), FUpdatedDeviceInputIds(updatedDeviceInputIds),
      FStringNumber(stringNumber)
{
}

void TR3302RequestLimits::DoExecute()
{
    std::string text;
    Connection().GetRaw("api-velto-v1.0/limits", text);
    TJSONToLimits reader(text, Connection().MonitorId());
    reader.Parse();

    FStringOfScope.clear();
    FInputOfScopeAndType.clear();
    for (TDeviceInput *input : FDeviceInputs.Records()) {
        FStringOfScope.emplace(input->GetScopeHierarchyId(), input->GetMBStringNum());
        FInputOfScopeAndType[{input->GetScopeHierarchyId(), input->GetDeviceType()}] = input;
    }

    for (const TR3302Limit *limit : reader.Limits().Records())
        if (Selected(limit->GetSHID()))
            UpdateLimit(*limit);
    for (const TR3302StringStateThreshold *threshold : reader.Thresholds().Records())
        if (Selected(threshold->GetSHID()))
            UpdateThreshold(*threshold);
    for (TDeviceInput *input : FDeviceInputs.Records()) {
        if (input->GetR3300ID() == Connection().MonitorId()) {
            TItemUpdate bracket(*input);
            input->SetVersion(reader.LimitsVersion());
        }
    }
}

bool TR3302RequestLimits::Selected(int scopeHierarchyId) const
{
    const auto found = FStringOfScope.find(scopeHierarchyId);
    const int stringNumber = found == FStringOfScope.end() ? -1 : found->second;
    return FStringNumber == EveryString || stringNumber == FStringNumber;
}

TDeviceInput *TR3302RequestLimits::GetDeviceInput(int scopeHierarchyId, int measurementTypeId) const
{
    const std::string deviceType = std::to_string(ConvertR3302ToR3300MeasurementType(measurementTypeId));
    const auto found = FInputOfScopeAndType.find({scopeHierarchyId, deviceType});
    return found == FInputOfScopeAndType.end() ? nullptr : found->second;
}

void TR3302RequestLimits::UpdateLimit(const TR3302Limit &limit)
{
    TDeviceInput *input = GetDeviceInput(limit.GetSHID(), limit.GetMeasurementTypeId());
    if (input == nullptr)
        return;
    bool changed = false;
    {
        TItemUpdate bracket(*input);
        changed = WriteBands(*input, limit.GetStringState(),
                             {static_cast<float>(limit.GetCriticalLow()), static_cast<float>(limit.GetCriticalHigh()),
                              static_cast<float>(limit.GetWarningLow()), static_cast<float>(limit.GetWarningHigh())});
        auto *baseline = dynamic_cast<TDeviceInputOhmicBaseline *>(input);
        if (limit.GetMeasurementTypeId() == R3302OhmicBaseline && baseline != nullptr) {
            changed |= baseline->GetBaseline() != limit.GetCriticalHigh();
            baseline->SetBaseline(limit.GetCriticalHigh());
        }
    }
    if (changed)
        Updated(*input);
}

void TR3302RequestLimits::UpdateThreshold(const TR3302StringStateThreshold &threshold)
{
    if (auto *current = dynamic_cast<TDeviceInputCurrent *>(GetDeviceInput(threshold.GetSHID(), R3302StringCurrent))) {
        const bool changed = current->GetDischargeThreshold() != threshold.GetDischargeCurrent() ||
                             current->GetChargeThreshold() != threshold.GetChargeCurrent();
        if (changed) {
            {
                TItemUpdate bracket(*current);
                current->SetDischargeThreshold(threshold.GetDischargeCurrent());
                current->SetChargeThreshold(threshold.GetChargeCurrent());
            }
            Updated(*current);
        }
    }
    if (auto *voltage =
            dynamic_cast<TDeviceInputStringVoltage *>(GetDeviceInput(threshold.GetSHID(), R3302StringVoltage))) {
        if (voltage->GetFloatVoltage() != threshold.GetFloatVoltage()) {
            {
                TItemUpdate bracket(*voltage);
                voltage->SetFloatVoltage(threshold.GetFloatVoltage());
            }
            Updated(*voltage);
        }
    }
}

void TR3302RequestLimits::Updated(const TDeviceInput &input)
{
    FUpdatedDeviceInputIds.Add(input.GetPrimaryKey());
}

} // namespace server
