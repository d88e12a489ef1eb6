// Quessary run as the report server runs it: a child process against a
// seeded server database, its CSV compared with checked-in files, its
// outcome read back from the report item and the discharge headers it
// upgraded read back from the database.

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

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

constexpr double Second = 1.0 / 86400.0;
const std::string ExpectedFolder = "reports/quessary/tests";
const std::string Note = "Checked by the night shift\r\nSee \"log\", page 2";

std::vector<TReportSample> Samples(TDateTime start, const std::vector<std::pair<int, float>> &points)
{
    std::vector<TReportSample> samples;
    for (const auto &[seconds, value] : points)
        samples.push_back({start + seconds * Second, value});
    return samples;
}

// A plain discharge of the string from `start` over `seconds` at `amps`
// (none: no current recorded), the string and the blocks' voltages
// falling. With a summary version the string's header is a discharge
// summary header of that evaluation, not yet evaluated. Answers the string
// header's key.
int AddDischarge(TReportDatabase &db, const TReportDischargeStringInputs &string, TDateTime start, int seconds,
                 float amps, bool current = true, int summaryVersion = 0)
{
    if (current)
        db.AddDataHeader(string.CurrentInput, start, "D",
                         Samples(start, {{0, amps}, {seconds / 2, amps}, {seconds, amps}, {seconds + 60, 0.0F}}));
    const std::vector<TReportSample> voltages = Samples(start, {{0, 54.0F}, {seconds / 2, 51.0F}, {seconds, 49.6F}});
    const int header = summaryVersion == 0 ? db.AddDataHeader(string.StringInput, start, "D", voltages)
                                           : db.AddDischargeSummaryHeader(string.StringInput, start, summaryVersion,
                                                                          voltages);
    for (int input : string.BlockInputs)
        db.AddDataHeader(input, start, "D", Samples(start, {{0, 13.5F}, {seconds / 2, 12.8F}, {seconds, 12.1F}}));
    for (int input : string.PostTemperatureInputs)
        db.AddDataHeader(input, start, "D", Samples(start, {{0, 24.0F}, {seconds / 2, 27.0F}, {seconds, 30.0F}}));
    return header;
}

// A site of three strings: string 1 "North" with a plain discharge of 26 h
// at -20 A on 3 March, one at 0 A on 4 March, one without current on 5
// March, one of a single moment on 6 March and one at 12 March 08:00:40;
// string 2 "Middle" without a string-voltage input (its discharge on 7
// March is never read); string 3 "South" with one at 12 March 08:00:10,
// an outdated summary header on 14 March, a charge ("C") header and a
// repeat 30 s after its 16 March discharge. Blocks end at 12.1 V and
// 30 degrees Celsius.
struct TSite {
    int Site = 0;
    TReportDischargeStringInputs North, Middle, South;
    std::vector<int> NorthPlain;
    int MiddlePlain = 0;
    int SouthPlain = 0;
    int SouthOutdated = 0;
    int SouthCharge = 0;
    int SouthRepeat = 0;
    int SouthRepeated = 0;
};

TSite SeedSite(TReportDatabase &db, const std::string &name)
{
    TSite seed;
    seed.Site = db.AddR3300Site(name);
    db.SetSiteInstallationDate(seed.Site, EncodeDate(2020, 6, 1));
    const auto strings = db.AddDischargeStrings(
        seed.Site, {{.Number = 1, .Name = "North", .Monoblocks = 2, .DischargeThreshold = -5.0},
                    {.Number = 2, .Name = "Middle", .Monoblocks = 2, .DischargeThreshold = -5.0},
                    {.Number = 3, .Name = "South", .Monoblocks = 2, .DischargeThreshold = -5.0}});
    seed.North = strings[0];
    seed.Middle = strings[1];
    seed.South = strings[2];
    const auto at = [](int day, int hour, int minute, int second) {
        return EncodeDateTime(2026, 3, day, hour, minute, second, 0);
    };
    seed.NorthPlain.push_back(AddDischarge(db, seed.North, at(3, 6, 0, 0), 26 * 3600, -20.0F));
    seed.NorthPlain.push_back(AddDischarge(db, seed.North, at(4, 10, 0, 0), 1800, 0.0F));
    seed.NorthPlain.push_back(AddDischarge(db, seed.North, at(5, 10, 0, 0), 1800, 0.0F, false));
    seed.NorthPlain.push_back(AddDischarge(db, seed.North, at(6, 10, 0, 0), 0, -20.0F));
    seed.NorthPlain.push_back(AddDischarge(db, seed.North, at(12, 8, 0, 40), 600, -30.0F));
    seed.MiddlePlain = AddDischarge(db, seed.Middle, at(7, 10, 0, 0), 600, -20.0F);
    seed.SouthPlain = AddDischarge(db, seed.South, at(12, 8, 0, 10), 900, -25.0F);
    seed.SouthOutdated = AddDischarge(db, seed.South, at(14, 9, 0, 0), 1200, -15.0F, true, 2);
    seed.SouthCharge = db.AddDataHeader(seed.South.StringInput, at(15, 9, 0, 0), "C",
                                        Samples(at(15, 9, 0, 0), {{0, 52.0F}, {600, 54.0F}}));
    seed.SouthRepeated = AddDischarge(db, seed.South, at(16, 9, 0, 0), 300, -20.0F);
    seed.SouthRepeat = db.AddDataHeader(seed.South.StringInput, at(16, 9, 0, 30), "D",
                                        Samples(at(16, 9, 0, 30), {{0, 53.0F}, {200, 50.0F}}));
    db.SetConnectionStrings(seed.Site);
    // Stored under the current's type, string 2 has no string-voltage input.
    db.SetStoredDeviceType(seed.Middle.StringInput, "4");
    return seed;
}

