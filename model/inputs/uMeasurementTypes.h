#pragma once

// The measurement-type registry: what every measurement type number means
// (names, unit, level of the installation, what the controller downloads for
// it) and how its values are shown. The numbers are those of the R3300
// family; R3302 controllers number their measurements differently and are
// converted here.
//
// Thread-safe: the tables are constant; the one change at run time is
// ChangeDisplayType (a client showing temperatures in Fahrenheit), which is
// safe to make while other threads read.

#include "model/inputs/uMeasurementBasics.h"
#include "model/uModelNamespace.h"

#include <string>
#include <string_view>

namespace model {

// How the values of a measurement type are shown.
enum TMeasurementDisplay : int {
    mdVoltage,
    mdMBVoltage,
    mdCurrent,
    mdImpedance,
    mdTemperatureC,
    mdTemperatureF,
    mdPercent,
    mdPercentDecimal,
    mdMilliVolts,
    mdOhmicRise,
    mdSeconds,
    mdFuse,
    mdEnum,
    mdSwitch,
};
inline constexpr int MeasurementDisplayCount = 14;

struct TDisplayProperties {
    TMeasurementDisplay Id = mdVoltage;
    std::string_view Name;     // kind of quantity: "Voltage"
    std::string_view NameUnit; // "Volts"
    std::string_view Symbol;   // "V"
    int Decimals = 0;          // digits after the decimal point
};

// An unregistered measurement type (and any number outside 0 to
// MaxMeasurementType) has empty names, mdVoltage, level 0 and no flags.
struct TMeasurementProperties {
    int Id = 0;
    std::string_view Name;         // a device input's description: "Block Voltage"
    std::string_view NameShort;    // "Block V"
    std::string_view NameHeadless; // without the level prefix: "Voltage"
    TMeasurementDisplay Display = mdVoltage;
    bool IsGraphable = false;
    bool IsVariation = false; // values are differences, not readings
    int DeviceLevel = 0;      // 1 system, 2 string, 3 monoblock, 4 module
    bool DoesEvent = false;   // taken from charge and discharge downloads
    bool DoesTrend = false;   // offered in trend graphs
};

inline constexpr int MaxMeasurementType = 255;
// R3300 types above this have no R3302 counterpart.
inline constexpr int MaxR3302ConvertibleType = 128;

const TDisplayProperties &GetDisplayProperties(TMeasurementDisplay display);
// The entry of the type, with the display type currently in force.
TMeasurementProperties GetMeasurementProperties(int measurementType);

std::string GetName(int measurementType);
std::string GetShortName(int measurementType);
std::string GetHeadlessName(int measurementType);
int GetDeviceLevel(int measurementType);
bool IsGraphable(int measurementType);
bool IsVariation(int measurementType);
bool DoesEventDownload(int measurementType);
bool DoesTrendDownload(int measurementType);

// Unit name and symbol of the type's display type: "Volts", "V".
std::string GetMeasurementUnit(int measurementType);
std::string GetMeasurementSymbol(int measurementType);
// "Voltage(V)": the display type's name and symbol.
std::string GetMeasurementTypeAndSymbol(int measurementType);
// "Voltage(V)": the headless name and symbol.
std::string GetHeadlessMeasurementNameAndSymbol(int measurementType);
// "Block Voltage #4 (V)"; without " #<number>" when the number is 0.
std::string GetMeasurementNameAndSymbol(int measurementType, int number);

// The R3302 number of an R3300 type; 0 when it has none.
int ConvertR3300ToR3302MeasurementType(int measurementType);
// The R3300 number of an R3302 type; -1 when it has none.
int ConvertR3302ToR3300MeasurementType(int r3302MeasurementType);

// Every measurement type shown as `from` is shown as `to` from now on, in
// the whole process (mdTemperatureC to mdTemperatureF for a client set to
// Fahrenheit). Any thread, any time: each display type switches atomically,
// so a reader sees a type's old display or its new one, and text formatted
// during the switch may show some types each way.
void ChangeDisplayType(TMeasurementDisplay from, TMeasurementDisplay to);

inline bool MeasurementIsValid(double value)
{
    return IsValidMeasurement(value);
}

// The controller error code an invalid value carries, as decimal text; "-"
// for a value that carries none (-1000000 itself, or a reading).
std::string GetErrorCode(int measurementType, double value);

// A valid value as shown: temperatures are held in degrees Celsius and
// converted for types shown in Fahrenheit (a variation only scaled).
double ConvertValue(int measurementType, double value);

// Values as text, "." as decimal separator whatever the locale. By display
// type: fixed-point with the type's decimals and thousands separators, 7
// significant digits (more integer digits: "1.234568E7"); block voltages
// with 3 decimals below 10 V and 2 above; switches "Closed"/"Open"; fuses
// "Normal"/"Failure"; Fahrenheit without thousands separators. `format`,
// when not empty, is a number pattern of "#", "0", "," and "." ("#,##0.00")
// that replaces the decimals of the fixed-point forms; any other pattern
// raises EConvertError.
//
// The text of a valid value, empty for an invalid one. A Celsius value is
// converted for a type shown in Fahrenheit (scaled only when asVariation is
// set or the type is a variation type).
std::string DecodeMeasurementValue(int measurementType, bool asVariation, std::string_view format, double value);
// As DecodeMeasurementValue, but the value is taken as already converted
// (ConvertValue); an invalid value gives "Err" or "Err<code>".
std::string FormatMeasurementValue(int measurementType, std::string_view format, double value);
// "2.153 V".
std::string DecodeMeasurementValueWithSymbol(int measurementType, double value);

} // namespace model
