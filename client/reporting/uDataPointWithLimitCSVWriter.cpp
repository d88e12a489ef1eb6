/*
 * Collects CSV lines for one string after another in FData and writes them out as a single text.
 * Each AddStringData call merges the new readings into the shared point broker first, because the
 * string lines, the statistics and the block lines are all looked up there. Both writers use the
 * same statistics block and file output, and differ in the string readings and in the block table.
 * The temperature unit takes effect in the constructor, before a caption or value is formatted.
 */
#include "client/reporting/uDataPointWithLimitCSVWriter.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "client/reporting/uLithiumMeasurementTypes.h"
#include "model/inputs/uMeasurementTypes.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <fstream>
#include <sstream>

using namespace kroshare;
using namespace model;

namespace {

using namespace lithiumtypes;

constexpr int StringLevel = 2;
constexpr int MonoblockLevel = 3;
constexpr int NoState = -3;

// The string-level types the lithium writer names.
constexpr int LithiumStringTypes[] = {3, 4, 63, 64, 66, 67};

// The text in quotes, a quote inside doubled, so that a name holding a
// quote cannot end the field early and shift every column after it.
std::string Quoted(const std::string &text)
{
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

// Fields are joined as they come, so the caller must have quoted them. An empty string gives an
// empty unquoted field, which still holds its column's place.
std::string Joined(const std::vector<std::string> &fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        line += fields[i];
    }
    return line;
}

std::string Value(int type, double value, bool asVariation = false)
{
    return DecodeMeasurementValue(type, asVariation, {}, value);
}

// "Block Voltage (V)": the registry's symbol, so that the caption follows
// a switch to Fahrenheit.
std::string Caption(const TSupportedMeasurementType &type, const std::string &suffix = {})
{
    return type.GetDescription() + suffix + " (" + GetMeasurementSymbol(type.GetDeviceType()) + ")";
}

// Empty items are dropped and an item that is no number becomes channel 0: "1,,3" gives 1 and 3,
// "1,x" gives 1 and 0. An empty text gives no channels, so its type gets no string-level line.
std::vector<int> Channels(const std::string &text)
{
    std::vector<int> channels;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ','))
        if (!item.empty())
            channels.push_back(StrToIntDef(item, 0));
    return channels;
}

// A comma-text caption: quoted when it holds a blank, or anything that
// would break the line (a comma, a quote, a line break).
std::string CommaTextField(const std::string &caption)
{
    // Unlike Quoted, this leaves simple captions bare: "Module" stays as it is, while "Module
    // Voltage (V)" is quoted for its blanks.
    return caption.find_first_of(" ,\"\r\n") == std::string::npos ? caption : Quoted(caption);
}

} // namespace

TSupportedLimits GetSupportedLimits(const TSupportedMeasurementType &type, int stringState)
{
    // The values are placed by position, so each list must keep the member order of
    // TSupportedLimits: low limit, high limit, low warning, high warning. A swapped pair would
    // compile and show the wrong columns.
    switch (stringState) {
    case 1:
        return {type.GetHasIdleLowLimit(), type.GetHasIdleHighLimit(), type.GetHasIdleLowWarning(),
                type.GetHasIdleHighWarning()};
    case 2:
        return {type.GetHasFloatLowLimit(), type.GetHasFloatHighLimit(), type.GetHasFloatLowWarning(),
                type.GetHasFloatHighWarning()};
    case 3:
        return {type.GetHasChargeLowLimit(), type.GetHasChargeHighLimit(), type.GetHasChargeLowWarning(),
                type.GetHasChargeHighWarning()};
    case 4:
        return {type.GetHasDischargeLowLimit(), type.GetHasDischargeHighLimit(), type.GetHasDischargeLowWarning(),
                type.GetHasDischargeHighWarning()};
    default:
        return {};
    }
}

TDataPointWithLimitCSVWriter::TDataPointWithLimitCSVWriter(int r3300ID, const std::string &temperatureUnit)
    : FR3300ID(r3300ID), FTemperatureUnit(temperatureUnit)
{
    // Just the lower-case "f" switches to Fahrenheit; any other text leaves the display types
    // alone. The lithium writer tests for the same text when it picks the degree sign for its
    // headings.
    if (FTemperatureUnit == "f")
        ChangeDisplayType(mdTemperatureC, mdTemperatureF);
}

