#pragma once

#include "server/settings/uServerNamespace.h"

namespace server {

// Registers the TCP and the serial transport of R3300 connections; each
// program that talks to R3300s calls it once at start.
void RegisterModBTransports();
void UnRegisterModBTransports();

} // namespace server
