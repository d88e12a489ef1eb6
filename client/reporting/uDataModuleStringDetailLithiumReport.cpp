#include "client/reporting/uDataModuleStringDetailLithiumReport.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/reporting/uReportBuilderColumnTableHelper.h"
#include "client/reporting/uReportBuilderTableHelper.h"
#include "client/reporting/uReportColor.h"
#include "client/reporting/uReportTableData.h"
#include "client/reporting/uStringDetailPictures.h"
#include "model/inputs/uMeasurementTypes.h"
#include "reports/uChartUtils.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPages.h"
#include "reports/uReportPrinter.h"
#include "reports/uReportUtils.h"
#include "server/alarms/uMeasurementCodeConv.h"

#include <qcustomplot.h>

#include <optional>
#include <sstream>

using namespace reports;

namespace {

constexpr int DeviceLevelString = 2;
constexpr int DeviceLevelMonoblock = 3;
constexpr int NoState = -3;
constexpr int BlockTemperature = 7;
constexpr double ChartHeight = 220;
constexpr double ChartGap = 10;
// The gap below a grid: its drawing reaches a row below its band.
constexpr double GridSummaryHeight = 50;

// The readings the module table shows; a faulty one brings the error codes.
constexpr int TableTypes[] = {1, 7, 68, 70, 71, 72, 73};

// The grids' pieces: edges, clear, shaded and split backgrounds.
void SetGridPictures(TReportBuilderColumnTableHelper &grid)
{
    const TStringDetailPictures &pictures = StringDetailPictures();
    grid.SetPictures(pictures.HeaderTableEnd, pictures.HeaderTableEnd, pictures.HeaderTableClear,
                     pictures.HeaderTableShaded, pictures.HeaderTableSplit);
}

std::vector<int> Channels(const TSupportedMeasurementType &type)
{
    std::vector<int> channels;
    std::stringstream text(type.GetDeviceChannels());
    std::string item;
    while (std::getline(text, item, ','))
        if (!item.empty())
            channels.push_back(std::atoi(item.c_str()));
    return channels;
}

std::string Key(int type, int channel)
{
    return std::to_string(type) + "," + std::to_string(channel);
}

QString Printed(const TReportLocale &locale, TDateTime when, bool withTime)
{
    const TDateTimeParts parts = DecodeDateTime(when);
    QString text = locale.Locale.toString(QDate(parts.Year, parts.Month, parts.Day), locale.ShortDate);
    if (withTime)
        text += ' ' + locale.Locale.toString(QTime(parts.Hour, parts.Minute, parts.Second), locale.ShortTime);
    return text;
}

// The readings (copies) as the charts show them: temperatures in the
// registry's unit; what is no reading stays as it is.
void ConvertForDisplay(TDataPointWithLimits &readings)
{
    for (TDataPointWithLimit *reading : readings.Records()) {
        const int type = reading->GetMeasurementType();
        const auto shown = [type](double value) { return MeasurementIsValid(value) ? ConvertValue(type, value) : value; };
        reading->SetValue(shown(reading->GetValue()));
        reading->SetLowLimit(shown(reading->GetLowLimit()));
        reading->SetHighLimit(shown(reading->GetHighLimit()));
        reading->SetLowWarning(shown(reading->GetLowWarning()));
        reading->SetHighWarning(shown(reading->GetHighWarning()));
    }
}

} // namespace

TDataModuleStringDetailLithiumReport::TDataModuleStringDetailLithiumReport()
    : FReportTableDatas(std::make_unique<TReportTableDatas>()), FDocument(std::make_unique<TReportDocument>())
{
}

TDataModuleStringDetailLithiumReport::~TDataModuleStringDetailLithiumReport()
{
    // The document's bands point into the charts: it goes first.
    FDocument.reset();
}

