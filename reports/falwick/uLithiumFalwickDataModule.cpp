/*
 * Makes the lithium report purely through the arguments given to the shared layout's constructor.
 */
#include "reports/falwick/uLithiumFalwickDataModule.h"

namespace reports {

TdmLithiumFalwick::TdmLithiumFalwick(const TReportLocale &locale) : TFalwickLayout(true, locale) {}

} // namespace reports
