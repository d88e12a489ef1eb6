/*
 * Lays out the ohmic value report as a paginated document with charts. The data module's setters
 * copy the input into a TOrrindaleLayoutState and drop any finished document; Report has Build
 * make a new one when none is held and keeps it until a setter drops it. Build writes the title
 * part with alarms and string summaries, then a section for each chosen string, then the closing
 * notes. Tables get callbacks that read the state's lists, and charts are passed on by address, so
 * lists, sections and charts must stay unchanged for as long as the document made from them is in
 * use.
 */
#include "reports/orrindale/uOrrindaleDataModule.h"

#include "model/measurements/uMBImpedance.h"
#include "model/measurements/uMBImpedanceDelta.h"
#include "model/measurements/uStringTemperature.h"
#include "model/topology/uBatteryType.h"
#include "model/topology/uStringDetail.h"
#include "reports/orrindale/uOrrindaleRecords.h"
#include "reports/uChartHelper.h"
#include "reports/uChartUtils.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportPictures.h"
#include "reports/uReportTheme.h"
#include "model/rules/uItemUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

using namespace model;

namespace reports {

namespace {

// Heights here share their unit with the printable width that Build measures and passes down; both
// go into the same item rectangles.
constexpr double RowHeight = 17;
constexpr double SummaryRowHeight = 22;
constexpr double ChartHeight = 230;
const QColor BandColors[2] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xEE, 0xF3, 0xFA)};
const QColor HeadingColor(0xD5, 0xE0, 0xEE);
const QColor SummaryBackground(0xF2, 0xF5, 0xF9);

// fromStdString reads the bytes as UTF-8, so texts from the model have to be in that encoding to
// come out right.
QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

// A code or "no reading" gives its text, a reading its digits.
QString OhmicText(double value)
{
    return Q(FloatToString(0, value));
}

// Codes for a missing or failed reading are numbers too. They are told apart first, so that
// VoltageToString is given readings only and a code shows as its text instead of as a voltage.
QString VoltageText(double value)
{
    return Q(IsMeasValid(value) ? VoltageToString(value) : ErrorCodeToString(value));
}

QString PercentText(double value)
{
    return Q(FloatToString(1, value));
}

// Monoblocks count from 1: a string without a valid minimum or maximum names
// monoblock 0, which is none.
QString MonoblockText(int number)
{
    return number > 0 ? QString::number(number) : QStringLiteral("-");
}

// After the columns are added: heads and cells too long for their column
// wrap onto more lines inside it rather than be cut at its edges.
void StyleTable(TTableBlock &table)
{
    for (TColumn &column : table.Columns)
        column.WordWrap = true;
    table.HeadingBackground = HeadingColor;
    table.GridColor = QColor(0xB0, 0xB8, 0xC4);
    // Rows count from 0, so row 0 is white, row 1 tinted, row 2 white again; the remainder keeps
    // the index inside the two colours.
    table.RowBackgroundOf = [](int row) { return TRowBackground{BandColors[row % 2]}; };
    table.RowHeightOf = [](int) { return RowHeight; };
}

// The average of the valid values of a field over the list's records.
double Average(const TItems &items, std::string_view field)
{
    // The last index is Count() - 1, 23 for a list of 24. For an empty list it would be -1, so
    // that case answers "no value" before the call, and the cell prints the text for it.
    return items.Count() == 0 ? NoMeasurementValue : AverageOfItems(items, field, 0, items.Count() - 1);
}

} // namespace

// What the module was given, and the charts and per-string lists a layout
// made of it. On the module's thread.
struct TOrrindaleLayoutState {
    explicit TOrrindaleLayoutState(const TReportLocale &locale) : Locale(locale) {}

    // The records of one selected string, in list order, that its tables
    // and charts read.
    struct TStringSection {
        int Number = 0;
        // These are filtered copies and not pointers into the full lists, because the chart
        // helper, the averages and the row counts each work on a whole list.
        TMBImpedances Impedances;
        TMBImpedanceDeltas Deltas;
    };

    // Fixed for the life of the state: dates are formatted with it during the layout and again
    // whenever a table callback makes a date cell.
    const TReportLocale Locale;

    // The chosen string numbers; their order is the order of the sections in the body.
    std::vector<int> Strings;
    // This list and those after it are read by index from table callbacks, with the row count
    // taken at layout time. Shrinking one under an existing document would leave rows without a
    // record, which is why the setters drop the document first.
    TMBAlarms Alarms;
    TMBAlarmDeltas AlarmDeltas;
    TMBImpedances Impedances;
    TMBImpedanceDeltas Deltas;
    TStringSummaryDeltas SummaryDeltas;
    TStringSummaries Summaries;
    TStringTemperatures Temperatures;
    std::unique_ptr<TBatteryType> Battery;
    QString StringsText;
    // Captions and values as finished text, made when the details are set, so the details object
    // is not needed during the layout.
    std::vector<TCaptionValueBlock::TRow> ConfigurationRows;
    QImage Logo;
    QImage CompanyLogo;
    QString UserNote;
    int ChargingRegime = 0;
    // Besides the period, limits and temperature type this holds ShowMinMax and ShowOutside, which
    // hide whole regions of the report.
    TOrrindaleParameters Params;
    // Numbers of strings over the period and the total limit. They are handed in with the
    // parameters and only printed here, not worked out again.
    int PeriodAlarmCount = 0;
    int TotalAlarmCount = 0;
    TStringDetails StringDetails;

    // Made by Build; the document drawn from them goes first.
    std::vector<std::unique_ptr<QCustomPlot>> Charts;
    // Held by pointer so that a section keeps its address while the vector grows; the table
    // callbacks of earlier strings hold references to theirs.
    std::vector<std::unique_ptr<TStringSection>> Sections;
    // One helper for each kind of chart, the last four reused from string to string. Settings stay
    // in a helper between charts, so each setup writes its fields, limits and title again.
    TBarChartHelper StringChangeHelper;
    TBarChartHelper FAbsoluteMBImpHelper;
    TBarChartHelper FAbsoluteMBVoltHelper;
    TBarChartHelper FDeltaTotalHelper;
    TBarChartHelper FDeltaPeriodHelper;

    std::string StringName(int number) const;
    QString Date(TDateTime value) const;
    // Any temperature type but 0 means Fahrenheit; cells and column heads both ask here, so value
    // and unit cannot disagree.
    bool Fahrenheit() const { return Params.TemperatureType != 0; }
    QString TemperatureUnit() const { return "(" + Q(TemperatureSymbol(Fahrenheit())) + ")"; }

