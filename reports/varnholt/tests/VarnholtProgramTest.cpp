// Varnholt run as the report server runs it: a child process against a
// seeded scratch database of its own (the program reads every controller),
// its outcome read back from the report item.

#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/tests/ReportTestFiles.h"
#include "server/engine/tests/QueryDatabase.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

constexpr double Second = 1.0 / 86400.0;
constexpr double Minute = 1.0 / 1440.0;
const TDateTime March1 = EncodeDate(2026, 3, 1);
const TDateTime March31 = EncodeDate(2026, 3, 31);

TDateTime At(int day, int hour, int second = 0)
{
    return TDateTime(EncodeDateTime(2026, 3, day, hour, 0, 0, 0).Value + second * Second);
}

// The lines of a CSV file with the time of the run masked.
std::string Masked(std::string text)
{
    const std::string head = "File Generated: ";
    const auto at = text.find(head);
    if (at != std::string::npos)
        text.replace(at + head.size(), text.find("\r\n", at) - at - head.size(), "<time of the run>");
    return text;
}

// A report program folder on a database of the fixture's, and runs of the
// program on new report items.
class TVarnholtRunner {
public:
    explicit TVarnholtRunner(TReportDatabase &db)
        : FDb(db), FFolder(db.Database(), TOBRELLE_LIBRARY, {{"Main", "Database", db.Database().Params().Database}})
    {
    }

    struct TRun {
        int Key = 0;
        TReportItemOutcome Outcome;
        TReportProgramResult Program;
        fs::path ParameterFile;
    };

    // A run over the period with `varnholt` as section "Varnholt" ("key=value"
    // lines, CR LF); the output is named "Summary".
    TRun Run(TDateTime start, TDateTime end, const std::string &varnholt)
    {
        TRun run;
        run.Key = FDb.AddReportItem(rtVarnholt, risRequested, "", 0);
        Change<TReportItem>(run.Key, [&](TReportItem &item) { item.SetFilename("Summary"); });
        run.ParameterFile = FWork / ("Report6_" + std::to_string(run.Key) + ".tmp");
        std::ofstream(run.ParameterFile, std::ios::binary)
            << "[Report]\r\nStart=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", start)
            << "\r\nEnd=" << FormatDateTime("dd/mm/yyyy hh:nn:ss", end) << "\r\n[Varnholt]\r\n"
            << varnholt;
        run.Program = RunReportProgram(VARNHOLT_PROGRAM, {run.ParameterFile.string(), std::to_string(run.Key)},
                                       FFolder.Environment(), FWork.Path());
        EXPECT_EQ(run.Program.ExitCode, 0) << run.Program.StandardError;
        EXPECT_FALSE(run.Program.TimedOut);
        run.Outcome = FDb.ReadReportItem(run.Key);
        return run;
    }

    fs::path Csv() const { return FWork / "Summary.csv"; }

    // The CSV of a run that ended well, the time of the run masked.
    std::string CsvText(const TRun &run) const
    {
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        EXPECT_EQ(run.Outcome.Filename, Csv().string());
        return Masked(FileText(Csv()));
    }

    const TTempFolder &Work() const { return FWork; }

private:
    TReportDatabase &FDb;
    TReportProgramFolder FFolder;
    TTempFolder FWork;
};

// The sites of the counting runs, all evaluated already, in March 2026:
//
// "Empty Yard": no strings.
// "Quad Hall": strings 1 to 4; its only discharge (5 March 10:00, 700 s,
// 5 Ah each) involved strings 1, 2 and 3, starting 10 s apart.
// "Dock 4, "East"": string 1 "Main" with discharges of 8 s (0.5 Ah), 9 s
// (0.5 Ah), 59, 60, 599 and 600 s (1 Ah each) on 2 March at 08:00 to 13:00,
// and of 13 h and 12 h (10 Ah each) on 10 and 20 March; string 2 "Spare"
// with two of 120 s (2 Ah each), one starting 60 s after string 1's of
// 60 s and one 61 s after string 1's of 599 s.
struct TCountingSeed {
    int Empty = 0;
    int Quad = 0;
    int Dock = 0;
};

