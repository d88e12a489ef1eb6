#pragma once

#include "model/events/uCvEvent.h"
#include "KroShare/uThreadSafeContainers.h"

// Events that threads hand to each other: thread-safe as
// TThreadSafeContainer, the list only under its lock.
using TThreadSafeEvents = TThreadSafeContainer<TCvEvents, "TThreadSafeEvents", "TThreadSafeEvents.LockList">;
