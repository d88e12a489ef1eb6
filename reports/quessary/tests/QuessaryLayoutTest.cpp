/*
 * Tests the discharge report's layout at two levels: the document's blocks, tables and charts as
 * the module builds them, and the text of the PDF printed from it. The fixture gives each test the
 * same two strings, one discharge on each and a battery type, which a test changes before calling
 * Fill. Report must be called before the charts are read, because building the document creates
 * them. References to tables and blocks point into the module's document, so the module stays in
 * scope while they are used.
 */
#include "reports/quessary/uQuessaryDataModule.h"

#include "KroShare/uKroDateTime.h"
#include "model/topology/uBatteryType.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/quessary/uQuessaryRecords.h"
#include "reports/tests/ReportLayoutChecks.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportPrinter.h"
#include "testing/uTestSupport.h"

#include <qcustomplot.h>

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;

namespace reports {
namespace {

// The expected texts below, such as 05/03/2024 and decimal points, rely on this locale and not on
// the machine's.
const TReportLocale British(QLocale("en_GB"));
const TDateTime Day = EncodeDateTime(2024, 3, 5, 0, 0, 0, 0);
const TDateTime Generated = EncodeDateTime(2024, 4, 2, 9, 15, 0, 0);
// Paired by position with the values below: a depth of 10 percent goes with 4000 cycles, 100
// percent with 250.
const std::vector<std::int32_t> LifetimeKeys{10, 30, 50, 80, 100};
const std::vector<double> LifetimeValues{4000, 1800, 1000, 500, 250};

// The text block that reads text, or one starting with it; nullptr for none.
const TTextBlock *TextBlock(const TBlockList &list, const QString &text)
{
    // Hidden blocks are found as well, which lets the tests look at a block's Visible flag. With
    // several matches the first in the list wins.
    for (const TTextBlock *block : BlocksOf<TTextBlock>(list))
        if (block->Text.startsWith(text))
            return block;
    return nullptr;
}

// The words of the tables' heads wider than their columns, which would
// break inside the word, as "caption: word".
std::vector<std::string> BrokenHeadWords(const TReportDocument &document)
{
    // The image is never drawn on; it only gives the font metrics a resolution, since 96 dots per
    // 0.0254 m is about 3780 per metre. Measured at another resolution, the words would not
    // compare with the column widths.
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780); // the pages' 96 dpi
    device.setDotsPerMeterY(3780);
    std::vector<std::string> broken;
    // Starts with the title's tables and adds the body's, so that both are measured.
    std::vector<TTableBlock *> tables = BlocksOf<TTableBlock>(document.Title);
    for (TTableBlock *table : BlocksOf<TTableBlock>(document.Body))
        tables.push_back(table);
    for (const TTableBlock *table : tables) {
        // A cell loses its padding on both sides: a column 50 wide with a padding of 4 leaves 42
        // for the word. Only single words count, as a line of several can still break at its
        // spaces.
        const QFontMetricsF metrics(document.FontOf(table->HeadingFont), &device);
        for (const TColumn &column : table->Columns)
            for (const QString &line : column.Caption)
                for (const QString &word : line.split(' ', Qt::SkipEmptyParts))
                    if (metrics.horizontalAdvance(word) > column.Width - 2 * table->Padding)
                        broken.push_back(column.Caption.join(' ').toStdString() + ": " + word.toStdString());
    }
    return broken;
}

// The discharge table's column whose head starts with caption.
int Column(const TTableBlock &table, const QString &caption)
{
    // A head's lines are joined with spaces before comparing, so a caption broken over several
    // lines is still found by its running text.
    for (std::size_t i = 0; i < table.Columns.size(); ++i)
        if (table.Columns[i].Caption.join(' ').startsWith(caption))
            return static_cast<int>(i);
    // The failure does not stop the test, so the caller gets column 0 as an index it can go on
    // with.
    ADD_FAILURE() << "no column " << caption.toStdString();
    return 0;
}

// The data shared by the tests. GoogleTest makes a new fixture for each test, so clearing the
// lists or the lifetime table in one does not reach the next.
class QuessaryLayoutTest : public ::testing::Test {
protected:
    // Runs once, before the first fixture is set up, because SetUp already creates records.
    static void SetUpTestSuite() { RegisterQuessaryClasses(); }

