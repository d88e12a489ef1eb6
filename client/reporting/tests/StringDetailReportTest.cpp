// The lead-acid string-detail report: its PDF on both routes, read back
// through the PDF tools, and the cells it builds, checked as data. The
// readings are made in process here: one string of 24 blocks with block
// voltage, block temperature, ohmic value, ohmic baseline and ripple, string
// voltage and current and the ambient temperature on two channels; block 3
// in warning, block 5 in alarm, block 7 in both, block 9's ripple carrying
// an error code and block 11's ohmic value not measured.

#include "client/foundation/uClientDialogs.h"
#include "client/reporting/tests/StringDetailPdfChecks.h"
#include "client/reporting/uDataModuleStringDetailReport.h"
#include "client/reporting/uReportBuilderColumnTableHelper.h"
#include "client/reporting/uReportTableData.h"
#include "model/inputs/uMeasurementTypes.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ProgramFolder.h"
#include "reports/tests/ReportPdfText.h"
#include "testing/uScriptedDialogs.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace model;

namespace fs = std::filesystem;

namespace {

// The same number goes into each seeded reading and into CreateReport, as does StringNo.
constexpr int System = 41;
constexpr int StringNo = 1;
// Rows count from 0, so block 24 is row 23 and a lookup of row 24 must find nothing.
constexpr int Blocks = 24;
// Both colours are packed with red in the low byte: 3886057 is 233 + 75 * 256 + 59 * 65536, the
// RGB(233,75,59) that the table tests also call Alarm. Warning unpacks to RGB(255,182,28) in the
// same way.
constexpr std::int32_t Alarm = 3886057;
constexpr std::int32_t Warning = 1881855;

// One supported type in short form. Level 3 goes with the types that have a channel per block,
// level 2 with those read for the string as a whole; Channels is a comma-separated list of channel
// numbers.
struct TTypeSeed {
    int Type;
    int Level;
    std::string Channels;
};

// Gives "1,2,...,24": the comma goes in front of each number but the first, so none trails.
std::string AllBlocks()
{
    std::string text;
    for (int b = 1; b <= Blocks; ++b)
        text += (b > 1 ? "," : "") + std::to_string(b);
    return text;
}

// The record is added empty and then filled through the reference. Its texts are looked up from
// the type number, so a seed carries none.
void AddType(TSupportedMeasurementTypes &types, const TTypeSeed &seed)
{
    TSupportedMeasurementType &type = *types.Add();
    type.SetSupportedMeasurementTypeID(seed.Type);
    type.SetDeviceLevel(seed.Level);
    type.SetDeviceString(StringNo);
    type.SetDeviceChannels(seed.Channels);
    type.SetDescription(GetName(seed.Type));
    type.SetDescriptionShort(GetShortName(seed.Type));
}

// For a string-level type, monoblock is the channel number, as with the two ambient readings. Pass
// NoMeasurementValue as low or high for a missing limit. The reference returned lets the caller
// set the warning and alarm flags on the new reading.
TDataPointWithLimit &AddReading(TDataPointWithLimits &readings, int type, int monoblock, double value, double low,
                                double high)
{
    TDataPointWithLimit &reading = *readings.Add();
    reading.SetR3300ID(System);
    reading.SetStringNumber(StringNo);
    reading.SetMeasurementType(type);
    reading.SetMonoblockNumber(monoblock);
    reading.SetValue(value);
    reading.SetLowLimit(low);
    reading.SetHighLimit(high);
    // No warning limits are seeded: a warning comes from the flag the caller sets, not from the
    // value. The string voltage of 326.4 lies inside 300 to 340 and is still flagged.
    reading.SetLowWarning(NoMeasurementValue);
    reading.SetHighWarning(NoMeasurementValue);
    return reading;
}

// What one report is made of: the types, the four lists and the readings.
struct TStringSeed {
    TSupportedMeasurementTypes Types;
    // The order of each list counts. MonoblockStats 1, 7, 5, 9 become statistics columns 1 to 4,
    // after the column of row labels, and StringStats sets the order of the readings in the
    // header.
    TIntegerList Graph, Table, MonoblockStats, StringStats;
    TDataPointWithLimits Readings;

