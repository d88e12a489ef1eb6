#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// The operator's notification switches of one system alarm type; the key is
// that alarm type's id. A type notifies when Notify or AlwaysNotify is on.
// The invalid-occurrence fields are kept in the layout but never set.

#define TCvEventType_FIELDS(F)              \
    F(Integer, CvEventTypeID)               \
    F(String<30>, Description)              \
    F(Boolean, Notify)                      \
    F(Boolean, AlwaysNotify)                \
    F(Integer, InvalidOccurrencyCount)      \
    F(DateTime, FirstInvalidOccurrency)     \
    F(DateTime, LastInvalidOccurrency)

namespace model {

class TCvEventType : public TItem {
    KRO_ITEM(TCvEventType, TItem, TCvEventType_FIELDS)
};
KRO_ITEM_RULES(TCvEventType, TCvEventType_FIELDS)

class TCvEventTypes : public TItems {
    KRO_ITEMS(TCvEventTypes, TCvEventType)
};

} // namespace model
