// Orrindale run as the report server runs it: a child process against a
// seeded database, its outcome read back from the report item.

#include "KroShare/uKroDateTime.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uStringTemperature.h"
#include "reports/uItemsCSV.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/tests/ReportTestFiles.h"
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
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace fs = std::filesystem;

namespace {

TDateTime Noon(int day)
{
    return EncodeDate(2026, 3, day) + 0.5;
}

// A field of the test data, drawn as From + rnd(Count) / Scale; a Count of 1
// is a fixed value.
template <class Record>
struct TDrawnField {
    const char *Name;
    std::function<double(const Record &)> Value;
    double From;
    int Count;
    double Scale = 1;
};

// A field's value as a number, a date as its count of days.
double Number(double value)
{
    return value;
}
double Number(TDateTime date)
{
    return date.Value;
}

// The name and the getter of a record's field, for a TDrawnField.
#define FIELD(Record, Name) #Name, [](const Record &record) { return Number(record.Get##Name()); }

// Every record's value lies on its field's grid within its range, and in a
// list of many records a field drawn from more than one value is not the
// same in every record (the odds of that are below 1 in 10^14 for 32 records
// of three values; a list of two records may well repeat one).
template <class Record, class List>
void ExpectDrawn(const List &list, const std::vector<TDrawnField<Record>> &fields)
{
    for (const TDrawnField<Record> &field : fields) {
        std::set<long> draws;
        for (const Record *record : list.Records()) {
            const double value = field.Value(*record);
            const double steps = (value - field.From) * field.Scale;
            const long draw = std::lround(steps);
            EXPECT_NEAR(steps, static_cast<double>(draw), 0.01) << field.Name << " " << value;
            EXPECT_TRUE(draw >= 0 && draw < field.Count) << field.Name << " " << value;
            draws.insert(draw);
        }
        if (field.Count > 1 && list.Count() >= 32) {
            EXPECT_GT(draws.size(), 1U) << field.Name;
        }
    }
}

void ReadDataFile(const fs::path &file, TItems &list)
{
    TItemsCSV reader;
    reader.SetItems(&list);
    reader.SetFilename(file.string());
    reader.Read();
}

// "Ohm Yard": strings 1 "North" and 2 "South" of 8 blocks each with an
// ohmic input per block (baseline 1000, block 3 of string 1 without one),
// daily ohmic summaries of 1000 + 10 x block from 1 to 10 March.
class OrrindaleProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = std::make_unique<TReportDatabase>();
        TReportDatabase &db = *FDatabase;
        FSite = db.AddR3300Site("Ohm Yard");
        db.AddStrings(FSite, {{1, "North", 8}, {2, "South", 8}});
        std::vector<TReportSummarySeed> summaries;
        for (int string = 1; string <= 2; ++string) {
            const std::vector<int> inputs = db.AddOhmicInputs(FSite, string, 8, 1000);
            for (int block = 1; block <= 8; ++block)
                for (int day = 1; day <= 10; ++day) {
                    const float value = 1000 + 10 * block + (string - 1) * 80 + day;
                    summaries.push_back({inputs[block - 1], Noon(day), value - 1, value + 1, value});
                }
        }
        db.AddSummaries(summaries);
        // The string count is read from the string inputs' connection texts.
        db.SetConnectionStrings(FSite);
    }
    static void TearDownTestSuite() { FDatabase.reset(); }

    OrrindaleProgram()
        : FFolder(FDatabase->Database(), TOBRELLE_LIBRARY,
                  {{"Main", "Database", FDatabase->Database().Params().Database}})
    {
    }

    struct TRun {
        int Key = 0;
        TReportItemOutcome Outcome;
        TReportProgramResult Program;
    };

    TRun Run(const std::string &format, const std::string &orrindale) { return Run(format, orrindale, FSite); }

    TRun Run(const std::string &format, const std::string &orrindale, int site)
    {
        TRun run;
        run.Key = FDatabase->AddReportItem(rtOrrindale, risRequested, "", site);
        Change<TReportItem>(run.Key, [&](TReportItem &item) { item.SetFilename("Ohmic"); });
        const fs::path parameters = FWork / ("Report3_" + std::to_string(run.Key) + ".tmp");
        std::ofstream(parameters, std::ios::binary)
            << "[Report]\r\nStart=01/03/2026 00:00:00\r\nEnd=10/03/2026 23:59:59\r\nR3300=" << site
            << "\r\nFormat=" << format << "\r\n[Orrindale]\r\n"
            << orrindale;
        run.Program = RunReportProgram(ORRINDALE_PROGRAM, {parameters.string(), std::to_string(run.Key)},
                                       FFolder.Environment(), FWork.Path());
        EXPECT_EQ(run.Program.ExitCode, 0) << run.Program.StandardError;
        run.Outcome = FDatabase->ReadReportItem(run.Key);
        return run;
    }

    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline int FSite = 0;
    TReportProgramFolder FFolder;
    TTempFolder FWork;
};

