#pragma once

#include "KroShare/uKroExceptions.h"

#include <string>
#include <vector>

using namespace kroshare;

KRO_DECLARE_EXCEPTION(ELoopbackAddress, Exception);

// A loopback address 127.0.0.N (N 2-254) that belongs to one test peer while
// the object lives, so that peers on fixed well-known ports (80, 443, 5353,
// ...) run side by side, in one test process or in parallel ones. An address
// is claimed through a lock file of its own in the temporary folder (flock:
// the system releases it when the process ends, however it ends), then its
// TCP ports the peer needs are tried by binding them; an address where
// something else holds one of them is passed over.
//
// Where the ports are privileged and this process may not bind them (not
// root, no CAP_NET_BIND_SERVICE), the address is claimed all the same and
// PortsBindable() is false: the peer must listen on other ports.
//
// Not thread-safe: it belongs to the thread that made it.
class TLoopbackAddress {
public:
    explicit TLoopbackAddress(const std::vector<int> &tcpPorts);
    ~TLoopbackAddress();
    TLoopbackAddress(const TLoopbackAddress &) = delete;
    TLoopbackAddress &operator=(const TLoopbackAddress &) = delete;

    const std::string &Text() const { return FText; }
    bool PortsBindable() const { return FPortsBindable; }

private:
    int FLock = -1;
    std::string FText;
    bool FPortsBindable = true;
};
