/*
 * Checks the finished report at three stages: the block tree of the document, its pages after
 * pagination and the text of the printed PDF. The fixture holds one small site with deliberate
 * gaps, and Fill copies it into a data module, whose Report call builds the document and the
 * charts. Tests that need other parameters or more strings change the fixture first and then call
 * Fill. The helpers in front find tables, named items and charts in what was built.
 */
#include "reports/orrindale/uOrrindaleDataModule.h"

#include "KroShare/uKroDateTime.h"
#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uStringTemperature.h"
#include "model/topology/uStringDetail.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/orrindale/uOrrindaleRecords.h"
#include "reports/tests/ReportLayoutChecks.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uChartHelper.h"
#include "reports/uChartUtils.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportPrinter.h"
#include "testing/uTestSupport.h"

#include <qcustomplot.h>

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace reports {
namespace {

// The expected texts hold dates with the day first, so the locale is fixed and not taken from the
// machine.
const TReportLocale British(QLocale("en_GB"));
const TDateTime Start = EncodeDateTime(2024, 3, 1, 0, 0, 0, 0);
const TDateTime End = EncodeDateTime(2024, 3, 31, 0, 0, 0, 0);
// Marks a missing value, which the report prints as a dash.
constexpr float Invalid = -1000000;

// Walks the tree in document order and puts a region before its contents. With visibleOnly a
// hidden region is left out together with everything in it, even blocks that are themselves marked
// visible. The pointers belong to the list and last no longer than its document.
void CollectBlocks(const TBlockList &list, std::vector<TBlock *> &blocks, bool visibleOnly)
{
    for (const auto &block : list.Blocks()) {
        if (visibleOnly && !block->Visible)
            continue;
        blocks.push_back(block.get());
        // A region is a block and a list of blocks at once, so the same function can go down into
        // it.
        if (auto *region = dynamic_cast<TRegion *>(block.get()))
            CollectBlocks(*region, blocks, visibleOnly);
    }
}

// Gives the visible tables in document order. The tests pick tables by position, so a table added
// to or hidden in the report shifts the indexes they use.
std::vector<TTableBlock *> ShownTables(const TBlockList &list)
{
    std::vector<TBlock *> blocks;
    CollectBlocks(list, blocks, true);
    std::vector<TTableBlock *> tables;
    for (TBlock *block : blocks)
        if (auto *table = dynamic_cast<TTableBlock *>(block))
            tables.push_back(table);
    return tables;
}

// Looks in hidden blocks too, since tests also ask for items that must not show. The first item of
// that name wins, which in the body means the first string's, and nullptr means there is none.
const TFreeItem *Named(const TBlockList &list, const QString &name)
{
    std::vector<TBlock *> blocks;
    CollectBlocks(list, blocks, false);
    for (TBlock *block : blocks)
        if (auto *band = dynamic_cast<TFreeBlock *>(block))
            for (const TFreeItem &item : band->Template.Items)
                if (item.Name == name)
                    return &item;
    return nullptr;
}

// The module has its charts only once Report has been called. Strings repeat the same titles, so
// this returns the first match, or nullptr.
QCustomPlot *ChartTitled(const TOrrindaleDataModule &module, const QString &title)
{
    for (QCustomPlot *chart : module.Charts())
        if (ChartTitle(chart)->text() == title)
            return chart;
    return nullptr;
}

// Adds up the bars of all bar series in the chart. Other plottables fail the cast and are skipped,
// so a chart without bars gives 0.
int BarCount(QCustomPlot *chart)
{
    int bars = 0;
    for (int i = 0; i < chart->plottableCount(); ++i)
        if (auto *series = dynamic_cast<TChartBars *>(chart->plottable(i)))
            bars += static_cast<int>(series->Bars().size());
    return bars;
}

// A site of three strings: the first complete except for one reading, the second without a name,
// the third known by its number alone. Each test gets a fresh fixture, so records added in one do
// not reach the next.
class OrrindaleLayoutTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterOrrindaleClasses(); }

    void SetUp() override
    {
        Params.Sitename = "Harbour Exchange";
        Params.TotalStrings = 3;
        Params.StartTime = Start;
        Params.EndTime = End;
        Params.UserLimits.Enabled = true;
        Params.UserLimits.TotalChangeLimit = 10;
        Params.UserLimits.PeriodChangeLimit = 5;
        Params.ShowMinMax = true;
        Params.ShowOutside = true;
        TStringDetail &detail = *Details.Add();
        detail.SetStringNumber(1);
        detail.SetStringName("North bank");
        detail.EndUpdate();
        // String 2 has no detail; string 3 has no records at all.
        for (int string = 1; string <= 2; ++string)
            for (int block = 1; block <= 3; ++block) {
                TMBImpedance &impedance = *Impedances.Add();
                impedance.SetStringNum(string);
                impedance.SetMBNum(block);
                impedance.SetBaseImpedance(2000);
                // Blocks 1 to 3 read 2000, 2100 and 2200, except that block 2 of string 1 has no
                // latest value and must print as a dash.
                impedance.SetDateImpedance(string == 1 && block == 2 ? Invalid : 1900 + 100 * block);
                impedance.SetMinImpedance(1800);
                impedance.SetMaxImpedance(2300);
                impedance.SetMinDate(Start + 2.0);
                impedance.SetMaxDate(Start + 20.0);
                impedance.SetDateVoltage(13.5f);
                impedance.SetLowLimitImpedance(1500);
                impedance.SetHighLimitImpedance(2500);
                impedance.SetLowLimitVoltage(13.2f);
                impedance.SetHighLimitVoltage(13.8f);
                impedance.EndUpdate();
                TMBImpedanceDelta &delta = *Deltas.Add();
                delta.SetStringNum(string);
                delta.SetMBNum(block);
                delta.SetBaseImpedance(2000);
                delta.SetDate1AvgImpedance(2000);
                delta.SetDate2AvgImpedance(2000 + 40 * block);
                // Matches the averages above: 2000 to 2080 is 4 % for block 2. Block 3 with 6 % is
                // over the period limit of 5, but the report counts the alarm records it is given,
                // and AlarmDeltas stays empty, hence "0 out of 6".
                delta.SetDate1ToDate2Delta(2.0f * block);
                delta.SetBaselinetoDate2Delta(2.0f * block);
                delta.SetDate1ToDate2HighLimit(5);
                delta.SetDate1ToDate2LowLimit(-5);
                delta.SetBaselineToDate2Limit(10);
                delta.EndUpdate();
            }
        // The only alarm record, on the string without a detail, so the alarm table has to show
        // "String 2" in place of a name.
        TMBAlarm &alarm = *Alarms.Add();
        alarm.SetStringNum(2);
        alarm.SetMBNum(3);
        alarm.SetImpedance(2600);
        alarm.SetLowLimitImpedance(1500);
        alarm.SetHighLimitImpedance(2500);
        alarm.EndUpdate();
        for (int string = 1; string <= 2; ++string) {
            TStringSummaryDelta &summary = *SummaryDeltas.Add();
            summary.SetStringNum(string);
            // The two values are less than 3 apart, which decides the axis step that the chart
            // test expects.
            summary.SetTotalImpedanceDelta(string == 1 ? 4.0f : 5.5f);
            summary.SetTotalImpedanceDeltaLimit(10);
            summary.EndUpdate();
            TStringSummary &absolute = *Summaries.Add();
            absolute.SetStringNum(string);
            absolute.SetMinMBNum(1);
            absolute.SetMinImpedance(1800);
            absolute.SetMinDate(Start + 2.0);
            absolute.SetMaxMBNum(3);
            // A missing maximum beside a valid minimum: only the maximum's text may become a dash.
            absolute.SetMaxImpedance(Invalid);
            absolute.EndUpdate();
        }
        // Only string 1 has temperatures. Their dates lie one day inside the period, 02/03 and
        // 30/03, so a test can tell them from the period's own dates, which the other strings fall
        // back on.
        TStringTemperature &temperature = *Temperatures.Add();
        temperature.SetStringNum(1);
        temperature.SetDate1(Start + 1.0);
        temperature.SetDate2(End - 1.0);
        temperature.SetAmbient1(21);
        temperature.SetAmbient2(23);
        temperature.EndUpdate();
    }

    // Call this after the last change to the fixture's lists and parameters and before Report,
    // which builds the document from what the module holds by then.
    void Fill(TOrrindaleDataModule &module)
    {
        // String 3 is named here and nowhere in the records. It still counts in "out of 3" and
        // gets its own change section.
        module.SetMBStrings({1, 2, 3});
        module.SetMBAlarms(Alarms);
        module.SetMBAlarmDeltas(AlarmDeltas);
        module.SetMBImpedances(Impedances);
        module.SetMBImpedanceDeltas(Deltas);
        module.SetStringSummaryDeltas(SummaryDeltas);
        module.SetStringSummaries(Summaries);
        module.SetStringTemperatures(Temperatures);
        module.SetUserNote({"Checked after the storm."});
        module.SetChargingRegime(0);
        // The two counts are given and not worked out: 1 string over the period limit and 2 over
        // the total limit, printed in that order as "1 out of 3" and "2 out of 3".
        module.SetParams(Params, 1, 2);
        module.SetStringDetails(Details);
    }

    TOrrindaleParameters Params;
    TStringDetails Details;
    TMBImpedances Impedances;
    TMBImpedanceDeltas Deltas;
    TMBAlarms Alarms;
    TMBAlarmDeltas AlarmDeltas;
    TStringSummaryDeltas SummaryDeltas;
    TStringSummaries Summaries;
    TStringTemperatures Temperatures;
    TTempFolder Folder;
};