    std::unique_ptr<TReportDocument> Build();

private:
    QCustomPlot &NewChart();
    QCustomPlot *DrawChart(TBarChartHelper &helper, const TItems &records,
                           const std::function<void(TBarChartHelperSettings &)> &setup);
    void BuildTitle(TReportDocument &document, double width) const;
    void BuildSummaryRows(TBlockList &title, double width) const;
    void BuildAlarms(TBlockList &title) const;
    void BuildStringSummaries(TBlockList &title, double width);
    void BuildString(TBlockList &body, int number, double width);
    void BuildAbsoluteTable(TBlockList &region, const TStringSection &section) const;
    void BuildDeltaTable(TBlockList &region, const TStringSection &section) const;
    void BuildEnd(TBlockList &body) const;
};

std::string TOrrindaleLayoutState::StringName(int number) const
{
    // The number is matched against the records and is not used as an index. The first match wins,
    // and a string without a record still gets a label: 3 becomes "String 3".
    for (const TStringDetail *detail : StringDetails.Records())
        if (detail->GetStringNumber() == number)
            return detail->GetStringName();
    return "String " + std::to_string(number);
}

QString TOrrindaleLayoutState::Date(TDateTime value) const
{
    // A value of 0 or below is no date and shows as "-", as it does in the CSV file.
    return value.Value > 0 ? Q(ReportFormatDate(value, Locale)) : QStringLiteral("-");
}

QCustomPlot &TOrrindaleLayoutState::NewChart()
{
    // The state owns the chart, while the document and the callers of Charts see only its address.
    // The vector may move its pointers as it grows, but the chart itself stays in place, so the
    // reference holds until the next Build.
    Charts.push_back(std::make_unique<QCustomPlot>());
    QCustomPlot &chart = *Charts.back();
    chart.setBackground(Qt::white);
    return chart;
}

// The five charts' common settings, the theme's look, the records drawn and
// a title that is not bold. A chart without records stays empty: the helper
// would otherwise take the bars off the chart it drew last.
QCustomPlot *TOrrindaleLayoutState::DrawChart(TBarChartHelper &helper, const TItems &records,
                                              const std::function<void(TBarChartHelperSettings &)> &setup)
{
    QCustomPlot &chart = NewChart();
    // This is the helper's own settings object and not a copy: what is written here and by setup
    // is what Execute works from.
    TBarChartHelperSettings &settings = helper.Settings();
    settings.SetView3D(false);
    settings.SetLimitLineColor(Qt::black);
    settings.SetLimitLineWidth(2);
    settings.SetAutoScale(true);
    settings.SetLegendVisible(false);
    // Runs after the common settings, so a chart can override any of them.
    setup(settings);
    FormatLineGraph(&chart);
    if (records.Count() > 0)
        helper.Execute(&chart, records, "default");
    // Text and visibility of the title are set here from the settings, whether or not Execute ran,
    // so a chart without records still carries its title.
    QCPTextElement *title = ChartTitle(&chart);
    QFont font = title->font();
    font.setBold(false);
    title->setFont(font);
    title->setText(QString::fromStdString(settings.GetTitle()));
    title->setVisible(settings.GetTitleVisible());
    return &chart;
}

// Makes charts, sections and document anew from the state. The steps append to the same document,
// so their order here is the order on the pages.
std::unique_ptr<TReportDocument> TOrrindaleLayoutState::Build()
{
    // Report calls this only when no document is held, so nothing laid out still refers to the old
    // charts and sections when they are destroyed. Pointers handed out earlier by Charts are dead
    // from here on.
    Charts.clear();
    Sections.clear();
    auto document = std::make_unique<TReportDocument>();
    document->Setup.Paper = TPaperSize::A4;
    document->Setup.Orientation = QPageLayout::Portrait;
    document->Setup.MarginsMm = QMarginsF(15, 10, 15, 12);
    document->Setup.Title = TOrrindaleDataModule::Title;
    document->Setup.Creator = "Velto";
    // Measured after paper, orientation and margins are set, since the printable width follows
    // from them. Bands and charts are laid out against this one value.
    const double width = PrintableSizeOf(document->Setup).width();

    // The footer's date is fixed when the layout is made: a document kept until the next day still
    // shows the day it was built.
    SetReportFooter(*document, width, TOrrindaleDataModule::Title, Logo, Q(ReportTodaysDate(Locale)));
    BuildTitle(*document, width);
    TBlockList &title = document->Title;
    BuildSummaryRows(title, width);
    BuildAlarms(title);
    BuildStringSummaries(title, width);
    // Starts the first string on a fresh page. Later strings get theirs from the break that closes
    // the section before them.
    title.AddPageBreak();
    for (const int number : Strings)
        BuildString(document->Body, number, width);
    BuildEnd(document->Body);
    return document;
}

void TOrrindaleLayoutState::BuildTitle(TReportDocument &document, double width) const
{
    TBlockList &title = document.Title;
    AddReportTitleBand(title, width, TOrrindaleDataModule::Title, CompanyLogo);
    title.AddSpacer(6);
    title.AddText("Report Details", {12, true});
    TCaptionValueBlock &details = title.AddCaptionValues();
    details.CaptionWidth = 110;
    details.Add("System:", Q(Params.Sitename));
    details.Add("Period:", Date(Params.StartTime) + " to " + Date(Params.EndTime));
    QStringList selected;
    for (const int number : Strings)
        selected << QString::number(number);
    // With strings 1, 2 and 5 chosen at a site of 8 this reads "1,2,5 of 8".
    details.Add("Strings:", QStringLiteral("%1 of %2").arg(selected.join(',')).arg(Params.TotalStrings));
    title.AddSpacer(10);
}

