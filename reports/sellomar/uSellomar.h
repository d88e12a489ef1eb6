#pragma once

#include "reports/uReportGenerator.h"

namespace reports {

// The site log report program's generator (report type 10): one CSV text
// for the report item's controller, or for all of them; a request that
// names another format than "csv" fails. It reads only the base's
// parameters.
//
// Single-threaded, as its base.
class TSellomar : public TReportGenerator {
protected:
    TReportType GetReportType() const override { return rtSiteLog; }
    std::string_view DefaultFormat() const override { return "csv"; }
    void Generate() override;
};

} // namespace reports
