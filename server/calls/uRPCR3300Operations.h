#pragma once

#include "server/calls/uRPCR3300Handler.h"
#include "server/settings/uServerNamespace.h"

#include <span>

namespace server {

// One call of the controller handler, the operation that answers it and who
// may make it: the operation reads the request from the handler, does the
// work and writes the reply; what it raises becomes the call's error reply.
using TR3300OperationEntry = TCvCall<TRPCR3300Handler>;

// The operation families of the controller handler, each in a unit of its
// own; a name is answered by at most one of them.

// Controller and connection records, communication checks, controller
// clocks, the test and version calls (uRPCR3300Controllers).
std::span<const TR3300OperationEntry> R3300ControllerOperations();
// Adding sites, discovery and configuration read from controllers
// (uRPCR3300Sites).
std::span<const TR3300OperationEntry> R3300SiteOperations();
// Battery types, strings, measurement inputs, limits and impedance tests
// (uRPCR3300Strings).
std::span<const TR3300OperationEntry> R3300StringOperations();
// Real-time values, the status cache and reading status (uRPCR3300RealTime).
std::span<const TR3300OperationEntry> R3300RealTimeOperations();
// A controller's current alarms (uRPCR3300CurrentAlarms).
std::span<const TR3300OperationEntry> R3300CurrentAlarmOperations();
// Stored measurement queries and memory downloads (uRPCR3300Measurements).
std::span<const TR3300OperationEntry> R3300MeasurementOperations();
// Alarm commands, events and site logs (uRPCR3300Alarms).
std::span<const TR3300OperationEntry> R3300AlarmOperations();

} // namespace server