// The four rows (three without the absolute values: the ohmic alarm row
// goes and the others move up into its place), each with its count and its
// OK or alarm picture.
void TOrrindaleLayoutState::BuildSummaryRows(TBlockList &title, double width) const
{
    // One line of the summary box. Name is the prefix of its item names, so "OhmicAlarms" gives
    // "OhmicAlarmsLabel", "OhmicAlarmsCount" and either "OhmicAlarmsOK" or "OhmicAlarmsAlarm". Of
    // is the number the count is set against: monoblocks for the first two rows, strings for the
    // last two.
    struct TRow {
        QString Name;
        QString Caption;
        int Count;
        int Of;
        bool Shown;
    };
    const int blocks = Impedances.Count();
    const int strings = static_cast<int>(Strings.size());
    const TRow rows[] = {
        {"OhmicAlarms", "Monoblock Ohmic value alarms:", Alarms.Count(), blocks, Params.ShowMinMax},
        {"ChangeAlarms", "Monoblock Ohmic value change alarms:", AlarmDeltas.Count(), blocks, true},
        {"PeriodChange", "String monoblock average period change:", PeriodAlarmCount, strings, true},
        {"TotalChange", "String monoblock average total period change:", TotalAlarmCount, strings, true},
    };
    // Has to agree with the Shown flags above, because the band gets its height before the rows
    // are placed: 4 * 22 + 8 = 96 with all rows, 3 * 22 + 8 = 74 without the first.
    const int shown = Params.ShowMinMax ? 4 : 3;
    TRegion &region = title.AddRegion();
    region.KeepTogether = true;
    TFreeBlock &band = region.AddFreeBand(shown * SummaryRowHeight + 8);
    band.AddItem({.Kind = TFreeItemKind::RoundRect,
                  .Rect = {0, 0, width, shown * SummaryRowHeight + 8},
                  .Name = "Background",
                  .Color = HeadingColor,
                  .Fill = SummaryBackground});
    // Counts shown rows only. With all four shown their tops are 4, 26, 48 and 70. With the first
    // hidden, place stays 0 after it, so the second row takes the top at 4 and the box has no gap.
    int place = 0;
    for (const TRow &row : rows) {
        const double top = 4 + place * SummaryRowHeight;
        // One case over a limit is enough to turn the row's picture from OK to alarm.
        const bool alarm = row.Count > 0;
        band.AddItem({.Rect = {8, top + 3, 330, 16}, .Name = row.Name + "Label", .Visible = row.Shown,
                      .Text = row.Caption, .Font = {10, true}});
        band.AddItem({.Rect = {345, top + 3, 200, 16}, .Name = row.Name + "Count", .Visible = row.Shown,
                      .Text = QStringLiteral("%1 out of %2").arg(row.Count).arg(row.Of)});
        band.AddItem({.Kind = TFreeItemKind::Image, .Rect = {width - 30, top + 2, 18, 18},
                      .Name = row.Name + (alarm ? "Alarm" : "OK"), .Visible = row.Shown,
                      .Image = StatusIcon(alarm)});
        if (row.Shown)
            ++place;
    }
    region.AddSpacer(12);
}

void TOrrindaleLayoutState::BuildAlarms(TBlockList &title) const
{
    TRegion &alarms = title.AddRegion();
    // The outer region goes only when both tables are off; each inner region then has its own
    // switch. Hidden tables are built all the same, so the switches change what is visible and not
    // which blocks exist.
    alarms.Visible = Params.ShowMinMax || Params.ShowOutside;

    TRegion &absolute = alarms.AddRegion();
    absolute.Visible = Params.ShowMinMax;
    absolute.AddText("Monoblocks Outside Limits (Ohmic Value):", {11, true});
    absolute.AddSpacer(4);
    TTableBlock &table = absolute.AddTable();
    table.AddColumn({"String"}, 160);
    table.AddColumn({"MB#"}, 50, Qt::AlignRight);
    table.AddColumn({"Ohmic Value", "(uOhm)"}, 90, Qt::AlignRight);
    // A head is a list of lines. The two empty lines of the next column bring its "High" down to
    // the level of "Low", so that "Limits (uOhm)" reads as the head of both columns.
    table.AddColumn({"Limits", "(uOhm)", "Low"}, 80, Qt::AlignRight);
    table.AddColumn({"", "", "High"}, 80, Qt::AlignRight);
    StyleTable(table);
    table.RowCount = Alarms.Count();
    // The case numbers follow the order of the AddColumn calls above, so a column added or moved
    // there needs the same change here. The record is fetched from the state's list when the cell
    // is asked for, and the last column falls to default. The other tables work the same way.
    table.CellOf = [this](int row, int column) -> TCell {
        const TMBAlarm &alarm = *Alarms.GetItem(row);
        switch (column) {
        case 0: return {Q(StringName(alarm.GetStringNum()))};
        case 1: return {QString::number(alarm.GetMBNum())};
        case 2: return {OhmicText(alarm.GetImpedance())};
        case 3: return {OhmicText(alarm.GetLowLimitImpedance())};
        default: return {OhmicText(alarm.GetHighLimitImpedance())};
        }
    };
    absolute.AddSpacer(12);

    TRegion &change = alarms.AddRegion();
    change.Visible = Params.ShowOutside;
    change.AddText("Monoblock Change Greater Than Limits (Ohmic Value ):", {11, true});
    change.AddSpacer(4);
    TTableBlock &changes = change.AddTable();
    changes.AddColumn({"String"}, 160);
    changes.AddColumn({"MB#"}, 50, Qt::AlignRight);
    changes.AddColumn({"Change Across Period", "(%)"}, 120, Qt::AlignRight);
    changes.AddColumn({"Limit", "(%)"}, 60, Qt::AlignRight);
    changes.AddColumn({"Total Change", "(%)"}, 100, Qt::AlignRight);
    changes.AddColumn({"Limit", "(%)"}, 60, Qt::AlignRight);
    StyleTable(changes);
    changes.RowCount = AlarmDeltas.Count();
    changes.CellOf = [this](int row, int column) -> TCell {
        const TMBAlarmDelta &alarm = *AlarmDeltas.GetItem(row);
        switch (column) {
        case 0: return {Q(StringName(alarm.GetStringNum()))};
        case 1: return {QString::number(alarm.GetMBNum())};
        case 2: return {PercentText(alarm.GetPeriodChange())};
        case 3: return {PercentText(alarm.GetPeriodLimit())};
        case 4: return {PercentText(alarm.GetTotalChange())};
        default: return {PercentText(alarm.GetTotalLimit())};
        }
    };
    change.AddSpacer(12);
}

