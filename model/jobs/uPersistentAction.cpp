#include "model/jobs/uPersistentAction.h"

#include "model/jobs/uPersistentAction_Rules.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TPersistentAction, TPersistentAction_Rules, "PersistentAction", "PersistentActionID", 21,
                        TPersistentAction_FIELDS)

} // namespace model
