/*
 * Turns raw R3300 register values into special codes or engineering units. The value and limit
 * conversions reduce a number to its 16-bit register word and then choose by measurement kind;
 * what matches no code comes back as it was passed, not as the word. ScaleMeasurement lets codes
 * through unchanged, so it can follow either conversion.
 */
#include "model/rules/uR3300MeasCodeConv.h"

#include "KroShare/uKroExceptions.h"
#include "model/inputs/uMeasurementBasics.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace model {

namespace {

struct TWordCode {
    std::uint16_t Word;
    double Code;
};

constexpr TWordCode MBVoltageCodes[] = {
    {0x0000, -1000403}, {0x0001, -1000402}, {0xFFFA, -1000407}, {0xFFFB, -1000406},
    {0xFFFC, -1000405}, {0xFFFD, -1000404}, {0xFFFE, -1000401}, {0xFFFF, -1000400},
};

constexpr TWordCode TemperatureCodes[] = {{0xFFFF, -1000200}};

constexpr TWordCode PostTempCodes[] = {
    {0xFC10, -1000608}, {0xFC11, -1000607}, {0xFC12, -1000606}, {0xFC13, -1000605},
    {0xFC14, -1000602}, {0xFC15, -1000601}, {0xFC16, -1000604}, {0xFC17, -1000603},
};

// 0xFFFC is a reading.
constexpr TWordCode ImpedanceCodes[] = {
    {0xFFF1, -1000514}, {0xFFF2, -1000513}, {0xFFF3, -1000512}, {0xFFF4, -1000511}, {0xFFF5, -1000510},
    {0xFFF6, -1000509}, {0xFFF7, -1000508}, {0xFFF8, -1000507}, {0xFFF9, -1000506}, {0xFFFA, -1000505},
    {0xFFFB, -1000501}, {0xFFFD, -1000504}, {0xFFFE, -1000503}, {0xFFFF, -1000500},
};

constexpr double StringVoltageNoReading = -1000100;
constexpr double TemperatureNoReading = -1000200;
constexpr double CurrentNoReading = -1000300;

// The register word a value came from: the low 16 bits of the value
// truncated (so -1 is 0xFFFF); none for a value that is no number.
std::optional<std::uint16_t> RegisterWord(double value)
{
    // Infinity is refused along with NaN, since fmod would make it NaN and converting that to an
    // integer is undefined.
    if (!std::isfinite(value))
        return std::nullopt;
    // fmod keeps the sign, so a negative remainder is shifted up: -1 becomes 65535, while 65537
    // becomes 1.
    double word = std::fmod(std::trunc(value), 65536.0);
    if (word < 0)
        word += 65536.0;
    return static_cast<std::uint16_t>(word);
}

template <std::size_t N>
double Lookup(const TWordCode (&codes)[N], std::uint16_t word, double value)
{
    for (const TWordCode &code : codes)
        if (code.Word == word)
            return code.Code;
    return value;
}

bool IsCurrentKind(int kind)
{
    return kind == MT_Current || kind == MT_StringCurrent;
}

} // namespace

double R3300ValueToMeasCode(int kind, double value)
{
    // NaN has to be caught here, because RegisterWord gives no word for it and the value would
    // come back as NaN.
    if (IsCurrentKind(kind))
        return std::isnan(value) ? CurrentNoReading : value;
    const std::optional<std::uint16_t> word = RegisterWord(value);
    if (!word)
        return value;
    switch (kind) {
    case MT_Voltage:
        return Lookup(MBVoltageCodes, *word, value);
    case MT_Temperature:
    case MT_StringTemperature:
        return Lookup(TemperatureCodes, *word, value);
    case MT_StringVoltage:
        // The sixteen words from 0xFFF0 up share one code, so 0xFFEF (65519) is the highest word
        // that passes as a reading.
        return *word >= 0xFFF0 ? StringVoltageNoReading : value;
    case MT_MBPostTemp:
        return Lookup(PostTempCodes, *word, value);
    case MT_Impedance:
        return Lookup(ImpedanceCodes, *word, value);
    default:
        return value;
    }
}

double R3300LimitToMeasCode(int kind, double value)
{
    // Tested before the word is taken, so a current limit throws even when it is NaN.
    if (IsCurrentKind(kind))
        throw EAssertionFailed("This method does not support current limits because you need to know string state");
    const std::optional<std::uint16_t> word = RegisterWord(value);
    if (!word)
        return value;
    switch (kind) {
    case MT_Voltage:
        return *word == 0 ? NoMeasurementValue : value;
    case MT_Temperature:
    case MT_StringTemperature:
        // In a limit 255 is the marker; as a measured value 255 passes and scales to 25.5 degrees.
        return *word == 255 ? TemperatureNoReading : value;
    case MT_StringVoltage:
        return *word == 0 || *word == 0xFFFF ? StringVoltageNoReading : value;
    default:
        return value;
    }
}

double ScaleMeasurement(int kind, double value)
{
    // Scaling a code would make it look like a reading: -1000400 / 1000 is -1000.4.
    if (value <= NoMeasurementValue)
        return value;
    switch (kind) {
    case MT_Voltage:
        return value / 1000;
    case MT_Temperature:
    case MT_StringTemperature:
    case MT_MBPostTemp:
        return value / 10;
    case MT_StringVoltage:
        return value / 25;
    case ScalePostTempOffset:
        return value - 20;
    case ScalePostTempSample:
        return (value - 200) / 10;
    default:
        return value;
    }
}

} // namespace model
