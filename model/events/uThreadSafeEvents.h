#pragma once

#include "KroShare/uThreadSafeContainers.h"
#include "model/events/uCvEvent.h"

// Events that threads hand to each other: thread-safe as
// TThreadSafeContainer, the list only under its lock.
using TThreadSafeEvents = TThreadSafeContainer<TCvEvents, "TThreadSafeEvents", "TThreadSafeEvents.LockList">;
