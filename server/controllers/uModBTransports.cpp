/*
 * Adds the socket and the COM port transport to the registry of TCvModBConnection and removes them
 * again, using the type class each transport reports as the key both times.
 */
#include "server/controllers/uModBTransports.h"

#include "server/controllers/uCvModBCOMPortConnection.h"
#include "server/controllers/uModBSynapseConnection.h"

void RegisterModBTransports()
{
    TCvModBConnection::Register(TModBSynapseConnection::CommTypeClass(),
                                [] { return std::make_unique<TModBSynapseConnection>(); });
    TCvModBConnection::Register(TCvModBCOMPortConnection::CommTypeClass(),
                                [] { return std::make_unique<TCvModBCOMPortConnection>(); });
}

void UnRegisterModBTransports()
{
    TCvModBConnection::UnRegister(TModBSynapseConnection::CommTypeClass());
    TCvModBConnection::UnRegister(TCvModBCOMPortConnection::CommTypeClass());
}