    void SetUp() override
    {
        for (int string = 1; string <= 2; ++string) {
            TDischargeSummaryByString &summary = *Summaries.Add();
            summary.SetStringNumber(string);
            summary.SetStringName(string == 1 ? "North bank (1)" : "2");
            summary.SetTotalAh(string * 12.25);
            summary.SetTotalkWh(string * 1.5);
            // Total cycles are 2 and 3, those over a minute 1 and 2, so the two columns differ in
            // both rows and a swap would show.
            summary.SetTotalCycles(string + 1);
            summary.SetGreaterThan1Min(string);
            summary.SetAverageDOD(20.0f * string);
            summary.SetPercentRemaining(99.4);
            summary.SetCyclesRemaining(string == 1 ? 1790 : -1000000);
            summary.EndUpdate();
        }
        // At 10:05 on string 1 with an alarm and no number for the lowest
        // block; at 14:00 on string 2 without any block beyond its limits.
        AddDischarge(1, Day + 10.0 / 24 + 5.0 / 1440, 26.0 / 24, true, -1, 2, 25, "");
        AddDischarge(2, Day + 14.0 / 24, 30.0 / 1440, false, 4, 0, 21.5f, "No current readings.");
        // The battery type is destroyed when SetUp returns, while Details lives on and is read by
        // the tests. Only the manufacturer is set, which the last test looks for.
        const std::unique_ptr<TBatteryType> battery = TBatteryType::Create();
        battery->SetManufacturer("Maker");
        battery->EndUpdate();
        Details.SetBatteryType(battery.get());
    }

    // Adds one discharge. The length is in days, so 26.0 / 24 is 26 hours and 30.0 / 1440 is half
    // an hour. The parameters are the values the tests vary; the rest is the same for each row.
    void AddDischarge(int string, TDateTime start, double days, bool alarm, int minBlock, int belowLimit,
                      float temperature, const std::string &remarks)
    {
        TDischargeActivityData &row = *Data.Add();
        row.SetStringNumber(string);
        row.SetStartTime(start);
        row.SetEndTime(start + days);
        // Like 11.75 and 12.25, this value is exact in binary and lies halfway between two single
        // decimals, so the expected 48.3, 11.8 and 12.3 pin the rounding upwards.
        row.SetEndStringVoltage(48.25f);
        row.SetMinMBEndVoltage(11.75f);
        row.SetMinMBEndVoltageNumber(minBlock);
        row.SetMBsBelowVLimit(belowLimit);
        row.SetMaxMBEndTemp(temperature);
        row.SetMaxMBEndTempNumber(3);
        row.SetMBsAboveTLimit(0);
        row.SetAverageCurrent(20);
        row.SetAveragePower(1);
        row.SetTotalAh(12.25f);
        row.SetDepthOfDischarge(12.5f);
        row.SetAlarm(alarm);
        row.SetRemarks(remarks);
        row.EndUpdate();
    }

    // By default a run without an error that ignores short discharges. Reads the fixture's lists
    // and lifetime table as they are at the call, so a test changes them first.
    void Fill(TdmQuessary &module, const std::string &error = "", bool ignoreShort = true)
    {
        module.SetLogoBitmap(std::nullopt);
        module.SetCompanyLogo(std::nullopt);
        module.SetData(Data, Summaries, ignoreShort, Values, Keys, Generated, error, "1 year", "01/01/2023", "12.0V",
                       "Maker Model    Capacity 100Ah @ C10", "Harbour Exchange", "05/03/2024", Details);
        // A note of two lines, both of which the print test looks for.
        module.SetUserNote({"Checked after the storm.", "Second line."});
    }

