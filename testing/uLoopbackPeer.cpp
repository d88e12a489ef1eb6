#include "testing/uLoopbackPeer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

TLoopbackPeer::TLoopbackPeer(std::function<void(int client)> serve, int connections)
{
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Its connections may linger on the port after it stops listening, and
    // another listener may then take the port.
    const int reuse = 1;
    if (FListener < 0 || ::setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(FListener, 1) != 0 || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (FListener >= 0)
            ::close(FListener);
        throw std::runtime_error("cannot listen on loopback");
    }
    FPort = ntohs(address.sin_port);
    FThread = std::thread([listener = FListener, serve = std::move(serve), connections] {
        for (int served = 0; served < connections; ++served) {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                return;
            const int on = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            serve(client);
            ::close(client);
        }
    });
}

TLoopbackPeer::~TLoopbackPeer()
{
    StopListening();
    FThread.join();
    ::close(FListener);
}

void TLoopbackPeer::StopListening()
{
    // A shut listener gives up its port and fails the thread's next accept;
    // the descriptor stays until the thread is joined.
    ::shutdown(FListener, SHUT_RDWR);
}
