#include "model/measurements/uDashboardStringStatus.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDashboardStringStatus, TDashboardStringStatus_RulesBase, "DashboardStringStatus",
                        "DashboardStringStatusID", 1, TDashboardStringStatus_FIELDS)

} // namespace model