    // Without faults, block 9 gets a plain ripple value and block 11 an ohmic one. The warning and
    // alarm flags stay as they are in both cases.
    explicit TStringSeed(bool withFaults = true)
    {
        // Type 2 has two channels, so it fills two header rows, "Ambient 1" and "Ambient 2"; types
        // 3 and 4 fill one each.
        for (const TTypeSeed &seed : std::vector<TTypeSeed>{{1, 3, AllBlocks()}, {7, 3, AllBlocks()},
                                                            {5, 3, AllBlocks()}, {12, 3, AllBlocks()},
                                                            {9, 3, AllBlocks()}, {3, 2, "1"}, {4, 2, "1"},
                                                            {2, 2, "1,2"}})
            AddType(Types, seed);
        for (int type : {1, 7, 5})
            Graph.Add(type);
        // Type 12 is listed here alone, so it gets a table column but no chart and no statistics.
        // Type 9 has statistics too, but no chart.
        for (int type : {1, 7, 5, 12, 9})
            Table.Add(type);
        for (int type : {1, 7, 5, 9})
            MonoblockStats.Add(type);
        for (int type : {3, 4, 2})
            StringStats.Add(type);
        for (int b = 1; b <= Blocks; ++b) {
            // The voltage rises with the block number, from 13.51 at block 1 to 13.74 at block 24,
            // which fixes the minimum at "#1" and the maximum at "#24".
            TDataPointWithLimit &volts = AddReading(Readings, 1, b, 13.5 + 0.01 * b, 12.9, 14.4);
            // Block 7 carries both flags, to show which colour wins in its cell: the alarm's.
            volts.SetInWarning(b == 3 || b == 7);
            volts.SetInAlarm(b == 5 || b == 7);
            AddReading(Readings, 7, b, 21.5 + 0.1 * b, NoMeasurementValue, 30);
            // A reading that was not measured is still added to the list, so its cell exists with
            // an empty value and its limit text.
            AddReading(Readings, 5, b, withFaults && b == 11 ? NoMeasurementValue : 4000 + b, 2000,
                       NoMeasurementValue);
            AddReading(Readings, 12, b, 3900, NoMeasurementValue, NoMeasurementValue);
            // An error code travels in the value as -(1000000 + code): -1000007 is code 7, which
            // ErrorCodes.ini describes as "Ripple sense fault".
            AddReading(Readings, 9, b, withFaults && b == 9 ? -(1000000.0 + 7) : 40 + b, NoMeasurementValue,
                       NoMeasurementValue);
        }
        AddReading(Readings, 3, 1, 326.4, 300, 340).SetInWarning(true);
        AddReading(Readings, 4, 1, -1.5, NoMeasurementValue, NoMeasurementValue);
        AddReading(Readings, 2, 1, 22.5, NoMeasurementValue, 35);
        AddReading(Readings, 2, 2, 23.5, NoMeasurementValue, 35).SetInAlarm(true);
    }
};

// Fixed so that the PDF's date and time can be compared as text: 3 November prints as
// "03/11/2026", day first.
const TDateTime Moment = EncodeDateTime(2026, 11, 3, 14, 25, 36, 0);

// The defaults give a straight print with time and faults, so a test names just what it changes.
// Designated initialisers must follow the order of declaration: UseArchive has to stay ahead of
// OpenAfter.
struct TReportRun {
    bool UseArchive = false;
    bool ShowTime = true;
    bool UserDetails = false;
    bool Faults = true;
    bool OpenAfter = false;
};

class StringDetailReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must be in place before a report is printed, as the error list takes its texts from
        // here. Two groups are given so that the grouping shows in the PDF.
        WriteWholeFile(FProgram.Path() / "ErrorCodes.ini",
                       "[Error1]\r\nmodel=R3300\r\ngroup=Measurement\r\ncode=7\r\ndescription=Ripple sense fault\r\n"
                       "[Error2]\r\nmodel=R3300\r\ngroup=Measurement\r\ncode=8\r\ndescription=Probe missing\r\n"
                       "[Error3]\r\nmodel=R3300\r\ngroup=Communication\r\ncode=21\r\ndescription=No reply\r\n");
        // The fixture keeps its own share of the dialogs, so a test can ask them afterwards which
        // files were opened.
        FDialogs = std::make_shared<TScriptedDialogs>();
        SetClientDialogs(FDialogs);
    }
    // The dialogs are set for the whole process, so they are taken out again before the next test.
    void TearDown() override { ClearClientDialogs(); }

    std::string PdfName(const std::string &name) const { return (FOutput.Path() / name).string(); }

    // Prints the seeded string into name and keeps the module for checks.
    std::unique_ptr<TDataModuleStringDetailReport> Print(const std::string &name, const TReportRun &run)
    {
        // The seed ends with this call while the module lives on in the test, so what a test reads
        // from the module later must not depend on the seed.
        const TStringSeed seed(run.Faults);
        auto module = std::make_unique<TDataModuleStringDetailReport>();
        // The details and the measurement types have to be set first, since CreateReport writes
        // the PDF before it returns.
        if (run.UserDetails)
            module->SetUserDetails("jdoe", "192.0.2.7:5050", "4.2.1", "R3300 rev C", "Europe/London", "SN-1234");
        module->ApplyMeasurementTypes(seed.Types, seed.Graph, seed.Table, seed.MonoblockStats, seed.StringStats);
        // The 2 after the string's name is its state, which the header shows as "Float".
        module->CreateReport("String Detail Report", System, 1, "Harbour Exchange", StringNo, "String A", 2,
                             Moment, run.ShowTime, PdfName(name), seed.Readings, true, nullptr, run.UseArchive,
                             "Arial", run.OpenAfter);
        return module;
    }

    TProgramFolder FProgram;
    TTempFolder FOutput;
    std::shared_ptr<TScriptedDialogs> FDialogs;
};

