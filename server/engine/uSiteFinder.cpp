/*
 * Finds controllers by UDP broadcast and asks each for its name over TCP. For each usable adapter
 * FindSites gets a socket from Bind, sends two probes and lets Collect hand arriving datagrams to
 * Answer, which appends new senders to FDetectedIPs. FindSites walks that list with its own
 * position and turns each address into a line through CheckSubnet and ReadSiteName. Sockets stay
 * open until destruction, so Collect also hears late answers to earlier adapters' probes.
 */
#include "server/engine/uSiteFinder.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "platform/uBlockingSocket.h"
#include "server/controllers/r3300/uR3300MonitorSearch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace server {

namespace {

// The hardware address sits in bytes 24 to 29 of an answer.
constexpr std::size_t HardwareAddressAt = 24;
constexpr std::size_t HardwareAddressSize = 6;
constexpr int MaxDatagramsPerPass = 256;

bool ParseIpv4(const std::string &text, std::uint32_t &value)
{
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return false;
    value = ntohl(address.s_addr);
    return true;
}

} // namespace

// The bounds are parsed from FOptions, not from `options`, which has been moved from by then. This
// relies on FOptions being declared before them in the class.
TSiteFinder::TSiteFinder(TSiteFinderOptions options)
    : FOptions(std::move(options)),
      FMACFilterStart(MacToInt(FOptions.MacFilterStart)),
      FMACFilterStop(MacToInt(FOptions.MacFilterStop))
{
}

// Bind stores only sockets it could open, so no -1 is closed here.
TSiteFinder::~TSiteFinder()
{
    for (const auto &[address, fd] : FSockets)
        close(fd);
}

int TSiteFinder::Bind(const std::string &address)
{
    // One socket per address: an adapter met again, or a second search, gets the one already open.
    for (const auto &[bound, fd] : FSockets)
        if (bound == address)
            return fd;
    const int fd = platform::BindBroadcastSocket(address, FOptions.LocalPort);
    // A failure is not remembered, so the next call for this address tries again. The caller skips
    // its sends on -1 but still collects from the other sockets.
    if (fd < 0) {
        KroLog("Site finder: cannot bind " + address + ":" + std::to_string(FOptions.LocalPort), kltDebug);
        return -1;
    }
    FSockets.emplace_back(address, fd);
    return fd;
}

void TSiteFinder::FindSites(std::vector<std::string> &lines)
{
    // Addresses that answered after their adapter's turn are looked at with the next one.
    std::size_t position = 0;
    for (const platform::NetworkAdaptor &adapter : FOptions.Adapters()) {
        if (!adapter.enabled || !adapter.broadcastable)
            continue;
        const int fd = Bind(adapter.ip);
        const sockaddr_in to = platform::Ipv4SocketAddress(adapter.net_broadcast, FOptions.ProbePort);
        for (int probe = 0; probe < 2; ++probe) {
            if (fd >= 0)  // a failed send is as good as an unanswered probe
                sendto(fd, R3300BroadcastMessage.data(), R3300BroadcastMessage.size(), 0,
                       reinterpret_cast<const sockaddr *>(&to), sizeof to);
            Collect(FOptions.ProbePause);
        }
        // Answers keep arriving while names are read: the end is looked at afresh.
        for (Collect(std::chrono::milliseconds(0)); position < FDetectedIPs.size();
             Collect(std::chrono::milliseconds(0))) {
            const std::string address = FDetectedIPs[position++];
            // The subnet test comes first, so an address outside the network costs no connection
            // attempt and no timeout.
            const std::string name = CheckSubnet(address, adapter.net_address, adapter.subnet)
                                         ? ReadSiteName(address)
                                         : ".Error4";
            lines.push_back(name + "=" + address);
        }
    }
}

