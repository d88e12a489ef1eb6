// Quessary printing its PDF as the report server runs it: a child process
// against a seeded server database, its outcome read back from the report
// item and its PDF read with the poppler tools.

#include "KroShare/uKroDateTime.h"
#include "model/jobs/uReportItem.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uReportDatabase.h"
#include "testing/uReportProgramFolder.h"
#include "testing/uReportProgramRun.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

constexpr double Second = 1.0 / 86400.0;

std::vector<TReportSample> Samples(TDateTime start, const std::vector<std::pair<int, float>> &points)
{
    std::vector<TReportSample> samples;
    for (const auto &[seconds, value] : points)
        samples.push_back({start + seconds * Second, value});
    return samples;
}

// A plain discharge of the string from start for the seconds at the
// current (none: no current recording), the string's and the blocks'
// voltages falling.
void AddDischarge(TReportDatabase &db, const TReportDischargeStringInputs &string, TDateTime start, int seconds,
                  const float *current)
{
    if (current)
        db.AddDataHeader(string.CurrentInput, start, "D",
                         Samples(start, {{0, *current}, {seconds / 2, *current}, {seconds, *current}}));
    db.AddDataHeader(string.StringInput, start, "D",
                     seconds == 0 ? Samples(start, {{0, 54.0F}})
                                  : Samples(start, {{0, 54.0F}, {seconds / 2, 51.0F}, {seconds, 49.6F}}));
    for (int input : string.BlockInputs)
        db.AddDataHeader(input, start, "D",
                         seconds == 0 ? Samples(start, {{0, 13.5F}})
                                      : Samples(start, {{0, 13.5F}, {seconds / 2, 12.8F}, {seconds, 12.2F}}));
}

TDateTime March(int day, int hour, int minute, int second)
{
    return EncodeDateTime(2026, 3, day, hour, minute, second, 0);
}

// "Quay Street": three strings of two blocks, the second's string-voltage
// input one the device-input store does not read; a battery type with
// capacity and lifetime tables. Strings 1 and 3 have five plain discharges
// in March 2026: 26 h, no current recorded, one whose end is its start, and
// two starting in the same minute on strings 3 and 1.
int SeedSite(TReportDatabase &db)
{
    const int battery =
        db.AddBatteryType("Volta", "VX-100", 100.0, "60=80,600=12", "10=4000,30=1800,50=1000,80=500,100=250");
    const int site = db.AddR3300Site("Quay Street");
    db.SetSiteBatteryType(site, battery);
    const auto strings = db.AddDischargeStrings(
        site, {{.Number = 1, .Name = "North Bank", .Monoblocks = 2, .DischargeThreshold = -5.0},
               {.Number = 2, .Name = "Middle Bank", .Monoblocks = 2, .DischargeThreshold = -5.0},
               {.Number = 3, .Name = "South Bank", .Monoblocks = 2, .DischargeThreshold = -5.0}});
    db.SetConnectionStrings(site);
    db.SetStoredDeviceType(strings[1].StringInput, "3 ");
    const float discharging = -20.0F;
    AddDischarge(db, strings[0], March(2, 8, 0, 0), 26 * 3600, &discharging);
    AddDischarge(db, strings[2], March(6, 9, 0, 0), 900, nullptr);
    AddDischarge(db, strings[2], March(7, 9, 0, 0), 0, &discharging);
    AddDischarge(db, strings[2], March(9, 10, 0, 10), 1200, &discharging);
    AddDischarge(db, strings[0], March(9, 10, 0, 40), 1200, &discharging);
    return site;
}

