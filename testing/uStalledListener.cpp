/*
 * Makes loopback ports that fail a client in two ways. The stalled kind listens but never accepts,
 * and its own filler connection uses up the queue, so both sockets must stay open for as long as
 * the object lives. The refused kind is bound just long enough to learn a free port number and is
 * closed without ever listening.
 */
#include "testing/uStalledListener.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

TStalledListener::TStalledListener(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // A backlog of 0 holds one connection; the filler takes it.
    if (FListener < 0 || ::setsockopt(FListener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(FListener, 0) != 0 || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        (FFiller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) < 0 ||
        ::connect(FFiller, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        // A constructor that throws gets no destructor call, so the sockets opened so far are
        // closed here.
        Close();
        throw std::runtime_error("cannot make a stalled listener on loopback");
    }
    // For port 0 the system chose the number at bind; getsockname put it into address, which the
    // filler's connect needed too.
    FPort = ntohs(address.sin_port);
}

TStalledListener::~TStalledListener()
{
    Close();
}

void TStalledListener::Close()
{
    // A descriptor still at -1 was never opened and is skipped.
    for (int socket : {FFiller, FListener})
        if (socket >= 0)
            ::close(socket);
}

int RefusedPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    if (probe >= 0)
        ::close(probe);
    // Port 0 is no answer: a program told to listen on it takes any port.
    if (!bound)
        throw std::runtime_error("cannot find a free port on loopback");
    return ntohs(address.sin_port);
}
