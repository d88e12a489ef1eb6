/*
 * Lays the discharge activity report out as a document of blocks, with tables that fetch their
 * cells through callbacks when they are drawn. TdmQuessary takes the data through its setters,
 * each of which drops the finished document, and Report() has TQuessaryLayoutState::Build make a
 * new one when there is none. Build fills the title part with the heads, the summary and the
 * lifetime chart, then the body with the discharges, the configuration and the notes. The document
 * points into the caller's record lists and at the chart held by the state, so both have to
 * outlive it.
 */
#include "reports/quessary/uQuessaryDataModule.h"

#include "model/measurements/uDeviceInputDataDetail.h"
#include "reports/quessary/uQuessaryRecords.h"
#include "reports/uChartHelper.h"
#include "reports/uChartUtils.h"
#include "reports/uColorTheme.h"
#include "reports/uConfigurationDetails.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportTheme.h"

#include <qcustomplot.h>

#include <QStringList>

#include <algorithm>
#include <array>

using namespace model;

namespace reports {

namespace {

constexpr double ChartHeight = 260;
const QColor HeadingColor(0xD5, 0xE0, 0xEE);

// The unix epoch as a date-time: the line-chart helper draws a sample at
// the seconds its recorded time lies after it.
constexpr double UnixEpochDays = 25569.0;

// The bytes are read as UTF-8, so the record and configuration texts have to be in that encoding.
QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

// Column heads and cells too long for their column wrap inside it; rows
// alternate between the theme's two row colours.
void StyleTable(TTableBlock &table)
{
    // Works on the columns already present, so it has to be called after the last AddColumn. Fonts
    // set on the table before the call are overwritten.
    for (TColumn &column : table.Columns)
        column.WordWrap = true;
    table.Font = {8};
    table.HeadingFont = {8, true};
    table.HeadingBackground = HeadingColor;
    table.GridColor = QColor(0xB0, 0xB8, 0xC4);
    table.RowBackgroundOf = [](int row) { return TRowBackground{GetAlternateRowColor(row)}; };
}

// A summary column: its field, its group head and its own head.
struct TSummaryColumn {
    // Handed to TDischargeSummaryByString::GetFieldAsString as it stands; a name that method does
    // not know prints as "?".
    const char *Field;
    const char *Group;
    const char *Caption;
    double Width;
};

// Neighbouring columns with the same Group text share one box above the table, so columns of one
// group must stay next to each other. The widths add up to 680, as do those of the discharge
// table, which lets the two tables end at the same edge.
constexpr std::array<TSummaryColumn, 8> SummaryColumns{{
    {"StringName", "", "String", 160},
    {"TotalAh", "Total Discharged", "Ah", 65},
    {"TotalkWh", "Total Discharged", "kWh", 65},
    {"TotalCycles", "Total Discharge Cycles", "Total", 70},
    {"GreaterThan1Min", "Total Discharge Cycles", "> 1 min", 70},
    {"AverageDOD", "DOD %", "Average", 70},
    {"PercentRemaining", "Estimated Life Remaining", "% of Spec.", 80},
    {"CyclesRemaining", "Estimated Life Remaining", "Cycles at Average DOD", 100},
}};

// The discharge columns in order: the row's field (empty for the alarm
// mark) and the head's lines; a unit line of "" is filled in by the layout.
struct TDischargeColumn {
    const char *Field;
    // One entry per line of the head: {"MB", "< V", "limit"} gives three lines.
    QStringList Caption;
    double Width;
    Qt::Alignment Align;
};

} // namespace

// What the module was given and the chart a layout made of it. On the
// module's thread.
struct TQuessaryLayoutState {
    // Fills the configuration rows at once, so that a report made before SetData still shows the
    // block.
    explicit TQuessaryLayoutState(const TReportLocale &locale) : Locale(locale)
    {
        // The captions print with empty values until the details are set.
        for (const auto &[key, caption] : ConfigurationCaptions)
            ConfigurationRows.push_back({caption, QString()});
    }

    const TReportLocale Locale;

