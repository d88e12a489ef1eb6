/*
 * Reads numbers out of Name=value connection texts, maps device-input classes to numeric codes,
 * finds inputs by walking a list, and packs a download priority and a delete flag into one int.
 * The functions keep no state between calls; the class table is a constant built on first use. The
 * connection readers share PairValue for cutting the text and differ in the exception they raise.
 * Some searches stop at the first match and others run on so that the last one wins, so list order
 * decides the answer when several records match.
 */
#include "model/rules/uDeviceInputUtils.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"
#include "model/inputs/uDeviceInputAmbientTemperature.h"
#include "model/inputs/uDeviceInputAmbientToBlockTemp.h"
#include "model/inputs/uDeviceInputChargePeriod.h"
#include "model/inputs/uDeviceInputCurrent.h"
#include "model/inputs/uDeviceInputCurrentRipple.h"
#include "model/inputs/uDeviceInputDischargePeriod.h"
#include "model/inputs/uDeviceInputHumidity.h"
#include "model/inputs/uDeviceInputImpedance.h"
#include "model/inputs/uDeviceInputImpedanceVariation.h"
#include "model/inputs/uDeviceInputMBPostTemp.h"
#include "model/inputs/uDeviceInputMBPostTempVariation.h"
#include "model/inputs/uDeviceInputMBVoltageRipple.h"
#include "model/inputs/uDeviceInputMedianAmbientTemp.h"
#include "model/inputs/uDeviceInputMedianBlockTemp.h"
#include "model/inputs/uDeviceInputMonoblockVoltage.h"
#include "model/inputs/uDeviceInputMonoblockVoltageVariation.h"
#include "model/inputs/uDeviceInputOhmicBaseline.h"
#include "model/inputs/uDeviceInputOhmicRise.h"
#include "model/inputs/uDeviceInputOhmicVariation.h"
#include "model/inputs/uDeviceInputSensorFETTemperature.h"
#include "model/inputs/uDeviceInputStringVoltage.h"
#include "model/inputs/uDeviceInputStringVoltageVariation.h"
#include "model/inputs/uMeasurementBasics.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace model {

namespace {

// Stands in for a Mon that is absent or 0, so mon is not 0 after a normal return of
// ExplodeConnectionString.
constexpr int DefaultMon = 247;
// Bit 16, value 65536: the lowest bit above the 16-bit priority, so the two parts cannot overlap
// while the priority stays within 0 to 65535.
constexpr int DeleteFlag = 1 << 16;
// R3302 measurement type of a block voltage: the input that names a
// monoblock's scope.
constexpr int R3302BlockVoltage = 1;

// The value text of the first pair with the name; none when absent.
std::optional<std::string_view> PairValue(std::string_view text, std::string_view name)
{
    // Each turn cuts one pair off the front and compares its whole name. Looking for "Index" in
    // "MBIndex=12,Index=3" passes over the first pair, leaves "Index=3" and returns "3".
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view pair = text.substr(0, comma);
        // The last pair has no comma after it. Without this test npos + 1 would wrap to 0, the
        // remainder would be the whole text again and the loop would not end.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t equals = pair.find('=');
        // A piece without '=' is skipped rather than rejected. Only the first '=' splits, so
        // "Index=3=4" has the value "3=4".
        if (equals != std::string_view::npos && SameText(Trim(pair.substr(0, equals)), name))
            return Trim(pair.substr(equals + 1));
    }
    // An absent name differs from a pair with nothing after its '=', which returns an empty value.
    return std::nullopt;
}

// Raises EConvertError, not EDecodeConnectionStr; ExplodeConnectionString depends on it for that.
int StrToInt(std::string_view text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
    return value;
}

// Builds one table row. The class is held as the address of its static class object, so a lookup
// is a pointer comparison.
template <typename TRecord>
std::pair<TItemClass, int> Code(int deviceType)
{
    return {&TRecord::StaticClass(), deviceType};
}

