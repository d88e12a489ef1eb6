#include "client/reporting/uDataModuleStringDetailReport.h"

#include "KroShare/uKroVersion.h"
#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uDateEdit.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/reporting/uReportBuilderColumnTableHelper.h"
#include "client/reporting/uReportBuilderTableHelper.h"
#include "client/reporting/uReportColor.h"
#include "client/reporting/uReportTableData.h"
#include "client/reporting/uStringDetailPictures.h"
#include "model/inputs/uMeasurementTypes.h"
#include "reports/uChartUtils.h"
#include "reports/uChartHelper.h"
#include "reports/uReportFooter.h"
#include "reports/uReportPrinter.h"
#include "reports/uReportUtils.h"
#include "server/alarms/uMeasurementCodeConv.h"

#include <QDateTime>

#include <qcustomplot.h>

#include <optional>
#include <sstream>

using namespace reports;

namespace {

constexpr std::int32_t AlarmColor = 3886057;   // red 233, green 75, blue 59
constexpr std::int32_t WarningColor = 1881855; // red 255, green 182, blue 28
constexpr int OhmicBaselineType = 12;
constexpr double ChartHeight = 175;
constexpr double ChartGap = 10;
// Designed heights of the sub-reports' title and closing bands (13.229,
// 8.731 and 11.113 mm).
constexpr double HeaderClosingHeight = 50;
constexpr double TableClosingHeight = 33;
constexpr double DetailsTitleHeight = 42;

QString Q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::vector<std::string> Channels(const TSupportedMeasurementType &type)
{
    std::vector<std::string> channels;
    std::istringstream text(type.GetDeviceChannels());
    for (std::string channel; std::getline(text, channel, ',');)
        if (!channel.empty())
            channels.push_back(channel);
    return channels;
}

std::string Formatted(int type, double value, bool asVariation = false)
{
    return DecodeMeasurementValue(type, asVariation, "", value);
}

// The highlight of a reading: alarm wins over warning; 0 for none.
std::int32_t HighlightOf(const TDataPointWithLimit &reading)
{
    if (reading.GetInAlarm())
        return AlarmColor;
    return reading.GetInWarning() ? WarningColor : 0;
}

std::string PathWithout(const std::string &fileName, const std::string &extension)
{
    std::string stem = fileName;
    const std::size_t dot = stem.rfind('.');
    const std::size_t slash = stem.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        stem.erase(dot);
    return stem + extension;
}

} // namespace

std::string StringDetailLimitsText(int measurementType, double lowLimit, double highLimit)
{
    std::string text;
    if (MeasurementIsValid(lowLimit)) {
        text = Formatted(measurementType, lowLimit);
        if (MeasurementIsValid(highLimit))
            text += " - ";
    }
    if (MeasurementIsValid(highLimit))
        text += " " + Formatted(measurementType, highLimit);
    return text.empty() ? " - " : text;
}

TDataModuleStringDetailReport::TDataModuleStringDetailReport()
    : FMeasurementTypes(std::make_unique<TSupportedMeasurementTypes>())
{
}

TDataModuleStringDetailReport::~TDataModuleStringDetailReport() = default;

void TDataModuleStringDetailReport::ApplyMeasurementTypes(const TSupportedMeasurementTypes &types,
                                                          const TIntegerList &graph, const TIntegerList &table,
                                                          const TIntegerList &monoblockStats,
                                                          const TIntegerList &stringStats)
{
    FMeasurementTypes->Assign(types);
    FDisplayGroupGraph = graph;
    FDisplayGroupTable = table;
    FDisplayGroupMonoblockStats = monoblockStats;
    FDisplayGroupStringStats = stringStats;
}

