#include "model/topology/uMonoblockStringGroupDeviceInputJoin.h"

KRO_ITEM_IMPLEMENTATION(TMonoblockStringGroupDeviceInputJoin, TMonoblockStringGroupDeviceInputJoin_RulesBase,
                        "MonoblockStringGroupDeviceInputJoin", "MonoblockStringGroupDeviceInputJoinID", 21,
                        TMonoblockStringGroupDeviceInputJoin_FIELDS)
