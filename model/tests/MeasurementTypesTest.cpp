/*
 * Pins the measurement type registry: names, units, symbols, flags, conversions between the two
 * numberings, and the text made from a value. Two tables hold the expected display types and
 * measurement types, and the tests walk the registry against them, including numbers that are not
 * registered. The value tests then go through the decoder and the formatter, which agree on valid
 * values in Celsius but part ways on error values and in Fahrenheit. The switch to Fahrenheit is
 * global state, so the tests that need it share a fixture that sets and resets it.
 */
#include "KroShare/uKroExceptions.h"
#include "model/inputs/uMeasurementTypes.h"
#include "testing/uTestSupport.h"

#include <algorithm>
#include <clocale>
#include <map>
#include <string>

#include <gtest/gtest.h>

using namespace kroshare;
using namespace model;

namespace {

// One display type as the registry must answer it. Several measurement types share a display type,
// so its unit and symbol are checked here once and looked up through it for the types.
struct TExpectedDisplay {
    TMeasurementDisplay Id;
    const char *Name;
    const char *NameUnit;
    const char *Symbol;
    // Decimals of the plain number form. Types shown as mdMBVoltage don't follow it: 2.1534 comes
    // out as 2.153 although the row says 2.
    int Decimals;
};

const TExpectedDisplay ExpectedDisplays[] = {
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
};

// Flags: graphable, variation, event, trend; "Y" set, "-" not. An empty
// headless name means the name itself; R3302 0 means no counterpart.
struct TExpectedType {
    int Type;
    const char *Name;
    const char *NameShort;
    const char *NameHeadless;
    TMeasurementDisplay Display;
    // Nonzero for the registered types; 0 is the answer for an unregistered number.
    int DeviceLevel;
    const char *Flags;
    int R3302;
};

// A type number may appear once, and a nonzero R3302 number may appear once, or the way back from
// R3302 would be ambiguous. The texts are compared literally, so a spelling here has to equal the
// registry's, letter for letter.
const TExpectedType ExpectedTypes[] = {
    {1, "Block Voltage", "Block V", "Voltage", mdMBVoltage, 3, "Y-YY", 1},
    {2, "Ambient Temperature", "Ambient", "Ambient", mdTemperatureC, 2, "Y-YY", 22},
    {3, "String Voltage", "String V", "Voltage", mdVoltage, 2, "Y-YY", 7},
    {4, "String Current", "String I", "Current", mdCurrent, 2, "Y-YY", 4},
    {5, "Ohmic Value", "Block Ohmic", "Ohmic", mdImpedance, 3, "Y--Y", 5},
    {7, "Block Temperature", "Block Temp", "Temperature", mdTemperatureC, 3, "Y-YY", 3},
    {8, "Impedance Status", "IMPS", "Ohmic", mdImpedance, 3, "Y---", 0},
    {9, "Block Ripple Voltage", "Block Rpl", "Ripple", mdMilliVolts, 3, "Y-YY", 2},
    {10, "Humidity", "RH", "", mdPercent, 2, "Y-YY", 24},
    {11, "String Ripple Current", "String Rpl", "Ripple Current", mdCurrent, 2, "Y-YY", 26},
    {12, "Ohmic Baseline", "Baseline", "Baseline", mdImpedance, 3, "---Y", 9},
    {13, "Ohmic Rise", "Rise", "", mdOhmicRise, 3, "---Y", 28},
    {20, "Block Voltage Variation", "Block V Var", "Voltage Variation", mdVoltage, 2, "YYYY", 17},
    {21, "Block Ohmic Variation", "Block Ohmic Var", "Ohmic Variation", mdImpedance, 2, "YYYY", 41},
    {22, "Block Temp Variation", "Block Temp Var", "Block Temperature Variation", mdTemperatureC, 2, "YYYY", 20},
    {23, "Ambient Temperature Variation", "Ambient Var", "Ambient Variation", mdTemperatureC, 2, "YYYY", 23},
    {24, "Median Ambient Temp", "Ambient Median", "", mdTemperatureC, 2, "Y-YY", 34},
    {25, "Median Block Temp", "Med Block Temp", "Median Temp", mdTemperatureC, 2, "Y-YY", 35},
    {26, "Ambient-Block Diff Temp", "Amb-Blk Temp", "Ambient-Block Diff", mdTemperatureC, 2, "YYYY", 36},
    {51, "Discharge Period", "Dchg T", "", mdSeconds, 2, "----", 21},
    {52, "Charge Period", "Chg T", "", mdSeconds, 2, "----", 44},
    {60, "Cell Balancing", "Cell Balancing", "", mdEnum, 4, "----", 63},
    {61, "Sum Voltage", "Sum Voltage", "", mdMBVoltage, 4, "----", 64},
    {62, "Rack Mode", "Rack Mode", "", mdEnum, 2, "Y---", 65},
    {63, "State of Charge", "SOC", "", mdPercentDecimal, 2, "Y-YY", 66},
    {64, "State of Health", "SOH", "", mdPercentDecimal, 2, "Y-YY", 67},
    {65, "Diode Temperature", "Diode Temperature", "", mdTemperatureC, 2, "--YY", 68},
    {66, "MCCB", "MCCB", "", mdSwitch, 2, "Y-YY", 77},
    {67, "Fuse", "Fuse", "", mdFuse, 2, "Y-YY", 78},
    {68, "Module Voltage", "Module Voltage", "", mdVoltage, 4, "Y-YY", 140},
    {69, "String Voltage Sense Diff", "V Diff", "", mdVoltage, 2, "YY--", 141},
    {70, "Module Voltage Sense Diff", "MB Diff", "", mdVoltage, 4, "YY--", 142},
    {71, "Module Voltage Variation", "Module Voltage Variation", "", mdVoltage, 4, "-Y--", 160},
    {72, "Module Temp Variation", "Module Temp Variation", "", mdTemperatureC, 4, "-Y--", 161},
    {73, "Module Sum Voltage", "Module Sum Voltage", "", mdVoltage, 4, "--YY", 162},
    {80, "Voltage", "Voltage", "", mdVoltage, 1, "----", 0},
    {81, "Current", "Current", "", mdCurrent, 1, "----", 0},
    {82, "State Of Charge", "State Of Charge", "", mdPercentDecimal, 1, "----", 0},
    {83, "State Of Health", "State Of Health", "", mdPercentDecimal, 1, "----", 0},
    {84, "Max Voltage", "Max Voltage", "", mdMBVoltage, 1, "----", 0},
    {85, "Min Voltage", "Min Voltage", "", mdMBVoltage, 1, "----", 0},
    {86, "Max Temperature", "Max Temperature", "", mdTemperatureC, 1, "----", 0},
    {87, "Min Temperature", "Min Temperature", "", mdTemperatureC, 1, "----", 0},
    {90, "Max Cell Voltage 1", "Max Cell V 1", "", mdMBVoltage, 2, "----", 79},
    {91, "Max Cell Voltage 1 Location", "Max Cell V 1 Loc", "", mdMBVoltage, 2, "----", 80},
    {92, "Max Cell Voltage 2", "Max Cell V 2", "", mdMBVoltage, 2, "----", 81},
    {93, "Max Cell Voltage 2 Location", "Max Cell V 2 Loc", "", mdMBVoltage, 2, "----", 82},
    {94, "Min Cell Voltage 1", "Min Cell V 1", "", mdMBVoltage, 2, "----", 83},
    {95, "Min Cell Voltage 1 Location", "Min Cell V 1 Loc", "", mdMBVoltage, 2, "----", 84},
    {96, "Min Cell Voltage 2", "Min Cell V 2", "", mdMBVoltage, 2, "----", 85},
    {97, "Min Cell Voltage 2 Location", "Min Cell V 2 Loc", "", mdMBVoltage, 2, "----", 86},
    {98, "Max Cell Temperature 1", "Max Cell Temp 1", "", mdTemperatureC, 2, "----", 87},
    {99, "Max Cell Temperature 1 Location", "Max Cell Temp 1 Loc", "", mdTemperatureC, 2, "----", 88},
    {100, "Max Cell Temperature 2", "Max Cell Temp 2", "", mdTemperatureC, 2, "----", 89},
    {101, "Max Cell Temperature 2 Location", "Max Cell Temp 2 Loc", "", mdTemperatureC, 2, "----", 90},
    {102, "Min Cell Temperature 1", "Min Cell Temp 1", "", mdTemperatureC, 2, "----", 91},
    {103, "Min Cell Temperature 1 Location", "Min Cell Temp 1 Loc", "", mdTemperatureC, 2, "----", 92},
    {104, "Min Cell Temperture 2", "Min Cell Temp 2", "", mdTemperatureC, 2, "----", 93},
    {105, "Min Cell Temperature 2 Location", "Min Cell Temp 2 Loc", "", mdTemperatureC, 2, "----", 94},
};

// Index 0 is graphable, 1 variation, 2 event and 3 trend. For "Y-YY" index 1 gives false and the
// others true. The string must have four characters, as no length is checked.
bool Flag(const TExpectedType &row, int index)
{
    return row.Flags[index] == 'Y';
}

// The display switch is process-wide: each test that throws it puts it back.
class FahrenheitDisplay : public ::testing::Test {
protected:
    // Sends the types shown in Celsius to the Fahrenheit display type. From here on the
    // properties, symbols and conversions of those types answer differently for the whole process.
    void SetUp() override { ChangeDisplayType(mdTemperatureC, mdTemperatureF); }
    // The same call with the arguments swapped. The test framework runs it even when an assertion
    // in the test body failed, so the tests that follow still find Celsius.
    void TearDown() override { ChangeDisplayType(mdTemperatureF, mdTemperatureC); }
};

// One value and the text expected for it. An empty Format asks for the display type's own form.
// AsVariation reaches the decoder alone, since the formatter has no such parameter.
struct TFormCase {
    int Type;
    bool AsVariation;
    const char *Format;
    double Value;
    const char *Expected;
};

} // namespace

