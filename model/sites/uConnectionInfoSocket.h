#pragma once

#include "model/sites/uConnectionInfo.h"
#include "model/uModelNamespace.h"

// A controller reached over TCP/IP: an R3300 over Modbus on TCP or TLS, an
// R3302 over HTTP or HTTPS.

#define TConnectionInfoSocket_FIELDS(F) \
    F(String<20>, Host)                 \
    F(Integer, Port)

namespace model {

class TConnectionInfoSocket : public TConnectionInfo {
    KRO_ITEM(TConnectionInfoSocket, TConnectionInfo, TConnectionInfoSocket_FIELDS)
};
KRO_ITEM_RULES(TConnectionInfoSocket, TConnectionInfoSocket_FIELDS)

class TConnectionInfoSockets : public TItems {
    KRO_ITEMS(TConnectionInfoSockets, TConnectionInfoSocket)
};

} // namespace model
