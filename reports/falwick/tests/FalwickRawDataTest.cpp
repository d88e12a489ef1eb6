// The raw-data file of a discharge memory: a string's section and the
// whole file from series built in the test, the file's name, and the
// program's file of the seeded memories.

#include "reports/falwick/uFalwickRawData.h"
#include "reports/uReportUtils.h"

#include "KroShare/uKroDateTime.h"
#include "reports/falwick/uDischargeData.h"
#include "reports/falwick/uFalwickDataTypes.h"
#include "reports/falwick/tests/FalwickSeed.h"

#include "model/jobs/uReportItem.h"
#include "reports/tests/ReportTestFiles.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

using namespace reports;

// Ten seconds before the first sample that Fill writes, so the start time of the memory and the
// time of its first row differ.
const TDateTime Start = EncodeDateTime(2026, 3, 10, 9, 59, 50, 0);

// Samples 10 s apart from 10:00:00.
void Fill(TSensorData &series, int string, const std::vector<float> &values)
{
    // The string number ties series together: voltages, currents, temperatures and blocks sit in
    // separate lists and are matched by it.
    series.SetStringIndex(string);
    for (std::size_t k = 0; k < values.size(); ++k) {
        TDeviceInputDataDetail &sample = *series.GetData().Add();
        sample.SetValue(values[k]);
        // Times are fractions of a day, hence the division by 86400 seconds. Sample 0 falls at
        // 09:59:50 plus 10 s, which is 10:00:00, and sample 2 at 10:00:20.
        sample.SetRecordedTime(Start + (10.0 + 10.0 * static_cast<double>(k)) / 86400.0);
    }
}

// A block series carries two numbers, its own index and, through Fill, that of its string.
void AddBlock(TDischargeData &data, int string, int block, const std::vector<float> &values)
{
    TSensorMBData &series = *data.MBVoltages().Add();
    series.SetIndex(block);
    Fill(series, string, values);
}

class FalwickRawData : public ::testing::Test {
protected:
    // The body runs after FServices and FData have been made by their initializers, and before a
    // test adds its first series.
    FalwickRawData() { RegisterFalwickClasses(); }

    std::vector<std::string> Section(bool fahrenheit = false) const
    {
        // The line already in the list shows that the section is appended and that earlier lines
        // are left alone.
        std::vector<std::string> lines{"before"};
        WriteStringSectionToReport(*FData, fahrenheit, lines);
        return lines;
    }

    // Declared ahead of FData because members are initialized in this order and FData is built
    // from it.
    const TServerServices FServices{ServerParameters()};
    // Held by pointer so that a test can put a new memory in its place between two cases.
    std::unique_ptr<TDischargeData> FData = std::make_unique<TDischargeData>(FServices);
};

} // namespace

TEST_F(FalwickRawData, AStringWithBlocksCurrentAndTemperature)
{
    // The three samples of the string voltage set the number of rows; the other series fill their
    // cells beside them.
    Fill(*FData->StrVoltages().Add(), 2, {54.36F, 50.04F, 48.0F});
    // Block voltages of 10 V and more get two decimals, lower ones three: 12.345 is written as
    // 12.35 and 9.87654 as 9.877.
    AddBlock(*FData, 2, 1, {13.6F, 12.345F, 9.87654F});
    // The value -1000000 marks a reading that is not there and is written as "-", which differs
    // from the empty cell of a series that has ended.
    AddBlock(*FData, 2, 2, {13.5F, 12.5F, -1000000.0F});
    // Fewer samples than the string voltage: empty cells below.
    AddBlock(*FData, 2, 3, {13.4F});
    Fill(*FData->StrCurrents().Add(), 2, {0.0F, -50.04F, -49.96F});
    // One sample short, so the temperature cell of the third row is empty. The first reading,
    // 21.25, is rounded up to 21.3.
    Fill(*FData->StrTemps().Add(), 2, {21.25F, 22.0F});

    // The columns run from time through the blocks, current and temperature to the string voltage,
    // and each line of the section but the blank one ends in a comma.
    EXPECT_EQ(Section(), (std::vector<std::string>{
                             "before",
                             "",
                             "\"String 2\",",
                             "\"Time\",\"MB1(V)\",\"MB2(V)\",\"MB3(V)\",\"I2(A)\",\"T2(\u00BAC)\",\"StrV2(V)\",",
                             "\"10:00:00\",\"13.60\",\"13.50\",\"13.40\",\"0.0\",\"21.3\",\"54.4\",",
                             "\"10:00:10\",\"12.35\",\"12.50\",\"\",\"-50.0\",\"22.0\",\"50.0\",",
                             "\"10:00:20\",\"9.877\",\"-\",\"\",\"-50.0\",\"\",\"48.0\",",
                         }));

    // Fahrenheit converts the readings and names its unit.
    const std::vector<std::string> fahrenheit = Section(true);
    // Index 3 is the column heading, after "before", the blank line and the string's name. In the
    // row below it, 21.25 degrees becomes 21.25 * 1.8 + 32 = 70.25, written as 70.3.
    EXPECT_EQ(fahrenheit[3], "\"Time\",\"MB1(V)\",\"MB2(V)\",\"MB3(V)\",\"I2(A)\",\"T2(\u00BAF)\",\"StrV2(V)\",");
    EXPECT_EQ(fahrenheit[4], "\"10:00:00\",\"13.60\",\"13.50\",\"13.40\",\"0.0\",\"70.3\",\"54.4\",");
}

