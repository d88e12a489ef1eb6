/*
 * Pins down the functions that turn measurement values, codes, types, units and times into text or
 * into one another. Readings share one number range with special codes, which lie at -1000000 and
 * below, so most conversions have to tell the two apart before they format or calculate. Most
 * tests run a table of inputs and expected results and stream the input into the failure message.
 * The local time test also fixes the zone and the clock, because its result depends on both.
 */
#include "KroShare/uKroExceptions.h"
#include "model/rules/uMeasurementCodeConv.h"
#include "testing/uFakeClock.h"
#include "testing/uScopedZone.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

using namespace kroshare;
using namespace model;

namespace {

// NaN is unequal even to itself, so code that uses it as an expected value has to test with
// std::isnan.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();


} // namespace

TEST(MeasurementCodeConv, ValidityTestsAtTheirBoundaries)
{
    // The bound itself is already invalid; a value just above it counts as a measurement.
    EXPECT_FALSE(IsMeasValid(-1000000));
    EXPECT_TRUE(IsMeasValid(-999999.9));
    EXPECT_TRUE(IsMeasSpecialCode(-1000403));
    EXPECT_FALSE(IsMeasSpecialCode(0));

    // Only the post-temperature family and below fail.
    EXPECT_TRUE(IsPostTemperatureValid(-1000403));
    EXPECT_TRUE(IsPostTemperatureValid(-1000599));
    EXPECT_FALSE(IsPostTemperatureValid(-1000600));
    EXPECT_FALSE(IsPostTemperatureValid(-1000608));

    // Temperatures have an upper bound as well: 64000 is the first value refused.
    EXPECT_TRUE(IsTemperatureValid(63999.9));
    EXPECT_FALSE(IsTemperatureValid(64000));
    EXPECT_FALSE(IsTemperatureValid(-1000200));

    EXPECT_TRUE(IsImpedanceNotMeasuredCode(-1000508));
    EXPECT_FALSE(IsImpedanceNotMeasuredCode(-1000507));
    EXPECT_TRUE(IsImpedanceInProgressCode(-1000507));
    // The test accepts a narrow band around -1000500 and not one exact number: 0.05 to either side
    // passes, 0.2 away fails.
    EXPECT_TRUE(IsImpedanceNull(-1000500.05));
    EXPECT_TRUE(IsImpedanceNull(-1000499.95));
    EXPECT_FALSE(IsImpedanceNull(-1000500.2));
    EXPECT_FALSE(IsImpedanceNull(-1000501));

    // Only the zero date counts as unset; half a day later on the same day 0 is valid.
    EXPECT_FALSE(IsDateValid(TDateTime(0)));
    EXPECT_TRUE(IsDateValid(TDateTime(0.5)));
}