TCountingSeed SeedCounting(TReportDatabase &db)
{
    TCountingSeed seed;
    seed.Empty = db.AddR3300Site("Empty Yard");

    seed.Quad = db.AddR3300Site("Quad Hall");
    const auto quad = db.AddDischargeStrings(seed.Quad, {{.Number = 1, .Name = "Q1", .Monoblocks = 1},
                                                         {.Number = 2, .Name = "Q2", .Monoblocks = 1},
                                                         {.Number = 3, .Name = "Q3", .Monoblocks = 1},
                                                         {.Number = 4, .Name = "Q4", .Monoblocks = 1}});
    for (int s = 0; s < 3; ++s)
        db.AddEvaluatedDischargeHeader(quad[static_cast<std::size_t>(s)].StringInput, At(5, 10, 10 * s), 700, 5.0F);
    db.SetConnectionStrings(seed.Quad);

    seed.Dock = db.AddR3300Site("Dock 4, \"East\"");
    const auto dock = db.AddDischargeStrings(
        seed.Dock, {{.Number = 1, .Name = "Main", .Monoblocks = 1}, {.Number = 2, .Name = "Spare", .Monoblocks = 1}});
    const int main = dock[0].StringInput;
    const int spare = dock[1].StringInput;
    db.AddEvaluatedDischargeHeader(main, At(2, 8), 8, 0.5F);
    db.AddEvaluatedDischargeHeader(main, At(2, 9), 9, 0.5F);
    db.AddEvaluatedDischargeHeader(main, At(2, 10), 59, 1.0F);
    db.AddEvaluatedDischargeHeader(main, At(2, 11), 60, 1.0F);
    db.AddEvaluatedDischargeHeader(main, At(2, 12), 599, 1.0F);
    db.AddEvaluatedDischargeHeader(main, At(2, 13), 600, 1.0F);
    db.AddEvaluatedDischargeHeader(main, At(10, 6), 13 * 3600, 10.0F);
    db.AddEvaluatedDischargeHeader(main, At(20, 6), 12 * 3600, 10.0F);
    db.AddEvaluatedDischargeHeader(spare, At(2, 11, 60), 120, 2.0F);
    db.AddEvaluatedDischargeHeader(spare, At(2, 12, 61), 120, 2.0F);
    db.SetConnectionStrings(seed.Dock);
    return seed;
}

class VarnholtProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = std::make_unique<TReportDatabase>();
        // One connection for the whole seed: each record still commits on
        // its own, but is not a new connection and structure load.
        TKroItemAccessLock connection(true);
        FSeed = SeedCounting(*FDatabase);
    }
    static void TearDownTestSuite() { FDatabase.reset(); }

    std::string Expected(const std::string &name) const
    {
        return Masked(ExpectedFile("reports/varnholt/tests", name));
    }

    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline TCountingSeed FSeed;
    TVarnholtRunner FRunner{*FDatabase};
};

} // namespace

// One row per site: the controller without strings has zeros and no
// ampere-hours; Quad Hall's discharge of three of four strings counts once
// and is marked; at Dock 4 the strings' starts 60 s apart count once, 61 s
// apart twice; the total of more than a day keeps its whole hours; the site
// name with a comma and quotes keeps the columns.
TEST_F(VarnholtProgram, CsvBySite)
{
    const auto run = FRunner.Run(March1, March31, "RawDataFormat=1\r\n");
    EXPECT_EQ(FRunner.CsvText(run), Expected("VarnholtBySite.csv"));
    EXPECT_FALSE(fs::exists(run.ParameterFile));
    EXPECT_NE(run.Program.StandardOutput.find("System 0 Empty Yard\n"), std::string::npos)
        << run.Program.StandardOutput;
}

// One row per string, by site name and string number; a string's short
// discharges still add their ampere-hours when they are not counted.
TEST_F(VarnholtProgram, CsvByStringIgnoringShortDischarges)
{
    const auto run = FRunner.Run(March1, March31, "RawDataFormat=1\r\nByString=1\r\nIgnoreShort=1\r\n");
    EXPECT_EQ(FRunner.CsvText(run), Expected("VarnholtByStringIgnoreShort.csv"));
}

