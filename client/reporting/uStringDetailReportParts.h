#pragma once

#include "KroShare/uIntegerList.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "reports/uReportLayout.h"
#include "server/alarms/uDataPointWithLimitBroker.h"

#include <map>
#include <memory>
#include <string>

class QCustomPlot;
class TReportBuilderColumnTableHelper;
class TReportBuilderTableHelper;

namespace reports {
class TBarChartHelper;
}

// The parts the lead-acid and the lithium string-detail reports lay out
// alike; each report keeps what is its own (title bands, footer date, the
// monoblock table, the string's own header rows). Window thread only (the
// charts are widgets).

// One string's readings and the types the system supports, in the order the
// report follows; borrowed for the call.
struct TStringDetailSource {
    const TDataPointWithLimitBroker &Broker;
    int R3300ID;
    int StringNumber;
    const TSupportedMeasurementTypes &Types;
};

// The texts of the details page.
struct TStringDetailUserDetails {
    std::string User, Host, SoftwareVersion, HardwareVersion, Timezone, SerialNumber;
};

// The charts and their helpers by type number: the document's bands point
// into them, so they must outlive its pagination.
struct TStringDetailCharts {
    std::map<int, std::unique_ptr<QCustomPlot>> Charts;
    std::map<int, std::unique_ptr<reports::TBarChartHelper>> Helpers;
    TStringDetailCharts();
    ~TStringDetailCharts();
    void Clear();
};

// A4 landscape, the margins, title and creator of both reports, and the font
// when given; returns the printable width.
double SetupStringDetailDocument(reports::TReportDocument &document, const std::string &fontName);

// Writes the PDF to fileName, with useArchive through the report archive
// "<stem>.raf" and its conversion; with openAfter the desktop opens it.
// Raises what the printing or the conversion raises.
void PrintStringDetailReport(const reports::TReportDocument &document, const std::string &fileName, bool useArchive,
                             bool openAfter);

// The pictures of the grids (header, statistics, details) and of the tables.
void SetStringDetailGridPictures(TReportBuilderColumnTableHelper &grid);
void SetStringDetailTablePictures(TReportBuilderTableHelper &table);

// The header's string-level readings from column 3 on, in pairs of caption
// and value columns of seven rows: the types of stringStats laid out, every
// string-level reading filled in and coloured when in alarm or warning.
void AddStringDetailStringReadings(TReportBuilderColumnTableHelper &grid, const TStringDetailSource &readings,
                                   const TIntegerList &stringStats);

// The statistics grid: a column of row captions, then one column per type
// of monoblockStats with the monoblock-level figures.
void FillStringDetailStatistics(TReportBuilderColumnTableHelper &grid, const TStringDetailSource &readings,
                                const TIntegerList &monoblockStats);

// The details grid's captions and texts.
void FillStringDetailDetails(TReportBuilderColumnTableHelper &grid, const TStringDetailUserDetails &details);

// Every group of the controller model's error codes, then its codes, ready
// to print.
void FillStringDetailErrorCodes(TReportBuilderTableHelper &table, int monitorType);

// One bar chart per type of graph, chartHeight high and gapped, into charts;
// the axis labels bold when boldAxisLabels. kept receives the charts.
void AddStringDetailCharts(reports::TRegion &charts, double width, double chartHeight, bool boldAxisLabels,
                           const reports::TReportDocument &document, const TStringDetailSource &readings,
                           const TIntegerList &graph, bool showLimits, TStringDetailCharts &kept);
