/*
 * Runs the CSV writers over hand-built lists and compares the result with text written out here.
 * TTypeSeed and TReadingSeed describe the input, AddType and Readings turn it into records, and
 * SmallString combines them into the string that several tests share. The standard writer's block
 * is an empty line, the title, the string readings, the statistics, the block table and three
 * empty lines. The tests pick lines by index, so one more type or reading in a seed can shift the
 * lines they look at.
 */
#include "client/reporting/uDataPointWithLimitCSVWriter.h"

#include "model/inputs/uMeasurementTypes.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace model;

// The string-detail CSV writers on small reading lists made here.
namespace {

constexpr int R3300 = 7;
// Stands for no value, in a reading as well as in its limits; the writer shows it as an empty
// field.
constexpr double None = -1000000.0;

// Level 2 puts a type among the string readings, level 3 into the statistics and the block table.
// Channels matters for level 2: its numbers are matched with the Monoblock of the readings, so the
// default "0" fits a type with a single reading on Monoblock 0.
struct TTypeSeed {
    int Type = 0;
    int Level = 3;
    std::string Description;
    std::string Channels = "0";
    int String = 1;
    // The float flags: low and high limit, low and high warning.
    bool FloatLimits[4] = {false, false, false, false};
};

void AddType(TSupportedMeasurementTypes &types, const TTypeSeed &seed)
{
    TSupportedMeasurementType &type = *types.Add();
    type.SetSupportedMeasurementTypeID(seed.Type);
    // One number serves as record id and device type, so a list should get each type once.
    type.SetDeviceType(seed.Type);
    type.SetDeviceLevel(seed.Level);
    type.SetDeviceString(seed.String);
    type.SetDeviceChannels(seed.Channels);
    // A seed without a description takes the standard name, which the expected captions rely on; a
    // test sets its own to try out quoting.
    type.SetDescription(seed.Description.empty() ? GetName(seed.Type) : seed.Description);
    type.SetDescriptionSymbol(GetMeasurementSymbol(seed.Type));
    type.SetHasFloatLowLimit(seed.FloatLimits[0]);
    type.SetHasFloatHighLimit(seed.FloatLimits[1]);
    type.SetHasFloatLowWarning(seed.FloatLimits[2]);
    type.SetHasFloatHighWarning(seed.FloatLimits[3]);
    type.EndUpdate();
}

// Seeds are written with designated initializers, which must follow the order of declaration here;
// moving a member breaks the lists below. Monoblock holds the block number for block types and the
// channel for string-level ones.
struct TReadingSeed {
    int Type = 1;
    int Monoblock = 0;
    double Value = None;
    int String = 1;
    double LowLimit = None, HighLimit = None, LowWarning = None, HighWarning = None;
    bool InWarning = false, InAlarm = false;
};

void Readings(TDataPointWithLimits &list, const std::vector<TReadingSeed> &seeds)
{
    for (const TReadingSeed &seed : seeds) {
        TDataPointWithLimit &reading = *list.Add();
        // The same number the writers are constructed with, so the readings belong to the device
        // being written.
        reading.SetR3300ID(R3300);
        reading.SetMeasurementType(seed.Type);
        reading.SetStringNumber(seed.String);
        reading.SetMonoblockNumber(seed.Monoblock);
        reading.SetValue(seed.Value);
        reading.SetLowLimit(seed.LowLimit);
        reading.SetHighLimit(seed.HighLimit);
        reading.SetLowWarning(seed.LowWarning);
        reading.SetHighWarning(seed.HighWarning);
        reading.SetInWarning(seed.InWarning);
        reading.SetInAlarm(seed.InAlarm);
        reading.EndUpdate();
    }
}

// String voltage; block voltages with float limits and warnings; block
// temperatures with a high limit and warning; block 2 has no temperature.
void SmallString(TSupportedMeasurementTypes &types, TDataPointWithLimits &readings, int string = 1,
                 const std::string &voltageDescription = "Block Voltage")
{
    AddType(types, {.Type = 3, .Level = 2, .String = string});
    AddType(types, {.Type = 1, .Description = voltageDescription, .String = string,
                    .FloatLimits = {true, true, true, true}});
    AddType(types, {.Type = 7, .String = string, .FloatLimits = {false, true, false, true}});
    // String 2 has blocks 11 and 12, so the two strings share no block number and a mix-up would
    // show in the text.
    const int first = string == 1 ? 1 : 11;
    Readings(readings, {
            {.Type = 3, .Monoblock = 0, .Value = 27.04, .String = string},
            {.Type = 1, .Monoblock = first, .Value = 13.5, .String = string, .LowLimit = 13.0, .HighLimit = 14.0,
             .LowWarning = 13.2, .HighWarning = 13.8},
            {.Type = 1, .Monoblock = first + 1, .Value = 13.9, .String = string, .LowLimit = 13.0, .HighLimit = 14.0,
             .LowWarning = 13.2, .HighWarning = 13.8, .InWarning = true},
            {.Type = 7, .Monoblock = first, .Value = 23.0, .String = string, .HighLimit = 40.0, .HighWarning = 35.0},
    });
}

// The last line is ended too, so three empty strings at the end of a list become three empty
// lines, as in the text the writer returns.
std::string Lines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

// The small string's block, written by hand: in Float every column the
// flags allow; block 2's missing temperature five empty fields.
std::string SmallStringFloat(const std::string &title)
{
    // The statistics follow from the seeds: the average of 13.5 and 13.9 is 13.70 and their
    // variation 0.400. The one temperature, 23.0, is its own minimum and maximum, with variation
    // 0.0. The temperature has no low limit or low warning column, since its flags allow only the
    // high ones. The block numbers are those of string 1, so the text does not fit string 2.
    return Lines({"",
                  title,
                  "",
                  R"x("Name","Value","Low Limit","High Limit","Low Warning","High Warning")x",
                  R"x("String Voltage (V)","27.0","","","","")x",
                  "",
                  R"x("Name","Average","Variation","Min MB","Min Value","Max MB","Max Value")x",
                  R"x("Block Voltage (V)","13.70","0.400","1","13.50","2","13.90")x",
                  R"x("Block Temperature (°C)","23.0","0.0","1","23.0","1","23.0")x",
                  "",
                  R"x("Number","Block Voltage","Low Limit","High Limit","Low Warning","High Warning","In Warning",)x"
                  R"x("In Alarm","Block Temperature","High Limit","High Warning","In Warning","In Alarm")x",
                  R"x("1","13.50","13.00","14.00","13.20","13.80","-","-","23.0","40.0","35.0","-","-")x",
                  R"x("2","13.90","13.00","14.00","13.20","13.80","yes","-",,,,,)x",
                  "",
                  "",
                  ""});
}

TEST(DataPointWithLimitCSVWriter, WritesTheColumnsTheStateAllowsAndEmptyFieldsForAMissingReading)
{
    TSupportedMeasurementTypes types;
    TDataPointWithLimits readings;
    SmallString(types, readings);
    TDataPointWithLimitCSVWriter writer(R3300, "C");
    // State 2 is Float, the state whose flags SmallString sets; the limit columns of the block
    // table depend on it.
    writer.AddStringData("Bank A", 1, types, 2, readings);
    EXPECT_EQ(writer.Text(), SmallStringFloat(R"x("Bank A [Float]")x"));
}

// Offline has no limit columns: "Number" and the type names, then values.
TEST(DataPointWithLimitCSVWriter, OfflineHasNoLimitColumns)
{
    TSupportedMeasurementTypes types;
    TDataPointWithLimits readings;
    SmallString(types, readings);
    TDataPointWithLimitCSVWriter writer(R3300, "C");
    writer.AddStringData("Bank A", 1, types, 8, readings);
    const std::vector<std::string> &lines = writer.Lines();
    // As many lines as in Float, since the state changes the columns and not the rows; the check
    // also guards the indexing below.
    ASSERT_EQ(lines.size(), 16U);
    EXPECT_EQ(lines[1], R"x("Bank A [Offline]")x");
    EXPECT_EQ(lines[10], R"x("Number","Block Voltage","Block Temperature")x");
    EXPECT_EQ(lines[11], R"x("1","13.50","23.0")x");
    EXPECT_EQ(lines[12], R"x("2","13.90",)x");
}

// A quote inside a quoted field is doubled; a comma stays inside the quotes.
TEST(DataPointWithLimitCSVWriter, QuotesInsideQuotedFieldsAreDoubled)
{
    TSupportedMeasurementTypes types;
    TDataPointWithLimits readings;
    SmallString(types, readings, 1, R"x(Block "V")x");
    TDataPointWithLimitCSVWriter writer(R3300, "C");
    writer.AddStringData(R"x(Bank "A", North)x", 1, types, 8, readings);
    const std::vector<std::string> &lines = writer.Lines();
    EXPECT_EQ(lines[1], R"x("Bank ""A"", North [Offline]")x");
    // The 23 characters end after "13.7", so this covers the doubled quotes and the start of the
    // average, not its last digit.
    EXPECT_EQ(lines[7].substr(0, 23), R"x("Block ""V"" (V)","13.7)x");
    EXPECT_EQ(lines[10], R"x("Number","Block ""V""","Block Temperature")x");
}

// A string-level type gives a line per channel with a reading, the channel
// number after its description; a channel without a reading none.
TEST(DataPointWithLimitCSVWriter, StringReadingsAreWrittenPerChannel)
{
    TSupportedMeasurementTypes types;
    AddType(types, {.Type = 2, .Level = 2, .Channels = "1,2,3"});
    TDataPointWithLimits readings;
    // Channel 2 is listed before channel 1, yet the lines come out in channel order. The type has
    // no limit flags, so the 30.0 and 5.0 in the lines come from the readings alone.
    Readings(readings, {{.Type = 2, .Monoblock = 2, .Value = 21.5, .HighLimit = 30.0, .InWarning = true},
                        {.Type = 2, .Monoblock = 1, .Value = 20.04, .LowWarning = 5.0}});
    TDataPointWithLimitCSVWriter writer(R3300, "C");
    writer.AddStringData("Bank A", 1, types, 2, readings);
    EXPECT_EQ(writer.Lines()[4], R"x("Ambient Temperature1 (°C)","20.0","","","5.0","")x");
    EXPECT_EQ(writer.Lines()[5], R"x("Ambient Temperature2 (°C)","21.5","","30.0","","")x");
    // Channel 3 is in the type's list but has no reading, so the empty line that closes the string
    // readings follows channel 2 at once.
    EXPECT_EQ(writer.Lines()[6], "");
}

TEST(DataPointWithLimitCSVWriter, ATypeWithoutValidReadingsHasNoMinimumOrMaximum)
{
    TSupportedMeasurementTypes types;
    AddType(types, {.Type = 9});
    TDataPointWithLimits readings;
    // One value equals None and the other lies below it; both must count as invalid and stay out
    // of the statistics.
    Readings(readings, {{.Type = 9, .Monoblock = 1, .Value = -1000400.0}, {.Type = 9, .Monoblock = 2, .Value = None}});
    TDataPointWithLimitCSVWriter writer(R3300, "C");
    writer.AddStringData("Bank A", 1, types, 2, readings);
    // Without a string-level type there is no line between the first header and the empty line, so
    // the statistics start one line earlier than in the small string.
    EXPECT_EQ(writer.Lines()[6], R"x("Block Ripple Voltage (mV)","","","-","_","-","-")x");
    // Block 1 keeps its row, because a reading exists: an invalid value is a quoted empty field,
    // while a missing reading leaves a bare one.
    EXPECT_EQ(writer.Lines()[9], R"x("1","")x");
}

// Each string's block is whole and ends with three empty lines: two strings
// in one writer give the text of each written alone, one after the other.
TEST(DataPointWithLimitCSVWriter, TwoStringsGiveTwoCompleteBlocks)
{
    TSupportedMeasurementTypes first, second;
    TDataPointWithLimits firstReadings, secondReadings;
    SmallString(first, firstReadings, 1);
    SmallString(second, secondReadings, 2);
    std::string alone;
    // The tuples hold pointers, so the loop works on the lists filled above and copies none of
    // them.
    for (const auto &[types, readings, number] : {std::tuple{&first, &firstReadings, 1},
                                                  std::tuple{&second, &secondReadings, 2}}) {
        TDataPointWithLimitCSVWriter writer(R3300, "C");
        writer.AddStringData("Bank " + std::to_string(number), number, *types, 2, *readings);
        alone += writer.Text();
    }
    TDataPointWithLimitCSVWriter both(R3300, "C");
    both.AddStringData("Bank 1", 1, first, 2, firstReadings);
    both.AddStringData("Bank 2", 2, second, 2, secondReadings);
    EXPECT_EQ(both.Text(), alone);
    // Five line ends in a row: one closes the last block row of string 1, three are its empty
    // lines, and one is the empty line that opens the block of string 2.
    EXPECT_NE(both.Text().find("\r\n\r\n\r\n\r\n\r\n\"Bank 2 [Float]\"\r\n"), std::string::npos);
}

// A capital "F" is not the Fahrenheit setting: temperatures stay Celsius
// (the switch to Fahrenheit has its own test program run).
TEST(DataPointWithLimitCSVWriter, ACapitalFDoesNotSwitchToFahrenheit)
{
    TSupportedMeasurementTypes types;
    TDataPointWithLimits readings;
    SmallString(types, readings);
    TDataPointWithLimitCSVWriter writer(R3300, "F");
    writer.AddStringData("Bank A", 1, types, 2, readings);
    EXPECT_EQ(writer.Text(), SmallStringFloat(R"x("Bank A [Float]")x"));
    // The types took their symbol before the writer was constructed, so the text alone would not
    // show a changed symbol; asking again afterwards does.
    EXPECT_EQ(GetMeasurementSymbol(7), "°C");
}

TEST(DataPointWithLimitCSVWriter, SavesUtf8LinesEndedByCrLf)
{
    TSupportedMeasurementTypes types;
    TDataPointWithLimits readings;
    SmallString(types, readings);
    TDataPointWithLimitCSVWriter writer(R3300, "C");
    writer.AddStringData("Bänk A", 1, types, 2, readings);
    TTempFolder folder;
    writer.SaveToFile(folder.Path() / "string.csv");
    // Binary mode keeps the line ends as they are in the file, so CR LF is really compared.
    std::ifstream file(folder.Path() / "string.csv", std::ios::binary);
    std::stringstream saved;
    saved << file.rdbuf();
    // An ordinary literal, as a raw one would not turn the escapes into the two UTF-8 bytes of
    // "ä". The second escape ends before "n" because that is no hex digit; a letter from a to f
    // there would be read as part of it.
    EXPECT_EQ(saved.str(), SmallStringFloat("\"B\xC3\xA4nk A [Float]\""));
    // A folder that does not exist is reported by an exception and not created.
    EXPECT_THROW(writer.SaveToFile(folder.Path() / "missing" / "string.csv"), EInOutError);
}

// Each of the four states has one flag set, and a different limit each time, so taking the flags
// of a wrong state shows up. The states 8, 9 and -3 have no flags of their own and must give no
// limits at all.
TEST(GetSupportedLimits, TakesTheFlagsOfTheStringState)
{
    TSupportedMeasurementTypes types;
    TSupportedMeasurementType &type = *types.Add();
    type.SetHasIdleLowLimit(true);
    type.SetHasFloatHighLimit(true);
    type.SetHasChargeLowWarning(true);
    type.SetHasDischargeHighWarning(true);
    type.EndUpdate();
    struct TCase {
        int State;
        bool Low, High, LowWarning, HighWarning;
    };
    for (const TCase &c : {TCase{1, true, false, false, false}, TCase{2, false, true, false, false},
                           TCase{3, false, false, true, false}, TCase{4, false, false, false, true},
                           TCase{8, false, false, false, false}, TCase{9, false, false, false, false},
                           TCase{-3, false, false, false, false}}) {
        const TSupportedLimits limits = GetSupportedLimits(type, c.State);
        EXPECT_EQ(limits.LowLimit, c.Low) << c.State;
        EXPECT_EQ(limits.HighLimit, c.High) << c.State;
        EXPECT_EQ(limits.LowWarning, c.LowWarning) << c.State;
        EXPECT_EQ(limits.HighWarning, c.HighWarning) << c.State;
    }
}

// The lithium writer: a title without state for -3, the string readings of
// its own types, the block lines with the module fields on the module's
// first block.
TEST(LithiumDataPointWithLimitCSVWriter, WritesBlockLinesWithTheModuleFieldsOnTheFirstBlock)
{
    TSupportedMeasurementTypes types;
    AddType(types, {.Type = 3, .Level = 2});
    AddType(types, {.Type = 63, .Level = 2});
    AddType(types, {.Type = 66, .Level = 2, .String = 2});  // another string's: not written
    AddType(types, {.Type = 1});
    TDataPointWithLimits readings;
    // The readings all belong to string 1, even that of type 66, so it is the type's string number
    // that keeps it out of the text. Types 68, 73 and 72 are not in the type list, yet their
    // values must appear in the module columns.
    Readings(readings, {
            {.Type = 3, .Monoblock = 0, .Value = 53.46},
            {.Type = 63, .Monoblock = 0, .Value = 87.5},
            {.Type = 66, .Monoblock = 0, .Value = 1},
            {.Type = 1, .Monoblock = 1, .Value = 3.301},
            {.Type = 1, .Monoblock = 2, .Value = 3.313},
            {.Type = 68, .Monoblock = 1, .Value = 6.6},
            {.Type = 73, .Monoblock = 1, .Value = 6.613},
            {.Type = 72, .Monoblock = 1, .Value = 0.5},
    });
    TLithiumDataPointWithLimitCSVWriter writer(R3300, "C");
    writer.AddStringData("Rack 1", 1, types, -3, readings);
    // The block columns are fixed: those without a reading, such as the block temperature, stay as
    // quoted empty fields. The average of 3.301 and 3.313 is 3.307, their variation 0.012. The
    // values 6.6, 6.613 and 0.5 stand on block 1 only; block 2 repeats just the module number.
    // Unlike in the standard writer, no empty line separates the statistics from the block lines.
    EXPECT_EQ(writer.Text(),
              Lines({"",
                     R"x("Rack 1")x",
                     "",
                     R"x("Name","Value")x",
                     R"x("String Voltage (V)","53.5")x",
                     R"x("State of Charge (%)","87.5")x",
                     "",
                     R"x("Name","Average","Variation","Min MB","Min Value","Max MB","Max Value")x",
                     R"x("Block Voltage (V)","3.307","0.012","1","3.301","2","3.313")x",
                     R"x(Module,Block,"Module Voltage (V)","Module Sum Voltage (V)","Module Voltage Sense Var (V)",)x"
                     R"x("Module Voltage Var (V)","Module Temp Variation (°C)","Block Voltage (V)",)x"
                     R"x("Block Temperature (°C)")x",
                     R"x("1","1","6.600","6.613","","","0.5","3.301","")x",
                     R"x("1","2","","","","","","3.313","")x",
                     "",
                     "",
                     ""}));

    TLithiumDataPointWithLimitCSVWriter withState(R3300, "C");
    withState.AddStringData("Rack 1", 1, types, 4, readings);
    EXPECT_EQ(withState.Lines()[1], R"x("Rack 1 [Discharge]")x");
}

} // namespace
