/*
 * Assembles the detail report of one string as a document of bands: title, header and statistics,
 * then charts, the module table, and optional user details and error codes. BuildReport drives the
 * sequence and AddHeader fills the key grid near the top. Readings and alarm counts come from
 * FPointBroker, selected by FR3300ID and FStringNumber. The document, charts and error-code helper
 * are members because they are still needed after BuildReport returns.
 */
#include "client/reporting/uDataModuleStringDetailLithiumReport.h"

#include "KroShare/uKroClock.h"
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

// The FStringState value that means no state is to be shown; AddHeader then leaves the State row
// blank.
constexpr int NoState = -3;
// Supplies the name and symbol passed to the module table. The same type also appears in
// TableTypes, so its readings count in the validity check.
constexpr int BlockTemperature = 7;
constexpr double ChartHeight = 220;
// The gap below a grid: its drawing reaches a row below its band.
constexpr double GridSummaryHeight = 50;

// The readings the module table shows; a faulty one brings the error codes.
constexpr int TableTypes[] = {1, 7, 68, 70, 71, 72, 73};

// Formats the date in the locale's short form and, if asked, appends a space and the short time.
// The footer uses both parts, the header's Date cell only the first.
QString Printed(const TReportLocale &locale, TDateTime when, bool withTime)
{
    const TDateTimeParts parts = DecodeDateTime(when);
    QString text = locale.Locale.toString(QDate(parts.Year, parts.Month, parts.Day), locale.ShortDate);
    if (withTime)
        text += ' ' + locale.Locale.toString(QTime(parts.Hour, parts.Minute, parts.Second), locale.ShortTime);
    return text;
}

} // namespace

TDataModuleStringDetailLithiumReport::TDataModuleStringDetailLithiumReport()
    : FReportTableDatas(std::make_unique<TReportTableDatas>())
{
}

TDataModuleStringDetailLithiumReport::~TDataModuleStringDetailLithiumReport() = default;

// Can be called again on the same object, since it replaces the document and clears what the last
// run left. The fields it reads, such as the string number, display groups and show flags, must be
// set beforehand.
void TDataModuleStringDetailLithiumReport::BuildReport(const std::string &title, const std::string &siteName,
                                                       const std::string &fontName)
{
    // A new document first: the old one's bands point into the charts.
    FDocument = std::make_unique<TReportDocument>();
    // The old helper was built on the previous document's body and is recreated only when errors
    // exist, so it has to go here. FHasError needs its own reset because the loop below only ever
    // sets it to true.
    FErrorCodes.reset();
    FCharts.Clear();
    FHasError = false;

    TReportDocument &document = *FDocument;
    const double width = SetupStringDetailDocument(document, fontName);
    const TStringDetailSource source = Source();

    SetReportFooter(document, width, "String Detail Report", FCorvaneLogo,
                    Printed(ReportLocale(), Now(), true));
    AddReportTitleBand(document.Title, width, QString::fromStdString(title), FCompanyLogo);
    TTextBlock &site = document.Title.AddText(QString::fromStdString(siteName), {12});
    site.Color = ReportColor(ReportTextColorValue);
    document.Title.AddSpacer(6);
    AddHeader(document.Title, source);
    document.Title.AddSpacer(GridSummaryHeight);
    TTextBlock &statistics = document.Title.AddText("Statistics", {12});
    statistics.Color = ReportColor(ReportTextColorValue);
    {
        TReportBuilderColumnTableHelper grid(document.Title, 5);
        SetStringDetailGridPictures(grid);
        FillStringDetailStatistics(grid, source, FDisplayGroupMonoblockStats);
        grid.Build();
    }
    document.Title.AddSpacer(GridSummaryHeight);
    document.Title.AddPageBreak();

    TRegion &charts = document.Body.AddRegion();
    charts.KeepTogether = true;
    AddStringDetailCharts(charts, width, ChartHeight, false, document, source, FDisplayGroupGraph, FShowLimits,
                          FCharts);
    document.Body.AddPageBreak();
    // Must come before the table is added: this call fills FReportTableDatas and returns the
    // FModules value, both of which the next call takes.
    FModules = PopulateLithiumReportTable(FPointBroker, FR3300ID, FStringNumber, *FReportTableDatas);
    AddLithiumModuleTable(document.Body, width, *FReportTableDatas, FModules,
                          QString::fromStdString(GetHeadlessMeasurementNameAndSymbol(BlockTemperature)));
    // One invalid reading of any listed type is enough to set FHasError. The loop has to finish
    // before the error section below, which uses the flag for both its page break and its table.
    for (const int type : TableTypes) {
        TDataPointWithLimits readings;
        FPointBroker.GetDataPoints(FR3300ID, FStringNumber, AnyDataPointField, type, readings);
        for (const TDataPointWithLimit *reading : readings.Records())
            if (!MeasurementIsValid(reading->GetValue()))
                FHasError = true;
    }
    TPageBreakBlock &beforeDetails = document.Body.AddPageBreak();
    // The break is always added but is visible only when details follow, so leaving them out
    // brings no extra page. The error section works the same way.
    beforeDetails.Visible = FShowUserDetails;
    if (FShowUserDetails) {
        TReportBuilderColumnTableHelper grid(document.Body, 6);
        SetStringDetailGridPictures(grid);
        FillStringDetailDetails(grid, FUserDetails);
        grid.Build();
    }
    TPageBreakBlock &beforeErrors = document.Body.AddPageBreak();
    beforeErrors.Visible = FHasError;
    // Unlike the grids above, which are built at once and dropped, this helper is kept in a member
    // so that it still exists when pagination asks for its rows.
    if (FHasError) {
        // The error-code table's rows come from its helper during pagination.
        FErrorCodes = std::make_unique<TReportBuilderTableHelper>(document.Body);
        FillStringDetailErrorCodes(*FErrorCodes, FMonitorType);
    }
}