const std::string Strings = "MBStrings=1,2\r\nPointsToAverage=2\r\nReport ID=7\r\n";

TEST_F(OrrindaleProgram, CsvFromTheDatabaseAndAgainFromItsDataFilesIsTheSame)
{
    const TRun first = Run("CSV", Strings + "DataSource=2\r\nTotal change limit=1.5\r\n");
    ASSERT_EQ(first.Outcome.State, risGenerated) << first.Outcome.Reason << "\n" << first.Program.StandardError;
    const std::string text = FileText(first.Outcome.Filename);
    EXPECT_EQ(text.rfind("\"Ohmic Value Report\",\r\n", 0), 0U) << text;
    EXPECT_NE(text.find("\"System: \",\"Ohm Yard\","), std::string::npos) << text;
    EXPECT_NE(text.find("\"Strings:\",\"1,2 of 2\","), std::string::npos) << text;
    EXPECT_NE(text.find("\"Monoblock Min/Max Details for String 2\","), std::string::npos) << text;
    for (const char *name : {"TMBImpedances", "TMBImpedanceDeltas", "TStringTemperatures"})
        EXPECT_TRUE(fs::exists(FWork / ("7" + std::string(name) + ".csv"))) << name;

    const std::string impedances = FileText(FWork / "7TMBImpedances.csv");
    const TRun again = Run("csv", Strings + "Datasource=1\r\nTotal change limit=1.5\r\n");
    ASSERT_EQ(again.Outcome.State, risGenerated) << again.Outcome.Reason;
    EXPECT_EQ(FileText(again.Outcome.Filename), text);
    EXPECT_EQ(FileText(FWork / "7TMBImpedances.csv"), impedances);
}