TEST(MeasurementTypes, DisplayTypesMatchTheirTable)
{
    // Stops the test when a display type was added without a row here; the loop below visits the
    // rows and would not notice the missing one.
    ASSERT_EQ(std::size(ExpectedDisplays), static_cast<std::size_t>(MeasurementDisplayCount));
    for (const TExpectedDisplay &expected : ExpectedDisplays) {
        SCOPED_TRACE(expected.Id);
        // Looked up by Id rather than by row position, so the order of the table is free. The Id
        // in the answer is checked too, to catch a lookup that lands on a neighbour.
        const TDisplayProperties &display = GetDisplayProperties(expected.Id);
        EXPECT_EQ(display.Id, expected.Id);
        EXPECT_EQ(display.Name, expected.Name);
        EXPECT_EQ(display.NameUnit, expected.NameUnit);
        EXPECT_EQ(display.Symbol, expected.Symbol);
        EXPECT_EQ(display.Decimals, expected.Decimals);
    }
}

// Every number 0 to 255 (and beyond) is either one of the registered types,
// entry by entry, or answers as an unregistered type.
TEST(MeasurementTypes, EveryTypeMatchesItsTableRowOrIsUnregistered)
{
    std::map<int, const TExpectedType *> registered;
    // A type number listed twice would overwrite its earlier row and leave the map smaller than
    // the table, which the size check below reports.
    for (const TExpectedType &row : ExpectedTypes)
        registered[row.Type] = &row;
    ASSERT_EQ(registered.size(), 59u);

    // Starts below zero and ends beyond 255, so that numbers outside a byte must also get an
    // answer instead of an error.
    for (int type = -2; type <= 300; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        const TMeasurementProperties properties = GetMeasurementProperties(type);
        const auto found = registered.find(type);
        if (found == registered.end()) {
            EXPECT_EQ(GetName(type), "");
            EXPECT_EQ(GetShortName(type), "");
            EXPECT_EQ(GetHeadlessName(type), "");
            // An unregistered number falls back to the plain voltage display, which is why it has
            // a unit and a symbol but no name.
            EXPECT_EQ(properties.Display, mdVoltage);
            EXPECT_EQ(GetMeasurementUnit(type), "Volts");
            EXPECT_EQ(GetMeasurementSymbol(type), "V");
            EXPECT_EQ(GetDeviceLevel(type), 0);
            // The four flags are joined with "or", so a single one being set fails the line.
            EXPECT_FALSE(IsGraphable(type) || IsVariation(type) || DoesEventDownload(type) || DoesTrendDownload(type));
            // 50 has no properties of its own but converts.
            EXPECT_EQ(ConvertR3300ToR3302MeasurementType(type), type == 50 ? 6 : 0);
            continue;
        }
        const TExpectedType &row = *found->second;
        EXPECT_EQ(properties.Id, type);
        EXPECT_EQ(GetName(type), row.Name);
        EXPECT_EQ(GetShortName(type), row.NameShort);
        // Tests the first character of the expected text. Type 1 has its own headless name,
        // "Voltage"; type 10 has an empty one here and must answer "Humidity".
        EXPECT_EQ(GetHeadlessName(type), *row.NameHeadless ? row.NameHeadless : row.Name);
        EXPECT_EQ(properties.Display, row.Display);
        // Compares with the registry's own display entry, whose texts the display test has pinned,
        // so the unit isn't repeated in the type table.
        EXPECT_EQ(GetMeasurementUnit(type), GetDisplayProperties(row.Display).NameUnit);
        EXPECT_EQ(GetMeasurementSymbol(type), GetDisplayProperties(row.Display).Symbol);
        EXPECT_EQ(GetDeviceLevel(type), row.DeviceLevel);
        EXPECT_EQ(IsGraphable(type), Flag(row, 0));
        EXPECT_EQ(IsVariation(type), Flag(row, 1));
        EXPECT_EQ(DoesEventDownload(type), Flag(row, 2));
        EXPECT_EQ(DoesTrendDownload(type), Flag(row, 3));
        EXPECT_EQ(ConvertR3300ToR3302MeasurementType(type), row.R3302);
        // Both directions are checked from one row. Type 1 converts to 1 and back to 1; type 8 has
        // no counterpart, so the lookup is made with 0 and must give -1.
        EXPECT_EQ(ConvertR3302ToR3300MeasurementType(row.R3302), row.R3302 != 0 ? type : -1);
    }
}

