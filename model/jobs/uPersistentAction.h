#pragma once

#include "KroShare/uItemClass.h"
#include "model/uModelNamespace.h"

// A queued server action kept in the database so that it survives a
// restart. ActionStream is the action as record XML; a queue loads only the
// rows of its QueueID and takes its due actions (NextExecuteTime reached) in
// Priority order.

#define TPersistentAction_FIELDS(F) \
    F(Integer, PersistentActionID)  \
    F(String<5000>, ActionStream)   \
    F(Integer, AttemptsToExecute)   \
    F(String<40>, QueueID)          \
    F(DateTime, DateCreated)        \
    F(DateTime, NextExecuteTime)    \
    F(DateTime, LastExecuteTime)    \
    F(Integer, Priority)

namespace model {

class TPersistentAction : public TItem {
    KRO_ITEM(TPersistentAction, TItem, TPersistentAction_FIELDS)
};
KRO_ITEM_RULES(TPersistentAction, TPersistentAction_FIELDS)

class TPersistentActions : public TItems {
    KRO_ITEMS(TPersistentActions, TPersistentAction)
};

} // namespace model