void TDataPointWithLimitCSVWriter::AddStringData(const std::string &stringName, int stringNumber,
                                                 const TSupportedMeasurementTypes &types, int stringState,
                                                 const TDataPointWithLimits &limits)
{
    // This must come first, since everything below reads the broker and not the limits argument.
    // The broker keeps the readings of strings added earlier, so each lookup names the string
    // number.
    FPointBroker.UpdateData(limits);

    FData.emplace_back();
    FData.push_back(Quoted(stringName + " [" + StringEnumToStringState(stringState) + "]"));
    FData.emplace_back();

    FData.push_back(Joined({Quoted("Name"), Quoted("Value"), Quoted("Low Limit"), Quoted("High Limit"),
                            Quoted("Low Warning"), Quoted("High Warning")}));
    for (const TSupportedMeasurementType *type : types.Records()) {
        if (type->GetDeviceLevel() != StringLevel)
            continue;
        const int number = type->GetDeviceType();
        for (const int channel : Channels(type->GetDeviceChannels())) {
            // For string-level types the channel takes the place that the monoblock number has in
            // the lookups further down.
            const TDataPointWithLimit *point = FPointBroker.GetDataPoint(FR3300ID, stringNumber, channel, number);
            if (point == nullptr)
                continue;
            // A channel above 0 follows the description directly, so channel 2 adds "2" before the
            // symbol; channel 0 adds nothing.
            FData.push_back(Joined({Quoted(Caption(*type, channel > 0 ? std::to_string(channel) : "")),
                                    Quoted(Value(number, point->GetValue())),
                                    Quoted(Value(number, point->GetLowLimit())),
                                    Quoted(Value(number, point->GetHighLimit())),
                                    Quoted(Value(number, point->GetLowWarning())),
                                    Quoted(Value(number, point->GetHighWarning()))}));
        }
    }

    AddStatistics(stringNumber, types);

    FData.emplace_back();
    std::vector<std::string> header{Quoted("Number")};
    for (const TSupportedMeasurementType *type : types.Records()) {
        if (type->GetDeviceLevel() != MonoblockLevel)
            continue;
        // The columns of a type depend on the string's state, so the header differs between
        // strings in different states. The rows below work out the same flags again, and a column
        // added here must be added there in the same order.
        const TSupportedLimits allowed = GetSupportedLimits(*type, stringState);
        header.push_back(Quoted(type->GetDescription()));
        for (const auto &[shown, caption] : {std::pair{allowed.LowLimit, "Low Limit"},
                                             std::pair{allowed.HighLimit, "High Limit"},
                                             std::pair{allowed.LowWarning, "Low Warning"},
                                             std::pair{allowed.HighWarning, "High Warning"}})
            if (shown)
                header.push_back(Quoted(caption));
        // The two flag columns appear only when at least one limit of their kind does, so a type
        // without limits in this state has its value column alone.
        if (allowed.LowWarning || allowed.HighWarning)
            header.push_back(Quoted("In Warning"));
        if (allowed.LowLimit || allowed.HighLimit)
            header.push_back(Quoted("In Alarm"));
    }
    FData.push_back(Joined(header));

    std::vector<int> monoblocks;
    FPointBroker.ListMonoblocks(FR3300ID, stringNumber, AnyDataPointField, monoblocks);
    for (const int monoblock : monoblocks) {
        std::vector<std::string> line{Quoted(std::to_string(monoblock))};
        for (const TSupportedMeasurementType *type : types.Records()) {
            if (type->GetDeviceLevel() != MonoblockLevel)
                continue;
            const int number = type->GetDeviceType();
            const TSupportedLimits allowed = GetSupportedLimits(*type, stringState);
            const bool warnings = allowed.LowWarning || allowed.HighWarning;
            const bool alarms = allowed.LowLimit || allowed.HighLimit;
            const TDataPointWithLimit *point = FPointBroker.GetDataPoint(FR3300ID, stringNumber, monoblock, number);
            if (point == nullptr) {
                // Counts the columns the header gave this type, each flag adding 0 or 1, so that a
                // missing reading does not shift the types after it. With both limits and a low
                // warning that is 1 + 1 + 1 + 1 + 0 + 1 + 1 = 6 empty fields.
                const int columns = 1 + allowed.LowLimit + allowed.HighLimit + allowed.LowWarning +
                                    allowed.HighWarning + warnings + alarms;
                line.insert(line.end(), static_cast<std::size_t>(columns), std::string());
                continue;
            }
            line.push_back(Quoted(Value(number, point->GetValue())));
            // The order must match the caption list of the header, and the same flags decide which
            // limits are left out.
            for (const auto &[shown, limit] : {std::pair{allowed.LowLimit, point->GetLowLimit()},
                                               std::pair{allowed.HighLimit, point->GetHighLimit()},
                                               std::pair{allowed.LowWarning, point->GetLowWarning()},
                                               std::pair{allowed.HighWarning, point->GetHighWarning()}})
                if (shown)
                    line.push_back(Quoted(Value(number, limit)));
            if (warnings)
                line.push_back(Quoted(point->GetInWarning() ? "yes" : "-"));
            if (alarms)
                line.push_back(Quoted(point->GetInAlarm() ? "yes" : "-"));
        }
        FData.push_back(Joined(line));
    }

    // Three empty lines set this string's block apart from the next one.
    FData.insert(FData.end(), 3, std::string());
}

