#include "model/rules/uMeasurementCodeConv.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroUtils.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace model {

namespace {

constexpr double PostTempNoReading = -1000600;
constexpr double ImpedanceNoReading = -1000500;
constexpr double ImpedanceInProgress = -1000507;
constexpr double ImpedanceNotMeasured = -1000508;
// Temperature registers at or above this are no readings.
constexpr double TemperatureCeiling = 64000;

// Digits of the fixed-point forms: a single's worth.
constexpr int NumberPrecision = 7;
constexpr int TemperatureDecimals = 1;
constexpr int StringVoltageDecimals = 1;
constexpr int CurrentDecimals = 1;
constexpr int ImpedanceDecimals = 0;
constexpr int HumidityDecimals = 0;
constexpr int PeriodDecimals = 0;
constexpr int OtherDecimals = 1;
constexpr int ReportMBVoltageDecimals = 2;
constexpr int ReportReadingDecimals = 1;

constexpr std::string_view UnknownTypeText = "Unknown TMeasurementType";
constexpr std::string_view ErrorText = "Err";

// ---- Numbers as text ----

// Fixed-point with exactly `decimals` decimals, at most NumberPrecision
// significant digits; more integer digits than that give "1.234568E7".
std::string FixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return KroFloatToStr(value);
    const TDecimal decimal = RoundDecimal(value, NumberPrecision, decimals);
    if (decimal.Exponent > NumberPrecision)
        return ExponentText(decimal);
    return kroshare::FixedText(decimal, {.MinDecimals = decimals, .MaxDecimals = decimals});
}

bool IsCelsius(std::string_view unit)
{
    return SameText(unit, "c");
}

bool IsFahrenheit(std::string_view unit)
{
    return SameText(unit, "f");
}

template <typename TKey, typename TValue, std::size_t N>
const TValue *Find(const std::pair<TKey, TValue> (&table)[N], const TKey &key)
{
    for (const auto &[k, v] : table)
        if (k == key)
            return &v;
    return nullptr;
}

constexpr std::pair<int, std::string_view> MeasNames[] = {
    {1, "MB Voltage"},
    {2, "Ambient Temp"},
    {3, "String Voltage"},
    {4, "String Current"},
    {5, "Ohmic Value"},
    {6, "Ambient Temperature"},
    {7, "Post Temperature"},
    {9, "MB Ripple Voltage"},
    {10, "Humidity"},
    {11, "Current Ripple"},
    {12, "Baseline"},
    {13, "Ohmic Rise"},
    {20, "MB Voltage Variation"},
    {21, "Ohmic Variation"},
    {22, "Post Temp Variation"},
    {23, "String Temp Variation"},
    {24, "Median Ambient Temp"},
    {25, "Median Block Temp"},
    {26, "Ambient-Block Temp"},
    {50, "FET Temperature"},
    {51, "Discharge Period"},
    {52, "Charge Period"},
};

// The names the client offers for choosing a type.
constexpr std::pair<std::string_view, TMeasurementType> ChoosableNames[] = {
    {"String Voltage", mtStrVoltage}, {"String Current", mtStrCurrent}, {"Ambient Temp", mtStrAmbientT},
    {"MB Voltage", mtMBVoltage},      {"Ohmic Value", mtMBImpedance},   {"Post Temperature", mtMBPostTemp},
};

constexpr std::pair<int, std::string_view> R3302MeasurementNames[] = {
    {1, "Block V"},
    {2, "Block Rpl"},
    {3, "Block Temp"},
    {4, "String I"},
    {5, "Block Ohmic"},
    {6, "FET Temperature"},
    {7, "String V"},
    {9, "Baseline"},
    {17, "Block V Var"},
    {20, "Block Temp Var"},
    {22, "Ambient"},
    {23, "String Temp Var"},
    {24, "RH"},
    {26, "String I Rpl"},
    {28, "Ohmic Rise"},
    {29, "Ratio"},
    {32, "Block Ohmic"},
    {34, "Median Ambient Temp"},
    {35, "Median Block Temp"},
    {36, "Ambient to Block Temp"},
    {41, "Ohmic Variation"},
    {69, "System Voltage"},
    {70, "System Current"},
    {71, "System State Of Charge"},
    {72, "System State Of Health"},
    {73, "System Max Cell Voltage"},
    {74, "System Min Cell Voltage"},
    {75, "System Max Cell Temperature"},
    {76, "System Min Cell Temperature"},
};

// A device type, the R3302 channel that carries its error code, and the
// R3302 measurement type reported on that channel.
struct TErrorChannel {
    int DeviceType;
    int Channel;
    int R3302MeasurementType;
};

constexpr TErrorChannel ErrorChannels[] = {
    {mtMBVoltage, 10, 1},  {mtStrAmbientT, 38, 22}, {mtStrCurrent, 37, 4},
    {mtMBImpedance, 12, 5}, {mtMBPostTemp, 11, 3},  {mtStrCurrentRipple, 45, 26},
};

constexpr std::pair<int, std::string_view> R3302StateNames[] = {
    {1, "Idle"}, {2, "Float"}, {3, "Charge"}, {4, "Discharge"}, {5, "All"},
};

