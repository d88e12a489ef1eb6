/*
 * Turns the results of a battery discharge into a paginated report, in a lead-acid and a lithium
 * variant that one flag selects. SetData does the heavy work once: it formats the texts and rows,
 * draws the charts and stores them as members. ppFalwick then lays these out on request and keeps
 * the document until SetData, a logo or the user note drops it. The charts belong to one list, and
 * the string parts and the document merely refer to them, so the document has to go before the
 * models are rebuilt. The line and bar chart helpers are shared between charts, which is why each
 * drawing method loads their settings afresh before drawing.
 */
#include "reports/falwick/uFalwickLayoutParts.h"

#include "KroShare/uKroClock.h"
#include "model/inputs/uMeasurementBasics.h"
#include "model/topology/uStringDetail.h"
#include "reports/falwick/uDischargeData.h"
#include "reports/uChartRanges.h"
#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportPictures.h"
#include "reports/uReportTheme.h"
#include "model/rules/uItemUtils.h"

#include <qcustomplot.h>

#include <QDate>
#include <QPainter>
#include <QTime>

#include <algorithm>
#include <optional>
#include <array>
#include <cmath>
#include <iostream>

using namespace kroshare;
using namespace model;

namespace reports {

// The words by which the two layouts differ.
struct TFalwickLayoutWords {
    // The long words go into chart titles, axis labels and the status table, the short ones into
    // line names, detail captions and narrow table headings. Model field names such as "Monoblock"
    // do not come from here and stay the same for both layouts.
    QString Monoblock;
    QString Monoblocks;
    QString MB;
    QString MBs;
};

namespace {

const TFalwickLayoutWords LeadAcidWords{"Monoblock", "Monoblocks", "MB", "MBs"};
const TFalwickLayoutWords LithiumWords{"Block", "Blocks", "Block", "Blocks"};

// Marks a missing measurement. It is a plain double, so a value has to pass IsMeasValid before it
// is compared, or the marker could win a search for a lowest or highest value.
constexpr double Invalid = NoMeasurementValue;
// Stands below each chart. BuildBody also takes three of these gaps off the page height when it
// divides a page among the string charts, so both uses have to agree.
constexpr double ChartGap = 8;
const QColor HeadingColor(0xD5, 0xE0, 0xEE);
const QColor GridColor(0xB0, 0xB8, 0xC4);
const QColor ErrorColor(0xC0, 0x20, 0x20);

// Bar colours of the block minimum and end voltage chart.
const QColor BarNormal(35, 174, 84);
const QColor BarFail(233, 75, 59);
const QColor BarNoLimits(35, 189, 197);

// Our own series palette of the block voltage chart.
constexpr std::array<QColor, 12> BlockSeriesPalette{{
    {220, 30, 30},  {30, 140, 60},  {240, 190, 0},  {30, 90, 200},   {240, 120, 0},  {140, 60, 170},
    {0, 160, 170},  {200, 60, 140}, {120, 120, 30}, {100, 100, 100}, {90, 170, 230}, {150, 90, 40},
}};

// Kept in the model but not shown.
constexpr std::string_view HiddenConfigurationKey = "BatteryAge";
// This report's caption of the battery voltage goes without the colon.
constexpr std::string_view BatteryVoltageKey = "BatteryVoltage";
const QString BatteryVoltageCaption = "Battery Voltage";

// The model hands out std::string, which Qt reads here as UTF-8.
QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

// A voltage axis: the fixed range when there is one, else scaled to the
// data at the given step.
template <class TSettings>
void SetVoltageAxis(TSettings &settings, const std::optional<TChartRange> &fixed, double autoIncrement)
{
    settings.SetAutoScale(!fixed);
    // Without a fixed range the minimum and maximum are left as they are, because autoscaling
    // finds the ends from the data; just the step is given.
    if (!fixed) {
        settings.SetLeftAxisIncrement(autoIncrement);
        return;
    }
    settings.SetLeftAxisMin(fixed->min);
    settings.SetLeftAxisMax(fixed->max);
    settings.SetLeftAxisIncrement(fixed->step);
}

// The look shared by the report's tables. Call it before any setting of a single table, as the
// status table does with its larger font, since it overwrites both fonts.
void StyleTable(TTableBlock &table)
{
    table.HeadingBackground = HeadingColor;
    table.GridColor = GridColor;
    table.Font = {8};
    table.HeadingFont = {8, true};
}

// A band of captions, each over a run of the table's columns.
struct TColumnGroup {
    // A zero-based column index. With First 1 and Count 3 the caption spans the columns 1, 2 and
    // 3.
    int First;
    int Count;
    QString Caption;
    // Matches the tag of the columns below, so that the tag rule at the end of BuildBody reaches
    // the caption together with its columns.
    int Tag = 0;
};

// Places each caption by adding up column widths: in the summary table the group {1, 3} starts 36
// right of the table's left edge and is 3 * 54 = 162 wide. The columns must therefore be complete
// before the call, and First + Count must not exceed their number. The band has to enter the list
// before the table to stand above it, so callers fill a local table first and move it into the
// list afterwards.
void AddColumnGroups(TBlockList &list, const TTableBlock &table, const std::vector<TColumnGroup> &groups)
{
    TFreeBlock &band = list.AddFreeBand(16);
    for (const TColumnGroup &group : groups) {
        double left = table.Left;
        for (int c = 0; c < group.First; ++c)
            left += table.Columns[static_cast<std::size_t>(c)].Width;
        double width = 0;
        for (int c = group.First; c < group.First + group.Count; ++c)
            width += table.Columns[static_cast<std::size_t>(c)].Width;
        band.AddItem({.Rect = {left, 0, width, 16},
                      .Tag = group.Tag,
                      .Text = group.Caption,
                      .Font = {8, true},
                      .Align = Qt::AlignHCenter | Qt::AlignBottom,
                      .Fill = HeadingColor});
    }
}

// A series without a header counts as one without a limit, so callers need just the IsMeasValid
// test.
double LowLimitOf(const TSensorData &series)
{
    const TDeviceInputDataHeader *header = series.GetDataHeader();
    return header ? header->GetLowLimit() : Invalid;
}

double HighLimitOf(const TSensorData &series)
{
    const TDeviceInputDataHeader *header = series.GetDataHeader();
    return header ? header->GetHighLimit() : Invalid;
}

// The settings of a line chart of the report: no lines yet, relative time,
// black 1-pixel limit lines, the title shown.
void StartLineChart(TLineChartHelperSettings &settings, const QString &title)
{
    // The settings still hold what the previous chart put there, so they are emptied before
    // anything is set.
    settings.Clear();
    settings.SetView3D(false);
    settings.SetLimitLineColor(QColor(Qt::black));
    settings.SetLimitLineWidth(1);
    settings.SetTitleVisible(true);
    settings.SetTitle(title.toStdString());
    settings.SetRelativeTime(true);
    // Both limits start as missing. A chart that has limits sets them after this call, which would
    // otherwise wipe them.
    settings.SetHighLimit(Invalid);
    settings.SetLowLimit(Invalid);
    settings.SetLeftAxisIncrement(0);
    settings.SetLegendPosition(laBottom);
}

// Gives Invalid for an empty list and for one without a valid sample, so the result needs its own
// validity test.
double LowestValidSample(const TDeviceInputDataDetails &samples)
{
    double lowest = Invalid;
    for (const TDeviceInputDataDetail *sample : samples.Records()) {
        const double value = sample->GetValue();
        // The test of lowest lets the first valid sample in, whatever number the marker is.
        if (IsMeasValid(value) && (!IsMeasValid(lowest) || value < lowest))
            lowest = value;
    }
    return lowest;
}

// The block bar charts' settings: flat, titled, the legend hidden (their
// limit legend is drawn beside them), black 1-pixel limits.
std::unique_ptr<TBarChartHelperSettings> NewBarSettings(const QString &legendTitle, const char *yField)
{
    auto settings = TBarChartHelperSettings::Create();
    settings->SetView3D(false);
    settings->SetTitleVisible(true);
    settings->SetBarColorNormal(BarNormal);
    settings->SetBarColorFail(BarFail);
    settings->SetBarColorNoLimits(BarNoLimits);
    // The name of a model field, not a caption, and so independent of the layout's words.
    settings->SetXValueField("Monoblock");
    settings->SetYValueField(yField);
    settings->SetBarLegendTitle(legendTitle.toStdString());
    settings->SetLegendVisible(false);
    settings->SetLimitLineColor(QColor(Qt::black));
    settings->SetLimitLineWidth(1);
    // Both limits start switched off; the constructor turns on the one that each chart shows.
    settings->SetLowLimit(false);
    settings->SetHighLimit(false);
    settings->EndUpdate();
    return settings;
}

} // namespace

// Gives an axis step of about a tenth of the data's spread, rounded up to a multiple of 1/80 and
// not below minimumIncrement. The minimum is also a divisor and must be above zero. No samples
// give the minimum, while samples without a valid value give 0, which leaves the running maximum
// in AddStringLines as it was.
double CalculateChartIncrement(const TItems &samples, const std::string &field, double minimumIncrement,
                               double highLimit, double lowLimit)
{
    if (samples.Count() == 0)
        return minimumIncrement;
    double lowest = Invalid;
    double highest = Invalid;
    for (int i = 0; i < samples.Count(); ++i) {
        const double value = samples.GetItem(i)->GetFieldByName(field).AsDouble();
        if (!IsMeasValid(value))
            continue;
        if (!IsMeasValid(lowest) || value < lowest)
            lowest = value;
        if (!IsMeasValid(highest) || value > highest)
            highest = value;
    }
    // A limit can widen the range but not narrow it, and it cannot make a range by itself: without
    // a valid sample it is ignored.
    if (IsMeasValid(lowLimit) && IsMeasValid(lowest) && lowLimit < lowest)
        lowest = lowLimit;
    if (IsMeasValid(highLimit) && IsMeasValid(highest) && highLimit > highest)
        highest = highLimit;
    if (!IsMeasValid(lowest) || !IsMeasValid(highest))
        return 0;
    // For a spread of 34.2 and a minimum of 1, the spread rounds up to 35 and 8 * 35 / 80 gives
    // 3.5. For 2.34 and 0.1 it is 24 tenths, 19.2 rounds up to 20, and the step is 0.25.
    const double spread = highest - lowest;
    const double increment =
        std::ceil(8 * minimumIncrement * std::ceil(spread / minimumIncrement)) / 80;
    return std::max(increment, minimumIncrement);
}

// Modules hold eight blocks and both numbers start at 1: blocks 1 to 8 give module 1, block 9
// gives module 2.
int LithiumModuleOf(int block)
{
    return (block - 1) / 8 + 1;
}

// Allows 63 characters to a text line of height 21, rounding up: 63 characters give 21 and 64 give
// 42. An empty list still gets one line. The height is an estimate from the length, so it depends
// on the width and font of the status table's last column.
double StatusRowHeight(const std::string &blocksBelowLimit)
{
    const auto pieces = (blocksBelowLimit.size() + 62) / 63;
    return 21.0 * static_cast<double>(std::max<std::size_t>(pieces, 1));
}

// The palette repeats after its twelve colours, so index 12 looks like index 0. Each colour passes
// through ReadableOnWhite because the charts have a white background.
QColor BlockVoltageSeriesColor(int index)
{
    return ReadableOnWhite(BlockSeriesPalette[static_cast<std::size_t>(index) % BlockSeriesPalette.size()]);
}

// ---- the models that SetData makes ----

struct TFalwickLayout::TBlockColumn {
    // One entry describes a column's heading, cells and footer together. MakeBlockTable fills
    // texts in this order and AddBlockTable reads them back by index, so both take the list from
    // BlockColumns.
    QString Caption;
    QString Second;         // the second caption line, when not a time
    const char *TimeField;  // the summary's time shown as the second line
    QString Unit;           // the third line
    double Width;
    // 0 for the columns that identify a block, 1 for values from before the discharge, 2 for those
    // of the discharge. The tag rule in BuildBody works on 1 and 2.
    int Tag;
    std::string Field;      // of the block result; "Module"; empty: the alarm marker
    std::string FooterField; // of the summary; empty: none
};

// What the report shows of one string, as finished texts and drawn charts, so that the document
// can be built again without the measured data. The document's table callbacks keep references to
// these parts, which therefore must outlive it.
struct TFalwickLayout::TStringPart {
    QString Name;
    std::vector<std::pair<QString, QString>> Details;
    QString EndMinWarning;
    // The three charts belong to FCharts. The pointers end with the next SetData, which clears
    // both lists.
    QCustomPlot *MinEndChart = nullptr; // null: hidden
    QCustomPlot *VoltageChart = nullptr;
    QCustomPlot *PostTempChart = nullptr;
    QString TableHeading;
    // One entry for each column, holding one to three heading lines.
    std::vector<QStringList> Captions;
    struct TRow {
        std::vector<QString> Cells;
        bool Alarm = false;
        int Position = -1; // in the block-result list; -1: the empty row
    };
    std::vector<TRow> Rows;
    std::vector<QString> Footer;
};

// The bar settings take their legend titles from FWords, so FWords has to be declared before them
// in the class: members are initialised in the order of declaration, not in the order of this
// list.
TFalwickLayout::TFalwickLayout(bool lithium, const TReportLocale &locale)
    : FLithium(lithium),
      FWords(lithium ? LithiumWords : LeadAcidWords),
      FLocale(locale),
      FBarChartSettingsEndV(NewBarSettings(FWords.MB + " Minimum Voltage", "MinVoltage")),
      FBarChartSettingsPostT(NewBarSettings(FWords.MB + " End Temperature", "EndPostTemp")),
      FBarChartHelper(std::make_unique<TBarChartHelper>()),
      FLineChartHelper(std::make_unique<TLineChartHelper>()),
      FStringDetails(std::make_unique<TStringDetails>())
{
    // The minimum voltage bars carry the rest up to the end voltage.
    TBarChartHelperSettings &endV = *FBarChartSettingsEndV;
    // The second field is stacked on the first: a minimum of 10.5 V with an end voltage of 11.0 V
    // adds 0.5, so the bar's top stands at the end voltage.
    endV.SetXValueField2("Monoblock");
    endV.SetYValueField2("EndMinusMinVoltage");
    // The limit is read from a field of each block result instead of being one number for the
    // chart.
    endV.SetLowLimitField("MinVLimit");
    endV.SetLowLimit(true);
    TBarChartHelperSettings &postT = *FBarChartSettingsPostT;
    postT.SetHighLimitField("MaxTLimit");
    postT.SetHighLimit(true);
}

// Defined here because destroying the string parts needs their full type, which the class
// declaration does not have.
TFalwickLayout::~TFalwickLayout() = default;

// No logo is stored as a null image. Dropping the document makes the next ppFalwick build it
// again, and ends any reference that an earlier call returned.
void TFalwickLayout::SetLogoBitmap(const std::optional<QImage> &logo)
{
    FLogo = logo ? *logo : QImage();
    FDocument.reset();
}

// Without this logo the title band is also lower, as BuildTitle picks its height by whether the
// image is null.
void TFalwickLayout::SetCompanyLogo(const std::optional<QImage> &logo)
{
    FCompanyLogo = logo ? *logo : QImage();
    FDocument.reset();
}

void TFalwickLayout::SetUserNote(const std::string &note)
{
    FUserNote = Q(note);
    FDocument.reset();
}

// The first detail with the number wins, even if its name is empty. A number without a detail
// gives a made-up name such as "String 3". SetData has to copy the details before any chart or
// part asks for a name.
std::string TFalwickLayout::GetStringName(int number) const
{
    for (const TStringDetail *detail : FStringDetails->Records())
        if (detail->GetStringNumber() == number)
            return detail->GetStringName();
    return "String " + std::to_string(number);
}

// Lists the charts in the order they were drawn: first those of the strings together, then those
// of each single string. The pointers stay valid until the next SetData.
std::vector<QCustomPlot *> TFalwickLayout::Charts() const
{
    std::vector<QCustomPlot *> charts;
    for (const auto &chart : FCharts)
        charts.push_back(chart.get());
    return charts;
}

// Chart labels and block table headings take the unit during SetData, the summary headings when
// the document is built. The temperature type must therefore be set before SetData and stay the
// same until then.
QString TFalwickLayout::TemperatureUnit() const
{
    return Q(TemperatureSymbol(FTemperatureType == ttFahrenheit));
}

// Serves for the fixed axis end of 50 degrees Celsius, which becomes 122 in Fahrenheit.
double TFalwickLayout::ToReportUnit(double celsius) const
{
    return ConvertTemperature(FTemperatureType == ttFahrenheit, celsius);
}

// The position counts through the block results of all strings, not through the rows of one table.
// For lithium, positions 0 to 7 are on and 8 to 15 off; otherwise 0 is off and 1 is on. The
// placeholder row of an empty table has position -1 and is off.
QColor TFalwickLayout::BlockRowColor(int position) const
{
    if (position < 0)
        return BlockRowOffColor;
    // Lithium rows change colour with each module of eight, the others with
    // each row.
    const bool on = FLithium ? (position / 8) % 2 == 0 : position % 2 == 1;
    return on ? BlockRowOnColor : BlockRowOffColor;
}

// Each chart is allocated by itself, so references to it hold while the list grows. Call this once
// it is certain that there is something to draw, because a chart made here also appears in
// Charts().
QCustomPlot &TFalwickLayout::NewChart()
{
    FCharts.push_back(std::make_unique<QCustomPlot>());
    QCustomPlot &chart = *FCharts.back();
    chart.setBackground(Qt::white);
    return chart;
}

void TFalwickLayout::SetData(const TMonoblockPerformances &blocks, const TStringDischargeSummaries &summaries,
                             const std::string &errors, const TStringDetails &stringDetails,
                             const TConfigurationDetails &configuration, const TDischargeData &collector,
                             const TFalwickInfo &info)
{
    // The document goes first: it refers to the charts and its callbacks read the parts and rows
    // that are cleared next.
    FDocument.reset();
    FCharts.clear();
    FStringParts.clear();
    // The drawing methods return early when there is no data, and a null pointer is then what
    // tells BuildBody to leave the chart out.
    FStringVoltageChart = FStringCurrentChart = FStringTemperatureChart = nullptr;

    // The info, the string details and the errors are stored before any drawing, since the charts
    // read their ranges from FInfo and their line names from the details.
    FInfo = info;
    FStringDetails->Assign(stringDetails);
    FErrors = Q(errors);

    MakeStatusAndSummaryRows(summaries);
    DrawStringCharts(collector);
    // The list may move its parts while it grows. That does no harm here, because nothing refers
    // to a part until the document is built.
    for (const TStringDischargeSummary *summary : summaries.Records())
        FStringParts.push_back(MakeStringPart(*summary, blocks, collector));

    // The captions fix the order of the rows. The last value of a row is its visibility, so the
    // hidden key keeps its row and just does not show.
    FConfigurationRows.clear();
    for (const auto &[key, caption] : ConfigurationCaptions)
        FConfigurationRows.push_back({key == BatteryVoltageKey ? BatteryVoltageCaption : QString(caption),
                                      Q(configuration.GetValueAsString(key)), key != HiddenConfigurationKey});
}

void TFalwickLayout::MakeStatusAndSummaryRows(const TStringDischargeSummaries &summaries)
{
    FStatusRows.clear();
    FSummaryRows.clear();
    // These fields must stand in the same order as the summary table's columns in BuildBody, which
    // reads the cells by index: thirteen for lead-acid and eleven for lithium. A change here needs
    // the same change there.
    std::vector<const char *> fields{"String",      "StartVoltage", "MinVoltage",   "EndVoltage",
                                     "AvgCurrent",  "TotalPower",   "TotalAh",      "StartAmbTemp",
                                     "EndAmbTemp",  "AvgMBEndVoltage", "AvgMBMinVoltage", "AvgMBEndTemp",
                                     "EndMBVar"};
    if (FLithium)
        std::erase_if(fields, [](const char *field) {
            // The views compare the characters; comparing the pointers would compare addresses.
            return std::string_view(field) == "StartAmbTemp" || std::string_view(field) == "EndAmbTemp";
        });
    for (const TStringDischargeSummary *summary : summaries.Records()) {
        // The same text is shown in the row and measured for its height, so the two cannot drift
        // apart.
        const std::string below = summary->GetMBsBelowVLimit();
        FStatusRows.push_back({Q(summary->GetFieldAsString("String")), Q(summary->GetStringName()),
                               summary->GetHasAlarms(),
                               Q(summary->GetFieldAsString("NumMBBelowVLimit") + " " +
                                 summary->GetFieldAsString("NumMBBelowVLimitPercentage")),
                               Q(below), StatusRowHeight(below)});
        std::vector<QString> row;
        for (const char *field : fields)
            row.push_back(Q(summary->GetFieldAsString(field)));
        FSummaryRows.push_back(std::move(row));
    }
}

// ---- string charts ----

void TFalwickLayout::FinishLineChart(QCustomPlot &chart, const QString &left)
{
    // Draws the lines collected in the shared settings and then adjusts the result. The legend and
    // title changes come after Execute and FormatLineGraph, so that those two steps do not undo
    // them.
    chart.xAxis->setLabel("Time");
    chart.yAxis->setLabel(left);
    FLineChartHelper->Execute(&chart);
    FormatLineGraph(&chart);
    // The legend below the plot runs in rows of six, so it leaves the plot
    // its height.
    chart.legend->setWrap(6);
    // The legend already has its entries, and a new wrap does not move existing ones. Passing true
    // makes the layout arrange them again.
    chart.legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    // Relies on the title being visible, as StartLineChart sets it.
    QCPTextElement *title = ChartTitle(&chart);
    QFont font = title->font();
    font.setBold(false);
    title->setFont(font);
    LetTicksThinOut(*chart.yAxis);
    // The next chart must not inherit these lines, and some drawing methods decide by the list's
    // count whether there is anything to show.
    FLineChartHelper->Settings().GetList().Clear();
}

void TFalwickLayout::DrawStringCharts(const TDischargeData &collector)
{
    DrawStringVoltageChart(collector);
    DrawStringCurrentChart(collector);
    DrawStringTemperatureChart(collector);
}

// Adds a line for each series that has samples. The caller's lowest and increment are running
// values: afterwards they hold the lowest low limit and the largest step among those series. With
// limits of 44 and 42 the chart gets 42.
void TFalwickLayout::AddStringLines(TLineChartHelperSettings &settings, const TSensorDatas &list, const QString &what,
                                    double &lowest, double &increment)
{
    for (const TSensorData *series : list.Records()) {
        const TDeviceInputDataDetails &samples = series->GetData();
        if (samples.Count() == 0)
            continue;
        const double low = LowLimitOf(*series);
        if (IsMeasValid(low) && (!IsMeasValid(lowest) || low < lowest))
            lowest = low;
        // The limit takes part in the spread, so the step also suits an axis that reaches down to
        // the limit line.
        increment = std::max(increment, CalculateChartIncrement(samples, "Value", 1, Invalid, lowest));
        AddLine(settings, Q(GetStringName(series->GetStringIndex())) + " " + what, getNextColor(), samples);
    }
}

void TFalwickLayout::DrawStringVoltageChart(const TDischargeData &collector)
{
    TLineChartHelperSettings &settings = FLineChartHelper->Settings();
    StartLineChart(settings, "String Voltage");
    double lowest = Invalid;
    double increment = 0;
    AddStringLines(settings, collector.StrVoltages(), "Voltage", lowest, increment);
    // Leaves before NewChart, so no empty chart is listed and FStringVoltageChart stays null.
    if (settings.GetList().Count() == 0)
        return;
    settings.SetLowLimit(lowest);
    settings.SetLowLimitDashed(true);
    // The range is chosen by the battery voltage cut to a whole number and by the number of blocks
    // in a string. Without fixed axes it stays empty and the axis scales to the data.
    const std::optional<TChartRange> range =
        FixedVoltageAxes() ? std::optional(SelectStringVoltageChartRange(static_cast<int>(FInfo.BatteryVoltage), FInfo.MonoblocksPerString)) : std::nullopt;
    SetVoltageAxis(settings, range, increment);
    QCustomPlot &chart = NewChart();
    FinishLineChart(chart, "Voltage (V)");
    // Set once more after drawing, so that the fixed ends hold whatever FinishLineChart did to the
    // axis.
    if (range)
        chart.yAxis->setRange(range->min, range->max);
    FStringVoltageChart = &chart;
}

void TFalwickLayout::DrawStringCurrentChart(const TDischargeData &collector)
{
    if (collector.StrCurrents().Count() == 0)
        return;
    TLineChartHelperSettings &settings = FLineChartHelper->Settings();
    StartLineChart(settings, "String Current");
    double lowest = Invalid;
    double increment = 0;
    AddStringLines(settings, collector.StrCurrents(), "Current", lowest, increment);
    settings.SetLowLimit(lowest);
    settings.SetLowLimitDashed(true);
    // The lower end comes from the data; the upper one is replaced after drawing.
    settings.SetAutoScale(true);
    settings.SetLeftAxisIncrement(increment);
    QCustomPlot &chart = NewChart();
    FinishLineChart(chart, "Current (A)");
    // A discharge current is negative: the axis ends at 0.
    chart.yAxis->setRangeUpper(0);
    FStringCurrentChart = &chart;
}

void TFalwickLayout::DrawStringTemperatureChart(const TDischargeData &collector)
{
    const TSensorDatas &temperatures = collector.StrTemps();
    if (temperatures.Count() == 0)
        return;
    TLineChartHelperSettings &settings = FLineChartHelper->Settings();
    StartLineChart(settings, "String Temperature");
    // Starts at 0, so that just readings below zero move the start of the axis: -3 gives -10, -12
    // gives -20 and -20 gives -30.
    double lowest = 0;
    // The chart has one pair of limit lines, taken from the last series that has samples.
    const TSensorData *last = nullptr;
    for (const TSensorData *series : temperatures.Records()) {
        const TDeviceInputDataDetails &samples = series->GetData();
        std::cout << "String:" << series->GetStringIndex() << " count=" << samples.Count() << std::endl;
        if (samples.Count() == 0)
            continue;
        last = series;
        // Two series of one string would get the same name in the legend, so the channel number is
        // added when another series has the same string index.
        bool shared = false;
        for (const TSensorData *other : temperatures.Records())
            shared = shared || (other != series && other->GetStringIndex() == series->GetStringIndex());
        QString title = Q(GetStringName(series->GetStringIndex())) + " ";
        if (shared)
            title += QStringLiteral("Channel %1 ").arg(series->GetChannelNumber());
        AddLine(settings, title + "Temperature", getNextColor(), samples);
        const double low = LowestValidSample(samples);
        if (IsMeasValid(low))
            lowest = std::min(lowest, low);
    }
    if (last) {
        settings.SetLowLimit(LowLimitOf(*last));
        settings.SetHighLimit(HighLimitOf(*last));
        settings.SetLowLimitDashed(true);
        settings.SetHighLimitDashed(true);
    }
    // Below zero the axis starts at the next ten down, and ten more.
    const double minimum = lowest < 0 ? std::trunc(lowest / 10) * 10 - 10 : 0;
    // The upper end is 50 degrees Celsius in the unit of the report.
    const double maximum = ToReportUnit(50);
    settings.SetAutoScale(FInfo.AutoScale);
    settings.SetLeftAxisMin(minimum);
    settings.SetLeftAxisMax(maximum);
    settings.SetLeftAxisIncrement(2);
    QCustomPlot &chart = NewChart();
    FinishLineChart(chart, "Temperature (" + TemperatureUnit() + ")");
    // As with the voltages, the fixed ends are applied again after drawing.
    if (!FInfo.AutoScale)
        chart.yAxis->setRange(minimum, maximum);
    FStringTemperatureChart = &chart;
}

// ---- the part of one string ----

TFalwickLayout::TStringPart TFalwickLayout::MakeStringPart(const TStringDischargeSummary &summary,
                                                           const TMonoblockPerformances &blocks,
                                                           const TDischargeData &collector)
{
    // Texts, table and charts are all made here. A chart method that finds nothing to draw leaves
    // its pointer null, and the layout then skips that chart.
    TStringPart part;
    part.Name = Q(GetStringName(summary.GetStringNumber()));
    const auto field = [&](const char *name) { return Q(summary.GetFieldAsString(name)); };
    QString endTime = field("EndTime");
    const QString warning = field("EndTimeWarning");
    if (!warning.isEmpty())
        endTime += "  " + warning;
    // A capacity of 0 is one never entered: no battery holds 0 Ah.
    const QString capacity = IsMeasValid(FInfo.BatteryCapacity) && FInfo.BatteryCapacity > 0
                                 ? QString::number(FInfo.BatteryCapacity, 'f', 1) + "Ah"
                                 : QStringLiteral("-");
    // The date in the layout's own locale, as every date of the report.
    part.Details = {{"Date:", Q(ReportFormatDate(summary.GetStartTime(), FLocale))},
                    {"Start Time:", field("StartTime")},
                    {"Report End Time:", endTime}};
    // The ambient temperatures belong between the times and the capacity, which is why the details
    // are put together in two pieces.
    if (!FLithium) {
        part.Details.emplace_back("Start Ambient Temp:", field("StartAmbTempWithUnits"));
        part.Details.emplace_back("End Ambient Temp:", field("EndAmbTempWithUnits"));
    }
    const std::vector<std::pair<QString, QString>> rest{
        {"Battery Capacity:", capacity},
        {"Depth of Discharge:", field("DepthOfDischargeWithUnits")},
        {"Capacity Discharged:", field("TotalAhWithUnits")},
        {"Avg. Discharge Current:", field("AvgCurrentWithUnits")},
        {"Avg. Discharge String Power:", field("TotalPowerWithUnits")},
        {"Logged Duration:", field("LoggedDuration")},
        {"Reporting Duration:", field("ReportingDuration")},
        {"String End Voltage:", field("EndVoltageWithUnits")},
        {"*Avg. " + FWords.MB + " End Voltage", field("AvgMBEndVoltageWithUnits")},
        {"*Avg. " + FWords.MB + " Minimum Voltage", field("AvgMBMinVoltageWithUnits")},
        {FWords.MBs + " Below Voltage Limit:", field("NumMBBelowVLimit")},
        {FWords.MBs + " Above Temp Limit:", field("NumMBAboveTLimit")},
        {FWords.MBs + " With Errors (or Missing):", field("NumMBWithErrors")},
    };
    part.Details.insert(part.Details.end(), rest.begin(), rest.end());
    part.EndMinWarning = field("EndMinWarning");

    // The string's block results in ascending block order, for the bar charts.
    TMonoblockPerformances stringBlocks;
    for (const TMonoblockPerformance *block : blocks.Records())
        if (block->GetStringNumber() == summary.GetStringNumber())
        {
            TMonoblockPerformance &copy = *stringBlocks.Add();
            copy.Assign(*block);
            copy.EndUpdate();
        }
    stringBlocks.SetSortFields("Monoblock");
    stringBlocks.SetSortAscending(true);
    stringBlocks.Sort();

    DrawMonoblockMinEndChart(part, stringBlocks);
    // This chart and the table get the full list, not the sorted copy. The summary's lowest and
    // highest block, the voltage series and the row colours go by position in the full list, which
    // copying and sorting would change.
    DrawMonoblockVoltageChart(part, summary, blocks, collector);
    DrawMonoblockPostTempChart(part, summary, stringBlocks);
    MakeBlockTable(part, summary, blocks);
    return part;
}

void TFalwickLayout::DrawMonoblockMinEndChart(TStringPart &part, const TMonoblockPerformances &stringBlocks)
{
    if (stringBlocks.Count() == 0)
        return;
    TBarChartHelperSettings &settings = FBarChartHelper->Settings();
    // Replaces whatever the last bar chart left in the shared helper. The title and axis must be
    // set after it, since the copied settings would overwrite them.
    FBarChartSettingsEndV->AssignTo(settings);
    settings.SetTitle((part.Name + " " + FWords.Monoblock + " Minimum & End Voltage").toStdString());
    const std::optional<TChartRange> range =
        FixedVoltageAxes() ? std::optional(SelectMonoblockVoltageChartRange(static_cast<int>(FInfo.BatteryVoltage))) : std::nullopt;
    SetVoltageAxis(settings, range, 0.1);
    QCustomPlot &chart = NewChart();
    // The list is passed twice because the stacked bars take their lower and upper piece from two
    // fields of the same block results.
    FBarChartHelper->Execute(&chart, stringBlocks, "stacked", stringBlocks);
    // The settings hide the legend; AddBarChart later draws a small limit legend over the chart
    // instead.
    reports::TakeOutHiddenLegend(chart);
    chart.xAxis->setLabel(FWords.Monoblock);
    chart.yAxis->setLabel("Voltage, (V)");
    if (range)
        chart.yAxis->setRange(range->min, range->max);
    LetTicksThinOut(*chart.yAxis);
    part.MinEndChart = &chart;
}

void TFalwickLayout::DrawMonoblockVoltageChart(TStringPart &part, const TStringDischargeSummary &summary,
                                               const TMonoblockPerformances &blocks, const TDischargeData &collector)
{
    // Both are positions in the full block list, not block numbers, and -1 stands for none. The
    // voltage series are read at the same positions, so the two lists must run in parallel.
    const int lowestEnd = summary.GetMinEndMB();
    const int highestEnd = summary.GetMaxEndMB();
    if (lowestEnd == -1 && highestEnd == -1)
        return;
    const TSensorMBDatas &series = collector.MBVoltages();
    // Turns -1 and any position beyond the series into null, so callers can pass positions
    // unchecked.
    const auto seriesAt = [&](int position) -> const TSensorMBData * {
        return position >= 0 && position < series.Count() ? series.GetItem(position) : nullptr;
    };

    // The alarmed blocks with the lowest minimum voltages, lowest first;
    // equal minimums keep their order.
    struct TKept {
        int Position;
        double Minimum;
    };
    std::vector<TKept> kept;
    for (int i = 0; i < blocks.Count(); ++i) {
        const TMonoblockPerformance &block = *blocks.GetItem(i);
        // The two end blocks get lines of their own below, so they must not use up places among
        // the alarmed blocks.
        if (block.GetStringNumber() != summary.GetStringNumber() || i == lowestEnd || i == highestEnd ||
            !block.GetAlarmMBVoltageOrError())
            continue;
        const TSensorMBData *samples = seriesAt(i);
        const double minimum = samples ? LowestValidSample(samples->GetData()) : Invalid;
        // Looks for the first strictly greater minimum, which puts an equal one behind those
        // already there. With 10.2 and 10.8 kept, a new 10.5 goes between them, and if that is one
        // too many, 10.8 drops out.
        const auto at = std::ranges::find_if(kept, [&](const TKept &k) { return k.Minimum > minimum; });
        kept.insert(at, {i, minimum});
        if (kept.size() > BlockVoltageChartAlarmedBlocks)
            kept.pop_back();
    }

    TLineChartHelperSettings &settings = FLineChartHelper->Settings();
    StartLineChart(settings, part.Name + " " + FWords.Monoblock + " Voltages");
    settings.SetLegendPosition(laRight);
    const auto add = [&](int position, int colorIndex) {
        const TSensorMBData *samples = seriesAt(position);
        // A block without a voltage series is left out without a word; the check of the block list
        // protects the name lookup below.
        if (!samples || position >= blocks.Count())
            return;
        AddLine(settings, FWords.MB + " " + QString::number(blocks.GetItem(position)->GetMonoblock()),
                BlockVoltageSeriesColor(colorIndex), samples->GetData());
    };
    // Lines are added from the highest end voltage down to the lowest, so the lowest comes last
    // and is drawn over the others. The two ends have fixed colours, 1 and 0, and the alarmed
    // blocks count up from 3.
    add(highestEnd, 1);
    int colorIndex = 3;
    // The list runs from the lowest minimum up, so it is walked backwards to keep the falling
    // order.
    for (auto k = kept.rbegin(); k != kept.rend(); ++k)
        add(k->Position, colorIndex++);
    // With a single block (or all end voltages equal) the two ends are one.
    if (lowestEnd != highestEnd)
        add(lowestEnd, 0);
    if (settings.GetList().Count() == 0)
        return;
    // The limit line is that of the block with the lowest end voltage. Without a series for it the
    // chart keeps the missing limit from StartLineChart.
    if (const TSensorMBData *lowestSeries = seriesAt(lowestEnd))
        settings.SetLowLimit(LowLimitOf(*lowestSeries));
    const std::optional<TChartRange> range =
        FixedVoltageAxes() ? std::optional(SelectMonoblockVoltageChartRange(static_cast<int>(FInfo.BatteryVoltage))) : std::nullopt;
    SetVoltageAxis(settings, range, 0.25);
    QCustomPlot &chart = NewChart();
    FinishLineChart(chart, "Voltage (V)");
    // The lead-acid legend stands right of the plot; the lithium one stays
    // below it, where the line-graph theme puts it.
    if (!FLithium) {
        positionLegend(&chart);
        // Undoes the rows of six from FinishLineChart: without a wrap and with rows filled first,
        // the entries stand in a single column.
        chart.legend->setWrap(0);
        chart.legend->setFillOrder(QCPLayoutGrid::foRowsFirst, true);
        // Room for the half of the last time label that stands beyond the
        // plot, which the legend would cover.
        QMargins margins = chart.axisRect()->minimumMargins();
        // Raises the margin to 24 at least but keeps a larger one.
        margins.setRight(std::max(margins.right(), 24));
        chart.axisRect()->setMinimumMargins(margins);
    }
    if (range)
        chart.yAxis->setRange(range->min, range->max);
    part.VoltageChart = &chart;
}

void TFalwickLayout::DrawMonoblockPostTempChart(TStringPart &part, const TStringDischargeSummary &summary,
                                                const TMonoblockPerformances &stringBlocks)
{
    // An invalid average means that the string has no usable end temperatures, so the chart stays
    // null and is left out.
    if (!IsMeasValid(summary.GetAvgMBEndTemp()) || stringBlocks.Count() == 0)
        return;
    TBarChartHelperSettings &settings = FBarChartHelper->Settings();
    FBarChartSettingsPostT->AssignTo(settings);
    settings.SetTitle((part.Name + " " + FWords.Monoblock + " End Post Temperature").toStdString());
    settings.SetAutoScale(FInfo.AutoScale);
    settings.SetLeftAxisMin(0);
    // The fixed ends run from 0 to 50 degrees Celsius in the report's unit. They are set again
    // after drawing unless the chart scales itself.
    settings.SetLeftAxisMax(ToReportUnit(50));
    settings.SetLeftAxisIncrement(0.1);
    QCustomPlot &chart = NewChart();
    FBarChartHelper->Execute(&chart, stringBlocks, "default");
    reports::TakeOutHiddenLegend(chart);
    chart.xAxis->setLabel(FWords.Monoblock);
    chart.yAxis->setLabel("Temperature (" + TemperatureUnit() + ")");
    if (!FInfo.AutoScale)
        chart.yAxis->setRange(0, ToReportUnit(50));
    LetTicksThinOut(*chart.yAxis);
    part.PostTempChart = &chart;
}

// Depends on the layout and the temperature unit alone, so that the call that fills the texts and
// the call that sets the widths get the same columns. Both layouts have twelve: the lithium one
// shows the module where the other shows the ohmic value.
std::vector<TFalwickLayout::TBlockColumn> TFalwickLayout::BlockColumns() const
{
    const QString volts = "(V)";
    const QString degrees = "(" + TemperatureUnit() + ")";
    std::vector<TBlockColumn> columns{{FWords.MB, "", nullptr, "", 44, 0, "Monoblock", ""}};
    if (FLithium) {
        columns.push_back({"Module", "", nullptr, "", 50, 0, "Module", ""});
        columns.push_back({"Temp", "", nullptr, degrees, 56, 1, "PreTemp", "AvgMBPreTemp"});
        columns.push_back({"Float", "", nullptr, volts, 56, 1, "PreVoltage", "AvgMBPreVoltage"});
    } else {
        columns.push_back({"Ohmic", "", nullptr, "(uOhm)", 65, 1, "PreImpedance", "AvgMBPreImpedance"});
        columns.push_back({"Temp", "", nullptr, degrees, 56, 1, "PreTemp", "AvgMBPreTemp"});
        columns.push_back({"Float", "", nullptr, volts, 56, 1, "PreVoltage", "AvgMBPreVoltage"});
    }
    // The first five columns show under their caption the time at which the voltage was taken,
    // read from the string's summary.
    const std::vector<TBlockColumn> discharge{
        {"Start", "", "StartTime", volts, 62, 2, "StartVoltage", "AvgMBStartVoltage"},
        {"25%", "", "Time25", volts, 62, 2, "VoltageAt25", "AvgMBVoltageAt25"},
        {"50%", "", "Time50", volts, 62, 2, "VoltageAt50", "AvgMBVoltageAt50"},
        {"75%", "", "Time75", volts, 62, 2, "VoltageAt75", "AvgMBVoltageAt75"},
        {"End", "", "EndTime", volts, 62, 2, "EndVoltage", "AvgMBEndVoltage"},
        {"Min", "Voltage", nullptr, volts, 62, 2, "MinVoltage", "AvgMBMinVoltage"},
        {"End", "Temp", nullptr, degrees, 56, 2, "EndPostTemp", "AvgMBEndTemp"},
        {"Alarm", "", nullptr, "", 44, 2, "", ""},
    };
    columns.insert(columns.end(), discharge.begin(), discharge.end());
    return columns;
}

// Prepares headings, rows and footer as texts, each with one entry for every column. AddBlockTable
// relies on that when it reads them by index.
void TFalwickLayout::MakeBlockTable(TStringPart &part, const TStringDischargeSummary &summary,
                                    const TMonoblockPerformances &blocks)
{
    part.TableHeading = part.Name + " - " + FWords.Monoblock + " Details";
    const std::vector<TBlockColumn> columns = BlockColumns();
    // A column with a unit gets a second line even if it is empty, which keeps the units level on
    // the third line: "Ohmic", "", "(uOhm)". A column with neither unit, time nor second caption,
    // such as the alarm, has a single line.
    for (const TBlockColumn &column : columns) {
        QStringList caption{column.Caption};
        if (column.TimeField)
            caption << Q(summary.GetFieldAsString(column.TimeField));
        else if (!column.Unit.isEmpty() || !column.Second.isEmpty())
            caption << column.Second;
        if (!column.Unit.isEmpty())
            caption << column.Unit;
        part.Captions.push_back(caption);
    }
    // Runs by index because the position in the full list is kept with the row, for its colour.
    for (int i = 0; i < blocks.Count(); ++i) {
        const TMonoblockPerformance &block = *blocks.GetItem(i);
        if (block.GetStringNumber() != summary.GetStringNumber())
            continue;
        TStringPart::TRow row{{}, block.GetAlarm(), i};
        for (const TBlockColumn &column : columns) {
            // The module is worked out from the block number, as it is not read from a field of
            // the block result. The alarm column has no field either; its cell stays empty and the
            // marker comes from the row's flag.
            if (column.Field == "Module")
                row.Cells.push_back(QString::number(LithiumModuleOf(block.GetMonoblock())));
            else
                row.Cells.push_back(column.Field.empty() ? QString() : Q(block.GetFieldAsString(column.Field)));
        }
        part.Rows.push_back(std::move(row));
    }
    // Remembered before the placeholder row is added, because the footer leaves its averages blank
    // when the string has no blocks.
    const bool empty = part.Rows.empty();
    if (empty)
        part.Rows.push_back({std::vector<QString>(columns.size()), false, -1});
    for (const TBlockColumn &column : columns) {
        // Comparing addresses finds the first column, which carries the footer's label instead of
        // a value.
        if (&column == &columns.front())
            part.Footer.push_back("Avg.");
        else
            part.Footer.push_back(empty || column.FooterField.empty() ? QString()
                                                                      : Q(summary.GetFieldAsString(column.FooterField)));
    }
}

// ---- the document ----

TReportDocument &TFalwickLayout::ppFalwick()
{
    // The returned reference stays valid until SetData, a logo or the note drops the document.
    if (FDocument)
        return *FDocument;
    // Built aside and stored at the end, so that an exception on the way does not leave a
    // half-built document to be returned next time.
    auto document = std::make_unique<TReportDocument>();
    document->Setup.Paper = TPaperSize::Letter;
    document->Setup.Orientation = FLithium ? QPageLayout::Landscape : QPageLayout::Portrait;
    document->Setup.MarginsMm = QMarginsF(15.081, 12.7, 15.081, 12.7);
    document->Setup.Title = Title;
    document->Setup.Creator = "Velto";
    // Taken once paper, orientation and margins are set, because it depends on all three.
    const double width = PrintableSizeOf(document->Setup).width();
    BuildFooter(*document, width);
    BuildTitle(*document, width);
    BuildBody(*document, width);
    FDocument = std::move(document);
    return *FDocument;
}

// The product logo, the report's name, the rights notice and version on the
// left; when it was printed and the page on the right.
void TFalwickLayout::BuildFooter(TReportDocument &document, double width) const
{
    // The time is that of building the document; a document returned again keeps it.
    const TDateTimeParts now = DecodeDateTime(Now());
    const QString printed = FLocale.Locale.toString(QDate(now.Year, now.Month, now.Day), FLocale.ShortDate) + ' ' +
                            FLocale.Locale.toString(QTime(now.Hour, now.Minute, now.Second), FLocale.ShortTime);
    SetReportFooter(document, width, Title, FLogo, printed);
}

void TFalwickLayout::BuildTitle(TReportDocument &document, double width) const
{
    TBlockList &title = document.Title;
    TFreeBlock &head = title.AddFreeBand(FCompanyLogo.isNull() ? 36 : 64);
    // Leaves 170 on the right: 160 for the company logo and a gap of 10.
    head.AddItem({.Rect = {0, 4, width - 170, 30}, .Text = Title, .Font = {18, true}});
    if (!FCompanyLogo.isNull())
        head.AddItem({.Kind = TFreeItemKind::Image,
                      .Rect = FitImage(FCompanyLogo, {width - 160, 0, 160, 60}, true),
                      .Image = FCompanyLogo});
    title.AddSpacer(6);
    title.AddText("Report Details", {12, true});
    QStringList strings;
    for (const int number : FInfo.Strings)
        strings << QString::number(number);
    QString logged = Q(FormatDuration(FInfo.LongestRawDischargeDuration));
    if (FInfo.AllRawDischargeDurationsNotTheSame)
        logged += "  (Warning: The logged duration is not the same for all strings)";
    const QString discharge = Q(ReportFormatDate(FInfo.DischargeTimestamp, FLocale)) + " " +
                              Q(ReportFormatDateTime(FInfo.DischargeTimestamp));
    TCaptionValueBlock &details = title.AddCaptionValues();
    details.CaptionWidth = 150;
    details.Add("System:", Q(FInfo.SiteName));
    details.Add("Strings:", strings.isEmpty() ? QStringLiteral("None") : strings.join(", "));
    details.Add("Discharge Start:", discharge);
    details.Add("Logged Duration:", logged);
    details.Add("Reporting Duration:", FInfo.UseReportingDuration ? Q(FormatDuration(FInfo.ReportingDuration))
                                                                  : Q(FInfo.ReportingDurationText));
    // The memo is added in either case and hidden when there are no errors.
    TTextBlock &errors = title.AddMemo(FErrors, {10, true});
    errors.Color = ErrorColor;
    errors.Visible = !FErrors.isEmpty();
    title.AddSpacer(10);
}

void TFalwickLayout::BuildBody(TReportDocument &document, double width) const
{
    TBlockList &body = document.Body;
    const QString unit = TemperatureUnit();

    body.AddText("Status", {12, true});
    body.AddSpacer(4);
    TTableBlock &status = body.AddTable();
    StyleTable(status);
    status.Font = {9};
    status.AddColumn({"Str #"}, 40, Qt::AlignCenter);
    status.AddColumn({"Name"}, 160);
    status.AddColumn({"Status"}, 50, Qt::AlignCenter);
    status.AddColumn({FWords.Monoblock, "Below Limit"}, 100, Qt::AlignRight);
    // Takes what the other four columns leave, 40 + 160 + 50 + 100 = 350. The text wraps here, in
    // a row height that StatusRowHeight worked out beforehand.
    status.AddColumn({FWords.Monoblocks, "Below Limit"}, width - 350).WordWrap = true;
    status.RowCount = static_cast<int>(FStatusRows.size());
    // The callbacks read the rows through this layout whenever the table is drawn, while the row
    // count is fixed now. The rows must therefore not change as long as the document exists.
    status.RowHeightOf = [this](int row) { return FStatusRows[static_cast<std::size_t>(row)].Height; };
    status.CellOf = [this](int row, int column) -> TCell {
        const TStatusRow &line = FStatusRows[static_cast<std::size_t>(row)];
        switch (column) {
        case 0: return {line.Number};
        case 1: return {line.Name};
        case 2: return {.Icon = StatusIcon(line.HasAlarms)};
        case 3: return {line.BelowLimit};
        default: return {line.BlocksBelowLimit};
        }
    };
    body.AddSpacer(16);

    body.AddText("String Summary", {12, true});
    body.AddSpacer(4);
    // Filled as a local table first, because the caption band above it needs its column widths.
    TTableBlock summary;
    StyleTable(summary);
    summary.AddColumn({"Str #"}, 36, Qt::AlignCenter);
    for (const char *caption : {"Start", "*Min", "*End"})
        summary.AddColumn({caption}, 54, Qt::AlignRight);
    summary.AddColumn({"Current", "(A)"}, 54, Qt::AlignRight);
    summary.AddColumn({"Power", "(kW)"}, 50, Qt::AlignRight);
    summary.AddColumn({"Ah"}, 50, Qt::AlignRight);
    if (!FLithium) {
        summary.AddColumn({"Start"}, 50, Qt::AlignRight);
        summary.AddColumn({"End"}, 50, Qt::AlignRight);
    }
    summary.AddColumn({"*End Volt."}, 58, Qt::AlignRight);
    summary.AddColumn({"*Min Volt."}, 58, Qt::AlignRight);
    summary.AddColumn({FLithium ? QStringLiteral("End T.") : "End T. " + unit}, 54, Qt::AlignRight);
    summary.AddColumn({FWords.MB, "End V", "Variation"}, 58, Qt::AlignRight);
    std::vector<TColumnGroup> groups{{1, 3, "Voltage (V)"}};
    if (!FLithium)
        groups.push_back({7, 2, "Ambient Temp. (" + unit + ")"});
    // The two ambient columns at 7 and 8 are missing for lithium, so the averages start at 7 there
    // and at 9 otherwise.
    groups.push_back({FLithium ? 7 : 9, 3, "Avg. " + FWords.MB});
    AddColumnGroups(body, summary, groups);
    TTableBlock &summaryTable = body.AddTable();
    summaryTable = std::move(summary);
    summaryTable.RowCount = static_cast<int>(FSummaryRows.size());
    summaryTable.CellOf = [this](int row, int column) -> TCell {
        return {FSummaryRows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]};
    };
    body.AddSpacer(4);
    body.AddText("*When the Minimum Voltage and End Voltage are not equal please review the report\u2019s end of "
                 "discharge time",
                 {8, false, true});
    body.AddPageBreak();

