#pragma once

#include "KroShare/uThreadSafeContainers.h"
#include "model/events/uCvEvent.h"
#include "model/uModelNamespace.h"

namespace model {

// Events that threads hand to each other: thread-safe as
// TThreadSafeContainer, the list only under its lock.
using TThreadSafeEvents = TThreadSafeContainer<TCvEvents, "TThreadSafeEvents", "TThreadSafeEvents.LockList">;

} // namespace model