void TDataModuleStringDetailLithiumReport::ApplyMeasurementTypes(const TSupportedMeasurementTypes &types,
                                                                 const TIntegerList &graph, const TIntegerList &table,
                                                                 const TIntegerList &monoblockStats,
                                                                 const TIntegerList &stringStats)
{
    FMeasurementTypes.Clear();
    for (const TSupportedMeasurementType *type : types.Records())
        type->AssignTo(*FMeasurementTypes.Add());
    FDisplayGroupGraph = graph;
    FDisplayGroupTable = table;
    FDisplayGroupMonoblockStats = monoblockStats;
    FDisplayGroupStringStats = stringStats;
}

void TDataModuleStringDetailLithiumReport::SetUserDetails(const std::string &user, const std::string &host,
                                                          const std::string &softwareVersion,
                                                          const std::string &hardwareVersion,
                                                          const std::string &timezone,
                                                          const std::string &serialNumber)
{
    FUser = user;
    FHost = host;
    FSoftwareVersion = softwareVersion;
    FHardwareVersion = hardwareVersion;
    FTimezone = timezone;
    FSerialNumber = serialNumber;
    FShowUserDetails = true;
}

void TDataModuleStringDetailLithiumReport::CreateReport(
        const std::string &title, int r3300ID, int monitorType, const std::string &siteName, int stringNumber,
        const std::string &stringName, int stringState, TDateTime timestamp, bool showTime,
        const std::string &fileName, const TDataPointWithLimits &limits, bool showLimits, QWidget *window,
        bool useArchive, const std::string &fontName, bool openAfter)
{
    FPointBroker.Clear();
    FPointBroker.UpdateData(limits);
    FR3300ID = r3300ID;
    FMonitorType = monitorType;
    FStringNumber = stringNumber;
    FStringName = stringName;
    FStringState = stringState;
    FTimestamp = timestamp;
    FShowTime = showTime;
    FShowLimits = showLimits;

    BuildReport(title, siteName, fontName);

    std::optional<TPdfArchiveRoute> route;
    if (useArchive) {
        std::string archive = fileName;
        const std::size_t dot = archive.rfind('.');
        const std::size_t slash = archive.rfind('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
            archive.erase(dot);
        route = ConversionLibraryRoute(archive + ".raf");
    }
    PrintPdfAs(*FDocument, fileName, route);
    // The dialog interface opens with the desktop's own window: window only
    // stands for the caller's.
    (void)window;
    if (openAfter)
        if (const auto dialogs = ClientDialogs())
            dialogs->OpenWithDesktop(fileName);
}

void TDataModuleStringDetailLithiumReport::BuildReport(const std::string &title, const std::string &siteName,
                                                       const std::string &fontName)
{
    // A new document first: the old one's bands point into the charts.
    FDocument = std::make_unique<TReportDocument>();
    FErrorCodes.reset();
    FReportCharts.clear();
    FReportChartHelpers.clear();
    FHasError = false;

    TReportDocument &document = *FDocument;
    document.Setup.Paper = TPaperSize::A4;
    document.Setup.Orientation = QPageLayout::Landscape;
    document.Setup.MarginsMm = QMarginsF(12.7, 12.7, 6.35, 6.35);
    document.Setup.Title = "Status Detail";
    document.Setup.Creator = "Velto";
    if (!fontName.empty())
        document.FontFamily = QString::fromStdString(fontName);
    const double width = PrintableSizeOf(document.Setup).width();

    SetReportFooter(document, width, "String Detail Report", FCorvaneLogo,
                    Printed(ReportLocale(), Now(), true));
    AddReportTitleBand(document.Title, width, QString::fromStdString(title), FCompanyLogo);
    TTextBlock &site = document.Title.AddText(QString::fromStdString(siteName), {12});
    site.Color = ReportColor(ReportTextColorValue);
    document.Title.AddSpacer(6);
    AddHeader(document.Title);
    document.Title.AddSpacer(GridSummaryHeight);
    TTextBlock &statistics = document.Title.AddText("Statistics", {12});
    statistics.Color = ReportColor(ReportTextColorValue);
    AddStatistics(document.Title);
    document.Title.AddSpacer(GridSummaryHeight);
    document.Title.AddPageBreak();

    AddCharts(document.Body, width);
    document.Body.AddPageBreak();
    FModules = PopulateLithiumReportTable(FPointBroker, FR3300ID, FStringNumber, *FReportTableDatas);
    AddLithiumModuleTable(document.Body, width, *FReportTableDatas, FModules,
                          QString::fromStdString(GetHeadlessMeasurementNameAndSymbol(BlockTemperature)));
    for (const int type : TableTypes) {
        TDataPointWithLimits readings;
        FPointBroker.GetDataPoints(FR3300ID, FStringNumber, AnyDataPointField, type, readings);
        for (const TDataPointWithLimit *reading : readings.Records())
            if (!MeasurementIsValid(reading->GetValue()))
                FHasError = true;
    }
    TPageBreakBlock &beforeDetails = document.Body.AddPageBreak();
    beforeDetails.Visible = FShowUserDetails;
    if (FShowUserDetails)
        AddDetails(document.Body);
    TPageBreakBlock &beforeErrors = document.Body.AddPageBreak();
    beforeErrors.Visible = FHasError;
    if (FHasError)
        AddErrorCodes(document.Body);
}

// Caption and key columns of the string, its state, date and alarm counts,
// then pairs of columns of the string-level readings (at most seven).
void TDataModuleStringDetailLithiumReport::AddHeader(TBlockList &blocks)
{
    TReportBuilderColumnTableHelper grid(blocks, 7);
    SetGridPictures(grid);
    grid.AddColumn(0, "Details", 100, 1);
    grid.AddColumn(1, "", 100, 0);
    grid.AddColumn(0, "", 3, 1);
    grid.AddColumn(0, "", 100, 1);
    grid.AddColumn(0, "", 100, 0);
    const bool withState = FStringState != NoState;
    const std::string rows[] = {"String", withState ? "State" : "", "Date", FShowTime ? "Time" : "",
                                "",       "Alarms",                  "Warnings"};
    for (int row = 0; row < 7; ++row) {
        grid.SetCell(0, row, rows[row]);
        if (!rows[row].empty())
            grid.RegisterCell(1, row, rows[row]);
    }
    int column = 3, row = 0;
    for (const TSupportedMeasurementType *type : FMeasurementTypes.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (FDisplayGroupStringStats.IndexOf(number) < 0)
            continue;
        const std::vector<int> channels = Channels(*type);
        for (const int channel : channels) {
            std::string caption = GetHeadlessName(number);
            if (channels.size() > 1)
                caption += " " + std::to_string(channel);
            grid.SetCell(column, row, caption);
            grid.RegisterCell(column + 1, row, Key(number, channel));
            if (++row > 6) {
                row = 0;
                column += 2;
            }
        }
    }

    grid.SetCellById("String", FStringName);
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
    FPointBroker.CountAlarms(FR3300ID, FStringNumber, true, warnings, alarms, warned, alarmed);
    grid.SetCellById("Alarms", std::to_string(alarms));
    grid.SetCellById("Warnings", std::to_string(warnings));
    for (const TSupportedMeasurementType *type : FMeasurementTypes.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (GetDeviceLevel(number) != DeviceLevelString)
            continue;
        for (const int channel : Channels(*type)) {
            const TDataPointWithLimit *reading = FPointBroker.GetDataPoint(FR3300ID, FStringNumber, channel, number);
            if (!reading)
                continue;
            const std::string key = Key(number, channel);
            grid.SetCellById(key, DecodeMeasurementValueWithSymbol(number, reading->GetValue()));
            if (reading->GetInAlarm())
                grid.SetCellBackgroundColor(key, LithiumAlarmColor);
            else if (reading->GetInWarning())
                grid.SetCellBackgroundColor(key, LithiumWarningColor);
        }
    }
    grid.Build();
}

void TDataModuleStringDetailLithiumReport::AddStatistics(TBlockList &blocks)
{
    TReportBuilderColumnTableHelper grid(blocks, 5);
    SetGridPictures(grid);
    grid.AddColumn(0, "", 120, 1);
    const char *rows[] = {"Min", "Max", "Variation", "Average", "Median"};
    for (int row = 0; row < 5; ++row)
        grid.SetCell(0, row, rows[row]);
    for (const TSupportedMeasurementType *type : FMeasurementTypes.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (FDisplayGroupMonoblockStats.IndexOf(number) < 0)
            continue;
        const int column = grid.ColCount();
        grid.AddColumn(0, GetHeadlessMeasurementNameAndSymbol(number), 140, 2);
        for (int row = 0; row < 5; ++row)
            grid.RegisterCell(column, row, std::string(rows[row]) + "," + std::to_string(number));
    }
    for (const TSupportedMeasurementType *type : FMeasurementTypes.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (GetDeviceLevel(number) != DeviceLevelMonoblock)
            continue;
        const TDataPointStatistics figures = FPointBroker.CalculateStatistics(FR3300ID, FStringNumber, number);
        const std::string suffix = "," + std::to_string(number);
        const auto value = [number](double v, bool variation = false) {
            return DecodeMeasurementValue(number, variation, "", v);
        };
        grid.SetCellById("Average" + suffix, value(figures.Average));
        grid.SetCellById("Median" + suffix, value(figures.Median));
        grid.SetCellById("Variation" + suffix, value(figures.Variation, true));
        grid.SetCellById("Max" + suffix, "#" + std::to_string(figures.MaxMonoblock) + ":" + value(figures.MaxValue));
        grid.SetCellById("Min" + suffix, "#" + std::to_string(figures.MinMonoblock) + ":" + value(figures.MinValue));
    }
    grid.Build();
}

// One bar chart per chosen type, kept together on a page.
void TDataModuleStringDetailLithiumReport::AddCharts(TBlockList &blocks, double width)
{
    TRegion &charts = blocks.AddRegion();
    charts.KeepTogether = true;
    const QColor alarm = ReportColor(LithiumAlarmColor);
    const QColor warning = ReportColor(LithiumWarningColor);
    bool first = true;
    for (const TSupportedMeasurementType *type : FMeasurementTypes.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (FDisplayGroupGraph.IndexOf(number) < 0)
            continue;
        TDataPointWithLimits readings;
        FPointBroker.GetDataPointsForString(FR3300ID, FStringNumber, AnyDataPointField, number, readings);
        auto chart = std::make_unique<QCustomPlot>();
        chart->setBackground(Qt::white);
        QLinearGradient panel(0, 0, 0, 1);
        panel.setCoordinateMode(QGradient::ObjectMode);
        panel.setColorAt(0, Qt::white);
        panel.setColorAt(1, QColor(232, 232, 232));
        chart->axisRect()->setBackground(QBrush(panel));
        const QFont font = FDocument->FontOf({8});
        for (QCPAxis *axis : chart->axisRect()->axes()) {
            axis->setBasePen(QPen(QColor(227, 227, 227)));
            axis->setLabelFont(font);
            axis->setTickLabelFont(font);
        }
        chart->xAxis->setLabel(QString::fromStdString(GetName(number)));
        chart->yAxis->setLabel(QString::fromStdString(GetMeasurementTypeAndSymbol(number)));
        auto helper = std::make_unique<TBarChartHelper>();
        TBarChartHelperSettings &settings = helper->Settings();
        settings.SetView3D(false);
        settings.SetTitleVisible(false);
        settings.SetAutoScale(true);
        settings.SetLeftAxisIncrement(0.1);
        settings.SetXValueField("MonoblockNumber");
        settings.SetYValueField("Value");
        settings.SetLowLimitField("LowLimit");
        settings.SetHighLimitField("HighLimit");
        settings.SetLowWarningField("LowWarning");
        settings.SetHighWarningField("HighWarning");
        settings.SetLimitLineColor(alarm);
        settings.SetWarningLineColor(warning);
        settings.SetLimitLineWidth(1);
        settings.SetWarningLineWidth(1);
        settings.SetLegendVisible(false);
        settings.SetBarLegendTitle(type->GetDescription());
        settings.SetTitle(type->GetDescription());
        settings.SetHoveringEnabled(true);
        settings.SetShowLimits(FShowLimits);
        const TDataPointLimitsSet set = FPointBroker.MeasurementTypeHasLimitsSet(FR3300ID, FStringNumber, number);
        settings.SetLowLimit(set.LowLimit);
        settings.SetHighLimit(set.HighLimit);
        settings.SetLowWarning(set.LowWarning);
        settings.SetHighWarning(set.HighWarning);
        ConvertForDisplay(readings);
        if (readings.Count() > 0)
            helper->Execute(chart.get(), readings, "default");
        reports::TakeOutHiddenLegend(*chart);
        if (!first)
            charts.AddSpacer(ChartGap);
        first = false;
        charts.AddChart(*chart, {width - 8, ChartHeight}, 4);
        FReportCharts[number] = std::move(chart);
        FReportChartHelpers[number] = std::move(helper);
    }
}

void TDataModuleStringDetailLithiumReport::AddDetails(TBlockList &blocks)
{
    TReportBuilderColumnTableHelper grid(blocks, 6);
    SetGridPictures(grid);
    grid.AddColumn(0, "Details", 200, 1);
    grid.AddColumn(0, "", 200, 0);
    const std::string captions[] = {"User name", "Connection", "Software Version",
                                    "Hardware Version", "Timezone", "Serial Number"};
    const std::string values[] = {FUser, FHost, FSoftwareVersion, FHardwareVersion, FTimezone, FSerialNumber};
    for (int row = 0; row < 6; ++row) {
        grid.SetCell(0, row, captions[row]);
        grid.SetCell(1, row, values[row]);
    }
    grid.Build();
}

// Every group of the controller model's error codes, then its codes.
void TDataModuleStringDetailLithiumReport::AddErrorCodes(TBlockList &blocks)
{
    FErrorCodes = std::make_unique<TReportBuilderTableHelper>(blocks);
    const TStringDetailPictures &pictures = StringDetailPictures();
    FErrorCodes->SetPictures(pictures.TableLeft, pictures.TableRight, pictures.TableBand, pictures.TableDevider,
                             pictures.TableRowLeft, pictures.TableRowRight, pictures.TableRowBand,
                             pictures.TableRowDevider);
    FErrorCodes->AddColumn("Error Number", "", "", 120, true, "number", 1, 0);
    FErrorCodes->AddColumn("Error Description", "", "", 460, true, "description", 1, 0);
    const std::string model = FMonitorType == 2 ? "R3302" : "R3300";
    const TErrorCodesList catalogue;
    std::vector<std::string> groups;
    catalogue.ListGroups(model, groups);
    TReportTableDatas cells;
    int row = 0;
    const auto add = [&](const std::string &number, const std::string &description) {
        TReportTableData *cell = cells.Add();
        cell->SetColumnName("number");
        cell->SetRowNumber(row);
        cell->SetValue(number);
        cell = cells.Add();
        cell->SetColumnName("description");
        cell->SetRowNumber(row);
        cell->SetValue(description);
        ++row;
    };
    for (const std::string &group : groups) {
        add("Group", group);
        std::vector<std::string> codes;
        catalogue.ListErrorCodes(group, codes);
        for (const std::string &code : codes)
            add(code, catalogue.GetErrorDescription(model, code));
    }
    FErrorCodes->AddData(cells, row);
    FErrorCodes->BeforeReportPrint();
}
