/*
 * Lays out lead-acid and lithium discharge reports from data built in memory and checks the number
 * helpers, the document's blocks and charts, and the printed PDF. The fixture fills blocks,
 * summaries, series and site details for two strings; a test adjusts them, hands them to a report
 * through Lay, then looks at charts and tables directly or calls Print and reads the text back.
 * Changes to the data have to come before Lay, because the layout is built there. GoogleTest makes
 * a new fixture for each test, so edits do not leak from one test to the next.
 */
#include "reports/falwick/uDischargeData.h"
#include "reports/falwick/uFalwickDataModule.h"
#include "reports/falwick/uLithiumFalwickDataModule.h"

#include "KroShare/uKroDateTime.h"
#include "model/sites/uSiteInfo.h"
#include "model/topology/uStringDetail.h"
#include "qtplatform/tests/QtTestApplication.h"
#include "reports/tests/ReportPdfText.h"
#include "reports/uChartUtils.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uReportPrinter.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "testing/uTestSupport.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using namespace reports;

// The British locale puts the day first, so Start, 4 March 2024, is expected in the report as
// 04/03/2024.
const TReportLocale British(QLocale("en_GB"));
const TDateTime Start = EncodeDateTime(2024, 3, 4, 9, 0, 0, 0);
// Times are counted in days, so an hour is 1/24 and 0.25 * Hour is fifteen minutes.
constexpr double Hour = 1.0 / 24;
// Marks a missing value or limit. It is a whole number small enough for a float to hold exactly,
// so it survives the casts to float below and still compares equal.
constexpr double Invalid = -1000000;

// ---- the numbers of the layout ----

TEST(FalwickLayoutNumbers, ChartIncrement)
{
    // High stands before Low here, in the order of the function's arguments. Worked case: 100 and
    // 110 with low limit 60 and high limit 300 span 300 - 60 = 240 V, and 8 x 240 / 80 gives 24.
    const struct {
        std::vector<double> Values;
        double Minimum, High, Low, Expected;
    } cases[] = {
        {{}, 1, Invalid, Invalid, 1},                        // no samples: the least step
        {{30, 10, 25}, 1, Invalid, Invalid, 2},              // 20 V: ceiling(8 x 20) / 80
        {{12.0, 12.5}, 1, Invalid, Invalid, 1},              // 0.5 V: 0.1, raised to the least step
        {{12.0, 12.5}, 0.1, Invalid, Invalid, 0.1},          // ceiling(8 x 0.1 x 5) / 80
        {{100, 110}, 1, Invalid, 60, 5},                     // widened to the low limit: 50 V
        {{100, 110}, 1, 300, 60, 24},                        // and to the high limit: 240 V
        {{100, 110}, 1, 105, 105, 1},                        // limits inside the values change nothing
        {{100, 110}, 1, Invalid, Invalid, 1},                // 10 V: exactly the least step
        {{100, 111}, 1, Invalid, Invalid, 1.1},              // 11 V
        {{12.0, 12.26}, 0.25, Invalid, Invalid, 0.25},       // 0.26 V by quarters: ceiling(4) / 80, raised
        {{Invalid, Invalid}, 1, Invalid, Invalid, 0},        // no valid value
        {{-50, Invalid, -10}, 1, Invalid, Invalid, 4},       // currents: 40 A; the gap left out
    };
    for (const auto &c : cases) {
        // A new list for each case, so samples of an earlier case cannot widen the range of a
        // later one.
        TDeviceInputDataDetails samples;
        for (const double value : c.Values) {
            TDeviceInputDataDetail &sample = *samples.Add();
            sample.SetValue(static_cast<float>(value));
            sample.EndUpdate();
        }
        EXPECT_DOUBLE_EQ(CalculateChartIncrement(samples, "Value", c.Minimum, c.High, c.Low), c.Expected)
            << c.Values.size() << " values, least " << c.Minimum << ", limits " << c.Low << " " << c.High;
    }
}

TEST(FalwickLayoutNumbers, ModulesAndStatusRowHeights)
{
    // Eight blocks make a module and both counts start at 1: block 8 is the last of module 1,
    // block 9 the first of module 2, and 17 opens module 3.
    for (const auto &[block, module] : std::vector<std::pair<int, int>>{{1, 1}, {8, 1}, {9, 2}, {16, 2}, {17, 3}})
        EXPECT_EQ(LithiumModuleOf(block), module) << block;
    // A row grows by 21 for each 63 characters begun, and an empty text still takes one line. 126
    // characters fill two lines, 42; one more needs a third, 63.
    for (const auto &[length, height] :
         std::vector<std::pair<std::size_t, double>>{{0, 21}, {1, 21}, {63, 21}, {64, 42}, {126, 42}, {127, 63}})
        EXPECT_DOUBLE_EQ(StatusRowHeight(std::string(length, '1')), height) << length;
}

// ---- a discharge built in memory ----

struct TBlockSpec {
    int String;
    int Block;
    // The end comes before the minimum here, while the voltage series built from it has the
    // minimum before the end. Keep the order in mind when writing the brace lists.
    double Start, End, Min;
    bool Alarm = false;
};

// Puts sample i at i quarter hours after the first, so five values starting at 09:00 end at 10:00.
// The durations in the summaries are set by hand and do not follow from these times.
void AddSamples(TSensorData &series, const std::vector<double> &values, TDateTime first = Start)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        TDeviceInputDataDetail &sample = *series.GetData().Add();
        sample.SetValue(static_cast<float>(values[i]));
        sample.SetRecordedTime(first + static_cast<double>(i) * 0.25 * Hour);
        sample.EndUpdate();
    }
}

