/*
 * Reads a controller's site name as a sign of life and records the controller as online or
 * offline. The id comes from AcceptDataPacket, and the read uses the engine lent through
 * SetRunner.
 */
#include "server/actions/uCvActionCheckR3300Link.h"

#include "KroShare/uKroUtils.h"
#include "server/controllers/uCvR3300Mgr.h"
#include "server/engine/uVeltoServerEngine.h"
#include "server/state/uR3300OnlineStateManager.h"
#include "server/settings/uServerServices.h"

namespace server {

TCvActionCheckR3300Link::TCvActionCheckR3300Link(const TServerServices &services, TR3300OnlineStateManager &states)
    : TCvAction(GetActionIdentifier()), FServices(services), FStates(states)
{
}

TCvActionCheckR3300Link::TCvActionCheckR3300Link(const TServerServices &services)
    : TCvActionCheckR3300Link(services, services.OnlineStates())
{
}

bool TCvActionCheckR3300Link::AcceptDataPacket(const std::string &data)
{
    // A refusal here keeps the action out of the queue, so DoTryAction runs with an id that was
    // read.
    return TryStrToInt(data, FR3300ID);
}

void TCvActionCheckR3300Link::DoTryAction()
{
    // With communication off the register keeps its last state, since silence would prove nothing.
    if (!FServices.Controllers().IsCommsEnabled(FR3300ID))
        return;
    std::string siteName;
    try {
        siteName = FEngine->Sites().GetSiteNameFromHardware(FR3300ID);
    } catch (const std::exception &) {
        // A controller that does not answer has no name.
    }
    // An exception and an empty answer both end here as offline.
    if (siteName.empty())
        FStates.SetOffline(FR3300ID);
    else
        FStates.SetOnline(FR3300ID);
}

} // namespace server