// Reads from the broker alone, so the string's readings must have been merged before the call. A
// type gets its line here even when no monoblock has a minimum or maximum to show.
void TDataPointWithLimitCSVWriter::AddStatistics(int stringNumber, const TSupportedMeasurementTypes &types)
{
    FData.emplace_back();
    FData.push_back(Joined({Quoted("Name"), Quoted("Average"), Quoted("Variation"), Quoted("Min MB"),
                            Quoted("Min Value"), Quoted("Max MB"), Quoted("Max Value")}));
    for (const TSupportedMeasurementType *type : types.Records()) {
        if (type->GetDeviceLevel() != MonoblockLevel)
            continue;
        const int number = type->GetDeviceType();
        const TDataPointStatistics statistics = FPointBroker.CalculateStatistics(FR3300ID, stringNumber, number);
        std::vector<std::string> line{Quoted(Caption(*type)), Quoted(Value(number, statistics.Average)),
                                      Quoted(Value(number, statistics.Variation, true))};
        // A monoblock number of 0 or less means there is no minimum. Placeholders fill both fields
        // so that the line keeps its seven columns; the maximum is handled likewise.
        if (statistics.MinMonoblock > 0) {
            line.push_back(Quoted(std::to_string(statistics.MinMonoblock)));
            line.push_back(Quoted(Value(number, statistics.MinValue)));
        } else {
            line.push_back(Quoted("-"));
            line.push_back(Quoted("_"));
        }
        if (statistics.MaxMonoblock > 0) {
            line.push_back(Quoted(std::to_string(statistics.MaxMonoblock)));
            line.push_back(Quoted(Value(number, statistics.MaxValue)));
        } else {
            line.push_back(Quoted("-"));
            line.push_back(Quoted("-"));
        }
        FData.push_back(Joined(line));
    }
}

