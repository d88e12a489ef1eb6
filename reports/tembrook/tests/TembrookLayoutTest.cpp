/*
 * Checks the layout of the string history report with data made up in memory, for the lead-acid
 * module and its lithium variant. Each fixture test creates its own data module, loads it through
 * Fill and, where the case needs it, replaces part of that data by calling the same setters again.
 * The outcome is then read from the blocks of Report() and the plots of Charts(), while one test
 * prints a PDF and reads its text back. The helpers at the top find blocks, row items and charts
 * by their text or name, and build the small series that Fill hands over.
 */
#include "reports/tembrook/uLithiumTembrookDataModule.h"
#include "reports/tembrook/uTembrookCharts.h"
#include "reports/tembrook/uTembrookDataModule.h"

#include "KroShare/uKroDateTime.h"
#include "model/jobs/uReportItem.h"
#include "model/measurements/uDeviceInputSummary.h"
#include "model/measurements/uSummaryDataPoint.h"
#include "model/sites/uFailureType.h"
#include "model/sites/uSiteLog.h"
#include "model/topology/uStringDetail.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tembrook/uDataPointWithLimits.h"
#include "reports/tembrook/uDischargeActivity.h"
#include "reports/tests/ReportLayoutChecks.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uChartHelper.h"
#include "reports/uChartUtils.h"
#include "reports/uReportPrinter.h"
#include "testing/uTestSupport.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace kroshare;
using namespace model;

namespace reports {
namespace {

// The locale is fixed so that expected dates such as 01/03/2024 do not depend on the machine that
// runs the tests.
const TReportLocale British(QLocale("en_GB"));
const TDateTime Start = EncodeDateTime(2024, 3, 1, 0, 0, 0, 0);
// Stands for a missing value or limit. It is a whole number that a float holds exactly, so it
// survives the casts in AddBlock unchanged.
constexpr double Invalid = -1000000;
// A TDateTime counts in days, so a minute is 1/1440 of one; 50 * Minute is a 50 minute duration.
constexpr double Minute = 1.0 / 1440;

// ---- finding things in the document ----

TTextBlock *TextBlock(const TBlockList &list, const QString &text)
{
    // The whole text has to match and the first match wins. Hidden blocks are found too, so a test
    // has to check Visible separately from the block's presence.
    for (TTextBlock *block : BlocksOf<TTextBlock>(list))
        if (block->Text == text)
            return block;
    return nullptr;
}

// The free bands repeated per row, in document order.
std::vector<TFreeBlock *> RowBands(const TReportDocument &document)
{
    std::vector<TFreeBlock *> bands = BlocksOf<TFreeBlock>(document.Body);
    // A negative RowCount marks a band that is not repeated, such as one with headings; a band
    // with zero rows stays in the list.
    std::erase_if(bands, [](TFreeBlock *band) { return band->RowCount < 0; });
    return bands;
}

TFreeRow RowOf(const TFreeBlock &band, int row)
{
    // OnRow changes the copy, so the band's template stays as it was and each row starts from it
    // afresh. Rows count from 0: row 2 is block 3 in the tables filled here.
    TFreeRow copy = band.Template;
    band.OnRow(row, copy);
    return copy;
}

const TFreeItem *Named(const TFreeRow &row, const QString &name)
{
    // The result points into the given row. A row made within the same expression is enough for
    // one check, but a row used over several statements must be kept in a variable, as the tests
    // do with the third and fourth rows. Null means that the row has no item of that name.
    for (const TFreeItem &item : row.Items)
        if (item.Name == name)
            return &item;
    return nullptr;
}

std::vector<QString> Texts(const TFreeRow &row)
{
    std::vector<QString> texts;
    // Only items of the Text kind count, so highlight and band shapes add no entries.
    for (const TFreeItem &item : row.Items)
        if (item.Kind == TFreeItemKind::Text)
            texts.push_back(item.Text);
    return texts;
}

QCustomPlot *ChartTitled(const TdmTembrook &module, const QString &title)
{
    // A chart whose title is hidden is passed over, so a null result means either no such chart or
    // one whose title does not show. The tests call Report() before they look for a chart here.
    for (QCustomPlot *chart : module.Charts())
        if (ChartTitle(chart)->visible() && ChartTitle(chart)->text() == title)
            return chart;
    return nullptr;
}

// ---- the data of a site ----

void AddBlock(TSummaryDataPoints &points, int number, double avg, double min, double max, double low,
              double high, bool alarm = false)
{
    TSummaryDataPoint &point = *points.Add();
    point.SetInputNum(number);
    point.SetAvg(static_cast<float>(avg));
    point.SetMin(static_cast<float>(min));
    point.SetMax(static_cast<float>(max));
    // Last equals the average, so a test on these points cannot tell which of the two a column
    // prints.
    point.SetLast(static_cast<float>(avg));
    point.SetLowLimit(static_cast<float>(low));
    point.SetHighLimit(static_cast<float>(high));
    point.SetAlarm(alarm);
    point.EndUpdate();
}

void AddValue(TDataPointWithLimitses &series, TDateTime time, double value, double low, double high)
{
    TDataPointWithLimits &point = *series.Add();
    point.SetTime(time);
    point.SetValue(value);
    point.SetLowLimit(low);
    point.SetHighLimit(high);
    point.EndUpdate();
}

// One value a day for three days, rising by 0.01 a day.
std::unique_ptr<TDataPointWithLimitses> DailySeries(double value, double low, double high)
{
    auto series = std::make_unique<TDataPointWithLimitses>();
    // A start value of 13.5 gives 13.50, 13.51 and 13.52 at midnight on 1, 2 and 3 March, with the
    // same limits on each point.
    for (int day = 0; day < 3; ++day)
        AddValue(*series, Start + day, value + day * 0.01, low, high);
    return series;
}

// Holds what the modules of a test are filled from: the report item with its period, the string
// names and a temporary folder for printed files. GoogleTest builds a new fixture for each test,
// so changes do not carry over.
class TembrookLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Item->SetStartTime(Start);
        // 30 days after 1 March is 31 March, the end date that the printed period shows.
        Item->SetEndTime(Start + 30.0);
        Item->SetGeneratedTime(EncodeDateTime(2024, 4, 2, 8, 15, 0, 0));
        // Only strings 1 and 2 get a name; any other number has to fall back on a made-up one,
        // which the site log test checks with string 5.
        for (const auto &[number, name] : std::vector<std::pair<int, const char *>>{{1, "North bank"}, {2, "South bank"}}) {
            TStringDetail &detail = *StringDetails.Add();
            detail.SetStringNumber(number);
            detail.SetStringName(name);
            detail.EndUpdate();
        }
    }

