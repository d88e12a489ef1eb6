#pragma once

#include "KroShare/uThreadSafeContainers.h"
#include "model/measurements/uReadingStatusResult.h"
#include "model/uModelNamespace.h"

namespace model {

// Reading-status findings handed to the R3300 alarm thread: thread-safe as
// TThreadSafeContainer, the list only under its lock. The lock has always
// been named after the event container; log lines and time-outs show that
// name, so it stays.
using TThreadSafeReadingStatusResults =
    TThreadSafeContainer<TReadingStatusResults, "TThreadSafeEvents", "TThreadSafeEvents.LockList">;

} // namespace model
