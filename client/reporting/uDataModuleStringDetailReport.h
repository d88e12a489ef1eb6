#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "client/reporting/uStringDetailReportParts.h"
#include "model/inputs/uSupportedMeasurementType.h"
#include "model/measurements/uDataPointWithLimit.h"
#include "reports/uReportLayout.h"
#include "server/alarms/uDataPointWithLimitBroker.h"

#include <QImage>

#include <memory>
#include <string>
#include <vector>

class QWidget;
class TReportBuilderColumnTableHelper;
class TReportBuilderTableHelper;
class TReportTableDatas;

// The printable string-detail report of one lead-acid string: a header of
// the string's name, state, date, alarm counts and string-level readings, a
// statistics grid of the monoblock-level readings, one bar chart per chosen
// type, a table of every monoblock's readings against their limits, the
// user and system details when given and, when a reading is faulty, the
// controller's error codes. A module makes one report: create it, give it
// the details (optional), the types and the logos, call CreateReport once.
// Window thread only (the charts are widgets).
class TDataModuleStringDetailReport {
public:
    TDataModuleStringDetailReport();
    ~TDataModuleStringDetailReport();
    TDataModuleStringDetailReport(const TDataModuleStringDetailReport &) = delete;
    TDataModuleStringDetailReport &operator=(const TDataModuleStringDetailReport &) = delete;

    // Copies of the supported types (in the caller's order) and of the four
    // lists of type numbers.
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

    // What the last CreateReport laid out; valid until the module ends.
    const reports::TReportDocument &Document() const { return *FDocument; }
    const TReportBuilderColumnTableHelper &HeaderGrid() const { return *FHeaderGrid; }
    const TReportBuilderColumnTableHelper &StatisticsGrid() const { return *FStatisticsGrid; }
    const TReportTableDatas &TableCells() const { return *FTableCells; }
    bool HasError() const { return FHasError; }

private:
    void BuildReport(const std::string &title, const std::string &siteName);
    void SetupAndFillHeaderGrid(const TStringDetailSource &readings);
    void SetupAndFillTable();

    int FR3300ID = 0;
    int FStringNumber = 0;
    std::string FStringName;
    int FMonitorType = 1;
    TDateTime FTimestamp{};
    bool FShowTime = true;
    bool FShowLimits = false;
    bool FHasError = false;
    int FStringState = 0;
    std::string FFontName = "Arial";

    TDataPointWithLimitBroker FPointBroker;
    TIntegerList FDisplayGroupGraph;
    TIntegerList FDisplayGroupStringStats;
    TIntegerList FDisplayGroupMonoblockStats;
    TIntegerList FDisplayGroupTable;
    std::unique_ptr<TSupportedMeasurementTypes> FMeasurementTypes;

    bool FShowUserDetails = false;
    TStringDetailUserDetails FUserDetails;

    QImage FCompanyLogo;
    QImage FCorvaneLogo;

    // The last build: the document and what its bands draw from.
    std::unique_ptr<reports::TReportDocument> FDocument;
    TStringDetailCharts FCharts;
    std::unique_ptr<TReportBuilderColumnTableHelper> FHeaderGrid;
    std::unique_ptr<TReportBuilderColumnTableHelper> FStatisticsGrid;
    std::unique_ptr<TReportBuilderTableHelper> FTable;
    std::unique_ptr<TReportBuilderColumnTableHelper> FDetailsGrid;
    std::unique_ptr<TReportBuilderTableHelper> FErrorCodes;
    std::unique_ptr<TReportTableDatas> FTableCells;
};

// The sub-value of a monoblock table cell from the reading's limits: "low -
//  high" (two blanks before the high limit), " high", "low", or " - " when
// neither is valid.
std::string StringDetailLimitsText(int measurementType, double lowLimit, double highLimit);
