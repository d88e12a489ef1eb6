// Orrindale's CSV of a seeded site compared byte for byte with checked-in
// files: once with custom limits in Celsius (with and without Unicode), once
// with the monitor's limits in Fahrenheit.

#include "model/jobs/uReportItem.h"
#include "reports/tests/ReportTestFiles.h"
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

using namespace model;

namespace fs = std::filesystem;

namespace {

TDateTime Noon(int day)
{
    return EncodeDate(2026, 3, day) + 0.5;
}

// "Ohm Field": strings 1 "East" and 2 "West" of 8 blocks, each block with an
// ohmic input (baseline 1000, block 5 of string 2 baseline 0, monitor limits
// 900..1100) beside its block voltage input; only string 1 has an ambient
// input.
// Daily summaries from 1 to 10 March: ohmic 1000 + 5 x block + day, with
// block 2 of string 1 drifting up to 1190 and block 7 of string 2 falling
// to 870; voltages 13.4 + block / 100; ambient 20 + day / 2 degrees.
class OrrindaleCsv : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = std::make_unique<TReportDatabase>();
        TReportDatabase &db = *FDatabase;
        FSite = db.AddR3300Site("Ohm Field");
        const std::vector<TReportStringInputs> strings = db.AddStrings(FSite, {{1, "East", 8}, {2, "West", 8}});
        std::vector<TReportSummarySeed> summaries;
        for (int string = 1; string <= 2; ++string) {
            const std::vector<int> ohmics = db.AddOhmicInputs(FSite, string, 8, 1000);
            for (int block = 1; block <= 8; ++block) {
                db.SetFloatLimits(TReportInputKind::Impedance, ohmics[block - 1], 900, 1100);
                const int voltage = strings[string - 1].BlockInputs[block - 1];
                for (int day = 1; day <= 10; ++day) {
                    float ohmic = 1000 + 5 * block + day;
                    if (string == 1 && block == 2)
                        ohmic = 1000 + 19 * day;
                    if (string == 2 && block == 7)
                        ohmic = 1000 - 13 * day;
                    summaries.push_back({ohmics[block - 1], Noon(day), ohmic - 2, ohmic + 2, ohmic});
                    const float volts = 13.4F + block / 100.0F;
                    summaries.push_back({voltage, Noon(day), volts - 0.01F, volts + 0.01F, volts});
                }
            }
            if (string == 2)
                db.SetOhmicBaseline(ohmics[4], 0);
        }
        const int ambient = db.AddInput(FSite, {TReportInputKind::AmbientTemperature, 1, 1, "T", "Ambient"});
        for (int day = 1; day <= 10; ++day) {
            const float celsius = 20 + day / 2.0F;
            summaries.push_back({ambient, Noon(day), celsius - 1, celsius + 1, celsius});
        }
        db.AddSummaries(summaries);
        db.SetConnectionStrings(FSite);
    }
    static void TearDownTestSuite() { FDatabase.reset(); }

    OrrindaleCsv()
        : FFolder(FDatabase->Database(), TOBRELLE_LIBRARY,
                  {{"Main", "Database", FDatabase->Database().Params().Database}})
    {
    }

    // The CSV text of a run with the [Orrindale] keys given, with reports.ini's
    // "UseUnicode" as given.
    std::string Csv(const std::string &orrindale, bool useUnicode = false)
    {
        FFolder.WriteSettings({{"Main", "UseUnicode", useUnicode ? "TRUE" : "FALSE"}});
        const int key = FDatabase->AddReportItem(rtOrrindale, risRequested, "", FSite);
        Change<TReportItem>(key, [&](TReportItem &item) { item.SetFilename("Ohmic"); });
        const fs::path parameters = FWork / ("Report3_" + std::to_string(key) + ".tmp");
        std::ofstream(parameters, std::ios::binary)
            << "[Report]\r\nStart=01/03/2026 00:00:00\r\nEnd=10/03/2026 23:59:59\r\nR3300=" << FSite
            << "\r\nFormat=csv\r\n[Orrindale]\r\nMBStrings=1,2\r\nPointsToAverage=2\r\nDatasource=2\r\n"
            << orrindale;
        const TReportProgramResult program = RunReportProgram(
            ORRINDALE_PROGRAM, {parameters.string(), std::to_string(key)}, FFolder.Environment(), FWork.Path());
        EXPECT_EQ(program.ExitCode, 0) << program.StandardError;
        const TReportItemOutcome outcome = FDatabase->ReadReportItem(key);
        EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason << "\n" << program.StandardError;
        return outcome.State == risGenerated ? FileText(outcome.Filename) : std::string();
    }

    // Compares with the checked-in file; a differing text is left in the
    // working folder as <name>.actual to look at.
    static void ExpectSameAs(const std::string &name, const std::string &text)
    {
        ExpectSameAs(name, ExpectedFile("reports/orrindale/tests", name), text);
    }
    static void ExpectSameAs(const std::string &name, const std::string &expected, const std::string &text)
    {
        if (text != expected)
            std::ofstream(name + ".actual", std::ios::binary) << text;
        EXPECT_EQ(text, expected) << name;
    }

    static inline std::unique_ptr<TReportDatabase> FDatabase;
    static inline int FSite = 0;
    TReportProgramFolder FFolder;
    TTempFolder FWork;
};

// With Unicode the same UTF-8 text (its "º" as the two bytes C2 BA) follows
// the byte-order mark; without it there is no mark.
TEST_F(OrrindaleCsv, CustomLimitsInCelsius)
{
    const std::string expected = ExpectedFile("reports/orrindale/tests", "OrrindaleCustomCelsius.csv");
    ASSERT_NE(expected.find("\"(\xC2\xBA" "C)\","), std::string::npos);
    ASSERT_NE(expected.rfind("\"Ohmic Value Report\",", 0), std::string::npos);
    for (const bool unicode : {false, true}) {
        SCOPED_TRACE(unicode ? "UseUnicode" : "no Unicode");
        const std::string text =
            Csv("Temperature type=0\r\nLimits enabled=1\r\nImpedance low limit=950\r\n"
                "Impedance high limit=1050\r\nImpedance base=1000\r\nVoltage low limit=13.3\r\n"
                "Voltage high limit=13.9\r\nTotal change limit=5\r\nPeriod change limit=2\r\n",
                unicode);
        if (unicode)
            ExpectSameAs("OrrindaleCustomCelsius.csv", "\xEF\xBB\xBF" + expected, text);
        else
            ExpectSameAs("OrrindaleCustomCelsius.csv", expected, text);
    }
}

// The change limits are the report's even with the monitor's absolute
// limits: the block with baseline 0 has no total change to test.
TEST_F(OrrindaleCsv, MonitorLimitsInFahrenheit)
{
    ExpectSameAs("OrrindaleMonitorFahrenheit.csv",
                 Csv("Temperature type=1\r\nLimits enabled=0\r\nTotal change limit=4\r\nPeriod change limit=1\r\n"));
}

} // namespace
