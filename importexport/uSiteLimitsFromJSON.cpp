/*
 * Reads a limits document and writes its values into device inputs that the details already hold,
 * so a configuration has to be loaded first; entries whose input is not found are passed over.
 * Limits come first and are filtered by version, then the string-state thresholds, which have no
 * version check. ReadSiteDocumentFile, the size-bounded read used here, also serves the JSON
 * configuration loader.
 */
#include "importexport/uSiteLimitsFromJSON.h"

#include "KroShare/uKroExceptions.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/rules/uDeviceInputUtils.h"
#include "server/controllers/r3302/uJSONToLimits.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace importexport {

namespace {

// The measurement types whose inputs take the string-state thresholds.
constexpr int CurrentMeasurementType = 4;
constexpr int StringVoltageMeasurementType = 7;

// This setter and the three after it share one argument order: high, low, warning high, warning
// low. All four are floats, so the compiler does not notice a swapped pair.
void SetIdle(TDeviceInput &input, float high, float low, float warnHigh, float warnLow)
{
    input.SetIdleLimitHigh(high);
    input.SetIdleLimitLow(low);
    input.SetWarnIdleHigh(warnHigh);
    input.SetWarnIdleLow(warnLow);
}

void SetFloat(TDeviceInput &input, float high, float low, float warnHigh, float warnLow)
{
    input.SetFloatLimitHigh(high);
    input.SetFloatLimitLow(low);
    input.SetWarnFloatHigh(warnHigh);
    input.SetWarnFloatLow(warnLow);
}

void SetCharge(TDeviceInput &input, float high, float low, float warnHigh, float warnLow)
{
    input.SetChgLimitHigh(high);
    input.SetChgLimitLow(low);
    input.SetWarnChgHigh(warnHigh);
    input.SetWarnChgLow(warnLow);
}

void SetDischarge(TDeviceInput &input, float high, float low, float warnHigh, float warnLow)
{
    input.SetDchgLimitHigh(high);
    input.SetDchgLimitLow(low);
    input.SetWarnDchgHigh(warnHigh);
    input.SetWarnDchgLow(warnLow);
}

} // namespace

std::string ReadSiteDocumentFile(const std::string &fileName)
{
    // Binary mode keeps the size found by seeking equal to the number of bytes read; text mode on
    // Windows would translate line ends.
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        throw EInOutError("Cannot open file \"" + fileName + "\". " + std::strerror(errno));
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // tellg answers -1 on failure, so the sign is tested before the cast to unsigned. The bound is
    // 64 << 20 = 67108864 bytes, and a file of exactly that size still passes.
    if (size < 0 || static_cast<std::uint64_t>(size) > MaxSiteDocumentSize)
        throw EInOutError("The file \"" + fileName + "\" is larger than " + std::to_string(MaxSiteDocumentSize) +
                          " bytes");
    file.seekg(0);
    std::string text(static_cast<std::size_t>(size), '\0');
    // A read that comes up short puts the stream in a failed state, so a file that shrank since it
    // was measured raises an error and does not return text padded with zero bytes. An empty file
    // gives an empty string.
    if (!file.read(text.data(), size))
        throw EInOutError("Cannot read file \"" + fileName + "\"");
    return text;
}

void TSiteLimitsFromJSON::ApplyLimit(const TR3302Limit &limit, TDeviceInput &input)
{
    // Equal versions must pass, because several limits can address one input, one per string
    // state. With the input at 6, a first limit of version 7 raises it to 7 and a second of
    // version 7 still applies, while one of version 6 is then skipped.
    if (limit.GetVersion() < input.GetVersion())
        return;
    TItemUpdate bracket(input);
    input.SetVersion(limit.GetVersion());
    const auto high = static_cast<float>(limit.GetCriticalHigh());
    const auto low = static_cast<float>(limit.GetCriticalLow());
    const auto warnHigh = static_cast<float>(limit.GetWarningHigh());
    const auto warnLow = static_cast<float>(limit.GetWarningLow());
    // State 5 writes the same four values to all four sets, and a state outside 1 to 5 changes no
    // limit. Limits apply in document order, so a state 2 limit after a state 5 one of the same
    // version replaces just the float values.
    switch (limit.GetStringState()) {
    case 1:
        SetIdle(input, high, low, warnHigh, warnLow);
        break;
    case 2:
        SetFloat(input, high, low, warnHigh, warnLow);
        break;
    case 3:
        SetCharge(input, high, low, warnHigh, warnLow);
        break;
    case 4:
        SetDischarge(input, high, low, warnHigh, warnLow);
        break;
    case 5:
        SetIdle(input, high, low, warnHigh, warnLow);
        SetFloat(input, high, low, warnHigh, warnLow);
        SetCharge(input, high, low, warnHigh, warnLow);
        SetDischarge(input, high, low, warnHigh, warnLow);
        break;
    default:
        break;
    }
}

void TSiteLimitsFromJSON::LoadLimitsFromString(std::string_view text, TSiteConfigurationDetails &details) const
{
    TJSONToLimits document(text, details.R3300().GetR3300ID());
    document.Parse();

    // The list is const, but the lookup gives pointers to modifiable inputs, so the changes below
    // land in the details' own records.
    const TDeviceInputs &inputs = details.DeviceInputs();
    for (const TR3302Limit *limit : TTypedItemRange<TR3302Limit>(document.Limits()))
        if (TDeviceInput *input = FindDeviceInputByScopeId(inputs, limit->GetSHID(), limit->GetMeasurementTypeId()))
            ApplyLimit(*limit, *input);

    // One threshold entry can change two inputs under its scope id, the current one and the
    // string-voltage one; either may be absent without affecting the other.
    for (const auto *threshold : TTypedItemRange<TR3302StringStateThreshold>(document.Thresholds())) {
        const int shid = threshold->GetSHID();
        // The cast gives null both when no input was found and when the one found is of another
        // class, so a single test covers both cases.
        if (auto *current =
                dynamic_cast<TDeviceInputCurrent *>(FindDeviceInputByScopeId(inputs, shid, CurrentMeasurementType))) {
            TItemUpdate bracket(*current);
            current->SetDischargeThreshold(threshold->GetDischargeCurrent());
            current->SetChargeThreshold(threshold->GetChargeCurrent());
        }
        if (auto *voltage = dynamic_cast<TDeviceInputStringVoltage *>(
                FindDeviceInputByScopeId(inputs, shid, StringVoltageMeasurementType))) {
            TItemUpdate bracket(*voltage);
            voltage->SetFloatVoltage(threshold->GetFloatVoltage());
        }
    }
}

void TSiteLimitsFromJSON::LoadLimitsFromFile(const std::string &fileName, TSiteConfigurationDetails &details) const
{
    LoadLimitsFromString(ReadSiteDocumentFile(fileName), details);
}

} // namespace importexport