    const double bodyHeight = PrintableSizeOf(document.Setup).height() - ReportFooterHeight;
    // Three charts with their gaps fill one page. A body height of 700 gives (700 - 24) / 3, cut
    // to 225, and 3 * 225 + 24 = 699 still fits; rounding up would push the last chart to the next
    // page.
    const double stringChartHeight = std::floor((bodyHeight - 3 * ChartGap) / 3);
    for (QCustomPlot *chart : {FStringVoltageChart, FStringCurrentChart, FStringTemperatureChart}) {
        if (!chart)
            continue;
        body.AddChart(*chart, {width, stringChartHeight});
        body.AddSpacer(ChartGap);
    }
    body.AddPageBreak();

    // Each part is passed by reference to the element in the member list, since the block table's
    // callbacks go on using it after this method ends.
    for (const TStringPart &part : FStringParts)
        AddStringPart(body, part, width);

    body.AddText("Configuration Details:", {12, true});
    body.AddSpacer(4);
    TCaptionValueBlock &configuration = body.AddCaptionValues();
    configuration.CaptionWidth = 200;
    configuration.Rows = FConfigurationRows;

    TRegion &notes = body.AddRegion();
    notes.Visible = !FUserNote.isEmpty();
    notes.AddSpacer(16);
    notes.AddText("Notes:", {12, true});
    notes.AddMemo(FUserNote);