    TDischargeActivityDatas Data;
    TDischargeSummaryByStrings Summaries;
    std::vector<std::int32_t> Keys = LifetimeKeys;
    std::vector<double> Values = LifetimeValues;
    TConfigurationDetails Details;
    TTempFolder Folder;
};

// Follows the whole report through the PDF. The first discharge starts at 10:05 and runs 26 hours,
// so its time reads 10.05 to 12.05 although it ends a day later; the duration has to show 26:00:00
// and not wrap round to 02:00:00.
TEST_F(QuessaryLayoutTest, PrintsItsPartsInOrderOnA4PortraitWithEmbeddedFontsAndNothingCut)
{
    TdmQuessary module(British);
    Fill(module);
    const std::string pdf = (Folder.Path() / "activity.pdf").string();
    PrintToPdf(module.Report(), QString::fromStdString(pdf));

    EXPECT_EQ(PdfInfo(pdf, "Page size"), "595 x 842 pts (A4)");
    EXPECT_TRUE(FontsNotEmbedded(pdf).empty());
    const std::string text = PdfText(pdf);
    // The order carries the meaning here: after the first string's name come its own figures from
    // left to right, 12.25 Ah as 12.3 and 99.4 percent as 99.
    ExpectInOrder(text, {"Discharge Activity Report", "Report Details", "System:", "Harbour Exchange",
                         "Report Period:", "05/03/2024", "Ignoring very short discharges.", "Summary",
                         "Total Discharged", "Total Discharge Cycles", "DOD %", "Estimated Life Remaining",
                         "String", "Ah", "kWh", "Total", "> 1 min", "Average", "% of Spec.", "Cycles at",
                         "North bank (1)", "12.3", "1.5", "2", "1", "20.0", "99", "1790", "Battery Rated Lifetime",
                         "Cycles", "Depth of Discharge (%)", "Discharges", "Date", "Time", "Duration", "String",
                         "Alarms", "Remarks", "10.05 to 12.05", "26:00:00", "48.3", "11.8", "14.00 to 14.30",
                         "00:30:00", "No current readings.", "Configuration Details:", "Description:",
                         "Warranty Period:", "Notes:", "Checked after the storm.", "Second line.",
                         "Printed on: 02/04/2024 09:15"});
    // The discharge table's heads, on their lines between the title and the
    // first row.
    const std::size_t from = text.find("Discharges"), to = text.find("10.05 to 12.05");
    // Stops when the title is not found, since npos is the largest value, or when it comes after
    // the row. Either would make the length below wrap round. The search heeds case, so "Ignoring
    // very short discharges." is not taken for the title.
    ASSERT_LT(from, to);
    const std::string heads = text.substr(from, to - from);
    for (const char *head : {"hh:mm:ss", "String", "End", "(V)", "Min MB", "< V", "limit", "Max MB", "(ºC)", "> T",
                             "Average", "Current", "(A)", "Power", "(kW)", "Total", "(Ah)", "DOD", "(%)"})
        EXPECT_NE(heads.find(head), std::string::npos) << head;
    EXPECT_EQ(text.find("Error"), std::string::npos);
    // The battery texts are the generator's CSV's, not this layout's.
    EXPECT_EQ(text.find("Capacity 100Ah"), std::string::npos);
    // Comparing with an empty list, and not just asking whether it is empty, makes a failure print
    // the texts concerned.
    EXPECT_EQ(CutTexts(Paginate(module.Report())), std::vector<std::string>{});
    EXPECT_EQ(BrokenHeadWords(module.Report()), std::vector<std::string>{});
}

// Without discharges both tables are empty, and the chart still draws the
// battery type's rated lifetime: one blue line without marks through the
// table's points in table order.
TEST_F(QuessaryLayoutTest, WithoutDischargesTheTablesAreEmptyAndTheChartKeepsTheLifetimeCurve)
{
    Data.Clear();
    Summaries.Clear();
    TdmQuessary module(British);
    Fill(module);
    TReportDocument &document = module.Report();
    const std::vector<TTableBlock *> title = BlocksOf<TTableBlock>(document.Title);
    const std::vector<TTableBlock *> body = BlocksOf<TTableBlock>(document.Body);
    // The summary table is in the title and the discharge table in the body, one each. Both must
    // be there even without rows, and the indexing below relies on it.
    ASSERT_EQ(title.size(), 1u);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(title[0]->RowCount, 0);
    EXPECT_EQ(body[0]->RowCount, 0);

    ASSERT_EQ(module.Charts().size(), 1u);
    QCustomPlot &chart = *module.Charts().front();
    ASSERT_EQ(chart.graphCount(), 1);
    QCPGraph &line = *chart.graph(0);
    ASSERT_EQ(line.dataCount(), static_cast<int>(LifetimeKeys.size()));
    // A QCustomPlot graph keeps its points sorted by key. The lifetime keys already rise from 10
    // to 100, so point i is also entry i of the table.
    for (int i = 0; i < line.dataCount(); ++i) {
        EXPECT_NEAR(line.data()->at(i)->key, LifetimeKeys[static_cast<std::size_t>(i)], 1e-4) << i;
        EXPECT_DOUBLE_EQ(line.data()->at(i)->value, LifetimeValues[static_cast<std::size_t>(i)]) << i;
    }
    EXPECT_EQ(line.pen().color(), QColor(Qt::blue));
    EXPECT_EQ(line.scatterStyle().shape(), QCPScatterStyle::ssNone);
    EXPECT_EQ(ChartTitle(&chart)->text(), "Battery Rated Lifetime");
    EXPECT_TRUE(ChartTitle(&chart)->visible());
    EXPECT_FALSE(ChartTitle(&chart)->font().bold());
    EXPECT_FALSE(chart.legend->visible());
    EXPECT_EQ(chart.xAxis->label(), "Depth of Discharge (%)");
    EXPECT_EQ(chart.yAxis->label(), "Cycles");
    // Plain numbers along the bottom, not times of day.
    EXPECT_EQ(chart.xAxis->ticker().dynamicCast<QCPAxisTickerDateTime>(), nullptr);
    // The axis covers the full 0 to 100 percent, although the first point lies at 10.
    EXPECT_EQ(chart.xAxis->range().lower, 0);
    EXPECT_EQ(chart.xAxis->range().upper, 100);

    // Printing as well shows that empty tables do not stop the parts after them from appearing.
    const std::string pdf = (Folder.Path() / "empty.pdf").string();
    PrintToPdf(document, QString::fromStdString(pdf));
    ExpectInOrder(PdfText(pdf), {"Summary", "Battery Rated Lifetime", "Discharges", "Configuration Details:"});
}

// With no lifetime table the chart is still made, with its one graph and no points, and the
// discharges follow it as usual.
TEST_F(QuessaryLayoutTest, WithoutABatteryTypeTheChartHasAnEmptySeries)
{
    Keys.clear();
    Values.clear();
    TdmQuessary module(British);
    Fill(module);
    const std::string pdf = (Folder.Path() / "nobattery.pdf").string();
    PrintToPdf(module.Report(), QString::fromStdString(pdf));
    // Comes after the call to Report above, as there is no chart to read before it.
    QCustomPlot &chart = *module.Charts().front();
    ASSERT_EQ(chart.graphCount(), 1);
    EXPECT_EQ(chart.graph(0)->dataCount(), 0);
    ExpectInOrder(PdfText(pdf), {"Battery Rated Lifetime", "Discharges", "10.05 to 12.05"});
}

// A row without a lowest block's number or without blocks below the limit
// shows a blank there; only the alarm row has its mark; the rows alternate
// between the theme's two colours.
TEST_F(QuessaryLayoutTest, BlanksForMissingBlocksTheAlarmMarkAndBandedRows)
{
    TdmQuessary module(British);
    Fill(module);
    const TTableBlock &table = *BlocksOf<TTableBlock>(module.Report().Body).front();
    ASSERT_EQ(table.RowCount, 2);
    // The record itself turns the block number -1 into a single blank, while 4 stays "4".
    EXPECT_EQ(Data.GetItem(0)->GetFieldAsString("MinMBEndVoltageNumber"), " ");
    EXPECT_EQ(Data.GetItem(1)->GetFieldAsString("MinMBEndVoltageNumber"), "4");
    const int below = Column(table, "MB < V limit");
    EXPECT_EQ(table.CellOf(0, below).Text, "2");
    // The second row has 0 blocks below the limit and shows a blank where the first shows its 2.
    EXPECT_EQ(table.CellOf(1, below).Text, " ");
    // No block is above the temperature limit in either row, so this column follows the same rule.
    EXPECT_EQ(table.CellOf(1, Column(table, "MB > T limit")).Text, " ");
    const int alarms = Column(table, "Alarms");
    EXPECT_TRUE(table.CellOf(0, alarms).Marker);
    EXPECT_FALSE(table.CellOf(1, alarms).Marker);
    EXPECT_EQ(table.CellOf(0, Column(table, "String")).Text, "1");
    EXPECT_EQ(table.CellOf(1, Column(table, "Remarks")).Text, "No current readings.");
    // Goes past the table's two rows on purpose: the colour depends on the row number alone, and
    // four rows show the pattern repeating.
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(table.RowBackgroundOf(row).Color, GetAlternateRowColor(row)) << row;
    // Without this, a theme giving one colour to all rows would pass the loop above.
    EXPECT_NE(table.RowBackgroundOf(0).Color, table.RowBackgroundOf(1).Color);
}

// An empty row (string 0) prints blanks, and no alarm mark even when set.
TEST_F(QuessaryLayoutTest, ARowOfStringZeroIsBlank)
{
    Data.Clear();
    // Each of these values would show up on another string: the alarm is set, both block counts
    // are 1 and there is a remark. So the blanks can only come from string 0.
    AddDischarge(0, Day, 1.0 / 24, true, 1, 1, 20, "x");
    TdmQuessary module(British);
    Fill(module);
    const TTableBlock &table = *BlocksOf<TTableBlock>(module.Report().Body).front();
    // Goes through all columns, so one added later is covered too. The text is trimmed because a
    // blank cell may hold a space.
    for (int column = 0; column < static_cast<int>(table.Columns.size()); ++column) {
        const TCell cell = table.CellOf(0, column);
        EXPECT_TRUE(cell.Text.trimmed().isEmpty()) << column;
        EXPECT_FALSE(cell.Marker) << column;
    }
}

// Both labels are part of every document and are only shown or hidden, which is why they must be
// found even when there is nothing to say.
TEST_F(QuessaryLayoutTest, TheErrorAndIgnoreShortLabelsShowOnlyWhenThereIsSomethingToSay)
{
    struct TCase {
        std::string Error;
        bool IgnoreShort;
    };
    // An error alone, the short-discharge label alone, and neither, so each label is seen both
    // shown and hidden.
    for (const TCase &test : {TCase{"Timeout", false}, TCase{"", true}, TCase{"", false}}) {
        TdmQuessary module(British);
        Fill(module, test.Error, test.IgnoreShort);
        TReportDocument &document = module.Report();
        const TTextBlock *error = TextBlock(document.Title, "Error");
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->Visible, !test.Error.empty()) << test.Error;
        if (!test.Error.empty()) {
            EXPECT_EQ(error->Text, "Error : Timeout");
        }
        const TTextBlock *ignore = TextBlock(document.Title, "Ignoring very short discharges.");
        ASSERT_NE(ignore, nullptr);
        EXPECT_EQ(ignore->Visible, test.IgnoreShort);
    }
    // The flags above describe the document only. This run prints it, to see that the hidden label
    // stays out of the PDF and the error stands between the period and the summary.
    TdmQuessary module(British);
    Fill(module, "Timeout", false);
    const std::string pdf = (Folder.Path() / "error.pdf").string();
    PrintToPdf(module.Report(), QString::fromStdString(pdf));
    const std::string text = PdfText(pdf);
    ExpectInOrder(text, {"Report Period:", "Error : Timeout", "Summary"});
    EXPECT_EQ(text.find("Ignoring very short"), std::string::npos);
}

