// Yarrowin run as the report server runs it: a child process against a
// seeded server database, its outcome read back from the report item.

#include "model/jobs/uReportItem.h"
#include "model/measurements/uReadingStatusPermanentLog.h"
#include "reports/uItemsCSV.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uSeededReportDatabase.h"
#include "reports/tests/ReportTestFiles.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace model;

namespace fs = std::filesystem;

namespace {

TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return EncodeDateTime(year, month, day, hour, minute, second, 0);
}

// Two controllers with lines of March 2026 (North: two strings, string- and
// block-level readings in several states, stored out of order; South: one
// string), and Quiet without any; lines just outside the period on both
// sides, one at the very midnight after it.
struct TYarrowinSeed {
    int North = 0;
    int South = 0;
    int Quiet = 0;
    std::string Note = "Checked on site\r\nFans replaced";
};

TYarrowinSeed Seeded(TReportDatabase &db)
{
    TYarrowinSeed seed;
    seed.North = db.AddR3300Site("North");
    db.AddStrings(seed.North, {{1, "", 2}, {2, "", 2}});
    seed.South = db.AddR3300Site("South");
    db.AddStrings(seed.South, {{1, "", 1}, {2, "", 1}, {3, "", 1}});
    seed.Quiet = db.AddR3300Site("Quiet");
    db.AddStrings(seed.Quiet, {{1, "", 1}});
    for (const int site : {seed.North, seed.South, seed.Quiet})
        db.SetConnectionStrings(site);
    db.AddReadingStatusPermanentLogs(
        seed.North,
        {{.StringNumber = 2, .MBNumber = 0, .ReadingType = 2, .ReadingValue = 27.5, .LowLimit = 15, .HighLimit = 25,
          .LogDate = At(2026, 3, 10, 8, 15, 30), .StringState = "Float"},
         {.StringNumber = 1, .MBNumber = 2, .ReadingType = 1, .ReadingValue = 13.912, .LowLimit = 12.5F,
          .HighLimit = 13.75F, .LogDate = At(2026, 3, 10, 8, 15, 30), .StringState = "Charge"},
         {.StringNumber = 1, .MBNumber = 0, .ReadingType = 2, .ReadingValue = 12.25, .LowLimit = 15, .HighLimit = 25,
          .LogDate = At(2026, 3, 2, 23, 0, 5), .StringState = "Discharge"},
         {.StringNumber = 2, .MBNumber = 1, .ReadingType = 5, .ReadingValue = 2450, .LowLimit = 1900,
          .HighLimit = 2300, .LogDate = At(2026, 3, 1), .StringState = "Idle"},
         {.StringNumber = 1, .MBNumber = 1, .ReadingType = 1, .ReadingValue = 11.2, .LowLimit = 12.5F,
          .HighLimit = 13.75F, .LogDate = At(2026, 3, 31, 23, 59, 59), .StringState = "Invalid"},
         {.StringNumber = 2, .MBNumber = 2, .ReadingType = 1, .ReadingValue = 14.1, .LowLimit = 12.5F,
          .HighLimit = 13.75F, .LogDate = At(2026, 3, 20, 12), .StringState = "Unknown"},
         // Outside the period.
         {.StringNumber = 1, .MBNumber = 1, .ReadingType = 1, .ReadingValue = 9.9, .LowLimit = 12.5F,
          .HighLimit = 13.75F, .LogDate = At(2026, 4, 1, 12), .StringState = "Charge"},
         {.StringNumber = 1, .MBNumber = 0, .ReadingType = 2, .ReadingValue = 30, .LowLimit = 15, .HighLimit = 25,
          .LogDate = At(2026, 4, 1), .StringState = "Charge"},
         {.StringNumber = 1, .MBNumber = 0, .ReadingType = 2, .ReadingValue = 31, .LowLimit = 15, .HighLimit = 25,
          .LogDate = At(2026, 2, 28, 23, 59, 59), .StringState = "Charge"}});
    db.AddReadingStatusPermanentLogs(
        seed.South,
        {{.StringNumber = 3, .MBNumber = 0, .ReadingType = 2, .ReadingValue = 26, .LowLimit = 15, .HighLimit = 25,
          .LogDate = At(2026, 3, 15, 6, 30), .StringState = "Float"},
         {.StringNumber = 1, .MBNumber = 1, .ReadingType = 1, .ReadingValue = 12.1, .LowLimit = 12.5F,
          .HighLimit = 13.75F, .LogDate = At(2026, 3, 15, 6, 30), .StringState = "Float"}});
    return seed;
}

