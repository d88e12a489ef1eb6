#pragma once

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "protocol/uProtocolNamespace.h"

namespace protocol {

// Failures of the byte stream under a call connection (peer gone, broken
// TLS, time-out). The call server ends a connection on them and never
// answers them with an error reply.
class ECvNetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char *ClassName() const noexcept { return "ECvNetworkError"; }
};

// The peer ended the stream, or the transport was closed.
class ECvConnectionClosed : public ECvNetworkError {
public:
    using ECvNetworkError::ECvNetworkError;
    const char *ClassName() const noexcept override { return "ECvConnectionClosed"; }
};

// The server's TLS-SRP handshake refused the login (unknown user or wrong
// password): the server was reached, so a login dialog can ask for the
// credentials again instead of reporting a failed connect.
class ECvHandshakeRefused : public ECvNetworkError {
public:
    using ECvNetworkError::ECvNetworkError;
    const char *ClassName() const noexcept override { return "ECvHandshakeRefused"; }
};

// Nothing arrived within the read time-out.
class ECvReadTimeout : public ECvNetworkError {
public:
    using ECvNetworkError::ECvNetworkError;
    const char *ClassName() const noexcept override { return "ECvReadTimeout"; }
};

// The byte stream of one call connection: TLS-SRP on the network, a plain
// socket for the client's unencrypted setting, or memory in tests. One thread
// reads and writes it; Close may come from any thread and makes a blocked
// Read or Write raise ECvConnectionClosed.
class TCvTransport {
public:
    virtual ~TCvTransport();

    // Sends all the bytes as one write of the stream (callers count writes:
    // the framing writes in pieces of at most 1024 bytes).
    virtual void Write(std::string_view bytes) = 0;
    // Reads exactly `count` bytes; raises ECvConnectionClosed when the stream
    // ends first and ECvReadTimeout when the read time-out passes. A read that
    // times out takes nothing: the bytes that came stay for the next Read, so
    // a caller may wait again and stay in step.
    virtual void Read(char *buffer, std::size_t count) = 0;
    // Zero (the default) waits for ever.
    virtual void SetReadTimeout(std::chrono::milliseconds timeout) = 0;
    // A write that can send nothing for this long raises ECvNetworkError, so
    // that a peer that stops reading cannot hold the writer; zero (the
    // default) waits for ever. Nothing for a memory stream.
    virtual void SetWriteTimeout(std::chrono::milliseconds) {}
    // Ends the stream in both directions. Any thread, any number of times.
    virtual void Close() noexcept = 0;
    // The peer's IP address as text, for log lines.
    virtual std::string PeerAddress() const = 0;
    // Small writes leave at once (Nagle off); nothing for a memory stream.
    virtual void SetNoDelay() {}
    // Whether the peer is gone already, told without waiting: the stream
    // was closed, has ended or failed, or holds bytes that nobody has asked
    // for (between two calls a call connection is then out of step). A
    // call connection asks before it writes a call, since a write to a peer
    // that has gone usually succeeds and only the reply would fail. False
    // where the stream cannot tell.
    virtual bool PeerGone() { return false; }
};

// Whether the connected socket has something to read (data, its end or an
// error), asked without waiting: for the transports' PeerGone.
bool CvSocketReadable(int socket) noexcept;

} // namespace protocol