    // Comes last because the tag rule works on what is already in the body, including the block
    // tables of every string.
    if (!FLithium && !FInfo.PreDischargeDataAvailable)
        ApplyTagRule(body, 1, 2, PreDischargeColumnsWidth);
}

void TFalwickLayout::AddStringPart(TBlockList &body, const TStringPart &part, double width) const
{
    body.AddText(part.Name + " Details", {12, true});
    body.AddSpacer(2);
    TCaptionValueBlock &details = body.AddCaptionValues();
    details.CaptionWidth = 230;
    details.CaptionFont = {9, true};
    details.ValueFont = {9};
    for (const auto &[caption, value] : part.Details)
        details.Add(caption, value);
    body.AddText(part.EndMinWarning, {8, false, true});
    body.AddSpacer(ChartGap);

    // Sized so that the details and the first bar chart share a page, and in
    // landscape the block voltages and post temperatures the next one.
    const double minEndHeight = FLithium ? 200 : 220;
    const double lineHeight = FLithium ? 270 : 260;
    const double postTempHeight = FLithium ? 270 : 220;
    AddBarChart(body, part.MinEndChart, LowLimitText, width, minEndHeight);
    // Tested here because a line chart goes straight into the body; AddBarChart makes the same
    // test for the bar charts.
    if (part.VoltageChart) {
        body.AddChart(*part.VoltageChart, {width, lineHeight});
        body.AddSpacer(ChartGap);
    }
    AddBarChart(body, part.PostTempChart, HighLimitText, width, postTempHeight);

    if (FLithium) {
        // The lithium table starts on a page of its own, while the lead-acid one follows its
        // charts.
        body.AddPageBreak();
        TRegion &table = body.AddRegion();
        AddBlockTable(table, part);
    } else {
        body.AddSpacer(12);
        AddBlockTable(body, part);
    }
    body.AddPageBreak();
}