// Throws when the field does not start with a number, which fails the test instead of giving a
// page count of 0.
int PageCount(const std::string &pdf)
{
    return std::stoi(PdfInfo(pdf, "Pages"));
}

TEST_F(StringDetailReportTest, LeadAcidPdfCarriesTheDesignedLayout)
{
    const std::string pdf = PdfName("detail.pdf");
    Print("detail.pdf", {});
    const std::string text = Squeezed(PdfText(pdf));
    ExpectInOrder(text, {"String Detail Report", "Harbour Exchange", "Details", "String", "String A", "Voltage",
                         "326.4", "State", "Float", "Current", "Date", "03/11/2026", "Ambient 1",
                         "Time", "14:25:36", "Ambient 2", "Alarms", "2", "Warnings", "1", "Statistics", "Voltage(V)", "Min",
                         "#1", "Max", "#24", "Variation", "Average", "Median"});
    // One chart per graph type, with its axis titles.
    ExpectInOrder(text, {"Voltage(V)", "Block Voltage", "Temperature(°C)", "Block Temperature",
                         "Ohmic Value(uOhms)", "Ohmic Value"});
    // The cell itself holds "12.90 -  14.40" with two spaces; Squeezed leaves one, so the PDF
    // checks expect one and the cell checks two.
    ExpectInOrder(text, {"Block", "Value", "Critical Limit", "13.51", "12.90 - 14.40"});
    // Codes 8 and 21 occur in no reading. One error in the readings is enough to print the whole
    // list from ErrorCodes.ini, group by group.
    ExpectInOrder(text, {"Error Number", "Error Description", "Group", "Measurement", "7", "Ripple sense fault",
                         "8", "Probe missing", "Group", "Communication", "21", "No reply"});
    EXPECT_EQ(text.find("User name"), std::string::npos);

    const int pages = PageCount(pdf);
    ASSERT_GE(pages, 4);
    ExpectFooterOnEveryPage(pdf);
    // The error list comes last, after the table.
    EXPECT_NE(PdfPageText(pdf, pages).find("Error Number"), std::string::npos);
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Status Detail");
    EXPECT_EQ(PdfInfo(pdf, "Creator"), "Velto");
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "842 x 595 pts (A4)");
    EXPECT_EQ(FontsNotEmbedded(pdf), std::vector<std::string>{});
}

