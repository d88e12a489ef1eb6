#pragma once

#include <span>
#include <string_view>

class TRPCR3300Handler;

// One call name of the controller handler and the operation that answers it:
// it reads the request from the handler, does the work and writes the reply;
// what it raises becomes the call's error reply.
using TR3300Operation = void (*)(TRPCR3300Handler &handler);

struct TR3300OperationEntry {
    std::string_view Name;
    TR3300Operation Run;
};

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
