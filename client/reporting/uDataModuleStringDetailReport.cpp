/*
 * Assembles the printed string-detail report as a document of regions and fills them from the
 * readings in the point broker. BuildReport first adds the bands in page order, attaching a grid
 * or table helper to most of them, and then has the setup methods fill those helpers. Filling the
 * block table also sets FHasError, which decides whether the error-code page is shown, so
 * visibility is settled after it. The grids are built last, once their cells are set. The helpers
 * are members because the bands still draw from them after BuildReport returns.
 */
#include "client/reporting/uDataModuleStringDetailReport.h"

#include "KroShare/uKroVersion.h"
#include "client/foundation/uDateEdit.h"
#include "client/reporting/uReportBuilderColumnTableHelper.h"
#include "client/reporting/uReportBuilderTableHelper.h"
#include "client/reporting/uReportColor.h"
#include "client/reporting/uReportTableData.h"
#include "model/inputs/uMeasurementTypes.h"
#include "reports/uReportFooter.h"
#include "reports/uReportUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <QDateTime>

using namespace kroshare;
using namespace model;


using namespace reports;

namespace {

// The table column of this type has no "Critical Limit" heading and passes 1 instead of 3 to
// AddColumn.
constexpr int OhmicBaselineType = 12;
constexpr double ChartHeight = 175;
// Designed heights of the sub-reports' title and closing bands (13.229,
// 8.731 and 11.113 mm).
constexpr double HeaderClosingHeight = 50;
constexpr double TableClosingHeight = 33;
constexpr double DetailsTitleHeight = 42;

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string Formatted(int type, double value, bool asVariation = false)
{
    return DecodeMeasurementValue(type, asVariation, "", value);
}

// The highlight of a reading: alarm wins over warning; 0 for none.
std::int32_t HighlightOf(const TDataPointWithLimit &reading)
{
    // Testing the alarm first makes a reading with both flags set take the alarm color.
    if (reading.GetInAlarm())
        return ReportAlarmColorValue;
    return reading.GetInWarning() ? ReportWarningColorValue : 0;
}

} // namespace

std::string StringDetailLimitsText(int measurementType, double lowLimit, double highLimit)
{
    std::string text;
    // The dash is added only when a high limit follows, and the high limit brings its own leading
    // blank. Limits that format as 10 and 12 therefore give "10 -  12", and 12 alone gives " 12".
    if (MeasurementIsValid(lowLimit)) {
        text = Formatted(measurementType, lowLimit);
        if (MeasurementIsValid(highLimit))
            text += " - ";
    }
    if (MeasurementIsValid(highLimit))
        text += " " + Formatted(measurementType, highLimit);
    return text.empty() ? " - " : text;
}

TDataModuleStringDetailReport::TDataModuleStringDetailReport() = default;

TDataModuleStringDetailReport::~TDataModuleStringDetailReport() = default;