// Not const, unlike the other steps of the title part: it draws the chart over all strings, which
// adds to Charts and changes the helper's settings.
void TOrrindaleLayoutState::BuildStringSummaries(TBlockList &title, double width)
{
    TRegion &summaries = title.AddRegion();

    TRegion &absolute = summaries.AddRegion();
    absolute.Visible = Params.ShowMinMax;
    absolute.AddText("Ohmic Value Min/Max", {11, true});
    absolute.AddSpacer(4);
    TTableBlock &table = absolute.AddTable();
    table.AddColumn({"String"}, 160);
    table.AddColumn({"No of MBs", "in Alarm"}, 70, Qt::AlignRight);
    table.AddColumn({"MB Variation", "from Mean", "(%)"}, 85, Qt::AlignRight);
    table.AddColumn({"MB Min", "MB#"}, 55, Qt::AlignRight);
    table.AddColumn({"", "(uOhm)"}, 70, Qt::AlignRight);
    table.AddColumn({"MB Max", "MB#"}, 55, Qt::AlignRight);
    table.AddColumn({"", "(uOhm)"}, 70, Qt::AlignRight);
    StyleTable(table);
    table.RowCount = Summaries.Count();
    table.CellOf = [this](int row, int column) -> TCell {
        const TStringSummary &summary = *Summaries.GetItem(row);
        switch (column) {
        case 0: return {Q(StringName(summary.GetStringNum()))};
        case 1: return {QString::number(summary.GetInAlarm())};
        case 2: return {PercentText(summary.GetImpedanceVariation())};
        case 3: return {MonoblockText(summary.GetMinMBNum())};
        case 4: return {OhmicText(summary.GetMinImpedance())};
        case 5: return {MonoblockText(summary.GetMaxMBNum())};
        default: return {OhmicText(summary.GetMaxImpedance())};
        }
    };
    absolute.AddSpacer(12);

    const QString start = Date(Params.StartTime);
    const QString end = Date(Params.EndTime);
    // The limits stand in the column heads because one value applies to the whole column. A limit
    // that was left out shows there as the text of "no value".
    const QString periodLimit = "Limit: " + OhmicText(Params.UserLimits.PeriodChangeLimit) + "%";
    const QString totalLimit = "Limit: " + OhmicText(Params.UserLimits.TotalChangeLimit) + "%";
    // The change summary keeps its heading, table and chart together where
    // they fit on one page.
    TRegion &changeSummary = summaries.AddRegion();
    changeSummary.KeepTogether = true;
    changeSummary.AddText("Ohmic Value Change", {11, true});
    changeSummary.AddSpacer(4);
    TTableBlock &changes = changeSummary.AddTable();
    changes.AddColumn({"String"}, 100);
    changes.AddColumn({"No of MBs", "in Alarm"}, 75, Qt::AlignRight);
    changes.AddColumn({"MB Avg. (uOhm)", start}, 85, Qt::AlignRight);
    changes.AddColumn({"", end}, 80, Qt::AlignRight);
    changes.AddColumn({"Change across", "Period (%)", periodLimit}, 100, Qt::AlignRight);
    changes.AddColumn({"Baseline"}, 70, Qt::AlignRight);
    changes.AddColumn({"", end}, 80, Qt::AlignRight);
    changes.AddColumn({"Total Change", "(%)", totalLimit}, 90, Qt::AlignRight);
    StyleTable(changes);
    changes.RowCount = SummaryDeltas.Count();
    changes.CellOf = [this](int row, int column) -> TCell {
        const TStringSummaryDelta &summary = *SummaryDeltas.GetItem(row);
        switch (column) {
        case 0: return {Q(StringName(summary.GetStringNum()))};
        case 1: return {QString::number(summary.GetMBinAlarm())};
        case 2: return {OhmicText(summary.GetDate1ImpedanceAvg())};
        case 3: return {OhmicText(summary.GetDate2ImpedanceAvg())};
        case 4: return {PercentText(summary.GetDate1ToDate2ImpedanceDelta())};
        case 5: return {OhmicText(summary.GetBaseImpedanceAvg())};
        // The same average as in column 3, repeated beside the baseline so that the total change
        // can be read from the pair it belongs to.
        case 6: return {OhmicText(summary.GetDate2ImpedanceAvg())};
        default: return {PercentText(summary.GetTotalImpedanceDelta())};
        }
    };
    changeSummary.AddSpacer(8);

    // A step of 1 where the strings' total changes lie close together.
    double smallest = 0, largest = 0;
    // Until a valid change is found the two zeros above mean nothing, and the first valid one
    // replaces both. Comparing with the zeros instead would give changes of 8 and 9 a spread of 9
    // in place of 1.
    bool any = false;
    for (const TStringSummaryDelta *summary : SummaryDeltas.Records()) {
        const double change = summary->GetTotalImpedanceDelta();
        // A code in place of a reading would stretch the spread far beyond the real values, so it
        // is passed over.
        if (!IsMeasValid(change))
            continue;
        smallest = any ? std::min(smallest, change) : change;
        largest = any ? std::max(largest, change) : change;
        any = true;
    }
    QCustomPlot *chart = DrawChart(StringChangeHelper, SummaryDeltas, [&](TBarChartHelperSettings &settings) {
        settings.SetXValueField("StringNum");
        settings.SetXLabelField("StringName");
        settings.SetYValueField("TotalImpedanceDelta");
        settings.SetLowLimit(false);
        settings.SetHighLimitField("TotalImpedanceDeltaLimit");
        settings.SetHighLimit(true);
        // Changes of 4, 5.5 and 6.2 spread over 2.2 and get a step of 1; 4 and 9 spread over 5 and
        // get a step of 5. A single string has a spread of 0 and gets 1, while no valid change at
        // all gives 5.
        settings.SetLeftAxisIncrement(any && largest - smallest < 3 ? 1 : 5);
        settings.SetTitleVisible(false);
        settings.SetBottomAxisGrouping(false);
        settings.SetTitle("");
    });
    // An axis that starts above zero would cut off the foot of the bars. One that already reaches
    // below zero for negative changes is left as it is.
    if (chart->yAxis->range().lower > 0)
        chart->yAxis->setRangeLower(0);
    chart->yAxis->setLabel("Total Ohmic Value Change (%)");
    chart->xAxis->setLabel("String");
    // The chart goes with its title onto the next page when it does not fit.
    TRegion &chartRegion = changeSummary.AddRegion();
    chartRegion.KeepTogether = true;
    chartRegion.AddText("String Total Ohmic Value Change", {11, true});
    chartRegion.AddSpacer(4);
    chartRegion.AddChart(*chart, {width, ChartHeight});
}