std::string TDataPointWithLimitCSVWriter::Text() const
{
    // The last line gets its line end too, so the lines "a" and "b" give six characters. With no
    // lines the text is empty.
    std::string text;
    for (const std::string &line : FData) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void TDataPointWithLimitCSVWriter::SaveToFile(const std::filesystem::path &fileName) const
{
    // Binary mode keeps the line ends as Text made them; in text mode Windows would turn each CR
    // LF into CR CR LF. An existing file is replaced.
    std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
    const std::string text = Text();
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the test matters: buffered data may reach the disk only now, and a full disk
    // would otherwise go unnoticed. A file that could not be opened fails the same test.
    file.close();
    if (!file)
        throw EInOutError("Cannot write the file " + fileName.string());
}

void TLithiumDataPointWithLimitCSVWriter::AddStringData(const std::string &stringName, int stringNumber,
                                                        const TSupportedMeasurementTypes &types, int stringState,
                                                        const TDataPointWithLimits &limits)
{
    FPointBroker.UpdateData(limits);

    FData.emplace_back();
    FData.push_back(Quoted(stringState == NoState
                                   ? stringName
                                   : stringName + " [" + StringEnumToStringState(stringState) + "]"));
    FData.emplace_back();

    FData.push_back(Joined({Quoted("Name"), Quoted("Value")}));
    // The outer loop over the type list fixes the order of the lines, whatever order the supported
    // types come in. The break below ends the search after one line, so a type listed twice for
    // the string is not printed twice.
    for (const int number : LithiumStringTypes)
        for (const TSupportedMeasurementType *type : types.Records()) {
            // The record must belong to this string as well, because its description becomes the
            // caption.
            if (type->GetDeviceType() != number || type->GetDeviceLevel() != StringLevel ||
                type->GetDeviceString() != stringNumber)
                continue;
            // Lithium string readings are looked up at channel 0 only; the type's channel list is
            // not consulted here.
            const TDataPointWithLimit *point = FPointBroker.GetDataPoint(FR3300ID, stringNumber, 0, number);
            if (point == nullptr)
                continue;
            // A type without a symbol is captioned by its description alone, with no empty
            // brackets after it.
            const std::string symbol = GetMeasurementSymbol(number);
            FData.push_back(Joined({Quoted(type->GetDescription() + (symbol.empty() ? "" : " (" + symbol + ")")),
                                    Quoted(Value(number, point->GetValue()))}));
            break;
        }

    AddStatistics(stringNumber, types);

    // These headings are fixed texts and not registry captions, so the unit has to be chosen here
    // to agree with the display switch made in the constructor.
    const std::string degrees = FTemperatureUnit == "f" ? "°F" : "°C";
    std::vector<std::string> header;
    for (const std::string &caption :
         {std::string("Module"), std::string("Block"), std::string("Module Voltage (V)"),
          std::string("Module Sum Voltage (V)"), std::string("Module Voltage Sense Var (V)"),
          std::string("Module Voltage Var (V)"), "Module Temp Variation (" + degrees + ")",
          std::string("Block Voltage (V)"), "Block Temperature (" + degrees + ")"})
        header.push_back(CommaTextField(caption));
    FData.push_back(Joined(header));

    std::vector<int> blocks;
    FPointBroker.ListMonoblocks(FR3300ID, stringNumber, AnyDataPointField, blocks);
    for (const int block : blocks) {
        // The reading is looked up under one type and formatted as another, so module voltages
        // print like block voltages and the module temperature variation like a block temperature.
        // A missing reading gives a quoted empty field, which keeps the columns in line on rows
        // without module readings.
        const auto shown = [&](int type, int as, bool asVariation) {
            const TDataPointWithLimit *point = FPointBroker.GetDataPoint(FR3300ID, stringNumber, block, type);
            return Quoted(point == nullptr ? std::string() : Value(as, point->GetValue(), asVariation));
        };
        // Rounds up to get the module number from a block number that starts at 1. With 4 blocks
        // per module, for example, block 4 gives (4 + 3) / 4 = 1 and block 5 gives (5 + 3) / 4 =
        // 2.
        FData.push_back(Joined({Quoted(std::to_string((block + BlocksPerModule - 1) / BlocksPerModule)),
                                Quoted(std::to_string(block)), shown(ModuleVoltage, BlockVoltage, false),
                                shown(ModuleSumVoltage, BlockVoltage, false),
                                shown(ModuleSenseDiff, BlockVoltage, true),
                                shown(ModuleVoltageVariation, BlockVoltage, true),
                                shown(ModuleTemperatureVariation, BlockTemperature, true),
                                shown(BlockVoltage, BlockVoltage, false),
                                shown(BlockTemperature, BlockTemperature, false)}));
    }

    FData.insert(FData.end(), 3, std::string());
}
