#include "server/controllers/r3300/uModBTransports.h"

#include "server/controllers/r3300/uCvModBCOMPortConnection.h"
#include "server/controllers/r3300/uModBSynapseConnection.h"

namespace server {

void RegisterModBTransports()
{
    TCvModBConnection::Register(TModBSynapseConnection::CommTypeClass(),
                                [](const TModBLinkSettings &settings) {
                                    return std::make_unique<TModBSynapseConnection>(settings);
                                });
    TCvModBConnection::Register(TCvModBCOMPortConnection::CommTypeClass(),
                                [](const TModBLinkSettings &settings) {
                                    return std::make_unique<TCvModBCOMPortConnection>(settings);
                                });
}

void UnRegisterModBTransports()
{
    TCvModBConnection::UnRegister(TModBSynapseConnection::CommTypeClass());
    TCvModBConnection::UnRegister(TCvModBCOMPortConnection::CommTypeClass());
}

} // namespace server