constexpr std::pair<std::string_view, TStringState> StringStateNames[] = {
    {"Float", ssFloat}, {"Idle", ssIdle}, {"Charge", ssCharge}, {"Discharge", ssDischarge},
};

constexpr std::pair<int, std::string_view> ClientStateNames[] = {
    {ssIdle, "Idle"},           {ssFloat, "Float"},     {ssCharge, "Charge"},
    {ssDischarge, "Discharge"}, {ssOffline, "Offline"}, {ssReady, "Ready"},
};

constexpr std::pair<int, TStringState> R3302States[] = {
    {1, ssIdle},      {2, ssFloat}, {3, ssCharge},    {127, ssCharge}, {4, ssDischarge},
    {126, ssDischarge}, {5, ssAll}, {124, ssOffline}, {125, ssReady},
};

} // namespace

// ---- Validity ----

bool IsPostTemperatureValid(double value)
{
    return value > PostTempNoReading;
}

bool IsTemperatureValid(double value)
{
    return IsMeasValid(value) && value < TemperatureCeiling;
}

bool IsImpedanceNotMeasuredCode(double value)
{
    return value == ImpedanceNotMeasured;
}

bool IsImpedanceInProgressCode(double value)
{
    return value == ImpedanceInProgress;
}

bool IsImpedanceNull(double value)
{
    return std::abs(value - ImpedanceNoReading) < 0.1;
}

bool IsDateValid(TDateTime value)
{
    return value.Value > 0;
}

// ---- Values as text ----

std::string ErrorCodeToString(double value)
{
    // Well inside the 64-bit range, far outside any code.
    constexpr double CodeLimit = 1e18;
    if (!std::isfinite(value) || std::abs(value) > CodeLimit)
        return std::string(ErrorText);
    const auto code = static_cast<std::int64_t>(value);
    switch (code) {
    case -1000000:
    case -1000100:
    case -1000200:
    case -1000300:
    case -1000400:
    case -1000500:
    case -1000504:
    case -1000600:
    case -1000608:
        return "-";
    case -1000102:
    case -1000402:
    case -1000502:
    case -1000602:
        return "U/R";
    case -1000101:
    case -1000401:
    case -1000501:
    case -1000601:
        return "O/R";
    case -1000508:
        return "--";
    default:
        return std::string(ErrorText) + std::to_string(-(code + 1000000));
    }
}

std::string FloatToString(int decimals, double value)
{
    return IsMeasValid(value) ? FixedText(value, decimals) : ErrorCodeToString(value);
}

std::string VoltageToString(double value)
{
    return FloatToString(value >= 10 ? 2 : 3, value);
}

std::string FloatToString(TMeasurementType type, double value)
{
    switch (type) {
    case mtMBVoltage:
    case mtMBVoltageRipple:
    case mtMBVoltageVariation:
        return VoltageToString(value);
    case mtStrAmbientT:
    case mtMBAmbientT:
    case mtMBPostTemp:
    case mtPostTempVariation:
    case mtStrTempVariation:
    case mtMedianAmbientTemp:
    case mtMedianBlockTemp:
        return FloatToString(TemperatureDecimals, value);
    case mtStrVoltage:
        return FloatToString(StringVoltageDecimals, value);
    case mtStrCurrent:
    case mtStrCurrentRipple:
        return FloatToString(CurrentDecimals, value);
    case mtMBImpedance:
    case mtMBOhmicBaseline:
    case mtMBOhmicVariation:
        return FloatToString(ImpedanceDecimals, value);
    case mtStrHumidity:
        return FloatToString(HumidityDecimals, value);
    case mtDischargePeriod:
    case mtChargePeriod:
        return FloatToString(PeriodDecimals, value);
    case mtMBImpedanceStatus:
        return {};
    default:
        return FloatToString(OtherDecimals, value);
    }
}

std::string FloatToStringLocalised(int decimals, double value)
{
    return FloatToString(decimals, value);
}

std::string FloatToStringLocalised(TMeasurementType type, double value)
{
    switch (type) {
    case mtMBVoltage:
        return FloatToStringLocalised(ReportMBVoltageDecimals, value);
    case mtStrAmbientT:
    case mtStrVoltage:
    case mtStrCurrent:
    case mtMBPostTemp:
        return FloatToStringLocalised(ReportReadingDecimals, value);
    case mtMBImpedance:
        return FloatToStringLocalised(ImpedanceDecimals, value);
    default:
        throw EAssertionFailed(std::string(UnknownTypeText));
    }
}

// ---- Temperatures ----

double ConvertTemperature(std::string_view unit, double value)
{
    if (IsMeasSpecialCode(value) || IsCelsius(unit))
        return value;
    if (IsFahrenheit(unit))
        return value * 1.8 + 32;
    return std::numeric_limits<double>::quiet_NaN();
}

double ConvertDifferentialTemperature(std::string_view unit, double value)
{
    if (IsMeasSpecialCode(value) || IsCelsius(unit))
        return value;
    if (IsFahrenheit(unit))
        return value * 1.8;
    return std::numeric_limits<double>::quiet_NaN();
}