// A bar chart with its limit legend (a short black line and the limit's
// name) at its top right; nothing without the chart.
void TFalwickLayout::AddBarChart(TBlockList &body, QCustomPlot *chart, const char *limitText, double width,
                                 double height) const
{
    if (!chart)
        return;
    // Chart, line and name share one band, so that the limit legend lies over the chart instead of
    // taking space beside it.
    TFreeBlock &band = body.AddFreeBand(height);
    band.AddItem({.Kind = TFreeItemKind::Chart, .Rect = {0, 0, width, height}, .Chart = chart});
    // The line ends at width - 78, 6 short of the name, and its height of 12 is the middle of the
    // name's box from 4 to 20.
    band.AddItem({.Kind = TFreeItemKind::Line, .Rect = {width - 100, 12, 22, 0}, .Color = Qt::black});
    band.AddItem({.Rect = {width - 72, 4, 72, 16}, .Name = limitText, .Text = limitText, .Font = {8}});
    body.AddSpacer(ChartGap);
}

// The part must be one that lives as long as the document, since the callbacks below keep a
// reference to it.
void TFalwickLayout::AddBlockTable(TBlockList &list, const TStringPart &part) const
{
    list.AddText(part.TableHeading, {11, true});
    list.AddSpacer(2);
    TTableBlock table;
    StyleTable(table);
    const std::vector<TBlockColumn> columns = BlockColumns();
    for (std::size_t c = 0; c < columns.size(); ++c)
        table.AddColumn(part.Captions[c], columns[c].Width, c == 0 ? Qt::AlignCenter : Qt::AlignRight,
                        columns[c].Tag);
    // The caption covers the ohmic value, temperature and float voltage from column 1 on, or for
    // lithium the last two from column 2 on, past the module.
    AddColumnGroups(list, table, {{1 + (FLithium ? 1 : 0), FLithium ? 2 : 3, "Pre Discharge", 1}});
    TTableBlock &added = list.AddTable();
    added = std::move(table);
    added.RowCount = static_cast<int>(part.Rows.size());
    const std::size_t alarmColumn = columns.size() - 1;
    added.CellOf = [&part, alarmColumn](int row, int column) -> TCell {
        const TStringPart::TRow &line = part.Rows[static_cast<std::size_t>(row)];
        // The last column shows a marker instead of text, so its stored cell is not read.
        if (static_cast<std::size_t>(column) == alarmColumn)
            return {.Marker = line.Alarm};
        return {line.Cells[static_cast<std::size_t>(column)]};
    };
    added.RowBackgroundOf = [this, &part](int row) {
        // Coloured by the stored position and not by the row number, which is how the lithium rows
        // change colour every eight positions.
        return TRowBackground{BlockRowColor(part.Rows[static_cast<std::size_t>(row)].Position)};
    };
    added.RowHeightOf = [](int) { return 16.0; };
    for (const QString &text : part.Footer)
        added.Footer.push_back({text});
}

} // namespace reports
