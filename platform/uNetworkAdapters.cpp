#include "platform/uNetworkAdapters.h"

#include "platform/uPlatformError.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {

std::string Dotted(std::uint32_t hostOrder)
{
    in_addr address{};
    address.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof text);
    return text;
}

std::uint32_t HostOrder(const sockaddr *address)
{
    if (address == nullptr || address->sa_family != AF_INET)
        return 0;
    return ntohl(reinterpret_cast<const sockaddr_in *>(address)->sin_addr.s_addr);
}

std::uint32_t Parse(const std::string &text)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        throw EPlatformError("Not an IPv4 address: \"" + text + "\"");
    return ntohl(address.s_addr);
}

NetworkAdaptor Adaptor(std::uint32_t ip, std::uint32_t mask, std::string broadcast, bool enabled,
                       bool broadcastable)
{
    NetworkAdaptor adaptor;
    adaptor.ip = Dotted(ip);
    adaptor.subnet = Dotted(mask);
    adaptor.broadcast = std::move(broadcast);
    adaptor.enabled = enabled;
    adaptor.broadcastable = broadcastable;
    adaptor.net_address = Dotted(ip & mask);
    adaptor.net_broadcast = Dotted(ip | ~mask);
    return adaptor;
}

} // namespace

std::vector<NetworkAdaptor> EnumInterfaces()
{
    std::vector<NetworkAdaptor> adaptors;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return adaptors;
    for (const ifaddrs *entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const bool broadcastable = (entry->ifa_flags & IFF_BROADCAST) != 0;
        // Without IFF_BROADCAST the union holds the point-to-point peer.
        const std::string broadcast =
            broadcastable && entry->ifa_broadaddr != nullptr ? Dotted(HostOrder(entry->ifa_broadaddr)) : "";
        adaptors.push_back(Adaptor(HostOrder(entry->ifa_addr), HostOrder(entry->ifa_netmask), broadcast,
                                   (entry->ifa_flags & IFF_UP) != 0, broadcastable));
    }
    freeifaddrs(list);
    return adaptors;
}

NetworkAdaptor MakeNetworkAdaptor(const std::string &ip, const std::string &subnet, bool enabled,
                                  bool broadcastable)
{
    const std::uint32_t address = Parse(ip);
    const std::uint32_t mask = Parse(subnet);
    return Adaptor(address, mask, Dotted(address | ~mask), enabled, broadcastable);
}

std::vector<std::string> HostAddresses()
{
    std::vector<std::string> ips;
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0)
        return ips;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return ips;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(a->ai_addr)->sin_addr, text, sizeof text);
        ips.emplace_back(text);
    }
    freeaddrinfo(found);
    return ips;
}

sockaddr_in Ipv4SocketAddress(const std::string &address, int port)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    result.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &result.sin_addr);
    return result;
}

int BindBroadcastSocket(const std::string &address, int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in local = Ipv4SocketAddress(address, port);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void SendOnEachAdapter(const std::vector<NetworkAdaptor> &adapters, std::span<const std::uint8_t> packet, int port,
                       const std::function<int(const std::string &, int)> &socketFor)
{
    for (std::size_t k = 0; k < adapters.size(); ++k) {
        const NetworkAdaptor &adapter = adapters[k];
        if (!adapter.enabled || !adapter.broadcastable)
            continue;
        const int fd = socketFor(adapter.ip, static_cast<int>(k));
        if (fd < 0)
            continue;
        const sockaddr_in to = Ipv4SocketAddress(adapter.net_broadcast, port);
        sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
}

std::optional<TDatagram> ReceiveDatagram(int fd)
{
    TDatagram datagram;
    datagram.Data.resize(9000);
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(fd, datagram.Data.data(), datagram.Data.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr *>(&from), &length);
    if (n < 0)
        return std::nullopt;
    datagram.Data.resize(static_cast<std::size_t>(n));
    char sender[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, sender, sizeof sender);
    datagram.Sender = sender;
    return datagram;
}

} // namespace platform