using TYarrowinEnvironment = TSeededReportDatabase<TYarrowinSeed, Seeded>;

::testing::Environment *const YarrowinEnvironment = ::testing::AddGlobalTestEnvironment(new TYarrowinEnvironment);

TReportDatabase &Db()
{
    return TYarrowinEnvironment::Database();
}

const TYarrowinSeed &Seed()
{
    return TYarrowinEnvironment::Seed();
}

struct TRun {
    int Key = 0;
    TReportItemOutcome Outcome;
    fs::path Output;
    std::string StandardOutput;
    std::string StandardError;
};

class YarrowinProgram : public ::testing::Test {
protected:
    YarrowinProgram()
        : FFolder(Db().Database(), TOBRELLE_LIBRARY, {{"Main", "Database", Db().Database().Params().Database}})
    {
    }

    // Runs the program on a new requested item for the controller with the
    // lines of section "Yarrowin"; the output is named "Dashboard".
    TRun Run(int controller, const std::string &format, const std::string &section)
    {
        TRun run;
        run.Key = Db().AddReportItem(rtYarrowin, risRequested, "");
        Change<TReportItem>(run.Key, [&](TReportItem &item) {
            item.SetFilename("Dashboard");
            item.SetUserNote(Seed().Note);
        });
        FParameterFile = FWork / ("Report5_" + std::to_string(run.Key) + ".tmp");
        std::ofstream(FParameterFile, std::ios::binary)
            << "[Report]\r\nStart=01/03/2026\r\nEnd=31/03/2026 23:59:59\r\nR3300=" << controller
            << "\r\nFormat=" << format << "\r\n[Yarrowin]\r\n"
            << section;
        const TReportProgramResult result = RunReportProgram(
            YARROWIN_PROGRAM, {FParameterFile.string(), std::to_string(run.Key)}, FFolder.Environment(), FWork.Path());
        EXPECT_EQ(result.ExitCode, 0) << result.StandardError;
        EXPECT_FALSE(result.TimedOut);
        run.Outcome = Db().ReadReportItem(run.Key);
        run.Output = FWork / ("Dashboard." + format);
        run.StandardOutput = result.StandardOutput;
        run.StandardError = result.StandardError;
        return run;
    }

    TReportProgramFolder FFolder;
    TTempFolder FWork;
    fs::path FParameterFile;
};

const std::string AllReadings = "MBStrings=1,2\r\nReadingType=1,2,5\r\n";

} // namespace

// The PDF's words by date and by string (every controller).
struct TPdfCase {
    const char *Section;
    std::vector<std::string> InOrder;
};

const std::vector<TPdfCase> &PdfCases()
{
    static const std::vector<TPdfCase> cases = {
        {"Sort option=0\r\n",
         {"Date", "String #", "State", "MB #", "Reading Type", "Reading Value", "Low Limit", "High Limit",
          "01/03/2026 00:00:00 2 Idle 1 Ohmic Value 2450uOhm 1900uOhm 2300uOhm",
          "02/03/2026 23:00:05 1 Discharge - Ambient Temp 12.3ºC 15.0ºC 25.0ºC", "20/03/2026 12:00:00 2 2 MB Voltage 14.10V",
          "31/03/2026 23:59:59 1 Invalid 1 MB Voltage 11.20V 12.50V 13.75V", "System: South", "Log Data",
          "System: Quiet", "No log data for this system", "User Notes:", "Fans replaced"}},
        // By string and date, in Fahrenheit.
        {"Sort option=1\r\nTemperature type=1\r\n",
         {"String", "State", "MB #", "Reading Type", "Reading Value", "Low Limit", "High Limit", "Date",
          "1 Discharge - Ambient Temp 54.1ºF 59.0ºF 77.0ºF 02/03/2026 23:00:05",
          "1 Charge 2 MB Voltage 13.91V 12.50V 13.75V 10/03/2026 08:15:30",
          "1 Invalid 1 MB Voltage 11.20V 12.50V 13.75V 31/03/2026 23:59:59",
          "2 Idle 1 Ohmic Value 2450uOhm", "2 Float - Ambient Temp 81.5ºF", "No log data for this system"}},
    };
    return cases;
}