// The device type is compared as text, because the record keeps it so. Callers convert their
// number with IntToStr once, before their loop; a record holding "05" would not match type 5.
bool IsInputOf(const TDeviceInput &input, int r3300ID, int stringNumber, int monoblockNumber,
               std::string_view deviceType)
{
    return input.GetR3300ID() == r3300ID && input.GetMBStringNum() == stringNumber &&
           input.GetMBNum() == monoblockNumber && input.GetDeviceType() == deviceType;
}

} // namespace

// ---- Connection texts ----

std::uint16_t GetParamFromConnString(std::string_view text, std::string_view name)
{
    const std::optional<std::string_view> value = PairValue(text, name);
    int number = 0;
    // The presence test comes first because reading an empty optional is not allowed. An absent
    // name and a malformed number raise the same exception; for an absent one the quoted value is
    // empty.
    if (!value || !TryStrToInt(*value, number))
        throw EDecodeConnectionStr("'" + std::string(value.value_or("")) + "' is not a valid integer value");
    // Must come before the narrowing cast: 65536 would otherwise turn into 0 and pass for a real
    // number.
    if (!ValueInRange(number, 0, 65535))
        throw EDecodeConnectionStr(std::string(name) + "=" + IntToStr(number) + " is out of range");
    return static_cast<std::uint16_t>(number);
}

// Reads the same pair as GetStringIndexFromConnString, so both return the same number and fail
// alike.
std::uint16_t DecodeConnString(std::string_view text)
{
    return GetParamFromConnString(text, "Index");
}

std::uint16_t GetStringIndexFromConnString(std::string_view text)
{
    return GetParamFromConnString(text, "Index");
}

std::uint16_t GetMBIndexFromConnString(std::string_view text)
{
    return GetParamFromConnString(text, "MBIndex");
}

bool ExplodeConnectionString(std::string_view text, int &mbIndex, int &index, int &mon, int &port, int &chan)
{
    const std::pair<std::string_view, int *> keys[] = {
        {"MBIndex", &mbIndex}, {"Index", &index}, {"Mon", &mon}, {"Port", &port}, {"Chan", &chan},
    };
    bool complete = true;
    // All outputs are cleared before the first value is read, so when a conversion raises halfway
    // the outputs not yet reached hold 0 and not the caller's old values.
    for (const auto &[name, out] : keys)
        *out = 0;
    for (const auto &[name, out] : keys) {
        if (text.find(name) == std::string_view::npos)
            complete = false;
        else
            *out = StrToInt(PairValue(text, name).value_or(""));
    }
    // Done after the loop so that it covers an absent Mon as well as a written 0. An absent one
    // still makes the result false.
    if (mon == 0)
        mon = DefaultMon;
    return complete;
}

// ---- Device types ----

int DIClassToMeasType(TItemClass itemClass)
{
    // Codes 20 and 21 each belong to two classes, so a code cannot be turned back into a single
    // class.
    static const std::pair<TItemClass, int> Codes[] = {
        Code<TDeviceInputMonoblockVoltage>(1),
        Code<TDeviceInputAmbientTemperature>(2),
        Code<TDeviceInputStringVoltage>(3),
        Code<TDeviceInputCurrent>(4),
        Code<TDeviceInputImpedance>(5),
        Code<TDeviceInputMBPostTemp>(7),
        Code<TDeviceInputMBVoltageRipple>(9),
        Code<TDeviceInputHumidity>(10),
        Code<TDeviceInputCurrentRipple>(11),
        Code<TDeviceInputOhmicBaseline>(12),
        Code<TDeviceInputOhmicRise>(13),
        Code<TDeviceInputMonoblockVoltageVariation>(20),
        Code<TDeviceInputStringVoltageVariation>(20),
        Code<TDeviceInputImpedanceVariation>(21),
        Code<TDeviceInputOhmicVariation>(21),
        Code<TDeviceInputMBPostTempVariation>(22),
        Code<TDeviceInputMedianAmbientTemp>(24),
        Code<TDeviceInputMedianBlockTemp>(25),
        Code<TDeviceInputAmbientToBlockTemp>(26),
        Code<TDeviceInputSensorFETTemperature>(50),
        Code<TDeviceInputDischargePeriod>(51),
        Code<TDeviceInputChargePeriod>(52),
    };
    for (const auto &[recordClass, code] : Codes)
        if (recordClass == itemClass)
            return code;
    return 0;
}

