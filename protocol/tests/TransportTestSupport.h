#pragma once

// What the transport tests share: a listener on loopback, and whether a
// thread waits in the kernel.

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>

// A listener on a free loopback port.
class TListener final {
public:
    TListener()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(FSocket, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(FSocket, 8) != 0 ||
            ::getsockname(FSocket, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            throw std::runtime_error("cannot listen on loopback");
        FPort = ntohs(address.sin_port);
    }
    ~TListener() { ::close(FSocket); }
    TListener(const TListener &) = delete;
    TListener &operator=(const TListener &) = delete;

    int Port() const { return FPort; }
    int Accept() const { return ::accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC); }

private:
    int FSocket = -1;
    int FPort = 0;
};

// Whether the thread of this process sleeps in a system call.
inline bool Sleeping(pid_t thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto end = line.rfind(')');
    return end != std::string::npos && line.size() > end + 2 && line[end + 2] == 'S';
}
