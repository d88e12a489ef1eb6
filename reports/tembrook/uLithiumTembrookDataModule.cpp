/*
 * Builds the lithium report module by passing true to TdmTembrook.
 */
#include "reports/tembrook/uLithiumTembrookDataModule.h"

namespace reports {

TdmLithiumTembrook::TdmLithiumTembrook(const TReportLocale &locale) : TdmTembrook(true, locale) {}

} // namespace reports
