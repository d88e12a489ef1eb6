#pragma once

#include "client/reporting/uLithiumModuleTable.h"
#include "client/reporting/uStringDetailReportParts.h"

#include <memory>
#include <string>
#include <vector>

class TReportBuilderTableHelper;
class TReportTableDatas;

// The printable string-detail report of one lithium string: the header
// with the string's name, state, date, alarm counts and string readings,
// the statistics, one bar chart per chosen type, the module table (one row
// per block, each module's first row with the module's readings), the user
// and system details when given, and the controller's error codes when a
// reading is faulty. One module makes one report: create it, give the
// details, types and logos, call CreateReport once and free it. A
// stringState of -3 shows no state.
//
// Window thread only (its charts are widgets).
class TDataModuleStringDetailLithiumReport : public TStringDetailReportModule {
public:
    TDataModuleStringDetailLithiumReport();
    ~TDataModuleStringDetailLithiumReport() override;

    // What the last CreateReport built: the module table's cells and rows.
    const TReportTableDatas &ReportTableDatas() const { return *FReportTableDatas; }
    const std::vector<TLithiumModuleRows> &ReportTableModules() const { return FModules; }

private:
    void BuildReport(const std::string &title, const std::string &siteName, const std::string &fontName) override;
    void AddHeader(reports::TBlockList &blocks, const TStringDetailSource &source);

    std::unique_ptr<TReportTableDatas> FReportTableDatas;
    std::vector<TLithiumModuleRows> FModules;
    // The error-code table's rows come from its helper during pagination.
    std::unique_ptr<TReportBuilderTableHelper> FErrorCodes;
};
