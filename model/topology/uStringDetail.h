#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// What a client is told about one battery string of a controller: its
// number, its name (the device name of its string-voltage input) and how
// many monoblock-voltage inputs it has. Built on request, never stored.

#define TStringDetail_FIELDS(F)     \
    F(Integer, StringDetailID)      \
    F(Integer, MonitorId)           \
    F(Integer, StringNumber)        \
    F(String<64>, StringName)       \
    F(Integer, MonoblockCount)

namespace model {

class TStringDetail : public TItem {
    KRO_ITEM(TStringDetail, TItem, TStringDetail_FIELDS)
};
KRO_ITEM_RULES(TStringDetail, TStringDetail_FIELDS)

class TStringDetails : public TItems {
    KRO_ITEMS(TStringDetails, TStringDetail)
};

} // namespace model