// Counting the short ones too moves only Dock 4's short class, total and
// duration, by the discharge of 8 s.
TEST_F(VarnholtProgram, IgnoringShortDischargesLeavesOutEightSecondsOnly)
{
    const auto counted = FRunner.Run(March1, March31, "RawDataFormat=1\r\nByString=1\r\n");
    const std::string text = FRunner.CsvText(counted);
    EXPECT_NE(text.find("\"Dock 4, \"\"East\"\"\",\"Main\",\"3\",\"2\",\"3\",\"8\",\"25.22\",\"25.0\"\r\n"),
              std::string::npos)
        << text;
    const auto ignoring = FRunner.Run(March1, March31, "RawDataFormat=1\r\nByString=1\r\nIgnoreShort=1\r\n");
    EXPECT_NE(FRunner.CsvText(ignoring).find(
                  "\"Dock 4, \"\"East\"\"\",\"Main\",\"2\",\"2\",\"3\",\"7\",\"25.22\",\"25.0\"\r\n"),
              std::string::npos);
}

// Unreadable values of the section take their defaults: by site, short
// discharges counted.
TEST_F(VarnholtProgram, UnreadableValuesTakeTheirDefaults)
{
    const auto run = FRunner.Run(March1, March31, "RawDataFormat=1\r\nByString=perhaps\r\nIgnoreShort=\r\n");
    EXPECT_EQ(FRunner.CsvText(run), Expected("VarnholtBySite.csv"));
}

// A CSV file that cannot be written fails the item with the reason.
TEST_F(VarnholtProgram, ACsvThatCannotBeWrittenFailsTheItem)
{
    fs::create_directory(FRunner.Csv());
    const auto run = FRunner.Run(March1, March31, "RawDataFormat=1\r\n");
    EXPECT_EQ(run.Outcome.State, risFailed);
    EXPECT_NE(run.Outcome.Reason.find("Unable to save file " + FRunner.Csv().string()), std::string::npos)
        << run.Outcome.Reason;
    EXPECT_NE(run.Program.StandardError.find("Exception when generating disharge summary report CSV file - "),
              std::string::npos)
        << run.Program.StandardError;
}

// The period is widened to whole days and named as people read it.
TEST_F(VarnholtProgram, PeriodTexts)
{
    const struct {
        TDateTime Start, End;
        const char *Line;
    } cases[] = {
        {At(1, 15), At(31, 9), "Period: Month of March 2026\r\n"},
        {At(3, 0), At(20, 0), "Period: 03/03/2026 to 20/03/2026\r\n"},
        {At(2, 12), At(2, 12), "Period: 02/03/2026\r\n"},
        {EncodeDate(2026, 1, 1), EncodeDate(2026, 12, 31), "Period: Year of 2026\r\n"},
        // The same day of another year is no single day.
        {EncodeDate(2025, 3, 2), At(2, 12), "Period: 02/03/2025 to 02/03/2026\r\n"},
    };
    for (const auto &c : cases) {
        const auto run = FRunner.Run(c.Start, c.End, "RawDataFormat=1\r\n");
        EXPECT_NE(FRunner.CsvText(run).find(c.Line), std::string::npos) << c.Line;
    }
}

