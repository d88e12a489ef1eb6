#pragma once

#include "KroShare/uKroExceptions.h"
#include "platform/uNetworkAdapters.h"
#include "server/controllers/uMonitorSearchThread.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace server {

// The controller's site-name answer was not a successful HTTP answer.
KRO_DECLARE_EXCEPTION(ER3302SearchHttpError, Exception);

// Where and how the background R3302 search looks; the defaults are the
// controllers' own ports. Tests put adapters and ports of their own peers here.
struct TR3302SearchOptions {
    std::function<std::vector<platform::NetworkAdaptor>()> Adapters = platform::EnumInterfaces;
    int QueryPort = 5353;
    int ListenPortBase = 10048;  // adapter k sends from ListenPortBase + k
    int SiteNamePort = 80;       // plain HTTP
    // The connect limit, and the limit of the whole answer after it.
    std::chrono::milliseconds Timeout{5000};
};

// Finds R3302 controllers on the local networks in the background: the
// service query goes to UDP port 5353, every reply naming the model records
// its sender as a controller of type 2, and the site name comes from the
// controller's site-settings answer over plain HTTP, with the characters a
// file name cannot hold replaced by "_". Runs from creation until destruction.
//
// Thread-safe: any thread may switch the search and change its timing.
class TR3302MonitorSearch final : public TMonitorSearchThread {
public:
    // `results` must outlive the search.
    explicit TR3302MonitorSearch(TThreadSafeMonitorSearchResults &results, TR3302SearchOptions options = {});
    ~TR3302MonitorSearch() override;

private:
    bool IsAnswer(const std::vector<std::uint8_t> &datagram) const override;
    // The "name" of "data" in the controller's site-settings answer.
    std::optional<std::string> ReadSitename(platform::TBlockingSocket &client, const std::string &host) override;

    // Constant after construction.
    const TR3302SearchOptions FOptions;
};

} // namespace server
