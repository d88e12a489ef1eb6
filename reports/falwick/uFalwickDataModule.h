#pragma once

#include "reports/falwick/uFalwickLayoutParts.h"

namespace reports {

// The discharge report of a lead-acid site on Letter paper, portrait: the
// block tables carry the ohmic value among the pre-discharge columns, which
// go (and the later columns close up) without a pre-discharge file. On the
// Qt application's thread.
class TdmFalwick : public TFalwickLayout {
public:
    // Dates in the locale's formats: the process's unless told.
    explicit TdmFalwick(const TReportLocale &locale = ReportLocale());
};

} // namespace reports
