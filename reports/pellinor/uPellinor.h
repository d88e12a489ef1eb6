#pragma once

#include "reports/pellinor/uAlarmHistory.h"
#include "reports/uReportGenerator.h"

namespace reports {

// The site alarm history report program's generator: for the report item's
// controller, every event of the period filed and counted, printed as one
// PDF. Single-threaded, as its base.
class TPellinor : public TReportGenerator {
protected:
    // Section "Pellinor": TimestampColumn and IncludeStringState.
    void ParseParameters(const TIniFile &parameters) override;
    TReportType GetReportType() const override { return rtPellinor; }
    void Generate() override;

private:
    TAlarmHistoryOptions FOptions;
};

} // namespace reports
