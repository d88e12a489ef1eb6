#include "client/foundation/uVeltoConsts.h"

std::string MemoryDwnldQueueItemState(int state)
{
    switch (state) {
    case 0: return "Idle";
    case 1: return "Active";
    case 2: return "Bin";
    default: return {};
    }
}

std::string MemoryDwnldPriorityAsString(int priority)
{
    switch (priority) {
    case 0: return "Normal";
    case 1: return "High";
    case 2:
    case 3: return "Absolute";
    default: return {};
    }
}

std::string SearchErrorAsString(std::string_view code)
{
    if (code == ".Error1")
        return "Failed to connect";
    if (code == ".Error2")
        return "Cannot retrieve system name";
    if (code == ".Error3")
        return "Invalid response";
    if (code == ".Error4")
        return "Not on same subnet";
    return {};
}
