#include "model/measurements/uDashboardStringStatus.h"

KRO_ITEM_IMPLEMENTATION(TDashboardStringStatus, TDashboardStringStatus_RulesBase, "DashboardStringStatus",
                        "DashboardStringStatusID", 1, TDashboardStringStatus_FIELDS)
