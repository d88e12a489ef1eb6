#pragma once

#include "KroShare/uIntegerList.h"
#include "KroShare/uKroDateTime.h"
#include "client/reporting/uLithiumModuleTable.h"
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
class TReportBuilderTableHelper;
class TReportTableDatas;

// The printable string-detail report of one lithium string: the header
// with the string's name, state, date, alarm counts and string readings,
// the statistics, one bar chart per chosen type, the module table (one row
// per block, each module's first row with the module's readings), the user
// and system details when given, and the controller's error codes when a
// reading is faulty. One module makes one report: create it, give the
// details, types and logos, call CreateReport once and free it.
//
// Window thread only (its charts are widgets).
class TDataModuleStringDetailLithiumReport {
public:
    TDataModuleStringDetailLithiumReport();
    ~TDataModuleStringDetailLithiumReport();
    TDataModuleStringDetailLithiumReport(const TDataModuleStringDetailLithiumReport &) = delete;
    TDataModuleStringDetailLithiumReport &operator=(const TDataModuleStringDetailLithiumReport &) = delete;

    // The types the system supports, in the order the report follows, and
    // the type numbers chosen for the charts, the monoblock table, the
    // statistics and the header's string readings.
    void ApplyMeasurementTypes(const TSupportedMeasurementTypes &types, const TIntegerList &graph,
                               const TIntegerList &table, const TIntegerList &monoblockStats,
                               const TIntegerList &stringStats);
    // Switches the details page on.
    void SetUserDetails(const std::string &user, const std::string &host, const std::string &softwareVersion,
                        const std::string &hardwareVersion, const std::string &timezone,
                        const std::string &serialNumber);
    // The logos at the top right of the first page and in the footer; a
    // null image leaves its place empty.
    void SetCompanyLogo(const QImage &logo) { FCompanyLogo = logo; }
    void SetCorvaneLogo(const QImage &logo) { FCorvaneLogo = logo; }

    // Builds the report from the readings in limits and writes the PDF
    // fileName, through the report archive and its conversion when
    // useArchive is set; a stringState of -3 shows no state. With openAfter
    // the desktop opens the file (window, which may be null, as parent).
    // What the printing and the conversion raise reaches the caller.
    void CreateReport(const std::string &title, int r3300ID, int monitorType, const std::string &siteName,
                      int stringNumber, const std::string &stringName, int stringState, TDateTime timestamp,
                      bool showTime, const std::string &fileName, const TDataPointWithLimits &limits,
                      bool showLimits, QWidget *window, bool useArchive, const std::string &fontName,
                      bool openAfter);

    // What the last CreateReport built: the module table's cells and rows,
    // and the document it printed.
    const TReportTableDatas &ReportTableDatas() const { return *FReportTableDatas; }
    const std::vector<TLithiumModuleRows> &ReportTableModules() const { return FModules; }
    const reports::TReportDocument &Document() const { return *FDocument; }

private:
    void BuildReport(const std::string &title, const std::string &siteName, const std::string &fontName);
    void AddHeader(reports::TBlockList &blocks, const TStringDetailSource &source);

    int FR3300ID = 0;
    int FStringNumber = 0;
    std::string FStringName;
    int FMonitorType = 0;
    TDateTime FTimestamp{};
    bool FShowTime = false;
    bool FShowLimits = false;
    bool FHasError = false;
    int FStringState = 0;
    TStringDetailCharts FCharts;
    TDataPointWithLimitBroker FPointBroker;
    TIntegerList FDisplayGroupGraph;
    TIntegerList FDisplayGroupStringStats;
    TIntegerList FDisplayGroupMonoblockStats;
    TIntegerList FDisplayGroupTable;
    bool FShowUserDetails = false;
    TStringDetailUserDetails FUserDetails;
    TSupportedMeasurementTypes FMeasurementTypes;
    std::unique_ptr<TReportTableDatas> FReportTableDatas;
    std::vector<TLithiumModuleRows> FModules;
    QImage FCompanyLogo;
    QImage FCorvaneLogo;
    // The error-code table's rows come from its helper during pagination.
    std::unique_ptr<TReportBuilderTableHelper> FErrorCodes;
    std::unique_ptr<reports::TReportDocument> FDocument;
};