void TDataModuleStringDetailReport::BuildReport(const std::string &title, const std::string &siteName,
                                                const std::string &fontName)
{
    // Charts and helpers of an earlier build go before the document is replaced, since they were
    // set up on its regions. FTable also goes before SetupAndFillTable replaces the cells it was
    // given.
    FCharts.Clear();
    FHeaderGrid.reset();
    FStatisticsGrid.reset();
    FTable.reset();
    FDetailsGrid.reset();
    FErrorCodes.reset();
    // SetupAndFillTable can only raise this flag, so without the reset a fault from an earlier
    // build would show the error codes again.
    FHasError = false;
    FDocument = std::make_unique<TReportDocument>();
    TReportDocument &document = *FDocument;
    const double width = SetupStringDetailDocument(document, fontName);
    const TStringDetailSource source = Source();

    const TReportLocale &locale = ReportLocale();
    const QString printedOn =
        locale.Locale.toString(QDateTime::currentDateTime(), locale.ShortDate + QLatin1Char(' ') + locale.ShortTime);
    SetReportFooter(document, width, "String Detail Report", FCorvaneLogo, printedOn);
    AddReportTitleBand(document.Title, width, Q(title), FCompanyLogo);
    TTextBlock &site = document.Title.AddText(Q(siteName), {12});
    site.Color = ReportColor(ReportTextColorValue);

    TRegion &header = document.Title.AddRegion();
    // The 7 matches the seven caption rows that SetupAndFillHeaderGrid goes through; change both
    // together.
    FHeaderGrid = std::make_unique<TReportBuilderColumnTableHelper>(header, 7);
    // The grids draw below their bands' designed height: the closing bands
    // of their sub-reports give them room.
    header.AddSpacer(HeaderClosingHeight);
    TRegion &stats = document.Title.AddRegion();
    TTextBlock &statsTitle = stats.AddText("Statistics", {12});
    statsTitle.Color = ReportColor(ReportTextColorValue);
    FStatisticsGrid = std::make_unique<TReportBuilderColumnTableHelper>(stats, 5);
    stats.AddSpacer(HeaderClosingHeight);
    SetStringDetailGridPictures(*FHeaderGrid);
    SetStringDetailGridPictures(*FStatisticsGrid);
    document.Title.AddPageBreak();

    TRegion &charts = document.Body.AddRegion();
    charts.KeepTogether = true;
    document.Body.AddPageBreak();
    TRegion &table = document.Body.AddRegion();
    FTable = std::make_unique<TReportBuilderTableHelper>(table);
    table.AddSpacer(TableClosingHeight);
    // This break and pageBreak2 are kept by name because their visibility is decided further down,
    // after the table has been filled.
    TPageBreakBlock &pageBreak4 = document.Body.AddPageBreak();
    TRegion &details = document.Body.AddRegion();
    details.AddSpacer(DetailsTitleHeight);
    FDetailsGrid = std::make_unique<TReportBuilderColumnTableHelper>(details, 6);
    SetStringDetailGridPictures(*FDetailsGrid);
    TPageBreakBlock &pageBreak2 = document.Body.AddPageBreak();
    TRegion &errorCodes = document.Body.AddRegion();
    SetStringDetailTablePictures(*FTable);

    // The regions above already fix the page order, so the filling calls need not follow it.
    // SetupAndFillTable must still run before FHasError is read.
    SetupAndFillHeaderGrid(source);
    FillStringDetailStatistics(*FStatisticsGrid, source, FDisplayGroupMonoblockStats);
    SetupAndFillTable();
    FillStringDetailDetails(*FDetailsGrid, FUserDetails);
    AddStringDetailCharts(charts, width, ChartHeight, true, document, source, FDisplayGroupGraph, FShowLimits,
                          FCharts);
    FTable->BeforeReportPrint();

    // Each page break is hidden together with the region behind it; a break left visible before a
    // hidden region would start a page with nothing on it.
    pageBreak4.Visible = FShowUserDetails;
    details.Visible = FShowUserDetails;
    pageBreak2.Visible = FHasError;
    errorCodes.Visible = FHasError;
    // FErrorCodes stays null in a report without faulty readings, unlike the other helpers, which
    // exist after each build.
    if (FHasError) {
        FErrorCodes = std::make_unique<TReportBuilderTableHelper>(errorCodes);
        errorCodes.AddSpacer(TableClosingHeight);
        FillStringDetailErrorCodes(*FErrorCodes, FMonitorType);
    }
    FHeaderGrid->Build();
    FStatisticsGrid->Build();
    FDetailsGrid->Build();
}