    // Two strings of twelve blocks; block 5 of string 1 is above its limit.
    void Fill(TdmTembrook &module, bool impedance = true)
    {
        // These options are the common starting point. The filter flag is on, which is why the
        // printed period ends in "(Discharges filtered out)".
        module.SetTotalHistory(false);
        module.SetFilterDischarges(true);
        module.SetShowAlarms(true);
        module.SetShowMonoblockDetail(true);
        module.SetHasImpedance(impedance);
        module.SetHasPostTemperature(true);
        module.SetReportItem(*Item);
        module.SetSiteName("Harbour Exchange");
        module.SetStrings({1, 2});
        module.SetStringDetails(StringDetails);
        TDischargeActivities activities;
        // The fields are string number, start in days after Start, length in minutes and alarm
        // count. String 1 has 50 + 20 = 70 minutes in two discharges, the second with alarms, and
        // string 2 has 30 minutes in one; the activity chart test relies on these sums.
        for (const auto &[string, start, minutes, alarms] :
             std::vector<std::tuple<int, double, double, int>>{{1, 2.5, 50, 0}, {1, 9.5, 20, 3}, {2, 2.5, 30, 0}}) {
            TDischargeActivity &activity = *activities.Add();
            activity.SetStringNumber(string);
            activity.SetStartTime(Start + start);
            activity.SetEndTime(Start + start + minutes * Minute);
            activity.SetDuration(TDateTime(minutes * Minute));
            activity.SetAlarms(alarms);
            activity.EndUpdate();
        }
        module.SetDischargeActivities(activities);
        module.SetNumberOfStrings(2);
        // The data setters take a position counted from 0, while the string numbers above count
        // from 1: p = 0 is string 1.
        for (int p = 0; p < 2; ++p) {
            module.AddAmbientTemperatures(p, *DailySeries(21, 10, 35));
            TSummaryDataPoints voltages, ohmics, posts;
            for (int block = 1; block <= 12; ++block) {
                const bool alarm = p == 0 && block == 5;
                // The alarmed block reaches 14.0 against a high limit of 13.8; the others stop at
                // 13.6.
                AddBlock(voltages, block, alarm ? 13.9 : 13.5, 13.4, alarm ? 14.0 : 13.6, 13.2, 13.8, alarm);
                // The block number is part of each ohmic value, so a value shown in the wrong row
                // gives itself away: block 4 has 4004, 3994 and 4014. There is no low limit here.
                AddBlock(ohmics, block, 4000 + block, 3990 + block, 4010 + block, Invalid, 5000);
                AddBlock(posts, block, 22, 21, 23, 10, 40);
            }
            // The trend carries no limits of its own; those of the voltages are in the block
            // points.
            module.AddFloatMBVoltages(p, *DailySeries(13.5, Invalid, Invalid), voltages);
            // Without impedance no ohmic data is handed over at all, which is the state the tests
            // without ohmic data start from.
            if (impedance)
                module.AddImpedanceData(p, ohmics, *DailySeries(4005, Invalid, 5000));
            module.AddPostTemperatures(p, posts, *DailySeries(22, 10, 40));
            TDeviceInputSummarys currents;
            for (int day = 0; day < 3; ++day) {
                TDeviceInputSummary &current = *currents.Add();
                current.SetInputTime(Start + day);
                current.SetAverage(0.5f);
                current.EndUpdate();
            }
            module.AddCurrents(p, currents, -50, 50);
            module.AddWarnings(p, p == 0 ? 1 : 0, p == 0 ? 1 : 0, p == 0 ? 1 : 0, 0);
        }
        // The first two numbers name the limit lines in percent, the last two are their values:
        // the 30% line lies at 5200 and the 50% line at 6000.
        module.UpdateBatteryLifeChart(30, 50, 5200, 6000);
        TSiteLogs logs;
        // The fields are string number, log type, block and comment. Type 2 with block 3 prints as
        // "Monoblock replacement(#3)"; type 3 replaces a whole string and carries -1 in place of a
        // block number.
        for (const auto &[string, type, block, comment] :
             std::vector<std::tuple<int, int, int, const char *>>{{1, 2, 3, "Block swapped"}, {2, 3, -1, "New string"}}) {
            TSiteLog &log = *logs.Add();
            log.SetTimestamp(Start + 5.0);
            log.SetStringNumber(string);
            log.SetLogType(type);
            log.SetMonoblockNumber(block);
            log.SetComment(comment);
            // Both logs refer to the failure type added below by this number, and the report
            // prints its name, "Swollen case".
            log.SetFailureTypeId(7);
            log.EndUpdate();
        }
        TFailureTypes failures;
        TFailureType &failure = *failures.Add();
        failure.SetFailureTypeID(7);
        failure.SetFailureName("Swollen case");
        failure.EndUpdate();
        module.AddSiteLogs(logs, failures);
        // The flags are indexed by block number, so blocks 1 to 12 need 13 entries and entry 0
        // belongs to no block. One list serves both strings, hence block 3 is marked in each of
        // them.
        std::vector<bool> replaced(13, false);
        replaced[3] = true;
        module.AddReplacedBatteries(replaced);
        module.SetUserNote("Checked after the storm.");
    }

