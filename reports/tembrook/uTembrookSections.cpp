/*
 * Lays out the string history report as a TReportDocument from the data held in
 * TTembrookLayoutState. Build drops the charts of the previous run, sets up page and footer, then
 * adds title, summary, a section per string, configuration, site log and notes. BuildSummary has
 * to run before BuildString, which reads the ActivitiesShown flag it sets. Strings are addressed
 * by position in the chosen list, and Find returns null for a position without data. Some tables
 * fetch their cells through callbacks that read the state, so the state has to outlive the
 * document.
 */
#include "reports/tembrook/uTembrookSections.h"

#include "KroShare/uKroClock.h"
#include "reports/tembrook/uTembrookCharts.h"
#include "reports/tembrook/uTembrookDataModule.h"
#include "reports/uChartHelper.h"
#include "reports/uChartHelperSettings.h"
#include "reports/uChartUtils.h"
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
#include <cmath>

using namespace kroshare;
using namespace model;

namespace reports {

namespace {

// Passed to the chart settings as a limit that is not set.
constexpr double Invalid = NoMeasurementValue;
const QColor SeriesColor(98, 144, 166);
const QColor ActivityBarColor(98, 144, 166);
const QColor AccumulatedBarColor(133, 194, 218);
const QColor ActivityAlarmColor(240, 112, 70);
const QColor ActivityNormalColor(98, 139, 179);
const QColor HighlightColor(194, 50, 48);
const QColor TextColor(91, 89, 88);
const QColor HeadingColor(0xD5, 0xE0, 0xEE);
const QColor GridColor(0xB0, 0xB8, 0xC4);
const QColor ErrorColor(0xC0, 0x20, 0x20);
const QColor ReplacedBackground(Qt::yellow);
const QColor RowOnBand(0xE4, 0xEE, 0xF8);
const QColor RowOffBand(0xFF, 0xFF, 0xFF);
constexpr double LineChartHeight = 165;
constexpr double AccumulatedChartDesignHeight = 200;
// Height of one line in the monoblock tables; the shapes drawn in a row are measured from it.
constexpr double RowHeight = 15;

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

void StyleTable(TTableBlock &table)
{
    table.HeadingBackground = HeadingColor;
    table.GridColor = GridColor;
    table.Font = {8};
    table.HeadingFont = {8, true};
    table.TextColor = TextColor;
}

// Date ticks a whole number of days apart, at midnight: at least one day,
// more where the labels would crowd.
class TDayTicker : public QCPAxisTickerDateTime {
protected:
    double getTickStep(const QCPRange &range) override
    {
        constexpr double Day = 86400;
        // Time keys are in seconds, so the step is rounded up to whole days. A proposed step of 6
        // hours becomes 1 day, and one of 2.5 days becomes 3. The lower bound also covers a
        // proposed step of 0.
        return std::max(Day, std::ceil(QCPAxisTickerDateTime::getTickStep(range) / Day) * Day);
    }
};

// Dates on a chart's time axis in the locale's short date format.
void DateAxis(QCPAxis &axis, const TReportLocale &locale, const QString &title)
{
    auto ticker = QSharedPointer<TDayTicker>::create();
    // Key 0 is midnight in UTC and ticks lie whole days apart, so the labels are read in UTC as
    // well. In a local zone a tick could print the neighbouring date.
    ticker->setDateTimeSpec(Qt::UTC);
    ticker->setDateTimeFormat(locale.ShortDate);
    axis.setTicker(ticker);
    axis.setLabel(title);
}

void PlainTitle(QCustomPlot &chart)
{
    QCPTextElement *title = ChartTitle(&chart);
    // font() hands out a copy, so the change takes effect only once it is set back.
    QFont font = title->font();
    font.setBold(false);
    title->setFont(font);
}

// A string's battery-life series counts as empty when it has no point or
// only one invalid point.
bool BatteryLifeSeriesEmpty(const TDeviceInputDataDetails &series)
{
    return series.Count() == 0 || (series.Count() == 1 && !IsMeasValid(series.GetItem(0)->GetValue()));
}

// The common settings of the report's line charts.
void StartLineChart(TLineChartHelperSettings &settings, const QString &title, TLegendAlignment legend)
{
    // Clearing comes first, as it would otherwise undo the settings below. The limits start as
    // unset, and both callers put their own in after adding the series.
    settings.Clear();
    settings.SetView3D(false);
    settings.SetAutoScale(true);
    settings.SetLeftAxisIncrement(0.1);
    settings.SetLegendPosition(legend);
    settings.SetLimitLineColor(QColor(Qt::black));
    settings.SetLimitLineWidth(1);
    settings.SetTitleVisible(!title.isEmpty());
    settings.SetTitle(title.toStdString());
    settings.SetRelativeTime(false);
    settings.SetLowLimitDashed(true);
    settings.SetHighLimitDashed(true);
    settings.SetLowLimit(Invalid);
    settings.SetHighLimit(Invalid);
}

} // namespace

TTembrookLayoutState::TTembrookLayoutState(bool lithium, const TReportLocale &locale)
    : Lithium(lithium), Locale(locale)
{
    // The captions print with empty values until the details are set.
    for (const auto &[key, caption] : ConfigurationCaptions)
        ConfigurationRows.push_back({caption, QString()});
}

// Defined here because destroying the charts needs the complete QCustomPlot type, which this file
// includes.
TTembrookLayoutState::~TTembrookLayoutState() = default;

// Returns the record of a position and creates it when needed. At(2) on an empty list makes three
// slots and fills just the last, so Find(0) and Find(1) still give null. The position must not be
// negative, since the cast would turn it into a huge index. Each record has its own allocation, so
// a reference stays good when the list grows later.
TTembrookStringData &TTembrookLayoutState::At(int position)
{
    if (Data.size() <= static_cast<std::size_t>(position))
        Data.resize(static_cast<std::size_t>(position) + 1);
    auto &data = Data[static_cast<std::size_t>(position)];
    if (!data)
        data = std::make_unique<TTembrookStringData>();
    return *data;
}

// The read-only counterpart of At: it creates nothing and gives null both beyond the list and for
// a slot that was never filled. Callers have to test the result.
const TTembrookStringData *TTembrookLayoutState::Find(int position) const
{
    if (position < 0 || static_cast<std::size_t>(position) >= Data.size())
        return nullptr;
    return Data[static_cast<std::size_t>(position)].get();
}

std::string TTembrookLayoutState::StringName(int number) const
{
    // The first detail with the number wins. The fallback below is for a number without a detail;
    // a detail's name is returned as it is.
    for (const TStringDetail *detail : StringDetails.Records())
        if (detail->GetStringNumber() == number)
            return detail->GetStringName();
    return "String " + std::to_string(number);
}

// Goes from position to string number to name. With strings 3 and 7 chosen, position 1 means
// string 7. The range test matters because the number of sections and the list of strings are held
// separately.
QString TTembrookLayoutState::PositionName(int position) const
{
    if (position < 0 || static_cast<std::size_t>(position) >= Strings.size())
        return QStringLiteral("?");
    return Q(StringName(Strings[static_cast<std::size_t>(position)]));
}

QString TTembrookLayoutState::BlockNumberText(int number) const
{
    // The list is indexed by the block number itself, so block 5 reads entry 5 and entry 0 belongs
    // to no block counted from 1. A number beyond the list counts as not replaced.
    const bool replaced = number >= 0 && static_cast<std::size_t>(number) < Replaced.size() &&
                          Replaced[static_cast<std::size_t>(number)];
    // The star is more than text: BuildBlockTable looks for it to paint the yellow background.
    return (replaced ? QStringLiteral("*") : QString()) + QString::number(number);
}

// Collects the table rows of one string, in the order of its points. The rows point into the
// string's record instead of copying the values, so they are good only while that record is
// unchanged.
std::vector<TTembrookBlockRow> TTembrookLayoutState::BlockRows(int position, bool postTemperature) const
{
    std::vector<TTembrookBlockRow> rows;
    const TTembrookStringData *data = Find(position);
    if (!data)
        return rows;
    const TSummaryDataPoints &points = postTemperature ? data->PostTemperatures : data->Voltages;
    for (const TSummaryDataPoint *point : points.Records()) {
        TTembrookBlockRow row;
        const int number = point->GetInputNum();
        row.MB = BlockNumberText(number);
        // Eight blocks make a module, both counted from 1: block 8 gives 7 / 8 + 1 = 1 and block 9
        // gives 8 / 8 + 1 = 2.
        row.Module = QString::number((number - 1) / 8 + 1);
        // Despite its name this member also carries the post-temperature point when that table is
        // asked for.
        row.Voltage = point;
        // A block's ohmic values are those of the point with its number, so
        // a block without an ohmic input shows none rather than a
        // neighbour's.
        if (!postTemperature)
            for (const TSummaryDataPoint *ohmic : data->Ohmics.Records())
                if (ohmic->GetInputNum() == number) {
                    row.Ohmic = ohmic;
                    break;
                }
        rows.push_back(row);
    }
    return rows;
}

// Gives the five texts of a log row. BuildSiteLog picks them by column index, so their order has
// to stay that of its columns: date, string, log type, comment, failure type.
std::vector<QString> TTembrookLayoutState::SiteLogTexts(const TSiteLog &log) const
{
    QString type = QStringLiteral("?");
    switch (log.GetLogType()) {
    case 1:
    case 3: type = " " + Q(FailureTypeCategoryToString(log.GetLogType())); break;
    case 2:
        // Log type 2 also names its block: for block 12 the text ends in "(#12)". Types other than
        // 1, 2 and 3 keep the question mark.
        type = " " + QString::asprintf("%s(#%d)", FailureTypeCategoryToString(2).c_str(), log.GetMonoblockNumber());
        break;
    default: break;
    }
    // Stays empty when no failure type has the log's identifier.
    QString failure;
    for (const TFailureType *failureType : FailureTypes.Records())
        if (failureType->GetFailureTypeID() == log.GetFailureTypeId()) {
            failure = " " + Q(failureType->GetFailureName());
            break;
        }
    return {Q(ReportFormatDate(log.GetTimestamp(), Locale)),
            Lithium ? Q(StringName(log.GetStringNumber())) : QString::number(log.GetStringNumber()), type,
            " " + Q(log.GetComment()), failure};
}

QString TTembrookLayoutState::TemperatureUnit() const
{
    return Q(TemperatureSymbol(TemperatureType == ttFahrenheit));
}

QCustomPlot &TTembrookLayoutState::NewChart()
{
    // The charts have no parent widget, so this list owns them. Each sits in its own allocation,
    // which keeps the returned reference good while more charts are added, until the next Build
    // clears the list.
    Charts.push_back(std::make_unique<QCustomPlot>());
    QCustomPlot &chart = *Charts.back();
    chart.setBackground(Qt::white);
    return chart;
}

std::unique_ptr<TReportDocument> TTembrookLayoutState::Build()
{
    // Destroys the charts an earlier document still refers to, so that document must not be drawn
    // once a new Build has begun.
    Charts.clear();
    auto document = std::make_unique<TReportDocument>();
    document->Setup.Paper = TPaperSize::A4;
    document->Setup.Orientation = QPageLayout::Portrait;
    document->Setup.MarginsMm = QMarginsF(15.081, 10.583, 15.081, 12.7);
    document->Setup.Title = TdmTembrook::Title;
    document->Setup.Creator = "Velto";
    // Taken after paper, orientation and margins are set, because the printable width depends on
    // them. The sections below share this width.
    const double width = PrintableSizeOf(document->Setup).width();

    // Without a report item there is no generated time, and the footer gets an empty text. The
    // time is built from hour and minute alone, so seconds show as zero if the format asks for
    // them.
    const QString printed = HasItem ? Q(ReportFormatDate(Generated, Locale)) + ' ' +
                                          [&] {
                                              const TDateTimeParts parts = DecodeDateTime(Generated);
                                              return Locale.Locale.toString(QTime(parts.Hour, parts.Minute),
                                                                            Locale.ShortTime);
                                          }()
                                    : QString();
    SetReportFooter(*document, width, TdmTembrook::Title, Logo, printed);
    BuildTitle(*document, width);

    TBlockList &body = document->Body;
    BuildSummary(body, width);
    body.AddPageBreak();
    // The count is set apart from the list of strings, so a section may have a position with no
    // string behind it. PositionName and BuildString both allow for that.
    for (int position = 0; position < NumberOfStrings; ++position)
        BuildString(body, position, width);
    BuildConfiguration(body);
    BuildSiteLog(body, width);
    // A note of nothing but white space counts as none and adds no heading.
    if (!UserNote.trimmed().isEmpty()) {
        TRegion &notes = body.AddRegion();
        notes.AddSpacer(12);
        notes.AddText("User Notes:", {10, true});
        notes.AddMemo(UserNote);
    }
    return document;
}

void TTembrookLayoutState::BuildTitle(TReportDocument &document, double width) const
{
    TBlockList &title = document.Title;
    AddReportTitleBand(title, width, TdmTembrook::Title, CompanyLogo);
    title.AddSpacer(6);
    title.AddText("Report Details", {12, true});
    TCaptionValueBlock &details = title.AddCaptionValues();
    details.CaptionWidth = 110;
    details.Add("System Name:", SiteName);
    // The period is left blank until an item has supplied its dates.
    details.Add("Period:", HasItem ? TembrookPeriodText(Start, End, TotalHistory, FilterDischarges, Locale)
                                   : QString());
    details.Add("Strings:", StringsText);
    TTextBlock &errors = title.AddMemo(Errors, {10, true});
    errors.Color = ErrorColor;
    // The block is added in any case and merely hidden when there is no error text.
    errors.Visible = !Errors.isEmpty();
    title.AddSpacer(10);
}

void TTembrookLayoutState::BuildSummary(TBlockList &body, double width)
{
    body.AddText("String Summary", {12, true});
    body.AddSpacer(4);

    TRegion &warnings = body.AddRegion();
    // The table is built either way; this flag alone decides whether it shows.
    warnings.Visible = ShowAlarms;
    warnings.AddText("Report Warnings", {10, true});
    TTableBlock &table = warnings.AddTable();
    StyleTable(table);
    table.AddColumn({"String"}, 200);
    table.AddColumn({"Status"}, 40, Qt::AlignCenter);
    table.AddColumn({""}, 60, Qt::AlignRight);
    table.RowCount = WarningRows;
    table.RowHeightOf = [](int) { return 20.0; };
    // A table row is a string's position. The callback holds a pointer to this state and looks the
    // values up when a cell is asked for, not while the summary is being built.
    table.CellOf = [this](int row, int column) -> TCell {
        const TTembrookStringData *data = Find(row);
        const int total = data ? data->TotalWarnings : 0;
        switch (column) {
        case 0: return {PositionName(row)};
        // A string without a record gets no icon at all, which sets it apart from a string with a
        // record and no warnings. The count column stays blank for 0 in both cases.
        case 1: return data ? TCell{.Icon = StatusIcon(total > 0)} : TCell{};
        default: return {total == 0 ? QString() : QString::number(total)};
        }
    };
    warnings.AddSpacer(12);

    QCustomPlot *batteryLife = BatteryLifeChart();
    BatteryLifeShown = batteryLife != nullptr;
    if (batteryLife)
        body.AddChart(*batteryLife, {width, 260});
    TTextBlock &noOhmic = body.AddText("No Ohmic data available.", {10, true});
    // A lithium report leaves this message out even when there is no battery-life chart.
    noOhmic.Visible = !batteryLife && !Lithium;

    // Stored in the state because BuildString decides by it whether to draw the activity charts.
    ActivitiesShown = Activities.Count() > 0;
    TTextBlock &noDischarges = body.AddText("No discharges found for this period.", {10, true});
    noDischarges.Visible = !ActivitiesShown;
    if (ActivitiesShown) {
        // An output of the next call, which replaces this value with the height for the number of
        // strings.
        double height = AccumulatedChartDesignHeight;
        QCustomPlot *accumulated = AccumulatedDischargeChart(height);
        body.AddSpacer(8);
        body.AddChart(*accumulated, {width, height});
    }
}

// Draws one line per string with usable ohmic data. The result is null when no limits have been
// supplied or no string has such data, and BuildSummary then shows its message in place of the
// chart.
QCustomPlot *TTembrookLayoutState::BatteryLifeChart()
{
    if (!BatteryLife)
        return nullptr;
    TLineChartHelper helper;
    TLineChartHelperSettings &settings = helper.Settings();
    StartLineChart(settings, "Battery Life", laBottom);
    for (std::size_t i = 0; i < Strings.size(); ++i) {
        const TTembrookStringData *data = Find(static_cast<int>(i));
        if (!data || BatteryLifeSeriesEmpty(data->MeanOhmic))
            continue;
        // A colour is drawn only for a string that gets a line, so skipped strings use up none.
        AddLine(settings, PositionName(static_cast<int>(i)), getNextColor(), data->MeanOhmic);
    }
    // Leaving before NewChart keeps an unused widget out of the list of charts.
    if (settings.GetList().Count() == 0)
        return nullptr;
    // The first limit takes the low line and the second the high line. A percentage of 30 is
    // titled "30% Limit".
    settings.SetLowLimit(BatteryLife->Limit1Value);
    settings.SetLowLimitTitle(std::to_string(BatteryLife->Limit1Percent) + "% Limit");
    settings.SetHighLimit(BatteryLife->Limit2Value);
    settings.SetHighLimitTitle(std::to_string(BatteryLife->Limit2Percent) + "% Limit");
    QCustomPlot &chart = NewChart();
    helper.Execute(&chart);
    DateAxis(*chart.xAxis, Locale, "Time");
    chart.yAxis->setLabel("Ohmic (uOhm)");
    FormatLineGraph(&chart);
    PlainTitle(chart);
    LetTicksThinOut(*chart.yAxis);
    // A limit of -1000000 draws no line and takes no place in the legend.
    for (QCPGraph *limit : {helper.LowLimitSeries(), helper.HighLimitSeries()})
        if (limit && limit->dataCount() == 0)
            limit->removeFromLegend();
    return &chart;
}

// Draws one horizontal bar per chosen string with its total discharge time, and hands back through
// height the space the chart needs. A string without activities keeps its label and gets a bar of
// length 0.
QCustomPlot *TTembrookLayoutState::AccumulatedDischargeChart(double &height)
{
    const int strings = static_cast<int>(Strings.size());
    height = AccumulatedDischargeChartHeight(AccumulatedChartDesignHeight, strings);
    QCustomPlot &chart = NewChart();
    FormatLineGraph(&chart);
    chart.legend->setVisible(false);
    // Horizontal bars: the strings on the left axis, minutes along the bottom.
    auto *bars = new TChartBars(chart.yAxis, chart.xAxis);
    bars->setName("Accumulated Discharge Time (Minutes)");
    bars->setPen(Qt::NoPen);
    bars->setWidth(0.8);
    auto labels = QSharedPointer<QCPAxisTickerText>::create();
    double largest = 0;
    for (int i = 0; i < strings; ++i) {
        const int number = Strings[static_cast<std::size_t>(i)];
        double minutes = 0;
        for (const TDischargeActivity *activity : Activities.Records())
            if (activity->GetStringNumber() == number)
                minutes += activity->GetDuration().Value * 1440;
        largest = std::max(largest, minutes);
        const QString name = PositionName(i);
        // Counts down so that the first string stands at the top. Three strings land at 3, 2 and
        // 1, and the axis range of 0.5 to 3.5 leaves half a slot beyond the outer ones. The label
        // has to use the same place as its bar.
        bars->AddBar(strings - i, minutes, name, AccumulatedBarColor);
        labels->addTick(strings - i, name);
    }
    chart.yAxis->setTicker(labels);
    chart.yAxis->setRange(0.5, strings + 0.5);
    chart.yAxis->setLabel(" ");
    chart.xAxis->setLabel("Accumulated Discharge Time (Minutes)");
    // Leaves a fifth of the longest bar free on the right: 100 minutes give an axis up to 120.
    // With no minutes at all the axis ends at 1, as a range from 0 to 0 has no extent to draw.
    chart.xAxis->setRange(0, largest > 0 ? 1.2 * largest : 1);
    return &chart;
}

QCustomPlot *
TTembrookLayoutState::LineChart(const QString &title, const QString &left,
                                const std::vector<std::pair<QString, const TDeviceInputDataDetails *>> &series,
                                const TTembrookLimits &limits)
{
    // Shared by the voltage, temperature, ohmic and current charts. The series pointers are
    // followed without a test, so none may be null.
    TLineChartHelper helper;
    TLineChartHelperSettings &settings = helper.Settings();
    StartLineChart(settings, title, laRight);
    for (const auto &[name, samples] : series)
        AddLine(settings, name, SeriesColor, *samples);
    settings.SetLowLimit(limits.Low);
    settings.SetHighLimit(limits.High);
    settings.SetLowLimitTitle("Low Limit");
    settings.SetHighLimitTitle("High Limit");
    QCustomPlot &chart = NewChart();
    helper.Execute(&chart);
    DateAxis(*chart.xAxis, Locale, "Time");
    chart.yAxis->setLabel(left);
    FormatLineGraph(&chart);
    PlainTitle(chart);
    LetTicksThinOut(*chart.yAxis);
    positionLegend(&chart);
    // Room for half of the last date label, which would run under the legend.
    chart.axisRect()->setMinimumMargins(QMargins(0, 0, 28, 0));
    // The helper may return no graph for a limit, or one without points. An empty one would leave
    // a legend entry with no line to go with it.
    for (QCPGraph *limit : {helper.LowLimitSeries(), helper.HighLimitSeries()})
        if (limit && limit->dataCount() == 0)
            limit->removeFromLegend();
    return &chart;
}

// Draws the discharges of one string as bars at their start times. It needs at least one activity
// on the site and a position inside the list of strings; BuildString checks both before calling.
QCustomPlot *TTembrookLayoutState::ActivityChart(int position)
{
    double longest = 0;
    // Starts far ahead, and latest starts at zero, so that the first activity replaces both.
    TDateTime earliest = Now() + 500.0;
    TDateTime latest(0);
    // This loop covers the activities of all strings on purpose of scale: every string's chart
    // gets the same time range and the same unit, so the charts can be compared with each other.
    for (const TDischargeActivity *activity : Activities.Records()) {
        longest = std::max(longest, activity->GetDuration().Value);
        earliest = std::min(earliest, activity->GetStartTime());
        latest = std::max(latest, activity->GetStartTime());
    }
    const TActivityUnit unit = ActivityUnitOf(longest);
    QCustomPlot &chart = NewChart();
    FormatLineGraph(&chart);
    chart.legend->setVisible(false);
    // The chart takes ownership of the bars through its axes, so nothing here deletes them.
    auto *bars = new TChartBars(chart.xAxis, chart.yAxis);
    // The width is in pixels, so a bar stays equally thin however long the period is.
    bars->setWidthType(QCPBars::wtAbsolute);
    bars->setWidth(7);
    bars->setPen(Qt::NoPen);
    bars->setBrush(ActivityBarColor);
    const int number = Strings[static_cast<std::size_t>(position)];
    for (const TDischargeActivity *activity : Activities.Records())
        if (activity->GetStringNumber() == number)
            bars->AddBar(ChartTimeKey(activity->GetStartTime()),
                         activity->GetDuration().Value * unit.Scale, QString(),
                         activity->GetAlarms() != 0 ? ActivityAlarmColor : ActivityNormalColor);
    // The range runs from the start of the first day to the last start time, widened by a
    // twentieth at each end. Starts from 10.25 to 20.0 give day 10, a span of 10 and an axis from
    // 9.5 to 20.5.
    const TDateTime firstDay(std::floor(earliest.Value));
    const double span = latest.Value - firstDay.Value;
    DateAxis(*chart.xAxis, Locale, "Activity");
    chart.xAxis->setRange(ChartTimeKey(TDateTime(firstDay.Value - span * 0.05)),
                          ChartTimeKey(TDateTime(latest.Value + span * 0.05)));
    // The span is 0 when all activities start at the same midnight, and the axis would have no
    // extent. Day 10 is then shown from 9 to 12.
    if (span <= 0) // one day only: a day either side
        chart.xAxis->setRange(ChartTimeKey(TDateTime(firstDay.Value - 1)),
                              ChartTimeKey(TDateTime(firstDay.Value + 2)));
    chart.yAxis->setRange(0, unit.AxisMax);
    chart.yAxis->setLabel(unit.Name);
    QCPTextElement *title = ChartTitle(&chart);
    title->setText("Discharge Activity");
    title->setVisible(true);
    PlainTitle(chart);
    return &chart;
}

void TTembrookLayoutState::BuildString(TBlockList &body, int position, double width)
{
    // Stands in for a string without a record, so the rest of the method can read its fields
    // without null tests and simply finds them empty.
    const TTembrookStringData empty;
    const TTembrookStringData *found = Find(position);
    const TTembrookStringData &data = found ? *found : empty;
    const QString name = PositionName(position);

    TRegion &section = body.AddRegion();
    // Covers the heading and the charts; the block tables further down are added to the body,
    // outside this region.
    section.KeepTogether = true;
    QString heading = name + " Detail";
    // Looks at the voltages alone, so a string with other measurements can still carry this note.
    if (data.MeanVoltage.Count() == 0 && data.Voltages.Count() == 0)
        heading += " - No Data";
    TFreeBlock &head = section.AddFreeBand(28);
    head.AddItem({.Rect = {0, 2, width - 40, 24}, .Name = "StringDetails", .Text = heading, .Font = {12, true},
                  .Align = Qt::AlignLeft | Qt::AlignVCenter});
    head.AddItem({.Kind = TFreeItemKind::Image,
                  .Rect = {width - 28, 2, 24, 24},
                  .Name = "ChartWarnings",
                  .Visible = data.ChartWarnings != 0,
                  .Image = StatusIcon(true)});

    const QString volt = QStringLiteral("V");
    const auto addChart = [&](bool shown, auto make) {
        TRegion &region = section.AddRegion();
        region.Visible = shown;
        // The chart is made only when it is shown, so a region without data creates no widget.
        if (shown)
            region.AddChart(*make(), {width, LineChartHeight});
    };
    addChart(data.MeanVoltage.Count() > 0, [&] {
        return LineChart(QString(), "MB Float (" + volt + ")", {{"MB Avg (" + volt + ")", &data.MeanVoltage}}, {});
    });
    addChart(data.Ambient.Count() > 0, [&] {
        std::vector<std::pair<QString, const TDeviceInputDataDetails *>> series{{"Ambient", &data.Ambient}};
        // The mean post temperature joins the ambient chart and has none of its own, so it does
        // not appear when there are no ambient values.
        if (data.MeanPostTemperature.Count() > 0)
            series.emplace_back("Avg MB Temp", &data.MeanPostTemperature);
        return LineChart(QString(), "Temp (" + TemperatureUnit() + ")", series, data.AmbientLimits);
    });
    addChart(data.MeanOhmic.Count() > 0, [&] {
        return LineChart(QString(), "Ohmic (uOhm)", {{"Avg MB Ohmic", &data.MeanOhmic}}, data.OhmicLimits);
    });
    addChart(data.Current.Count() > 0, [&] {
        return LineChart(QString(), "Current (A)", {{"Current", &data.Current}}, data.CurrentLimits);
    });
    TRegion &activity = section.AddRegion();
    // Besides the flag from BuildSummary this tests the position, because ActivityChart uses it as
    // an index into Strings unchecked.
    activity.Visible = ActivitiesShown && static_cast<std::size_t>(position) < Strings.size();
    if (activity.Visible)
        activity.AddChart(*ActivityChart(position), {width, LineChartHeight});

    if (!ShowMonoblockDetail)
        return;
    // Each of the two tables starts on a page of its own.
    body.AddPageBreak();
    BuildBlockTable(body, position, false, width);
    body.AddPageBreak();
    BuildBlockTable(body, position, true, width);
}

// Lays out the voltage or the post-temperature table of one string: a header with scale axes, a
// band repeated for each block, and a legend. The column groups are worked out once and used for
// both header and rows, which keeps them in line.
void TTembrookLayoutState::BuildBlockTable(TBlockList &body, int position, bool postTemperature,
                                           double width) const
{
    const TTembrookStringData empty;
    const TTembrookStringData *found = Find(position);
    const TTembrookStringData &data = found ? *found : empty;
    const bool ohmic = !postTemperature && HasImpedance;
    // The lithium voltage-only and post-temperature tables show the module
    // beside the block and band their rows by module.
    const bool modules = Lithium && !ohmic;
    // Shared ownership keeps the rows alive for the row callback after this method has returned.
    // They still point into the string's record.
    auto rows = std::make_shared<const std::vector<TTembrookBlockRow>>(BlockRows(position, postTemperature));

    TRegion &table = body.AddRegion();
    table.AddText((postTemperature ? "Monoblock Post Temperature details " : "Monoblock Float Voltage details ") +
                      PositionName(position),
                  {11, true});
    table.AddSpacer(4);

    // Column positions: block (and module), then per value group a row
    // chart and the Min, Max and Last texts.
    struct TGroup {
        QString Caption;
        double ChartLeft;
        double ChartWidth;
        double TextLeft;
        double TextWidth;
        TTableScale Scale;
        bool Limits;
        bool Ohmic;
    };
    // Either the module and block columns of 45 each, or a single block column of 40.
    const double numberWidth = modules ? 90 : 40;
    std::vector<TGroup> groups;
    const TTableScale none;
    if (postTemperature) {
        groups.push_back({"Post Temperature", numberWidth, 300, numberWidth + 300, 60,
                          PostTemperatureTableScale(data.PostTemperatures).value_or(none), true, false});
    } else {
        const TTableScale voltage = MonoblockTableScale(data.Voltages, VoltageScaleUnit).value_or(none);
        if (ohmic) {
            // Each group has half of what the block column leaves. For a width of 540 that is 250:
            // the voltage chart takes 118 and its three texts 3 * 44 = 132, the ohmic chart 100
            // and its texts 3 * 50 = 150, ending exactly at 540. The subtracted numbers have to
            // follow the text widths.
            const double group = (width - numberWidth) / 2;
            groups.push_back({"Voltage (V)", numberWidth, group - 132, numberWidth + group - 132, 44, voltage,
                              ChargingRegime == 0, false});
            groups.push_back({"Ohmic Value (uOhms)", numberWidth + group, group - 150, numberWidth + 2 * group - 150,
                              50, MonoblockTableScale(data.Ohmics, OhmicScaleUnit).value_or(none), true, true});
        } else {
            groups.push_back({"Voltage (V)", numberWidth, 300, numberWidth + 300, 60, voltage, ChargingRegime == 0,
                              false});
        }
    }

    // The group header: column heads over the scale charts.
    TFreeBlock &header = table.AddFreeBand(34);
    if (modules) {
        header.AddItem({.Rect = {0, 0, 45, 34}, .Text = "Module", .Font = {8, true},
                        .Align = Qt::AlignLeft | Qt::AlignBottom});
        header.AddItem({.Rect = {45, 0, 45, 34}, .Text = "Block", .Font = {8, true},
                        .Align = Qt::AlignLeft | Qt::AlignBottom});
    } else {
        header.AddItem({.Rect = {0, 0, numberWidth, 34}, .Text = "  MB", .Font = {8, true},
                        .Align = Qt::AlignLeft | Qt::AlignBottom});
    }
    for (const TGroup &group : groups) {
        header.AddItem({.Rect = {group.ChartLeft, 0, group.ChartWidth, 12}, .Text = group.Caption,
                        .Font = {8, true}, .Align = Qt::AlignHCenter | Qt::AlignTop});
        // The inset of 4 on the left and 8 in total is repeated for the row charts, so that the
        // axis marks stand over the values they belong to.
        AddScaleAxis(header, {group.ChartLeft + 4, 12, group.ChartWidth - 8, 22}, group.Scale);
        int i = 0;
        for (const char *caption : {"Min", "Max", "Last"})
            header.AddItem({.Rect = {group.TextLeft + group.TextWidth * i++, 0, group.TextWidth, 34},
                            .Text = caption, .Font = {8, true}, .Align = Qt::AlignRight | Qt::AlignBottom});
    }

    // The rows: texts, highlight and row charts as plain shapes.
    TFreeBlock &detail = table.AddFreeBand(RowHeight);
    detail.RowCount = static_cast<int>(rows->size());
    // Captures copies and the shared rows instead of references, because the callback runs when
    // this method's locals are gone.
    detail.OnRow = [rows, groups, modules, width](int r, TFreeRow &row) {
        const TTembrookBlockRow &line = (*rows)[static_cast<std::size_t>(r)];
        // The background rectangles are added before the texts that lie on them; keep that order
        // when adding shapes.
        if (modules)
            row.Items.push_back({.Kind = TFreeItemKind::Rectangle, .Rect = {0, 0, width, RowHeight},
                                 .Name = LithiumRowOnBand(r) ? "OnBand" : "OffBand",
                                 .Color = LithiumRowOnBand(r) ? RowOnBand : RowOffBand,
                                 .Fill = LithiumRowOnBand(r) ? RowOnBand : RowOffBand, .PenWidth = 0});
        const double mbLeft = modules ? 45 : 0;
        if (line.MB.startsWith('*'))
            row.Items.push_back({.Kind = TFreeItemKind::Rectangle, .Rect = {mbLeft, 0, 40, RowHeight},
                                 .Name = "Replaced", .Color = ReplacedBackground, .Fill = ReplacedBackground,
                                 .PenWidth = 0});
        if (modules)
            row.Items.push_back({.Rect = {0, 0, 45, RowHeight}, .Name = "Module", .Text = line.Module,
                                 .Font = {8}, .Align = Qt::AlignLeft | Qt::AlignVCenter, .Color = TextColor});
        row.Items.push_back({.Rect = {mbLeft, 0, 40, RowHeight}, .Name = "MB", .Text = line.MB, .Font = {8},
                             .Align = Qt::AlignLeft | Qt::AlignVCenter, .Color = TextColor});
        for (const TGroup &group : groups) {
            // The ohmic point is null for a block without an ohmic input. The row chart, the alarm
            // test and the texts below all have to cope with that.
            const TSummaryDataPoint *point = group.Ohmic ? line.Ohmic : line.Voltage;
            AddRowChart(row, {group.ChartLeft + 4, 1, group.ChartWidth - 8, RowHeight - 2}, point, group.Scale,
                        group.Limits);
            const bool alarm = point && point->GetAlarm();
            if (alarm)
                row.Items.push_back({.Kind = TFreeItemKind::Rectangle,
                                     .Rect = {group.TextLeft + 2, 1, group.TextWidth * 3 - 2, RowHeight - 2},
                                     .Name = group.Ohmic ? "OhmicHighlight" : "Highlight", .Color = HighlightColor,
                                     .Fill = HighlightColor, .PenWidth = 0});
            // The number format hangs on the caption: a group that is not ohmic and does not begin
            // with "Post" is formatted as a voltage. Changing that caption would change the format
            // too.
            const TMeasurementType type = group.Ohmic ? mtMBImpedance : group.Caption.startsWith("Post")
                                                                            ? mtMBPostTemp
                                                                            : mtMBVoltage;
            const auto text = [&](double value) {
                // A block without a point shows a dash; the number passed in is then ignored and
                // exists only to avoid following a null pointer.
                return point ? Q(FloatToString(type, value)) : QStringLiteral("-");
            };
            const QString texts[3] = {text(point ? point->GetMin() : Invalid), text(point ? point->GetMax() : Invalid),
                                      text(point ? point->GetLast() : Invalid)};
            for (int i = 0; i < 3; ++i)
                row.Items.push_back({.Rect = {group.TextLeft + group.TextWidth * i, 0, group.TextWidth, RowHeight},
                                     .Text = texts[i], .Font = {8}, .Align = Qt::AlignRight | Qt::AlignVCenter,
                                     .Color = alarm ? QColor(Qt::white) : TextColor});
        }
    };

    // The legend below the table.
    TFreeBlock &legend = table.AddFreeBand(20);
    double x = 0;
    // Shapes are given relative to their own slot and moved to it here. Slots are 80 apart, so the
    // third entry starts at 160 with its caption at 182.
    const auto key = [&](const QString &caption, TFreeItem shape) {
        shape.Rect.translate(x, 0);
        legend.AddItem(shape);
        legend.AddItem({.Rect = {x + 22, 4, 60, 14}, .Text = caption, .Font = {7},
                        .Align = Qt::AlignLeft | Qt::AlignVCenter, .Color = TextColor});
        x += 80;
    };
    key("Average", {.Kind = TFreeItemKind::Line, .Rect = {8, 4, 0, 14}, .Color = RowChartAverageColor});
    key("Limits", {.Kind = TFreeItemKind::Line, .Rect = {8, 4, 0, 14}, .Color = Qt::black,
                   .PenStyle = Qt::DotLine});
    key("Min", {.Kind = TFreeItemKind::Rectangle, .Rect = {2, 6, 16, 10}, .Color = RowChartMinColor,
                .Fill = RowChartMinColor, .PenWidth = 0});
    key("Max", {.Kind = TFreeItemKind::Rectangle, .Rect = {2, 6, 16, 10}, .Color = RowChartMaxColor,
                .Fill = RowChartMaxColor, .PenWidth = 0});
    key("Last", {.Kind = TFreeItemKind::Ellipse, .Rect = {8.5, 9.5, 3, 3}, .Color = Qt::black,
                 .Fill = Qt::black});
}

void TTembrookLayoutState::BuildConfiguration(TBlockList &body) const
{
    TRegion &configuration = body.AddRegion();
    configuration.KeepTogether = true;
    configuration.AddSpacer(12);
    configuration.AddText("Configuration Details:", {12, true});
    TCaptionValueBlock &rows = configuration.AddCaptionValues();
    rows.CaptionWidth = 180;
    // Copies the rows, so configuration values set later need a new Build to appear.
    rows.Rows = ConfigurationRows;
}

void TTembrookLayoutState::BuildSiteLog(TBlockList &body, double width) const
{
    TRegion &siteLog = body.AddRegion();
    siteLog.AddSpacer(12);
    siteLog.AddText("Site Log", {12, true});
    TTableBlock &table = siteLog.AddTable();
    StyleTable(table);
    table.AddColumn({"Date"}, 70);
    // The lithium report prints the string's name here instead of its number and needs the extra
    // room.
    table.AddColumn({"Str #"}, Lithium ? 90 : 40);
    table.AddColumn({"Log Type"}, 150);
    // Takes what the fixed columns leave: at a width of 540 that is 160, or 110 for lithium. A
    // change to another column's width has to be repeated in this sum.
    table.AddColumn({"Comment"}, width - (Lithium ? 90 : 40) - 70 - 150 - 120).WordWrap = true;
    table.AddColumn({"Failure Type"}, 120).WordWrap = true;
    table.RowCount = SiteLogs.Count();
    table.CellOf = [this](int row, int column) -> TCell {
        const TSiteLog *log = SiteLogs.GetItem(row);
        if (!log)
            return {QStringLiteral("?")};
        // All five texts are made for each cell and one is picked, so a column added to the table
        // needs a sixth text in SiteLogTexts.
        return {SiteLogTexts(*log)[static_cast<std::size_t>(column)]};
    };
}

} // namespace reports
