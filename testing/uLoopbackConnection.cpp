#include "testing/uLoopbackConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/capability.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const std::string &step)
{
    throw std::runtime_error("Loopback connection: " + step + ": " + std::strerror(errno));
}

} // namespace

TLoopbackConnection::TLoopbackConnection(const std::string &address) : FAddress(address)
{
    sockaddr_in endpoint{};
    endpoint.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &endpoint.sin_addr) != 1)
        throw std::runtime_error("Loopback connection: not an IPv4 address: " + address);
    FListener.emplace(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!FListener->IsOpen())
        Fail("socket");
    if (bind(FListener->Get(), reinterpret_cast<sockaddr *>(&endpoint), sizeof(endpoint)) != 0 ||
        listen(FListener->Get(), 1) != 0)
        Fail("listen");
    socklen_t length = sizeof(endpoint);
    if (getsockname(FListener->Get(), reinterpret_cast<sockaddr *>(&endpoint), &length) != 0)
        Fail("getsockname");
    FPort = ntohs(endpoint.sin_port);
    FClient.emplace(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!FClient->IsOpen() || connect(FClient->Get(), reinterpret_cast<sockaddr *>(&endpoint), sizeof(endpoint)) != 0)
        Fail("connect");
    FAccepted.emplace(accept4(FListener->Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!FAccepted->IsOpen())
        Fail("accept");
}

bool TLoopbackConnection::ClientOpen() const
{
    pollfd client{FClient->Get(), POLLIN, 0};
    return poll(&client, 1, 0) == 0;
}

int TLoopbackConnection::ClientReadError() const
{
    pollfd client{FClient->Get(), POLLIN, 0};
    if (poll(&client, 1, 10000) == 0)
        return ETIMEDOUT;
    char byte = 0;
    return recv(FClient->Get(), &byte, 1, MSG_DONTWAIT) < 0 ? errno : 0;
}

bool HasNetAdminCapability()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("CapEff:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> CAP_NET_ADMIN) & 1;
    return false;
}
