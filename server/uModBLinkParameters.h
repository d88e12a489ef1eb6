#pragma once

#include "server/controllers/uCvModBConnection.h"
#include "server/uServerParameters.h"

// The settings of R3300 connections as the server's parameters give them;
// the socket logging switch stays the parameters' own, so the parameters
// must outlive the connections.
TModBLinkSettings ModBLinkSettingsFromServerParameters(const TServerParameters &parameters = ServerParameters());