TEST_F(StringDetailReportTest, DetailsPageFollowsTheTableOnlyWhenGiven)
{
    const std::string pdf = PdfName("details.pdf");
    Print("details.pdf", {.UserDetails = true});
    const int pages = PageCount(pdf);
    // Page numbers start at 1, so 0 means not found.
    int detailsPage = 0;
    int tablePage = 0;
    // The loop runs to the end without stopping at a match, so tablePage ends as the last page of
    // a table that spans several. A details page beyond it follows the whole table.
    for (int page = 1; page <= pages; ++page) {
        const std::string text = PdfPageText(pdf, page);
        if (text.find("User name") != std::string::npos)
            detailsPage = page;
        if (text.find("Critical Limit") != std::string::npos)
            tablePage = page;
    }
    // Stops here when there is no such page, since page 0 could not be read below.
    ASSERT_GT(detailsPage, 0);
    EXPECT_GT(detailsPage, tablePage);
    const std::string details = Squeezed(PdfPageText(pdf, detailsPage));
    ExpectInOrder(details, {"Details", "User name", "jdoe", "Connection", "192.0.2.7:5050", "Software Version",
                            "4.2.1", "Hardware Version", "R3300 rev C", "Timezone", "Europe/London", "Serial Number",
                            "SN-1234"});
    // The details have a page to themselves, shared with neither the table nor the error list.
    EXPECT_EQ(details.find("Critical Limit"), std::string::npos);
    EXPECT_EQ(details.find("Error Number"), std::string::npos);
}

TEST_F(StringDetailReportTest, StringWithoutFaultsHasNoErrorCodePage)
{
    const std::string pdf = PdfName("clean.pdf");
    const auto module = Print("clean.pdf", {.Faults = false});
    // Blocks 3, 5 and 7 are still flagged in this seed: HasError is about error codes in the
    // readings, not about warnings or alarms.
    EXPECT_FALSE(module->HasError());
    EXPECT_EQ(PdfText(pdf).find("Error Number"), std::string::npos);
    // With no error list to follow it, the table reaches the last page.
    EXPECT_NE(PdfPageText(pdf, PageCount(pdf)).find("Critical Limit"), std::string::npos);
}

TEST_F(StringDetailReportTest, WithoutTimeTheDateStandsAndTheTimeRowIsEmpty)
{
    const std::string pdf = PdfName("day.pdf");
    const auto module = Print("day.pdf", {.ShowTime = false});
    const std::string text = Squeezed(PdfPageText(pdf, 1));
    ExpectInOrder(text, {"Date", "03/11/2026", "Alarms"});
    EXPECT_EQ(text.find("Time"), std::string::npos);
    // Row 3 is the time row, with its caption in column 0 and its value in column 1. Both are
    // emptied but the row stays, so the rows around it keep their places.
    EXPECT_EQ(module->HeaderGrid().Column(0).Row[3].Data, "");
    EXPECT_EQ(module->HeaderGrid().Column(1).Row[3].Data, "");
}

// Both routes give the same pages at the requested name; the archive route
// leaves neither its archive nor its own "<stem>.PDF" behind.
TEST_F(StringDetailReportTest, BothRoutesGiveTheSameTextAtTheRequestedName)
{
    // The module returned is dropped at once, so it is gone before the files are looked at.
    Print("straight.pdf", {});
    Print("archived.pdf", {.UseArchive = true, .OpenAfter = true});
    ExpectArchivedLikeStraight(PdfName("archived.pdf"), PdfName("straight.pdf"));
    EXPECT_FALSE(fs::exists(PdfName("straight.raf")));
    // The list holds one name: the straight print did not ask for opening, and the archived one
    // opens the PDF under the requested name.
    EXPECT_EQ(FDialogs->Opened(), std::vector<std::string>{PdfName("archived.pdf")});
}

