#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

namespace model {

// The category of log-book entries that may name a failure type; the
// numbers are stored in TFailureType.LogType and TSiteLog.LogType.
enum TFailureTypeCatagory : int {
    ftcNull = 0,
    ftcGeneral = 1,
    ftcMonoblock = 2,
    ftcString = 3,
};

// A failure type that log-book entries name. The server's start-up finds its
// built-in types by FailureName.

#define TFailureType_FIELDS(F)              \
    F(Integer, FailureTypeID)               \
    F(String<128>, FailureName)             \
    F(String<25000>, FailureDescription)    \
    F(Integer, LogType)

class TFailureType : public TItem {
    KRO_ITEM(TFailureType, TItem, TFailureType_FIELDS)
};
KRO_ITEM_RULES(TFailureType, TFailureType_FIELDS)

class TFailureTypes : public TItems {
    KRO_ITEMS(TFailureTypes, TFailureType)
};

} // namespace model
