// Sellomar run as the report server runs it: a child process against the
// seeded server database, its outcome read back from the report item.

#include "model/jobs/uReportItem.h"
#include "reports/sellomar/tests/SellomarSeed.h"
#include "reports/tests/ReportTestFiles.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace model;

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SellomarProgram : public ::testing::Test {
protected:
    SellomarProgram()
        : FFolder(SellomarDatabase().Database(), TOBRELLE_LIBRARY,
                  {{"Main", "Database", SellomarDatabase().Database().Params().Database}})
    {
    }

    // Runs the program on a new requested item for the controller, whose
    // output is named "Site log"; answers the item's key. An empty format
    // leaves the key out.
    int Run(int controller, const std::string &format = "csv")
    {
        const int key = SellomarDatabase().AddReportItem(rtSiteLog, risRequested, "");
        Change<TReportItem>(key, [&](TReportItem &item) {
            item.SetFilename("Site log");
            item.SetUserNote(SellomarSeed().Note);
        });
        FParameterFile = FWork / ("Report10_" + std::to_string(key) + ".tmp");
        std::ofstream(FParameterFile, std::ios::binary)
            << "[Report]\r\nStart=01/03/2026\r\nEnd=31/03/2026 23:59:59\r\nR3300=" << controller << "\r\n"
            << (format.empty() ? "" : "Format=" + format + "\r\n");
        std::vector<std::string> environment = FFolder.Environment();
        const TReportProgramResult run =
            RunReportProgram(SELLOMAR_PROGRAM, {FParameterFile.string(), std::to_string(key)}, environment,
                             FWork.Path());
        EXPECT_EQ(run.ExitCode, 0) << run.StandardError;
        EXPECT_FALSE(run.TimedOut);
        FStandardError = run.StandardError;
        return key;
    }

    TReportProgramFolder FFolder;
    TTempFolder FWork;
    fs::path FParameterFile;
    std::string FStandardError;
};

} // namespace

TEST_F(SellomarProgram, WritesTheReportBesideTheParameterFile)
{
    const struct {
        const char *Expected;
        int Controller;
        const char *Format;
    } cases[] = {
        {"North.csv", SellomarSeed().North, "csv"},
        {"South.csv", SellomarSeed().South, "csv"},
        {"AllSystems.csv", -2, "csv"},
        // The format in any letter case.
        {"North.csv", SellomarSeed().North, "CSV"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Expected) + " as " + c.Format);
        const int key = Run(c.Controller, c.Format);
        const TReportItemOutcome outcome = SellomarDatabase().ReadReportItem(key);
        const fs::path output = FWork / (std::string("Site log.") + c.Format);
        EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason << "\n" << FStandardError;
        EXPECT_EQ(outcome.Filename, output.string());
        EXPECT_FALSE(fs::exists(FParameterFile));
        const std::string text = ReadText(output);
        EXPECT_TRUE(std::regex_search(text, std::regex("\r\n\"Generated:\",\"\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\",\r\n")));
        EXPECT_EQ(MaskedGenerated(text), ExpectedFile("reports/sellomar/tests", c.Expected));
        fs::remove(output);
    }
}

// The report is CSV text only: a request that names another format fails
// its item with the reason and writes no file.
TEST_F(SellomarProgram, AFormatOtherThanCsvFailsItsItem)
{
    for (const std::string format : {"pdf", "txt"}) {
        SCOPED_TRACE("format " + format);
        const int key = Run(SellomarSeed().North, format);
        const TReportItemOutcome outcome = SellomarDatabase().ReadReportItem(key);
        EXPECT_EQ(outcome.State, risFailed);
        EXPECT_EQ(outcome.Reason, "Report format not supported: \"" + format + "\"; this report is written as \"csv\"");
        EXPECT_TRUE(fs::exists(FParameterFile));
        EXPECT_FALSE(fs::exists(FWork / ("Site log." + format)));
    }
}

// A request that names no format, as a schedule's, is written as CSV under
// a ".csv" name.
TEST_F(SellomarProgram, ARequestWithoutAFormatIsWrittenAsCsv)
{
    const int key = Run(SellomarSeed().North, "");
    const TReportItemOutcome outcome = SellomarDatabase().ReadReportItem(key);
    const fs::path output = FWork / "Site log.csv";
    EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason << "\n" << FStandardError;
    EXPECT_EQ(outcome.Filename, output.string());
    EXPECT_EQ(MaskedGenerated(ReadText(output)), ExpectedFile("reports/sellomar/tests", "North.csv"));
    EXPECT_FALSE(fs::exists(FWork / "Site log.pdf"));
}

// The item fails with the reason, the parameter file stays and no output is
// left behind.
TEST_F(SellomarProgram, AReportThatCannotBeMadeFailsItsItem)
{
    const int key = Run(987654);
    const TReportItemOutcome outcome = SellomarDatabase().ReadReportItem(key);
    EXPECT_EQ(outcome.State, risFailed);
    EXPECT_EQ(outcome.Reason, "No R3300 found for R3300 ID 987654");
    EXPECT_TRUE(fs::exists(FParameterFile));
    EXPECT_FALSE(fs::exists(FWork / "Site log.csv"));

    // All controllers, when every stored one is deleted.
    const std::vector<int> controllers = {SellomarSeed().North, SellomarSeed().South, SellomarSeed().Bare};
    for (const int controller : controllers)
        SellomarDatabase().SetR3300Deleted(controller, true);
    const int all = Run(-2);
    for (const int controller : controllers)
        SellomarDatabase().SetR3300Deleted(controller, false);
    const TReportItemOutcome none = SellomarDatabase().ReadReportItem(all);
    EXPECT_EQ(none.State, risFailed);
    EXPECT_EQ(none.Reason, "No R3300 found for a report of all systems");
    EXPECT_FALSE(fs::exists(FWork / "Site log.csv"));
}

TEST_F(SellomarProgram, AnOutputThatCannotBeSavedFailsItsItem)
{
    const fs::path output = FWork / "Site log.csv";
    fs::create_directory(output);
    const int key = Run(SellomarSeed().North);
    const TReportItemOutcome outcome = SellomarDatabase().ReadReportItem(key);
    EXPECT_EQ(outcome.State, risFailed);
    EXPECT_EQ(outcome.Reason, "Unable to save file " + output.string() + " .\nCannot create file \"" +
                                  output.string() + "\". Is a directory");
    EXPECT_TRUE(fs::exists(FParameterFile));
}
