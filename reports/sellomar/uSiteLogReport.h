#pragma once

#include "KroShare/uKroExceptions.h"
#include "reports/uReportUtils.h"

#include <string>
#include <vector>

namespace model {
class TReportItem;
} // namespace model

namespace server {
class TVeltoServerEngine;
} // namespace server

using namespace kroshare;

namespace reports {

// The site log report cannot be made for the report item's controller.
KRO_DECLARE_EXCEPTION(ESiteLogReport, Exception);

// The report item's controller key that asks for every controller.
inline constexpr int AllSystems = -2;

// The lines of the site log report, a CSV text: a head, the site
// information, the battery types and the site log of the report item's
// period, for the item's controller or, with AllSystems, for every
// controller of the registry; one controller's report ends with the item's
// note. Dates in the locale's short date form, "Generated:" with its long
// time. Title and column lines quote every value and end with a comma; the
// rows of the sections join their cells with commas, quoting the cells that
// carry text with inner quotes doubled. Raises ESiteLogReport for a
// controller key that names no controller and for AllSystems without any
// controller, and whatever the engine raises.
//
// The engine is borrowed for the call and used on the caller's thread.
std::vector<std::string> SiteLogReportLines(server::TVeltoServerEngine &engine, const model::TReportItem &item,
                                            const TReportLocale &locale = ReportLocale());

} // namespace reports