void TDataModuleStringDetailReport::SetUserDetails(const std::string &user, const std::string &host,
                                                   const std::string &softwareVersion,
                                                   const std::string &hardwareVersion, const std::string &timezone,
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

void TDataModuleStringDetailReport::CreateReport(const std::string &title, int r3300ID, int monitorType,
                                                 const std::string &siteName, int stringNumber,
                                                 const std::string &stringName, int stringState,
                                                 TDateTime timestamp, bool showTime, const std::string &fileName,
                                                 const TDataPointWithLimits &limits, bool showLimits,
                                                 QWidget *window, bool useArchive, const std::string &fontName,
                                                 bool openAfter)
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
    FFontName = fontName;
    BuildReport(title, siteName);
    WriteOutput(fileName, useArchive);
    // The dialog interface opens with the desktop's own window: window only
    // stands for the caller's.
    (void)window;
    if (openAfter)
        if (const auto dialogs = ClientDialogs())
            dialogs->OpenWithDesktop(fileName);
}

void TDataModuleStringDetailReport::BuildReport(const std::string &title, const std::string &siteName)
{
    FReportCharts.clear();
    FReportChartHelpers.clear();
    FHeaderGrid.reset();
    FStatisticsGrid.reset();
    FTable.reset();
    FDetailsGrid.reset();
    FErrorCodes.reset();
    FHasError = false;
    FDocument = std::make_unique<TReportDocument>();
    TReportDocument &document = *FDocument;
    document.Setup.Paper = TPaperSize::A4;
    document.Setup.Orientation = QPageLayout::Landscape;
    document.Setup.MarginsMm = QMarginsF(12.7, 12.7, 6.35, 6.35);
    document.Setup.Title = "Status Detail";
    document.Setup.Creator = "Velto";
    if (!FFontName.empty())
        document.FontFamily = Q(FFontName);
    const double width = PrintableSizeOf(document.Setup).width();

    const TReportLocale &locale = ReportLocale();
    const QString printedOn =
        locale.Locale.toString(QDateTime::currentDateTime(), locale.ShortDate + QLatin1Char(' ') + locale.ShortTime);
    SetReportFooter(document, width, "String Detail Report", FCorvaneLogo, printedOn);
    AddReportTitleBand(document.Title, width, Q(title), FCompanyLogo);
    TTextBlock &site = document.Title.AddText(Q(siteName), {12});
    site.Color = ReportColor(ReportTextColorValue);

    const TStringDetailPictures &pictures = StringDetailPictures();
    TRegion &header = document.Title.AddRegion();
    FHeaderGrid = std::make_unique<TReportBuilderColumnTableHelper>(header, 7);
    // The grids draw below their bands' designed height: the closing bands
    // of their sub-reports give them room.
    header.AddSpacer(HeaderClosingHeight);
    TRegion &stats = document.Title.AddRegion();
    TTextBlock &statsTitle = stats.AddText("Statistics", {12});
    statsTitle.Color = ReportColor(ReportTextColorValue);
    FStatisticsGrid = std::make_unique<TReportBuilderColumnTableHelper>(stats, 5);
    stats.AddSpacer(HeaderClosingHeight);
    for (TReportBuilderColumnTableHelper *grid : {FHeaderGrid.get(), FStatisticsGrid.get()})
        grid->SetPictures(pictures.HeaderTableEnd, pictures.HeaderTableEnd, pictures.HeaderTableClear,
                          pictures.HeaderTableShaded, pictures.HeaderTableSplit);
    document.Title.AddPageBreak();

    TRegion &charts = document.Body.AddRegion();
    charts.KeepTogether = true;
    document.Body.AddPageBreak();
    TRegion &table = document.Body.AddRegion();
    FTable = std::make_unique<TReportBuilderTableHelper>(table);
    table.AddSpacer(TableClosingHeight);
    TPageBreakBlock &pageBreak4 = document.Body.AddPageBreak();
    TRegion &details = document.Body.AddRegion();
    details.AddSpacer(DetailsTitleHeight);
    FDetailsGrid = std::make_unique<TReportBuilderColumnTableHelper>(details, 6);
    FDetailsGrid->SetPictures(pictures.HeaderTableEnd, pictures.HeaderTableEnd, pictures.HeaderTableClear,
                              pictures.HeaderTableShaded, pictures.HeaderTableSplit);
    TPageBreakBlock &pageBreak2 = document.Body.AddPageBreak();
    TRegion &errorCodes = document.Body.AddRegion();
    for (TReportBuilderTableHelper *helper : {FTable.get()})
        helper->SetPictures(pictures.TableLeft, pictures.TableRight, pictures.TableBand, pictures.TableDevider,
                            pictures.TableRowLeft, pictures.TableRowRight, pictures.TableRowBand,
                            pictures.TableRowDevider);

    SetupHeaderGrid();
    SetupStatisticsGrid();
    FillHeaderGrid();
    FillStatisticsGrid();
    SetupAndFillTable();
    SetupAndFillDetails();
    CreateCharts(charts, width);
    FTable->BeforeReportPrint();

    pageBreak4.Visible = FShowUserDetails;
    details.Visible = FShowUserDetails;
    pageBreak2.Visible = FHasError;
    errorCodes.Visible = FHasError;
    if (FHasError) {
        FErrorCodes = std::make_unique<TReportBuilderTableHelper>(errorCodes);
        errorCodes.AddSpacer(TableClosingHeight);
        FErrorCodes->SetPictures(pictures.TableLeft, pictures.TableRight, pictures.TableBand, pictures.TableDevider,
                                 pictures.TableRowLeft, pictures.TableRowRight, pictures.TableRowBand,
                                 pictures.TableRowDevider);
        SetupAndFillErrorCodes();
        FErrorCodes->BeforeReportPrint();
    }
    FHeaderGrid->Build();
    FStatisticsGrid->Build();
    FDetailsGrid->Build();
}