// "Quarry Road, East" with the battery type "Volta VX-200" (150 Ah at C10,
// 12 V, capacity and lifetime tables); "Bare Field" the same without one;
// "Held Yard" and "Fresh Lane" the same again, for the tests that lock a
// header's row and that read the headers back after the site's first run.
struct TSeed {
    TSite Quarry;
    TSite Bare;
    TSite Held;
    TSite Fresh;
    // One string with the battery type and one evaluated discharge that
    // moved no charge.
    int Still = 0;
};

TSeed SeedSites(TReportDatabase &db)
{
    TSeed seed;
    const int battery = db.AddBatteryType("Volta", "VX-200", 150.0, "60=100,300=25,600=14",
                                          "10=3000,50=1000,80=500,100=300");
    db.SetBatteryTypeRatings(battery, {.Istd = 15.0, .Vm = 12.0});
    seed.Quarry = SeedSite(db, "Quarry Road, East");
    db.SetSiteBatteryType(seed.Quarry.Site, battery);
    seed.Bare = SeedSite(db, "Bare Field");
    seed.Held = SeedSite(db, "Held Yard");
    db.SetSiteBatteryType(seed.Held.Site, battery);
    seed.Fresh = SeedSite(db, "Fresh Lane");
    seed.Still = db.AddR3300Site("Still Water");
    db.SetSiteBatteryType(seed.Still, battery);
    const auto still = db.AddDischargeStrings(seed.Still, {{.Number = 1, .Name = "Only", .Monoblocks = 2}});
    db.SetConnectionStrings(seed.Still);
    db.AddEvaluatedDischargeHeader(still[0].StringInput, EncodeDateTime(2026, 3, 8, 10, 0, 0, 0), 1200, 0.0F);
    return seed;
}

// The lines that tell the time and day of the run, masked.
std::string Masked(const std::string &text)
{
    std::string masked = std::regex_replace(text, std::regex("File Generated: [^\r]*"), "File Generated: <now>");
    return std::regex_replace(masked, std::regex("Battery Age: [^\r]*"), "Battery Age: <today>");
}

class QuessaryProgram : public ::testing::Test {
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

    QuessaryProgram()
        : FFolder(Db().Database(), TOBRELLE_LIBRARY, {{"Main", "Database", Db().Database().Params().Database}})
    {
    }

    struct TRun {
        int Key = 0;
        TReportItemOutcome Outcome;
        TReportProgramResult Program;
        std::string Csv;  // the output's text, empty without one
    };

    // A run on a new requested item of the controller for March 2026 with
    // `quessary` as section "Quessary" ("key=value" lines, CR LF).
    TRun Run(int controller, const std::string &quessary, const std::string &output = "Activity")
    {
        TRun run;
        run.Key = Db().AddReportItem(rtQuessary, risRequested, "", controller);
        Change<TReportItem>(run.Key, [&](TReportItem &item) {
            item.SetFilename(output);
            item.SetUserNote(Note);
        });
        const fs::path parameters = FWork.Path() / ("Report7_" + std::to_string(run.Key) + ".tmp");
        std::ofstream(parameters, std::ios::binary)
            << "[Report]\r\nStart=01/03/2026 10:00:00\r\nEnd=31/03/2026 08:00:00\r\nR3300=" << controller
            << "\r\n[Quessary]\r\n"
            << quessary;
        run.Program = RunReportProgram(QUESSARY_PROGRAM, {parameters.string(), std::to_string(run.Key)},
                                       FFolder.Environment(), FWork.Path());
        EXPECT_EQ(run.Program.ExitCode, 0) << run.Program.StandardError;
        run.Outcome = Db().ReadReportItem(run.Key);
        if (fs::exists(run.Outcome.Filename))
            run.Csv = FileText(run.Outcome.Filename);
        return run;
    }