namespace {

// Three minutes at -20 A from the start, as the string's voltage (from
// `rest` down to `low`) or current recorded them: a discharge summary can
// be computed from them.
std::vector<TReportSample> Discharging(TDateTime start, float rest, float low)
{
    std::vector<TReportSample> samples;
    for (int minute = 0; minute <= 4; ++minute)
        samples.push_back({start + minute * Minute, minute == 0 || minute == 4 ? rest : low});
    return samples;
}

// The headers of the upgrade runs, stored as before summaries existed, on
// a database of each test's own (the runs change them):
//
// "Held Lane", string 1 "Held": on its string voltage a plain "D" at 10
// March 10:00 with five samples, a plain "D" 30 s later, a "C" on 12 March
// and a summary header of version 2 at 25 March 14:00; on its current a
// plain "D" at 10 March 10:00 and one at 25 March 14:00.
// "Spur Row": string 1 with two string-voltage inputs, the first with a
// plain "D" at 10 March 10:00.
struct TUpgradeSeed {
    int Voltage = 0;
    int Current = 0;
    int Plain = 0;
    int Duplicate = 0;
    int Charge = 0;
    int Version2 = 0;
    int CurrentPlain = 0;
    int SpurVoltage = 0;
    int SpurPlain = 0;
};

TUpgradeSeed SeedUpgrade(TReportDatabase &db)
{
    TUpgradeSeed seed;
    const int held = db.AddR3300Site("Held Lane");
    const auto strings =
        db.AddDischargeStrings(held, {{.Number = 1, .Name = "Held", .Monoblocks = 2, .DischargeThreshold = -5.0}});
    seed.Voltage = strings[0].StringInput;
    seed.Current = strings[0].CurrentInput;
    const TDateTime first = At(10, 10);
    seed.Plain = db.AddDataHeader(seed.Voltage, first, "D", Discharging(first, 54.0F, 50.0F));
    seed.Duplicate =
        db.AddDataHeader(seed.Voltage, first + 30 * Second, "D", Discharging(first + 30 * Second, 54.0F, 51.0F));
    seed.CurrentPlain = db.AddDataHeader(seed.Current, first, "D", Discharging(first, 0.0F, -20.0F));
    seed.Charge = db.AddDataHeader(seed.Voltage, At(12, 10), "C", Discharging(At(12, 10), 54.0F, 56.0F));
    const TDateTime third = At(25, 14);
    seed.Version2 = db.AddDischargeSummaryHeader(seed.Voltage, third, 2, Discharging(third, 54.0F, 49.0F));
    db.AddDataHeader(seed.Current, third, "D", Discharging(third, 0.0F, -20.0F));
    db.SetConnectionStrings(held);

    const int spur = db.AddR3300Site("Spur Row");
    seed.SpurVoltage = db.AddInput(spur, {.Kind = TReportInputKind::StringVoltage, .StringNumber = 1, .Name = "Spur"});
    db.AddInput(spur, {.Kind = TReportInputKind::StringVoltage, .StringNumber = 1, .Name = "Spur again"});
    db.AddInput(spur, {.Kind = TReportInputKind::MonoblockVoltage, .StringNumber = 1, .Monoblock = 1});
    seed.SpurPlain = db.AddDataHeader(seed.SpurVoltage, first, "D", Discharging(first, 54.0F, 50.0F));
    db.SetConnectionStrings(spur);
    return seed;
}

const TReportStoredHeader *ByKey(const std::vector<TReportStoredHeader> &headers, int key)
{
    for (const TReportStoredHeader &header : headers)
        if (header.Key == key)
            return &header;
    return nullptr;
}

const TReportStoredHeader *At(const std::vector<TReportStoredHeader> &headers, TDateTime start)
{
    for (const TReportStoredHeader &header : headers)
        if (std::abs(header.StartDate - start) < Second / 2)
            return &header;
    return nullptr;
}

class VarnholtHeaderUpgrade : public ::testing::Test {
protected:
    TReportDatabase FDb;
    TUpgradeSeed FSeed = SeedUpgrade(FDb);
    TVarnholtRunner FRunner{FDb};
};

} // namespace

