#pragma once

#include "reports/falwick/uFalwickLayoutParts.h"

namespace reports {

// The discharge report of a lithium system on Letter paper, landscape: it
// speaks of blocks, shows each block's module, has no ambient temperatures
// in its tables, always shows the pre-discharge columns (the first samples
// of the memory when there is no file) and changes the row colour with each
// module. On the Qt application's thread.
class TdmLithiumFalwick : public TFalwickLayout {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TdmLithiumFalwick(const TReportLocale &locale = ReportLocale());
};

} // namespace reports
