#pragma once

#include "server/settings/uServerNamespace.h"

namespace server {

// Registers the server's action classes with the action registry; the
// server calls it once at start, tests before they queue an action. Later
// calls change nothing.
void RegisterServerActions();

} // namespace server