    std::unique_ptr<TReportItem> Item = TReportItem::Create();
    TStringDetails StringDetails;
    TTempFolder Folder;
};

TEST(TembrookPeriodText, NotesTheTotalHistoryAndTheFilteredDischarges)
{
    const TDateTime end = EncodeDate(2024, 3, 31);
    // The two flags are total history and filtered discharges, in that order. Each adds its own
    // note, and when both are set the notes share one pair of brackets.
    EXPECT_EQ(TembrookPeriodText(Start, end, false, false, British).toStdString(), "01/03/2024 to 31/03/2024");
    EXPECT_EQ(TembrookPeriodText(Start, end, true, false, British).toStdString(),
              "01/03/2024 to 31/03/2024 (Total history)");
    EXPECT_EQ(TembrookPeriodText(Start, end, false, true, British).toStdString(),
              "01/03/2024 to 31/03/2024 (Discharges filtered out)");
    EXPECT_EQ(TembrookPeriodText(Start, end, true, true, British).toStdString(),
              "01/03/2024 to 31/03/2024 (Total history, Discharges filtered out)");
}

TEST_F(TembrookLayoutTest, LeadAcidReportPrintsItsPartsInOrderOnA4Portrait)
{
    TdmTembrook module(British);
    Fill(module);
    module.SetErrors(" - Installation date incorrect for site");
    const std::string pdf = (Folder.Path() / "history.pdf").string();
    PrintToPdf(module.Report(), QString::fromStdString(pdf));

    EXPECT_EQ(PdfInfo(pdf, "Page size"), "595 x 842 pts (A4)");
    const std::string text = PdfText(pdf);
    // The list follows the page from top to bottom. "*3" stands in it twice, once for the voltage
    // table and once for the post temperature table, and "13." is cut short so that it fits any of
    // the block voltages.
    ExpectInOrder(text, {"String History Report", "Report Details", "System Name:", "Harbour Exchange", "Period:",
                         "01/03/2024 to 31/03/2024 (Discharges filtered out)",
                         "Installation date incorrect for site", "String Summary", "Report Warnings", "String",
                         "Status", "North bank", "1", "South bank", "Battery Life", "Accumulated Discharge Time (Minutes)", "North bank Detail", "Discharge Activity",
                         "Monoblock Float Voltage details North bank", "Voltage (V)", "Ohmic Value (uOhms)",
                         "MB", "Min", "Max", "Last", "*3", "13.", "Monoblock Post Temperature details North bank", "*3",
                         "South bank Detail", "Configuration Details:", "Description:", "Warranty Period:",
                         "Site Log", "Date", "Str #", "Log Type", "Comment", "Failure Type",
                         "Monoblock replacement(#3)", "Block swapped", "Swollen case", "String replacement",
                         "User Notes:", "Checked after the storm.", "Printed on:", "02/04/2024 08:15"});
    // The limit names are legend entries of a chart, so they are looked for anywhere in the text
    // and not at a set place in the order.
    for (const char *limit : {"30% Limit", "50% Limit"})
        EXPECT_NE(text.find(limit), std::string::npos) << limit;
    // These two notices exist in the document even when they do not apply, so their absence from
    // the PDF shows that hidden blocks are not printed.
    EXPECT_EQ(text.find("No discharges found for this period."), std::string::npos);
    EXPECT_EQ(text.find("No Ohmic data available."), std::string::npos);
}

