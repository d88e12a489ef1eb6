#pragma once

#include "model/events/uCvEvent.h"
#include "KroShare/uThreadSafeContainers.h"

using TThreadSafeEvents = TThreadSafeContainer<TCvEvents, "TThreadSafeEvents", "TThreadSafeEvents.LockList">;
