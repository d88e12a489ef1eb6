// Tembrook run as the report server runs it: a child process against the
// seeded server database, its outcome read back from the report item and
// its PDF read with the poppler tools.

#include "reports/tembrook/tests/TembrookSeed.h"

#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputDataHeader.h"
#include "reports/tests/ReportPdfText.h"
#include "server/engine/tests/QueryDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace model;
using namespace server;

namespace fs = std::filesystem;

namespace {

const TDateTime March1 = EncodeDate(2026, 3, 1);
const TDateTime March30 = EncodeDate(2026, 3, 30);

class TembrookProgram : public TembrookSeeded {
protected:
    fs::path Pdf() const { return FWork / "History.pdf"; }

    // A run that printed its report and ended well.
    std::string PrintedText(const TRun &run)
    {
        EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason << "\n" << run.Program.StandardError;
        EXPECT_EQ(run.Outcome.Filename, Pdf().string());
        EXPECT_FALSE(fs::exists(run.ParameterFile));
        EXPECT_EQ(FontsNotEmbedded(Pdf()), std::vector<std::string>{});
        return Squeezed(PdfText(Pdf()));
    }
};

const std::string Detailed = "MBStrings=1,2\r\nMBDetail=1\r\nAlarmDetail=1\r\n";

// The words of the lead-acid report of the seeded site, in their order.
const std::vector<std::string> LeadAcidWords = {
    "String History Report",
    "System Name: Mill Street",
    "Period: 01/03/2026 to 30/03/2026 (Discharges filtered out)",
    "Strings: 1, 2",
    "Report Warnings",
    "Battery Life",
    "Accumulated Discharge Time (Minutes)",
    "East Bank Detail",
    "MB Float (V)",
    "Temp (\u00BAC)",
    "Ohmic (uOhm)",
    "Current (A)",
    "Discharge Activity",
    "Monoblock Float Voltage details East Bank",
    "\n1 13.50 13.50 13.50 1010",
    "\n*4 13.50 13.50 13.50 1040",
    "\n5 14.30",
    // Its only summaries fall on its string's discharge day.
    "\n12 13.50 13.50 - 1120",
    "Monoblock Post Temperature details East Bank",
    "\n*4 25.0",
    "West Bank Detail",
    "Monoblock Float Voltage details West Bank",
    "\n*13 13.50",
    // No ohmic input: no ohmic values, and the next block shows its own.
    "\n*15 13.50 13.50 13.50 - - -",
    "\n*16 13.50 13.50 13.50 1160",
    "\n*24 13.50",
    "Monoblock Post Temperature details West Bank",
    "\n*24 25.0",
    "Configuration Details:",
    "Description: Mill Street battery room",
    "Reference: MS-01",
    "Kelvar",
    "Model: VX-100",
    "Battery Voltage: 12.0V",
    "Capacity: 100.0 Ah",
    "Age At Installation: 2.0 Years",
    "Installation Date: 01/01/2020",
    "Warranty Period: 10.0 Years",
    "Site Log",
    "Monoblock replacement(#4)",
    "Cracked case",
    "String replacement",
    "End of life",
    "User Notes:",
    "Quarterly check",
    "Witnessed by \"J. Smith\"",
};

} // namespace

// The whole report with block detail and warnings, also the console and
// debug lines; a replacement log of "All" blocks (-2) marks none.
TEST_F(TembrookProgram, LeadAcidReportWithBlockDetailAndWarnings)
{
    const TRun run = Run(Seed().LeadAcid, March1, March30, Detailed);
    const std::string text = PrintedText(run);
    ExpectInOrder(text, LeadAcidWords);
    for (const char *limit : {"30% Limit", "50% Limit"})
        EXPECT_NE(text.find(limit), std::string::npos) << limit;
    for (const char *unmarked : {"\n*1 ", "\n*2 ", "\n*12 "})
        EXPECT_EQ(text.find(unmarked), std::string::npos) << unmarked;
    const std::string pageSize = PdfInfo(Pdf().string(), "Page size");
    EXPECT_NE(pageSize.find("(A4)"), std::string::npos) << pageSize;
    EXPECT_LT(std::stod(pageSize), std::stod(pageSize.substr(pageSize.find('x') + 1))) << "portrait: " << pageSize;
    EXPECT_EQ(run.Program.StandardOutput, "Find discharge headers\nSort discharges\nProcess float data string 1\n"
                                          "Process float data string 2\n");
}

// The charts print in the report's font, as its texts do: the PDF holds
// the faces of one family.
TEST_F(TembrookProgram, TheChartsPrintInTheReportsFont)
{
    const TRun run = Run(Seed().LeadAcid, March1, March30, Detailed);
    PrintedText(run);
    std::istringstream lines(CommandOutput("pdffonts '" + Pdf().string() + "' 2>&1"));
    std::set<std::string> families;
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n)
        if (n >= 2 && !line.empty())
            families.insert(line.substr(0, line.find_first_of("- ")));
    EXPECT_EQ(families.size(), 1u) << CommandOutput("pdffonts '" + Pdf().string() + "' 2>&1");
}