// The list type is deduced, so one helper serves the voltage, current and temperature lists of the
// collector. It returns the new series by reference so that the caller can still give it a block
// number; a limit left at Invalid means the series has none.
template <class TList>
auto &AddSeries(TList &list, int string, const std::vector<double> &values, double low = Invalid,
                double high = Invalid)
{
    auto &series = *list.Add();
    series.SetStringIndex(string);
    series.SetChannelNumber(1);
    series.GetDataHeader()->SetLowLimit(static_cast<float>(low));
    series.GetDataHeader()->SetHighLimit(static_cast<float>(high));
    AddSamples(series, values);
    series.EndUpdate();
    return series;
}

// Two strings of four blocks over 2 hours: string 1 with a block below its
// limit, string 2 fine; with a pre-discharge file unless told.
class FalwickLayoutTest : public ::testing::Test {
protected:
    FalwickLayoutTest()
    {
        // Registration comes before the first record is added to any list.
        RegisterFalwickClasses();

        Info.SiteName = "Harbour Exchange";
        Info.Strings = {1, 2};
        Info.NumberOfStrings = 2;
        // Four blocks of 12 V make a 48 V string. The string voltage axis test changes the 12 to
        // see how the axis depends on this product.
        Info.MonoblocksPerString = 4;
        Info.BatteryCapacity = 100;
        Info.BatteryVoltage = 12;
        Info.DischargeTimestamp = Start;
        // Printed as the reporting duration as long as UseReportingDuration is off; with it on,
        // the report shows ReportingDuration instead.
        Info.ReportingDurationText = "Maximum";
        Info.LongestRawDischargeDuration = TDateTime(2 * Hour);
        Info.PreDischargeDataAvailable = true;
        // Block 2 ends at 10.4 V with a minimum of 10.3 V, both under the 10.5 V limit that
        // AddString gives each block, and it is the one block with the alarm flag.
        AddString(1, "North bank", {{1, 1, 12.8, 11.2, 11.1}, {1, 2, 12.7, 10.4, 10.3, true},
                                    {1, 3, 12.8, 11.0, 10.9}, {1, 4, 12.9, 11.4, 11.3}});
        AddString(2, "", {{2, 1, 12.8, 11.5, 11.5}, {2, 2, 12.7, 11.6, 11.6}, {2, 3, 12.8, 11.4, 11.4},
                          {2, 4, 12.9, 11.7, 11.7}});
        // AddString writes zero counts for a string, so the alarm of string 1 is added afterwards.
        // Item 0 is string 1 because it was added first. One block of four is 25%, and the last
        // text lists block numbers, not a count: "2" means block 2.
        Summaries.GetItem(0)->SetHasAlarms(true);
        Summaries.GetItem(0)->SetNumMBBelowVLimit(1);
        Summaries.GetItem(0)->SetNumMBBelowVLimitPercentage(25);
        Summaries.GetItem(0)->SetMBsBelowVLimit("2");
        // Only string 1 gets a details record. String 2 has none, so its headings read "String 2",
        // while string 1's read "North bank".
        TStringDetail &detail = *StringDetails.Add();
        detail.SetStringNumber(1);
        detail.SetStringName("North bank");
        detail.EndUpdate();
        auto site = TSiteInfo::Create();
        site->SetDescription("Exchange battery room");
        // This field is what the configuration section prints after "Reference:".
        site->SetUserDefined1("REF-77");
        site->EndUpdate();
        Configuration.SetSiteInfo(site.get());
    }

