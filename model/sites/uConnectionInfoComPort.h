#pragma once

#include "model/sites/uConnectionInfo.h"
#include "model/uModelNamespace.h"

// An R3300 on a serial port COMn, n being Port. Parity (1 none, 2 odd,
// 3 even, 4 mark, 5 space) and StopBits (1 one, 2 one and a half, 3 two)
// are one above the line settings. The modem fields are carried and stored
// only; nothing dials.

#define TConnectionInfoComPort_FIELDS(F) \
    F(Integer, Port)                     \
    F(Integer, BaudRate)                 \
    F(Integer, Parity)                   \
    F(Integer, StopBits)                 \
    F(Boolean, Modem)                    \
    F(String<40>, ModemInit)             \
    F(String<20>, ModemPhoneNumber)      \
    F(String<40>, ModemDisconnect)

namespace model {

class TConnectionInfoComPort : public TConnectionInfo {
    KRO_ITEM(TConnectionInfoComPort, TConnectionInfo, TConnectionInfoComPort_FIELDS)
};
KRO_ITEM_RULES(TConnectionInfoComPort, TConnectionInfoComPort_FIELDS)

class TConnectionInfoComPorts : public TItems {
    KRO_ITEMS(TConnectionInfoComPorts, TConnectionInfoComPort)
};

} // namespace model
