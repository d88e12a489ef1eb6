/*
 * Fills the grids, tables and charts of a string-detail report and prints the finished document to
 * PDF. CreateReport loads the readings into the broker, stores the string's values, calls the
 * derived class's BuildReport and then prints the document. The functions that show readings walk
 * the supported types in their given order, so the type lists select entries but do not reorder
 * them. String readings and statistics take two passes joined by text ids: the first registers
 * cells, the second writes values by id. Charts are handed to a TStringDetailReportCharts, which
 * has to keep them alive until the document is printed.
 */
#include "client/reporting/uStringDetailReportParts.h"

#include "client/foundation/uClientDialogs.h"
#include "client/foundation/uErrorCodesList.h"
#include "client/reporting/uReportBuilderColumnTableHelper.h"
#include "client/reporting/uReportBuilderTableHelper.h"
#include "client/reporting/uReportColor.h"
#include "client/reporting/uReportTableData.h"
#include "client/reporting/uStringDetailPictures.h"
#include "model/inputs/uMeasurementTypes.h"
#include "reports/uChartHelper.h"
#include "reports/uChartUtils.h"
#include "reports/uReportPaginator.h"
#include "reports/uReportPrinter.h"
#include "reports/uReportUtils.h"
#include "model/rules/uMeasurementCodeConv.h"

#include <qcustomplot.h>

#include <cstdlib>
#include <optional>
#include <sstream>
#include <vector>

using namespace model;

using namespace reports;