// A class outside the table gives "0", not an empty text.
std::string DIClassToStringID(TItemClass itemClass)
{
    return IntToStr(DIClassToMeasType(itemClass));
}

// ---- Searches ----

TDeviceInput *FindDeviceInputByType(const TDeviceInputs &inputs, int r3300ID, int stringNumber, int monoblockNumber,
                                    int deviceType)
{
    const std::string type = IntToStr(deviceType);
    for (TDeviceInput *input : inputs.Records())
        if (IsInputOf(*input, r3300ID, stringNumber, monoblockNumber, type))
            return input;
    return nullptr;
}

void GetR3302TypesFromR3300Types(const TDeviceInputs &inputs, int r3300ID, int stringNumber, int monoblockNumber,
                                 int deviceType, int &scopeHierarchyId, int &measurementTypeId)
{
    // Set before the walk, so a search without a match does not leave the caller's old ids in
    // place.
    scopeHierarchyId = -1;
    measurementTypeId = -1;
    const std::string type = IntToStr(deviceType);
    for (const TDeviceInput *input : inputs.Records())
        if (IsInputOf(*input, r3300ID, stringNumber, monoblockNumber, type)) {
            // The walk goes on after a match and a later one overwrites both ids together, so they
            // always come from the same record.
            scopeHierarchyId = input->GetScopeHierarchyId();
            measurementTypeId = input->GetMeasurementTypeId();
        }
}

TDeviceInput *FindDeviceInputByScopeId(const TDeviceInputs &inputs, int scopeHierarchyId, int measurementTypeId)
{
    for (TDeviceInput *input : inputs.Records())
        if (input->GetScopeHierarchyId() == scopeHierarchyId && input->GetMeasurementTypeId() == measurementTypeId)
            return input;
    return nullptr;
}

// Every input with the id can answer, string-level or monoblock-level and of whatever type.
int FindStringNumberFromScopeHierarchy(const TDeviceInputs &inputs, int scopeHierarchyId)
{
    for (const TDeviceInput *input : inputs.Records())
        if (input->GetScopeHierarchyId() == scopeHierarchyId)
            return input->GetMBStringNum();
    return -1;
}

int FindScopeHierarchyFromStringNumber(const TDeviceInputs &inputs, int r3300ID, int stringNumber)
{
    // Not found is 0 here, unlike the -1 of FindStringNumberFromScopeHierarchy.
    int scopeHierarchyId = 0;
    for (const TDeviceInput *input : inputs.Records())
        if (input->GetR3300ID() == r3300ID && input->GetMBStringNum() == stringNumber && input->GetMBNum() == 0)
            scopeHierarchyId = input->GetScopeHierarchyId();
    return scopeHierarchyId;
}

int FindScopeHierarchyFromMonoblockNumber(const TDeviceInputs &inputs, int r3300ID, int stringNumber,
                                          int monoblockNumber)
{
    // Inputs of the monoblock with another R3302 measurement type are passed over, even when they
    // carry a scope id.
    int scopeHierarchyId = 0;
    for (const TDeviceInput *input : inputs.Records())
        if (input->GetR3300ID() == r3300ID && input->GetMBStringNum() == stringNumber &&
            input->GetMBNum() == monoblockNumber && input->GetMeasurementTypeId() == R3302BlockVoltage)
            scopeHierarchyId = input->GetScopeHierarchyId();
    return scopeHierarchyId;
}

