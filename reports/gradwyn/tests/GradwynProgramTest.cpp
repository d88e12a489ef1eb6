// Gradwyn run as the report server runs it: a child process against a
// seeded server database, its CSV compared with checked-in files and its
// outcome read back from the report item.

#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "reports/tests/ReportTestFiles.h"
#include "server/engine/tests/QueryDatabase.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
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
const std::string ExpectedFolder = "reports/gradwyn/tests";
const std::string Note = "Block 2 watched\r\nSee \"log\" book";

TDateTime MarchNoon(int day)
{
    return EncodeDateTime(2026, 3, day, 12, 0, 0, 0);
}

using TSummaries = std::vector<TReportSummarySeed>;

void Daily(TSummaries &summaries, int input, int first, int last, float average)
{
    for (int day = first; day <= last; ++day)
        summaries.push_back({input, MarchNoon(day), average - 0.1F, average + 0.1F,
                             average + 0.25F * static_cast<float>(day - first)});
}

// Samples at the seconds from the start.
std::vector<TReportSample> Samples(TDateTime start, const std::vector<std::pair<int, float>> &points)
{
    std::vector<TReportSample> samples;
    for (const auto &[seconds, value] : points)
        samples.push_back({start + seconds * Second, value});
    return samples;
}

// A plain discharge of the string from `start`: the current at -20 A for
// `seconds`, the string and the monoblocks' voltages falling. With a
// summary version the string's header is a discharge summary header of
// that evaluation, not yet evaluated.
void AddDischarge(TReportDatabase &db, const TReportDischargeStringInputs &string, TDateTime start, int seconds,
                  float blockEnd, int &stringHeader, int summaryVersion = 0)
{
    db.AddDataHeader(string.CurrentInput, start, "D",
                     Samples(start, {{0, -20.0F}, {seconds / 2, -20.0F}, {seconds, -20.0F}, {seconds + 60, 0.0F}}));
    const std::vector<TReportSample> stringSamples =
        Samples(start, {{0, 54.0F}, {seconds / 2, 51.0F}, {seconds, 49.6F}});
    stringHeader = summaryVersion == 0
                       ? db.AddDataHeader(string.StringInput, start, "D", stringSamples)
                       : db.AddDischargeSummaryHeader(string.StringInput, start, summaryVersion, stringSamples);
    for (int input : string.BlockInputs)
        db.AddDataHeader(input, start, "D", Samples(start, {{0, 13.5F}, {seconds / 2, 12.8F}, {seconds, blockEnd}}));
}

// The sites of the runs; summaries at noon of 1 to 3 March 2026.
//
// LeadAcid "Oak Hill" (battery type "Volta VX-200", 150 Ah): string 1
// "North Bank" of 4 blocks with ohmic inputs and a plain discharge of 1 h
// 2 min 5 s at 10 March 10:00; string 2 "Middle Bank" (2 blocks) with two
// string-voltage inputs and a plain discharge on one; string 3 "South
// Bank" (2 blocks) a plain discharge of three minutes at 20 March 09:00.
// Lithium "Cell Yard": string 1 of 4 blocks. Plain "Bare Lane": string 1
// of 4 blocks without post temperatures or ohmic inputs, no battery type.
// "Held Yard": string 1 a plain discharge, string 2 a summary header of
// evaluation 2, each of 2 blocks (the tests lock their rows). "Lost Yard":
// three strings of 2 blocks with a plain discharge each, string 2's
// string-voltage input stored with a type the device-input store does not
// read, so that the store does not hold it.
struct TSeed {
    int LeadAcid = 0;
    int Lithium = 0;
    int Plain = 0;
    int North = 0;  // string-voltage inputs
    int Middle = 0;
    int South = 0;
    int NorthPlain = 0;  // their plain headers
    int MiddlePlain = 0;
    int SouthPlain = 0;
    int Held = 0;
    int HeldPlainInput = 0;
    int HeldPlain = 0;
    int HeldOutdatedInput = 0;
    int HeldOutdated = 0;
    int Lost = 0;
    std::vector<int> LostInputs;  // string-voltage inputs by string from 1
    std::vector<int> LostPlain;   // their plain headers
};

