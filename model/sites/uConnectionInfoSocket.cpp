#include "model/sites/uConnectionInfoSocket.h"

KRO_ITEM_IMPLEMENTATION(TConnectionInfoSocket, TConnectionInfoSocket_RulesBase, "ConnectionInfoSocket",
                        "ConnectionInfoID", 21, TConnectionInfoSocket_FIELDS)
