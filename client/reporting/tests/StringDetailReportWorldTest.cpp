// The lead-acid string-detail report from the readings the server gives the
// client's stubs for North's string (tests/StringDetailWorld.h): its PDF,
// read back through the PDF tools, and the cells it builds from them.

#include "client/reporting/tests/StringDetailPdfChecks.h"
#include "client/reporting/tests/StringDetailWorld.h"
#include "client/reporting/uDataModuleStringDetailReport.h"
#include "client/reporting/uReportBuilderColumnTableHelper.h"
#include "client/reporting/uReportTableData.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace stringdetail;

namespace {

constexpr std::int32_t Alarm = 3886057;
// Red is in the low byte: 1881855 is 255 + 182 * 256 + 28 * 65536, or RGB(255,182,28).
constexpr std::int32_t Warning = 1881855;
const TDateTime Moment = EncodeDateTime(2026, 11, 3, 14, 25, 36, 0);

// The base class supplies the server's side and ReadLeadAcid; this class adds the printing and a
// folder for the PDFs.
class StringDetailReportWorldTest : public StringDetailWorld {
protected:
    // Takes the full path of the PDF. The readings are local to the call, so the module returned
    // must not depend on them.
    std::unique_ptr<TDataModuleStringDetailReport> Print(const std::string &pdf, bool useArchive)
    {
        TStringDetailReadings readings;
        ReadLeadAcid(readings);
        TIntegerList graph, table, monoblockStats, stringStats;
        // The same types in the same order as in the test with seeded readings, so column numbers
        // mean the same in both.
        for (int type : {1, 7, 5})
            graph.Add(type);
        for (int type : {1, 7, 5, 12, 9})
            table.Add(type);
        for (int type : {1, 7, 5, 9})
            monoblockStats.Add(type);
        for (int type : {3, 4, 2})
            stringStats.Add(type);
        auto module = std::make_unique<TDataModuleStringDetailReport>();
        module->ApplyMeasurementTypes(readings.Types, graph, table, monoblockStats, stringStats);
        module->CreateReport("String Detail Report", Seed().LeadAcid, 1, "North", String, "String 1", FloatState,
                             Moment, true, pdf, readings.All, true, nullptr, useArchive, "Arial", false);
        return module;
    }

    TTempFolder Output;
};

TEST_F(StringDetailReportWorldTest, LeadAcidPdfFromTheServersReadings)
{
    const std::string pdf = Output.File("North.pdf");
    // Printed by way of the archive, so the two checks that follow can look for files left behind.
    Print(pdf, true);
    EXPECT_FALSE(fs::exists(Output.File("North.raf")));
    // Needs a file system that tells "North.PDF" from "North.pdf", as the report itself is there
    // under the second name.
    EXPECT_FALSE(fs::exists(Output.File("North.PDF")));
    const std::string text = Squeezed(PdfText(pdf));
    // Mostly captions: the measured figures come from the server's side, so no block number is
    // expected after "#".
    ExpectInOrder(text, {"String Detail Report", "North", "Details", "String", "String 1", "State", "Float",
                         "Date", "Ambient 1", "Time", "Ambient 2", "Alarms", "Warnings", "Statistics", "Min", "#",
                         "Max", "Variation", "Average", "Median"});
    ExpectInOrder(text, {"Voltage(V)", "Block Voltage", "Temperature", "Block Temperature", "Ohmic Value"});
    ExpectInOrder(text, {"Block", "Value", "Critical Limit", "13.00 - 14.00"});
    ExpectInOrder(text, {"Error Number", "Error Description", "Group"});
    ExpectFooterOnEveryPage(pdf);
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Status Detail");
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "842 x 595 pts (A4)");
    EXPECT_EQ(FontsNotEmbedded(pdf), std::vector<std::string>{});
}

TEST_F(StringDetailReportWorldTest, CellsFromTheServersReadings)
{
    const auto module = Print(Output.File("cells.pdf"), false);
    EXPECT_TRUE(module->HasError());
    const TReportTableDatas &cells = module->TableCells();
    // Block counts from 1, unlike the rows of the table; the lookup below takes one off.
    struct TCase {
        int Block;
        const char *Column;
        const char *SubValue;
        std::int32_t Highlight;
    };
    // The highlight belongs to the cell, not to the row: BothBlock is in alarm in column "1" and
    // in warning in column "7". Types 7 and 5 have a high limit only, hence the leading space in "
    // 40.0" and " 5,000".
    for (const TCase &c : {TCase{1, "1", "13.00 -  14.00", 0}, TCase{WarningBlock, "1", "13.00 -  14.00", Warning},
                           TCase{AlarmBlock, "1", "13.00 -  14.00", Alarm}, TCase{BothBlock, "1", "13.00 -  14.00", Alarm},
                           TCase{BothBlock, "7", " 40.0", Warning}, TCase{1, "7", " 40.0", 0},
                           TCase{1, "5", " 5,000", 0}}) {
        const TReportTableData *cell = CellOf(cells, c.Column, c.Block - 1);
        ASSERT_NE(cell, nullptr) << c.Block << " " << c.Column;
        EXPECT_EQ(cell->GetSubValue(), c.SubValue) << c.Block << " " << c.Column;
        EXPECT_EQ(cell->GetHighlight(), c.Highlight != 0) << c.Block << " " << c.Column;
        if (c.Highlight)
            EXPECT_EQ(cell->GetHighlightColor(), c.Highlight) << c.Block << " " << c.Column;
    }
    // A reading with an error still gets its cell, but with an empty value.
    const TReportTableData *error = CellOf(cells, "1", ErrorBlock - 1);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->GetValue(), "");
    const TReportBuilderColumnTableHelper &stats = module->StatisticsGrid();
    ASSERT_EQ(stats.ColCount(), 5);
    // Ripple (type 9) has no readings: block 0 on the left, no value.
    EXPECT_EQ(stats.Column(4).Row[0].Data, "#0:");
    EXPECT_EQ(stats.Column(4).Row[1].Data, "#0:");
    // Row 1 is the maximum. The block in alarm holds it with 14.20, above the high limit of 14.00.
    EXPECT_EQ(stats.Column(1).Row[1].Data, "#" + std::to_string(AlarmBlock) + ":14.20");
    const TReportBuilderColumnTableHelper &header = module->HeaderGrid();
    // Types 3 and 4 take rows 0 and 1, so the two channels of type 2 come out in rows 2 and 3.
    EXPECT_EQ(header.Column(3).Row[2].Data, "Ambient 1");
    EXPECT_EQ(header.Column(3).Row[3].Data, "Ambient 2");
}

} // namespace
