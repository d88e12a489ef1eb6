#pragma once

#include "model/topology/uStringDetail.h"
#include "reports/uReportGenerator.h"
#include "reports/varnholt/uVarnholtRecords.h"

#include <string>

namespace model {
class TDeviceInputDataHeaders;
} // namespace model

using namespace model;

namespace reports {

// The discharge summary report's generator (report type 6): for every
// controller of the registry, the discharges that began in the period
// (whose stored headers it brings up to date on the way), counted by
// duration class with their total duration and ampere-hours, one row per
// site or per string, as a PDF table or a CSV file. Single-threaded, as its
// base.
class TVarnholt : public TReportGenerator {
protected:
    // Section "Varnholt", after the base's section "Report"; widens the
    // report item's period to whole days.
    void ParseParameters(const TIniFile &parameters) override;
    TReportType GetReportType() const override { return rtVarnholt; }
    void Generate() override;

private:
    // Fills the rows, the period text and the sort; an exception ends it
    // with its message as the error text and the rows made so far.
    void GatherData();
    // The string's discharge summary headers of the period, appended to
    // the working list.
    void AddHeaders(int r3300Id, int stringNumber, TDeviceInputDataHeaders &working);
    // Writes the CSV file beside the output and makes it the output; a
    // failure is logged and raised.
    void OutputRawData();
    void OutputPDF();

    // Constant after ParseParameters.
    bool FByString = false;
    bool FRawDataFormat = false;
    bool FIgnoreShortDischarges = false;

    // What Generate gathers.
    TDischargeSummaryDatas FRows;
    TStringDetails FStringDetails;
    std::string FPeriodText;
    std::string FErrorText;
};

} // namespace reports