// Only the first current and ambient series count: without samples there
// is no column, whatever a later series holds.
TEST_F(FalwickRawData, ColumnsOfTheFirstCurrentAndTemperatureSeriesOnly)
{
    // String 4 and block 7, each the only one of its kind, show that headings use the stored
    // numbers: MB7 and StrV4, not MB1 and StrV1.
    Fill(*FData->StrVoltages().Add(), 4, {26.2F});
    AddBlock(*FData, 4, 7, {13.1F});
    const struct {
        bool Current;
        bool Temperature;
        const char *Heading;
        const char *Row;
    } cases[] = {
        {false, false, "\"Time\",\"MB7(V)\",\"StrV4(V)\",", "\"10:00:00\",\"13.10\",\"26.2\","},
        {true, false, "\"Time\",\"MB7(V)\",\"I4(A)\",\"StrV4(V)\",", "\"10:00:00\",\"13.10\",\"-3.0\",\"26.2\","},
        {false, true, "\"Time\",\"MB7(V)\",\"T4(\u00BAC)\",\"StrV4(V)\",",
         "\"10:00:00\",\"13.10\",\"19.5\",\"26.2\","},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Heading);
        // The voltage and block series stay for all cases; only currents and temperatures are
        // built anew, since a leftover series would become the first one.
        FData->StrCurrents().Clear();
        FData->StrTemps().Clear();
        Fill(*FData->StrCurrents().Add(), 4, c.Current ? std::vector<float>{-3.0F} : std::vector<float>{});
        // This second series always has a sample. Neither its -9.0 nor the 30.0 of the second
        // temperature may show up in a row.
        Fill(*FData->StrCurrents().Add(), 4, {-9.0F});
        Fill(*FData->StrTemps().Add(), 4, c.Temperature ? std::vector<float>{19.5F} : std::vector<float>{});
        Fill(*FData->StrTemps().Add(), 4, {30.0F});
        const std::vector<std::string> lines = Section();
        // "before", a blank line, the string's name, the heading and one row. The test stops here
        // on another count because the next lines index into the list.
        ASSERT_EQ(lines.size(), 5U);
        EXPECT_EQ(lines[3], c.Heading);
        EXPECT_EQ(lines[4], c.Row);
    }
}