// The rows hold 25 and 21.5 degrees Celsius. In Fahrenheit that is 25 * 1.8 + 32 = 77.0 and 21.5 *
// 1.8 + 32 = 70.7.
TEST_F(QuessaryLayoutTest, FahrenheitLabelsTheTemperatureColumnAndConvertsItsValues)
{
    struct TCase {
        TTemperatureType Type;
        QString Unit;
        QString First;
        QString Second;
    };
    for (const TCase &test : {TCase{ttCelcius, "(ºC)", "25.0", "21.5"}, TCase{ttFahrenheit, "(ºF)", "77.0", "70.7"}}) {
        TdmQuessary module(British);
        Fill(module);
        // Set before Report is called, since the heading's unit and the cells are read from the
        // document it builds.
        module.SetTemperatureType(test.Type);
        const TTableBlock &table = *BlocksOf<TTableBlock>(module.Report().Body).front();
        const int column = Column(table, "Max MB End");
        // The unit is a caption line of its own, so the list is compared and not the joined text.
        EXPECT_EQ(table.Columns[static_cast<std::size_t>(column)].Caption,
                  (QStringList{"Max MB End", test.Unit}));
        EXPECT_EQ(table.CellOf(0, column).Text, test.First);
        EXPECT_EQ(table.CellOf(1, column).Text, test.Second);
    }
}