// The PDF run prints every part of the layout, the same with Unicode on;
// the report's own limits name themselves; without the absolute values and
// the change alarms only the summary's three change rows, the change summary
// and each string's change heading, charts and table remain.
TEST_F(OrrindaleProgram, PdfPrintsThePartsItsParametersAskFor)
{
    const std::string all = "ShowMinMax=1\r\nShowOutside=1\r\n";
    const std::string custom = "Limits enabled=1\r\nImpedance low limit=1020\r\nImpedance high limit=1100\r\n"
                               "Impedance base=1000\r\nVoltage low limit=13.3\r\nVoltage high limit=13.9\r\n";
    const std::vector<std::string> everything = {
        "Ohmic Value Report", "System:", "Ohm Yard", "Strings:", "1,2 of 2", "Monoblock Ohmic value alarms:",
        "out of 16", "Monoblock Ohmic value change alarms:", "out of 16", "String monoblock average period change:",
        "out of 2", "String monoblock average total period change:", "out of 2",
        "Monoblocks Outside Limits (Ohmic Value):", "Monoblock Change Greater Than Limits (Ohmic Value ):",
        "Ohmic Value Min/Max", "Ohmic Value Change", "Monoblock Min/Max Details for String 1:", "Monitor Limits",
        "* Report limits: monitor limits.", "Monoblock Change Details for North",
        "Monoblock Min/Max Details for String 2:", "Monitor Limits", "* Report limits: monitor limits.",
        "Monoblock Change Details for South", "Configuration Details:"};
    // Without min/max parts the heading that carries the limits goes too.
    const std::vector<std::string> absoluteParts = {
        "Monoblock Ohmic value alarms:", "Monoblocks Outside Limits", "Ohmic Value Min/Max",
        "Monoblock Min/Max Details", "Limits Applied:", "Custom Report Limits", "Monitor Limits",
        "Ohmic value as at", "Float Voltage as at"};
    const struct {
        const char *Name;
        bool UseUnicode;
        std::string Keys;
        std::vector<std::string> InOrder;
        std::vector<std::string> Absent;
        std::vector<std::string> FirstPage;  // with the first page's end before the strings
    } cases[] = {
        {"monitor limits", false, all, everything, {"Custom Report Limits", "custom limits."}, {}},
        {"monitor limits, Unicode", true, all, everything, {"Custom Report Limits", "custom limits."}, {}},
        // Custom limits 1020 to 1100: block 1 of string 1 (its minimum 1011)
        // and blocks 2 to 8 of string 2 (from 1110) are outside.
        {"custom limits",
         false,
         all + custom,
         {"Monoblock Ohmic value alarms:", "8 out of 16", "Monoblocks Outside Limits (Ohmic Value):",
          "Monoblock Min/Max Details for String 1:", "Limits Applied:", "Custom Report Limits",
          "* Report limits: custom limits.", "Monoblock Min/Max Details for String 2:", "Custom Report Limits",
          "* Report limits: custom limits.", "Configuration Details:"},
         {"Monitor Limits", "monitor limits."},
         {}},
        {"neither min/max nor outside",
         false,
         "ShowMinMax=0\r\nShowOutside=0\r\n" + custom,
         {"Ohmic Value Report", "Monoblock Ohmic value change alarms:", "String monoblock average period change:",
          "String monoblock average total period change:", "Ohmic Value Change",
          "Monoblock Change Details for North", "Ohmic Value Change Across Period", "Ohmic Value Total Change",
          "Change across", "Summary 1000 1047 1055 0.8 5.4", "Monoblock Change Details for South",
          "Ohmic Value Change Across Period", "Ohmic Value Total Change", "Change across", "Summary",
          "Configuration Details:"},
         absoluteParts,
         {"Monoblock Ohmic value change alarms:", "String monoblock average total period change:",
          "Ohmic Value Change"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        FFolder.WriteSettings({{"Main", "UseUnicode", c.UseUnicode ? "TRUE" : "FALSE"}});
        // No period change limit: its chart draws no limit line at "no value".
        const TRun run = Run("pdf", Strings + "DataSource=2\r\nTotal change limit=1.5\r\n" + c.Keys);
        ASSERT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        const std::string pdf = run.Outcome.Filename;
        EXPECT_EQ(PdfInfo(pdf, "Page size"), "595 x 842 pts (A4)");
        EXPECT_EQ(FontsNotEmbedded(pdf), std::vector<std::string>{});
        const std::string text = Squeezed(PdfText(pdf));
        ExpectInOrder(text, c.InOrder);
        for (const std::string &absent : c.Absent)
            EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in\n" << text;
        if (!c.FirstPage.empty()) {
            const std::string first = Squeezed(PdfPageText(pdf, 1));
            ExpectInOrder(first, c.FirstPage);
            EXPECT_EQ(first.find("Monoblock Change Details"), std::string::npos) << first;
        }
    }
}

// The built-in test data, as its data files hold it: strings 1 to 4 of 32
// monoblocks numbered on from one string to the next, whatever strings are
// selected, each value within its range; one ambient record per selected
// string over the report's period. The files are written before the
// analysis, so they hold the drawn changes, not the computed ones.
TEST_F(OrrindaleProgram, TestDataHasItsShapeAndRanges)
{
    const TRun run = Run("csv", "MBStrings=2,1\r\nDatasource=0\r\nReport ID=11\r\n");
    ASSERT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
    TMBImpedances impedances;
    TMBImpedanceDeltas deltas;
    TStringTemperatures temperatures;
    ReadDataFile(FWork / "11TMBImpedances.csv", impedances);
    ReadDataFile(FWork / "11TMBImpedanceDeltas.csv", deltas);
    ReadDataFile(FWork / "11TStringTemperatures.csv", temperatures);

    ASSERT_EQ(impedances.Count(), 4 * 32);
    ASSERT_EQ(deltas.Count(), 4 * 32);
    for (int i = 0; i < 4 * 32; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(impedances.GetItem(i)->GetStringNum(), 1 + i / 32);
        EXPECT_EQ(impedances.GetItem(i)->GetMBNum(), 1 + i);
        EXPECT_EQ(deltas.GetItem(i)->GetStringNum(), 1 + i / 32);
        EXPECT_EQ(deltas.GetItem(i)->GetMBNum(), 1 + i);
    }
    using I = TMBImpedance;
    ExpectDrawn<I>(impedances, {
        {FIELD(I, BaseImpedance), 1900, 1},
        {FIELD(I, MinDate), EncodeDate(2008, 1, 1).Value, 365},
        {FIELD(I, MaxDate), EncodeDate(2008, 6, 1).Value, 365},
        {FIELD(I, MinImpedance), 1880, 40},
        {FIELD(I, MaxImpedance), 1950, 30},
        {FIELD(I, DateImpedance), 1930, 30},
        {FIELD(I, MinVoltage), 13.2, 200, 1000},
        {FIELD(I, MaxVoltage), 13.6, 200, 1000},
        {FIELD(I, DateVoltage), 13.4, 300, 1000},
        {FIELD(I, MinTemperature), 20, 3},
        {FIELD(I, MaxTemperature), 20, 3},
        {FIELD(I, DateTemperature), 20, 3},
        {FIELD(I, HighLimitImpedance), 1.3 * 1900, 1},
        {FIELD(I, LowLimitImpedance), 0.7 * 1900, 1},
        {FIELD(I, HighLimitVoltage), 13.9, 1, 1000},
        {FIELD(I, LowLimitVoltage), 13.3, 1, 1000},
    });
    using D = TMBImpedanceDelta;
    ExpectDrawn<D>(deltas, {
        {FIELD(D, BaseImpedance), 1900, 1},
        {FIELD(D, Date1AvgImpedance), 1910, 30},
        {FIELD(D, Date2AvgImpedance), 1950, 30},
        {FIELD(D, Date1Temperature), 20, 3},
        {FIELD(D, Date2Temperature), 20, 3},
        {FIELD(D, Date1ToDate2Delta), 0, 10},
        {FIELD(D, BaselinetoDate2Delta), 5, 10},
        {FIELD(D, Date1ToDate2HighLimit), 5, 1},
        {FIELD(D, BaselineToDate2Limit), 30, 1},
    });

    // The data files hold dates without their time of day.
    ASSERT_EQ(temperatures.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TStringTemperature &temperature = *temperatures.GetItem(i);
        EXPECT_EQ(temperature.GetStringNum(), 2 - i);
        EXPECT_EQ(temperature.GetDate1(), EncodeDate(2026, 3, 1));
        EXPECT_EQ(temperature.GetDate2(), EncodeDate(2026, 3, 10));
    }
    using T = TStringTemperature;
    ExpectDrawn<T>(temperatures, {{FIELD(T, Ambient1), 20, 3}, {FIELD(T, Ambient2), 20, 3}});
}

// The lines of a text without the blanks and carriage returns around them.
std::vector<std::string> TrimmedLines(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find_first_not_of(" \r");
        lines.push_back(first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(" \r") - first + 1));
    }
    return lines;
}