// The checks in their order: the first that fails writes its line alone.
TEST_F(FalwickRawData, ASectionThatCannotBeWrittenSaysWhy)
{
    const std::string twoSeries = "\"Incorrect data, more than 1 set of string voltages.\",";
    const std::string noSamples = "\"Incorrect data, string voltage has 0 data points\",";
    const std::string noBlocks = "\"Incorrect data, no monoblock voltages found\",";
    // The first message stands for any number of string voltages other than one, so a memory with
    // none gets it too. Where several checks would fail, as with two series, no samples and no
    // blocks, the earliest decides.
    const struct {
        int VoltageSeries;
        int Samples;
        bool Blocks;
        std::string Line;
    } cases[] = {
        {0, 0, false, twoSeries}, {0, 0, true, twoSeries}, {2, 1, true, twoSeries}, {2, 0, false, twoSeries},
        {1, 0, true, noSamples},  {1, 0, false, noSamples}, {1, 1, false, noBlocks},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Line + " " + std::to_string(c.VoltageSeries) + " " + std::to_string(c.Samples));
        // Starts each case from an empty memory, as the number of voltage series is itself what is
        // tested.
        FData = std::make_unique<TDischargeData>(FServices);
        for (int i = 0; i < c.VoltageSeries; ++i)
            Fill(*FData->StrVoltages().Add(), 1, std::vector<float>(c.Samples, 50.0F));
        if (c.Blocks)
            AddBlock(*FData, 1, 1, {12.0F});
        // No blank line and no string name come before the message, so the checks run before
        // anything is appended.
        EXPECT_EQ(Section(), (std::vector<std::string>{"before", c.Line}));
    }
}

// ---- the whole file, from memories built in the test ----

namespace {

// A memory of the strings: each with a string voltage of `samples` samples,
// one block and, when listed, a current.
struct TMemorySeed {
    // The two lists are independent: a string can have a voltage without a current, or appear in
    // WithCurrent alone and have a current but no voltage.
    std::vector<int> Strings;
    std::vector<int> WithCurrent;
    // Zero still creates the series, but leaves them without samples.
    int Samples = 1;
};

// Builds what a loader would hand to RawDataLines. The caller owns the result, and the services
// must outlive it if the memory goes on using them.
std::unique_ptr<TDischargeData> Memory(const TServerServices &services, const TMemorySeed &seed)
{
    auto data = std::make_unique<TDischargeData>(services);
    for (const int string : seed.Strings) {
        Fill(*data->StrVoltages().Add(), string, std::vector<float>(seed.Samples, 24.0F));
        AddBlock(*data, string, 1, std::vector<float>(seed.Samples, 12.0F));
    }
    for (const int string : seed.WithCurrent)
        Fill(*data->StrCurrents().Add(), string, std::vector<float>(seed.Samples, -10.0F));
    return data;
}

// At namespace scope because Request stores its address; a local object would be gone by the time
// the request is used.
const TReportLocale British{QLocale("en_GB")};

TRawDataRequest Request()
{
    TRawDataRequest request;
    request.Locale = &British;
    request.StartTime = Start;
    request.MBStrings = "1,2,3";
    // The quotes in the name test the escaping: inside a quoted cell each one is doubled, giving
    // "Harbour ""Road""".
    request.SiteName = "Harbour \"Road\"";
    request.UserNote = "Load bank test\r\nsecond line";
    return request;
}

// The start time of the request is written as a date only. These four lines open the file whenever
// the first load succeeds.
const std::vector<std::string> Heading = {"\"DISCHARGE DATA REPORT\",", "",
                                          "\"System name\",\"Harbour \"\"Road\"\"\",",
                                          "\"Date\",\"10/03/2026\","};
// The line break in the user note gives two lines of their own. These five lines close the file,
// whether or not a string could be written.
const std::vector<std::string> Note = {"\"\",", "\"\",", "\"User Notes:\",", "\"Load bank test\",",
                                       "\"second line\","};

// Puts lists of lines end to end, so that an expected file can be written as its heading, sections
// and note.
std::vector<std::string> Joined(std::vector<std::vector<std::string>> parts)
{
    std::vector<std::string> lines;
    for (const auto &part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

} // namespace

TEST_F(FalwickRawData, TheLinesWhenLoadingFails)
{
    // Records what the loader is asked for, which shows how often and for which strings
    // RawDataLines loads.
    std::vector<std::string> asked;
    const std::vector<std::string> lines = RawDataLines(Request(), [&](const std::string &strings) {
        asked.push_back(strings);
        throw EDischargeData("Unable to collect the memory data points for R3300ID 7. broken");
        // Never reached. It gives the lambda its return type, which would otherwise be void and
        // would not fit a loader.
        return std::unique_ptr<TDischargeData>();
    });
    EXPECT_EQ(asked, std::vector<std::string>{"1,2,3"});
    // When the first load fails the heading is left out and only the message and the note remain.
    // The four quotes after Road are the name's own closing quote and the one around the name,
    // both doubled.
    EXPECT_EQ(lines, Joined({{"",
                              "\"Discharge data for System \"\"Harbour \"\"Road\"\"\"\" not found due to "
                              "error:Unable to collect the memory data points for R3300ID 7. broken\",",
                              ""},
                             Note}));
}

// The strings written are those with a string voltage, when the memory has
// any current at all; each string is loaded alone for its section.
TEST_F(FalwickRawData, TheStringsWrittenAndTheirFailures)
{
    // Asked starts with the strings of the request, loaded together to find out which have a
    // voltage; one load for each of those follows. With voltages on 1 and 3 this is "1,2,3", "1",
    // "3". Without any current the first load is also the last.
    const struct {
        const char *Name;
        TMemorySeed All;
        std::vector<std::string> Asked;
        std::vector<std::string> Sections;  // the string-name or failure line of each
    } cases[] = {
        {"a current of one string", {{1, 3}, {1}}, {"1,2,3", "1", "3"}, {"\"String 1\",", "\"String 3\","}},
        {"no current at all", {{1, 3}, {}}, {"1,2,3"}, {}},
        {"no string voltage", {{}, {1}}, {"1,2,3"}, {}},
        {"a string without samples", {{1, 2}, {1}, 0}, {"1,2,3", "1", "2"},
         {"\"Unable to report on String 1 - no discharge data found.\",",
          "\"Unable to report on String 2 - no discharge data found.\","}},
        {"a string that fails and one without voltage", {{4, 5}, {4}}, {"1,2,3", "4", "5"},
         {"\"Unable to report on String 4 due to error:no memory for string 4\",",
          "\"Unable to report on String 5 due to error:String 5 has no string voltage\","}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> asked;
        const std::vector<std::string> lines = RawDataLines(Request(), [&](const std::string &strings) {
            asked.push_back(strings);
            // The answer depends on the strings asked for: the full list gets the memory of the
            // case, while 4 fails and 5 comes back with a current but no voltage. The failure of
            // string 4 must not keep string 5 from being tried.
            if (strings == "1,2,3")
                return Memory(FServices, c.All);
            if (strings == "4")
                throw EDischargeData("no memory for string 4");
            if (strings == "5")
                return Memory(FServices, {{}, {5}});
            // A single string is loaded without a current and its section is written all the same;
            // the test for a current applies to the whole memory only.
            return Memory(FServices, {{std::stoi(strings)}, {}, c.All.Samples});
        });
        EXPECT_EQ(asked, c.Asked);
        // Stops the test if the file is too short, because the ranges below would otherwise reach
        // outside the list.
        ASSERT_GE(lines.size(), Heading.size() + Note.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), Heading);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), Note);
        std::vector<std::string> sections;
        // Finding the text at position 0 means that the line starts with it. This picks out string
        // names and failure lines and passes over the headings, which start with "System or "Time.
        for (const std::string &line : lines)
            if (line.rfind("\"String ", 0) == 0 || line.rfind("\"Unable", 0) == 0)
                sections.push_back(line);
        EXPECT_EQ(sections, c.Sections);
    }
}

