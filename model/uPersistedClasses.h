#pragma once

#include "KroShare/uItem.h"
#include "model/uModelNamespace.h"

namespace model {

// The record classes kept in the database, in the order in which a new
// database numbers their tables (a base class takes its number just before
// its first descendant). Other parts of the system address some tables by
// these numbers, so the order never changes: the record families still to
// come are inserted at their own places in this list, and a class that the
// old order did not know is appended at the end.
const TItemClassList &PersistedClasses();

} // namespace model
