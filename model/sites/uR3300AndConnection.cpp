/*
 * Registers the bundle of controller, connection and site, and takes its display name from the
 * controller.
 */
#include "model/sites/uR3300AndConnection.h"

namespace model {

KRO_ITEM_IMPLEMENTATION(TR3300AndConnection, TR3300AndConnection_Rules, "R3300AndConnection", "R3300", 0,
                        TR3300AndConnection_FIELDS)

std::string TR3300AndConnection_Rules::GetDisplayName(const TR3300AndConnection &bundle)
{
    // The controller may be absent, so the pointer is tested before use.
    const TCvR3300 *controller = bundle.GetR3300();
    return controller ? controller->GetSiteName() : std::string();
}

} // namespace model