// The archive and the conversion library print the same words.
TEST_F(TembrookProgram, TheUnicodePathPrintsTheSameWords)
{
    FFolder.WriteSettings({{"Main", "UseUnicode", "TRUE"}, {"Main", "UnicodeFont", "DejaVu Sans"}});
    const TRun run = Run(Seed().LeadAcid, March1, March30, Detailed);
    ExpectInOrder(PrintedText(run), LeadAcidWords);
}

// Plain discharge headers become summary headers under new keys with their
// samples, the one above 2^32 too; the outdated summary header is evaluated
// again under its key; the duplicate within 60 s and the charge header stay
// as they were.
TEST_F(TembrookProgram, TheDischargeSearchBringsTheHeadersUpToDate)
{
    // Another run of this process may have brought them up to date before.
    bool outdated = false;
    for (const TReportStoredHeader &header : Db().StoredHeaders(Seed().String2Voltage))
        outdated = outdated || (header.Key == Seed().Version2 && header.Version == 2);
    const TRun run = Run(Seed().LeadAcid, March1, March30, "MBStrings=1\r\n");
    EXPECT_EQ(run.Outcome.State, risGenerated) << run.Outcome.Reason;
    EXPECT_EQ(run.Program.StandardError.find(": UPDATE Start 25-03-2026 14:00:00\n") != std::string::npos, outdated)
        << run.Program.StandardError;

    const auto byKey = [](const std::vector<TReportStoredHeader> &headers, int key) -> const TReportStoredHeader * {
        for (const TReportStoredHeader &header : headers)
            if (header.Key == key)
                return &header;
        return nullptr;
    };
    const auto summaryAt = [](const std::vector<TReportStoredHeader> &headers, TDateTime start)
        -> const TReportStoredHeader * {
        for (const TReportStoredHeader &header : headers)
            if (header.ClassName == "TDischargeSummaryHeader" && std::abs(header.StartDate - start) < 1e-6)
                return &header;
        return nullptr;
    };
    const std::vector<TReportStoredHeader> first = Db().StoredHeaders(Seed().String1Voltage);
    EXPECT_EQ(byKey(first, Seed().Plain1), nullptr);
    const TReportStoredHeader *upgraded = summaryAt(first, EncodeDateTime(2026, 3, 10, 10, 0, 0, 0));
    ASSERT_NE(upgraded, nullptr);
    EXPECT_GE(upgraded->Version, 3);
    EXPECT_EQ(upgraded->Samples, 5);
    EXPECT_NEAR((upgraded->EndTime - upgraded->StartTime) * 1440, 3.0, 1e-6);
    for (const int kept : {Seed().Duplicate1, Seed().Charge1}) {
        const TReportStoredHeader *header = byKey(first, kept);
        ASSERT_NE(header, nullptr) << kept;
        EXPECT_EQ(header->ClassName, "TDeviceInputDataHeader");
        EXPECT_EQ(header->Samples, 5);
    }

    const std::vector<TReportStoredHeader> second = Db().StoredHeaders(Seed().String2Voltage);
    EXPECT_EQ(byKey(second, Seed().Plain2), nullptr);
    const TReportStoredHeader *wide = summaryAt(second, EncodeDateTime(2026, 3, 20, 9, 0, 0, 0));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->Samples, 6);
    EXPECT_EQ(wide->SamplesAbove32Bits, 1);
    const TReportStoredHeader *recalculated = byKey(second, Seed().Version2);
    ASSERT_NE(recalculated, nullptr);
    EXPECT_GE(recalculated->Version, 3);
    EXPECT_NEAR((recalculated->EndTime - recalculated->StartTime) * 1440, 3.0, 1e-6);
    EXPECT_EQ(second.size(), 2U);
}

// A string without exactly one string-voltage input has no discharges; the
// strings after it still have theirs, and their headers are brought up to
// date.
TEST_F(TembrookProgram, AStringWithoutOneStringVoltageLeavesTheOthersTheirDischarges)
{
    const TRun run = Run(Seed().Spur, March1, March30, "MBStrings=2\r\n");
    const std::string text = PrintedText(run);
    const std::vector<TReportStoredHeader> headers = Db().StoredHeaders(Seed().SpurVoltage);
    ASSERT_EQ(headers.size(), 1U);
    EXPECT_NE(headers[0].Key, Seed().SpurPlain);
    EXPECT_EQ(headers[0].ClassName, "TDischargeSummaryHeader");
    EXPECT_EQ(text.find("No discharges found for this period."), std::string::npos) << text;
}