TEST_F(TembrookLayoutTest, ReplacedBlocksGetAStarOnYellowInBothTables)
{
    TdmTembrook module(British);
    Fill(module);
    const std::vector<TFreeBlock *> bands = RowBands(module.Report());
    ASSERT_EQ(bands.size(), 4u); // voltage and post-temperature rows of two strings
    for (TFreeBlock *band : bands) {
        ASSERT_EQ(band->RowCount, 12);
        const TFreeRow third = RowOf(*band, 2);
        EXPECT_EQ(Named(third, "MB")->Text, "*3");
        // The item exists only in rows of replaced blocks, so its presence is checked before its
        // colour is read; for block 4 it must be missing altogether.
        ASSERT_NE(Named(third, "Replaced"), nullptr);
        EXPECT_EQ(Named(third, "Replaced")->Fill, QColor(Qt::yellow));
        const TFreeRow fourth = RowOf(*band, 3);
        EXPECT_EQ(Named(fourth, "MB")->Text, "4");
        EXPECT_EQ(Named(fourth, "Replaced"), nullptr);
    }
}

TEST_F(TembrookLayoutTest, AlarmedBlocksShowTheirHighlightWithWhiteTexts)
{
    TdmTembrook module(British);
    Fill(module);
    const TFreeBlock &voltages = *RowBands(module.Report())[0];
    // Row 4 is block 5, the one that Fill puts above its voltage limit.
    const TFreeRow alarmed = RowOf(voltages, 4);
    ASSERT_NE(Named(alarmed, "Highlight"), nullptr);
    EXPECT_EQ(Named(alarmed, "Highlight")->Fill, QColor(194, 50, 48));
    // The highlights are separate: the ohmic value of block 5 is 4005, under its limit of 5000, so
    // only the voltage side is marked.
    EXPECT_EQ(Named(alarmed, "OhmicHighlight"), nullptr);
    const std::vector<QString> texts = Texts(alarmed);
    // The maximum of block 5, printed with two decimals.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "14.00"), texts.end());
    EXPECT_EQ(Named(RowOf(voltages, 3), "Highlight"), nullptr);
}

