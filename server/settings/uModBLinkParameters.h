#pragma once

#include "server/controllers/r3300/uCvModBConnection.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerParameters.h"

namespace server {

// The settings of R3300 connections as the server's parameters give them;
// the socket logging switch stays the parameters' own, so the parameters
// must outlive the connections.
TModBLinkSettings ModBLinkSettingsFromServerParameters(const TServerParameters &parameters);

// With TLS_VALIDATE_CONTROLLER_CERTIFICATE off the server says once, at its
// start, that controllers' certificates are taken as they come; the links
// then keep quiet about it. Any thread.
void WarnOfUncheckedControllerCertificates();
bool UncheckedControllerCertificatesWarned();

} // namespace server