// The plain discharge header becomes a summary header under a new key with
// its samples; the outdated summary header is evaluated again in place;
// the duplicate within a minute, the charge header, the current's headers
// and the string of two string-voltage inputs stay as they were. Both
// discharges are counted.
TEST_F(VarnholtHeaderUpgrade, PlainAndOutdatedHeadersAreBroughtUpToDate)
{
    const auto run = FRunner.Run(March1, March31, "RawDataFormat=1\r\n");
    const std::string text = FRunner.CsvText(run);
    EXPECT_NE(text.find("\r\nHeld Lane,\"0\",\"2\",\"0\",\"2\","), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nSpur Row,\"0\",\"0\",\"0\",\"0\",\"00.00\",\"-\"\r\n"), std::string::npos) << text;
    const std::string &debug = run.Program.StandardError;
    EXPECT_NE(debug.find(": REPLACE Start 10-03-2026 10:00:00\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find(": UPDATE Start 25-03-2026 14:00:00\n"), std::string::npos) << debug;
    EXPECT_EQ(debug.find(": REPLACE Start 10-03-2026 10:00:30"), std::string::npos) << debug;

    const std::vector<TReportStoredHeader> headers = FDb.StoredHeaders(FSeed.Voltage);
    ASSERT_EQ(headers.size(), 4U);
    EXPECT_EQ(ByKey(headers, FSeed.Plain), nullptr);
    const TReportStoredHeader *replaced = At(headers, At(10, 10));
    ASSERT_NE(replaced, nullptr);
    EXPECT_GT(replaced->Key, FSeed.Version2);
    EXPECT_EQ(replaced->ClassName, "TDischargeSummaryHeader");
    EXPECT_GE(replaced->Version, 3);
    EXPECT_EQ(replaced->Samples, 5);
    EXPECT_GT(replaced->StartTime.Value, 0);
    const TReportStoredHeader *updated = ByKey(headers, FSeed.Version2);
    ASSERT_NE(updated, nullptr);
    EXPECT_GE(updated->Version, 3);
    EXPECT_EQ(updated->Samples, 5);
    for (const int unchanged : {FSeed.Duplicate, FSeed.Charge}) {
        const TReportStoredHeader *header = ByKey(headers, unchanged);
        ASSERT_NE(header, nullptr) << unchanged;
        EXPECT_EQ(header->ClassName, "TDeviceInputDataHeader") << unchanged;
        EXPECT_EQ(header->Samples, 5) << unchanged;
    }
    const auto current = FDb.StoredHeaders(FSeed.Current);
    ASSERT_EQ(current.size(), 2U);
    for (const TReportStoredHeader &header : current)
        EXPECT_EQ(header.ClassName, "TDeviceInputDataHeader");
    const auto spur = FDb.StoredHeaders(FSeed.SpurVoltage);
    ASSERT_EQ(spur.size(), 1U);
    EXPECT_EQ(spur[0].Key, FSeed.SpurPlain);
    EXPECT_EQ(spur[0].ClassName, "TDeviceInputDataHeader");

    // A second run finds nothing left to bring up to date.
    const auto again = FRunner.Run(March1, March31, "RawDataFormat=1\r\n");
    EXPECT_EQ(FRunner.CsvText(again), text);
    EXPECT_EQ(again.Program.StandardError.find(" Start "), std::string::npos) << again.Program.StandardError;
}

// A header whose replacement fails (its row held by another connection) is
// logged; the report still counts its discharge and the header stays.
TEST_F(VarnholtHeaderUpgrade, AFailedReplacementIsLoggedAndTheDischargeStillCounts)
{
    TVarnholtRunner::TRun run;
    {
        TRowLock lock(&TDeviceInputDataHeader::StaticClass(), FSeed.Plain);
        run = FRunner.Run(March1, March31, "RawDataFormat=1\r\n");
    }
    const std::string text = FRunner.CsvText(run);
    EXPECT_NE(text.find("\r\nHeld Lane,\"0\",\"2\",\"0\",\"2\","), std::string::npos) << text;
    EXPECT_NE(run.Program.StandardError.find("Discharge header not stored"), std::string::npos)
        << run.Program.StandardError;
    const std::vector<TReportStoredHeader> headers = FDb.StoredHeaders(FSeed.Voltage);
    const TReportStoredHeader *held = ByKey(headers, FSeed.Plain);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->ClassName, "TDeviceInputDataHeader");
    EXPECT_EQ(held->Samples, 5);
}

// The PDF: A4 landscape under its title, the column heads, the mark and
// the footnote for the site whose discharge missed a string; every font
// embedded.
TEST_F(VarnholtProgram, PdfBySite)
{
    const auto run = FRunner.Run(March1, March31, "IgnoreShort=1\r\n");
    const fs::path pdf = FRunner.Work() / "Summary.pdf";
    ASSERT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
    EXPECT_EQ(run.Outcome.Filename, pdf.string());
    EXPECT_EQ(FontsNotEmbedded(pdf), std::vector<std::string>{});
    const std::string pageSize = PdfInfo(pdf.string(), "Page size");
    EXPECT_NE(pageSize.find("(A4)"), std::string::npos) << pageSize;
    EXPECT_GT(std::stod(pageSize), std::stod(pageSize.substr(pageSize.find('x') + 1))) << "landscape: " << pageSize;
    const std::string text = Squeezed(PdfText(pdf));
    ExpectInOrder(text, {"Discharge Summary Report", "Period: Month of March 2026", "Ignore very short discharges: Yes",
                         "System Name", "Dock 4, \"East\" All 2 3 3 8* 25:24:07 29.0",
                         "Empty Yard All 0 0 0 0 00:00:00 -", "Quad Hall All 0 0 1 1* 00:11:40 15.0",
                         "* Not all strings went into discharge at the same times"});
}