std::string GetStringNameFromDetails(const TStringDetails &details, int stringNumber)
{
    // A detail that is found supplies its name even when that name is empty; the made-up "String
    // 7" is only for number 7 without a detail.
    for (const TStringDetail *detail : details.Records())
        if (detail->GetStringNumber() == stringNumber)
            return detail->GetStringName();
    return "String " + IntToStr(stringNumber);
}

// ---- Limits ----

void SetDefaultDeviceInputLimits(TDeviceInput &input)
{
    // -1000000 is exactly representable as a float, so it still equals NoMeasurementValue when
    // widened back to double.
    constexpr float NotSet = static_cast<float>(NoMeasurementValue);
    input.SetFloatLimitHigh(NotSet);
    input.SetFloatLimitLow(NotSet);
    input.SetChgLimitHigh(NotSet);
    input.SetChgLimitLow(NotSet);
    input.SetDchgLimitHigh(NotSet);
    input.SetDchgLimitLow(NotSet);
    input.SetIdleLimitHigh(NotSet);
    input.SetIdleLimitLow(NotSet);
    input.SetWarnFloatHigh(NotSet);
    input.SetWarnFloatLow(NotSet);
    input.SetWarnChgHigh(NotSet);
    input.SetWarnChgLow(NotSet);
    input.SetWarnDchgHigh(NotSet);
    input.SetWarnDchgLow(NotSet);
    // A new record holds 0, which reads as a real idle warning level.
    input.SetWarnIdleHigh(NotSet);
    input.SetWarnIdleLow(NotSet);
}

void DetermineVoltageLimtis(const TDeviceInput &input, int mode, double &low, double &high)
{
    // Preset so that a mode which assigns one limit or none leaves the rest not set.
    low = NoMeasurementValue;
    high = NoMeasurementValue;
    switch (mode) {
    case 0:
        low = input.GetChgLimitLow();
        high = input.GetChgLimitHigh();
        break;
    case 1:
        low = input.GetFloatLimitLow();
        high = input.GetFloatLimitHigh();
        break;
    case 3:
        low = input.GetDchgLimitLow();
        high = input.GetDchgLimitHigh();
        break;
    case 4:
        // Only the low limit applies here; high keeps the preset -1000000.
        low = input.GetIdleLimitLow();
        break;
    default:
        break;
    }
}

void GetStringStateLimitsForDeviceInput(const TDeviceInput *input, int stringState, double &low, double &high,
                                        double &warnLow, double &warnHigh)
{
    // Preset ahead of the null test, so a missing input yields four limits that are not set.
    low = high = warnLow = warnHigh = NoMeasurementValue;
    if (!input)
        return;
    const TLimitBand band = GetLimitBand(*input, stringState);
    low = band.Low;
    high = band.High;
    warnLow = band.WarnLow;
    warnHigh = band.WarnHigh;
}

// ---- Download priority ----

int EncodePriorityAndDelete(int priority, bool deleteAfter)
{
    // Priority 5 with the flag is 65536 + 5 = 65541. The priority must lie within 0 to 65535, as
    // higher bits would land in the half that holds the flag.
    return deleteAfter ? priority | DeleteFlag : priority;
}

int DecodePriority(int value)
{
    return value & 0xFFFF;
}

bool DecodeDelete(int value)
{
    // The unsigned cast makes the shift bring in zeros for a negative value. The high half must be
    // exactly 1: 65541 gives true, while 131077, whose high half is 2, gives false.
    return static_cast<std::uint32_t>(value) >> 16 == 1;
}

void DecodePriorityAndDelete(int value, int &priority, bool &deleteAfter)
{
    priority = DecodePriority(value);
    deleteAfter = DecodeDelete(value);
}

int ModifyPriority(int value, int newPriority)
{
    // Value 65541 with new priority 9 becomes 65545. The result is encoded afresh, so nothing of
    // the old high half survives except the flag.
    return EncodePriorityAndDelete(newPriority, DecodeDelete(value));
}

} // namespace model
