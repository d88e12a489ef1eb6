#pragma once

#include "reports/tembrook/uTembrookDataModule.h"

namespace reports {

// The string history report of a lithium site: the lead-acid layout with
// the blocks grouped in modules of eight ("Module" and "Block" columns,
// rows banded per module), the string's name in the site log and no text in
// place of a missing battery-life chart. On the Qt application's thread.
class TdmLithiumTembrook : public TdmTembrook {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TdmLithiumTembrook(const TReportLocale &locale = ReportLocale());
};

} // namespace reports
