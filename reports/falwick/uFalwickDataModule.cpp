/*
 * Passes the caller's locale and false to TFalwickLayout, which does the rest.
 */
#include "reports/falwick/uFalwickDataModule.h"

namespace reports {

TdmFalwick::TdmFalwick(const TReportLocale &locale) : TFalwickLayout(false, locale) {}

} // namespace reports