void SeedStringSummaries(TSummaries &summaries, TReportDatabase &db, const TReportDischargeStringInputs &string)
{
    db.SetFloatLimits(TReportInputKind::AmbientTemperature, string.AmbientInput, 20.0F, 35.0F);
    Daily(summaries, string.AmbientInput, 1, 3, 21.0F);
    for (int input : string.BlockInputs) {
        db.SetFloatLimits(TReportInputKind::MonoblockVoltage, input, 13.0F, 14.0F);
        Daily(summaries, input, 1, 3, 13.5F);
    }
    for (int input : string.PostTemperatureInputs) {
        db.SetFloatLimits(TReportInputKind::PostTemperature, input, 10.0F, 40.0F);
        Daily(summaries, input, 1, 3, 25.0F);
    }
}

TSeed SeedSites(TReportDatabase &db)
{
    TSeed seed;
    const int battery = db.AddBatteryType("Volta", "VX-200", 150.0, "", "");
    seed.LeadAcid = db.AddR3300Site("Oak Hill");
    db.SetSiteBatteryType(seed.LeadAcid, battery);
    const auto strings = db.AddDischargeStrings(
        seed.LeadAcid, {{.Number = 1, .Name = "North Bank", .Monoblocks = 4, .DischargeThreshold = -5.0},
                        {.Number = 2, .Name = "Middle Bank", .Monoblocks = 2, .DischargeThreshold = -5.0},
                        {.Number = 3, .Name = "South Bank", .Monoblocks = 2, .DischargeThreshold = -5.0}});
    db.AddInput(seed.LeadAcid, {.Kind = TReportInputKind::StringVoltage, .StringNumber = 2, .Name = "Middle again"});
    TSummaries summaries;
    for (const auto &string : strings)
        SeedStringSummaries(summaries, db, string);
    const std::vector<int> ohmic = db.AddOhmicInputs(seed.LeadAcid, 1, 4, 1000.0F);
    for (int input : ohmic) {
        db.SetFloatLimits(TReportInputKind::Impedance, input, 800.0F, 1500.0F);
        Daily(summaries, input, 1, 3, 1020.0F);
    }
    seed.North = strings[0].StringInput;
    seed.Middle = strings[1].StringInput;
    seed.South = strings[2].StringInput;
    AddDischarge(db, strings[0], EncodeDateTime(2026, 3, 10, 10, 0, 0, 0), 3725, 12.10F, seed.NorthPlain);
    AddDischarge(db, strings[1], EncodeDateTime(2026, 3, 15, 10, 0, 0, 0), 600, 12.50F, seed.MiddlePlain);
    AddDischarge(db, strings[2], EncodeDateTime(2026, 3, 20, 9, 0, 0, 0), 180, 12.90F, seed.SouthPlain);
    db.SetConnectionStrings(seed.LeadAcid);

    seed.Lithium = db.AddLithiumSite("Cell Yard");
    const auto cells = db.AddDischargeStrings(seed.Lithium, {{.Number = 1, .Name = "Rack A", .Monoblocks = 4}});
    SeedStringSummaries(summaries, db, cells[0]);
    db.SetConnectionStrings(seed.Lithium);

    seed.Plain = db.AddR3300Site("Bare Lane");
    const auto bare =
        db.AddDischargeStrings(seed.Plain, {{.Number = 1, .Name = "Only", .Monoblocks = 4, .PostTemperatures = false}});
    SeedStringSummaries(summaries, db, bare[0]);
    db.SetConnectionStrings(seed.Plain);

    seed.Held = db.AddR3300Site("Held Yard");
    const auto held = db.AddDischargeStrings(
        seed.Held, {{.Number = 1, .Name = "East", .Monoblocks = 2, .DischargeThreshold = -5.0},
                    {.Number = 2, .Name = "West", .Monoblocks = 2, .DischargeThreshold = -5.0}});
    seed.HeldPlainInput = held[0].StringInput;
    seed.HeldOutdatedInput = held[1].StringInput;
    AddDischarge(db, held[0], EncodeDateTime(2026, 3, 11, 10, 0, 0, 0), 600, 12.20F, seed.HeldPlain);
    AddDischarge(db, held[1], EncodeDateTime(2026, 3, 12, 10, 0, 0, 0), 900, 12.40F, seed.HeldOutdated, 2);
    db.SetConnectionStrings(seed.Held);

    seed.Lost = db.AddR3300Site("Lost Yard");
    const auto lost = db.AddDischargeStrings(
        seed.Lost, {{.Number = 1, .Name = "One", .Monoblocks = 2, .DischargeThreshold = -5.0},
                    {.Number = 2, .Name = "Two", .Monoblocks = 2, .DischargeThreshold = -5.0},
                    {.Number = 3, .Name = "Three", .Monoblocks = 2, .DischargeThreshold = -5.0}});
    for (const auto &string : lost) {
        seed.LostInputs.push_back(string.StringInput);
        AddDischarge(db, string, EncodeDateTime(2026, 3, 10 + static_cast<int>(seed.LostInputs.size()), 10, 0, 0, 0),
                     300, 12.30F, seed.LostPlain.emplace_back());
    }
    db.SetConnectionStrings(seed.Lost);
    db.SetStoredDeviceType(seed.LostInputs[1], "3 ");
    db.AddSummaries(summaries);
    return seed;
}

class GradwynProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = std::make_unique<TReportDatabase>();
        // One connection for the whole seed: each record still commits on
        // its own, but is not a new connection and structure load.
        TKroItemAccessLock connection(true);
        FSeed = SeedSites(*FDatabase);
    }
    static void TearDownTestSuite() { FDatabase.reset(); }
    static TReportDatabase &Db() { return *FDatabase; }
    static const TSeed &Seed() { return FSeed; }

    GradwynProgram()
        : FFolder(Db().Database(), TOBRELLE_LIBRARY, {{"Main", "Database", Db().Database().Params().Database}})
    {
    }

    struct TRun {
        int Key = 0;
        TReportItemOutcome Outcome;
        TReportProgramResult Program;
        std::string Csv;  // the output's text, empty without one
    };

    // A run on a new requested item of the controller for March 2026 in
    // `format` (none: the key left out) with `gradwyn` as section "Gradwyn"
    // ("key=value" lines, CR LF).
    TRun Run(int controller, const std::string &gradwyn, const std::string &format = "csv")
    {
        TRun run;
        run.Key = Db().AddReportItem(rtGradwyn, risRequested, "", controller);
        Change<TReportItem>(run.Key, [&](TReportItem &item) {
            item.SetFilename("Block");
            item.SetUserNote(Note);
        });
        const fs::path parameters = FWork.Path() / ("Report4_" + std::to_string(run.Key) + ".tmp");
        std::ofstream(parameters, std::ios::binary)
            << "[Report]\r\nStart=01/03/2026 00:00:00\r\nEnd=31/03/2026 23:59:59\r\nR3300=" << controller << "\r\n"
            << (format.empty() ? "" : "Format=" + format + "\r\n") << "[Gradwyn]\r\n"
            << gradwyn;
        run.Program = RunReportProgram(GRADWYN_PROGRAM, {parameters.string(), std::to_string(run.Key)},
                                       FFolder.Environment(), FWork.Path());
        EXPECT_EQ(run.Program.ExitCode, 0) << run.Program.StandardError;
        run.Outcome = Db().ReadReportItem(run.Key);
        if (fs::exists(run.Outcome.Filename))
            run.Csv = FileText(run.Outcome.Filename);
        return run;
    }

    TRun Generated(int controller, const std::string &gradwyn)
    {
        TRun run = Run(controller, gradwyn);
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        return run;
    }

    std::vector<std::string> DataFiles() const
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(FWork.Path()))
            if (entry.path().extension() == ".csv" && entry.path().filename().string().rfind("77", 0) == 0)
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TReportProgramFolder FFolder;
    TTempFolder FWork;

