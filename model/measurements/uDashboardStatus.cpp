#include "model/measurements/uDashboardStatus.h"

KRO_ITEM_IMPLEMENTATION(TDashboardStatus, TDashboardStatus_RulesBase, "DashboardStatus", "DashboardStatusID", 1,
                        TDashboardStatus_FIELDS)