void TSiteFinder::Collect(std::chrono::milliseconds wait)
{
    // The deadline is fixed once, so steady traffic cannot stretch the wait: with 100 ms and a
    // datagram after 30, the next poll gets at most 70.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::vector<pollfd> fds;
    for (const auto &[address, fd] : FSockets)
        fds.push_back({fd, POLLIN, 0});
    // Each pass reads a bounded number of datagrams, so a flood cannot hold the search here.
    do {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A negative timeout would make poll wait without end, hence the floor of 0. On a timeout
        // or an error `continue` goes to the loop's condition, not its top, so a `wait` of 0 makes
        // one pass and ends. With no sockets, poll simply sleeps for the time left.
        if (poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(left.count(), 0))) <= 0)
            continue;
        for (const pollfd &p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            for (int i = 0; i < MaxDatagramsPerPass; ++i) {
                const std::optional<platform::TDatagram> datagram = platform::ReceiveDatagram(p.fd);
                if (!datagram)
                    break;
                Answer(*datagram);
            }
        }
    } while (std::chrono::steady_clock::now() < deadline);
}

void TSiteFinder::Answer(const platform::TDatagram &datagram)
{
    const std::string &address = datagram.Sender;
    // Both probes can be answered by the same controller; the first accepted answer counts and
    // later ones are dropped.
    if (std::ranges::find(FDetectedIPs, address) != FDetectedIPs.end())
        return;
    // At least 24 + 6 = 30 bytes are needed, or the loop below would read past the end.
    if (datagram.Data.size() < HardwareAddressAt + HardwareAddressSize)
        return;
    std::string mac;
    for (std::size_t i = 0; i < HardwareAddressSize; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02X", datagram.Data[HardwareAddressAt + i]);
        mac += (i ? "-" : "") + std::string(pair);
    }
    // A filtered address is not recorded, so a further answer from it is tested again.
    if (MacInLimits(MacToInt(mac)))
        FDetectedIPs.push_back(address);
}

std::string TSiteFinder::ReadSiteName(const std::string &address)
{
    platform::TBlockingSocket client;
    client.SetTimeout(FOptions.ReadTimeout);
    try {
        // Connecting and reading have separate try blocks so that each failure gets its own
        // marker. Exceptions other than ESocketError pass through to the caller.
        client.Connect(address, FOptions.SiteNamePort, FOptions.ConnectTimeout);
    } catch (const platform::ESocketError &) {
        return ".Error1";
    }
    std::string line;
    try {
        line = TR3300MonitorSearch::RequestSitename(client);
    } catch (const platform::ESocketError &) {
        return ".Error2";
    }
    const std::optional<std::string> name = TR3300MonitorSearch::DecodeSitename(line);
    if (!name)
        return ".Error3";
    // Reached only with a valid reply; after an error marker FSiteName keeps the last good name.
    FSiteName = *name;
    return *name;
}

std::uint32_t TSiteFinder::MacToInt(std::string_view mac)
{
    std::uint32_t value = 0;
    int digits = 0;
    for (const char c : mac) {
        if (c == '-')
            continue;
        // The cast keeps negative char values out of isxdigit, where they are undefined. A
        // thirteenth digit raises here.
        if (!std::isxdigit(static_cast<unsigned char>(c)) || ++digits > 12)
            throw EConvertError("Not a hardware address: \"" + std::string(mac) + "\"");
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
        // Twelve digits are 48 bits, of which the top 16 are lost: "00-11-22-33-44-55" gives
        // 0x22334455.
        value = (value << 4) | static_cast<std::uint32_t>(digit);  // the high bytes fall off
    }
    if (digits == 0)
        throw EConvertError("Not a hardware address: \"" + std::string(mac) + "\"");
    return value;
}

bool TSiteFinder::CheckSubnet(const std::string &address, const std::string &netAddress, const std::string &mask)
{
    std::uint32_t ip = 0, network = 0, bits = 0;
    if (!ParseIpv4(address, ip) || !ParseIpv4(netAddress, network) || !ParseIpv4(mask, bits))
        return false;
    return (ip & bits) == (network & bits);
}

} // namespace server
