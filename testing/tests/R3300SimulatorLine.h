#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

// A raw client of the R3300 simulator for its own tests: frames written out
// by hand, sent and received as they are.

// ":" hex LRC CR LF, for the frames not written out in full.
inline std::string Frame(std::string_view hex)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        sum += static_cast<unsigned>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16));
    char lrc[3];
    std::snprintf(lrc, sizeof lrc, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return ":" + std::string(hex) + lrc + "\r\n";
}

inline int ConnectTcp(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The client's end of a TCP connection or of the serial line.
class TLine {
public:
    explicit TLine(int fd) : FFd(fd) {}
    ~TLine() { ::close(FFd); }
    TLine(const TLine &) = delete;
    TLine &operator=(const TLine &) = delete;

    void Send(std::string_view text) const
    {
        ASSERT_EQ(::write(FFd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // What arrives until there are `size` bytes, the peer closes or 5 s pass.
    std::string Receive(std::size_t size) const
    {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (received.size() < size && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{FFd, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::read(FFd, buffer, std::min(sizeof buffer, size - received.size()));
            if (n <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        return received;
    }

    // Whether the peer closes within 5 s, sending nothing more.
    bool Closes() const
    {
        pollfd ready{FFd, POLLIN, 0};
        char byte;
        return ::poll(&ready, 1, 5000) == 1 && ::read(FFd, &byte, 1) == 0;
    }

private:
    int FFd;
};