void TDataModuleStringDetailReport::SetupHeaderGrid()
{
    TReportBuilderColumnTableHelper &grid = *FHeaderGrid;
    grid.AddColumn(0, "Details", 100, 1);
    grid.AddColumn(0, "", 100, 0);
    grid.AddColumn(0, "", 3, 1);
    grid.AddColumn(0, "", 100, 1);
    grid.AddColumn(0, "", 100, 0);
    const char *captions[] = {"String", "State", "Date", "Time", "", "Alarms", "Warnings"};
    for (int row = 0; row < 7; ++row) {
        if (std::string_view(captions[row]) == "Time" && !FShowTime)
            continue;
        grid.SetCell(0, row, captions[row]);
        grid.RegisterCell(1, row, captions[row]);
    }
    int column = 3;
    int row = 0;
    for (const TSupportedMeasurementType *type : FMeasurementTypes->Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (FDisplayGroupStringStats.IndexOf(number) < 0)
            continue;
        const std::vector<std::string> channels = Channels(*type);
        for (const std::string &channel : channels) {
            std::string caption = GetHeadlessName(number);
            if (channels.size() > 1)
                caption += " " + channel;
            grid.SetCell(column, row, caption);
            grid.RegisterCell(column + 1, row, std::to_string(number) + "," + channel);
            if (++row > 6) {
                column += 2;
                row = 0;
            }
        }
    }
}

void TDataModuleStringDetailReport::FillHeaderGrid()
{
    TReportBuilderColumnTableHelper &grid = *FHeaderGrid;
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
    FPointBroker.CountAlarms(FR3300ID, FStringNumber, true, warningCount, alarmCount, warnings, alarms);
    grid.SetCellById("Alarms", std::to_string(alarmCount));
    grid.SetCellById("Warnings", std::to_string(warningCount));
    for (const TSupportedMeasurementType *type : FMeasurementTypes->Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (GetDeviceLevel(number) != 2)
            continue;
        for (const std::string &channel : Channels(*type)) {
            const TDataPointWithLimit *reading =
                FPointBroker.GetDataPoint(FR3300ID, FStringNumber, std::stoi(channel), number);
            if (!reading)
                continue;
            const std::string key = std::to_string(number) + "," + channel;
            grid.SetCellById(key, DecodeMeasurementValueWithSymbol(number, reading->GetValue()));
            if (const std::int32_t color = HighlightOf(*reading))
                grid.SetCellBackgroundColor(key, color);
        }
    }
}