TEST_F(OrrindaleLayoutTest, PrintsItsPartsInOrderOnA4WithEmbeddedFonts)
{
    TOrrindaleDataModule module(British);
    Fill(module);
    const std::string pdf = (Folder.Path() / "ohmic.pdf").string();
    PrintToPdf(module.Report(), QString::fromStdString(pdf));

    EXPECT_EQ(PdfInfo(pdf, "Page size"), "595 x 842 pts (A4)");
    EXPECT_TRUE(FontsNotEmbedded(pdf).empty());
    const std::string text = PdfText(pdf);
    // The texts have to follow each other in this order, so the list checks the sequence of the
    // parts as well as their presence. The block alarms are out of 6, two strings of three blocks
    // with records. The minimum is dated 03/03/2024, two days after the start.
    ExpectInOrder(text, {"Ohmic Value Report", "Report Details", "System:", "Harbour Exchange", "Period:",
                         "01/03/2024 to 31/03/2024", "Strings:", "1,2,3 of 3",
                         "Monoblock Ohmic value alarms:", "1 out of 6",
                         "Monoblock Ohmic value change alarms:", "0 out of 6",
                         "String monoblock average period change:", "1 out of 3",
                         "String monoblock average total period change:", "2 out of 3",
                         "Monoblocks Outside Limits (Ohmic Value):", "String 2", "2600",
                         "Monoblock Change Greater Than Limits (Ohmic Value ):",
                         "Ohmic Value Min/Max", "Ohmic Value Change", "Limit: 5%", "Limit: 10%",
                         "Monoblock Min/Max Details for String 1:", "Limits Applied:", "Custom Report Limits",
                         "* Report limits: custom limits.", "Ohmic value as at 31/03/2024",
                         "Float Voltage as at 31/03/2024", "MB# 1 1800 uOhm at 03/03/2024",
                         "Monoblock Change Details for North bank",
                         "Total Ohmic Change limit: 10% - Period Ohmic Change limit: 5%",
                         "Ohmic Value Change Across Period", "Ohmic Value Total Change", "02/03/2024",
                         "Ambient 21.0ºC", "Summary", "Monoblock Min/Max Details for String 2:",
                         "Monoblock Change Details for String 2", "Monoblock Change Details for String 3",
                         "Disclaimer", "Tech Tips", "User Notes:", "Checked after the storm.",
                         "Configuration Details:", "Printed on:"});
}

