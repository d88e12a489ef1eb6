#pragma once

#include "platform/uNetworkAdapters.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// Where and how the site finder looks; the defaults are the controllers' own
// ports and the finder's own timing. Tests put adapters and ports of their
// own peers here.
struct TSiteFinderOptions {
    std::function<std::vector<platform::NetworkAdaptor>()> Adapters = platform::EnumInterfaces;
    int LocalPort = 30728;  // each adapter probes from (its address, LocalPort)
    int ProbePort = 30718;
    int SiteNamePort = 10001;
    std::chrono::milliseconds ProbePause{100};  // after each of an adapter's two probes
    std::chrono::milliseconds ConnectTimeout{1000};
    std::chrono::milliseconds ReadTimeout{1000};
    // Answers count when the last four bytes of their hardware address lie
    // within these bounds (both included); the defaults let every one pass.
    std::string MacFilterStart = "00-00-00-00-00-00";
    std::string MacFilterStop = "FF-FF-FF-FF-FF-FF";
};

// Finds R3300 controllers on the local networks when an operator asks:
// probes on every broadcast-capable adapter, keeps each answering address
// once, in order of arrival, and reads each controller's site name over TCP.
//
// Not thread-safe: one thread makes a finder, searches with it and frees it.
class TSiteFinder {
public:
    // Raises EConvertError when a filter bound is not a hardware address.
    explicit TSiteFinder(TSiteFinderOptions options = {});
    ~TSiteFinder();
    TSiteFinder(const TSiteFinder &) = delete;
    TSiteFinder &operator=(const TSiteFinder &) = delete;

    // Appends one line per controller that answered: its site name, "=" and
    // its address; in place of the name ".Error1" (no connection), ".Error2"
    // (no reply line), ".Error3" (not a valid reply) or ".Error4" (the address
    // lies outside the network of the adapter on whose turn it is looked at).
    void FindSites(std::vector<std::string> &lines);
    // The site name of the controller at `address`, or one of the first three
    // error markers.
    std::string ReadSiteName(const std::string &address);
    // The last site name read.
    const std::string &SiteName() const { return FSiteName; }

    // The low 32 bits of a hardware address written as hex pairs joined by
    // "-"; raises EConvertError for anything else.
    static std::uint32_t MacToInt(std::string_view mac);
    bool MacInLimits(std::uint32_t value) const { return FMACFilterStart <= value && value <= FMACFilterStop; }
    // Whether `address` lies in the network `netAddress`/`mask` (dotted
    // text); false when any of them is not an IPv4 address.
    static bool CheckSubnet(const std::string &address, const std::string &netAddress, const std::string &mask);

private:
    // The socket bound to (address, LocalPort), made when missing; -1 when it cannot be bound.
    int Bind(const std::string &address);
    // Records the answers that have arrived and those that arrive within `wait`.
    void Collect(std::chrono::milliseconds wait);
    void Answer(const platform::TDatagram &datagram);

    // Constant after construction.
    const TSiteFinderOptions FOptions;
    const std::uint32_t FMACFilterStart;
    const std::uint32_t FMACFilterStop;

    std::vector<std::pair<std::string, int>> FSockets;  // address and socket; closed at destruction
    std::vector<std::string> FDetectedIPs;
    std::string FSiteName;
};

} // namespace server
