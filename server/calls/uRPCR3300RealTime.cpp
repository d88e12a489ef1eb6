#include "server/calls/uRPCR3300Operations.h"

#include "server/calls/uRPCR3300Handler.h"

std::span<const TR3300OperationEntry> R3300RealTimeOperations()
{
    return {};
}