    // Borrowed from the generator by SetData; none before.
    const TDischargeActivityDatas *Data = nullptr;
    const TDischargeSummaryByStrings *Summaries = nullptr;
    bool IgnoreShortDischarges = false;
    // Goes with LifetimeKeys by position: entry i holds the rated cycles at the depth in
    // LifetimeKeys[i]. The two may differ in length; the chart then draws only the pairs.
    std::vector<double> LifetimeValues;
    std::vector<std::int32_t> LifetimeKeys;
    QString PrintedOn;
    QString ErrorText;
    QString SiteName;
    QString PeriodText;
    std::vector<TCaptionValueBlock::TRow> ConfigurationRows;
    TTemperatureType TemperatureType = ttCelcius;
    QImage Logo;
    QImage CompanyLogo;
    QString UserNote;

    // Made by Build; the document drawn from it goes first.
    std::unique_ptr<QCustomPlot> Chart;
    // Kept from one layout to the next, so its settings still hold the previous chart's line when
    // BuildChart starts.
    TLineChartHelper ChartHelper;

    // Decides the unit shown in the column head. The cells get the type itself and make the same
    // comparison, so head and values agree.
    bool Fahrenheit() const { return TemperatureType != ttCelcius; }

    std::unique_ptr<TReportDocument> Build();

private:
    void BuildTitle(TBlockList &title, double width) const;
    void BuildSummary(TBlockList &title) const;
    void BuildChart(TBlockList &title, double width);
    void BuildDischarges(TBlockList &body) const;
    void BuildEnd(TBlockList &body) const;
};

std::unique_ptr<TReportDocument> TQuessaryLayoutState::Build()
{
    // The old chart can go here because Report() calls Build only when no document is left that
    // could still draw it.
    Chart.reset();
    auto document = std::make_unique<TReportDocument>();
    document->Setup.Paper = TPaperSize::A4;
    document->Setup.Orientation = QPageLayout::Portrait;
    document->Setup.MarginsMm = QMarginsF(15, 10, 15, 12);
    document->Setup.Title = TdmQuessary::Title;
    document->Setup.Creator = "Velto";
    const double width = PrintableSizeOf(document->Setup).width();

    // The width is taken from the page setup, so paper, orientation and margins have to be set
    // before it is computed. The order of the calls below is the order on the page.
    SetReportFooter(*document, width, TdmQuessary::Title, Logo, PrintedOn);
    BuildTitle(document->Title, width);
    BuildSummary(document->Title);
    BuildChart(document->Title, width);
    BuildDischarges(document->Body);
    BuildEnd(document->Body);
    return document;
}

void TQuessaryLayoutState::BuildTitle(TBlockList &title, double width) const
{
    AddReportTitleBand(title, width, TdmQuessary::Title, CompanyLogo);
    title.AddSpacer(6);
    title.AddText("Report Details", {12, true});
    TCaptionValueBlock &details = title.AddCaptionValues();
    details.CaptionWidth = 110;
    details.Add("System:", SiteName);
    details.Add("Report Period:", PeriodText);
    // The two-argument arg fills both places in one step, so a percent sign with a digit in the
    // error text is not taken for a placeholder. The block is added in either case and hidden when
    // there is no error.
    TTextBlock &error = title.AddText(QStringLiteral("%1 : %2").arg("Error", ErrorText), {10, true});
    error.Color = Qt::red;
    error.WordWrap = true;
    error.Visible = !ErrorText.isEmpty();
    title.AddText("Ignoring very short discharges.", {10, false, true}).Visible = IgnoreShortDischarges;
    title.AddSpacer(10);
}

// One row per string under group heads that stand over their columns.
void TQuessaryLayoutState::BuildSummary(TBlockList &title) const
{
    TRegion &region = title.AddRegion();
    region.AddText("Summary", {11, true});
    region.AddSpacer(4);
    TFreeBlock &groups = region.AddFreeBand(28);
    double left = 0;
    // Walks the columns group by group: the inner loop takes in the following columns with the
    // same group text and adds up their widths. The String column has no group and only moves left
    // to 160; the Total Discharged box then spans 65 + 65 = 130 from there, and the next group
    // starts at 290. The inner loop takes at least the column it starts on, so i moves forward
    // each time.
    for (std::size_t i = 0; i < SummaryColumns.size();) {
        const QString group = SummaryColumns[i].Group;
        double groupWidth = 0;
        std::size_t next = i;
        while (next < SummaryColumns.size() && group == SummaryColumns[next].Group)
            groupWidth += SummaryColumns[next++].Width;
        if (!group.isEmpty()) {
            // The rectangle goes in first and the caption second, set in by 2 at the sides and 1
            // at top and bottom to stay clear of the frame.
            groups.AddItem({.Kind = TFreeItemKind::Rectangle, .Rect = {left, 0, groupWidth, 28},
                            .Color = QColor(0xB0, 0xB8, 0xC4), .Fill = HeadingColor});
            groups.AddItem({.Rect = {left + 2, 1, groupWidth - 4, 26}, .Text = group, .Font = {8, true},
                            .Align = Qt::AlignCenter, .WordWrap = true});
        }
        left += groupWidth;
        i = next;
    }
    TTableBlock &table = region.AddTable();
    // The width also picks the alignment: with the present widths only the String column at 160 is
    // over 150 and goes left. Changing a width across that mark changes the alignment too.
    for (const TSummaryColumn &column : SummaryColumns)
        table.AddColumn({column.Caption}, column.Width, column.Width > 150 ? Qt::AlignLeft : Qt::AlignRight);
    StyleTable(table);
    // The callback gets its own copy of the pointer instead of this. It runs when the table is
    // drawn, so the list must still exist then and must not have shrunk below RowCount.
    const TDischargeSummaryByStrings *summaries = Summaries;
    table.RowCount = summaries ? summaries->Count() : 0;
    table.CellOf = [summaries](int row, int column) -> TCell {
        return {Q(summaries->GetItem(row)->GetFieldAsString(SummaryColumns[static_cast<std::size_t>(column)].Field))};
    };
    region.AddSpacer(12);
}

// The rated cycles over the depth of discharge, one point per entry of the
// battery type's lifetime table in table order. The line-chart helper draws
// samples over time: each depth goes in as the time that many seconds after
// the epoch, and the bottom axis then counts plain numbers.
void TQuessaryLayoutState::BuildChart(TBlockList &title, double width)
{
    TDeviceInputDataDetails points;
    // The shorter list sets the number of points, so a key without a value, or a value without a
    // key, is left out.
    const std::size_t count = std::min(LifetimeKeys.size(), LifetimeValues.size());
    for (std::size_t i = 0; i < count; ++i) {
        TDeviceInputDataDetail &point = *points.Add();
        // A day has 86400 seconds, so a depth of 50 becomes 25569 + 50 / 86400 and comes out at 50
        // on the axis.
        point.SetRecordedTime(TDateTime(UnixEpochDays + LifetimeKeys[i] / 86400.0));
        point.SetValue(static_cast<float>(LifetimeValues[i]));
        point.EndUpdate();
    }
    TLineChartHelperSettings &settings = ChartHelper.Settings();
    // Without this a second layout would add its line to the settings left from the first.
    settings.Clear();
    settings.SetView3D(false);
    settings.SetAutoScale(true);
    settings.SetTitleVisible(true);
    settings.SetTitle(TdmQuessary::LifetimeChartTitle);
    // No limit lines: the curve is the whole chart.
    settings.SetLowLimit(NoMeasurementValue);
    settings.SetHighLimit(NoMeasurementValue);
    AddLine(settings, "Rated Cycles", Qt::blue, points);

    Chart = std::make_unique<QCustomPlot>();
    QCustomPlot &chart = *Chart;
    chart.setBackground(Qt::white);
    ChartHelper.Execute(&chart);
    FormatLineGraph(&chart);
    chart.legend->setVisible(false);
    // Set after Execute and FormatLineGraph, so that neither can replace it. The plain ticker
    // labels the positions as numbers, where a time ticker would show seconds after the epoch.
    chart.xAxis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    // Depths from none to the whole capacity, or to the table's deepest.
    double deepest = 100;
    for (const std::int32_t key : LifetimeKeys)
        deepest = std::max(deepest, static_cast<double>(key));
    // Depths of 20, 50 and 80 keep the range at 0 to 100, while a table that goes to 120 stretches
    // it to 120. Without any keys it stays at 100.
    chart.xAxis->setRange(0, deepest);
    chart.xAxis->setLabel("Depth of Discharge (%)");
    chart.yAxis->setLabel("Cycles");
    // There may be no line to style, and the chart is then left with its axes and title.
    if (QCPGraph *line = ChartHelper.Lines().empty() ? nullptr : ChartHelper.Lines().front().data()) {
        line->setScatterStyle(QCPScatterStyle::ssNone);
        line->setPen(QPen(QColor(Qt::blue)));
    }
    QCPTextElement *chartTitle = ChartTitle(&chart);
    // font() gives a copy, so the change only takes effect through setFont.
    QFont font = chartTitle->font();
    font.setBold(false);
    chartTitle->setFont(font);
    chartTitle->setText(TdmQuessary::LifetimeChartTitle);
    chartTitle->setVisible(true);

    TRegion &region = title.AddRegion();
    region.KeepTogether = true;
    TFreeBlock &band = region.AddFreeBand(ChartHeight);
    // The band holds a bare pointer to the chart, which stays owned by the state. KeepTogether on
    // the region keeps the chart and its spacing on one page.
    band.AddItem({.Kind = TFreeItemKind::Chart, .Rect = {0, 0, width, ChartHeight}, .Name = "ppBatSpecChart",
                  .Chart = &chart});
    region.AddSpacer(12);
}

void TQuessaryLayoutState::BuildDischarges(TBlockList &body) const
{
    const QString volts = QStringLiteral("(%1)").arg("V");
    const QString amps = QStringLiteral("(%1)").arg("A");
    const QString temperature = QStringLiteral("(%1)").arg(Q(TemperatureSymbol(Fahrenheit())));
    const Qt::Alignment right = Qt::AlignRight;
    // The list is local, yet the callback below needs the field names after this method has
    // returned. They are therefore copied into fields, which the callback holds by value.
    const std::vector<TDischargeColumn> columns{
        {"Date", {"Date"}, 50, Qt::AlignLeft},
        {"Time", {"Time"}, 66, Qt::AlignLeft},
        {"Duration", {"Duration", "hh:mm:ss"}, 48, right},
        {"StringNumber", {"String"}, 32, right},
        {"EndStringVoltage", {"String End", volts}, 38, right},
        {"MinMBEndVoltage", {"Min MB End", volts}, 38, right},
        {"MBsBelowVLimit", {"MB", "< V", "limit"}, 26, right},
        {"MaxMBEndTemp", {"Max MB End", temperature}, 38, right},
        {"MBsAboveTLimit", {"MB", "> T", "limit"}, 26, right},
        {"AverageCurrent", {"Average Current", amps}, 42, right},
        {"AveragePower", {"Average Power", "(kW)"}, 40, right},
        {"TotalAh", {"Total", "(Ah)"}, 34, right},
        {"DepthOfDischarge", {"DOD", "(%)"}, 30, right},
        {"", {"Alarms"}, 38, Qt::AlignCenter},
        {"Remarks", {"Remarks"}, 134, Qt::AlignLeft},
    };

    TRegion &region = body.AddRegion();
    region.AddText("Discharges", {11, true});
    region.AddSpacer(4);
    TTableBlock &table = region.AddTable();
    std::vector<std::string> fields;
    for (const TDischargeColumn &column : columns) {
        table.AddColumn(column.Caption, column.Width, column.Align);
        fields.emplace_back(column.Field);
    }
    // Has to come before the two font lines, since it sets both fonts itself.
    StyleTable(table);
    // Fifteen columns across the page: a size smaller than the summary's.
    table.Font = {7};
    table.HeadingFont = {7, true};
    const TDischargeActivityDatas *data = Data;
    const TTemperatureType type = TemperatureType;
    table.RowCount = data ? data->Count() : 0;
    // Each cell is made on demand from the row in the borrowed list. A row of string 0 comes out
    // blank all over: GetFieldAsString gives " " for its texts, and the alarm mark is held back
    // here by the test on the string number.
    table.CellOf = [data, type, fields](int row, int column) -> TCell {
        const TDischargeActivityData &discharge = *data->GetItem(row);
        const std::string &field = fields[static_cast<std::size_t>(column)];
        if (field.empty()) // the alarm mark
            return {.Marker = discharge.GetAlarm() && discharge.GetStringNumber() != 0};
        return {Q(discharge.GetFieldAsString(field, type))};
    };
    region.AddSpacer(12);
}

void TQuessaryLayoutState::BuildEnd(TBlockList &body) const
{
    TRegion &configuration = body.AddRegion();
    // The caption and its rows move to the next page together instead of being split.
    configuration.KeepTogether = true;
    configuration.AddText("Configuration Details:", {11, true});
    TCaptionValueBlock &rows = configuration.AddCaptionValues();
    rows.CaptionWidth = 190;
    for (const TCaptionValueBlock::TRow &row : ConfigurationRows)
        rows.Add(row.Caption, row.Value);
    configuration.AddSpacer(10);
    TRegion &notes = body.AddRegion();
    // Trimming also removes line breaks, so a note of two empty lines, joined to a single break,
    // counts as empty and hides the whole region with its heading.
    notes.Visible = !UserNote.trimmed().isEmpty();
    notes.AddText("Notes:", {10, true});
    notes.AddMemo(UserNote);
}

TdmQuessary::TdmQuessary(const TReportLocale &locale) : FState(std::make_unique<TQuessaryLayoutState>(locale)) {}

// Defaulted here and not in the header, where TQuessaryLayoutState is only declared and a
// unique_ptr could not delete it. FDocument is destroyed before FState, so the document goes while
// its chart still exists.
TdmQuessary::~TdmQuessary() = default;

void TdmQuessary::SetLogoBitmap(const std::optional<QImage> &logo)
{
    // Only the document is dropped, as in the other setters. The chart stays until the next Build,
    // so the document never outlives what it draws.
    FDocument.reset();
    if (logo)
        FState->Logo = *logo;
}

void TdmQuessary::SetCompanyLogo(const std::optional<QImage> &logo)
{
    FDocument.reset();
    if (logo)
        FState->CompanyLogo = *logo;
}

void TdmQuessary::SetData(const TDischargeActivityDatas &data, const TDischargeSummaryByStrings &summaries,
                          bool ignoreShortDischarges, const std::vector<double> &lifetimeValues,
                          const std::vector<std::int32_t> &lifetimeKeys, TDateTime generated,
                          const std::string &errorText, const std::string & /*batteryAge*/,
                          const std::string & /*installationDate*/, const std::string & /*blockVoltage*/,
                          const std::string & /*batteryText*/, const std::string &siteName,
                          const std::string &periodText, const TConfigurationDetails &details)
{
    FDocument.reset();
    TQuessaryLayoutState &state = *FState;
    // Only the addresses of the two lists are kept, so they must live until the report is printed.
    // The texts and lifetime lists below are copied and may go after the call.
    state.Data = &data;
    state.Summaries = &summaries;
    state.IgnoreShortDischarges = ignoreShortDischarges;
    state.LifetimeValues = lifetimeValues;
    state.LifetimeKeys = lifetimeKeys;
    const TDateTimeParts parts = DecodeDateTime(generated);
    // The time is built from hour and minute alone, so seconds show as zero if the locale's short
    // format includes them.
    state.PrintedOn = Q(ReportFormatDate(generated, state.Locale)) + ' ' +
                      state.Locale.Locale.toString(QTime(parts.Hour, parts.Minute), state.Locale.ShortTime);
    state.ErrorText = Q(errorText);
    state.SiteName = Q(siteName);
    state.PeriodText = Q(periodText);
    // Takes out the rows with empty values made by the constructor, or those of an earlier call,
    // which would otherwise be printed as well.
    state.ConfigurationRows.clear();
    for (const auto &[key, caption] : ConfigurationCaptions)
        state.ConfigurationRows.push_back({caption, Q(details.GetValueAsString(key))});
}

void TdmQuessary::SetTemperatureType(TTemperatureType type)
{
    FDocument.reset();
    FState->TemperatureType = type;
}

void TdmQuessary::SetUserNote(const std::vector<std::string> &lines)
{
    FDocument.reset();
    QStringList text;
    for (const std::string &line : lines)
        text << Q(line);
    FState->UserNote = text.join('\n');
}

TReportDocument &TdmQuessary::Report()
{
    // Repeated calls return the same document until a setter drops it, so changes made to the
    // returned document or its chart last until then.
    if (!FDocument)
        FDocument = FState->Build();
    return *FDocument;
}

std::vector<QCustomPlot *> TdmQuessary::Charts() const
{
    // Empty until the first Report(). After a setter it still gives the chart of the last layout,
    // and the next Report() deletes that one, so the pointers should be fetched again after each
    // layout.
    if (!FState->Chart)
        return {};
    return {FState->Chart.get()};
}

} // namespace reports
