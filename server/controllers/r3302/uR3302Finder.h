#pragma once

#include "KroShare/uKroExceptions.h"
#include "platform/uNetworkAdapters.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerServices.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace server {

// A search that could neither send nor listen anywhere.
KRO_DECLARE_EXCEPTION(ER3302Finder, Exception);

// What the R3302 finder learns of one controller that answered its query.
struct TR3302FinderResult {
    std::string IpAddress;
    int PortNumber = 80;  // 80 or 443: the port asked last
    std::string Sitename;
    int PlatformId = -1;  // -1: unknown
};

// The service query the finder broadcasts on UDP port 5353: a standard DNS
// query (id 0, one question) for the PTR records of _http._tcp.local, class IN.
std::vector<std::uint8_t> BuildR3302Query();

// Whether a reply to the query comes from an R3302: its bytes, read as text,
// hold "R3302" anywhere (case-sensitive).
bool IsR3302Reply(const std::vector<std::uint8_t> &reply);

// Where and how the finder looks; the defaults are the controllers' own
// ports. Tests put adapters and ports of their own peers here.
struct TR3302FinderOptions {
    std::function<std::vector<platform::NetworkAdaptor>()> Adapters = platform::EnumInterfaces;
    // Addresses that also listen for replies (address i on ListenPortBase + i);
    // none given: the addresses this computer's host name resolves to.
    std::optional<std::vector<std::string>> HostAddresses;
    int QueryPort = 5353;
    int ListenPortBase = 10048;  // adapter k sends from ListenPortBase + k
    std::chrono::milliseconds CollectTime{5000};
    // The limit of each step of a site-name request.
    std::chrono::milliseconds SiteNameTimeout{5000};
};

// Finds R3302 controllers on the local networks: one search sends the service
// query on every broadcast-capable adapter and collects, for a while, the
// addresses whose replies name an R3302, each once, in order of arrival; then
// it asks each for its site name and platform, over HTTP on port 80 or else
// HTTPS on 443 (certificates unchecked: the names are only shown).
//
// Not thread-safe: one thread creates it, searches and reads the results.
class TR3302Finder {
public:
    // The services must outlive the finder.
    explicit TR3302Finder(const TServerServices &services, TR3302FinderOptions options = {});
    ~TR3302Finder();
    TR3302Finder(const TR3302Finder &) = delete;
    TR3302Finder &operator=(const TR3302Finder &) = delete;

    // Runs one search; afterwards R3302s() holds what it found. Raises
    // ER3302Finder when no socket could be bound: the search could not
    // have heard a reply, which must not pass for "none found".
    void FindR3302s();
    // The controller's site name (file-name characters replaced by "_") and
    // platform id (-1 when it gives none) from its system information on
    // that port; raises what the request raised.
    std::string GetSitename(const std::string &address, int port, int &platformId) const;
    const std::vector<TR3302FinderResult> &R3302s() const { return FR3302s; }

private:
    struct TSocket {
        int Fd = -1;
        std::string Address;
        int Port = 0;
    };

    void SendBroadcast();
    void Collect();
    void ResolveSitenames();
    // The socket bound to (address, port), made when missing; nullptr when it cannot be bound.
    const TSocket *Bind(const std::string &address, int port);

    const TServerServices &FServices;
    const TR3302FinderOptions FOptions;
    const std::vector<std::uint8_t> FBroadcastMessage;
    std::vector<TSocket> FSockets;  // closed at destruction
    std::vector<TR3302FinderResult> FR3302s;
};

} // namespace server