std::string TemperatureUnitToString(std::string_view unit)
{
    return IsCelsius(unit) ? "°C" : IsFahrenheit(unit) ? "°F" : "?";
}

std::string TemperatureUnitToDescription(std::string_view unit)
{
    return IsCelsius(unit) ? "Celsius" : IsFahrenheit(unit) ? "Fahrenheit" : "?";
}

// ---- Device types ----

int DeviceTypeToDisplayGroup(int type)
{
    if (ValueInRange(type, 1, 13) || ValueInRange(type, 63, 67))
        return 1;
    if (ValueInRange(type, 20, 26) || ValueInRange(type, 50, 52))
        return 2;
    return -1;
}

int DeviceTypeToUnit(int type)
{
    switch (type) {
    case 1:
    case 3:
    case 9:
    case 20:
        return 1;
    case 2:
    case 6:
    case 7:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 50:
        return 2;
    case 5:
    case 12:
    case 21:
        return 3;
    case 4:
    case 11:
        return 4;
    case 10:
        return 5;
    case 51:
    case 52:
        return 6;
    default:
        return 0;
    }
}

std::string UnitTypeToSymbol(int type, std::string_view temperatureUnit)
{
    switch (DeviceTypeToUnit(type)) {
    case 1:
        return "V";
    case 2:
        return TemperatureUnitToString(temperatureUnit);
    case 3:
        return "uOhm";
    case 4:
        return "A";
    case 5:
        return "RH";
    case 6:
        return "s";
    default:
        return type == mtMBOhmicRise ? "%" : "";
    }
}

std::string MeasTypeToDescription(int type, int stringNumber, int monoblockNumber)
{
    const std::string string = "String " + IntToStr(stringNumber);
    const std::string monoblock = string + " Monoblock " + IntToStr(monoblockNumber) + " ";
    switch (type) {
    case mtMBVoltage:
        return monoblock + "voltage";
    case mtStrAmbientT:
        return string + " temperature";
    case mtStrVoltage:
        return string + " voltage";
    case mtStrCurrent:
        return string + " current";
    case mtMBImpedance:
        return monoblock + "impedance";
    case mtMBPostTemp:
        return monoblock + "post temperature";
    default:
        throw EAssertionFailed(std::string(UnknownTypeText));
    }
}

std::string MeasTypeToMeasName(int type)
{
    if (const std::string_view *name = Find(MeasNames, type))
        return std::string(*name);
    throw EAssertionFailed(std::string(UnknownTypeText) + ":" + IntToStr(type));
}

TMeasurementType MeasNameToMeasType(std::string_view name)
{
    if (const TMeasurementType *type = Find(ChoosableNames, name))
        return *type;
    throw EAssertionFailed(std::string(UnknownTypeText) + " name");
}

// ---- R3302 values ----

TStringState R3302ToR3300StringState(int state)
{
    const TStringState *mapped = Find(R3302States, state);
    return mapped ? *mapped : ssUnknown;
}

std::string R3302StringStateToString(int state)
{
    const std::string_view *name = Find(R3302StateNames, state);
    return std::string(name ? *name : "Unknown");
}

TStringState StringStateToStringEnum(std::string_view text)
{
    const TStringState *state = Find(StringStateNames, text);
    return state ? *state : ssUnknown;
}

std::string StringEnumToStringState(int state)
{
    const std::string_view *name = Find(ClientStateNames, state);
    return std::string(name ? *name : "Unknown");
}

int GetR3302ErrorChannel(int type)
{
    for (const TErrorChannel &row : ErrorChannels)
        if (row.DeviceType == type)
            return row.Channel;
    return -1;
}

int GetR3302MeasurementTypeForR3302ErrorChannel(int channel)
{
    for (const TErrorChannel &row : ErrorChannels)
        if (row.Channel == channel)
            return row.R3302MeasurementType;
    return -1;
}

std::string DescribeR3302MeasurementType(int r3302MeasurementType)
{
    const std::string_view *name = Find(R3302MeasurementNames, r3302MeasurementType);
    return std::string(name ? *name : "Unknown");
}

// ---- Time ----

TDateTime UnixToDelphiTimestamp(std::int64_t seconds)
{
    constexpr double UnixEpoch = 25569; // 1 January 1970
    return TDateTime(static_cast<double>(seconds) / 86400 + UnixEpoch);
}

TDateTime SecondsToTime(std::int64_t seconds)
{
    constexpr std::int64_t SecondsPerDay = 86400;
    return TDateTime(static_cast<double>(seconds / SecondsPerDay) +
                     static_cast<double>(seconds % SecondsPerDay) / SecondsPerDay);
}

TDateTime ConvertToLocalDatetime(TDateTime utc)
{
    const auto now = KroClockNow();
    return utc + (LocalDateTimeFromSystem(now) - UTCDateTimeFromSystem(now));
}

// ---- Captions ----

std::string RawStringToCaption(std::string_view text)
{
    std::string caption;
    for (char c : text) {
        if (c == '&')
            caption += '&';
        caption += c;
    }
    return caption;
}

} // namespace model
