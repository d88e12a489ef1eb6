#pragma once

#include "server/calls/uCVRemoteProcHandler.h"
#include "server/settings/uServerNamespace.h"

#include <vector>

namespace server {

// The server's handler classes in the order its call server registers them,
// the controller handler first: a name belongs to the first class that
// lists it. Each call of the call table is answered by exactly one of them.
std::vector<TCvHandlerClass> ServerHandlerClasses();

} // namespace server
