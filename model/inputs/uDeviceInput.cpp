/*
 * Implements the base input record and the helpers around it: choosing the limit band for a string
 * state, and building and checking connection strings. The encoders build on one another, each
 * adding pairs to the text of the shorter one, so the shared front part is identical in all three
 * forms. IsConnectionStringNewFormat parses such text back and tells the located form from the
 * shorter ones.
 */
#include "model/inputs/uDeviceInput.h"

#include "KroShare/uKroStrings.h"
#include "model/inputs/uMeasurementBasics.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace model {

KRO_ITEM_IMPLEMENTATION(TDeviceInput, TDeviceInput_RulesBase, "DeviceInput", "DeviceInputID", 21,
                        TDeviceInput_FIELDS)

bool TLimitBand::IsPresent() const
{
    // One set value out of four is enough. The exact comparison works because -1000000 has an
    // exact single-precision value.
    return Low != NoMeasurementValue || High != NoMeasurementValue || WarnLow != NoMeasurementValue ||
           WarnHigh != NoMeasurementValue;
}

TLimitBand GetLimitBand(const TDeviceInput &input, int stringState)
{
    switch (stringState) {
    case ssIdle:
        // TLimitBand is filled by position, so the getters must stay in the order low, high, warn
        // low, warn high, whatever the record's own field order.
        return {input.GetIdleLimitLow(), input.GetIdleLimitHigh(), input.GetWarnIdleLow(), input.GetWarnIdleHigh()};
    case ssFloat:
    case ssOffline:
    case ssReady:
        return {input.GetFloatLimitLow(), input.GetFloatLimitHigh(), input.GetWarnFloatLow(),
                input.GetWarnFloatHigh()};
    case ssCharge:
        return {input.GetChgLimitLow(), input.GetChgLimitHigh(), input.GetWarnChgLow(), input.GetWarnChgHigh()};
    case ssDischarge:
        return {input.GetDchgLimitLow(), input.GetDchgLimitHigh(), input.GetWarnDchgLow(), input.GetWarnDchgHigh()};
    default:
        return {NoMeasurementValue, NoMeasurementValue, NoMeasurementValue, NoMeasurementValue};
    }
}

namespace {

std::string Pair(std::string_view name, int value)
{
    return std::string(name) + "=" + std::to_string(value);
}

} // namespace

std::string EncodeConnString(int stringNumber)
{
    return Pair("Index", stringNumber);
}

std::string EncodeMBConnString(int stringNumber, int monoblockNumber)
{
    return EncodeConnString(stringNumber) + "," + Pair("MBIndex", monoblockNumber);
}

std::string EncodeMBConnStringWithLocation(int stringNumber, int monoblockNumber, int mon, int port, int pos,
                                           int chan)
{
    // For example, 2, 14, 247, 1, 3, 0 gives "Index=2,MBIndex=14,Mon=247,Port=1,Pos=3,Chan=0".
    return EncodeMBConnString(stringNumber, monoblockNumber) + "," + Pair("Mon", mon) + "," + Pair("Port", port) +
           "," + Pair("Pos", pos) + "," + Pair("Chan", chan);
}

bool IsConnectionStringNewFormat(std::string_view connectionString)
{
    static constexpr std::array<std::string_view, 5> Required = {"Index", "MBIndex", "Mon", "Port", "Chan"};
    std::array<bool, Required.size()> found{};
    while (!connectionString.empty()) {
        const std::size_t comma = connectionString.find(',');
        const std::string_view pair = connectionString.substr(0, comma);
        // After the last pair the view becomes empty, which ends the loop.
        connectionString = comma == std::string_view::npos ? std::string_view() : connectionString.substr(comma + 1);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view value = pair.substr(equals + 1);
        int number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole value must be consumed: "12a", an empty value and one too large for int are
        // skipped, as if the pair were absent.
        if (error != std::errc() || end != value.data() + value.size())
            continue;
        const auto name = std::find_if(Required.begin(), Required.end(),
                                       [&](std::string_view key) { return SameText(key, pair.substr(0, equals)); });
        // Unlisted names such as Pos are ignored, and a repeated name just sets its flag again.
        if (name != Required.end())
            found[static_cast<std::size_t>(name - Required.begin())] = true;
    }
    return std::all_of(found.begin(), found.end(), [](bool present) { return present; });
}

} // namespace model