// No two R3300 types share an R3302 type, so every conversion comes back to
// its own type; 8 and 80 to 87 have no counterpart. The numbers without
// properties are those listed here; every other one has a name of each kind.
TEST(MeasurementTypes, RegisteredNumbersAndConversionsFollowTheRules)
{
    for (int type = 0; type <= 128; ++type) {
        // Zero is skipped because it means "no counterpart" and can't lead back. If two types gave
        // the same R3302 number, the way back could name one of them and the other would fail
        // here.
        if (const int r3302 = ConvertR3300ToR3302MeasurementType(type); r3302 != 0) {
            EXPECT_EQ(ConvertR3302ToR3300MeasurementType(r3302), type) << type << " shares " << r3302;
        }
    }
    for (int type : {8, 80, 81, 82, 83, 84, 85, 86, 87})
        EXPECT_EQ(ConvertR3300ToR3302MeasurementType(type), 0) << type;

    // Ranges with both ends included. They cover 1 + 1 + 6 + 24 + 7 + 6 + 2 + 150 = 197 of the 256
    // numbers, which leaves the 59 registered ones. 50 is among them although it converts, since
    // it has no properties.
    const std::pair<int, int> unregistered[] = {{0, 0},   {6, 6},   {14, 19}, {27, 50},
                                                {53, 59}, {74, 79}, {88, 89}, {106, 255}};
    const auto isUnregistered = [&](int type) {
        return std::ranges::any_of(unregistered, [&](const auto &range) {
            return type >= range.first && type <= range.second;
        });
    };
    int registered = 0;
    for (int type = 0; type <= 255; ++type) {
        SCOPED_TRACE(type);
        const bool named = !GetName(type).empty();
        // Compared as equal truth values, so it fails both for a gap that has a name and for a
        // registered number without one. The next lines tie the other names and the device level
        // to the same answer.
        EXPECT_EQ(named, !isUnregistered(type));
        EXPECT_EQ(!GetShortName(type).empty(), named);
        EXPECT_EQ(!GetHeadlessName(type).empty(), named);
        EXPECT_EQ(GetDeviceLevel(type) != 0, named);
        // A true value adds 1.
        registered += named;
    }
    EXPECT_EQ(registered, 59);
}

