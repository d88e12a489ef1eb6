// The raw-data CSV of the string history report: the program run on the
// seeded sites, its file compared byte for byte with the checked-in ones.

#include "reports/tembrook/tests/TembrookSeed.h"

#include "model/jobs/uReportItem.h"
#include "reports/tests/ReportTestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

using namespace model;

namespace fs = std::filesystem;

namespace {

const TDateTime March1 = EncodeDate(2026, 3, 1);
const TDateTime March3 = EncodeDate(2026, 3, 3);

const std::string Raw = "MBStrings=1,2\r\nRawDataFormat=1\r\n";

// The file with its one "Date: " value, the day of the run, masked.
std::string Masked(const std::string &text)
{
    return std::regex_replace(text, std::regex("\"Date: \",\"[^\"]*\","), "\"Date: \",\"<today>\",");
}

class TembrookRawData : public TembrookSeeded {
protected:
    fs::path Csv() const { return FWork / "History.csv"; }

    // A run that wrote its file and ended well: the file's text.
    std::string Written(const TRun &run)
    {
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        EXPECT_EQ(run.Outcome.Filename, Csv().string());
        EXPECT_FALSE(fs::exists(FWork / "History.pdf"));
        return fs::exists(Csv()) ? FileText(Csv()) : std::string();
    }
};

} // namespace

// Three columns per block, a row per day of 1 to 3 March and string; the
// block of string 2 without an ohmic input shows "-" and the next its own
// value; the console line of each day.
TEST_F(TembrookRawData, AveragesOfEachDayAndBlock)
{
    const TRun run = Run(Seed().LeadAcid, March1, March3, Raw);
    EXPECT_EQ(Masked(Written(run)), ExpectedFile("reports/tembrook/tests", "MillStreetRaw.csv"));
    const std::string &console = run.Program.StandardOutput;
    EXPECT_NE(console.find("Find discharge headers\nSort discharges\n"), std::string::npos) << console;
    for (const char *line : {"Process float data string 1 for date 01/03/2026\n",
                             "Process float data string 2 for date 03/03/2026\n"})
        EXPECT_NE(console.find(line), std::string::npos) << line << console;
    EXPECT_EQ(console.find("for date 04/03/2026"), std::string::npos) << console;
}

// Seven columns per block with the day minimum and maximum.
TEST_F(TembrookRawData, MinimaAndMaximaOfEachDay)
{
    const TRun run = Run(Seed().LeadAcid, March1, March3, Raw + "MinMaxRawData=1\r\n");
    EXPECT_EQ(Masked(Written(run)), ExpectedFile("reports/tembrook/tests", "MillStreetRawMinMax.csv"));
}

// A note of two lines adds two empty lines, its heading and the two.
TEST_F(TembrookRawData, ANoteOfTwoLinesAddsFiveLines)
{
    const auto lines = [](const std::string &text) { return std::count(text.begin(), text.end(), '\n'); };
    const long withNote = lines(Written(Run(Seed().LeadAcid, March1, March3, Raw)));
    const long without = lines(Written(Run(Seed().LeadAcid, March1, March3, Raw, "")));
    EXPECT_EQ(withNote - without, 5);
}

// Only the final extension becomes ".csv": the name may hold ".pdf" before.
TEST_F(TembrookRawData, OnlyTheFinalExtensionBecomesCsv)
{
    const TRun run = Run(Seed().LeadAcid, March1, March1, Raw, TembrookNote, "Weekly.pdf copy");
    EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason;
    EXPECT_EQ(run.Outcome.Filename, (FWork / "Weekly.pdf copy.csv").string());
    EXPECT_TRUE(fs::exists(FWork / "Weekly.pdf copy.csv"));
}

// A string without block voltages cannot be written: the item fails with
// a message that names it, and no file is left.
TEST_F(TembrookRawData, AStringWithoutBlocksFailsTheItem)
{
    const TRun run = Run(Seed().NoBlocks, March1, March3, "MBStrings=1\r\nRawDataFormat=1\r\n");
    EXPECT_EQ(run.Outcome.State, risFailed);
    EXPECT_NE(run.Outcome.Reason.find("String 1 of R3300ID " + std::to_string(Seed().NoBlocks) +
                                      " has no monoblock voltage inputs"),
              std::string::npos)
        << run.Outcome.Reason;
    EXPECT_FALSE(fs::exists(Csv()));
}