private:
    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline TSeed FSeed;
};

// The text without its discharge section.
std::string WithoutDischarges(const std::string &csv)
{
    const std::string head = "\"\",\r\n\"\",\r\n\"Discharges\",";
    const std::string next = "\"\",\r\n\"\",\r\n\"User Notes:\",";
    const auto from = csv.find(head);
    const auto to = csv.find(next);
    if (from == std::string::npos || to == std::string::npos)
        return csv;
    return csv.substr(0, from) + csv.substr(to);
}

// The lines of the discharge section, from its column line on.
std::vector<std::string> DischargeLines(const std::string &csv)
{
    std::vector<std::string> lines;
    auto at = csv.find("\"Start Time\",");
    while (at != std::string::npos && csv.compare(at, 3, "\"\",") != 0) {
        const auto end = csv.find("\r\n", at);
        lines.push_back(csv.substr(at, end - at));
        at = end == std::string::npos ? end : end + 2;
    }
    return lines;
}

// Whether a line of the standard error is an error-level log entry holding
// the text.
bool LoggedAsError(const std::string &standardError, const std::string &text)
{
    std::size_t from = 0;
    while (from < standardError.size()) {
        const auto end = std::min(standardError.find('\n', from), standardError.size());
        const std::string line = standardError.substr(from, end - from);
        if (line.rfind("Error", 0) == 0 && line.find(text) != std::string::npos)
            return true;
        from = end + 1;
    }
    return false;
}

} // namespace