namespace {

// Compared with GetDeviceLevel's result: level 2 types are read once per string and channel, level
// 3 types are summarised over the string's monoblocks.
constexpr int DeviceLevelString = 2;
constexpr int DeviceLevelMonoblock = 3;
constexpr double ChartGap = 10;

// Splits the type's channel list at commas and drops empty parts, so "1,,2" gives "1" and "2" and
// an empty list gives no channels at all. Parts are not trimmed; the text goes unchanged into the
// cell ids.
std::vector<std::string> Channels(const TSupportedMeasurementType &type)
{
    std::vector<std::string> channels;
    std::istringstream text(type.GetDeviceChannels());
    for (std::string channel; std::getline(text, channel, ',');)
        if (!channel.empty())
            channels.push_back(channel);
    return channels;
}

// Only the Variation figure passes asVariation as true; the other statistics are decoded as plain
// readings.
std::string Formatted(int type, double value, bool asVariation = false)
{
    return DecodeMeasurementValue(type, asVariation, "", value);
}

// Swaps the last extension for the given one: "/out/day.1.pdf" with ".raf" becomes
// "/out/day.1.raf". A dot before the last slash belongs to a directory, so "/a.b/report" keeps its
// whole name and becomes "/a.b/report.raf".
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

// Defined here, where QCustomPlot and TBarChartHelper are complete types: the header only declares
// them, and unique_ptr cannot delete an incomplete type.
TStringDetailReportCharts::TStringDetailReportCharts() = default;
TStringDetailReportCharts::~TStringDetailReportCharts() = default;

// Destroys the chart widgets at once, so a document whose bands still point to them must not be
// paginated or printed afterwards.
void TStringDetailReportCharts::Clear()
{
    Charts.clear();
    Helpers.clear();
}

double SetupStringDetailDocument(TReportDocument &document, const std::string &fontName)
{
    document.Setup.Paper = TPaperSize::A4;
    document.Setup.Orientation = QPageLayout::Landscape;
    // Left, top, right, bottom: of the 297 mm of a landscape A4 sheet, 12.7 and 6.35 go to the
    // sides and 277.95 mm remain. The width returned below depends on paper, orientation and
    // margins, so all three are set first.
    document.Setup.MarginsMm = QMarginsF(12.7, 12.7, 6.35, 6.35);
    document.Setup.Title = "Status Detail";
    document.Setup.Creator = "Velto";
    if (!fontName.empty())
        document.FontFamily = QString::fromStdString(fontName);
    return PrintableSizeOf(document.Setup).width();
}

void PrintStringDetailReport(const TReportDocument &document, const std::string &fileName, bool useArchive,
                             bool openAfter)
{
    // An empty route means printing straight to fileName; only useArchive fills it.
    std::optional<TPdfArchiveRoute> route;
    if (useArchive)
        route = ConversionLibraryRoute(PathWithout(fileName, ".raf"));
    PrintPdfAs(document, fileName, route);
    // Reached only when printing has returned normally, so a file that failed to print is not
    // opened. Without a registered dialog interface the report is still written, just not opened.
    if (openAfter)
        if (const auto dialogs = ClientDialogs())
            dialogs->OpenWithDesktop(fileName);
}

// Call this once the grid has all its rows: the pictures are drawn for the row count at this
// moment and are not scaled later. Five rows give a height of 5 * 21 + 22 = 127, and rows added
// afterwards would run past the background.
void SetStringDetailGridPictures(TReportBuilderColumnTableHelper &grid)
{
    const TStringDetailGridPictures pictures = StringDetailGridPictures(grid.RowCount());
    grid.SetPictures(pictures.End, pictures.End, pictures.Clear, pictures.Shaded, pictures.Devider);
}

void SetStringDetailTablePictures(TReportBuilderTableHelper &table)
{
    const TStringDetailPictures &pictures = StringDetailPictures();
    table.SetPictures(pictures.TableLeft, pictures.TableRight, pictures.TableBand, pictures.TableDevider,
                      pictures.TableRowLeft, pictures.TableRowRight, pictures.TableRowBand, pictures.TableRowDevider);
}

// Lays out captions and value cells first, then fills the values by id. The id is the type number
// and the channel text, such as "3,1", and both passes must build it the same way. No columns are
// added here.
void AddStringDetailStringReadings(TReportBuilderColumnTableHelper &grid, const TStringDetailSource &readings,
                                   const TIntegerList &stringStats)
{
    int column = 3;
    int row = 0;
    for (const TSupportedMeasurementType *type : readings.Types.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (stringStats.IndexOf(number) < 0)
            continue;
        const std::vector<std::string> channels = Channels(*type);
        for (const std::string &channel : channels) {
            std::string caption = GetHeadlessName(number);
            if (channels.size() > 1)
                caption += " " + channel;
            grid.SetCell(column, row, caption);
            grid.RegisterCell(column + 1, row, std::to_string(number) + "," + channel);
            // Rows 0 to 6 are used, then the next caption and value pair begins. With nine
            // entries, seven go to columns 3 and 4 and the last two to rows 0 and 1 of columns 5
            // and 6.
            if (++row > 6) {
                column += 2;
                row = 0;
            }
        }
    }
    // This pass selects by device level and not by stringStats, so SetCellById is also called for
    // ids that the first pass did not register if such a type has a reading.
    for (const TSupportedMeasurementType *type : readings.Types.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (GetDeviceLevel(number) != DeviceLevelString)
            continue;
        for (const std::string &channel : Channels(*type)) {
            const TDataPointWithLimit *reading = readings.Broker.GetDataPoint(
                    readings.R3300ID, readings.StringNumber, std::atoi(channel.c_str()), number);
            // A channel without a reading keeps its caption and an untouched value cell.
            if (!reading)
                continue;
            const std::string key = std::to_string(number) + "," + channel;
            grid.SetCellById(key, DecodeMeasurementValueWithSymbol(number, reading->GetValue()));
            // Alarm is tested first, so a reading that is in both states gets the alarm colour.
            if (reading->GetInAlarm())
                grid.SetCellBackgroundColor(key, ReportAlarmColorValue);
            else if (reading->GetInWarning())
                grid.SetCellBackgroundColor(key, ReportWarningColorValue);
        }
    }
}

// Expects a grid without columns, because the row captions are written to column 0. Those captions
// are also the first part of the cell ids, such as "Min,7", so renaming one means changing the
// matching literal in the second loop too.
void FillStringDetailStatistics(TReportBuilderColumnTableHelper &grid, const TStringDetailSource &readings,
                                const TIntegerList &monoblockStats)
{
    grid.AddColumn(0, "", 120, 1);
    const char *rows[] = {"Min", "Max", "Variation", "Average", "Median"};
    for (int row = 0; row < 5; ++row)
        grid.SetCell(0, row, rows[row]);
    for (const TSupportedMeasurementType *type : readings.Types.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (monoblockStats.IndexOf(number) < 0)
            continue;
        // Read before AddColumn, the count is the index of the column about to be added: 1 for the
        // first type, since the captions take column 0.
        const int column = grid.ColCount();
        grid.AddColumn(number, GetHeadlessMeasurementNameAndSymbol(number), 140, 2);
        for (int row = 0; row < 5; ++row)
            grid.RegisterCell(column, row, std::string(rows[row]) + "," + std::to_string(number));
    }
    // As with the string readings, this pass goes by device level alone, so statistics are
    // calculated for monoblock-level types outside monoblockStats as well.
    for (const TSupportedMeasurementType *type : readings.Types.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (GetDeviceLevel(number) != DeviceLevelMonoblock)
            continue;
        const TDataPointStatistics stats =
                readings.Broker.CalculateStatistics(readings.R3300ID, readings.StringNumber, number);
        const std::string suffix = "," + std::to_string(number);
        grid.SetCellById("Average" + suffix, Formatted(number, stats.Average));
        grid.SetCellById("Median" + suffix, Formatted(number, stats.Median));
        grid.SetCellById("Variation" + suffix, Formatted(number, stats.Variation, true));
        // Extremes also name the monoblock they came from: a highest value of 13.4 at monoblock 12
        // is built as "#12:" followed by the formatted value.
        grid.SetCellById("Max" + suffix,
                         "#" + std::to_string(stats.MaxMonoblock) + ":" + Formatted(number, stats.MaxValue));
        grid.SetCellById("Min" + suffix,
                         "#" + std::to_string(stats.MinMonoblock) + ":" + Formatted(number, stats.MinValue));
    }
}

// Pairs captions and values by position, so a new entry needs a place in both arrays and a higher
// row limit. Expects a grid without columns; the texts fill columns 0 and 1.
void FillStringDetailDetails(TReportBuilderColumnTableHelper &grid, const TStringDetailUserDetails &details)
{
    grid.AddColumn(0, "Details", 200, 1);
    grid.AddColumn(0, "", 200, 0);
    const char *captions[] = {"User name", "Connection", "Software Version",
                              "Hardware Version", "Timezone", "Serial Number"};
    const std::string *values[] = {&details.User,           &details.Host,     &details.SoftwareVersion,
                                   &details.HardwareVersion, &details.Timezone, &details.SerialNumber};
    for (int row = 0; row < 6; ++row) {
        grid.SetCell(0, row, captions[row]);
        grid.SetCell(1, row, *values[row]);
    }
}

void FillStringDetailErrorCodes(TReportBuilderTableHelper &table, int monitorType)
{
    SetStringDetailTablePictures(table);
    table.AddColumn("Error Number", "", "", 120, true, "number", 1, 0);
    table.AddColumn("Error Description", "", "", 460, true, "description", 1, 0);
    // Any type other than 2, including an unknown one, gets the R3300 list.
    const std::string model = monitorType == 2 ? "R3302" : "R3300";
    const TErrorCodesList catalogue;
    std::vector<std::string> groups;
    catalogue.ListGroups(model, groups);
    TReportTableDatas cells;
    int row = 0;
    // Adds one table row as two cells that share a row number. Each cell is completely filled
    // before the next Add, so no reference is used after the list has grown.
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
        // The group's heading takes a row of its own, so a group with three codes uses four rows.
        addRow("Group", group);
        std::vector<std::string> codes;
        catalogue.ListErrorCodes(group, codes);
        for (const std::string &code : codes)
            addRow(code, catalogue.GetErrorDescription(model, code));
    }
    // By now row has moved past the last row and equals the row count. The print preparation comes
    // last, when columns, pictures and data are in place.
    table.AddData(cells, row);
    table.BeforeReportPrint();
}

