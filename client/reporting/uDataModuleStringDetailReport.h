#pragma once

#include "client/reporting/uStringDetailReportParts.h"

#include <memory>
#include <string>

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
class TDataModuleStringDetailReport : public TStringDetailReportModule {
public:
    TDataModuleStringDetailReport();
    ~TDataModuleStringDetailReport() override;

    // What the last CreateReport laid out; valid until the module ends.
    const TReportBuilderColumnTableHelper &HeaderGrid() const { return *FHeaderGrid; }
    const TReportBuilderColumnTableHelper &StatisticsGrid() const { return *FStatisticsGrid; }
    const TReportTableDatas &TableCells() const { return *FTableCells; }
    bool HasError() const { return FHasError; }

private:
    void BuildReport(const std::string &title, const std::string &siteName, const std::string &fontName) override;
    void SetupAndFillHeaderGrid(const TStringDetailSource &source);
    void SetupAndFillTable();

    // What the last build's bands draw from.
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