    // A string's series and records; its summary with hand-made figures.
    void AddString(int string, const std::string &name, const std::vector<TBlockSpec> &blocks)
    {
        // Discharge currents are negative, so the current limit of -80 is negative too. The
        // temperatures have both a low and a high limit, the voltages only a low one.
        AddSeries(Collector.StrVoltages(), string, {51.2, 48.0, 46.1, 44.0, 43.9}, 42.0);
        AddSeries(Collector.StrCurrents(), string, {0, -50, -50, -50, 0}, -80);
        AddSeries(Collector.StrTemps(), string, {21.0, 21.5, 22.0, 22.5, 23.0}, 10, 30);
        // Starting values far outside real voltages make the first block replace both. The
        // positions stay at -1 when there are no blocks, which is also how a test states that a
        // string has no valid end voltage.
        double lowest = 1e9, highest = -1e9;
        int lowestAt = -1, highestAt = -1;
        for (const TBlockSpec &spec : blocks) {
            // The halfway voltage is both the second sample and the 50% figure. Block 1 of string
            // 1 gives (12.8 + 11.2) / 2 = 12.0, so its samples are 12.8, 12.0, 11.1, 11.2 and its
            // 50% column prints 12.00.
            const double mid = (spec.Start + spec.End) / 2;
            auto &voltage = AddSeries(Collector.MBVoltages(), string, {spec.Start, mid, spec.Min, spec.End}, 10.5);
            // The index carries the block number, on the voltage series and on the post
            // temperature series alike, and so ties both to the performance record with the same
            // number.
            voltage.SetIndex(spec.Block);
            auto &post = AddSeries(Collector.PostTemperatures(), string, {22, 24, 25, 26}, Invalid, 40);
            post.SetIndex(spec.Block);
            TMonoblockPerformance &block = *Blocks.Add();
            block.SetMonoblock(spec.Block);
            block.SetStringNumber(string);
            block.SetStartVoltage(spec.Start);
            block.SetEndVoltage(spec.End);
            block.SetMinVoltage(spec.Min);
            block.SetEndMinusMinVoltage(spec.End - spec.Min);
            block.SetMinVLimit(10.5);
            block.SetMaxTLimit(40);
            block.SetEndPostTemp(26);
            // Gives blocks 1 to 4 the distinct values 4201 to 4204. Their mean is the 4202.5 set
            // in the summary below, which the table's average row prints as 4203.
            block.SetPreImpedance(4200 + spec.Block);
            block.SetPreVoltage(13.5);
            block.SetPreTemp(21);
            block.SetVoltageAt25(12.3);
            block.SetVoltageAt50(mid);
            block.SetVoltageAt75(11.9);
            // Both flags follow the one Alarm of the spec, so a block here is either alarmed for
            // its voltage or not at all.
            block.SetAlarm(spec.Alarm);
            block.SetAlarmMBVoltageOrError(spec.Alarm);
            block.EndUpdate();
            // The position is that in Blocks, which runs on over the strings, not the block
            // number. For string 2 the lowest end, 11.4 of block 3, is at position 6, after the
            // four blocks of string 1 and two of its own. The comparisons are strict, so the first
            // of equal ends is kept.
            if (spec.End < lowest)
                lowest = spec.End, lowestAt = Blocks.Count() - 1;
            if (spec.End > highest)
                highest = spec.End, highestAt = Blocks.Count() - 1;
        }
        TStringDischargeSummary &summary = *Summaries.Add();
        summary.SetTempUnits("\u00BA" "C");
        summary.SetStringNumber(string);
        summary.SetStringName(name);
        summary.SetMBCount(static_cast<int>(blocks.size()));
        // From here on the figures are the same for any string and are not calculated from its
        // blocks. The start and end agree with the voltage series above, and the minimum equals
        // the end.
        summary.SetStartVoltage(51.2);
        summary.SetEndVoltage(43.9);
        summary.SetMinVoltage(43.9);
        summary.SetAvgCurrent(-50);
        // 50 A over the 2 hours below gives 100 Ah.
        summary.SetTotalAh(100);
        summary.SetTotalPower(2.4);
        summary.SetStartAmbTemp(21.0);
        summary.SetEndAmbTemp(23.0);
        summary.SetAvgAmbTemp(22.0);
        // These two averages fit string 1: its ends add up to 44.0 and its minimums to 43.6, so a
        // quarter of each is 11.0 and 10.9. Other strings get the same figures whatever their
        // blocks hold.
        summary.SetAvgMBEndVoltage(11.0);
        summary.SetAvgMBMinVoltage(10.9);
        summary.SetAvgMBEndTemp(26);
        summary.SetDepthOfDischarge(55);
        summary.SetNumMBBelowVLimit(0);
        summary.SetNumMBAboveTLimit(0);
        summary.SetNumMBWithErrors(0);
        summary.SetStartTime(Start);
        summary.SetEndTime(Start + 2 * Hour);
        summary.SetLoggedDuration(TDateTime(2 * Hour));
        summary.SetReportingDuration(TDateTime(2 * Hour));
        summary.SetCalculationDuration(TDateTime(2 * Hour));
        // The quarter points of the 2 hours, printed in the block table's heading as 00:30:00,
        // 01:00:00 and 01:30:00.
        summary.SetTime25(TDateTime(0.5 * Hour));
        summary.SetTime50(TDateTime(1 * Hour));
        summary.SetTime75(TDateTime(1.5 * Hour));
        // Both are positions in Blocks, so a test that clears or reorders that list leaves them
        // pointing elsewhere unless it builds the summary again.
        summary.SetMinEndMB(lowestAt);
        summary.SetMaxEndMB(highestAt);
        // The spread between the best and the worst end voltage: 11.4 - 10.4 = 1.0 for string 1.
        summary.SetEndMBVar(highest - lowest);
        summary.SetAvgMBPreImpedance(4202.5);
        summary.SetAvgMBPreVoltage(13.5);
        summary.SetAvgMBPreTemp(21);
        summary.SetAvgMBStartVoltage(12.8);
        summary.SetAvgMBVoltageAt25(12.3);
        summary.SetAvgMBVoltageAt50(11.9);
        summary.SetAvgMBVoltageAt75(11.5);
        summary.EndUpdate();
    }

    // Builds the charts and tables from the data as it stands at this call. A module laid earlier
    // keeps its layout when Info changes later, which lets one test compare two modules built from
    // the same fixture.
    void Lay(TFalwickLayout &module, const std::string &errors = "")
    {
        module.SetData(Blocks, Summaries, errors, StringDetails, Configuration, Collector, Info);
    }

    // Each call writes to the same file, so a second Print in a test replaces the first PDF and
    // both returned paths are equal. Read what is needed from one before printing the next.
    std::string Print(TFalwickLayout &module)
    {
        const std::string pdf = (Folder.Path() / "discharge.pdf").string();
        PrintToPdf(module.ppFalwick(), QString::fromStdString(pdf));
        return pdf;
    }

    TFalwickInfo Info;
    TMonoblockPerformances Blocks;
    TStringDischargeSummaries Summaries;
    TStringDetails StringDetails;
    TConfigurationDetails Configuration;
    const TServerServices FServices{ServerParameters()};
    // Has to stay below FServices: members are constructed in the order of declaration, and the
    // collector is given the services at its construction.
    TDischargeData Collector{FServices};
    TTempFolder Folder;
};

// The title has to match exactly. The null result is how the tests see that a chart was left out,
// so a test that goes on to use the chart asserts on the pointer first.
QCustomPlot *ChartTitled(TFalwickLayout &module, const QString &title)
{
    for (QCustomPlot *chart : module.Charts())
        if (ChartTitle(chart)->text() == title)
            return chart;
    return nullptr;
}