TEST_F(TembrookLayoutTest, BlockOhmicValuesComeFromThePointWithTheBlocksNumber)
{
    TdmTembrook module(British);
    Fill(module);
    // String 1 has no ohmic input for block 3: its row shows none, and block
    // 4 still shows its own values, not block 5's.
    TSummaryDataPoints voltages, ohmics;
    for (int block = 1; block <= 12; ++block) {
        AddBlock(voltages, block, 13.5, 13.4, 13.6, 13.2, 13.8);
        // With two blocks left out, position and number no longer agree: the point at index 2 is
        // block 4, and block 12 sits at index 9 of only ten points. A lookup by position would
        // shift the values and run past the end.
        if (block != 3 && block != 7)
            AddBlock(ohmics, block, 4000 + block, 4000 + block, 4100 + block, Invalid, 5000);
    }
    // Handing data over again for the same string replaces what Fill gave it, so block 3 really
    // has no ohmic values left.
    module.AddFloatMBVoltages(0, *DailySeries(13.5, Invalid, Invalid), voltages);
    module.AddImpedanceData(0, ohmics, *DailySeries(4005, Invalid, 5000));
    const TFreeBlock &rows = *RowBands(module.Report())[0];

    const std::vector<QString> third = Texts(RowOf(rows, 2));
    // The three ohmic columns each show a dash, while the voltage columns of the same row still
    // have their values.
    EXPECT_EQ(std::count(third.begin(), third.end(), "-"), 3) << third.back().toStdString();
    const std::vector<QString> fourth = Texts(RowOf(rows, 3));
    // Block 4 gives 4004 for its minimum and 4104 for its maximum. The values of block 5 would
    // read 4005 and 4105.
    EXPECT_NE(std::find(fourth.begin(), fourth.end(), "4004"), fourth.end());
    EXPECT_NE(std::find(fourth.begin(), fourth.end(), "4104"), fourth.end());
    const std::vector<QString> last = Texts(RowOf(rows, 11));
    EXPECT_NE(std::find(last.begin(), last.end(), "4112"), last.end());
}

TEST_F(TembrookLayoutTest, EmptyErrorTextHidesTheErrorsLabel)
{
    TdmTembrook module(British);
    Fill(module);
    module.SetErrors("");
    // The lookup returns the first block with an empty text. That this is also the last block of
    // the title shows that just one block is empty, the one for the errors.
    EXPECT_EQ(TextBlock(module.Report().Title, ""), BlocksOf<TTextBlock>(module.Report().Title).back());
    for (TTextBlock *block : BlocksOf<TTextBlock>(module.Report().Title)) {
        if (block->Text.isEmpty()) {
            EXPECT_FALSE(block->Visible);
        }
    }
    // The same module is used again, so this also checks that a block once hidden comes back when
    // there is an error to show.
    module.SetErrors(" - No site information.");
    TTextBlock *errors = TextBlock(module.Report().Title, " - No site information.");
    ASSERT_NE(errors, nullptr);
    EXPECT_TRUE(errors->Visible);
}

