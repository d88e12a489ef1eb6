#include "model/measurements/uDashboardStatus.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TDashboardStatus, TDashboardStatus_RulesBase, "DashboardStatus", "DashboardStatusID", 1,
                        TDashboardStatus_FIELDS)

} // namespace model
