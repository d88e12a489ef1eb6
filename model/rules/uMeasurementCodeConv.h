#pragma once

// The rules for measurement values that the server, the client and the
// report programs share: which values are readings and which are special
// codes, values and codes as text, temperatures, the device-type tables,
// R3302 number texts and string states, and the time conversions of R3302
// time stamps.
//
// A value above -1000000 is a reading; -1000000 is no value (also a limit
// that is not set); below it special codes in families of one hundred by
// kind of measurement, the family's base (...00) meaning no reading.
// Numbers are written and read with "." whatever the process locale.

#include "KroShare/uKroDateTime.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/inputs/uR3302Readings.h"
#include "model/uModelNamespace.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace model {

// Device types: the measurement-type numbers kept as decimal text in
// TDeviceInput.DeviceType. The lithium kinds (60 and up) are numbered by
// the registry in uMeasurementTypes.h.
enum TMeasurementType : int {
    mtNone = 0,
    mtMBVoltage = 1,
    mtStrAmbientT = 2,
    mtStrVoltage = 3,
    mtStrCurrent = 4,
    mtMBImpedance = 5,
    mtMBAmbientT = 6,
    mtMBPostTemp = 7,
    mtMBImpedanceStatus = 8,
    mtMBVoltageRipple = 9,
    mtStrHumidity = 10,
    mtStrCurrentRipple = 11,
    mtMBOhmicBaseline = 12,
    mtMBOhmicRise = 13,
    mtMBVoltageVariation = 20,
    mtMBOhmicVariation = 21,
    mtPostTempVariation = 22,
    mtStrTempVariation = 23,
    mtMedianAmbientTemp = 24,
    mtMedianBlockTemp = 25,
    mtAmbientToBlockTemp = 26,
    mtSensorFETTemperature = 50,
    mtDischargePeriod = 51,
    mtChargePeriod = 52,
};

// ---- Validity ----

constexpr bool IsMeasValid(double value)
{
    return IsValidMeasurement(value);
}
constexpr bool IsMeasSpecialCode(double value)
{
    return !IsMeasValid(value);
}
// Every post-temperature code fails; codes of the other families pass.
bool IsPostTemperatureValid(double value);
// A reading below 64000.
bool IsTemperatureValid(double value);
bool IsImpedanceNotMeasuredCode(double value);
bool IsImpedanceInProgressCode(double value);
// The ohmic family's no-reading code, within 0.1.
bool IsImpedanceNull(double value);
bool IsDateValid(TDateTime value);

// ---- Values as text ----

// "-" no reading, "U/R" under range, "O/R" over range, "--" not measured,
// otherwise "Err" and the code's number ("Err403" for -1000403). A value
// that carries no code number (not finite, or too far below to be one)
// gives "Err".
std::string ErrorCodeToString(double value);
// A reading in fixed-point with `decimals` decimals and at most 7
// significant digits (more integer digits: exponent form, "1.234568E7");
// a code as ErrorCodeToString.
std::string FloatToString(int decimals, double value);
// A voltage with 3 decimals below 10 V, 2 from 10 V up.
std::string VoltageToString(double value);
// By device type: voltages as VoltageToString; ohmic values, humidity and
// periods without decimals; impedance status as an empty text; every other
// type with 1 decimal. Pass a device type as TMeasurementType: a plain int
// selects the decimals form above.
std::string FloatToString(TMeasurementType type, double value);
// The report programs' forms. By type only monoblock voltage (2 decimals),
// ambient temperature, string voltage, string current, post temperature
// (1 decimal) and ohmic value (none); any other type raises EAssertionFailed.
std::string FloatToStringLocalised(int decimals, double value);
std::string FloatToStringLocalised(TMeasurementType type, double value);

// ---- Temperatures; the unit is "c" or "f" in any case ----

// A code is returned unchanged; an unknown unit gives NaN.
double ConvertTemperature(std::string_view unit, double value);
// A difference: Fahrenheit scales without the offset.
double ConvertDifferentialTemperature(std::string_view unit, double value);
// "°C", "°F", else "?".
std::string TemperatureUnitToString(std::string_view unit);
// "Celsius", "Fahrenheit", else "?".
std::string TemperatureUnitToDescription(std::string_view unit);

// ---- Device types ----

// 1 for the readings, 2 for variations, medians and periods, -1 otherwise.
int DeviceTypeToDisplayGroup(int type);
// 1 volts, 2 temperature, 3 ohmic, 4 amperes, 5 humidity, 6 seconds, 0 none.
int DeviceTypeToUnit(int type);
// "V", the temperature unit's symbol, "A", "uOhm", "RH", "%", "s"; empty
// for impedance status and for types without a unit.
std::string UnitTypeToSymbol(int type, std::string_view temperatureUnit);
// "String 2 Monoblock 5 voltage", "String 2 temperature"; only for device
// types 1 to 5 and 7, any other raises EAssertionFailed.
std::string MeasTypeToDescription(int type, int stringNumber, int monoblockNumber);
// "MB Voltage", "Ambient Temp", ...; a type without a name raises
// EAssertionFailed "Unknown TMeasurementType:<type>".
std::string MeasTypeToMeasName(int type);
// The inverse for the six names the client offers (exact case); any other
// name raises EAssertionFailed.
TMeasurementType MeasNameToMeasType(std::string_view name);

// ---- R3302 values ----

// R3302IsValidMeasurement, R3302StringToInt, R3302StringToFloat and
// R3302StringToDouble: model/inputs/uR3302Readings.h.

// An R3302 string state in the R3300 numbering: R3302 5 is ssAll, 124
// offline, 125 ready, 126 and 127 discharge and charge; unknown states are
// ssUnknown.
TStringState R3302ToR3300StringState(int state);
// "Idle", "Float", "Charge", "Discharge", "All", else "Unknown".
std::string R3302StringStateToString(int state);
// The inverse for "Idle" to "Discharge" (exact case); anything else is
// ssUnknown.
TStringState StringStateToStringEnum(std::string_view text);
// An R3300 string state as the client names it: also "Offline", "Ready";
// else "Unknown".
std::string StringEnumToStringState(int state);

// The R3302 channel that carries the error code of a device type, and the
// R3302 measurement type reported on an error channel; -1 when none.
int GetR3302ErrorChannel(int type);
int GetR3302MeasurementTypeForR3302ErrorChannel(int channel);
// The short name of an R3302 measurement type, "Unknown" for others.
std::string DescribeR3302MeasurementType(int r3302MeasurementType);

// ---- Time ----

TDateTime UnixToDelphiTimestamp(std::int64_t seconds);
// A duration in seconds as a date-time: whole days and a time of day.
TDateTime SecondsToTime(std::int64_t seconds);
// A UTC date-time in the machine's local time, by the zone's offset now.
TDateTime ConvertToLocalDatetime(TDateTime utc);

// ---- Captions ----

// Every "&" doubled, so that a caption shows it rather than a mnemonic.
std::string RawStringToCaption(std::string_view text);

} // namespace model