TEST_F(TembrookLayoutTest, AmbientAboveItsHighLimitSetsTheChartWarningsIconWithoutBlockAlarms)
{
    TdmTembrook module(British);
    Fill(module);
    // The series runs from 36 to 36.02 for string 2, at position 1, so each of its points is too
    // warm.
    module.AddAmbientTemperatures(1, *DailySeries(36, 10, 35)); // above 35
    // All warning counts are zero, which leaves the ambient temperature as the only cause for an
    // icon. The series is handed over before the counts, as in Fill.
    module.AddWarnings(1, 0, 0, 0, 0);
    module.AddAmbientTemperatures(0, *DailySeries(21, 10, 35));
    module.AddWarnings(0, 0, 0, 0, 0);
    // Collected in document order, so the first entry belongs to string 1, which stays at about 21
    // degrees, and the second to string 2.
    std::vector<bool> icons;
    for (TFreeBlock *band : BlocksOf<TFreeBlock>(module.Report().Body))
        for (const TFreeItem &item : band->Template.Items)
            if (item.Name == "ChartWarnings")
                icons.push_back(item.Visible);
    EXPECT_EQ(icons, (std::vector<bool>{false, true}));
}

TEST_F(TembrookLayoutTest, ActivityChartsByTheLongestDischargeAndAlarms)
{
    TdmTembrook module(British);
    Fill(module);
    module.Report();
    std::vector<QCustomPlot *> activity;
    for (QCustomPlot *chart : module.Charts())
        if (ChartTitle(chart)->text() == "Discharge Activity")
            activity.push_back(chart);
    ASSERT_EQ(activity.size(), 2u);
    // The longest is 50 minutes: minutes, up to 52.5.
    EXPECT_EQ(activity[0]->yAxis->label(), "Minutes");
    // This is 50 x 1.05, the longest single discharge with some room above it; the 70 minutes of
    // the whole string do not count here.
    EXPECT_DOUBLE_EQ(activity[0]->yAxis->range().upper, 52.5);
    auto *bars = dynamic_cast<TChartBars *>(activity[0]->plottable(0));
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->Bars().size(), 2u);
    // The minutes have been turned into a fraction of a day and back, so they are compared with a
    // tolerance.
    EXPECT_NEAR(bars->Bars()[0].Value, 50, 1e-6);
    EXPECT_EQ(bars->Bars()[0].Color, QColor(98, 139, 179));
    EXPECT_EQ(bars->Bars()[1].Color, QColor(240, 112, 70)); // with alarms

    // The accumulated chart: the first string on top, room for 1.2 x the most.
    QCustomPlot *accumulated = nullptr;
    // This chart is found by its axis label. Its bars lie on their side, so the minutes run along
    // the x axis and the strings along the other one.
    for (QCustomPlot *chart : module.Charts())
        if (chart->xAxis->label() == "Accumulated Discharge Time (Minutes)")
            accumulated = chart;
    ASSERT_NE(accumulated, nullptr);
    auto *totals = dynamic_cast<TChartBars *>(accumulated->plottable(0));
    ASSERT_EQ(totals->Bars().size(), 2u);
    // Keys count upwards from the bottom, so with two strings the first one has key 2 to stand on
    // top. Its value is 50 + 20 = 70, and the axis ends at 70 x 1.2 = 84.
    EXPECT_DOUBLE_EQ(totals->Bars()[0].Key, 2);
    EXPECT_NEAR(totals->Bars()[0].Value, 70, 1e-6);
    EXPECT_NEAR(accumulated->xAxis->range().upper, 84, 1e-6);
}

TEST_F(TembrookLayoutTest, NoActivitySaysSoAndHidesTheActivityCharts)
{
    TdmTembrook module(British);
    Fill(module);
    // The empty list replaces the three discharges from Fill and leaves all other data in place.
    module.SetDischargeActivities(TDischargeActivities());
    TTextBlock *none = TextBlock(module.Report().Body, "No discharges found for this period.");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->Visible);
    EXPECT_EQ(ChartTitled(module, "Discharge Activity"), nullptr);
}