// Keeps the order of the graphs in the chart, which is what the test on the alarmed blocks
// compares. Graphs with other names are passed over by the prefix.
std::vector<std::string> SeriesNames(QCustomPlot &chart, const std::string &prefix)
{
    std::vector<std::string> names;
    for (int i = 0; i < chart.graphCount(); ++i)
        if (chart.graph(i)->name().startsWith(QString::fromStdString(prefix)))
            names.push_back(chart.graph(i)->name().toStdString());
    return names;
}

// All tables of the body, its regions' included, in their order.
void CollectTables(const TBlockList &list, std::vector<TTableBlock *> &tables)
{
    // A region is entered where it stands, so its tables come before those that follow the region.
    // Blocks of other kinds are skipped. The pointers are borrowed from the document and last no
    // longer than it does.
    for (const auto &block : list.Blocks()) {
        if (auto *table = dynamic_cast<TTableBlock *>(block.get()))
            tables.push_back(table);
        else if (auto *region = dynamic_cast<TRegion *>(block.get()))
            CollectTables(*region, tables);
    }
}

// The block tables: those whose heading has a "Float" column.
std::vector<TTableBlock *> BlockTables(TReportDocument &document)
{
    std::vector<TTableBlock *> tables;
    CollectTables(document.Body, tables);
    // Looks at hidden columns as well, so the table is still found when the report has no
    // pre-discharge file and its "Float" column is only switched off. value(0) gives an empty
    // string for a column without a caption, where indexing would go out of bounds.
    std::erase_if(tables, [](TTableBlock *table) {
        return std::ranges::none_of(table->Columns, [](const TColumn &c) { return c.Caption.value(0) == "Float"; });
    });
    return tables;
}

// Where each shown column starts, by its first caption line; hidden ones are
// left out.
std::vector<std::pair<std::string, double>> ColumnLefts(const TTableBlock &table)
{
    std::vector<std::pair<std::string, double>> lefts;
    double left = table.Left;
    for (const TColumn &column : table.Columns) {
        if (!column.Visible)
            continue;
        // The lines of a caption are joined by a space to form the name. Only shown columns
        // advance the left edge, so the columns after a hidden one move up to take its place.
        lefts.emplace_back(column.Caption.join(' ').toStdString(), left);
        left += column.Width;
    }
    return lefts;
}

TEST_F(FalwickLayoutTest, LeadAcidReportPrintsItsPartsInOrder)
{
    TdmFalwick module(British);
    Lay(module, " No current data for string 3.");
    // The note is set after Lay and still has to appear in the print, unlike the logos and the
    // temperature type, which the tests set before it.
    module.SetUserNote("Discharge after the generator test.");
    const std::string pdf = Print(module);

    EXPECT_EQ(PdfInfo(pdf, "Title"), "Discharge Report");
    // Letter paper upright: 8.5 by 11 inches at 72 points to the inch.
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "612 x 792 pts (letter)");
    const std::string text = PdfText(pdf);
    // The texts are listed in the order in which the report shows them, so a part that moves fails
    // here even though its words are still present.
    ExpectInOrder(text, {"Discharge Report", "Report Details", "System:", "Harbour Exchange", "Strings:", "1, 2",
                         "Discharge Start:", "04/03/2024 09:00:00", "Logged Duration:", "02:00:00",
                         "Reporting Duration:", "Maximum", "No current data for string 3.",
                         // status: string 1 alarmed with block 2 below its limit
                         "Status", "Str #", "Name", "Status", "Monoblock", "Monoblocks", "Below Limit", "1",
                         "North bank", "1 (25%)", "2", "String Summary", "Voltage (V)", "Ambient Temp. (\u00BAC)",
                         "Avg. MB", "Start", "*Min", "*End", "Current", "Power", "Ah", "End T. \u00BAC", "Variation",
                         "51.2", "43.9", "43.9", "-50.0", "2.4", "100.0", "21.0", "23.0", "11.00", "10.90",
                         "26.0", "*When the Minimum Voltage and End Voltage are not equal"});
    ExpectInOrder(text, {"String Voltage", "String Current", "String Temperature", "North bank Details", "Date:",
                         "04/03/2024", "Start Time:", "09:00:00", "Report End Time:", "11:00:00",
                         "Start Ambient Temp:", "21.0", "End Ambient Temp:", "23.0", "Battery Capacity:", "100.0Ah",
                         "Depth of Discharge:", "55%", "Capacity Discharged:", "100.0", "Avg. Discharge Current:",
                         "-50.0", "Avg. Discharge String Power:", "2.4", "Logged Duration:", "02:00:00",
                         "Reporting Duration:", "02:00:00", "String End Voltage:", "43.9",
                         "*Avg. MB End Voltage", "11.00", "*Avg. MB Minimum Voltage", "10.90",
                         "MBs Below Voltage Limit:", "MBs Above Temp Limit:", "MBs With Errors (or Missing):",
                         "North bank Monoblock Minimum & End Voltage", "Low Limit", "North bank Monoblock Voltages",
                         "MB 4", "MB 2", "North bank Monoblock End Post Temperature", "High Limit",
                         "North bank - Monoblock Details", "Pre Discharge", "MB", "Ohmic", "Temp", "Float", "Start",
                         "25%", "50%", "75%", "End", "Min", "End", "Alarm", "09:00:00", "00:30:00", "01:00:00",
                         "01:30:00", "11:00:00", "Voltage", "Temp", "(uOhm)", "(\u00BAC)", "(V)", "4201", "21.0",
                         "13.50", "12.80", "12.30", "12.00", "11.90", "11.20", "11.10", "26.0", "Avg.",
                         "4203", "String 2 Details", "String 2 - Monoblock Details", "Configuration Details:",
                         "Description:", "Exchange battery room", "Reference:", "REF-77", "Notes:",
                         "Discharge after the generator test."});
    EXPECT_EQ(text.find("Age At Installation:"), std::string::npos);
    // Every font, the charts' too, travels with the file: no line of the
    // font list says "no" in its embedded column.
    const std::string fonts = CommandOutput("pdffonts '" + pdf + "' | tail -n +3 | awk '{print $(NF-4)}' | sort -u");
    // The embedded column is counted from the end of the line because font type names can contain
    // spaces. Duplicates are folded, so one "yes" stands for the whole list; an empty list would
    // give an empty text and fail as well.
    EXPECT_EQ(fonts, "yes\n");
}

