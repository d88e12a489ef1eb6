#pragma once

#include "server/settings/uServerNamespace.h"

namespace server {

// Registers the record classes that the server's own units declare (the
// domain's are RegisterModelClasses') and the memory download readers. Programs that link the server call it
// at start, before any thread runs; calling it again changes nothing.
void RegisterServerClasses();

} // namespace server