TEST(FalwickRawDataFile, OnlyTheFinalExtensionBecomesCsv)
{
    // The extension is replaced whatever its case and added when there is none. Folder names and
    // earlier dots stay: "my.pdf report.pdf" becomes "my.pdf report.csv".
    const struct {
        const char *Output;
        const char *File;
    } cases[] = {
        {"/work/Discharge.pdf", "/work/Discharge.csv"},
        {"/work/Discharge.PDF", "/work/Discharge.csv"},
        {"/work/pdf.pdf.d/my.pdf report.pdf", "/work/pdf.pdf.d/my.pdf report.csv"},
        {"/work/Discharge.csv", "/work/Discharge.csv"},
        {"/work/Discharge.", "/work/Discharge.csv"},
        {"/work/Discharge", "/work/Discharge.csv"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RawDataFileName(c.Output), c.File) << c.Output;
}

TEST(FalwickRawDataFile, NoteLinesAsAStringListTakesThem)
{
    // CR LF, a lone LF and a lone CR each end a line. A break at the end adds no further line,
    // while breaks at the start give empty ones.
    const struct {
        const char *Note;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", {}},
        {"one", {"one"}},
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\rthree", {"one", "two", "three"}},
        {"\r\n\r\nthree", {"", "", "three"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteLines(c.Note), c.Lines) << c.Note;
}

// ---- the program's raw-data file of the seeded memories ----

namespace {

class FalwickRawDataProgram : public FalwickSeeded {
protected:
    // The raw data takes the name of the PDF with its extension changed, as RawDataFileName does
    // it.
    fs::path Csv() const { return FWork / "Discharge.csv"; }

    // A run that wrote its file and ended well; answers the file's text.
    std::string Written(const TRun &run)
    {
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        EXPECT_EQ(run.Outcome.Filename, Csv().string());
        // A raw-data run writes its file in place of the PDF, not beside it.
        EXPECT_FALSE(fs::exists(FWork / "Discharge.pdf"));
        return FileText(Csv());
    }
};

// Turns lines into file text. The last line gets its CR LF as well, so an expected file must end
// in one.
std::string JoinedLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\r\n";
    return text;
}

// The same form as Note, for the note of the seeded site; the quotes around the name in it are
// doubled.
const std::vector<std::string> SeededNote = {"\"\",", "\"\",", "\"User Notes:\",", "\"Load bank test\",",
                                             "\"Witnessed by \"\"J. Smith\"\"\","};

} // namespace

// Strings 1 and 2 with blocks, current and ambient; string 3 has no current
// input and is written all the same, without its column.
TEST_F(FalwickRawDataProgram, TheSeededSiteAsTheExpectedFile)
{
    // The whole text is compared, so a change to a column, a rounding or a line ending has to be
    // made in the expected file too.
    EXPECT_EQ(Written(Run(Seed().LeadAcid, Seed().Discharge, "RawDataFormat=1\r\nMBStrings=1,2,3\r\n")),
              ExpectedFile("reports/falwick/tests", "HarbourRoad.csv"));
}

TEST_F(FalwickRawDataProgram, SitesWithoutACurrentOrWithoutAMemory)
{
    // This site has voltages but no current, so the file consists of the heading and the note,
    // without a section or a message. The program thus agrees with the "no current at all" case
    // above.
    EXPECT_EQ(Written(Run(Seed().VoltageOnly, Seed().Discharge, "RawDataFormat=1\r\nMBStrings=1\r\n")),
              JoinedLines(Joined({{"\"DISCHARGE DATA REPORT\",", "", "\"System name\",\"Quarry Lane\",",
                                   "\"Date\",\"10/03/2026\","},
                                  SeededNote})));
    // Removed so that the second run is judged by a file of its own.
    fs::remove(Csv());

    // One day later there is no memory, yet the heading is written with the day asked for. Each
    // requested string then gets its own failure line between blank lines.
    EXPECT_EQ(Written(Run(Seed().LeadAcid, Seed().Discharge + 1.0, "RawDataFormat=1\r\nMBStrings=1,2\r\n", "")),
              JoinedLines({"\"DISCHARGE DATA REPORT\",", "", "\"System name\",\"Harbour Road\",",
                           "\"Date\",\"11/03/2026\",", "",
                           "\"Unable to report on String 1 - no discharge data found.\",", "", "",
                           "\"Unable to report on String 2 - no discharge data found.\",", ""}));
}

// The item fails with the reason, the system log keeps its entry and the
// parameter file stays.
TEST_F(FalwickRawDataProgram, AFileThatCannotBeSavedFailsTheItem)
{
    // A folder under the name of the output file makes the save fail, whatever rights the test
    // runs with.
    fs::create_directory(Csv());
    const TRun run = Run(Seed().LeadAcid, Seed().Discharge, "RawDataFormat=1\r\nMBStrings=1\r\n");
    const std::string reason =
        "Unable to save file " + Csv().string() + " .\nCannot create file \"" + Csv().string() + "\". Is a directory";
    EXPECT_EQ(run.Outcome.State, risFailed);
    EXPECT_EQ(run.Outcome.Reason, reason);
    // The log entry must hold the very reason stored in the item, so the same text is searched for
    // in quotes.
    EXPECT_NE(run.Program.StandardError.find("Error occurred during the building of the report. Error\"" + reason +
                                             "\""),
              std::string::npos)
        << run.Program.StandardError;
    EXPECT_TRUE(fs::exists(run.ParameterFile));
}