TEST_F(TembrookLayoutTest, TwelveStringsMakeTheAccumulatedChartTwiceItsHeight)
{
    // Each call fills a new module, so the heights of 8 and 12 strings do not influence each
    // other. Only the list of chosen strings grows; the discharges remain those of strings 1 and
    // 2.
    const auto accumulatedHeight = [&](int strings) {
        TdmTembrook module(British);
        Fill(module);
        std::vector<int> numbers;
        for (int i = 1; i <= strings; ++i)
            numbers.push_back(i);
        module.SetStrings(numbers);
        for (TChartBlock *block : BlocksOf<TChartBlock>(module.Report().Body))
            if (block->Chart->xAxis->label() == "Accumulated Discharge Time (Minutes)")
                return block->Size.height();
        // Reached when no such chart exists. The check on the design height below turns that into
        // a failure, since two zeros would otherwise pass as double of each other.
        return 0.0;
    };
    const double design = accumulatedHeight(8);
    ASSERT_GT(design, 0);
    // Half as many strings again gives twice the height, so the chart does not grow in proportion
    // to the number of strings.
    EXPECT_DOUBLE_EQ(accumulatedHeight(12), 2 * design);
}

TEST_F(TembrookLayoutTest, BatteryLifeSeriesPerStringWithDataAndLimitLines)
{
    TdmTembrook module(British);
    Fill(module);
    // String 2's ohmic trend is one invalid point: it counts as empty.
    TDataPointWithLimitses invalid;
    AddValue(invalid, Start, Invalid, Invalid, Invalid);
    module.AddImpedanceData(1, TSummaryDataPoints(), invalid);
    // The second limit value is missing, so the chart gets a 30% line and no 50% line.
    module.UpdateBatteryLifeChart(30, 50, 5200, Invalid);
    module.Report();
    QCustomPlot *chart = ChartTitled(module, "Battery Life");
    ASSERT_NE(chart, nullptr);
    std::vector<std::string> legend;
    for (int i = 0; i < chart->legend->itemCount(); ++i)
        if (auto *item = dynamic_cast<QCPPlottableLegendItem *>(chart->legend->item(i)))
            legend.push_back(item->plottable()->name().toStdString());
    EXPECT_EQ(legend, (std::vector<std::string>{"North bank", "30% Limit"}));

    // Now string 1 has no ohmic trend either. The limit lines alone do not keep the chart: it
    // goes, and the notice takes its place.
    module.AddImpedanceData(0, TSummaryDataPoints(), TDataPointWithLimitses());
    module.Report();
    EXPECT_EQ(ChartTitled(module, "Battery Life"), nullptr);
    TTextBlock *noOhmic = TextBlock(module.Report().Body, "No Ohmic data available.");
    ASSERT_NE(noOhmic, nullptr);
    EXPECT_TRUE(noOhmic->Visible);
}

TEST_F(TembrookLayoutTest, LineChartsHideWithoutTheirMainSeries)
{
    TdmTembrook module(British);
    Fill(module);
    // String 1 loses its current and ambient series; string 2 keeps all.
    module.AddCurrents(0, TDeviceInputSummarys(), Invalid, Invalid);
    module.AddAmbientTemperatures(0, TDataPointWithLimitses());
    module.Report();
    int currentCharts = 0;
    int temperatureCharts = 0;
    for (QCustomPlot *chart : module.Charts()) {
        // Each comparison adds 0 or 1, so the sums count the charts with that label; one string
        // without the series leaves one chart of each sort.
        currentCharts += chart->yAxis->label() == "Current (A)";
        // The label holds U+00BA, which looks like the degree sign U+00B0 but does not compare
        // equal to it.
        temperatureCharts += chart->yAxis->label() == QString::fromUtf8("Temp (\u00BAC)");
    }
    EXPECT_EQ(currentCharts, 1);
    EXPECT_EQ(temperatureCharts, 1);
}

