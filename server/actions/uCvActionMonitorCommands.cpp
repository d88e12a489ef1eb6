/*
 * Runs single commands against one controller. The clock and version actions take their id from
 * AcceptDataPacket, stop if communication is disabled, and otherwise call the procedures with the
 * lent engine's services, turning exceptions into debug log lines. The notification action shares
 * none of this: its id comes from its own base class and it builds a separate engine.
 */
#include "server/actions/uCvActionMonitorCommands.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroUtils.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/controllers/r3300/uR3300Procedures.h"
#include "server/controllers/r3302/uR3302Procedures.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/settings/uServerServices.h"

#include <vector>

namespace server {

namespace {

constexpr int R3300Model = 1;
constexpr int R3302Model = 2;

} // namespace

bool TCvActionForController::AcceptDataPacket(const std::string &data)
{
    // Tested first, so empty data is refused by the return value and does not reach the
    // conversion, which would raise.
    if (data.empty())
        return false;
    if (!TryStrToInt(data, FR3300ID))
        throw EConvertError("'" + data + "' is not a valid integer value");
    return true;
}

void TActionSetTime::DoTryAction()
{
    // Skipped without a log line.
    if (!FServices.Controllers().IsCommsEnabled(FR3300ID))
        return;
    try {
        TR3300Procedures::SetTime(FEngine->Services(), FR3300ID, Now());
        Log(FR3300ID, "Set time on monitor.", ltDebug);
    } catch (const std::exception &) {
        Log(FR3300ID, "Set Time Failed", ltDebug);
    }
}

void TActionGetMonitorFirmwareVersion::DoTryAction()
{
    TCvR3300Mgr &registry = FServices.Controllers();
    if (!registry.IsCommsEnabled(FR3300ID))
        return;
    try {
        std::vector<std::string> lines;
        switch (registry.GetMonitorType(FR3300ID)) {
        case R3300Model:
            TR3300Procedures::GetVersionInfo(FEngine->Services(), FR3300ID, lines);
            break;
        case R3302Model:
            TR3302Procedures::GetVersionInfo(FEngine->Services(), FR3300ID, lines);
            break;
        default:
            // Nothing read: the stored versions stay.
            return;
        }
        // Reached only when the read raised nothing, so a failed read does not touch the stored
        // versions.
        FEngine->Connections().UpdateSiteVersionInfo(FR3300ID, lines);
        Log(FR3300ID, "Retrieved monitor firmware version.", ltDebug);
    } catch (const std::exception &) {
        Log(FR3300ID, "Retrieval and update of monitor firmware version failed", ltDebug);
    }
}

void TActionDisableMonitorNotification::DoTryAction()
{
    // Lives for this one call and is destroyed on return, also when the command raises.
    TVeltoServerEngine engine(FServices);
    engine.Commands().DisableMonitorNotification(R3300ID());
}

} // namespace server