TEST_F(QuessaryLayoutTest, AnEmptyNoteHidesTheNotesAndTheDetailsCarryTheirValues)
{
    TdmQuessary module(British);
    Fill(module);
    // Takes back the two lines that Fill has just set.
    module.SetUserNote({});
    TReportDocument &document = module.Report();
    const TTextBlock *notes = TextBlock(document.Body, "Notes:");
    ASSERT_NE(notes, nullptr);
    // Looks for the region that holds the heading, comparing addresses and not texts. It is the
    // region that must be hidden, so that the heading goes together with the note under it.
    std::vector<TRegion *> regions = BlocksOf<TRegion>(document.Body);
    const auto holder = std::ranges::find_if(regions, [notes](TRegion *region) {
        return std::ranges::any_of(region->Blocks(), [notes](const auto &block) { return block.get() == notes; });
    });
    // Checked before the iterator is used, as the end of the list must not be dereferenced.
    ASSERT_NE(holder, regions.end());
    EXPECT_FALSE((*holder)->Visible);

    const std::vector<TCaptionValueBlock *> values = BlocksOf<TCaptionValueBlock>(document.Body);
    ASSERT_EQ(values.size(), 1u);
    // Equal sizes come first, because the loop uses one index for both lists.
    ASSERT_EQ(values[0]->Rows.size(), ConfigurationCaptions.size());
    for (std::size_t i = 0; i < ConfigurationCaptions.size(); ++i)
        EXPECT_EQ(values[0]->Rows[i].Caption, ConfigurationCaptions[i].Caption);
    // Ties the manufacturer to the eighth row; a caption inserted before it moves this index.
    EXPECT_EQ(values[0]->Rows[7].Caption, "Manufacturer:");
    EXPECT_EQ(values[0]->Rows[7].Value, "Maker");
}

} // namespace
} // namespace reports