class QuessaryPdf : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = std::make_unique<TReportDatabase>();
        FSite = SeedSite(*FDatabase);
    }
    static void TearDownTestSuite() { FDatabase.reset(); }

    QuessaryPdf()
        : FFolder(FDatabase->Database(), TOBRELLE_LIBRARY, {{"Main", "Database", FDatabase->Database().Params().Database}})
    {
    }

    fs::path Pdf() const { return FWork.Path() / "Activity.pdf"; }

    // A run over March 2026 with `quessary` as section "Quessary".
    TReportItemOutcome Run(const std::string &quessary, TReportProgramResult &program)
    {
        const int key = FDatabase->AddReportItem(rtQuessary, risRequested, "", FSite);
        Change<TReportItem>(key, [&](TReportItem &item) {
            item.SetFilename("Activity");
            item.SetUserNote("Checked after the storm");
        });
        const fs::path parameters = FWork.Path() / ("Report7_" + std::to_string(key) + ".tmp");
        std::ofstream(parameters, std::ios::binary)
            << "[Report]\r\nStart=01/03/2026 00:00:00\r\nEnd=31/03/2026 23:59:59\r\nR3300=" << FSite
            << "\r\n[Quessary]\r\n"
            << quessary;
        program = RunReportProgram(QUESSARY_PROGRAM, {parameters.string(), std::to_string(key)},
                                   FFolder.Environment(), FWork.Path());
        EXPECT_EQ(program.ExitCode, 0) << program.StandardError;
        EXPECT_FALSE(program.TimedOut);
        return FDatabase->ReadReportItem(key);
    }

    TReportProgramFolder FFolder;
    TTempFolder FWork;

private:
    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline int FSite = 0;
};

int Occurrences(const std::string &text, const std::string &part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// The whole report on A4 portrait, every font embedded: its title, period,
// summary with its heads, the lifetime chart, the discharges with one row
// each, the ignore-short note, the configuration details and the notes.
TEST_F(QuessaryPdf, PrintsTheDischargeActivityReport)
{
    TReportProgramResult program;
    const TReportItemOutcome outcome = Run("IgnoreShort=1\r\n", program);
    ASSERT_EQ(outcome.State, risGenerated) << outcome.Reason << "\n" << program.StandardError;
    EXPECT_EQ(outcome.Filename, Pdf().string());
    ASSERT_TRUE(fs::exists(Pdf()));
    EXPECT_EQ(PdfInfo(Pdf().string(), "Page size"), "595 x 842 pts (A4)");
    EXPECT_EQ(FontsNotEmbedded(Pdf()), std::vector<std::string>{});

    const std::string layout = PdfText(Pdf());
    const std::string text = Squeezed(layout);
    ExpectInOrder(text, {"Discharge Activity Report", "System: Quay Street", "Report Period: month of March 2026",
                         "Ignoring very short discharges.", "Summary", "Total Discharged", "Total Discharge Cycles",
                         "DOD %", "Estimated Life Remaining", "String", "Ah", "kWh", "Total", "> 1 min", "Average",
                         "% of Spec.", "Cycles at Average", "North Bank (1)", "South Bank (3)",
                         "Battery Rated Lifetime", "Cycles", "Depth of Discharge (%)", "Discharges", "Date", "Time",
                         "Duration", "Alarms", "Remarks", "08.00 to 10.00", "26:00:00",
                         "No current readings.", "Configuration Details:", "Manufacturer: Volta",
                         // A nominal voltage never entered is not known; a
                         // battery age and a warranty of 0 years are.
                         "Model: VX-100", "Battery Voltage: Unknown", "Capacity: 100.0 Ah",
                         "Age At Installation: 0.0 Years", "Installation Date: Unknown",
                         "Warranty Period: 0.0 Years", "Notes:", "Checked after the storm"});
    // Four discharge rows, each starting with its date: the one whose end
    // is its start is left out; the two of 9 March come string 1 first.
    const std::size_t from = text.find("Depth of Discharge (%)"), to = text.find("Configuration Details:");
    ASSERT_LT(from, to);
    EXPECT_EQ(Occurrences(text.substr(from, to - from), "/03/2026"), 4) << text;
    const std::size_t ninth = text.find("10.00 to 10.20");
    ASSERT_NE(ninth, std::string::npos) << text;
    EXPECT_EQ(text.find("09.00 to 09.00"), std::string::npos);
    ExpectInOrder(text.substr(ninth), {"10.00 to 10.20 00:20:00 1", "10.00 to 10.20 00:20:00 3"});
}

} // namespace
