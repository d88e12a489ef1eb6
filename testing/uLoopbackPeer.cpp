#include "testing/uLoopbackPeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

TLoopbackPeer::TLoopbackPeer(std::function<void(int client)> serve)
{
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(FListener, 1) != 0 || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (FListener >= 0)
            ::close(FListener);
        throw std::runtime_error("cannot listen on loopback");
    }
    FPort = ntohs(address.sin_port);
    FThread = std::thread([this, serve = std::move(serve)] {
        const int client = ::accept(FListener, nullptr, nullptr);
        if (client < 0)
            return;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve(client);
        ::close(client);
    });
}

TLoopbackPeer::~TLoopbackPeer()
{
    ::shutdown(FListener, SHUT_RDWR);
    ::close(FListener);
    FThread.join();
}