// The first edge case of the layout: without the absolute values and the
// change alarms only the summary (three rows), the change summary and, per
// string, its change heading, charts and table remain.
TEST_F(OrrindaleLayoutTest, WithoutMinMaxAndOutsideOnlyTheChangePartsRemain)
{
    // Both flags go into the module with Fill, so they have to be changed before it.
    Params.ShowMinMax = false;
    Params.ShowOutside = false;
    TOrrindaleDataModule module(British);
    Fill(module);
    TReportDocument &document = module.Report();

    // The hidden label is still in the document and keeps its place, which gives the position that
    // the next row has to move up to.
    const TFreeItem *ohmic = Named(document.Title, "OhmicAlarmsLabel");
    ASSERT_NE(ohmic, nullptr);
    EXPECT_FALSE(ohmic->Visible);
    // The change alarm row takes the first row's place, the others follow.
    EXPECT_EQ(Named(document.Title, "ChangeAlarmsLabel")->Rect.top(), ohmic->Rect.top());
    // Rows are 22 apart. With the first row gone, the period change moves up from the third row to
    // the second, one step below the hidden count.
    EXPECT_EQ(Named(document.Title, "PeriodChangeCount")->Rect.top(), Named(document.Title, "OhmicAlarmsCount")->Rect.top() + 22);
    // The background shrinks with the rows: 3 x 22 + 8 = 74.
    EXPECT_DOUBLE_EQ(Named(document.Title, "Background")->Rect.height(), 3 * 22 + 8);
    // Only the change summary is left in the title part, where the full report has four tables.
    // The body keeps one change table for each string, including string 3 without records.
    EXPECT_EQ(ShownTables(document.Title).size(), 1u);
    EXPECT_EQ(ShownTables(document.Body).size(), 3u);

    const std::string pdf = (Folder.Path() / "changes.pdf").string();
    PrintToPdf(document, QString::fromStdString(pdf));
    const std::string text = PdfText(pdf);
    for (const char *gone : {"Monoblock Ohmic value alarms:", "Monoblocks Outside Limits", "Monoblock Change Greater",
                             "Ohmic Value Min/Max", "Monoblock Min/Max Details", "Ohmic value as at"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    ExpectInOrder(text, {"Monoblock Ohmic value change alarms:", "String monoblock average period change:",
                         "String monoblock average total period change:", "Ohmic Value Change",
                         "Monoblock Change Details for North bank", "Ohmic Value Change Across Period",
                         "Monoblock Change Details for String 2", "Configuration Details:"});
}

TEST_F(OrrindaleLayoutTest, ShowsStringNumbersForStringsWithoutDetailsAndDashesForMissingValues)
{
    TOrrindaleDataModule module(British);
    Fill(module);
    EXPECT_EQ(module.GetStringName(1), "North bank");
    EXPECT_EQ(module.GetStringName(2), "String 2");
    TReportDocument &document = module.Report();
    // In document order: blocks outside their limits, blocks with too great a change, the minimum
    // and maximum summary, and the change summary.
    const std::vector<TTableBlock *> tables = ShownTables(document.Title);
    ASSERT_EQ(tables.size(), 4u);
    EXPECT_EQ(tables[0]->CellOf(0, 0).Text, "String 2");
    // The latest ohmic value of block 2 of string 1 is not a reading.
    const std::vector<TTableBlock *> strings = ShownTables(document.Body);
    // The body's tables alternate for strings 1 and 2: the minimum and maximum table first, then
    // the change table. Index 1 is thus the change table of string 1 and index 3 that of string 2.
    ASSERT_GE(strings.size(), 2u);
    // Cells are addressed by row and then column, both from 0, so row 1 is block 2. Block 1 in the
    // row above has its reading, which shows that the dash belongs to the one missing value and
    // not to the column.
    EXPECT_EQ(strings[0]->CellOf(1, 2).Text, "-");
    EXPECT_EQ(strings[0]->CellOf(0, 2).Text, "2000");
    EXPECT_EQ(Named(document.Body, "MaximumText")->Text, "-");
    // The change summary's heads carry the period, the string's table its
    // temperature record's dates.
    EXPECT_EQ(tables[3]->Columns[2].Caption[1], "01/03/2024");
    EXPECT_EQ(strings[1]->Columns[2].Caption[0], "02/03/2024");
    EXPECT_EQ(strings[1]->Columns[3].Caption[0], "30/03/2024");
    // Without a temperature record: "-" with the unit and the period's dates.
    EXPECT_EQ(strings[3]->Columns[2].Caption[0], "01/03/2024");
    EXPECT_EQ(strings[3]->Columns[2].Caption[1], "Ambient -ºC");
}

TEST_F(OrrindaleLayoutTest, ChartsTakeTheirStepsAndAStringWithoutRecordsLeavesTheOthersDrawn)
{
    TOrrindaleDataModule module(British);
    Fill(module);
    // Called only for its effect: it builds the charts that Charts then returns.
    module.Report();
    const std::vector<QCustomPlot *> charts = module.Charts();
    // One chart of all strings comes first, then four for each string, so string 1 has charts 1 to
    // 4, string 2 has 5 to 8 and string 3 has 9 to 12. The loops below rely on this order.
    ASSERT_EQ(charts.size(), 1u + 3 * 4);
    // Total changes 4.0 and 5.5 lie within 3 of each other: a step of 1.
    auto *step = dynamic_cast<QCPAxisTickerFixed *>(charts[0]->yAxis->ticker().data());
    // The cast gives null if the axis uses some other kind of ticker, and the test stops here
    // before reading a step from it.
    ASSERT_NE(step, nullptr);
    EXPECT_DOUBLE_EQ(step->tickStep(), 1);
    // The axis has to reach down to zero although the smallest change is 4, so that the bars stand
    // on their true base.
    EXPECT_LE(charts[0]->yAxis->range().lower, 0);
    // String 3 has no records; the charts of string 2 keep their bars.
    for (int chart = 5; chart < 9; ++chart)
        EXPECT_EQ(BarCount(charts[chart]), 3) << chart;
    // The charts of string 3 exist but stay empty; leaving them out would shift the indexes of
    // later charts.
    for (int chart = 9; chart < 13; ++chart)
        EXPECT_EQ(BarCount(charts[chart]), 0) << chart;
    ASSERT_NE(ChartTitled(module, "Ohmic Value Total Change"), nullptr);
    EXPECT_FALSE(ChartTitle(ChartTitled(module, "Ohmic Value Total Change"))->font().bold());
}

// Narrow columns wrap their heads onto more lines, and the footers' first
// columns hold "Summary": no text on any page is cut at its box.
TEST_F(OrrindaleLayoutTest, NoTextIsCutAtTheEdgesOfItsColumn)
{
    TOrrindaleDataModule module(British);
    Fill(module);
    // Pagination alone is enough here, as the check works on the boxes and texts of the page items
    // and needs no PDF.
    const TPaginatedReport report = Paginate(module.Report());
    EXPECT_EQ(CutTexts(report), std::vector<std::string>{});
    int summaries = 0;
    for (const TPage &page : report.Pages)
        for (const TPageItem &item : page.Items)
            if (item.Kind == TPageItemKind::Text && item.Text.startsWith("Summ"))
                summaries += item.Text == "Summary" ? 1 : 100;
    // Strings 1 and 2 have both tables with their footers, string 3 only the
    // change table.
    EXPECT_EQ(summaries, 5);
}

// However many strings push the string change chart down, it never stands
// on a page without its title above it; while the change summary fits on a
// page, its heading goes over with the chart too.
TEST_F(OrrindaleLayoutTest, TheStringChangeChartKeepsItsTitleAndHeading)
{
    // Leaves the change summary as the only table in front of the chart, so the number of strings
    // alone decides how far down the chart comes.
    Params.ShowMinMax = false;
    Params.ShowOutside = false;
    // The summaries pile up in the fixture, one more in each pass, while the module is built anew.
    // The table grows a row at a time from 3 strings to 69, which moves the chart through the
    // possible positions on a page. Only the summaries grow; the string list stays at three, so
    // the other charts do not change.
    for (int string = 4; string <= 70; ++string) {
        TStringSummaryDelta &summary = *SummaryDeltas.Add();
        summary.SetStringNum(string);
        summary.SetTotalImpedanceDelta(3.0f);
        summary.SetTotalImpedanceDeltaLimit(10);
        summary.EndUpdate();
        TOrrindaleDataModule module(British);
        Fill(module);
        const TPaginatedReport report = Paginate(module.Report());
        // The title pages come first: the first chart is the string chart.
        const auto page = std::ranges::find_if(report.Pages, [](const TPage &page) {
            return std::ranges::find(page.Items, TPageItemKind::Chart, &TPageItem::Kind) != page.Items.end();
        });
        // Stops the test before the iterator is used if no page has a chart.
        ASSERT_NE(page, report.Pages.end()) << string;
        const std::vector<TPageItem> &items = page->Items;
        const auto chart = std::ranges::find(items, TPageItemKind::Chart, &TPageItem::Kind);
        // Finds the first text on this page that equals the wanted one exactly, so searching for
        // the heading "Ohmic Value Change" does not hit the longer chart title that contains it.
        const auto text = [&](const QString &wanted) {
            return std::ranges::find_if(items, [&](const TPageItem &item) {
                return item.Kind == TPageItemKind::Text && item.Text == wanted;
            });
        };
        const auto title = text("String Total Ohmic Value Change");
        ASSERT_NE(title, items.end()) << string;
        // Positions grow down the page, so the title has to end at or above the top edge of the
        // chart.
        EXPECT_LE(title->Rect.bottom(), chart->Rect.top()) << string;
        // Up to this number the heading must be on the chart's page as well. With more strings the
        // table may run over several pages and leave its heading on an earlier one, so only the
        // title is checked.
        if (string <= 30) {
            const auto heading = text("Ohmic Value Change");
            ASSERT_NE(heading, items.end()) << string;
            EXPECT_LT(heading->Rect.top(), title->Rect.top()) << string;
        }
        EXPECT_EQ(CutTexts(report), std::vector<std::string>{}) << string;
    }
}

} // namespace
} // namespace reports