TEST(MeasurementTypes, ConversionsBetweenTheNumberingsGoBothWays)
{
    // The pair 50 and 6 is tested by hand because 50 has no row in the type table.
    EXPECT_EQ(ConvertR3300ToR3302MeasurementType(50), 6);
    EXPECT_EQ(ConvertR3302ToR3300MeasurementType(6), 50);
    EXPECT_EQ(ConvertR3302ToR3300MeasurementType(41), 21);
    // No R3300 type converts to these.
    for (int r3302 : {8, 0, -1, 1000})
        EXPECT_EQ(ConvertR3302ToR3300MeasurementType(r3302), -1) << r3302;
    // Beyond the conversion table.
    for (int type : {-1, 129, 255, 256})
        EXPECT_EQ(ConvertR3300ToR3302MeasurementType(type), 0) << type;
}

TEST(MeasurementTypes, NamesWithSymbols)
{
    // This text starts with the name of the display type, not of the measurement: type 3 is
    // "String Voltage" but gives "Voltage(V)". An unregistered number such as 300 gets the voltage
    // fallback.
    EXPECT_EQ(GetMeasurementTypeAndSymbol(3), "Voltage(V)");
    EXPECT_EQ(GetMeasurementTypeAndSymbol(5), "Ohmic Value(uOhms)");
    EXPECT_EQ(GetMeasurementTypeAndSymbol(7), "Temperature(°C)");
    EXPECT_EQ(GetMeasurementTypeAndSymbol(300), "Voltage(V)");
    // Here the headless name leads, or the full name where there is none, as for type 94. There is
    // no space before the symbol.
    EXPECT_EQ(GetHeadlessMeasurementNameAndSymbol(1), "Voltage(V)");
    EXPECT_EQ(GetHeadlessMeasurementNameAndSymbol(94), "Min Cell Voltage 1(V)");
    EXPECT_EQ(GetHeadlessMeasurementNameAndSymbol(22), "Block Temperature Variation(°C)");
    // The second argument is a number put after the name. Zero leaves it out, and a negative one
    // is written as it is. This form has a space before the symbol.
    EXPECT_EQ(GetMeasurementNameAndSymbol(1, 4), "Block Voltage #4 (V)");
    EXPECT_EQ(GetMeasurementNameAndSymbol(1, 0), "Block Voltage (V)");
    EXPECT_EQ(GetMeasurementNameAndSymbol(10, -2), "Humidity #-2 (%)");
    // The value is decoded first, then a space and the symbol follow. 250.4 has no decimals in the
    // ohmic form and becomes 250.
    EXPECT_EQ(DecodeMeasurementValueWithSymbol(1, 2.1534), "2.153 V");
    EXPECT_EQ(DecodeMeasurementValueWithSymbol(7, 25), "25.0 °C");
    EXPECT_EQ(DecodeMeasurementValueWithSymbol(5, 250.4), "250 uOhms");
}

