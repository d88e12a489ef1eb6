#include "KroShare/uVeltoConstants.h"

#include <algorithm>

namespace kroshare {

std::string MemoryDownloadModeAsString(int mode)
{
    static constexpr std::array<std::string_view, 6> Modes{"Charge", "Discharge", "Long-term",
                                                           "Impedance", "Limits", "Mapping"};
    if (mode < 0 || mode >= static_cast<int>(Modes.size()))
        return {};
    return std::string(Modes[static_cast<std::size_t>(mode)]);
}

bool EventStateModeExists(std::string_view code)
{
    return std::find(EventStateCodes.begin(), EventStateCodes.end(), code) != EventStateCodes.end();
}

std::string EventStateModeToName(std::string_view code)
{
    if (code == EventStateA)
        return "Active";
    if (code == EventStateP)
        return "Pending...";
    if (code == EventStateH)
        return "History";
    return std::string(code);
}

} // namespace kroshare