void TDataModuleStringDetailReport::SetupStatisticsGrid()
{
    TReportBuilderColumnTableHelper &grid = *FStatisticsGrid;
    grid.AddColumn(0, "", 120, 1);
    const char *rows[] = {"Min", "Max", "Variation", "Average", "Median"};
    for (int row = 0; row < 5; ++row)
        grid.SetCell(0, row, rows[row]);
    int column = 1;
    for (const TSupportedMeasurementType *type : FMeasurementTypes->Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (FDisplayGroupMonoblockStats.IndexOf(number) < 0)
            continue;
        grid.AddColumn(number, GetHeadlessMeasurementNameAndSymbol(number), 140, 2);
        for (int row = 0; row < 5; ++row)
            grid.RegisterCell(column, row, std::string(rows[row]) + "," + std::to_string(number));
        ++column;
    }
}

void TDataModuleStringDetailReport::FillStatisticsGrid()
{
    TReportBuilderColumnTableHelper &grid = *FStatisticsGrid;
    for (const TSupportedMeasurementType *type : FMeasurementTypes->Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (GetDeviceLevel(number) != 3)
            continue;
        const TDataPointStatistics stats = FPointBroker.CalculateStatistics(FR3300ID, FStringNumber, number);
        const std::string suffix = "," + std::to_string(number);
        grid.SetCellById("Average" + suffix, Formatted(number, stats.Average));
        grid.SetCellById("Median" + suffix, Formatted(number, stats.Median));
        grid.SetCellById("Variation" + suffix, Formatted(number, stats.Variation, true));
        grid.SetCellById("Max" + suffix,
                         "#" + std::to_string(stats.MaxMonoblock) + ":" + Formatted(number, stats.MaxValue));
        grid.SetCellById("Min" + suffix,
                         "#" + std::to_string(stats.MinMonoblock) + ":" + Formatted(number, stats.MinValue));
    }
}

void TDataModuleStringDetailReport::SetupAndFillTable()
{
    TReportBuilderTableHelper &table = *FTable;
    table.AddColumn("Block", "", "", 60, true, "Block", 1, 0);
    for (int i = 0; i < FDisplayGroupTable.Count(); ++i) {
        const int number = FDisplayGroupTable.Get(i);
        if (!FMeasurementTypes->GetItemByPrimaryKey(number))
            continue;
        const bool baseline = number == OhmicBaselineType;
        table.AddColumn(GetHeadlessMeasurementNameAndSymbol(number), "Value", baseline ? "" : "Critical Limit", 130,
                        true, std::to_string(number), baseline ? 1 : 3, 2);
    }
    FTableCells = std::make_unique<TReportTableDatas>();
    std::vector<int> monoblocks;
    FPointBroker.ListMonoblocks(FR3300ID, FStringNumber, AnyDataPointField, monoblocks);
    for (std::size_t r = 0; r < monoblocks.size(); ++r) {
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
            if (const std::int32_t color = HighlightOf(*reading)) {
                cell.SetHighlight(true);
                cell.SetHighlightColor(color);
            }
            if (!MeasurementIsValid(reading->GetValue()))
                FHasError = true;
        }
    }
    table.AddData(*FTableCells, static_cast<int>(monoblocks.size()));
}

void TDataModuleStringDetailReport::SetupAndFillDetails()
{
    TReportBuilderColumnTableHelper &grid = *FDetailsGrid;
    grid.AddColumn(0, "Details", 200, 1);
    grid.AddColumn(0, "", 200, 0);
    const char *captions[] = {"User name", "Connection", "Software Version",
                              "Hardware Version", "Timezone", "Serial Number"};
    const std::string *values[] = {&FUser, &FHost, &FSoftwareVersion, &FHardwareVersion, &FTimezone, &FSerialNumber};
    for (int row = 0; row < 6; ++row) {
        grid.SetCell(0, row, captions[row]);
        grid.SetCell(1, row, *values[row]);
    }
}

