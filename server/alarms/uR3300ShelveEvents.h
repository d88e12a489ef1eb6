#pragma once

#include "server/settings/uServerNamespace.h"

namespace server {

class TVeltoServerEngine;

// At the R3300 alarm thread's first step: every stored active R3300 alarm
// (monitor type 1, any controller and type) becomes history ("H  ",
// VeltoLowerTime now) without a state of its own, in one save. The alarms
// still present on the controllers are raised again as their answers come.
// Raises what the engine's reads raise; a failed save is logged by the
// engine.
void ShelveEvents(TVeltoServerEngine &engine);

} // namespace server
