#pragma once

#include "platform/uNetworkAdapters.h"
#include "server/controllers/uMonitorSearchThread.h"
#include "server/settings/uServerNamespace.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The probe an R3300 answers, sent to UDP port 30718.
inline constexpr std::array<std::uint8_t, 4> R3300BroadcastMessage = {0x00, 0x01, 0x00, 0xF6};

// Where and how the R3300 search looks; the defaults are the controllers'
// own ports. Tests put adapters and ports of their own peers here.
struct TR3300SearchOptions {
    std::function<std::vector<platform::NetworkAdaptor>()> Adapters = platform::EnumInterfaces;
    // Addresses that also listen for answers (ports from ListenPortBase);
    // none given: the addresses this computer's host name resolves to.
    std::optional<std::vector<std::string>> HostAddresses;
    int ProbePort = 30718;
    int SiteNamePort = 10001;
    int SendPortBase = 20048;   // adapter k sends from SendPortBase + k
    int ListenPortBase = 10048;
    std::chrono::milliseconds ConnectTimeout{5000};
    std::chrono::milliseconds ReadTimeout{5000};
};

// Finds R3300 controllers on the local networks in the background: the
// probe goes to UDP port 30718, any datagram back records its sender as a
// controller of type 1, and the site name is a read of holding registers
// over TCP. Besides the adapters' sockets it listens on this computer's own
// addresses. Runs from creation until destruction.
//
// Thread-safe: any thread may switch the search and change its timing.
class TR3300MonitorSearch final : public TMonitorSearchThread {
public:
    // `results` must outlive the search.
    explicit TR3300MonitorSearch(TThreadSafeMonitorSearchResults &results, TR3300SearchOptions options = {});
    ~TR3300MonitorSearch() override;

    // Sends the site-name request over a connected client and reads one reply
    // line (without CR LF; cut short past a sane length); raises
    // platform::ESocketError when the line does not come.
    static std::string RequestSitename(platform::TBlockingSocket &client);
    // The reply line (without LF) is a read of holding registers in upper-case hex.
    static bool ValidateModbusData(std::string_view line);
    // The site name in a reply line, decoded from Windows-1252 with its NULs
    // dropped; none when the line is not a valid reply or its byte count
    // claims more than the line holds.
    static std::optional<std::string> DecodeSitename(std::string_view line);
    // The site name in a valid reply line, else empty.
    static std::string DecodeModbusData(std::string_view line);

private:
    // Every datagram that comes back answers the probe.
    bool IsAnswer(const std::vector<std::uint8_t> &datagram) const override;
    std::optional<std::string> ReadSitename(platform::TBlockingSocket &client, const std::string &host) override;

    // Constant after construction.
    const TR3300SearchOptions FOptions;
};

} // namespace server