void TDataModuleStringDetailReport::SetupAndFillErrorCodes()
{
    TReportBuilderTableHelper &table = *FErrorCodes;
    table.AddColumn("Error Number", "", "", 120, true, "number", 1, 0);
    table.AddColumn("Error Description", "", "", 460, true, "description", 1, 0);
    const std::string model = FMonitorType == 2 ? "R3302" : "R3300";
    const TErrorCodesList catalogue;
    std::vector<std::string> groups;
    catalogue.ListGroups(model, groups);
    TReportTableDatas cells;
    int row = 0;
    const auto addRow = [&](const std::string &number, const std::string &description) {
        TReportTableData &left = *cells.Add();
        left.SetColumnName("number");
        left.SetRowNumber(row);
        left.SetValue(number);
        TReportTableData &right = *cells.Add();
        right.SetColumnName("description");
        right.SetRowNumber(row);
        right.SetValue(description);
        ++row;
    };
    for (const std::string &group : groups) {
        addRow("Group", group);
        std::vector<std::string> codes;
        catalogue.ListErrorCodes(group, codes);
        for (const std::string &code : codes)
            addRow(code, catalogue.GetErrorDescription(model, code));
    }
    table.AddData(cells, row);
}

void TDataModuleStringDetailReport::CreateCharts(TRegion &charts, double width)
{
    const TReportDocument &document = *FDocument;
    const QColor axisColor(227, 227, 227);
    for (const TSupportedMeasurementType *type : FMeasurementTypes->Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (FDisplayGroupGraph.IndexOf(number) < 0)
            continue;
        const std::string key = std::to_string(number);
        auto chart = std::make_unique<QCustomPlot>();
        chart->setBackground(Qt::white);
        QLinearGradient panel(0, 0, 0, 1);
        panel.setCoordinateMode(QGradient::ObjectMode);
        panel.setColorAt(0, Qt::white);
        panel.setColorAt(1, QColor(232, 232, 232));
        chart->axisRect()->setBackground(QBrush(panel));
        for (QCPAxis *axis : {chart->xAxis, chart->yAxis, chart->xAxis2, chart->yAxis2}) {
            axis->setBasePen(QPen(axisColor));
            axis->setTickLabelFont(document.FontOf({8}));
            axis->setLabelFont(document.FontOf({8, true}));
        }
        chart->xAxis->setLabel(Q(GetName(number)));
        chart->yAxis->setLabel(Q(GetMeasurementTypeAndSymbol(number)));
        chart->setProperty("measurementType", number);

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
        settings.SetLimitLineColor(ReportColor(AlarmColor));
        settings.SetWarningLineColor(ReportColor(WarningColor));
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

        TDataPointWithLimits readings;
        FPointBroker.GetDataPointsForString(FR3300ID, FStringNumber, AnyDataPointField, number, readings);
        for (TDataPointWithLimit *reading : readings.Records()) {
            const auto shown = [number](double value) {
                return MeasurementIsValid(value) ? ConvertValue(number, value) : value;
            };
            reading->SetValue(shown(reading->GetValue()));
            reading->SetLowLimit(shown(reading->GetLowLimit()));
            reading->SetHighLimit(shown(reading->GetHighLimit()));
            reading->SetLowWarning(shown(reading->GetLowWarning()));
            reading->SetHighWarning(shown(reading->GetHighWarning()));
        }
        if (readings.Count() > 0)
            helper->Execute(chart.get(), readings, "default");
        reports::TakeOutHiddenLegend(*chart);

        if (!charts.Blocks().empty())
            charts.AddSpacer(ChartGap);
        charts.AddChart(*chart, QSizeF(width - 8, ChartHeight), 4);
        FReportCharts[key] = std::move(chart);
        FReportChartHelpers[key] = std::move(helper);
    }
}

void TDataModuleStringDetailReport::WriteOutput(const std::string &fileName, bool useArchive) const
{
    std::optional<TPdfArchiveRoute> route;
    if (useArchive)
        route = ConversionLibraryRoute(PathWithout(fileName, ".raf"));
    PrintPdfAs(*FDocument, fileName, route);
}