// Makes the two regions of one string, the absolute values and the changes, each with a pair of
// charts and a table. Its four charts join Charts in the order impedance, voltage, total change,
// period change, behind the one chart over all strings: two chosen strings make nine.
void TOrrindaleLayoutState::BuildString(TBlockList &body, int number, double width)
{
    // The section goes into the state before anything is laid out, because the table callbacks
    // keep a reference to it and run after this method has returned.
    Sections.push_back(std::make_unique<TStringSection>());
    TStringSection &section = *Sections.back();
    section.Number = number;
    for (const TMBImpedance *record : Impedances.Records())
        if (record->GetStringNum() == number) {
            // The new record belongs to the section's list; it is filled through the pointer and
            // closed with EndUpdate before the next one is added.
            TMBImpedance *copy = section.Impedances.Add();
            copy->Assign(*record);
            copy->EndUpdate();
        }
    for (const TMBImpedanceDelta *record : Deltas.Records())
        if (record->GetStringNum() == number) {
            TMBImpedanceDelta *copy = section.Deltas.Add();
            copy->Assign(*record);
            copy->EndUpdate();
        }
    const QString end = Date(Params.EndTime);
    // This decides the wording only. The limit lines in the charts come from the limit fields of
    // the records themselves, so those must already hold the limits named here.
    const bool custom = Params.UserLimits.Enabled;

    // The absolute values: heading with the limits, charts, table.
    TRegion &absolute = body.AddRegion();
    // With the region hidden its two charts are still drawn, so the number and order of the
    // entries in Charts do not depend on ShowMinMax.
    absolute.Visible = Params.ShowMinMax;
    absolute.AddText(QStringLiteral("Monoblock Min/Max Details for String %1").arg(number) + ":", {12, true});
    TCaptionValueBlock &limits = absolute.AddCaptionValues();
    limits.Add("Limits Applied:", custom ? "Custom Report Limits" : "Monitor Limits");
    absolute.AddText(custom ? "* Report limits: custom limits." : "* Report limits: monitor limits.", {8, false, true});
    absolute.AddSpacer(6);

    QCustomPlot *impedance =
        DrawChart(FAbsoluteMBImpHelper, section.Impedances, [&](TBarChartHelperSettings &settings) {
            // Fields are chosen by name, here and in the other charts, so a misspelt or renamed
            // one is not caught by the compiler.
            settings.SetXValueField("MBNum");
            settings.SetYValueField("DateImpedance");
            settings.SetLowLimitField("LowLimitImpedance");
            settings.SetLowLimit(true);
            settings.SetHighLimitField("HighLimitImpedance");
            settings.SetHighLimit(true);
            settings.SetLeftAxisIncrement(500);
            settings.SetTitleVisible(true);
            settings.SetTitle(("Ohmic value as at " + end).toStdString());
        });
    impedance->yAxis->setLabel("Ohmic Value (uOhms)");
    impedance->xAxis->setLabel("Monoblock Number");
    // Showing ohmic values from zero lets the heights of the bars be compared directly. The test
    // keeps the range from becoming empty or turned round when nothing lies above zero.
    if (impedance->yAxis->range().upper > 0)
        impedance->yAxis->setRangeLower(0);

    // Charging regime 1 leaves out both voltage limit lines and marks the limit as unknown. Any
    // other value, the initial 0 included, draws them.
    const bool voltageLimits = ChargingRegime != 1;
    QCustomPlot *voltage =
        DrawChart(FAbsoluteMBVoltHelper, section.Impedances, [&](TBarChartHelperSettings &settings) {
            settings.SetXValueField("MBNum");
            settings.SetYValueField("DateVoltage");
            settings.SetLowLimitField("LowLimitVoltage");
            settings.SetLowLimit(voltageLimits);
            settings.SetHighLimitField("HighLimitVoltage");
            settings.SetHighLimit(voltageLimits);
            settings.SetLimitIsUnknown(!voltageLimits);
            settings.SetLeftAxisIncrement(0.25);
            settings.SetTitleVisible(true);
            settings.SetTitle(("Float Voltage as at " + end).toStdString());
        });
    voltage->yAxis->setLabel("Float Voltage (V)");
    voltage->xAxis->setLabel("Monoblock Number");

    // Each chart takes half the width less 4, which leaves a gap of 8 between them: at a width of
    // 600 they cover 0 to 296 and 304 to 600.
    TFreeBlock &absoluteCharts = absolute.AddFreeBand(ChartHeight);
    absoluteCharts.AddItem({.Kind = TFreeItemKind::Chart, .Rect = {0, 0, width / 2 - 4, ChartHeight},
                            .Name = "ChartAbsoluteMBImpedance", .Chart = impedance});
    absoluteCharts.AddItem({.Kind = TFreeItemKind::Chart, .Rect = {width / 2 + 4, 0, width / 2 - 4, ChartHeight},
                            .Name = "ChartAbsoluteMBVoltage", .Chart = voltage});
    absolute.AddSpacer(8);
    BuildAbsoluteTable(absolute, section);
    // The break is part of this region and not of the body, so it belongs to what ShowMinMax
    // hides.
    absolute.AddPageBreak();

    // The changes: heading with the limits, charts, table.
    TRegion &change = body.AddRegion();
    const QString totalLimit = OhmicText(Params.UserLimits.TotalChangeLimit);
    const QString periodLimit = OhmicText(Params.UserLimits.PeriodChangeLimit);
    change.AddText("Monoblock Change Details for " + Q(StringName(number)), {12, true});
    change.AddText("Total Ohmic Change limit: " + totalLimit + "%  -  Period Ohmic Change limit: " + periodLimit + "%");
    change.AddSpacer(6);

    // A change limit left out is no line: drawn at "no value" it would
    // stretch the axis over a million percent.
    const bool totalLimited = IsMeasValid(Params.UserLimits.TotalChangeLimit);
    const bool periodLimited = IsMeasValid(Params.UserLimits.PeriodChangeLimit);
    QCustomPlot *total = DrawChart(FDeltaTotalHelper, section.Deltas, [&](TBarChartHelperSettings &settings) {
        settings.SetXValueField("MBNum");
        settings.SetYValueField("BaselinetoDate2Delta");
        settings.SetLowLimitField("BaselineToDate2Limit");
        settings.SetLowLimit(totalLimited);
        // The total change has a single limit field that serves both lines, so the low line takes
        // it with the sign turned: a limit of 20 stands for -20 and 20.
        settings.SetInvertLowLimitValue(true);
        settings.SetHighLimitField("BaselineToDate2Limit");
        settings.SetHighLimit(totalLimited);
        settings.SetLeftAxisIncrement(5);
        settings.SetTitleVisible(true);
        settings.SetTitle("Ohmic Value Total Change");
    });
    total->yAxis->setLabel("% Change from baseline");
    total->xAxis->setLabel("Monoblock number");
    // Room below the block with the smallest total change: down to its
    // negative limit when that lies lower, else half a percent past it.
    if (const TItem *lowest = section.Deltas.Count() > 0
                                  ? MinItem(section.Deltas, "BaselinetoDate2Delta", 0, section.Deltas.Count() - 1)
                                  : nullptr) {
        // The list holds TMBImpedanceDelta records only, so the item found in it can be cast back
        // to that type.
        const auto &block = static_cast<const TMBImpedanceDelta &>(*lowest);
        const double change = block.GetBaselinetoDate2Delta();
        const double limit = block.GetBaselineToDate2Limit();
        if (totalLimited && -limit > change)
            total->yAxis->setRangeLower(-limit);
        else
            total->yAxis->setRangeLower(change > 0 ? -(change + 0.5) : change - 0.5);
    }

    QCustomPlot *period = DrawChart(FDeltaPeriodHelper, section.Deltas, [&](TBarChartHelperSettings &settings) {
        settings.SetXValueField("MBNum");
        settings.SetYValueField("Date1ToDate2Delta");
        settings.SetLowLimitField("Date1ToDate2LowLimit");
        settings.SetLowLimit(periodLimited);
        // The period change has a low and a high limit field of its own, so the low value is drawn
        // as it stands.
        settings.SetInvertLowLimitValue(false);
        settings.SetHighLimitField("Date1ToDate2HighLimit");
        settings.SetHighLimit(periodLimited);
        settings.SetLeftAxisIncrement(5);
        settings.SetTitleVisible(true);
        settings.SetTitle("Ohmic Value Change Across Period");
    });
    period->yAxis->setLabel("% Change from start of period");
    period->xAxis->setLabel("Monoblock number");
    // Comes after the drawing because the step depends on the finished range: an upper end of 15
    // or more is marked every 5, one of 12 every 2.5. The new ticker replaces the axis's former
    // one, so this step and not the increment in the settings decides the marks.
    auto ticker = QSharedPointer<QCPAxisTickerFixed>::create();
    ticker->setTickStep(period->yAxis->range().upper >= 15 ? 5 : 2.5);
    period->yAxis->setTicker(ticker);

    TFreeBlock &deltaCharts = change.AddFreeBand(ChartHeight);
    // The period chart stands on the left although it was drawn after the total chart, so the
    // order in Charts is not the order on the page.
    deltaCharts.AddItem({.Kind = TFreeItemKind::Chart, .Rect = {0, 0, width / 2 - 4, ChartHeight},
                         .Name = "ChartDeltaPeriod", .Chart = period});
    deltaCharts.AddItem({.Kind = TFreeItemKind::Chart, .Rect = {width / 2 + 4, 0, width / 2 - 4, ChartHeight},
                         .Name = "ChartDeltaTotal", .Chart = total});
    change.AddSpacer(8);
    BuildDeltaTable(change, section);
    change.AddPageBreak();
}