// Every section of a lead-acid block: its head with the battery, the
// measurements, every string's discharges but the one with two string
// voltages (the string after it keeps its own), the block's end voltage,
// the string's average and a span of 1 h 2 min 5 s as 3725 s; the console
// line of the block.
TEST_F(GradwynProgram, LeadAcidBlockWithDischarges)
{
    const TRun run = Generated(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\n");
    EXPECT_EQ(run.Csv, ExpectedFile(ExpectedFolder, "OakHillCelsius.csv"));
    EXPECT_NE(run.Program.StandardOutput.find("String:1 Block:2\n"), std::string::npos) << run.Program.StandardOutput;
}

// Fahrenheit: the limits with their unit, the daily values without.
TEST_F(GradwynProgram, TemperaturesInFahrenheit)
{
    const TRun run = Generated(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\nTemperature type=1\r\n");
    EXPECT_EQ(run.Csv, ExpectedFile(ExpectedFolder, "OakHillFahrenheit.csv"));
    EXPECT_NE(run.Csv.find("\"Limits: 68.0\u00BAF - 95.0\u00BAF\","), std::string::npos);
}

TEST_F(GradwynProgram, LithiumSiteHasNoBatteryLines)
{
    const TRun run = Generated(Seed().Lithium, "MBString=1\r\nMBNumber=3\r\n");
    EXPECT_EQ(run.Csv, ExpectedFile(ExpectedFolder, "CellYard.csv"));
}

// No post-temperature or ohmic sections, nor their data files; the four
// others are written under the report ID.
TEST_F(GradwynProgram, SiteWithoutPostTemperatureOrOhmicInputs)
{
    const TRun run = Generated(Seed().Plain, "MBString=1\r\nMBNumber=4\r\nReport ID=77\r\n");
    EXPECT_EQ(run.Csv, ExpectedFile(ExpectedFolder, "BareLane.csv"));
    EXPECT_EQ(DataFiles(), (std::vector<std::string>{"77AmbientTemperatureTDeviceInputSummarys.csv",
                                                     "77TDeviceInputAmbientTemperatures.csv",
                                                     "77TDeviceInputMonoblockVoltages.csv",
                                                     "77VoltageTDeviceInputSummarys.csv"}));
}

// The eight data files feed a second run: the same measurement sections,
// no discharges; the files are written again as they were read.
TEST_F(GradwynProgram, ARunFromTheDataFilesRepeatsTheMeasurements)
{
    const TRun first = Generated(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\nReport ID=77\r\n");
    const std::vector<std::string> files = DataFiles();
    EXPECT_EQ(files, (std::vector<std::string>{
                         "77AmbientTemperatureTDeviceInputSummarys.csv", "77OhmicTDeviceInputSummarys.csv",
                         "77PostTempTDeviceInputSummarys.csv", "77TDeviceInputAmbientTemperatures.csv",
                         "77TDeviceInputImpedances.csv", "77TDeviceInputMBPostTemps.csv",
                         "77TDeviceInputMonoblockVoltages.csv", "77VoltageTDeviceInputSummarys.csv"}));
    std::vector<std::string> written;
    for (const std::string &file : files)
        written.push_back(FileText(FWork.Path() / file));

    const TRun second = Generated(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\nReport ID=77\r\nDatasource=1\r\n");
    ASSERT_NE(first.Csv.find("\"Discharges\","), std::string::npos);
    EXPECT_EQ(second.Csv, WithoutDischarges(first.Csv));
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(FileText(FWork.Path() / files[i]), written[i]) << files[i];
}

// The report is CSV text only: a request that names another format fails
// its item with the reason and writes no file; one that names none, as a
// schedule's, is written as CSV under a ".csv" name.
TEST_F(GradwynProgram, AFormatOtherThanCsvFailsItsItem)
{
    for (const std::string format : {"pdf", "xls"}) {
        SCOPED_TRACE("format " + format);
        const TRun run = Run(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\n", format);
        EXPECT_EQ(run.Outcome.State, risFailed) << run.Program.StandardError;
        EXPECT_EQ(run.Outcome.Reason,
                  "Report format not supported: \"" + format + "\"; this report is written as \"csv\"");
        EXPECT_FALSE(fs::exists(FWork.Path() / ("Block." + format)));
    }
    const TRun unnamed = Run(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\n", "");
    EXPECT_EQ(unnamed.Outcome.State, risGenerated) << unnamed.Outcome.Reason << "\n" << unnamed.Program.StandardError;
    EXPECT_EQ(unnamed.Outcome.Filename, (FWork.Path() / "Block.csv").string());
    EXPECT_EQ(unnamed.Csv, ExpectedFile(ExpectedFolder, "OakHillCelsius.csv"));
}

TEST_F(GradwynProgram, ARunFromMissingDataFilesFails)
{
    const TRun run = Run(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\nReport ID=78\r\nDatasource=1\r\n");
    EXPECT_EQ(run.Outcome.State, risFailed) << run.Program.StandardError;
    EXPECT_NE(run.Outcome.Reason.find("78TDeviceInputMonoblockVoltages.csv"), std::string::npos)
        << run.Outcome.Reason;
}

// The plain discharge headers of every string with one string voltage
// become summary headers under new keys; the string with two keeps its
// plain header, and the string after it is still upgraded.
TEST_F(GradwynProgram, PlainDischargeHeadersBecomeSummaryHeaders)
{
    Generated(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\n");
    const auto classOf = [](int input, int key) {
        for (const TReportStoredHeader &header : Db().StoredHeaders(input))
            if (header.Key == key)
                return header.ClassName;
        return std::string("gone");
    };
    const auto summaries = [](int input) {
        int count = 0;
        for (const TReportStoredHeader &header : Db().StoredHeaders(input))
            count += header.ClassName == "TDischargeSummaryHeader" && header.Version >= 3;
        return count;
    };
    EXPECT_EQ(classOf(Seed().North, Seed().NorthPlain), "gone");
    EXPECT_EQ(summaries(Seed().North), 1);
    EXPECT_EQ(classOf(Seed().South, Seed().SouthPlain), "gone");
    EXPECT_EQ(summaries(Seed().South), 1);
    EXPECT_NE(classOf(Seed().Middle, Seed().MiddlePlain), "gone");
    EXPECT_EQ(summaries(Seed().Middle), 0);
}

// Random test data: the console names each kind the site has, and each kind
// has a summary a day from the start while the day is before the end, with
// averages in their ranges.
TEST_F(GradwynProgram, TestDataHasADailySummaryOfEachKind)
{
    const TRun run = Generated(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\nDatasource=0\r\n");
    EXPECT_EQ(run.Program.StandardOutput, "String:1 Block:2\nGenerating Voltage Data \nPost Temperature Data \n"
                                          "Ohmic Value Data \nString Temperature Data \n");
    struct TSection {
        std::string Title;
        double Low;
        double High;
    };
    const TSection sections[] = {{"Voltage", 10.0, 15.0},
                                 {"Ambient Temperature", 19.0, 23.0},
                                 {"Post Temperature", 18.0, 22.0},
                                 {"Ohmic Value", 1900.0, 2198.0}};
    for (const TSection &section : sections) {
        auto at = run.Csv.find("\r\n\"" + section.Title + "\",\r\n");
        ASSERT_NE(at, std::string::npos) << section.Title;
        at = run.Csv.find("\"Date\",", at);
        int rows = 0;
        for (at = run.Csv.find("\r\n", at) + 2; run.Csv.compare(at, 4, "\"\",\r") != 0;
             at = run.Csv.find("\r\n", at) + 2) {
            const auto comma = run.Csv.find("\",\"", at);
            const double value = std::stod(run.Csv.substr(comma + 3));
            EXPECT_GE(value, section.Low) << section.Title;
            EXPECT_LE(value, section.High) << section.Title;
            ++rows;
        }
        EXPECT_EQ(rows, 31) << section.Title;
    }
    EXPECT_EQ(run.Csv.find("\"Discharges\","), std::string::npos);
}

// Headers the database will not let be written: the plain header's
// replacement and the outdated summary header's save in place both raise,
// each is logged at error level and its evaluated discharge still makes its
// row; the stored headers stay as they were. Once the rows are free the
// same rows come out and the headers are brought up to date.
TEST_F(GradwynProgram, AHeaderThatCannotBeStoredKeepsItsDischarge)
{
    TRun held;
    {
        TRowLock plain(&TDeviceInputDataHeader::StaticClass(), Seed().HeldPlain);
        TRowLock outdated(&TDeviceInputDataHeader::StaticClass(), Seed().HeldOutdated);
        held = Generated(Seed().Held, "MBString=1\r\nMBNumber=1\r\n");
    }
    const std::string &log = held.Program.StandardError;
    EXPECT_TRUE(LoggedAsError(log, "Discharge header not stored: ")) << log;
    const auto stored = [](int input) {
        const std::vector<TReportStoredHeader> headers = Db().StoredHeaders(input);
        return headers.size() == 1 ? headers[0] : TReportStoredHeader{};
    };
    EXPECT_EQ(stored(Seed().HeldPlainInput).Key, Seed().HeldPlain);
    EXPECT_EQ(stored(Seed().HeldPlainInput).ClassName, "TDeviceInputDataHeader");
    EXPECT_EQ(stored(Seed().HeldOutdatedInput).Key, Seed().HeldOutdated);
    EXPECT_EQ(stored(Seed().HeldOutdatedInput).Version, 2);
    const std::vector<std::string> rows = DischargeLines(held.Csv);
    ASSERT_EQ(rows.size(), 3U) << held.Csv;
    EXPECT_NE(rows[1].find("\"600\","), std::string::npos) << rows[1];
    EXPECT_NE(rows[2].find("\"900\","), std::string::npos) << rows[2];

    const TRun free = Generated(Seed().Held, "MBString=1\r\nMBNumber=1\r\n");
    EXPECT_FALSE(LoggedAsError(free.Program.StandardError, "Discharge header not stored: "));
    EXPECT_EQ(DischargeLines(free.Csv), rows);
    EXPECT_NE(stored(Seed().HeldPlainInput).Key, Seed().HeldPlain);
    EXPECT_EQ(stored(Seed().HeldPlainInput).ClassName, "TDischargeSummaryHeader");
    EXPECT_EQ(stored(Seed().HeldOutdatedInput).Key, Seed().HeldOutdated);
    EXPECT_GE(stored(Seed().HeldOutdatedInput).Version, 3);
}

// A string-voltage input the database lists but the store does not hold: that string's
// discharges are left out with an error line, its header stays plain; the
// strings before and after it keep theirs.
TEST_F(GradwynProgram, AnInputTheStoreDoesNotHoldLeavesOutItsStringOnly)
{
    const TRun run = Generated(Seed().Lost, "MBString=1\r\nMBNumber=1\r\n");
    EXPECT_TRUE(LoggedAsError(run.Program.StandardError,
                              "String voltage input " + std::to_string(Seed().LostInputs[1]) + " of string 2 of R3300ID " +
                                  std::to_string(Seed().Lost) + " not found: its discharges are left out"))
        << run.Program.StandardError;
    const std::vector<std::string> rows = DischargeLines(run.Csv);
    ASSERT_EQ(rows.size(), 3U) << run.Csv;
    EXPECT_EQ(rows[1].rfind("\"11/03/2026 10:00:00\",", 0), 0U) << rows[1];
    EXPECT_EQ(rows[2].rfind("\"13/03/2026 10:00:00\",", 0), 0U) << rows[2];
    for (std::size_t i = 0; i < Seed().LostInputs.size(); ++i) {
        const std::vector<TReportStoredHeader> headers = Db().StoredHeaders(Seed().LostInputs[i]);
        ASSERT_EQ(headers.size(), 1U);
        EXPECT_EQ(headers[0].Key == Seed().LostPlain[i], i == 1) << "string " << i + 1;
    }
}

// A malformed line in any data file fails the item with the reader's error
// naming the file and the line; no data file is written over.
TEST_F(GradwynProgram, AMalformedDataFileFailsTheItemAndKeepsTheFiles)
{
    Generated(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\nReport ID=77\r\n");
    const std::vector<std::string> files = DataFiles();
    ASSERT_EQ(files.size(), 8U);
    // The first file read, and one read after three others.
    for (const char *broken : {"77TDeviceInputMonoblockVoltages.csv", "77OhmicTDeviceInputSummarys.csv"}) {
        SCOPED_TRACE(broken);
        std::ofstream(FWork.Path() / broken, std::ios::binary | std::ios::app) << "\"1\",\"not a record\",\r\n";
        std::vector<std::string> before;
        for (const std::string &file : files)
            before.push_back(FileText(FWork.Path() / file));

        const TRun run = Run(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\nReport ID=77\r\nDatasource=1\r\n");
        EXPECT_EQ(run.Outcome.State, risFailed);
        EXPECT_NE(run.Outcome.Reason.find("File " + (FWork.Path() / broken).string() +
                                          ", Line \"\"1\",\"not a record\",\" - CSV column count 2"),
                  std::string::npos)
            << run.Outcome.Reason;
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(FileText(FWork.Path() / files[i]), before[i]) << files[i];
        // Mended again for the next case.
        Generated(Seed().LeadAcid, "MBString=1\r\nMBNumber=2\r\nReport ID=77\r\n");
    }
}
