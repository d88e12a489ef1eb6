// The discharge summary's PDF as the program prints it when the report
// server starts it: a child process against a seeded database of its own,
// the file checked with pdfinfo, pdftotext and pdffonts.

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
#include <regex>
#include <string>

using namespace model;

namespace {

TDateTime At(int day, int hour, int second = 0)
{
    return TDateTime(EncodeDateTime(2026, 3, day, hour, 0, 0, 0).Value + second / 86400.0);
}

// "Quad Hall" has four strings, only three of which took part in its one
// discharge; "Dock 4, \"East\"" one string with two discharges, 26 hours in
// all; "Empty Yard" no strings.
class VarnholtPdf : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FDatabase = std::make_unique<TReportDatabase>();
        TReportDatabase &db = *FDatabase;
        db.AddR3300Site("Empty Yard");
        const int quad = db.AddR3300Site("Quad Hall");
        const auto strings = db.AddDischargeStrings(quad, {{.Number = 1, .Name = "Q1", .Monoblocks = 1},
                                                           {.Number = 2, .Name = "Q2", .Monoblocks = 1},
                                                           {.Number = 3, .Name = "Q3", .Monoblocks = 1},
                                                           {.Number = 4, .Name = "Q4", .Monoblocks = 1}});
        for (int s = 0; s < 3; ++s)
            db.AddEvaluatedDischargeHeader(strings[static_cast<std::size_t>(s)].StringInput, At(5, 10, 10 * s), 700,
                                           5.0F);
        const int dock = db.AddR3300Site("Dock 4, \"East\"");
        const int main = db.AddDischargeStrings(dock, {{.Number = 1, .Name = "Main", .Monoblocks = 1}})[0].StringInput;
        db.AddEvaluatedDischargeHeader(main, At(10, 1), 13 * 3600, 10.0F);
        db.AddEvaluatedDischargeHeader(main, At(20, 1), 13 * 3600, 10.0F);
    }
    static void TearDownTestSuite() { FDatabase.reset(); }

    // The PDF of a run over March 2026 with the section's lines; fails the
    // test unless the item ends generated with it.
    std::filesystem::path Run(const std::string &varnholt)
    {
        TReportProgramFolder folder(FDatabase->Database(), TOBRELLE_LIBRARY,
                                    {{"Main", "Database", FDatabase->Database().Params().Database}});
        const int key = FDatabase->AddReportItem(rtVarnholt, risRequested, "", 0);
        Change<TReportItem>(key, [&](TReportItem &item) { item.SetFilename("Summary"); });
        const std::filesystem::path parameters = FWork / ("Report6_" + std::to_string(key) + ".tmp");
        std::ofstream(parameters, std::ios::binary)
            << "[Report]\r\nStart=01/03/2026 00:00:00\r\nEnd=31/03/2026 00:00:00\r\n[Varnholt]\r\n" << varnholt;
        const TReportProgramResult program =
            RunReportProgram(VARNHOLT_PROGRAM, {parameters.string(), std::to_string(key)}, folder.Environment(),
                             FWork.Path());
        EXPECT_EQ(program.ExitCode, 0) << program.StandardError;
        const TReportItemOutcome outcome = FDatabase->ReadReportItem(key);
        const std::filesystem::path pdf = FWork / "Summary.pdf";
        EXPECT_EQ(outcome.State, risGenerated) << outcome.Reason << "\n" << program.StandardError;
        EXPECT_EQ(outcome.Filename, pdf.string());
        return pdf;
    }

    static inline std::unique_ptr<TReportDatabase> FDatabase;
    TTempFolder FWork;
};

TEST_F(VarnholtPdf, BySiteMarksTheSiteWithMissingDataOnALandscapePage)
{
    const std::filesystem::path pdf = Run("ByString=0\r\n");
    EXPECT_EQ(PdfInfo(pdf.string(), "Page size"), "842 x 595 pts (A4)");
    EXPECT_EQ(PdfInfo(pdf.string(), "Title"), "Discharge Summary Report");
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_TRUE(FontsNotEmbedded(pdf).empty());
    const std::string text = PdfText(pdf);
    // Sorted by site name; the empty site's unknown ampere-hours show "-".
    ExpectInOrder(text, {"Discharge Summary Report", "Period:", "Month of March 2026",
                         "Ignore very short discharges:", "No", "Number of Discharges", "System Name", "String",
                         "< 1 min", "1 - 10 min", "> 10 min", "Total", "hh:mm", "(Ah)"});
    EXPECT_NE(Squeezed(text).find("Dock 4, \"East\" All 0 0 2 2 26:00:00 20.0"), std::string::npos) << text;
    EXPECT_NE(Squeezed(text).find("Empty Yard All 0 0 0 0 00:00:00 -"), std::string::npos) << text;
    // pdftotext may close up the blank of the right-aligned " *".
    EXPECT_TRUE(std::regex_search(Squeezed(text), std::regex(R"(Quad Hall All 0 0 1 1 ?\* 00:11:40 15\.0)"))) << text;
    ExpectInOrder(text, {"* Not all strings went into discharge at the same times and reported data may be "
                         "inconsistent. Try reporting by string.",
                         "Discharge Summary", "Printed on:", "Page 1 of 1"});
    EXPECT_EQ(text.find("Error:"), std::string::npos);
    EXPECT_EQ(text.find("User Notes:"), std::string::npos);
}

// By string nothing is marked and the footnote stays away; the string names
// stand in the string column.
TEST_F(VarnholtPdf, ByStringHasNoFootnote)
{
    const std::filesystem::path pdf = Run("ByString=1\r\n");
    const std::string text = PdfText(pdf);
    EXPECT_NE(Squeezed(text).find("Quad Hall Q4 0 0 0 0 00:00:00 0.0"), std::string::npos) << text;
    EXPECT_NE(Squeezed(text).find("Dock 4, \"East\" Main 0 0 2 2 26:00:00 20.0"), std::string::npos) << text;
    EXPECT_EQ(text.find('*'), std::string::npos);
    EXPECT_EQ(text.find("Not all strings"), std::string::npos);
}

} // namespace