void TOrrindaleLayoutState::BuildAbsoluteTable(TBlockList &region, const TStringSection &section) const
{
    const QString unit = TemperatureUnit();
    // The group heads stand over their columns: the latest values after the
    // block number and baseline, then the minimum and the maximum group. The
    // first column is wide enough for the footer's "Summary".
    constexpr double Latest = 58 + 55, LatestWidth = 55 + 50, GroupWidth = 55 + 70 + 50 + 45;
    // Latest is 113 and LatestWidth 105, so the minimum group starts at 218. A group is 220 wide,
    // which puts the maximum group at 438 and the right edge at 658. These sums repeat the column
    // widths given below: a width changed there has to change here too, or heads and extremes no
    // longer stand over their columns.
    constexpr double Minimum = Latest + LatestWidth, Maximum = Minimum + GroupWidth;
    TFreeBlock &groups = region.AddFreeBand(16);
    groups.AddItem({.Rect = {Latest, 0, LatestWidth, 16}, .Text = "Ohmic Value at " + Date(Params.EndTime),
                    .Font = {8, true}, .Align = Qt::AlignHCenter | Qt::AlignBottom, .WordWrap = true});
    groups.AddItem({.Rect = {Minimum, 0, GroupWidth, 16}, .Text = "Minimum Ohmic value for selected period",
                    .Font = {8, true}, .Align = Qt::AlignHCenter | Qt::AlignBottom, .WordWrap = true});
    groups.AddItem({.Rect = {Maximum, 0, GroupWidth, 16}, .Text = "Maximum Ohmic value for selected period",
                    .Font = {8, true}, .Align = Qt::AlignHCenter | Qt::AlignBottom, .WordWrap = true});
    TTableBlock &table = region.AddTable();
    table.Font = {8};
    table.HeadingFont = {8, true};
    table.AddColumn({"MB#"}, 58, Qt::AlignRight);
    table.AddColumn({"Baseline", "(uOhm)"}, 55, Qt::AlignRight);
    table.AddColumn({"Ohmic Value", "(uOhm)"}, 55, Qt::AlignRight);
    table.AddColumn({"", "(V)"}, 50, Qt::AlignRight);
    // The same four columns twice, first for the minimum and then for the maximum. Cases 4 to 7
    // and 8 to 11 of the callback depend on that order.
    for (int side = 0; side < 2; ++side) {
        table.AddColumn({"", "(uOhm)"}, 55, Qt::AlignRight);
        table.AddColumn({"", "Date"}, 70, Qt::AlignRight);
        table.AddColumn({"", "(V)"}, 50, Qt::AlignRight);
        table.AddColumn({"", unit}, 45, Qt::AlignRight);
    }
    const bool fahrenheit = Fahrenheit();
    StyleTable(table);
    table.RowCount = section.Impedances.Count();
    // The section is captured by reference and lives in Sections until the next Build. The local
    // flag is captured by value, since it is gone once this method returns.
    table.CellOf = [this, &section, fahrenheit](int row, int column) -> TCell {
        const TMBImpedance &block = *section.Impedances.GetItem(row);
        // Formatted without the unit, which stands in the column head.
        const auto temperature = [fahrenheit](float value) { return Q(FormatTemperature(fahrenheit, false, true, value)); };
        switch (column) {
        case 0: return {QString::number(block.GetMBNum())};
        case 1: return {OhmicText(block.GetBaseImpedance())};
        case 2: return {OhmicText(block.GetDateImpedance())};
        case 3: return {VoltageText(block.GetDateVoltage())};
        case 4: return {OhmicText(block.GetMinImpedance())};
        case 5: return {Date(block.GetMinDate())};
        case 6: return {VoltageText(block.GetMinVoltage())};
        case 7: return {temperature(block.GetMinTemperature())};
        case 8: return {OhmicText(block.GetMaxImpedance())};
        case 9: return {Date(block.GetMaxDate())};
        case 10: return {VoltageText(block.GetMaxVoltage())};
        default: return {temperature(block.GetMaxTemperature())};
        }
    };

    // The summary row of the string's summary, with its lowest and highest
    // block below the minimum and maximum columns.
    const TStringSummary *summary = nullptr;
    for (const TStringSummary *candidate : Summaries.Records())
        if (candidate->GetStringNum() == section.Number) {
            summary = candidate;
            break;
        }
    // Without a summary record the table simply ends with its last row: it gets neither the footer
    // nor the line with the extremes.
    if (!summary)
        return;
    // Seven significant digits are about what a single float holds, so digits that come only from
    // widening it to double do not show. A value that is no reading gives "-" alone, which keeps
    // monoblock 0 and an empty date out of the text.
    const auto extreme = [this](int block, double value, TDateTime date) -> QString {
        if (!IsMeasValid(value))
            return "-";
        return QStringLiteral("MB# %1  %2 uOhm at %3").arg(block).arg(QString::number(value, 'g', 7)).arg(Date(date));
    };
    // The baseline average is worked out from the section's records, while the averages at the end
    // date are taken ready-made from the string's summary.
    table.Footer = {{"Summary"},
                    {OhmicText(Average(section.Impedances, "BaseImpedance"))},
                    {OhmicText(summary->GetDateAvgImpedance())},
                    {VoltageText(summary->GetDateAvgVoltage())}};
    // Four cells are filled and the table has twelve columns; the resize adds empty cells so that
    // the footer has one for each.
    table.Footer.resize(table.Columns.size());
    // A band of its own, because each text spans the four columns of its group. It uses the same
    // offsets as the group heads above the table.
    TFreeBlock &extremes = region.AddFreeBand(16);
    extremes.AddItem({.Rect = {Minimum, 0, GroupWidth, 16}, .Name = "MinimumText",
                      .Text = extreme(summary->GetMinMBNum(), summary->GetMinImpedance(), summary->GetMinDate()),
                      .Font = {8, true}, .Align = Qt::AlignCenter});
    extremes.AddItem({.Rect = {Maximum, 0, GroupWidth, 16}, .Name = "MaximumText",
                      .Text = extreme(summary->GetMaxMBNum(), summary->GetMaxImpedance(), summary->GetMaxDate()),
                      .Font = {8, true}, .Align = Qt::AlignCenter});
}