// Caption and key columns of the string, its state, date and alarm counts,
// then pairs of columns of the string-level readings (at most seven).
void TDataModuleStringDetailLithiumReport::AddHeader(TBlockList &blocks, const TStringDetailSource &source)
{
    TReportBuilderColumnTableHelper grid(blocks, 7);
    SetStringDetailGridPictures(grid);
    grid.AddColumn(0, "Details", 100, 1);
    grid.AddColumn(1, "", 100, 0);
    grid.AddColumn(0, "", 3, 1);
    grid.AddColumn(0, "", 100, 1);
    grid.AddColumn(0, "", 100, 0);
    const bool withState = FStringState != NoState;
    // Each caption doubles as the ID of its value cell, so it must match the text given to
    // SetCellById below. Blank entries hold their place and register no cell: without state and
    // time, rows 1, 3 and 4 stay empty while Alarms remains in row 5.
    const std::string rows[] = {"String", withState ? "State" : "", "Date", FShowTime ? "Time" : "",
                                "",       "Alarms",                  "Warnings"};
    for (int row = 0; row < 7; ++row) {
        grid.SetCell(0, row, rows[row]);
        if (!rows[row].empty())
            grid.RegisterCell(1, row, rows[row]);
    }
    AddStringDetailStringReadings(grid, source, FDisplayGroupStringStats);

    grid.SetCellById("String", FStringName);
    // Repeats the condition used for the caption, because the "State" ID is registered only in
    // that case. The "Time" cell below follows FShowTime for the same reason.
    if (withState)
        grid.SetCellById("State", StringEnumToStringState(FStringState));
    grid.SetCellById("Date", Printed(ReportLocale(), FTimestamp, false).toStdString());
    if (FShowTime) {
        const TDateTimeParts parts = DecodeDateTime(FTimestamp);
        grid.SetCellById("Time", ReportLocale()
                                         .Locale.toString(QTime(parts.Hour, parts.Minute, parts.Second),
                                                          ReportLocale().LongTime)
                                         .toStdString());
    }
    int warnings = 0, alarms = 0;
    std::vector<int> warned, alarmed;
    // The counts come back through reference arguments, warnings before alarms. Both are int, so
    // swapping them would still compile and print each count under the other's caption.
    FPointBroker.CountAlarms(FR3300ID, FStringNumber, true, warnings, alarms, warned, alarmed);
    grid.SetCellById("Alarms", std::to_string(alarms));
    grid.SetCellById("Warnings", std::to_string(warnings));
    grid.Build();
}