QImage Logo(const QColor &color)
{
    QImage image(120, 48, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// pdfimages prints two heading lines, which tail drops, then a line for each image on each page. A
// logo repeated in the footer therefore counts once for every page.
int ImageCount(const std::string &pdf)
{
    return std::stoi(CommandOutput("pdfimages -list '" + pdf + "' | tail -n +3 | wc -l"));
}

// The string details name the battery's capacity, or "-" when there is none:
// no battery type, or one whose capacity was never entered.
TEST_F(FalwickLayoutTest, TheBatteryCapacityOrNoneInTheStringDetails)
{
    const struct {
        double Capacity;
        const char *Text;
    } cases[] = {{100, "Battery Capacity: 100.0Ah"}, {0.5, "Battery Capacity: 0.5Ah"}, {0, "Battery Capacity: -"},
                 {-1000000, "Battery Capacity: -"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Capacity);
        Info.BatteryCapacity = c.Capacity;
        TdmFalwick module(British);
        Lay(module);
        const std::string text = Squeezed(PdfText(Print(module)));
        // The newline pins the end of the line: without it "Battery Capacity: -" would also match
        // a printed -1000000. The count is 2 because each of the two strings has its own details.
        EXPECT_EQ(SubstringCount(text, std::string(c.Text) + "\n"), 2U) << text;
    }
}

TEST_F(FalwickLayoutTest, LogosAndTheErrorLabelOnlyWhenGiven)
{
    TdmFalwick plain(British);
    Lay(plain);
    const std::string first = Print(plain);
    // The image count, the page count and the text are all taken before the branded report is
    // printed, since that print overwrites this file.
    const int icons = ImageCount(first);
    const int pages = std::stoi(PdfInfo(first, "Pages"));
    const std::string text = PdfText(first);
    ExpectInOrder(text, {"Reporting Duration:", "Maximum", "Status"});
    EXPECT_EQ(text.find("Notes:"), std::string::npos);

    TdmFalwick branded(British);
    branded.SetLogoBitmap(Logo(Qt::darkBlue));
    branded.SetCompanyLogo(Logo(Qt::darkGreen));
    Lay(branded, " No voltage data for string 2.");
    // The company logo once, the product logo in each page's footer.
    const std::string second = Print(branded);
    // The page count is that of the plain report, so the logos and the error label must not push
    // the report onto another page. With 5 pages the branded file holds 1 + 5 = 6 more images.
    EXPECT_EQ(ImageCount(second), icons + 1 + pages);
    ExpectInOrder(PdfText(second), {"Reporting Duration:", "Maximum", "No voltage data for string 2.", "Status"});
}

TEST_F(FalwickLayoutTest, TitleAndDetailsShowTotalHoursAndTheEndAmbientTemperature)
{
    // More than a day, to show that the hours run on: 26 hours print as 26:00:00, not as 02:00:00
    // of the next day, and 25.5 hours as 25:30:00.
    Info.LongestRawDischargeDuration = TDateTime(26 * Hour);
    Info.AllRawDischargeDurationsNotTheSame = true;
    Info.UseReportingDuration = true;
    Info.ReportingDuration = TDateTime(25.5 * Hour);
    // Empties only the list in the report's heading, which then reads "None"; the summaries still
    // hold both strings, so their details are printed.
    Info.Strings.clear();
    TdmFalwick module(British);
    Lay(module);
    const std::string text = PdfText(Print(module));
    ExpectInOrder(text, {"Strings:", "None", "Logged Duration:", "26:00:00",
                         "(Warning: The logged duration is not the same for all strings)", "Reporting Duration:",
                         "25:30:00"});
    // The end, not the average, ambient temperature.
    const std::size_t row = text.find("End Ambient Temp:");
    ASSERT_NE(row, std::string::npos);
    // Cuts out the text between this label and the next one, so that the 22.0 or 23.0 found
    // belongs to this row and not to another part of the report. The fixture has 23.0 as the end
    // and 22.0 as the average.
    const std::string value = text.substr(row, text.find("Battery Capacity:", row) - row);
    EXPECT_NE(value.find("23.0"), std::string::npos) << value;
    EXPECT_EQ(value.find("22.0"), std::string::npos) << value;
    EXPECT_EQ(text.find("Maximum"), std::string::npos);
}

TEST_F(FalwickLayoutTest, WithoutThePreDischargeFileItsColumnsGoAndTheOthersCloseUp)
{
    TdmFalwick wide(British);
    Lay(wide);
    // Changed between the two Lay calls, so the first module has the pre-discharge columns and the
    // second does not.
    Info.PreDischargeDataAvailable = false;
    TdmFalwick narrow(British);
    Lay(narrow);

    const auto wideTables = BlockTables(wide.ppFalwick());
    const auto narrowTables = BlockTables(narrow.ppFalwick());
    ASSERT_EQ(wideTables.size(), 2u);
    ASSERT_EQ(narrowTables.size(), 2u);
    const auto before = ColumnLefts(*wideTables[0]);
    const auto after = ColumnLefts(*narrowTables[0]);
    ASSERT_EQ(before.size(), 12u);
    ASSERT_EQ(after.size(), 9u);
    EXPECT_EQ(after[0], before[0]); // the block number stays
    // Columns 1 to 3 of the wide table are the pre-discharge ones, together 177 wide. Column 1 of
    // the narrow table is thus column 4 of the wide one, 177 further left.
    for (std::size_t c = 1; c < after.size(); ++c) {
        EXPECT_EQ(after[c].first, before[c + 3].first);
        EXPECT_DOUBLE_EQ(after[c].second, before[c + 3].second - 177) << after[c].first;
    }
    const std::string text = PdfText(Print(narrow));
    // Checks the values as well as the headings, since the blocks still carry 4201 and 13.50.
    // "Temp" is not listed because the end temperature column keeps that word.
    for (const char *gone : {"Pre Discharge", "Ohmic", "Float", "(uOhm)", "4201", "13.50"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    ExpectInOrder(text, {"North bank - Monoblock Details", "MB", "Start", "25%", "Avg.", "12.80"});
}

TEST_F(FalwickLayoutTest, StatusRowsGrowWithTheBlocksBelowTheirLimit)
{
    // The two lengths on either side of the line break: 63 characters fit one line of 21, the 64th
    // starts a second.
    Summaries.GetItem(0)->SetMBsBelowVLimit(std::string(63, '9'));
    Summaries.GetItem(1)->SetMBsBelowVLimit(std::string(64, '9'));
    TdmFalwick module(British);
    Lay(module);
    std::vector<TTableBlock *> tables;
    CollectTables(module.ppFalwick().Body, tables);
    ASSERT_FALSE(tables.empty());
    const TTableBlock &status = *tables.front();
    // Makes sure that the first table is the status table before its row heights are read.
    ASSERT_EQ(status.Columns.back().Caption.join(' '), "Monoblocks Below Limit");
    EXPECT_DOUBLE_EQ(status.RowHeightOf(0), 21);
    EXPECT_DOUBLE_EQ(status.RowHeightOf(1), 42);
}

TEST_F(FalwickLayoutTest, BlockVoltageChartShowsTheEndsAndTheNineLowestAlarmedBlocks)
{
    // String 3: seventeen blocks; block 1 ends highest, block 17 lowest, and
    // blocks 2 to 16 are alarmed with minimums that fall off irregularly.
    const std::vector<double> minimums{10.40, 10.10, 10.45, 10.05, 10.30, 10.20, 10.50, 10.00,
                                       10.35, 10.25, 10.15, 10.48, 10.10, 10.42, 10.38};
    std::vector<TBlockSpec> blocks{{3, 1, 12.8, 12.2, 12.2}};
    // Entry i belongs to block i + 2. The nine lowest minimums are those from 10.00 to 10.35;
    // block 16 with 10.38 is the first to be dropped.
    for (std::size_t i = 0; i < minimums.size(); ++i)
        blocks.push_back({3, static_cast<int>(i) + 2, 12.8, 11.0, minimums[i], true});
    blocks.push_back({3, 17, 12.8, 10.9, 10.9, true});
    AddString(3, "East", blocks);
    TdmFalwick module(British);
    Lay(module);
    // "East" is only in the summary. The title still reads "String 3" because the string has no
    // record in StringDetails.
    QCustomPlot *chart = ChartTitled(module, "String 3 Monoblock Voltages");
    ASSERT_NE(chart, nullptr);
    // The highest end first, the kept blocks from the highest minimum down
    // (blocks 3 and 14 equal at 10.10 keep their order), the lowest end last.
    EXPECT_EQ(SeriesNames(*chart, "MB "), (std::vector<std::string>{"MB 1", "MB 10", "MB 6", "MB 11", "MB 7",
                                                                     "MB 12", "MB 14", "MB 3", "MB 5", "MB 9",
                                                                     "MB 17"}));
    // The colours go by role, not by block number: 1 for the highest end, 0 for the lowest, and 3
    // for the first of the kept blocks. Graph 10 is the last of the eleven.
    EXPECT_EQ(chart->graph(0)->pen().color(), BlockVoltageSeriesColor(1));
    EXPECT_EQ(chart->graph(1)->pen().color(), BlockVoltageSeriesColor(3));
    EXPECT_EQ(chart->graph(10)->pen().color(), BlockVoltageSeriesColor(0));
}

TEST_F(FalwickLayoutTest, StringsWithoutAValidEndVoltageOrEndTemperatureLoseThoseCharts)
{
    // Position -1 means that no block has a valid end voltage. The block records of string 2 are
    // left as they are, so its minimum and end chart stays while the other two go.
    Summaries.GetItem(1)->SetMinEndMB(-1);
    Summaries.GetItem(1)->SetMaxEndMB(-1);
    Summaries.GetItem(1)->SetAvgMBEndTemp(Invalid);
    TdmFalwick module(British);
    Lay(module);
    EXPECT_NE(ChartTitled(module, "North bank Monoblock Voltages"), nullptr);
    EXPECT_NE(ChartTitled(module, "North bank Monoblock End Post Temperature"), nullptr);
    EXPECT_EQ(ChartTitled(module, "String 2 Monoblock Voltages"), nullptr);
    EXPECT_EQ(ChartTitled(module, "String 2 Monoblock End Post Temperature"), nullptr);
    EXPECT_NE(ChartTitled(module, "String 2 Monoblock Minimum & End Voltage"), nullptr);
    const std::string text = PdfText(Print(module));
    // Drops the part for string 1, whose temperature chart rightly has a "High Limit". In what is
    // left, "Low Limit" comes from the minimum and end chart.
    const std::string second = text.substr(text.find("String 2 Details"));
    EXPECT_EQ(second.find("High Limit"), std::string::npos);
    EXPECT_NE(second.find("Low Limit"), std::string::npos);
}

TEST_F(FalwickLayoutTest, StringTemperatureAxisByUnitAndLowestSample)
{
    // The axis starts at 0 unless a sample is below it, then at a multiple of ten strictly below
    // the lowest: -3 gives -10, but -10 itself gives -20. The top is 50 °C, or the same point in
    // Fahrenheit, 50 x 1.8 + 32 = 122.
    const struct {
        TTemperatureType Type;
        double Lowest;
        double Minimum, Maximum;
    } cases[] = {
        {ttCelcius, 5, 0, 50}, {ttFahrenheit, 5, 0, 122}, {ttCelcius, -3, -10, 50}, {ttCelcius, -15, -20, 50},
        {ttCelcius, -10, -20, 50},
    };
    for (const auto &c : cases) {
        TSensorData &series = *Collector.StrTemps().GetItem(1);
        // Overwrites the same sample in each round, so the value of the previous case is gone. The
        // other samples are 21 or above, which makes this one the lowest.
        series.GetData().GetItem(2)->SetValue(static_cast<float>(c.Lowest));
        TdmFalwick module(British);
        module.SetTemperatureType(c.Type);
        Lay(module);
        QCustomPlot *chart = ChartTitled(module, "String Temperature");
        ASSERT_NE(chart, nullptr);
        EXPECT_DOUBLE_EQ(chart->yAxis->range().lower, c.Minimum) << c.Lowest;
        EXPECT_DOUBLE_EQ(chart->yAxis->range().upper, c.Maximum) << c.Type;
        EXPECT_EQ(chart->yAxis->label().toStdString(),
                  c.Type == ttFahrenheit ? "Temperature (\u00BAF)" : "Temperature (\u00BAC)");
    }
}

TEST_F(FalwickLayoutTest, LithiumReportSpeaksOfBlocksAndModules)
{
    // Unlike the lead-acid report, this one keeps the pre-discharge columns with the flag off, so
    // 21.0 and 13.50 are still expected in the print.
    Info.PreDischargeDataAvailable = false;
    TdmLithiumFalwick module(British);
    Lay(module);
    const std::string pdf = Print(module);
    EXPECT_EQ(PdfInfo(pdf, "Title"), "Discharge Report");
    // The same letter paper, turned on its side.
    EXPECT_EQ(PdfInfo(pdf, "Page size"), "792 x 612 pts (letter)");
    const std::string text = PdfText(pdf);
    ExpectInOrder(text, {"Status", "Block", "Blocks", "Below Limit", "String Summary", "Avg. Block", "End T.",
                         "Block", "Variation", "North bank Details", "Report End Time:", "Battery Capacity:",
                         "*Avg. Block End Voltage", "*Avg. Block Minimum Voltage", "Blocks Below Voltage Limit:",
                         "Blocks Above Temp Limit:", "Blocks With Errors (or Missing):",
                         "North bank Block Minimum & End Voltage", "North bank Block Voltages", "Block 4",
                         "North bank Block End Post Temperature", "North bank - Block Details", "Pre Discharge",
                         "Block", "Module", "Temp", "Float", "Start", "Alarm", "1", "1", "21.0", "13.50",
                         "12.80", "Configuration Details:"});
    // Words of the lead-acid report that must not slip into this one. The last entry is the
    // temperature heading with its unit; here the heading is only "End T.".
    for (const char *gone : {"Ambient", "Ohmic", "Monoblock", "MB ", "End T. \u00BA"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
    // The pre-discharge columns stay whatever the file.
    const auto tables = BlockTables(module.ppFalwick());
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(ColumnLefts(*tables[0]).size(), 12u);
}

TEST_F(FalwickLayoutTest, BlockRowsAlternateByRowOrByModule)
{
    std::vector<TBlockSpec> blocks;
    for (int b = 1; b <= 16; ++b)
        blocks.push_back({3, b, 12.8, 11.0, 11.0});
    // Clears the records of strings 1 and 2 so that a single block table remains. Both lists have
    // to go together, because the summaries hold positions in Blocks; AddString then counts from 0
    // again.
    Blocks.Clear();
    Summaries.Clear();
    AddString(3, "East", blocks);
    TdmLithiumFalwick lithium(British);
    Lay(lithium);
    TdmFalwick leadAcid(British);
    Lay(leadAcid);
    const auto lithiumTables = BlockTables(lithium.ppFalwick());
    const auto leadAcidTables = BlockTables(leadAcid.ppFalwick());
    ASSERT_EQ(lithiumTables.size(), 1u);
    ASSERT_EQ(leadAcidTables.size(), 1u);
    const TTableBlock &modules = *lithiumTables[0];
    ASSERT_EQ(modules.RowCount, 16);
    for (int row = 0; row < 16; ++row) {
        // Rows count from 0, so rows 0 to 7 are blocks 1 to 8, module 1, and share one colour. The
        // lead-acid table changes colour at each row and starts with the other one.
        EXPECT_EQ(modules.RowBackgroundOf(row).Color, row < 8 ? BlockRowOnColor : BlockRowOffColor) << row;
        EXPECT_EQ(leadAcidTables[0]->RowBackgroundOf(row).Color, row % 2 ? BlockRowOnColor : BlockRowOffColor)
            << row;
        EXPECT_EQ(modules.CellOf(row, 1).Text.toStdString(), row < 8 ? "1" : "2") << row;
    }
}

TEST_F(FalwickLayoutTest, StringWithoutBlockResultsGetsOneEmptyRowAndNoBlockCharts)
{
    // The summaries stay, with their averages and with positions such as 1 and 3 that now lie
    // beyond the end of the list. The layout has to cope with both.
    Blocks.Clear();
    TdmFalwick module(British);
    Lay(module);
    const auto tables = BlockTables(module.ppFalwick());
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->RowCount, 1);
    EXPECT_EQ(tables[0]->CellOf(0, 0).Text, "");
    EXPECT_FALSE(tables[0]->CellOf(0, 11).Marker);
    EXPECT_EQ(tables[0]->Footer[0].Text, "Avg.");
    // The footer keeps its label but leaves the figure blank, although the summary still holds
    // averages.
    EXPECT_EQ(tables[0]->Footer[4].Text, "");
    EXPECT_EQ(ChartTitled(module, "North bank Monoblock Minimum & End Voltage"), nullptr);
    EXPECT_EQ(ChartTitled(module, "North bank Monoblock End Post Temperature"), nullptr);
}

} // namespace

namespace {

// Gives 0 when the axis has another kind of ticker. No case expects a step of 0, so such an axis
// fails the comparison instead of crashing on a null pointer.
double TickStep(const QCPAxis &axis)
{
    const auto fixed = axis.ticker().dynamicCast<QCPAxisTickerFixed>();
    return fixed ? fixed->tickStep() : 0;
}

TEST_F(FalwickLayoutTest, StringVoltageAxisFixedByTheBatteryOrScaledByTheSamples)
{
    // String 1 spans 20 V: the larger step of the two strings, 2.
    TDeviceInputDataDetails &first = Collector.StrVoltages().GetItem(0)->GetData();
    // Samples 0 and 4 become the highest and the lowest of string 1, 60 and 40. String 2 stays
    // between 43.9 and 51.2, only 7.3 V apart, so its step is the smaller one.
    first.GetItem(0)->SetValue(60);
    first.GetItem(4)->SetValue(40);
    // Four 2 V blocks make 8 V, and the fixed axis runs from 0.8 x 8 = 6.4 to 1.3 x 8 = 10.4 in
    // ten steps of 0.4. AutoScale overrides a known battery voltage, and an unknown one falls back
    // on the samples even with AutoScale off.
    const struct {
        bool AutoScale;
        double BatteryVoltage;
        double Step, Lower, Upper; // NaN: the samples decide
    } cases[] = {
        {false, 2, 0.4, 6.4, 10.4}, // 2 V blocks, 4 to the string
        {true, 2, 2, NAN, NAN},
        {false, Invalid, 2, NAN, NAN},
    };
    for (const auto &c : cases) {
        Info.AutoScale = c.AutoScale;
        Info.BatteryVoltage = c.BatteryVoltage;
        TdmFalwick module(British);
        Lay(module);
        QCustomPlot *chart = ChartTitled(module, "String Voltage");
        ASSERT_NE(chart, nullptr);
        EXPECT_DOUBLE_EQ(TickStep(*chart->yAxis), c.Step) << c.AutoScale << " " << c.BatteryVoltage;
        // NaN is not equal to itself, so it has to be tested with isnan. For these cases the axis
        // need only contain the samples from 40 to 60; its exact ends are left open.
        if (std::isnan(c.Lower)) {
            EXPECT_LE(chart->yAxis->range().lower, 40);
            EXPECT_GE(chart->yAxis->range().upper, 60);
        } else {
            EXPECT_DOUBLE_EQ(chart->yAxis->range().lower, c.Lower);
            EXPECT_DOUBLE_EQ(chart->yAxis->range().upper, c.Upper);
        }
    }
}

TEST_F(FalwickLayoutTest, StringChartsWithoutTheirSeriesAreLeftOut)
{
    // Tries two ways of having nothing to draw: the voltage series remain but lose their samples,
    // while the temperature list loses its series altogether.
    for (TSensorData *series : Collector.StrVoltages().Records())
        series->GetData().Clear();
    Collector.StrTemps().Clear();
    TdmFalwick noVoltage(British);
    Lay(noVoltage);
    EXPECT_EQ(ChartTitled(noVoltage, "String Voltage"), nullptr);
    EXPECT_EQ(ChartTitled(noVoltage, "String Temperature"), nullptr);
    ASSERT_NE(ChartTitled(noVoltage, "String Current"), nullptr);
    // A discharge current: the axis ends at 0.
    EXPECT_DOUBLE_EQ(ChartTitled(noVoltage, "String Current")->yAxis->range().upper, 0);

    // Adds to the clearing above, so this report has no string chart left, and the summary has to
    // be followed by the details without one.
    Collector.StrCurrents().Clear();
    TdmFalwick noCurrent(British);
    Lay(noCurrent);
    EXPECT_EQ(ChartTitled(noCurrent, "String Current"), nullptr);
    const std::string text = PdfText(Print(noCurrent));
    ExpectInOrder(text, {"String Summary", "North bank Details"});
    for (const char *gone : {"String Voltage", "String Current", "String Temperature"})
        EXPECT_EQ(text.find(gone), std::string::npos) << gone;
}

} // namespace