void TOrrindaleLayoutState::BuildDeltaTable(TBlockList &region, const TStringSection &section) const
{
    // The ambient temperatures and dates of the string's temperature record;
    // without one "-" and the period's dates.
    const bool fahrenheit = Fahrenheit();
    const QString symbol = Q(TemperatureSymbol(fahrenheit));
    // The period's dates are only the fallback. When a temperature record is found its own dates
    // replace them, so that the date and the ambient temperature in a column head come from the
    // same record.
    QString date1 = Date(Params.StartTime), date2 = Date(Params.EndTime);
    QString ambient1 = "-" + symbol, ambient2 = "-" + symbol;
    for (const TStringTemperature *temperature : Temperatures.Records())
        if (temperature->GetStringNum() == section.Number) {
            date1 = Date(temperature->GetDate1());
            date2 = Date(temperature->GetDate2());
            ambient1 = Q(FormatTemperature(fahrenheit, true, true, temperature->GetAmbient1()));
            ambient2 = Q(FormatTemperature(fahrenheit, true, true, temperature->GetAmbient2()));
            // The first record of the string is used and later ones are not looked at.
            break;
        }
    TTableBlock &table = region.AddTable();
    table.AddColumn({"MB#"}, 65, Qt::AlignRight); // wide enough for the footer's "Summary"
    table.AddColumn({"Baseline", "(uOhm)"}, 80, Qt::AlignRight);
    // The head is made of four lines, the date, the ambient temperature, the name and the unit, so
    // the texts above have to be final before the columns are added.
    table.AddColumn({date1, "Ambient " + ambient1, "Ohmic Value", "(uOhm)"}, 120, Qt::AlignRight);
    table.AddColumn({date2, "Ambient " + ambient2, "Ohmic Value", "(uOhm)"}, 120, Qt::AlignRight);
    table.AddColumn({"Change across", "period", "(%)"}, 100, Qt::AlignRight);
    table.AddColumn({"Total Change", "(%)"}, 100, Qt::AlignRight);
    StyleTable(table);
    table.RowCount = section.Deltas.Count();
    table.CellOf = [&section](int row, int column) -> TCell {
        const TMBImpedanceDelta &block = *section.Deltas.GetItem(row);
        switch (column) {
        case 0: return {QString::number(block.GetMBNum())};
        case 1: return {OhmicText(block.GetBaseImpedance())};
        case 2: return {OhmicText(block.GetDate1AvgImpedance())};
        case 3: return {OhmicText(block.GetDate2AvgImpedance())};
        case 4: return {PercentText(block.GetDate1ToDate2Delta())};
        default: return {PercentText(block.GetBaselinetoDate2Delta())};
        }
    };
    // All five values are averages over the section's records. The changes are means of the
    // blocks' percentages, not the change between the averaged values: blocks going from 100 to
    // 110 and from 300 to 300 average 5 %, although their averages of 200 and 205 lie 2.5 % apart.
    table.Footer = {{"Summary"},
                    {OhmicText(Average(section.Deltas, "BaseImpedance"))},
                    {OhmicText(Average(section.Deltas, "Date1AvgImpedance"))},
                    {OhmicText(Average(section.Deltas, "Date2AvgImpedance"))},
                    {PercentText(Average(section.Deltas, "Date1ToDate2Delta"))},
                    {PercentText(Average(section.Deltas, "BaselinetoDate2Delta"))}};
}

