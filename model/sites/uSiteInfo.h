#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The descriptive data of the site around one controller, one record per
// controller (found by R3300ID). Several generic field names carry a fixed
// meaning: Longitude is the battery system rating, UserDefined1 the site's
// reference, UserDefined2 its address, UserDefined3 and UserDefined4 the
// charger or UPS manufacturer and model, UserDefined5 and UserDefined6 two
// free texts. Lattitude, Vco and the replacement dates are only carried.
// DateOfInstallation 0 means the date is unknown.

#define TSiteInfo_FIELDS(F)                   \
    F(Integer, SiteInfoID)                    \
    F(String<100>, UserDefined6)              \
    F(String<32>, Longitude)                  \
    F(String<32>, Lattitude)                  \
    F(String<100>, UserDefined1)              \
    F(String<100>, UserDefined2)              \
    F(String<100>, UserDefined3)              \
    F(Integer, R3300ID)                       \
    F(String<100>, UserDefined4)              \
    F(String<100>, UserDefined5)              \
    F(Integer, BatteryTypeID)                 \
    F(DateTime, DateOfInstallation)           \
    F(DateTime, LastBatteryReplacement)       \
    F(DateTime, SecondLastBatteryReplacement) \
    F(Double, Vco)                            \
    F(Single, BatteryAvgTemp)                 \
    F(Single, BatteryAge)                     \
    F(Single, BatteryWarrantyPeriod)          \
    F(String<100>, Description)

namespace model {

class TSiteInfo : public TItem {
    KRO_ITEM(TSiteInfo, TItem, TSiteInfo_FIELDS)
};
KRO_ITEM_RULES(TSiteInfo, TSiteInfo_FIELDS)

class TSiteInfoes : public TItems {
    KRO_ITEMS(TSiteInfoes, TSiteInfo)
};

} // namespace model