// ---- the cells as data ----

TEST(StringDetailLimitsTextTest, FourForms)
{
    struct TCase {
        double Low, High;
        const char *Expected;
    };
    // A high limit brings its own leading space, hence the two spaces after the dash when both are
    // given. A low limit alone has no dash, and no limits at all leave just " - ". In the last
    // case the low limit holds an error code and counts as missing.
    for (const TCase &c : {TCase{12.9, 14.4, "12.90 -  14.40"}, TCase{NoMeasurementValue, 14.4, " 14.40"},
                           TCase{12.9, NoMeasurementValue, "12.90"},
                           TCase{NoMeasurementValue, NoMeasurementValue, " - "},
                           TCase{-(1000000.0 + 3), NoMeasurementValue, " - "}})
        EXPECT_EQ(StringDetailLimitsText(1, c.Low, c.High), c.Expected) << c.Low << " " << c.High;
}

TEST_F(StringDetailReportTest, TableCellsCarryLimitsAndHighlights)
{
    const auto module = Print("cells.pdf", {});
    const TReportTableDatas &cells = module->TableCells();
    // Column is the type number as text, or "Block" for the first column. Row counts from 0, so
    // row 6 is block 7.
    struct TCase {
        const char *Column;
        int Row;
        const char *Value;
        const char *SubValue;
        std::int32_t Highlight; // 0: none
    };
    // Decimals depend on the type: 13.51 for type 1, 21.6 for type 7, and none but a thousands
    // separator in 4,001 for type 5. Row 10 was not measured and row 8 of type 9 holds an error
    // code; both show an empty value.
    for (const TCase &c : {TCase{"Block", 0, "1", "", 0}, TCase{"1", 0, "13.51", "12.90 -  14.40", 0},
                           TCase{"1", 2, "13.53", "12.90 -  14.40", Warning},
                           TCase{"1", 4, "13.55", "12.90 -  14.40", Alarm},
                           TCase{"1", 6, "13.57", "12.90 -  14.40", Alarm}, TCase{"7", 0, "21.6", " 30.0", 0},
                           TCase{"5", 0, "4,001", "2,000", 0}, TCase{"5", 10, "", "2,000", 0},
                           TCase{"12", 0, "3,900", " - ", 0}, TCase{"9", 8, "", " - ", 0},
                           TCase{"Block", 23, "24", "", 0}}) {
        const TReportTableData *cell = CellOf(cells, c.Column, c.Row);
        // Ends the test on a missing cell, as the checks below read through the pointer.
        ASSERT_NE(cell, nullptr) << c.Column << " " << c.Row;
        EXPECT_EQ(cell->GetValue(), c.Value) << c.Column << " " << c.Row;
        EXPECT_EQ(cell->GetSubValue(), c.SubValue) << c.Column << " " << c.Row;
        EXPECT_EQ(cell->GetHighlight(), c.Highlight != 0) << c.Column << " " << c.Row;
        if (c.Highlight)
            EXPECT_EQ(cell->GetHighlightColor(), c.Highlight) << c.Column << " " << c.Row;
    }
    EXPECT_EQ(CellOf(cells, "Block", 24), nullptr);
    EXPECT_TRUE(module->HasError());
}

