#pragma once

// What the tests of a client's plain (unencrypted) login share: the options
// of such a client and the scripted server's wait for it to go.

#include "protocol/uCvRemoteProcClient.h"
#include "protocol/uCvTransport.h"

#include <chrono>

using namespace protocol;

// A client of a plain login on loopback, as user "operator" of domain
// "plant" in the groups "Staff" and "operators".
inline TCvRemoteProcOptions PlainOptions(int port)
{
    TCvRemoteProcOptions options;
    options.UserName = "operator";
    options.Password = "secret";
    options.Host = "127.0.0.1";
    options.Port = port;
    options.Secure = false;
    options.ReadTimeout = std::chrono::seconds(10);
    options.DomainName = "plant";
    options.DomainGroups = {"Staff", "operators"};
    return options;
}

// Blocks until the client drops the connection (or the read times out).
inline void WaitForTheClientToGo(TCvTransport &transport)
{
    try {
        char byte;
        transport.Read(&byte, 1);
    } catch (const ECvNetworkError &) {
    }
}
