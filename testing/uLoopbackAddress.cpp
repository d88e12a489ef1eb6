#include "testing/uLoopbackAddress.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int FirstHost = 2;  // 127.0.0.1 stays for peers on free ports
constexpr int LastHost = 254;

enum class TBind { Free, Taken, Refused };

TBind TryBind(const std::string &address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw ELoopbackAddress(std::string("Cannot make a socket: ") + std::strerror(errno));
    // As the peer's listener will: connections of an earlier peer there may
    // still be in TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
    const int result = ::bind(fd, reinterpret_cast<const sockaddr *>(&socketAddress), sizeof socketAddress);
    const int error = errno;
    ::close(fd);
    if (result == 0)
        return TBind::Free;
    return error == EACCES || error == EPERM ? TBind::Refused : TBind::Taken;
}

} // namespace

TLoopbackAddress::TLoopbackAddress(const std::vector<int> &tcpPorts)
{
    // Each process starts at another address, so parallel tests seldom try
    // the same ones.
    static std::atomic<int> counter{0};
    const int span = LastHost - FirstHost + 1;
    const int start = (static_cast<int>(::getpid()) * 7 + counter++) % span;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (int i = 0; i < span; ++i) {
        const std::string address = "127.0.0." + std::to_string(FirstHost + (start + i) % span);
        const std::string lockFile = (folder / ("velto-loopback-" + address + ".lock")).string();
        // Read-only: a lock file another user made stays usable.
        const int lock = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        if (lock < 0)
            continue;
        if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            continue;
        }
        bool free = true;
        bool bindable = true;
        for (const int port : tcpPorts) {
            const TBind bind = TryBind(address, port);
            free = free && bind != TBind::Taken;
            bindable = bindable && bind == TBind::Free;
        }
        if (!free) {
            ::close(lock);
            continue;
        }
        FLock = lock;
        FText = address;
        FPortsBindable = bindable;
        return;
    }
    throw ELoopbackAddress("No loopback address 127.0.0.2-254 is free");
}

TLoopbackAddress::~TLoopbackAddress()
{
    ::close(FLock);
}
