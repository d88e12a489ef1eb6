#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// One IPv4 network adapter of this computer, addresses as dotted text.
struct NetworkAdaptor {
    std::string ip;
    std::string subnet;
    std::string broadcast;      // as the system reports it (empty when it has none)
    bool enabled = false;       // the interface is up
    bool broadcastable = false; // the interface supports broadcast
    std::string net_address;    // ip AND subnet
    std::string net_broadcast;  // ip OR NOT subnet: the directed broadcast address
};

// Every IPv4 interface the system lists, in its order, including those that
// are down or cannot broadcast (discovery numbers its sending ports by the
// index here). Empty when the system cannot be asked.
std::vector<NetworkAdaptor> EnumInterfaces();

// The record of an adapter with the given address and mask, up and able to
// broadcast, with its network and directed broadcast addresses computed;
// raises EPlatformError for text that is not a dotted IPv4 address.
NetworkAdaptor MakeNetworkAdaptor(const std::string &ip, const std::string &subnet, bool enabled = true,
                                  bool broadcastable = true);

// The IPv4 addresses this computer's name resolves to, in the resolver's
// order; empty when the name cannot be resolved.
std::vector<std::string> HostAddresses();

// The socket address of a dotted IPv4 address and a port.
sockaddr_in Ipv4SocketAddress(const std::string &address, int port);

// A UDP socket bound to address:port that may send broadcasts (and shares
// the port with other sockets bound the same way); -1 when it cannot be
// made or bound. The caller closes it.
int BindBroadcastSocket(const std::string &address, int port);

// Sends `packet` on each enabled, broadcast-capable adapter k to its directed
// broadcast address on `port`, from the UDP socket that socketFor(adapter
// address, k) gives; -1 from it skips the adapter. Disabled and non-broadcast
// adapters still count in k. A failed send is ignored, like a lost datagram.
void SendOnEachAdapter(const std::vector<NetworkAdaptor> &adapters, std::span<const std::uint8_t> packet, int port,
                       const std::function<int(const std::string &, int)> &socketFor);

// One datagram and the dotted address of its sender.
struct TDatagram {
    std::vector<std::uint8_t> Data;
    std::string Sender;
};

// Takes one datagram waiting on a UDP socket without blocking (at most 9000
// bytes of it); none when nothing waits.
std::optional<TDatagram> ReceiveDatagram(int fd);

} // namespace platform