TEST_F(YarrowinProgram, WritesTheCsvOfOneOrEveryController)
{
    const struct {
        const char *Expected;
        int Controller;
        const char *Section;
    } cases[] = {
        {"NorthByDate.csv", 0, "Sort option=0\r\n"},
        {"NorthByString.csv", 0, "Sort option=1\r\n"},
        {"AllSystems.csv", -2, "Sort option=0\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected);
        const TRun run = Run(c.Controller == 0 ? Seed().North : c.Controller, "csv", AllReadings + c.Section);
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason;
        EXPECT_EQ(run.Outcome.Filename, run.Output.string());
        EXPECT_EQ(FileText(run.Output), ExpectedFile("reports/yarrowin/tests", c.Expected));
        EXPECT_EQ(run.StandardOutput, "Loading data from DB...\nGenerating CSV report...\n");
        EXPECT_TRUE(fs::exists(FWork / (std::to_string(run.Key) + "TReadingStatusPermanentLogs.csv")));
        fs::remove(run.Output);
    }
}

// By date and by string: the column heads in the order, "-" for a string's
// own reading, the states and values with their units; a controller without
// lines says so.
TEST_F(YarrowinProgram, PrintsThePdfByDateAndByString)
{
    for (const TPdfCase &c : PdfCases()) {
        SCOPED_TRACE(c.Section);
        const TRun run = Run(-2, "pdf", AllReadings + c.Section);
        ASSERT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason;
        EXPECT_EQ(run.StandardOutput, "Loading data from DB...\nGenerating PDF report...\n");
        EXPECT_EQ(PdfInfo(run.Output.string(), "Page size"), "595 x 842 pts (A4)");
        const std::string text = Squeezed(PdfText(run.Output));
        ExpectInOrder(text, {"Dashboard History Report", "Report Details", "System: North",
                             "Period: 01/03/2026 to 31/03/2026", "Strings: 1,2 of 2", "Log Data"});
        ExpectInOrder(text, c.InOrder);
        // The title band names the dashboard history, the footer of every
        // page the dashboard log.
        EXPECT_EQ(SubstringCount(text, "Dashboard History Report"), 1U);
        EXPECT_EQ(SubstringCount(text, "Dashboard Log Report Printed on:"),
                  std::stoul(PdfInfo(run.Output.string(), "Pages")));
        EXPECT_EQ(text.find("09.90"), std::string::npos) << "the day after the period";
        EXPECT_TRUE(FontsNotEmbedded(run.Output).empty());
        fs::remove(run.Output);
    }
}

// A format the report cannot write fails the item, naming the format, and
// leaves no output behind.
TEST_F(YarrowinProgram, AnotherFormatFailsTheItem)
{
    const TRun run = Run(Seed().North, "xls", AllReadings);
    EXPECT_EQ(run.Outcome.State, risFailed);
    EXPECT_NE(run.Outcome.Reason.find("\"xls\""), std::string::npos) << run.Outcome.Reason;
    EXPECT_FALSE(fs::exists(run.Output));
}

// The data file is read back with Datasource 1 (dates without their time of
// day); without it the item fails.
TEST_F(YarrowinProgram, ReadsItsDataFileBack)
{
    const TRun missing = Run(Seed().North, "csv", AllReadings + "DataSource=1\r\nReport ID=7701\r\n");
    EXPECT_EQ(missing.Outcome.State, risFailed);
    EXPECT_FALSE(missing.Outcome.Reason.empty());
    fs::remove(missing.Output);

    const TRun first = Run(Seed().North, "csv", AllReadings + "Report ID=7702\r\n");
    ASSERT_EQ(first.Outcome.State, risGenerated) << first.Outcome.Reason;
    const TRun again = Run(Seed().North, "csv", AllReadings + "DataSource=1\r\nReport ID=7702\r\n");
    ASSERT_EQ(again.Outcome.State, risGenerated) << again.Outcome.Reason;
    EXPECT_EQ(again.StandardOutput, "Loading data from CSV...\nGenerating CSV report...\n");
    const std::string text = FileText(again.Output);
    ExpectInOrder(text, {"\"2\",\"Idle\",\"1\",\"Ohmic Value\",\"2450\",\"1900 - 2300\",\"01/03/2026 00:00:00\"",
                         "\"1\",\"Invalid\",\"1\",\"MB Voltage\",\"11.20\",\"12.50 - 13.75\",\"31/03/2026 00:00:00\""});
}

// Through the report archive and the conversion library: the same words in
// both orders, fonts embedded, and the trace names the archive path.
TEST_F(YarrowinProgram, TheUnicodePathPrintsTheSameWords)
{
    FFolder.WriteSettings({{"Main", "UseUnicode", "TRUE"}, {"Main", "UnicodeFont", "DejaVu Sans"}});
    for (const TPdfCase &c : PdfCases()) {
        SCOPED_TRACE(c.Section);
        const TRun run = Run(-2, "pdf", AllReadings + c.Section);
        ASSERT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.StandardError;
        EXPECT_NE(FileText(FFolder.Path() / "ReportGenerator.log").find("UseUnicode\r\n"), std::string::npos);
        EXPECT_EQ(PdfInfo(run.Output.string(), "Page size"), "595 x 842 pts (A4)");
        const std::string text = Squeezed(PdfText(run.Output));
        ExpectInOrder(text, {"Dashboard History Report", "Report Details", "System: North",
                             "Period: 01/03/2026 to 31/03/2026", "Strings: 1,2 of 2", "Log Data"});
        ExpectInOrder(text, c.InOrder);
        EXPECT_TRUE(FontsNotEmbedded(run.Output).empty());
        fs::remove(run.Output);
    }
}

// Random test data: for each controller, each of its strings and each day
// of the period three lines of state "Idle" (block voltage and ohmic value
// of a block 1 to 7, the string's ambient temperature), each value beyond
// one of its limits by the amount its kind draws. Read from the data file.
TEST_F(YarrowinProgram, TestDataHasThreeLinesAStringADay)
{
    const TRun run = Run(-2, "csv", AllReadings + "Datasource=0\r\nReport ID=7710\r\n");
    ASSERT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason;
    EXPECT_EQ(run.StandardOutput, "Generating test data...\nGenerating CSV report...\n");
    TReadingStatusPermanentLogs logs;
    TItemsCSV reader;
    reader.SetFilename((FWork / "7710TReadingStatusPermanentLogs.csv").string());
    reader.SetItems(&logs);
    reader.Read();

    struct TKind {
        int Block;  // 0 a string-level line, else the highest block
        double LowFrom, LowTo, HighFrom, HighTo, ByFrom, ByTo;
    };
    const std::map<int, TKind> kinds = {{1, {7, 10.0, 11.0, 10.0, 15.0, 0.1, 1.1}},
                                        {5, {7, 1900.0, 2198.0, 2000.0, 2298.0, 100.0, 299.0}},
                                        {2, {0, 15.0, 15.0, 25.0, 25.0, 1.0, 5.0}}};
    const std::map<int, int> strings = {{Seed().North, 2}, {Seed().South, 3}, {Seed().Quiet, 1}};
    // Lines by controller, string, day and reading type.
    std::map<std::tuple<int, int, int, int>, int> count;
    constexpr double Slack = 1e-3;  // the limits are singles
    for (const TReadingStatusPermanentLog *log : logs.Records()) {
        const int day = static_cast<int>(std::floor(log->GetLogDate().Value - EncodeDate(2026, 3, 1).Value)) + 1;
        ++count[{log->GetR3300ID(), log->GetStringNumber(), day, log->GetReadingType()}];
        SCOPED_TRACE(std::to_string(log->GetReadingType()) + " on day " + std::to_string(day));
        ASSERT_TRUE(kinds.contains(log->GetReadingType()));
        const TKind &kind = kinds.at(log->GetReadingType());
        EXPECT_EQ(log->GetStringState(), "Idle");
        if (kind.Block == 0)
            EXPECT_EQ(log->GetMBNumber(), 0);
        else {
            EXPECT_GE(log->GetMBNumber(), 1);
            EXPECT_LE(log->GetMBNumber(), kind.Block);
        }
        const double low = log->GetLowLimit();
        const double high = log->GetHighLimit();
        EXPECT_GE(low, kind.LowFrom - Slack);
        EXPECT_LE(low, kind.LowTo + Slack);
        EXPECT_GE(high, kind.HighFrom - Slack);
        EXPECT_LE(high, kind.HighTo + Slack);
        // Both limits are drawn apart, so a low limit may lie above the
        // high one: the value is beyond one of them.
        const double value = log->GetReadingValue();
        const auto within = [&](double by) { return by >= kind.ByFrom - Slack && by <= kind.ByTo + Slack; };
        EXPECT_TRUE(within(value - high) || within(low - value)) << value << " against " << low << " - " << high;
    }
    std::size_t expected = 0;
    for (const auto &[controller, total] : strings)
        for (int string = 1; string <= total; ++string)
            for (int day = 1; day <= 31; ++day)
                for (const auto &[type, kind] : kinds) {
                    EXPECT_EQ((count[{controller, string, day, type}]), 1)
                        << controller << " string " << string << " day " << day << " type " << type;
                    ++expected;
                }
    EXPECT_EQ(logs.Count(), static_cast<int>(expected));
}

// A data file that cannot be written (a folder in its place) is logged and
// the report still comes out.
TEST_F(YarrowinProgram, ADataFileThatCannotBeWrittenIsLogged)
{
    const fs::path blocked = FWork / "7720TReadingStatusPermanentLogs.csv";
    fs::create_directory(blocked);
    const TRun run = Run(Seed().North, "csv", AllReadings + "Sort option=0\r\nReport ID=7720\r\n");
    EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason;
    EXPECT_EQ(FileText(run.Output), ExpectedFile("reports/yarrowin/tests", "NorthByDate.csv"));
    const auto logged = run.StandardError.find("Yarrowin[");
    ASSERT_NE(logged, std::string::npos) << run.StandardError;
    EXPECT_NE(run.StandardError.find("Error when saving csv files. Exception=", logged), std::string::npos)
        << run.StandardError;
    EXPECT_NE(run.StandardError.find(blocked.string(), logged), std::string::npos) << run.StandardError;
    EXPECT_TRUE(fs::is_directory(blocked));
}

// A malformed line in the data file fails the item with the reader's error,
// naming the file and the line, and the file stays as it was.
TEST_F(YarrowinProgram, AMalformedDataFileFailsTheItemAndStays)
{
    const fs::path file = FWork / "7730TReadingStatusPermanentLogs.csv";
    const TRun first = Run(Seed().North, "csv", AllReadings + "Report ID=7730\r\n");
    ASSERT_EQ(first.Outcome.State, risGenerated) << first.Outcome.Reason;
    fs::remove(first.Output);
    std::ofstream(file, std::ios::binary | std::ios::app) << "1,2,3\r\n";
    const std::string before = FileText(file);

    const TRun run = Run(Seed().North, "csv", AllReadings + "DataSource=1\r\nReport ID=7730\r\n");
    EXPECT_EQ(run.Outcome.State, risFailed);
    EXPECT_NE(run.Outcome.Reason.find("File " + file.string() + ", Line \"1,2,3\" - CSV column count 3"),
              std::string::npos)
        << run.Outcome.Reason;
    EXPECT_EQ(FileText(file), before);
    EXPECT_FALSE(fs::exists(run.Output));
}