    TRun Generated(int controller, const std::string &quessary)
    {
        TRun run = Run(controller, quessary);
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        return run;
    }

    TReportProgramFolder FFolder;
    TTempFolder FWork;

private:
    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline TSeed FSeed;
};

} // namespace

TEST_F(QuessaryProgram, CsvIgnoringShortDischarges)
{
    const TRun run = Generated(Seed().Quarry.Site, "RawDataFormat=1\r\nIgnoreShort=1\r\n");
    EXPECT_EQ(fs::path(run.Outcome.Filename).extension(), ".csv");
    EXPECT_EQ(Masked(run.Csv), ExpectedFile(ExpectedFolder, "QuarryRoadIgnoreShort.csv")) << run.Csv;
}

// With a battery type, a discharge that moved no charge is a depth of 0
// with its remark.
TEST_F(QuessaryProgram, ADischargeWithoutAmpereHoursSaysSo)
{
    const TRun run = Generated(Seed().Still, "RawDataFormat=1\r\n");
    EXPECT_NE(run.Csv.find("\"08/03/2026\",\"10.00\",\"10.20\",\"00:20:00\",\"Only\","), std::string::npos) << run.Csv;
    EXPECT_NE(run.Csv.find(",\"0.0\",\"0.0\",\"\",\"No current discharged.\"\r\n"), std::string::npos) << run.Csv;
}

// The CSV head names what is not known "Unknown": a nominal voltage never
// entered (0), and without an installation date the date and the battery's
// age, which would otherwise count from day 0. What is known stays.
TEST_F(QuessaryProgram, TheCsvHeadNamesWhatIsNotKnown)
{
    const int dryDock = Db().AddR3300Site("Dry Dock");
    const int unrated = Db().AddBatteryType("Volta", "VX-0", 80.0, "", "");
    Db().SetSiteBatteryType(dryDock, unrated);
    Db().SetSiteInstallationDate(dryDock, EncodeDate(2024, 1, 15));
    const std::regex someAge("Battery Age: ( ?[0-9]{1,2} years?)?( [0-9]{1,2} months?)?( [0-9]{1,2} days?)?");
    const struct {
        const char *Name;
        int Site;
        const char *Voltage;
        const char *Installed;
        bool AgeKnown;
    } cases[] = {
        {"rated, installed", Seed().Quarry.Site, "Block Voltage: \"12.0V\"", "Installation Date: 01/06/2020", true},
        {"rated, installation date unknown", Seed().Still, "Block Voltage: \"12.0V\"", "Installation Date: Unknown",
         false},
        {"nominal voltage never entered", dryDock, "Block Voltage: \"Unknown\"", "Installation Date: 15/01/2024",
         true},
        {"no battery type", Seed().Bare.Site, "Block Voltage: \"Unknown\"", "Installation Date: 01/06/2020", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = Generated(c.Site, "RawDataFormat=1\r\n");
        std::vector<std::string> lines;
        std::istringstream in(run.Csv);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find_last_not_of('\r') + 1));
        ASSERT_GT(lines.size(), 6U) << run.Csv;
        EXPECT_EQ(lines[4], c.Voltage);
        EXPECT_EQ(lines[5], c.Installed);
        if (c.AgeKnown)
            EXPECT_TRUE(std::regex_match(lines[6], someAge)) << lines[6];
        else
            EXPECT_EQ(lines[6], "Battery Age: Unknown");
    }
}

TEST_F(QuessaryProgram, CsvInFahrenheitWithoutABatteryType)
{
    const TRun run = Generated(Seed().Bare.Site, "RawDataFormat=1\r\nTemperature type=1\r\n");
    EXPECT_EQ(Masked(run.Csv), ExpectedFile(ExpectedFolder, "BareFieldFahrenheit.csv")) << run.Csv;
}