// The split text of a statistics cell; "#0" on the left for a type whose
// readings are all invalid.
TEST_F(StringDetailReportTest, StatisticsOfATypeWithoutValidReadingsShowBlockZero)
{
    // Built here and not through Print, because the readings must be changed before the report is
    // made.
    TStringSeed seed;
    for (TDataPointWithLimit *reading : seed.Readings.Records())
        if (reading->GetMeasurementType() == 7)
            reading->SetValue(-(1000000.0 + 2));
    TDataModuleStringDetailReport module;
    module.ApplyMeasurementTypes(seed.Types, seed.Graph, seed.Table, seed.MonoblockStats, seed.StringStats);
    module.CreateReport("String Detail Report", System, 1, "Harbour Exchange", StringNo, "String A", 2, Moment, true,
                        PdfName("stats.pdf"), seed.Readings, false, nullptr, false, "Arial", false);
    const TReportBuilderColumnTableHelper &grid = module.StatisticsGrid();
    // One column of row labels and one for each of the four types in MonoblockStats.
    ASSERT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.Column(1).Title, "Voltage(V)");
    EXPECT_EQ(grid.Column(2).Title, "Temperature(°C)");
    // The colon parts the left text from the right one: "#1:13.51" is drawn as "#1" and "13.51",
    // without the colon.
    EXPECT_EQ(grid.Column(1).Row[0].Data, "#1:13.51");
    EXPECT_EQ(grid.Column(1).Row[1].Data, "#24:13.74");
    EXPECT_EQ(grid.Column(2).Row[0].Data, "#0:");
    EXPECT_EQ(grid.Column(2).Row[1].Data, "#0:");
    // Row 3 is the average, which belongs to no block, so it is quite empty where minimum and
    // maximum still show "#0:".
    EXPECT_EQ(grid.Column(2).Row[3].Data, "");
    const std::string text = Squeezed(PdfPageText(PdfName("stats.pdf"), 1));
    ExpectInOrder(text, {"Min", "#1", "13.51", "#0"});
}

TEST_F(StringDetailReportTest, HeaderShowsAtMostSevenStringReadings)
{
    TStringSeed seed;
    // Nine string-level readings: five more types of one channel each.
    for (int type : {11, 20, 21, 22, 23})
        AddType(seed.Types, {type, 2, "1"});
    // The order in which the types join StringStats decides which readings find room in the
    // header.
    for (int type : {11, 20, 21, 22, 23}) {
        seed.StringStats.Add(type);
        AddReading(seed.Readings, type, 1, 50, NoMeasurementValue, NoMeasurementValue);
    }
    TDataModuleStringDetailReport module;
    module.ApplyMeasurementTypes(seed.Types, seed.Graph, seed.Table, seed.MonoblockStats, seed.StringStats);
    module.CreateReport("String Detail Report", System, 1, "Harbour Exchange", StringNo, "String A", 2, Moment, true,
                        PdfName("eight.pdf"), seed.Readings, false, nullptr, false, "Arial", false);
    const TReportBuilderColumnTableHelper &grid = module.HeaderGrid();
    ASSERT_EQ(grid.ColCount(), 5);
    // Types 3 and 4 give the first two captions, type 2 the next two, and the added types follow
    // in the order they were listed.
    const std::vector<std::string> captions{"Voltage",        "Current",           "Ambient 1",      "Ambient 2",
                                            "Ripple Current", "Voltage Variation", "Ohmic Variation"};
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(grid.Column(3).Row[std::size_t(row)].Data, captions[std::size_t(row)]) << row;
    EXPECT_EQ(grid.Column(4).Row[0].Data, "326.4 V");
    EXPECT_TRUE(grid.Column(4).Row[0].UseBackgroundColor);
    EXPECT_EQ(grid.Column(4).Row[0].BackgroundColor, Warning);
    // Row 3 is the second ambient channel, seeded in alarm; row 2 is the first channel, which has
    // no flag and so no background.
    EXPECT_EQ(grid.Column(4).Row[3].BackgroundColor, Alarm);
    EXPECT_FALSE(grid.Column(4).Row[2].UseBackgroundColor);
    // The eighth and ninth land beyond the grid's columns and are never drawn.
    EXPECT_EQ(grid.Column(5).Row[0].Data, "Block Temperature Variation");
    const std::string text = Squeezed(PdfPageText(PdfName("eight.pdf"), 1));
    EXPECT_NE(text.find("Ohmic Variation"), std::string::npos);
    // Seen in the grid but not on the page: this is the eighth reading's caption.
    EXPECT_EQ(text.find("Block Temperature Variation"), std::string::npos);
    EXPECT_EQ(text.find("Ambient Variation"), std::string::npos);
}

} // namespace