// The value of a caption in the configuration block on the last page, as
// one squeezed line of the page's text.
std::string ConfigurationValue(const std::string &page, const std::string &caption)
{
    std::smatch match;
    if (!std::regex_search(page, match, std::regex("(^|\n) *" + caption + " +([^\n]*[^ \n]) *(\n|$)")))
        return "no " + caption + " in:\n" + page;
    return match[2];
}

// The configuration block names a battery rating or a site value that is not
// known "Unknown", as it names an installation date that is not known, in
// place of printing it as a number: a nominal voltage or a capacity of 0 is
// one that was never entered (the battery editor stores it as "no value"),
// and the marker of no value is not a number of years. A battery age or a
// warranty period of 0 years is a real value and stays.
TEST_F(OrrindaleProgram, TheConfigurationBlockNamesWhatIsNotKnown)
{
    constexpr double None = -1000000;
    const struct {
        const char *Name;
        double Capacity;
        double Vm;
        float Age;
        float Warranty;
        TDateTime Installed;
        const char *Voltage;
        const char *CapacityText;
        const char *AgeText;
        const char *WarrantyText;
        const char *InstalledText;
    } cases[] = {
        {"known", 100, 12, 2, 10, EncodeDate(2021, 6, 14), "12.0V", "100.0 Ah", "2.0 Years", "10.0 Years",
         "14/06/2021"},
        {"never entered", 0, 0, 0, 0, TDateTime(0), "Unknown", "Unknown", "0.0 Years", "0.0 Years", "Unknown"},
        {"stored as no value", None, None, None, None, TDateTime(0), "Unknown", "Unknown", "Unknown", "Unknown",
         "Unknown"},
    };
    const int site = FDatabase->AddR3300Site("Cell Row");
    FDatabase->AddStrings(site, {{1, "East", 2}});
    FDatabase->SetConnectionStrings(site);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const int battery = FDatabase->AddBatteryType("Cell maker", std::string("M-") + c.Name, c.Capacity, "", "");
        FDatabase->SetBatteryTypeRatings(battery, {.Vm = c.Vm});
        FDatabase->SetSiteBatteryType(site, battery);
        FDatabase->SetSiteInformation(site, {.Description = "Cell Row battery room",
                                             .BatteryAge = c.Age,
                                             .BatteryWarrantyPeriod = c.Warranty});
        FDatabase->SetSiteInstallationDate(site, c.Installed);
        const TRun run = Run("pdf", "MBStrings=1\r\n", site);
        ASSERT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        const std::string pdf = run.Outcome.Filename;
        const std::string last = Squeezed(PdfPageText(pdf, std::stoi(PdfInfo(pdf, "Pages"))));
        EXPECT_EQ(ConfigurationValue(last, "Manufacturer:"), "Cell maker");
        EXPECT_EQ(ConfigurationValue(last, "Battery Voltage:"), c.Voltage);
        EXPECT_EQ(ConfigurationValue(last, "Capacity:"), c.CapacityText);
        EXPECT_EQ(ConfigurationValue(last, "Age At Installation:"), c.AgeText);
        EXPECT_EQ(ConfigurationValue(last, "Installation Date:"), c.InstalledText);
        EXPECT_EQ(ConfigurationValue(last, "Warranty Period:"), c.WarrantyText);
    }
}

