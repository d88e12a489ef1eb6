#pragma once

#include "server/settings/uServerNamespace.h"

namespace server {

// Registers the actions on the controllers: time synchronisation, setting a
// clock, firmware versions, switching notifications off, memory downloads,
// the limits check, the connection check and the answer check. Each action
// made takes the server's settings as they are then. Part of
// RegisterServerActions.
void RegisterControllerActions();

} // namespace server
