/*
 * Answers what a measurement type is called, how it behaves and how its value reads as text.
 * Constant tables indexed by type number are built at compile time from the registration rows, and
 * the accessors look up an entry there. The one thing that changes at run time is ShownAs, which
 * redirects a display type to another, for instance Celsius to Fahrenheit; units, symbols and
 * value texts follow it. Invalid values become empty text or an error text, depending on the
 * function called.
 */
#include "model/inputs/uMeasurementTypes.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <utility>

namespace model {

namespace {

// ---- The tables. Their texts are what the user reads. ----

constexpr std::array<TDisplayProperties, MeasurementDisplayCount> Displays = {{
    {mdVoltage, "Voltage", "Volts", "V", 1},
    {mdMBVoltage, "Voltage", "Volts", "V", 2},
    {mdCurrent, "Current", "Amps", "A", 1},
    {mdImpedance, "Ohmic Value", "Ohms", "uOhms", 0},
    {mdTemperatureC, "Temperature", "Celsius", "°C", 1},
    {mdTemperatureF, "Temperature", "Fahrenheit", "°F", 1},
    {mdPercent, "Percentage", "Percent", "%", 0},
    {mdPercentDecimal, "Percentage", "Percent", "%", 1},
    {mdMilliVolts, "Voltage", "Millivolts", "mV", 0},
    {mdOhmicRise, "Ohmic Rise", "Rise", "%", 0},
    {mdSeconds, "", "", "", 0},
    {mdFuse, "State", "", "", 0},
    {mdEnum, "#", "#", "#", 0},
    {mdSwitch, "State", "", "", 0},
}};

// Shown from 1 upward; lower values, fractions such as 0.5 included, read as open.
constexpr std::string_view SwitchClosedText = "Closed";
constexpr std::string_view SwitchOpenText = "Open";
constexpr std::string_view FuseNormalText = "Normal";
constexpr std::string_view FuseFailureText = "Failure";
// FormatMeasurementValue appends the controller's code: -1000005 gives "Err5", plain -1000000 just
// "Err".
constexpr std::string_view ErrorText = "Err";

// One registered measurement type, in the order of its columns. An empty
// headless name is the name itself; R3302MeasurementType 0: no counterpart.
struct TRegisteredType {
    // Doubles as the index into MeasurementTable, so it must lie between 0 and MaxMeasurementType;
    // a repeated number would overwrite the earlier row.
    int Id;
    std::string_view Name;
    std::string_view NameShort;
    std::string_view NameHeadless;
    // The display type at startup; lookups pass it through ShownAs, so what is shown may differ.
    TMeasurementDisplay Display;
    int DeviceLevel;
    bool IsGraphable;
    // Makes the Fahrenheit conversion leave out the offset of 32, since the value is a difference.
    bool IsVariation;
    // Independent of DoesTrend: type 5 has the trend flag but not the event flag.
    bool DoesEvent;
    bool DoesTrend;
    // A nonzero number also requires Id to be at most MaxR3302ConvertibleType, or the conversion
    // table does not compile.
    int R3302MeasurementType;
};

// Gaps in the numbering are allowed: 6 has no row, so its table entry keeps the default values.
constexpr TRegisteredType RegisteredTypes[] = {
    {1, "Block Voltage", "Block V", "Voltage", mdMBVoltage, 3, true, false, true, true, 1},
    {2, "Ambient Temperature", "Ambient", "Ambient", mdTemperatureC, 2, true, false, true, true, 22},
    {3, "String Voltage", "String V", "Voltage", mdVoltage, 2, true, false, true, true, 7},
    {4, "String Current", "String I", "Current", mdCurrent, 2, true, false, true, true, 4},
    {5, "Ohmic Value", "Block Ohmic", "Ohmic", mdImpedance, 3, true, false, false, true, 5},
    {7, "Block Temperature", "Block Temp", "Temperature", mdTemperatureC, 3, true, false, true, true, 3},
    {8, "Impedance Status", "IMPS", "Ohmic", mdImpedance, 3, true, false, false, false, 0},
    {9, "Block Ripple Voltage", "Block Rpl", "Ripple", mdMilliVolts, 3, true, false, true, true, 2},
    {10, "Humidity", "RH", {}, mdPercent, 2, true, false, true, true, 24},
    {11, "String Ripple Current", "String Rpl", "Ripple Current", mdCurrent, 2, true, false, true, true, 26},
    {12, "Ohmic Baseline", "Baseline", "Baseline", mdImpedance, 3, false, false, false, true, 9},
    {13, "Ohmic Rise", "Rise", {}, mdOhmicRise, 3, false, false, false, true, 28},
    {20, "Block Voltage Variation", "Block V Var", "Voltage Variation", mdVoltage, 2, true, true, true, true, 17},
    {21, "Block Ohmic Variation", "Block Ohmic Var", "Ohmic Variation", mdImpedance, 2, true, true, true, true, 41},
    {22, "Block Temp Variation", "Block Temp Var", "Block Temperature Variation", mdTemperatureC, 2, true, true, true, true, 20},
    {23, "Ambient Temperature Variation", "Ambient Var", "Ambient Variation", mdTemperatureC, 2, true, true, true, true, 23},
    {24, "Median Ambient Temp", "Ambient Median", {}, mdTemperatureC, 2, true, false, true, true, 34},
    {25, "Median Block Temp", "Med Block Temp", "Median Temp", mdTemperatureC, 2, true, false, true, true, 35},
    {26, "Ambient-Block Diff Temp", "Amb-Blk Temp", "Ambient-Block Diff", mdTemperatureC, 2, true, true, true, true, 36},
    {51, "Discharge Period", "Dchg T", {}, mdSeconds, 2, false, false, false, false, 21},
    {52, "Charge Period", "Chg T", {}, mdSeconds, 2, false, false, false, false, 44},
    {60, "Cell Balancing", "Cell Balancing", {}, mdEnum, 4, false, false, false, false, 63},
    {61, "Sum Voltage", "Sum Voltage", {}, mdMBVoltage, 4, false, false, false, false, 64},
    {62, "Rack Mode", "Rack Mode", {}, mdEnum, 2, true, false, false, false, 65},
    {63, "State of Charge", "SOC", {}, mdPercentDecimal, 2, true, false, true, true, 66},
    {64, "State of Health", "SOH", {}, mdPercentDecimal, 2, true, false, true, true, 67},
    {65, "Diode Temperature", "Diode Temperature", {}, mdTemperatureC, 2, false, false, true, true, 68},
    {66, "MCCB", "MCCB", {}, mdSwitch, 2, true, false, true, true, 77},
    {67, "Fuse", "Fuse", {}, mdFuse, 2, true, false, true, true, 78},
    {68, "Module Voltage", "Module Voltage", {}, mdVoltage, 4, true, false, true, true, 140},
    {69, "String Voltage Sense Diff", "V Diff", {}, mdVoltage, 2, true, true, false, false, 141},
    {70, "Module Voltage Sense Diff", "MB Diff", {}, mdVoltage, 4, true, true, false, false, 142},
    {71, "Module Voltage Variation", "Module Voltage Variation", {}, mdVoltage, 4, false, true, false, false, 160},
    {72, "Module Temp Variation", "Module Temp Variation", {}, mdTemperatureC, 4, false, true, false, false, 161},
    {73, "Module Sum Voltage", "Module Sum Voltage", {}, mdVoltage, 4, false, false, true, true, 162},
    {80, "Voltage", "Voltage", {}, mdVoltage, 1, false, false, false, false, 0},
    {81, "Current", "Current", {}, mdCurrent, 1, false, false, false, false, 0},
    {82, "State Of Charge", "State Of Charge", {}, mdPercentDecimal, 1, false, false, false, false, 0},
    {83, "State Of Health", "State Of Health", {}, mdPercentDecimal, 1, false, false, false, false, 0},
    {84, "Max Voltage", "Max Voltage", {}, mdMBVoltage, 1, false, false, false, false, 0},
    {85, "Min Voltage", "Min Voltage", {}, mdMBVoltage, 1, false, false, false, false, 0},
    {86, "Max Temperature", "Max Temperature", {}, mdTemperatureC, 1, false, false, false, false, 0},
    {87, "Min Temperature", "Min Temperature", {}, mdTemperatureC, 1, false, false, false, false, 0},
    {90, "Max Cell Voltage 1", "Max Cell V 1", {}, mdMBVoltage, 2, false, false, false, false, 79},
    {91, "Max Cell Voltage 1 Location", "Max Cell V 1 Loc", {}, mdMBVoltage, 2, false, false, false, false, 80},
    {92, "Max Cell Voltage 2", "Max Cell V 2", {}, mdMBVoltage, 2, false, false, false, false, 81},
    {93, "Max Cell Voltage 2 Location", "Max Cell V 2 Loc", {}, mdMBVoltage, 2, false, false, false, false, 82},
    {94, "Min Cell Voltage 1", "Min Cell V 1", {}, mdMBVoltage, 2, false, false, false, false, 83},
    {95, "Min Cell Voltage 1 Location", "Min Cell V 1 Loc", {}, mdMBVoltage, 2, false, false, false, false, 84},
    {96, "Min Cell Voltage 2", "Min Cell V 2", {}, mdMBVoltage, 2, false, false, false, false, 85},
    {97, "Min Cell Voltage 2 Location", "Min Cell V 2 Loc", {}, mdMBVoltage, 2, false, false, false, false, 86},
    {98, "Max Cell Temperature 1", "Max Cell Temp 1", {}, mdTemperatureC, 2, false, false, false, false, 87},
    {99, "Max Cell Temperature 1 Location", "Max Cell Temp 1 Loc", {}, mdTemperatureC, 2, false, false, false, false, 88},
    {100, "Max Cell Temperature 2", "Max Cell Temp 2", {}, mdTemperatureC, 2, false, false, false, false, 89},
    {101, "Max Cell Temperature 2 Location", "Max Cell Temp 2 Loc", {}, mdTemperatureC, 2, false, false, false, false, 90},
    {102, "Min Cell Temperature 1", "Min Cell Temp 1", {}, mdTemperatureC, 2, false, false, false, false, 91},
    {103, "Min Cell Temperature 1 Location", "Min Cell Temp 1 Loc", {}, mdTemperatureC, 2, false, false, false, false, 92},
    {104, "Min Cell Temperture 2", "Min Cell Temp 2", {}, mdTemperatureC, 2, false, false, false, false, 93},
    {105, "Min Cell Temperature 2 Location", "Min Cell Temp 2 Loc", {}, mdTemperatureC, 2, false, false, false, false, 94},
};

// R3300 types without measurement properties of their own that still have
// an R3302 counterpart: {R3300, R3302}.
constexpr std::pair<int, int> ExtraR3302Conversions[] = {{50, 6}};

// ---- Built from the tables. ----

constexpr auto MeasurementTable = [] {
    std::array<TMeasurementProperties, MaxMeasurementType + 1> table{};
    for (const TRegisteredType &row : RegisteredTypes) {
        // An Id beyond the table makes at() throw during constant evaluation, which stops the
        // build instead of failing at run time.
        TMeasurementProperties &entry = table.at(static_cast<std::size_t>(row.Id));
        entry.Id = row.Id;
        entry.Name = row.Name;
        entry.NameShort = row.NameShort;
        // Row 10 has no headless name and gets "Humidity"; row 1 keeps its own "Voltage".
        entry.NameHeadless = row.NameHeadless.empty() ? row.Name : row.NameHeadless;
        entry.Display = row.Display;
        entry.IsGraphable = row.IsGraphable;
        entry.IsVariation = row.IsVariation;
        entry.DeviceLevel = row.DeviceLevel;
        entry.DoesEvent = row.DoesEvent;
        entry.DoesTrend = row.DoesTrend;
    }
    return table;
}();

struct TR3302Conversion {
    // Tells a real counterpart from an empty slot; without it, the reverse search for 0 would
    // match the empty slots.
    bool Enabled = false;
    int R3302MeasurementType = 0;
};

// Indexed by the R3300 type. Rows whose counterpart is 0 are skipped and stay disabled.
constexpr auto R3302Conversions = [] {
    std::array<TR3302Conversion, MaxR3302ConvertibleType + 1> table{};
    for (const TRegisteredType &row : RegisteredTypes)
        if (row.R3302MeasurementType != 0)
            table.at(static_cast<std::size_t>(row.Id)) = {true, row.R3302MeasurementType};
    // Runs after the rows, so an extra pair would replace a row's entry for the same type.
    for (const auto &[r3300, r3302] : ExtraR3302Conversions)
        table.at(static_cast<std::size_t>(r3300)) = {true, r3302};
    return table;
}();

// GetDisplayProperties indexes Displays by enum value, so each row must stand at the position of
// its own Id. ShownAs is indexed the same way and must keep that order too, but this check does
// not read it.
static_assert([] {
    for (int display = 0; display < MeasurementDisplayCount; ++display)
        if (Displays[static_cast<std::size_t>(display)].Id != display)
            return false;
    return true;
}());

// What each display type of the table is shown as now. Types that share a
// display type always change together, so this is all the state the display
// switch needs. Each display type starts as itself.
std::array<std::atomic<TMeasurementDisplay>, MeasurementDisplayCount> ShownAs = {{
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
}};

const TMeasurementProperties &Entry(int measurementType)
{
    // Static because a reference to it is returned and has to outlive the call.
    static constexpr TMeasurementProperties Unregistered{};
    if (!ValueInRange(measurementType, 0, MaxMeasurementType))
        return Unregistered;
    return MeasurementTable[static_cast<std::size_t>(measurementType)];
}

TMeasurementDisplay DisplayOf(int measurementType)
{
    // The table's fixed display type picks the slot, and the slot holds what is shown now: type 2
    // picks mdTemperatureC and yields mdTemperatureF after a switch to Fahrenheit.
    return ShownAs[static_cast<std::size_t>(Entry(measurementType).Display)].load();
}

const TDisplayProperties &DisplayPropertiesOf(int measurementType)
{
    return GetDisplayProperties(DisplayOf(measurementType));
}

// ---- Numbers as text. ----

// As many significant digits as a double reliably holds.
constexpr int FullPrecision = 15;
// The plain number form keeps what a single holds; a value with more integer
// digits is written in exponent form.
constexpr int NumberPrecision = 7;

// A number pattern of "0" (a digit always shown), "#" (a digit shown when
// it counts), "," (thousands separators) and one "." ("#,##0.00").
TFixedLayout ParseNumberPattern(std::string_view format)
{
    // Only builds the exception; the throw stays at the point where the unsupported character is
    // met.
    const auto refuse = [&] { return EConvertError("'" + std::string(format) + "' is not a supported number format"); };
    const auto point = format.find('.');
    // Starts at 0 so that only zeros in the pattern force integer digits: "#,##0.00" asks for one
    // integer digit, separators and exactly two decimals.
    TFixedLayout layout{.MinIntegerDigits = 0};
    for (char c : format.substr(0, point)) {
        if (c == '0')
            ++layout.MinIntegerDigits;
        else if (c == ',')
            layout.Thousands = true;
        else if (c != '#')
            throw refuse();
    }
    // A second point or a comma after the first point ends up here and is refused. "0.0#" asks for
    // at least one and at most two decimals.
    if (point != std::string_view::npos)
        for (char c : format.substr(point + 1)) {
            if (c == '0')
                ++layout.MinDecimals;
            else if (c != '#')
                throw refuse();
            ++layout.MaxDecimals;
        }
    return layout;
}

// The number form: the caller's pattern, or fixed-point with the display
// type's decimals rounded to NumberPrecision digits.
std::string DecodeValue(double value, int decimals, bool thousands, std::string_view format)
{
    // Infinities and NaN have no digits to round, so they leave before either number form.
    if (!std::isfinite(value))
        return KroFloatToStr(value);
    if (!format.empty()) {
        // A pattern takes over completely: the decimals and thousands arguments are then ignored.
        const TFixedLayout layout = ParseNumberPattern(format);
        return FixedText(RoundDecimal(value, FullPrecision, layout.MaxDecimals), layout);
    }
    const TDecimal decimal = RoundDecimal(value, NumberPrecision, decimals);
    // Tested on the rounded number, so a value that rounding carries to eight integer digits also
    // takes the exponent form. 1234567 stays plain, 12345678 does not.
    if (decimal.Exponent > NumberPrecision)
        return ExponentText(decimal);
    return FixedText(decimal, {.Thousands = thousands, .MinDecimals = decimals, .MaxDecimals = decimals});
}

// The offset of 32 cancels out between two temperatures, so a difference of 5 °C is 9 °F.
double CelsiusToFahrenheitDifference(double value)
{
    return value * 1.8;
}

// 25 °C gives 25 * 1.8 + 32 = 77 °F.
double CelsiusToFahrenheit(double value)
{
    return CelsiusToFahrenheitDifference(value) + 32;
}

// Takes Celsius and converts before rounding, so the decimals apply to the Fahrenheit number: 25
// reads "77.0" without a pattern.
std::string DecodeFarnheit(double value, std::string_view format)
{
    return DecodeValue(CelsiusToFahrenheit(value), GetDisplayProperties(mdTemperatureF).Decimals, false, format);
}

// Takes a Celsius difference: 5 reads "9.0", where DecodeFarnheit would give "41.0".
std::string DecodeFarnheitVariation(double value, std::string_view format)
{
    return DecodeValue(CelsiusToFahrenheitDifference(value), GetDisplayProperties(mdTemperatureF).Decimals, false,
                       format);
}

// Block voltages: millivolts below 10 V, centivolts above.
std::string DecodeVoltageValue(double value)
{
    if (!std::isfinite(value))
        return KroFloatToStr(value);
    // Chosen before rounding, so 9.9996 keeps three decimals and reads "10.000", while 12.3456
    // reads "12.35". Negative values get three decimals as well.
    const int decimals = value >= 10 ? 2 : 3;
    return FixedText(RoundDecimal(value, FullPrecision, decimals),
                     {.Thousands = true, .MinDecimals = decimals, .MaxDecimals = decimals});
}

std::string DecodeSwitchValue(double value)
{
    return std::string(value >= 1 ? SwitchClosedText : SwitchOpenText);
}

// Here 1 is the good state: 1 reads "Normal" and 0 reads "Failure".
std::string DecodeFuseValue(double value)
{
    return std::string(value >= 1 ? FuseNormalText : FuseFailureText);
}

// A valid value by its display type; Fahrenheit has no form of its own here.
std::string DecodeByDisplay(TMeasurementDisplay display, std::string_view format, double value)
{
    switch (display) {
    case mdMBVoltage:
        return DecodeVoltageValue(value);
    case mdSwitch:
        return DecodeSwitchValue(value);
    case mdFuse:
        return DecodeFuseValue(value);
    default:
        // The only branch that honours the pattern. Fahrenheit lands here too and is printed as
        // passed in, without conversion.
        return DecodeValue(value, GetDisplayProperties(display).Decimals, true, format);
    }
}

} // namespace

// Throws std::out_of_range for a number outside the table. The reference points to constant data
// and stays valid.
const TDisplayProperties &GetDisplayProperties(TMeasurementDisplay display)
{
    return Displays.at(static_cast<std::size_t>(display));
}

TMeasurementProperties GetMeasurementProperties(int measurementType)
{
    // A copy, because the table is constant and holds the startup display type, which is replaced
    // here by the current one.
    TMeasurementProperties properties = Entry(measurementType);
    properties.Display = DisplayOf(measurementType);
    return properties;
}

// An unregistered type reads the default entry instead of failing; the accessors below share this
// through Entry.
std::string GetName(int measurementType)
{
    return std::string(Entry(measurementType).Name);
}

std::string GetShortName(int measurementType)
{
    return std::string(Entry(measurementType).NameShort);
}

std::string GetHeadlessName(int measurementType)
{
    return std::string(Entry(measurementType).NameHeadless);
}

int GetDeviceLevel(int measurementType)
{
    return Entry(measurementType).DeviceLevel;
}

bool IsGraphable(int measurementType)
{
    return Entry(measurementType).IsGraphable;
}

bool IsVariation(int measurementType)
{
    return Entry(measurementType).IsVariation;
}

bool DoesEventDownload(int measurementType)
{
    return Entry(measurementType).DoesEvent;
}

bool DoesTrendDownload(int measurementType)
{
    return Entry(measurementType).DoesTrend;
}

// Follows the display switch: type 2 gives "Celsius" at startup and "Fahrenheit" after the change.
std::string GetMeasurementUnit(int measurementType)
{
    return std::string(DisplayPropertiesOf(measurementType).NameUnit);
}

std::string GetMeasurementSymbol(int measurementType)
{
    return std::string(DisplayPropertiesOf(measurementType).Symbol);
}

std::string GetMeasurementTypeAndSymbol(int measurementType)
{
    // One lookup feeds both parts, so name and symbol belong to the same display type even if a
    // switch happens meanwhile. Type 3 gives "Voltage(V)".
    const TDisplayProperties &display = DisplayPropertiesOf(measurementType);
    return std::string(display.Name) + "(" + std::string(display.Symbol) + ")";
}

// Type 11 gives "Ripple Current(A)", with no blank before the bracket.
std::string GetHeadlessMeasurementNameAndSymbol(int measurementType)
{
    return GetHeadlessName(measurementType) + "(" + GetMeasurementSymbol(measurementType) + ")";
}

// For type 1, number 5 gives "Block Voltage #5 (V)"; number 0 means no number and gives "Block
// Voltage (V)".
std::string GetMeasurementNameAndSymbol(int measurementType, int number)
{
    std::string text = GetName(measurementType);
    if (number != 0)
        text += " #" + IntToStr(number);
    return text + " (" + GetMeasurementSymbol(measurementType) + ")";
}

// Returns 0 when there is no counterpart, as for type 8 or a number outside the table. Type 50
// gives 6 through the extra pair.
int ConvertR3300ToR3302MeasurementType(int measurementType)
{
    if (!ValueInRange(measurementType, 0, MaxR3302ConvertibleType))
        return 0;
    return R3302Conversions[static_cast<std::size_t>(measurementType)].R3302MeasurementType;
}

// Searches the forward table by its values: 22 gives 2. Returns -1, not 0, when nothing matches.
int ConvertR3302ToR3300MeasurementType(int r3302MeasurementType)
{
    int found = -1;
    for (int type = 0; type <= MaxR3302ConvertibleType; ++type) {
        const TR3302Conversion &conversion = R3302Conversions[static_cast<std::size_t>(type)];
        // The search runs on after a match, so if two R3300 types shared a counterpart, the higher
        // number would win.
        if (conversion.Enabled && conversion.R3302MeasurementType == r3302MeasurementType)
            found = type;
    }
    return found;
}

// Redirects every slot now shown as from, not only the slot of that name. After Celsius to
// Fahrenheit both temperature slots show Fahrenheit, and the way back moves both to Celsius.
void ChangeDisplayType(TMeasurementDisplay from, TMeasurementDisplay to)
{
    for (std::atomic<TMeasurementDisplay> &shown : ShownAs) {
        // Set afresh for each slot, because a failed exchange overwrites it with the value found
        // there.
        TMeasurementDisplay expected = from;
        // Compare and store are one atomic step, so a slot that another thread has just changed to
        // something else is left alone. The slots are switched one by one, not all at once.
        shown.compare_exchange_strong(expected, to);
    }
}

// -1000005 gives "5"; -1000000 and anything above it give "-". The measurement type plays no part.
std::string GetErrorCode(int, double value)
{
    return value < NoMeasurementValue ? IntToStr(MeasurementErrorCode(value)) : "-";
}

double ConvertValue(int measurementType, double value)
{
    // Invalid values pass through untouched, since scaling them would destroy the no-value mark
    // and the error code they carry.
    if (!MeasurementIsValid(value) || DisplayOf(measurementType) != mdTemperatureF)
        return value;
    return IsVariation(measurementType) ? CelsiusToFahrenheitDifference(value) : CelsiusToFahrenheit(value);
}

// The asVariation flag matters only in Fahrenheit, where type 2 with 20 reads "68.0" as a
// temperature and "36.0" as a variation. In Celsius both read "20.0".
std::string DecodeMeasurementValue(int measurementType, bool asVariation, std::string_view format, double value)
{
    if (!MeasurementIsValid(value))
        return {};
    // Read once, so that the Fahrenheit test and the formatting below agree even if the display is
    // switched meanwhile.
    const TMeasurementDisplay display = DisplayOf(measurementType);
    if (display == mdTemperatureF)
        return asVariation || IsVariation(measurementType) ? DecodeFarnheitVariation(value, format)
                                                           : DecodeFarnheit(value, format);
    return DecodeByDisplay(display, format, value);
}

// Differs from DecodeMeasurementValue in two ways: an invalid value yields an error text instead
// of an empty one, and a value shown as Fahrenheit is not converted.
std::string FormatMeasurementValue(int measurementType, std::string_view format, double value)
{
    if (!MeasurementIsValid(value)) {
        std::string text(ErrorText);
        // The bare mark carries no code, so nothing is appended to it.
        if (value != NoMeasurementValue)
            text += IntToStr(MeasurementErrorCode(value));
        return text;
    }
    return DecodeByDisplay(DisplayOf(measurementType), format, value);
}

// Uses the display type's own decimals, as no pattern is passed: type 3 with 12.5 reads "12.5 V".
// An invalid value adds no digits, which leaves the blank and the symbol.
std::string DecodeMeasurementValueWithSymbol(int measurementType, double value)
{
    return DecodeMeasurementValue(measurementType, false, {}, value) + " " + GetMeasurementSymbol(measurementType);
}

} // namespace model