// Builds each chart off screen, adds it to the region and moves its ownership into kept. Limits
// and readings come from the broker, so it must be loaded before the call.
void AddStringDetailCharts(TRegion &charts, double width, double chartHeight, bool boldAxisLabels,
                           const TReportDocument &document, const TStringDetailSource &readings,
                           const TIntegerList &graph, bool showLimits, TStringDetailReportCharts &kept)
{
    const QColor axisColor(227, 227, 227);
    for (const TSupportedMeasurementType *type : readings.Types.Records()) {
        const int number = type->GetSupportedMeasurementTypeID();
        if (graph.IndexOf(number) < 0)
            continue;
        auto chart = std::make_unique<QCustomPlot>();
        chart->setBackground(Qt::white);
        QLinearGradient panel(0, 0, 0, 1);
        // Object mode makes the coordinates fractions of the painted area, so the gradient runs
        // from top to bottom at any chart size.
        panel.setCoordinateMode(QGradient::ObjectMode);
        panel.setColorAt(0, Qt::white);
        panel.setColorAt(1, QColor(232, 232, 232));
        chart->axisRect()->setBackground(QBrush(panel));
        for (QCPAxis *axis : {chart->xAxis, chart->yAxis, chart->xAxis2, chart->yAxis2}) {
            axis->setBasePen(QPen(axisColor));
            axis->setTickLabelFont(document.FontOf({8}));
            axis->setLabelFont(document.FontOf({8, boldAxisLabels}));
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
        settings.SetLimitLineColor(ReportColor(ReportAlarmColorValue));
        settings.SetWarningLineColor(ReportColor(ReportWarningColorValue));
        settings.SetLimitLineWidth(1);
        settings.SetWarningLineWidth(1);
        settings.SetLegendVisible(false);
        settings.SetBarLegendTitle(type->GetDescription());
        settings.SetTitle(type->GetDescription());
        settings.SetHoveringEnabled(true);
        settings.SetShowLimits(showLimits);
        const TDataPointLimitsSet set =
                readings.Broker.MeasurementTypeHasLimitsSet(readings.R3300ID, readings.StringNumber, number);
        settings.SetLowLimit(set.LowLimit);
        settings.SetHighLimit(set.HighLimit);
        settings.SetLowWarning(set.LowWarning);
        settings.SetHighWarning(set.HighWarning);

        // Copies, shown as the charts show them: temperatures in the
        // registry's unit; what is no reading stays as it is.
        TDataPointWithLimits points;
        readings.Broker.GetDataPointsForString(readings.R3300ID, readings.StringNumber, AnyDataPointField, number,
                                               points);
        // Converts valid numbers only. A marker for a missing reading or limit would turn into an
        // ordinary looking value if it were converted.
        const auto shown = [number](double value) {
            return MeasurementIsValid(value) ? ConvertValue(number, value) : value;
        };
        for (TDataPointWithLimit *point : points.Records()) {
            point->SetValue(shown(point->GetValue()));
            point->SetLowLimit(shown(point->GetLowLimit()));
            point->SetHighLimit(shown(point->GetHighLimit()));
            point->SetLowWarning(shown(point->GetLowWarning()));
            point->SetHighWarning(shown(point->GetHighWarning()));
        }
        // A type without points still gets its chart, with labelled axes but no bars, so the page
        // layout does not depend on the data.
        if (points.Count() > 0)
            helper->Execute(chart.get(), points, "default");
        TakeOutHiddenLegend(*chart);

        // The gap goes between blocks only; a region that is still empty starts directly with the
        // chart.
        if (!charts.Blocks().empty())
            charts.AddSpacer(ChartGap);
        charts.AddChart(*chart, QSizeF(width - 8, chartHeight), 4);
        // Moving the pointer leaves the widget at the same address, so the region's reference
        // stays valid. Assigning to a number already in kept deletes the earlier chart, which no
        // region may still be using then.
        kept.Charts[number] = std::move(chart);
        kept.Helpers[number] = std::move(helper);
    }
}

// The document exists from the start, so Document() can be dereferenced before the first report.
TStringDetailReportModule::TStringDetailReportModule() : FDocument(std::make_unique<TReportDocument>()) {}

TStringDetailReportModule::~TStringDetailReportModule() = default;

// Call before CreateReport: charts and statistics follow these types, and an empty set yields
// none. A later call replaces the types and all four lists.
void TStringDetailReportModule::ApplyMeasurementTypes(const TSupportedMeasurementTypes &types,
                                                      const TIntegerList &graph, const TIntegerList &table,
                                                      const TIntegerList &monoblockStats,
                                                      const TIntegerList &stringStats)
{
    FMeasurementTypes.Assign(types);
    FDisplayGroupGraph = graph;
    FDisplayGroupTable = table;
    FDisplayGroupMonoblockStats = monoblockStats;
    FDisplayGroupStringStats = stringStats;
}

void TStringDetailReportModule::SetUserDetails(const std::string &user, const std::string &host,
                                               const std::string &softwareVersion, const std::string &hardwareVersion,
                                               const std::string &timezone, const std::string &serialNumber)
{
    // Filled by position, so this order must match the member order of TStringDetailUserDetails;
    // all six are strings, and the compiler would not notice a swap.
    FUserDetails = {user, host, softwareVersion, hardwareVersion, timezone, serialNumber};
    FShowUserDetails = true;
}

// BuildReport receives only the title, the site name and the font; it finds everything else in the
// members, so they are all stored before it runs.
void TStringDetailReportModule::CreateReport(const std::string &title, int r3300ID, int monitorType,
                                             const std::string &siteName, int stringNumber,
                                             const std::string &stringName, int stringState, TDateTime timestamp,
                                             bool showTime, const std::string &fileName,
                                             const TDataPointWithLimits &limits, bool showLimits, QWidget *window,
                                             bool useArchive, const std::string &fontName, bool openAfter)
{
    // Emptied first so that readings from an earlier call cannot mix with the new ones.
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
    // The dialog interface opens with the desktop's own window: window only
    // stands for the caller's.
    (void)window;
    // FDocument is dereferenced only after BuildReport, so this prints the document as the derived
    // class left it. Exceptions from printing pass on to the caller.
    PrintStringDetailReport(*FDocument, fileName, useArchive, openAfter);
}