// -1000000 is no value; below it the value carries a controller error code.
TEST(MeasurementTypes, InvalidValuesShowTheirErrorCode)
{
    // The limit itself is invalid and a value slightly above it is valid, so large negative
    // readings down to there still count as measurements.
    EXPECT_TRUE(MeasurementIsValid(-999999.9));
    EXPECT_FALSE(MeasurementIsValid(NoMeasurementValue));

    // The code is the distance below -1000000: -1000005 gives 5. A fraction is dropped and not
    // rounded, so -1000005.7 gives 5 as well. Without a code the answer is "-", both for the bare
    // limit and for a valid value.
    EXPECT_EQ(GetErrorCode(1, -1000005), "5");
    EXPECT_EQ(GetErrorCode(1, -1000005.7), "5");
    EXPECT_EQ(GetErrorCode(1, NoMeasurementValue), "-");
    EXPECT_EQ(GetErrorCode(1, 2.1), "-");

    // These types cover the voltage, number, temperature, switch and fuse forms. An invalid value
    // has to be caught before the form is chosen, or a switch would show a state for it.
    for (int type : {1, 3, 7, 66, 67}) {
        SCOPED_TRACE(type);
        // The formatter spells the error out, while the decoder returns an empty text for the same
        // value. A caller that must show the code therefore needs the formatter.
        EXPECT_EQ(FormatMeasurementValue(type, "", NoMeasurementValue), "Err");
        EXPECT_EQ(FormatMeasurementValue(type, "", -1000005), "Err5");
        EXPECT_EQ(FormatMeasurementValue(type, "", -1000123), "Err123");
        EXPECT_EQ(DecodeMeasurementValue(type, false, "", NoMeasurementValue), "");
        EXPECT_EQ(DecodeMeasurementValue(type, false, "", -1000005), "");
        // The decoded text is empty, so the separating space comes first.
        EXPECT_EQ(DecodeMeasurementValueWithSymbol(type, NoMeasurementValue), " " + GetMeasurementSymbol(type));
        EXPECT_EQ(ConvertValue(type, -1000005), -1000005);
    }
}

