#pragma once

#include "uCvEvent.h"
#include "uThreadSafeContainers.h"

using TThreadSafeEvents = TThreadSafeContainer<TCvEvents, "TThreadSafeEvents", "TThreadSafeEvents.LockList">;