void TOrrindaleLayoutState::BuildEnd(TBlockList &body) const
{
    body.AddText("Disclaimer", {10, true});
    body.AddSpacer(6);
    body.AddText("Tech Tips", {10, true});
    body.AddSpacer(6);
    TRegion &notes = body.AddRegion();
    // A note made only of spaces or empty lines counts as none. Trimming serves this test alone;
    // the memo shows the text as it was given.
    notes.Visible = !UserNote.trimmed().isEmpty();
    notes.AddText("User Notes:", {10, true});
    notes.AddMemo(UserNote);
    notes.AddSpacer(10);
    TRegion &configuration = body.AddRegion();
    configuration.KeepTogether = true;
    configuration.AddText("Configuration Details:", {11, true});
    TCaptionValueBlock &rows = configuration.AddCaptionValues();
    rows.CaptionWidth = 190;
    for (const TCaptionValueBlock::TRow &row : ConfigurationRows)
        rows.Add(row.Caption, row.Value);
}

// The state is made once and lives as long as the module. The setters change its contents, and the
// locale cannot be changed later.
TOrrindaleDataModule::TOrrindaleDataModule(const TReportLocale &locale)
    : FState(std::make_unique<TOrrindaleLayoutState>(locale))
{
}

// Defined here, below the layout state, because unique_ptr needs the complete type to delete it.
TOrrindaleDataModule::~TOrrindaleDataModule() = default;

void TOrrindaleDataModule::SetMBStrings(const std::vector<int> &numbers)
{
    // As in the setters below, the finished document goes before the state changes: its callbacks
    // read the state, and Report would otherwise hand back the old layout. References obtained
    // from Report end here.
    FDocument.reset();
    FState->Strings = numbers;
}

void TOrrindaleDataModule::SetMBAlarms(const TMBAlarms &alarms)
{
    FDocument.reset();
    FState->Alarms.Assign(alarms);
}

void TOrrindaleDataModule::SetMBAlarmDeltas(const TMBAlarmDeltas &alarms)
{
    FDocument.reset();
    FState->AlarmDeltas.Assign(alarms);
}

void TOrrindaleDataModule::SetMBImpedances(const TMBImpedances &impedances)
{
    FDocument.reset();
    FState->Impedances.Assign(impedances);
}

void TOrrindaleDataModule::SetMBImpedanceDeltas(const TMBImpedanceDeltas &deltas)
{
    FDocument.reset();
    FState->Deltas.Assign(deltas);
}

void TOrrindaleDataModule::SetStringSummaryDeltas(const TStringSummaryDeltas &summaries)
{
    FDocument.reset();
    FState->SummaryDeltas.Assign(summaries);
}

void TOrrindaleDataModule::SetStringSummaries(const TStringSummaries &summaries)
{
    FDocument.reset();
    FState->Summaries.Assign(summaries);
}

void TOrrindaleDataModule::SetStringTemperatures(const TStringTemperatures &temperatures)
{
    FDocument.reset();
    FState->Temperatures.Assign(temperatures);
}

void TOrrindaleDataModule::SetBatteryInfo(const TBatteryType *battery)
{
    // None changes nothing: a battery set earlier stays, and the document is not dropped.
    if (!battery)
        return;
    FDocument.reset();
    FState->Battery = TBatteryType::Create();
    FState->Battery->Assign(*battery);
}

void TOrrindaleDataModule::SetConfigurationDetails(const TConfigurationDetails &details)
{
    FDocument.reset();
    FState->StringsText = Q(details.GetUsedStringDetails(false));
    // Cleared first, so a second call replaces the rows. They follow the order of
    // ConfigurationCaptions, which is thus the order in the report.
    FState->ConfigurationRows.clear();
    for (const auto &[key, caption] : ConfigurationCaptions)
        FState->ConfigurationRows.push_back({caption, Q(details.GetValueAsString(key))});
}

void TOrrindaleDataModule::SetCompanyLogo(const std::optional<QImage> &logo)
{
    FDocument.reset();
    // Without a picture the logo set before stays in use, as it does in SetLogoBitmap, though the
    // document is made anew in either case.
    if (logo)
        FState->CompanyLogo = *logo;
}

void TOrrindaleDataModule::SetLogoBitmap(const std::optional<QImage> &logo)
{
    FDocument.reset();
    if (logo)
        FState->Logo = *logo;
}

void TOrrindaleDataModule::SetUserNote(const std::vector<std::string> &lines)
{
    FDocument.reset();
    QStringList text;
    for (const std::string &line : lines)
        text << Q(line);
    // The lines become one text with line breaks. An empty list gives an empty text, which hides
    // the notes in BuildEnd.
    FState->UserNote = text.join('\n');
}

void TOrrindaleDataModule::SetChargingRegime(int regime)
{
    FDocument.reset();
    FState->ChargingRegime = regime;
}

void TOrrindaleDataModule::SetParams(const TOrrindaleParameters &params, int periodAlarmCount, int totalAlarmCount)
{
    FDocument.reset();
    // The parameters and both counts are set together, so the summary rows do not mix the counts
    // of one run with the limits of another. The period count comes before the total count.
    FState->Params = params;
    FState->PeriodAlarmCount = periodAlarmCount;
    FState->TotalAlarmCount = totalAlarmCount;
}

void TOrrindaleDataModule::SetStringDetails(const TStringDetails &details)
{
    FDocument.reset();
    FState->StringDetails.Assign(details);
}

std::string TOrrindaleDataModule::GetStringName(int number) const
{
    return FState->StringName(number);
}

TReportDocument &TOrrindaleDataModule::Report()
{
    // Built on the first call after a change and then kept, so repeated calls give the same
    // document with the same charts. Setting all the data first and calling this last costs a
    // single layout.
    if (!FDocument)
        FDocument = FState->Build();
    return *FDocument;
}

std::vector<QCustomPlot *> TOrrindaleDataModule::Charts() const
{
    // Bare pointers that the state still owns, good until the next Build. The list is empty before
    // the first call of Report, because the charts are made during the layout; after a setter it
    // still holds the charts of the last layout.
    std::vector<QCustomPlot *> charts;
    for (const auto &chart : FState->Charts)
        charts.push_back(chart.get());
    return charts;
}

} // namespace reports