// A string of the site that is not reported has no minimum and no maximum:
// the PDF's string summary names no monoblock for them, where a reported
// string names its own; the CSV keeps its numbers as they are.
TEST_F(OrrindaleProgram, AStringWithoutValuesNamesNoMonoblock)
{
    const struct {
        const char *Format;
        std::vector<std::string> Lines;
    } cases[] = {
        {"pdf", {"North 0 6.6 1 1011 8 1090", "South 0 - - - - -"}},
        {"csv", {"\"1\",\"0\",\"6.6\",\"1\",\"1011\",\"8\",\"1090\",", "\"2\",\"0\",\"-\",\"0\",\"-\",\"0\",\"-\","}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Format);
        const TRun run = Run(c.Format, "MBStrings=1\r\nShowMinMax=1\r\nPointsToAverage=2\r\n");
        ASSERT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        const std::string text = std::string(c.Format) == "pdf" ? Squeezed(PdfPageText(run.Outcome.Filename, 1))
                                                                : FileText(run.Outcome.Filename);
        const std::vector<std::string> lines = TrimmedLines(text);
        for (const std::string &line : c.Lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << " in\n" << text;
    }
}

TEST_F(OrrindaleProgram, AnotherFormatFailsTheItemNamingIt)
{
    const TRun run = Run("xls", Strings);
    EXPECT_EQ(run.Outcome.State, risFailed);
    EXPECT_NE(run.Outcome.Reason.find("\"xls\""), std::string::npos) << run.Outcome.Reason;
}

TEST_F(OrrindaleProgram, DataFilesMissingFailTheItem)
{
    const TRun run = Run("csv", "MBStrings=1\r\nDatasource=1\r\nReport ID=99\r\n");
    EXPECT_EQ(run.Outcome.State, risFailed);
    EXPECT_NE(run.Outcome.Reason.find("99TMBImpedances.csv"), std::string::npos) << run.Outcome.Reason;
}

// A malformed line in a data file fails the item with the reader's error and
// leaves every data file as it was.
TEST_F(OrrindaleProgram, AMalformedDataFileFailsTheItemAndKeepsTheFiles)
{
    ASSERT_EQ(Run("csv", Strings + "DataSource=2\r\n").Outcome.State, risGenerated);
    const std::vector<std::string> names = {"7TMBImpedances.csv", "7TMBImpedanceDeltas.csv", "7TStringTemperatures.csv"};
    std::ofstream(FWork / names[1], std::ios::binary | std::ios::app) << "\"TMBImpedanceDelta\",\"x\r\n";
    std::vector<std::string> before;
    for (const std::string &name : names)
        before.push_back(FileText(FWork / name));

    const TRun run = Run("csv", Strings + "Datasource=1\r\n");
    EXPECT_EQ(run.Outcome.State, risFailed);
    EXPECT_FALSE(run.Outcome.Reason.empty());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(FileText(FWork / names[i]), before[i]) << names[i];
}

} // namespace