// Plain discharge headers of the string-voltage inputs become summary
// headers under new keys with their samples; the outdated summary is
// evaluated again in place; a charge header, a repeat within a minute, the
// other inputs and the string without a string-voltage input stay as they
// were.
TEST_F(QuessaryProgram, TheRunUpgradesThePeriodsDischargeHeaders)
{
    const TSite &site = Seed().Fresh;
    const TRun run = Generated(site.Site, "RawDataFormat=1\r\n");
    EXPECT_NE(run.Program.StandardError.find(": UPDATE Start 14-03-2026 09:00:00"), std::string::npos)
        << run.Program.StandardError;

    const std::vector<TReportStoredHeader> north = Db().StoredHeaders(site.North.StringInput);
    ASSERT_EQ(north.size(), site.NorthPlain.size());
    for (const TReportStoredHeader &header : north) {
        EXPECT_EQ(header.ClassName, "TDischargeSummaryHeader");
        EXPECT_GE(header.Version, 3);
        EXPECT_GT(header.Samples, 0);
        EXPECT_EQ(std::count(site.NorthPlain.begin(), site.NorthPlain.end(), header.Key), 0) << header.Key;
    }
    for (const TReportStoredHeader &header : Db().StoredHeaders(site.North.CurrentInput))
        EXPECT_EQ(header.ClassName, "TDeviceInputDataHeader");
    const std::vector<TReportStoredHeader> middle = Db().StoredHeaders(site.Middle.StringInput);
    ASSERT_EQ(middle.size(), 1U);
    EXPECT_EQ(middle[0].Key, site.MiddlePlain);
    EXPECT_EQ(middle[0].ClassName, "TDeviceInputDataHeader");

    for (const TReportStoredHeader &header : Db().StoredHeaders(site.South.StringInput)) {
        if (header.Key == site.SouthOutdated) {
            EXPECT_GE(header.Version, 3);
            EXPECT_EQ(header.StartTime, EncodeDateTime(2026, 3, 14, 9, 0, 0, 0));
        } else if (header.Key == site.SouthCharge || header.Key == site.SouthRepeat) {
            EXPECT_EQ(header.ClassName, "TDeviceInputDataHeader") << header.Key;
        } else {
            EXPECT_EQ(header.ClassName, "TDischargeSummaryHeader") << header.Key;
            EXPECT_NE(header.Key, site.SouthPlain);
            EXPECT_NE(header.Key, site.SouthRepeated);
        }
    }
}

// A header the database will not let go of: the failure is logged, the
// header stays as it was, and the report still lists the discharge.
TEST_F(QuessaryProgram, AFailedHeaderReplacementKeepsTheDischarge)
{
    const TSite &site = Seed().Held;
    TRun run;
    {
        TRowLock lock(&TDeviceInputDataHeader::StaticClass(), site.NorthPlain[0]);
        run = Generated(site.Site, "RawDataFormat=1\r\n");
    }
    EXPECT_NE(run.Program.StandardError.find("Exception in method ReplaceDischargeHeader"), std::string::npos)
        << run.Program.StandardError;
    EXPECT_NE(run.Csv.find("\"03/03/2026\",\"06.00\",\"08.00\",\"26:00:00\",\"North\""), std::string::npos) << run.Csv;
    const std::vector<TReportStoredHeader> north = Db().StoredHeaders(site.North.StringInput);
    ASSERT_FALSE(north.empty());
    EXPECT_EQ(north[0].Key, site.NorthPlain[0]);
    EXPECT_EQ(north[0].ClassName, "TDeviceInputDataHeader");
}

// A CSV that cannot be written fails the item with the reason, after the
// error-level log line; no item names a file that does not exist.
TEST_F(QuessaryProgram, AnUnwritableCsvFailsTheItem)
{
    fs::create_directory(FWork.Path() / "Blocked.csv");
    const TRun run = Run(Seed().Quarry.Site, "RawDataFormat=1\r\n", "Blocked");
    EXPECT_EQ(run.Outcome.State, risFailed) << run.Program.StandardError;
    EXPECT_NE(run.Outcome.Reason.find("Unable to save file"), std::string::npos) << run.Outcome.Reason;
    EXPECT_NE(run.Program.StandardError.find("Exception when generating disharge activity report CSV file - "),
              std::string::npos)
        << run.Program.StandardError;
}

// Values that do not read take their defaults (Celsius, short discharges
// counted, MinDOD 1) and the item still ends generated.
TEST_F(QuessaryProgram, UnreadableValuesTakeTheirDefaults)
{
    const TRun run =
        Generated(Seed().Quarry.Site, "RawDataFormat=1\r\nTemperature type=hot\r\nMinDOD=lots\r\nIgnoreShort=maybe\r\n");
    EXPECT_EQ(run.Csv.find("Ignoring very short discharges."), std::string::npos) << run.Csv;
    EXPECT_NE(run.Csv.find("\"06/03/2026\",\"10.00\",\"10.00\",\"00:00:00\",\"North\""), std::string::npos) << run.Csv;
    EXPECT_NE(run.Csv.find(",\"30.0\","), std::string::npos) << run.Csv;
}
