#include "model/sites/uConnectionInfo.h"

KRO_ITEM_IMPLEMENTATION(TConnectionInfo, TConnectionInfo_RulesBase, "ConnectionInfo", "ConnectionInfoID", 21,
                        TConnectionInfo_FIELDS)