// Each form by its display type: voltage, number (the display type's
// decimals, thousands separators, 7 significant digits, halves rounded
// away from zero), switch, fuse, and the caller's number pattern.
TEST(MeasurementTypes, ValuesTakeTheFormOfTheirDisplayType)
{
    // In the first rows the voltage form gives 2.1534 three decimals and 13.4567 two. The choice
    // is made before rounding: 9.9996 becomes 10.000, not 10.00. This form also ignores the
    // pattern "0.0". For type 3, 1234567.8 is cut to seven digits, 1234568, and then gets its
    // decimal back as ".0". 12345678 no longer fits seven digits and turns to exponent form, as
    // does 9999999.96, which rounds up to 1E7. -0.04 rounds to zero and loses its sign.
    const TFormCase cases[] = {
        {1, false, "", 13.4567, "13.46"},
        {1, false, "", 2.1534, "2.153"},
        {1, false, "", 9.9996, "10.000"},
        {1, false, "", 12345.678, "12,345.68"},
        {1, false, "0.0", 2.1534, "2.153"},
        {3, false, "", 1234.56, "1,234.6"},
        {3, false, "", -1234.56, "-1,234.6"},
        {3, false, "", 0.15, "0.2"},
        {3, false, "", -0.04, "0.0"},
        {3, false, "", 1234567.8, "1,234,568.0"},
        {3, false, "", 12345678, "1.234568E7"},
        {3, false, "", 9999999.96, "1E7"},
        {4, false, "", 2.25, "2.3"},
        {5, false, "", 1234.5, "1,235"},
        {9, false, "", 3.5, "4"},
        {10, false, "", 45.5, "46"},
        {13, false, "", 12.4, "12"},
        {51, false, "", 3600, "3,600"},
        {60, false, "", 2, "2"},
        {63, false, "", 99.95, "100.0"},
        {66, false, "", 1, "Closed"},
        {66, false, "", 0, "Open"},
        {67, false, "", 1, "Normal"},
        {67, false, "", 0, "Failure"},
        {200, false, "", 1.25, "1.3"},
        {3, false, "0.00", 1234.567, "1234.57"},
        {3, false, "#,##0.000", 1234.5, "1,234.500"},
        {3, false, "0.##", 2.5, "2.5"},
        {3, false, "#.##", 0.5, ".5"},
        {3, false, "000", 7, "007"},
        {3, false, "0", 2.5, "3"},
        // Celsius is shown unconverted; the flag matters only for Fahrenheit.
        {7, true, "", 22.25, "22.3"},
    };
    for (const TFormCase &form : cases) {
        SCOPED_TRACE("type " + std::to_string(form.Type) + " format '" + form.Format + "' value " +
                     std::to_string(form.Value));
        EXPECT_EQ(DecodeMeasurementValue(form.Type, form.AsVariation, form.Format, form.Value), form.Expected);
        // With Celsius shown no conversion takes place, so the formatter must give the same text
        // as the decoder for these valid values.
        EXPECT_EQ(FormatMeasurementValue(form.Type, form.Format, form.Value), form.Expected);
    }
}