TEST_F(TembrookLayoutTest, LithiumTablesShowModulesAndBandTheirRowsPerModule)
{
    TdmLithiumTembrook module(British);
    Fill(module, false);
    TSummaryDataPoints voltages;
    // 24 blocks make three modules of eight, enough to see the row colours change and change back.
    // Only the voltage table of string 1 grows; the other tables keep their twelve blocks.
    for (int block = 1; block <= 24; ++block)
        AddBlock(voltages, block, 3.3, 3.2, 3.4, 3.0, 3.6);
    module.AddFloatMBVoltages(0, *DailySeries(3.3, Invalid, Invalid), voltages);
    const TFreeBlock &rows = *RowBands(module.Report())[0];
    ASSERT_EQ(rows.RowCount, 24);
    // The module is row / 8 + 1 in whole numbers: row 7 is block 8 in module 1, and row 8 is block
    // 9 in module 2. Block numbers run on across the modules.
    EXPECT_EQ(Named(RowOf(rows, 7), "Module")->Text, "1");
    EXPECT_EQ(Named(RowOf(rows, 7), "MB")->Text, "8");
    EXPECT_EQ(Named(RowOf(rows, 8), "Module")->Text, "2");
    EXPECT_EQ(Named(RowOf(rows, 8), "MB")->Text, "9");
    for (int r = 0; r < 24; ++r) {
        // Rows 0 to 7 and 16 to 23 have the one band, rows 8 to 15 the other. A row must have
        // exactly one of the two items.
        const bool on = r < 8 || r >= 16;
        EXPECT_EQ(Named(RowOf(rows, r), on ? "OnBand" : "OffBand") != nullptr, true) << r;
        EXPECT_EQ(Named(RowOf(rows, r), on ? "OffBand" : "OnBand"), nullptr) << r;
    }
    // All bands are searched, not those of RowBands, because that list leaves out the bands that
    // are not repeated, where headings can stand.
    const std::vector<TFreeBlock *> all = BlocksOf<TFreeBlock>(module.Report().Body);
    bool moduleHead = false;
    bool blockHead = false;
    for (TFreeBlock *band : all)
        for (const TFreeItem &item : band->Template.Items) {
            moduleHead |= item.Text == "Module";
            blockHead |= item.Text == "Block";
        }
    EXPECT_TRUE(moduleHead);
    EXPECT_TRUE(blockHead);
}

TEST_F(TembrookLayoutTest, LithiumWithoutOhmicDataShowsNeitherChartNorText)
{
    TdmLithiumTembrook lithium(British);
    Fill(lithium, false);
    lithium.Report();
    EXPECT_EQ(ChartTitled(lithium, "Battery Life"), nullptr);
    TTextBlock *text = TextBlock(lithium.Report().Body, "No Ohmic data available.");
    // The notice is part of the lithium document as well but stays hidden, whereas the lead-acid
    // report shows it for the same data.
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->Visible);

    TdmTembrook leadAcid(British);
    Fill(leadAcid, false);
    EXPECT_TRUE(TextBlock(leadAcid.Report().Body, "No Ohmic data available.")->Visible);
}

TEST_F(TembrookLayoutTest, SiteLogShowsTheStringNameOnLithiumSites)
{
    const auto stringColumn = [](TdmTembrook &module) {
        std::vector<std::string> cells;
        for (TTableBlock *table : BlocksOf<TTableBlock>(module.Report().Body))
            if (table->Columns.size() == 5 && table->Columns[1].Caption.value(0) == "Str #")
                for (int row = 0; row < table->RowCount; ++row)
                    cells.push_back(table->CellOf(row, 1).Text.toStdString());
        return cells;
    };
    TdmLithiumTembrook lithium(British);
    Fill(lithium, false);
    // One cell for each of the two logs, in the order Fill adds them.
    EXPECT_EQ(stringColumn(lithium), (std::vector<std::string>{"North bank", "South bank"}));
    TdmTembrook leadAcid(British);
    Fill(leadAcid);
    EXPECT_EQ(stringColumn(leadAcid), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(leadAcid.GetStringName(2), "South bank");
    // The argument is a string number, not a position. Number 5 has no details, so its name is
    // made from the number.
    EXPECT_EQ(leadAcid.GetStringName(5), "String 5");
}

} // namespace
} // namespace reports
