#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "reports/uReportLayout.h"
#include "model/rules/uDataPointWithLimitBroker.h"

#include <QImage>

#include <map>
#include <memory>
#include <string>

using namespace kroshare;
using namespace model;

class QCustomPlot;
class QWidget;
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
struct TStringDetailReportCharts {
    std::map<int, std::unique_ptr<QCustomPlot>> Charts;
    std::map<int, std::unique_ptr<reports::TBarChartHelper>> Helpers;
    TStringDetailReportCharts();
    ~TStringDetailReportCharts();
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
                           const TIntegerList &graph, bool showLimits, TStringDetailReportCharts &kept);

// What both string-detail modules take and store: the types, the details,
// the logos and one CreateReport's string and readings; each module lays
// out its own report in BuildReport. One module makes one report. Window
// thread only.
class TStringDetailReportModule {
public:
    TStringDetailReportModule(const TStringDetailReportModule &) = delete;
    TStringDetailReportModule &operator=(const TStringDetailReportModule &) = delete;
    virtual ~TStringDetailReportModule();

    // Copies of the supported types (in the caller's order, which the
    // report follows) and of the type numbers chosen for the charts, the
    // monoblock table, the statistics and the header's string readings.
    void ApplyMeasurementTypes(const TSupportedMeasurementTypes &types, const TIntegerList &graph,
                               const TIntegerList &table, const TIntegerList &monoblockStats,
                               const TIntegerList &stringStats);
    // Stores the texts and switches the details page on.
    void SetUserDetails(const std::string &user, const std::string &host, const std::string &softwareVersion,
                        const std::string &hardwareVersion, const std::string &timezone,
                        const std::string &serialNumber);
    // The company logo at the top right of the title and the maker's logo in
    // the footer; a null image leaves the place empty.
    void SetCompanyLogo(const QImage &logo) { FCompanyLogo = logo; }
    void SetCorvaneLogo(const QImage &logo) { FCorvaneLogo = logo; }

    // Builds the report from the readings and writes the PDF to fileName:
    // with useArchive through the report archive "<stem>.raf" and its
    // conversion, else straight; either way the PDF ends up at fileName and
    // nothing else is left. window is the parent of the desktop's open with
    // openAfter (may be null). Raises what the printing or the conversion
    // raises.
    void CreateReport(const std::string &title, int r3300ID, int monitorType, const std::string &siteName,
                      int stringNumber, const std::string &stringName, int stringState, TDateTime timestamp,
                      bool showTime, const std::string &fileName, const TDataPointWithLimits &limits,
                      bool showLimits, QWidget *window, bool useArchive, const std::string &fontName,
                      bool openAfter);

    // The document the last CreateReport printed (before it, an empty one).
    const reports::TReportDocument &Document() const { return *FDocument; }

protected:
    TStringDetailReportModule();

    // Lays out FDocument afresh from the stored string and readings.
    virtual void BuildReport(const std::string &title, const std::string &siteName, const std::string &fontName) = 0;

    TStringDetailSource Source() const { return {FPointBroker, FR3300ID, FStringNumber, FMeasurementTypes}; }

    int FR3300ID = 0;
    int FStringNumber = 0;
    std::string FStringName;
    int FMonitorType = 0;
    TDateTime FTimestamp{};
    bool FShowTime = false;
    bool FShowLimits = false;
    bool FHasError = false;
    int FStringState = 0;

    TDataPointWithLimitBroker FPointBroker;
    TIntegerList FDisplayGroupGraph;
    TIntegerList FDisplayGroupStringStats;
    TIntegerList FDisplayGroupMonoblockStats;
    TIntegerList FDisplayGroupTable;
    TSupportedMeasurementTypes FMeasurementTypes;

    bool FShowUserDetails = false;
    TStringDetailUserDetails FUserDetails;

    QImage FCompanyLogo;
    QImage FCorvaneLogo;

    // The document's bands point into the charts: declared after them, it
    // goes first.
    TStringDetailReportCharts FCharts;
    std::unique_ptr<reports::TReportDocument> FDocument;
};