TEST(MeasurementTypes, AnUnsupportedNumberPatternIsRefused)
{
    // An exponent pattern is refused in the decoder, and a pattern with a separate negative
    // section in the formatter. The message quotes the pattern, so the caller can tell which one
    // it was.
    EXPECT_EQ(ErrorOf([] { DecodeMeasurementValue(3, false, "0.0E+00", 1); }),
              "EConvertError: '0.0E+00' is not a supported number format");
    EXPECT_EQ(ErrorOf([] { FormatMeasurementValue(3, "0.0;-0.0", 1); }),
              "EConvertError: '0.0;-0.0' is not a supported number format");
}

TEST(MeasurementTypes, CelsiusIsShownUntilTheSwitch)
{
    // Relies on Celsius being the state at program start and on the fixture having restored it if
    // its test ran earlier.
    EXPECT_EQ(GetMeasurementProperties(7).Display, mdTemperatureC);
    EXPECT_EQ(ConvertValue(7, 25), 25);
    EXPECT_EQ(DecodeMeasurementValue(7, false, "", 25), "25.0");
}

TEST_F(FahrenheitDisplay, TemperaturesAreConvertedAndLabelled)
{
    // A selection of the types whose table row says mdTemperatureC. The switch changes what they
    // report as their display type; voltage stays as it was.
    for (int type : {2, 7, 22, 23, 24, 25, 26, 65, 72, 86, 87, 98, 105})
        EXPECT_EQ(GetMeasurementProperties(type).Display, mdTemperatureF) << type;
    EXPECT_EQ(GetMeasurementProperties(3).Display, mdVoltage);
    EXPECT_EQ(GetMeasurementSymbol(7), "°F");
    EXPECT_EQ(GetMeasurementUnit(7), "Fahrenheit");
    EXPECT_EQ(GetMeasurementTypeAndSymbol(2), "Temperature(°F)");

    // 25 * 9 / 5 + 32 = 77 for a temperature. Type 22 is a difference between temperatures, so the
    // 32 must be left out: 2 * 9 / 5 = 3.6. A type that isn't a temperature passes through
    // unchanged.
    EXPECT_DOUBLE_EQ(ConvertValue(7, 25), 77);
    EXPECT_DOUBLE_EQ(ConvertValue(22, 2), 3.6);
    EXPECT_EQ(ConvertValue(3, 25), 25);

    // The decoder converts the Celsius value it is given; no thousands
    // separators in Fahrenheit.
    EXPECT_EQ(DecodeMeasurementValue(7, false, "", 25), "77.0");
    // Either the caller's flag or the type's own variation property is enough to leave out the
    // offset. With neither, 2 degrees would come out as 35.6.
    EXPECT_EQ(DecodeMeasurementValue(7, true, "", 2), "3.6");
    EXPECT_EQ(DecodeMeasurementValue(22, false, "", 2), "3.6");
    EXPECT_EQ(DecodeMeasurementValue(7, false, "", 1000), "1832.0");
    EXPECT_EQ(DecodeMeasurementValue(7, false, "0.00", 25), "77.00");
    EXPECT_EQ(DecodeMeasurementValueWithSymbol(7, 25), "77.0 °F");
    // The formatter takes the value as already converted.
    EXPECT_EQ(FormatMeasurementValue(7, "", 77), "77.0");
    EXPECT_EQ(FormatMeasurementValue(7, "", 2000), "2,000.0");
}

// A comma-decimal locale changes no number text.
TEST(MeasurementTypes, TextsAreIndependentOfTheLocale)
{
    // A null locale asks for the current one without changing it. The result is copied because a
    // later call may overwrite the text it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // The test needs this locale installed on the machine. The next line makes sure it really uses
    // a decimal comma, without which the test would prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    // The texts are collected while the comma locale is active and compared after the old one is
    // back, so a failed comparison can't leave the locale changed for other tests.
    const std::string number = DecodeMeasurementValue(3, false, "", 1234.56);
    const std::string voltage = DecodeMeasurementValueWithSymbol(1, 2.1534);
    const std::string pattern = FormatMeasurementValue(3, "#,##0.00", 12345.678);
    const std::string exponent = FormatMeasurementValue(3, "", 12345678);
    std::setlocale(LC_ALL, saved.c_str());

    EXPECT_EQ(number, "1,234.6");
    EXPECT_EQ(voltage, "2.153 V");
    EXPECT_EQ(pattern, "12,345.68");
    EXPECT_EQ(exponent, "1.234568E7");
}
