#pragma once

// The yardstick of the benchmarks of small calls: the same bytes over bare
// TCP on loopback, Nagle off on both ends.

#include "testing/uLoopbackPeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

// Sends `outSize` bytes, then reads `inSize` bytes; false once the other end
// has gone.
inline bool BareTcpExchange(int socket, const char *out, std::size_t outSize, char *in, std::size_t inSize)
{
    for (std::size_t sent = 0; sent < outSize;) {
        const ssize_t count = ::send(socket, out + sent, outSize - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<std::size_t>(count);
    }
    for (std::size_t received = 0; received < inSize;) {
        const ssize_t count = ::recv(socket, in + received, inSize - received, 0);
        if (count <= 0)
            return false;
        received += static_cast<std::size_t>(count);
    }
    return true;
}

// A client connected to a loopback peer that reads a request of
// `requestSize` bytes, answers `replySize` bytes and reads the next, until
// the client goes. One thread at a time.
class TBareTcpExchange {
public:
    TBareTcpExchange(std::size_t requestSize, std::size_t replySize)
        : FRequest(requestSize, 'q'), FReply(replySize),
          FPeer([requestSize, replySize](int client) {
              std::vector<char> request(requestSize);
              const std::vector<char> reply(replySize, 'r');
              if (!BareTcpExchange(client, nullptr, 0, request.data(), request.size()))
                  return;
              while (BareTcpExchange(client, reply.data(), reply.size(), request.data(), request.size())) {
              }
          })
    {
        FClient = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(FPeer.Port()));
        if (FClient < 0 || ::connect(FClient, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            if (FClient >= 0)
                ::close(FClient);
            throw std::runtime_error("cannot connect to the loopback peer");
        }
        const int on = 1;
        ::setsockopt(FClient, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    // The peer returns once the client has closed.
    ~TBareTcpExchange() { ::close(FClient); }
    TBareTcpExchange(const TBareTcpExchange &) = delete;
    TBareTcpExchange &operator=(const TBareTcpExchange &) = delete;

    // One request up and its whole reply down.
    bool RoundTrip() { return BareTcpExchange(FClient, FRequest.data(), FRequest.size(), FReply.data(), FReply.size()); }

private:
    std::vector<char> FRequest;
    std::vector<char> FReply;
    TLoopbackPeer FPeer;
    int FClient = -1;
};