void TDataModuleStringDetailReport::SetupAndFillHeaderGrid(const TStringDetailSource &readings)
{
    TReportBuilderColumnTableHelper &grid = *FHeaderGrid;
    // Two pairs of columns, 100 wide each, stand either side of a narrow one of width 3. The
    // caption loop below fills the left pair.
    grid.AddColumn(0, "Details", 100, 1);
    grid.AddColumn(0, "", 100, 0);
    grid.AddColumn(0, "", 3, 1);
    grid.AddColumn(0, "", 100, 1);
    grid.AddColumn(0, "", 100, 0);
    // A caption is also the id under which its value cell is registered, so renaming one means
    // changing the matching SetCellById call. The empty entry leaves row 4 as a gap before the
    // alarm counts.
    const char *captions[] = {"String", "State", "Date", "Time", "", "Alarms", "Warnings"};
    for (int row = 0; row < 7; ++row) {
        // Skipping keeps the row index, so without the time row 3 stays empty and "Alarms" remains
        // in row 5. No "Time" cell is registered then, which is why its value is set under the
        // same condition below.
        if (std::string_view(captions[row]) == "Time" && !FShowTime)
            continue;
        grid.SetCell(0, row, captions[row]);
        grid.RegisterCell(1, row, captions[row]);
    }
    AddStringDetailStringReadings(grid, readings, FDisplayGroupStringStats);

    const TReportLocale &locale = ReportLocale();
    const QDateTime moment = ToQDateTime(FTimestamp);
    grid.SetCellById("String", FStringName);
    grid.SetCellById("State", StringEnumToStringState(FStringState));
    grid.SetCellById("Date", locale.Locale.toString(moment.date(), locale.ShortDate).toStdString());
    if (FShowTime)
        grid.SetCellById("Time", locale.Locale.toString(moment.time(), locale.LongTime).toStdString());
    int warningCount = 0;
    int alarmCount = 0;
    std::vector<int> warnings, alarms;
    // The call also fills lists of warnings and alarms; the header prints just the two counts.
    FPointBroker.CountAlarms(FR3300ID, FStringNumber, true, warningCount, alarmCount, warnings, alarms);
    grid.SetCellById("Alarms", std::to_string(alarmCount));
    grid.SetCellById("Warnings", std::to_string(warningCount));
}

void TDataModuleStringDetailReport::SetupAndFillTable()
{
    TReportBuilderTableHelper &table = *FTable;
    table.AddColumn("Block", "", "", 60, true, "Block", 1, 0);
    for (int i = 0; i < FDisplayGroupTable.Count(); ++i) {
        const int number = FDisplayGroupTable.Get(i);
        // A type in the display group that the registry does not know gets no column.
        if (!FMeasurementTypes.GetItemByPrimaryKey(number))
            continue;
        const bool baseline = number == OhmicBaselineType;
        // The type number as text is the column's name, and the cells below use the same text to
        // find their column: a reading of type 12 goes to column "12".
        table.AddColumn(GetHeadlessMeasurementNameAndSymbol(number), "Value", baseline ? "" : "Critical Limit", 130,
                        true, std::to_string(number), baseline ? 1 : 3, 2);
    }
    FTableCells = std::make_unique<TReportTableDatas>();
    std::vector<int> monoblocks;
    FPointBroker.ListMonoblocks(FR3300ID, FStringNumber, AnyDataPointField, monoblocks);
    for (std::size_t r = 0; r < monoblocks.size(); ++r) {
        // Rows are numbered by position, not by monoblock number: monoblocks 3 and 7 fill rows 0
        // and 1. The row count given to AddData relies on this.
        const int row = static_cast<int>(r);
        TReportTableData &block = *FTableCells->Add();
        block.SetColumnName("Block");
        block.SetRowNumber(row);
        block.SetValue(std::to_string(monoblocks[r]));
        TDataPointWithLimits readings;
        FPointBroker.GetDataPoints(FR3300ID, FStringNumber, monoblocks[r], AnyDataPointField, readings);
        for (const TDataPointWithLimit *reading : readings.Records()) {
            const int number = reading->GetMeasurementType();
            TReportTableData &cell = *FTableCells->Add();
            cell.SetColumnName(std::to_string(number));
            cell.SetRowNumber(row);
            cell.SetValue(Formatted(number, reading->GetValue()));
            cell.SetSubValue(StringDetailLimitsText(number, reading->GetLowLimit(), reading->GetHighLimit()));
            // Zero stands for no highlight, so a highlight color must never have the value 0.
            if (const std::int32_t color = HighlightOf(*reading)) {
                cell.SetHighlight(true);
                cell.SetHighlightColor(color);
            }
            // One invalid value is enough to bring up the error-code page. The check covers each
            // reading fetched for the block, not just the types chosen for the table.
            if (!MeasurementIsValid(reading->GetValue()))
                FHasError = true;
        }
    }
    table.AddData(*FTableCells, static_cast<int>(monoblocks.size()));
}
