#pragma once

// Clients of the call server that misbehave, for the suites that show they
// cost the others nothing: sockets that connect and send nothing, peers that
// reconnect at once in a loop, and logged-in clients that ask for large
// replies and stop reading.

#include "protocol/uCvClientConnection.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvParamWriter.h"
#include "protocol/uIndyCompression.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace protocol;

// A TCP connection to 127.0.0.1:port from the source address (another
// loopback address stands for another peer) that sends nothing.
class TSilentPeer {
public:
    TSilentPeer(const std::string &source, int port) : FSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
            ::connect(FSocket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            const int error = errno;
            if (FSocket >= 0)
                ::close(FSocket);
            throw std::runtime_error("Cannot connect from " + source + ": " + std::strerror(error));
        }
    }
    ~TSilentPeer() { ::close(FSocket); }
    TSilentPeer(const TSilentPeer &) = delete;
    TSilentPeer &operator=(const TSilentPeer &) = delete;

    // Whether the server ends the connection within the limit.
    bool ClosedByServer(std::chrono::milliseconds limit) const
    {
        pollfd wait{FSocket, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(limit.count())) <= 0)
            return false;
        char byte;
        return ::recv(FSocket, &byte, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int FSocket;
};

// Peers from the source address that connect and close at once, again and
// again, `width` at a time, on a thread of their own until the object goes.
class TReconnectingPeers {
public:
    TReconnectingPeers(std::string source, int port, std::size_t width)
        : FThread([this, source = std::move(source), port, width] {
              std::vector<std::unique_ptr<TSilentPeer>> peers(width);
              while (!FStop) {
                  for (auto &peer : peers) {
                      peer.reset();
                      try {
                          peer = std::make_unique<TSilentPeer>(source, port);
                      } catch (const std::exception &) {
                      }
                      ++FConnects;
                  }
              }
          })
    {
    }
    ~TReconnectingPeers()
    {
        FStop = true;
        FThread.join();
    }
    std::size_t Connects() const { return FConnects; }

private:
    std::atomic<bool> FStop{false};
    std::atomic<std::size_t> FConnects{0};
    std::thread FThread;
};

// Sends `count` requests for the part of the export file behind one another
// on the logged-in call connection and reads no reply: the server's replies
// pile up until the connection's buffers are full and its writes block.
inline void AskForFilePartsAndStopReading(TCvClientConnection &client, const std::string &file, int partSize,
                                          int count)
{
    TIndyCompression packets(client.Transport());
    for (int i = 0; i < count; ++i) {
        PutDataP(client.Transport(), "RPC_GET_FILE_PART");
        TCvParamWIndyCompression request(packets, true);
        request.AddParam("Exports");
        request.AddParam(file);
        request.AddInteger(0);
        request.AddInteger(partSize);
        request.Commit();
    }
}
