#pragma once

#include "platform/uFileHandle.h"

#include <optional>
#include <string>

// One live TCP connection made inside the test process: a listener on the
// given IPv4 address (an ephemeral port), a client connected to it and the
// accepted end. Tools that drop connections by remote address and port find
// the client's socket through Address() and Port().
//
// Belongs to the thread that made it.
class TLoopbackConnection {
public:
    explicit TLoopbackConnection(const std::string &address);
    ~TLoopbackConnection() = default;
    TLoopbackConnection(const TLoopbackConnection &) = delete;
    TLoopbackConnection &operator=(const TLoopbackConnection &) = delete;

    const std::string &Address() const { return FAddress; }
    int Port() const { return FPort; }

    // Whether the client's end still stands: no data and no error waits.
    bool ClientOpen() const;
    // The errno a read on the client's end gives, waiting at most 10 s; 0
    // when the read gave data or the orderly end of the stream, ETIMEDOUT
    // when nothing happened.
    int ClientReadError() const;

private:
    std::string FAddress;
    int FPort = 0;
    std::optional<platform::TFileHandle> FListener;
    std::optional<platform::TFileHandle> FClient;
    std::optional<platform::TFileHandle> FAccepted;
};

// Whether this process holds CAP_NET_ADMIN, which dropping another socket's
// connection needs.
bool HasNetAdminCapability();