// A header the database will not let go of: the replacement fails and is
// logged, the header stays as it was, and the discharge still counts.
TEST_F(TembrookProgram, AFailedHeaderReplacementKeepsTheDischarge)
{
    TRun run;
    {
        TRowLock lock(&TDeviceInputDataHeader::StaticClass(), Seed().HeldPlain);
        run = Run(Seed().Held, March1, March30, "");
    }
    const std::string text = PrintedText(run);
    EXPECT_NE(run.Program.StandardError.find("Exception in method ReplaceDischargeHeader"), std::string::npos)
        << run.Program.StandardError;
    EXPECT_EQ(text.find("No discharges found for this period."), std::string::npos) << text;
    // The gathering went on: the string's section follows.
    ExpectInOrder(text, {"Strings: 1", "String Summary", "Held Detail", "Discharge Activity"});
    EXPECT_EQ(text.find("\n- "), std::string::npos) << "no error text:\n" << text;
    const std::vector<TReportStoredHeader> headers = Db().StoredHeaders(Seed().HeldVoltage);
    ASSERT_EQ(headers.size(), 1U);
    EXPECT_EQ(headers[0].Key, Seed().HeldPlain);
    EXPECT_EQ(headers[0].ClassName, "TDeviceInputDataHeader");
    EXPECT_EQ(headers[0].Samples, 5);
}

// The errors of gathering end in the report's error text; what was
// gathered before is still printed.
TEST_F(TembrookProgram, GatheringErrorsArePrintedInTheReport)
{
    {
        const TRun run = Run(Seed().NoSiteInfo, March1, March30, "");
        const std::string text = PrintedText(run);
        ExpectInOrder(text, {"System Name: Bare Field",
                             "- No site information. Please edit site and configure installation date and battery "
                             "details."});
    }
    {
        const TRun run = Run(Seed().LeadAcid, March1, March30, "MBStrings=1,3\r\n");
        const std::string text = PrintedText(run);
        ExpectInOrder(text, {"- String configuration not found for string number 3 and R3300ID " +
                                 std::to_string(Seed().LeadAcid),
                             "East Bank Detail"});
        EXPECT_NE(text.find("Site Log"), std::string::npos);
    }
}

// No chosen string: the report has its summary, configuration and log, and
// no string section.
TEST_F(TembrookProgram, NoChosenStringGivesNoStringSections)
{
    const TRun run = Run(Seed().LeadAcid, March1, March30, "MBStrings=\r\nMBDetail=1\r\n");
    const std::string text = PrintedText(run);
    ExpectInOrder(text, {"String History Report", "String Summary", "Configuration Details:", "Site Log"});
    for (const char *section : {"East Bank Detail", "West Bank Detail", "Monoblock Float Voltage details"})
        EXPECT_EQ(text.find(section), std::string::npos) << section;
}

// The whole history: every string is computed over the whole recorded
// period, which then runs from the first to the last series time of all
// strings; a site installed after its first data says so.
TEST_F(TembrookProgram, TheWholeHistoryKeepsEveryStringsData)
{
    const TRun run = Run(Seed().Eras, March1, March1, "MBStrings=1,2\r\nMBDetail=1\r\nTotalHistory=1\r\n");
    const std::string text = PrintedText(run);
    ExpectInOrder(text, {"Period: 01/03/2026 to 25/03/2026 (Total history, Discharges filtered out)",
                         "- Installation date incorrect for site",
                         "Monoblock Float Voltage details Old", "\n1 13.50 13.50 13.50",
                         "Monoblock Float Voltage details New", "\n1 13.50 13.50 13.50"});
}

// Replacement flags reach the site's highest block number, past the
// number of its blocks, when the numbers have gaps.
TEST_F(TembrookProgram, ReplacedBlocksOfASiteWithGapsInItsNumbers)
{
    const TRun run = Run(Seed().Gaps, March1, EncodeDate(2026, 3, 3), "MBStrings=1,2\r\nMBDetail=1\r\n");
    const std::string text = PrintedText(run);
    ExpectInOrder(text, {"Monoblock Float Voltage details High", "\n29 13.60", "\n*30 13.60", "\n31 13.60"});
}

// A lithium site prints its blocks in modules of eight.
TEST_F(TembrookProgram, LithiumBlocksInModules)
{
    const TRun run = Run(Seed().Lithium, March1, EncodeDate(2026, 3, 3), "MBDetail=1\r\n");
    const std::string text = PrintedText(run);
    ExpectInOrder(text, {"Module Block", "\n1 1 13.50", "\n1 8 13.50", "\n2 9 13.50", "\n2 16 13.50"});
}

// A string with string-level inputs only has no block range (its last
// block number lies below its first): it counts no blocks.
TEST_F(TembrookProgram, AStringWithoutBlocksCountsNone)
{
    const TRun run = Run(Seed().NoBlocks, March1, EncodeDate(2026, 3, 3), "MBDetail=1\r\n");
    ExpectInOrder(PrintedText(run), {"System Name: Lone Wire", "Wire Detail"});
}