TEST(MeasurementCodeConv, CodeTexts)
{
    // Codes without a text of their own give Err and their distance below -1000000, with the
    // fraction cut off: -1000403.7 gives 403. For -5000000000 the distance is 4999000000, which
    // does not fit in 32 bits. NaN, infinity and -1e30 give Err with no number.
    const struct {
        double Value;
        const char *Text;
    } cases[] = {
        {-1000000, "-"},       {-1000100, "-"},         {-1000504, "-"},       {-1000608, "-"},
        {-1000102, "U/R"},     {-1000402, "U/R"},       {-1000602, "U/R"},     {-1000101, "O/R"},
        {-1000501, "O/R"},     {-1000601, "O/R"},       {-1000508, "--"},      {-1000507, "Err507"},
        {-1000403.7, "Err403"}, {-1000609, "Err609"},   {-1002345, "Err2345"}, {-5000000000.0, "Err4999000000"},
        {NaN, "Err"},          {-Inf, "Err"},           {-1e30, "Err"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ErrorCodeToString(c.Value), c.Text) << c.Value;
}

TEST(MeasurementCodeConv, ValuesAsTextByDeviceType)
{
    // The type is a plain int so that the table can also hold 99, which falls back to one decimal.
    // Monoblock voltages get two decimals from 10 upwards and three below, hence 12.35 but 2.346.
    // A negative value that rounds to zero loses its sign, as -0.04 shows.
    const struct {
        int Type;
        double Value;
        const char *Text;
    } cases[] = {
        {mtStrVoltage, 52.34, "52.3"},
        {mtMBVoltage, 12.3456, "12.35"},
        {mtMBVoltage, 2.3456, "2.346"},
        {mtMBVoltage, 10, "10.00"},
        {mtMBVoltage, 9.9996, "10.000"}, // the decimals follow the value, not its rounding
        {mtMBVoltageRipple, 0.0123, "0.012"},
        {mtMBVoltageVariation, -0.0456, "-0.046"},
        {mtStrAmbientT, 23.45, "23.5"}, // half away from zero on the decimal text
        {mtMBAmbientT, 20, "20.0"},
        {mtPostTempVariation, 1.25, "1.3"},
        {mtMedianBlockTemp, -0.04, "0.0"},
        {mtAmbientToBlockTemp, 1.26, "1.3"},
        {mtStrCurrent, -12.34, "-12.3"},
        {mtStrCurrentRipple, 0.05, "0.1"},
        {mtMBImpedance, 1234.5, "1235"},
        {mtMBOhmicBaseline, 99.4, "99"},
        {mtMBOhmicVariation, -3.5, "-4"},
        {mtStrHumidity, 45.5, "46"},
        {mtDischargePeriod, 3600, "3600"},
        {mtChargePeriod, 59.9, "60"},
        {mtMBImpedanceStatus, 5, ""},
        {99, 1.26, "1.3"},
        {mtStrCurrent, 1234567.8, "1234568.0"},      // seven significant digits
        {mtMBImpedance, 123456789, "1.234568E8"},    // more integer digits than that
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToString(static_cast<TMeasurementType>(c.Type), c.Value), c.Text)
            << "type " << c.Type << " value " << c.Value;

    // A code takes precedence over the format of the type, so all of these give the same text.
    // Type 8, the impedance status, is left out here because it stays empty even for a code, as
    // checked below.
    for (int type : {0, 1, 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 20, 21, 22, 26, 50, 51, 52, 99})
        EXPECT_EQ(FloatToString(static_cast<TMeasurementType>(type), -1000401), "O/R") << type;
    EXPECT_EQ(FloatToString(mtMBImpedanceStatus, -1000401), "");
}

TEST(MeasurementCodeConv, ValuesAsTextByDecimals)
{
    // An int as first argument selects the overload that takes the number of decimals, which is
    // why the tests by type cast to TMeasurementType. The double nearest to 1.005 lies slightly
    // below it, so rounding the binary value would give 1.00; the expected 1.01 needs rounding on
    // the decimal text.
    EXPECT_EQ(FloatToString(2, 1.005), "1.01");
    EXPECT_EQ(FloatToString(0, 0.5), "1");
    EXPECT_EQ(FloatToString(0, -0.4), "0");
    EXPECT_EQ(FloatToString(3, 0.00001), "0.000");
    // The carry runs through to a new leading digit and the number of decimals stays at one.
    EXPECT_EQ(FloatToString(1, 999.96), "1000.0");
    EXPECT_EQ(FloatToString(2, -1000000), "-");
    EXPECT_EQ(VoltageToString(-1000403), "Err403");
    EXPECT_EQ(FloatToStringLocalised(2, 1.005), "1.01");
    EXPECT_EQ(FloatToStringLocalised(1, -1000508), "--");
}

TEST(MeasurementCodeConv, ReportProgramsKnowFewerTypes)
{
    EXPECT_EQ(FloatToStringLocalised(mtMBVoltage, 12.3456), "12.35");
    // FloatToString gives 2.346 for the same type and value; here the voltage keeps two decimals
    // below 10 too.
    EXPECT_EQ(FloatToStringLocalised(mtMBVoltage, 2.3456), "2.35");
    EXPECT_EQ(FloatToStringLocalised(mtStrAmbientT, 23.44), "23.4");
    EXPECT_EQ(FloatToStringLocalised(mtStrVoltage, 52.34), "52.3");
    EXPECT_EQ(FloatToStringLocalised(mtStrCurrent, -1.25), "-1.3");
    EXPECT_EQ(FloatToStringLocalised(mtMBPostTemp, 30), "30.0");
    EXPECT_EQ(FloatToStringLocalised(mtMBImpedance, 1234.5), "1235");
    EXPECT_EQ(FloatToStringLocalised(mtMBVoltage, -1000402), "U/R");
    // Ambient temperature, ripple and charge period have a format in FloatToString but raise an
    // exception here, so the two functions are not interchangeable.
    for (TMeasurementType type : {mtNone, mtMBAmbientT, mtMBVoltageRipple, mtChargePeriod})
        EXPECT_EQ(ErrorOf([&] { FloatToStringLocalised(type, 1); }), "EAssertionFailed: Unknown TMeasurementType");
}

TEST(MeasurementCodeConv, Temperatures)
{
    // A difference is only scaled by 9 / 5, without the 32: 20 gives 68 as a temperature and 36 as
    // a difference. Codes come back unchanged even for the unknown unit k, while a real value with
    // an unknown unit gives NaN. The unit must match as a whole, in either case, so cf is unknown.
    const struct {
        const char *Unit;
        double Value;
        double Converted;
        double Difference;
    } cases[] = {
        {"c", 20, 20, 20},
        {"C", -5, -5, -5},
        {"f", 20, 68, 36},
        {"F", -40, -40, -72},
        {"f", -1000200, -1000200, -1000200},
        {"k", -1000200, -1000200, -1000200},
        {"k", 20, NaN, NaN},
        {"", 20, NaN, NaN},
        {"cf", 20, NaN, NaN},
    };
    for (const auto &c : cases) {
        const double converted = ConvertTemperature(c.Unit, c.Value);
        const double difference = ConvertDifferentialTemperature(c.Unit, c.Value);
        // An equality check against NaN would fail even when the function returns it.
        if (std::isnan(c.Converted)) {
            EXPECT_TRUE(std::isnan(converted)) << c.Unit;
            EXPECT_TRUE(std::isnan(difference)) << c.Unit;
        } else {
            EXPECT_DOUBLE_EQ(converted, c.Converted) << c.Unit << " " << c.Value;
            EXPECT_DOUBLE_EQ(difference, c.Difference) << c.Unit << " " << c.Value;
        }
    }

    // Unknown units give a question mark here and no exception.
    EXPECT_EQ(TemperatureUnitToString("c"), "°C");
    EXPECT_EQ(TemperatureUnitToString("F"), "°F");
    EXPECT_EQ(TemperatureUnitToString("x"), "?");
    EXPECT_EQ(TemperatureUnitToDescription("C"), "Celsius");
    EXPECT_EQ(TemperatureUnitToDescription("f"), "Fahrenheit");
    EXPECT_EQ(TemperatureUnitToDescription(""), "?");
}

TEST(MeasurementCodeConv, DeviceTypeGroupsUnitsAndSymbols)
{
    // The rows sit on both sides of the edges where types begin and end, such as 13 and 14, 19 and
    // 20, 52 and 53, 62 and 63, or 67 and 68. Types without a group give -1, and 0 means no unit.
    // Type 13 has unit 0 yet the symbol %, so the symbol cannot be derived from the unit alone.
    const struct {
        int Type;
        int Group;
        int Unit;
        const char *Symbol; // with Fahrenheit as the temperature unit
    } cases[] = {
        {0, -1, 0, ""},   {1, 1, 1, "V"},    {2, 1, 2, "°F"},  {3, 1, 1, "V"},    {4, 1, 4, "A"},
        {5, 1, 3, "uOhm"}, {6, 1, 2, "°F"},  {7, 1, 2, "°F"},  {8, 1, 0, ""},     {9, 1, 1, "V"},
        {10, 1, 5, "RH"}, {11, 1, 4, "A"},   {12, 1, 3, "uOhm"}, {13, 1, 0, "%"}, {14, -1, 0, ""},
        {19, -1, 0, ""},  {20, 2, 1, "V"},   {21, 2, 3, "uOhm"}, {22, 2, 2, "°F"}, {26, 2, 2, "°F"},
        {27, -1, 0, ""},  {49, -1, 0, ""},   {50, 2, 2, "°F"},  {51, 2, 6, "s"},   {52, 2, 6, "s"},
        {53, -1, 0, ""},  {62, -1, 0, ""},   {63, 1, 0, ""},    {67, 1, 0, ""},    {68, -1, 0, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DeviceTypeToDisplayGroup(c.Type), c.Group) << c.Type;
        EXPECT_EQ(DeviceTypeToUnit(c.Type), c.Unit) << c.Type;
        EXPECT_EQ(UnitTypeToSymbol(c.Type, "f"), c.Symbol) << c.Type;
    }
    EXPECT_EQ(UnitTypeToSymbol(mtMBPostTemp, "c"), "°C");
}

TEST(MeasurementCodeConv, DescriptionsAndNames)
{
    // The string number comes before the monoblock number; types that belong to a whole string
    // ignore the latter, as the 5 in the next two cases shows.
    EXPECT_EQ(MeasTypeToDescription(mtMBVoltage, 2, 5), "String 2 Monoblock 5 voltage");
    EXPECT_EQ(MeasTypeToDescription(mtStrAmbientT, 2, 5), "String 2 temperature");
    EXPECT_EQ(MeasTypeToDescription(mtStrVoltage, 2, 5), "String 2 voltage");
    EXPECT_EQ(MeasTypeToDescription(mtStrCurrent, 12, 0), "String 12 current");
    EXPECT_EQ(MeasTypeToDescription(mtMBImpedance, 1, 24), "String 1 Monoblock 24 impedance");
    EXPECT_EQ(MeasTypeToDescription(mtMBPostTemp, 2, 5), "String 2 Monoblock 5 post temperature");
    EXPECT_EQ(ErrorOf([] { MeasTypeToDescription(mtMBAmbientT, 1, 1); }), "EAssertionFailed: Unknown TMeasurementType");

    EXPECT_EQ(MeasTypeToMeasName(mtMBAmbientT), "Ambient Temperature");
    EXPECT_EQ(MeasTypeToMeasName(mtAmbientToBlockTemp), "Ambient-Block Temp");
    EXPECT_EQ(MeasTypeToMeasName(mtChargePeriod), "Charge Period");
    // This message ends with the type's number, unlike the one from MeasTypeToDescription.
    EXPECT_EQ(ErrorOf([] { MeasTypeToMeasName(mtMBImpedanceStatus); }), "EAssertionFailed: Unknown TMeasurementType:8");
    EXPECT_EQ(ErrorOf([] { MeasTypeToMeasName(63); }), "EAssertionFailed: Unknown TMeasurementType:63");

    // The names a client offers read back as their types.
    for (TMeasurementType type : {mtStrVoltage, mtStrCurrent, mtStrAmbientT, mtMBVoltage, mtMBImpedance, mtMBPostTemp})
        EXPECT_EQ(MeasNameToMeasType(MeasTypeToMeasName(type)), type) << type;
    // A text that matches no known name raises an exception; no default type is returned.
    EXPECT_EQ(ErrorOf([] { MeasNameToMeasType("string voltage"); }), "EAssertionFailed: Unknown TMeasurementType name");
    EXPECT_EQ(ErrorOf([] { MeasNameToMeasType("Humidity"); }), "EAssertionFailed: Unknown TMeasurementType name");
}

TEST(MeasurementCodeConv, TimestampsAndDurations)
{
    // Day 0 of a TDateTime is 30 December 1899, and 25569 days lie between it and 1 January 1970.
    EXPECT_EQ(UnixToDelphiTimestamp(0).Value, 25569);
    EXPECT_EQ(UnixToDelphiTimestamp(1704067200), EncodeDate(2024, 1, 1));
    EXPECT_DOUBLE_EQ(UnixToDelphiTimestamp(1704110400).Value, EncodeDateTime(2024, 1, 1, 12, 0, 0, 0).Value);

    // 90061 = 86400 + 3600 + 60 + 1, which is one day and 01:01:01. Read as a date, the one day
    // becomes 31 December 1899, hence day 31.
    const TDateTimeParts parts = DecodeDateTime(SecondsToTime(90061));
    EXPECT_EQ(parts.Day, 31); // one day past the epoch
    EXPECT_EQ(parts.Hour, 1);
    EXPECT_EQ(parts.Minute, 1);
    EXPECT_EQ(parts.Second, 1);
    EXPECT_NEAR(SecondsToTime(90061).Value, 1 + 3661.0 / 86400, 1e-12);
    EXPECT_EQ(SecondsToTime(0).Value, 0);
    // One second short of a day must stay below 1, so the whole part counts full days only.
    EXPECT_LT(SecondsToTime(86399).Value, 1);
    EXPECT_EQ(SecondsToTime(86400 * 3).Value, 3);
}

// The zone's offset of the present moment applies, whatever the value's date.
TEST(MeasurementCodeConv, UtcToLocalByTheOffsetInForceNow)
{
    TScopedZone zone("Europe/Berlin");
    const TDateTime winterNoon = EncodeDateTime(2024, 1, 15, 12, 0, 0, 0);
    const TDateTime summerNoon = EncodeDateTime(2024, 7, 15, 12, 0, 0, 0);

    // With the clock in July, Berlin is two hours ahead of UTC, and the January value gets the
    // same two hours.
    TFakeClock clock(SystemFromUTCDateTime(summerNoon));
    // The tolerance of 1e-9 days is under a tenth of a millisecond and only absorbs rounding of
    // the day fraction.
    EXPECT_NEAR(ConvertToLocalDatetime(summerNoon).Value, summerNoon.Value + 2.0 / 24, 1e-9);
    EXPECT_NEAR(ConvertToLocalDatetime(winterNoon).Value, winterNoon.Value + 2.0 / 24, 1e-9);

    // Moving the clock to January changes the result for the same July value to one hour.
    clock.Set(SystemFromUTCDateTime(winterNoon));
    EXPECT_NEAR(ConvertToLocalDatetime(summerNoon).Value, summerNoon.Value + 1.0 / 24, 1e-9);
}

TEST(MeasurementCodeConv, CaptionsShowAmpersands)
{
    // Each ampersand is doubled on its own, so an existing pair becomes four. Converting a text
    // twice would therefore double them again.
    EXPECT_EQ(RawStringToCaption("R&D && Co&"), "R&&D &&&& Co&&");
    EXPECT_EQ(RawStringToCaption("Site 1"), "Site 1");
    EXPECT_EQ(RawStringToCaption(""), "");
}
