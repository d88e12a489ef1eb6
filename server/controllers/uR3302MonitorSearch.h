#pragma once

#include "KroShare/uKroExceptions.h"
#include "platform/uNetworkAdapters.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TThreadSafeMonitorSearchResults;

// The controller's site-name answer was not a successful HTTP answer.
KRO_DECLARE_EXCEPTION(ER3302SearchHttpError, Exception);

namespace platform {
class TBlockingSocket;
}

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

// Finds R3302 controllers on the local networks in the background: while
// running, each cycle sends the service query on every broadcast-capable
// adapter, then reads the site name of each controller not heard from for a
// minute. Every R3302 reply, whenever it comes, is recorded in the shared
// results as a controller of type 2. Runs a search thread and a thread
// reading the replies from creation until destruction; destruction ends both
// at once, a site-name read in progress included.
//
// Thread-safe: any thread may switch the search and change its timing.
class TR3302MonitorSearch {
public:
    // `results` must outlive the search.
    explicit TR3302MonitorSearch(TThreadSafeMonitorSearchResults &results, TR3302SearchOptions options = {});
    ~TR3302MonitorSearch();
    TR3302MonitorSearch(const TR3302MonitorSearch &) = delete;
    TR3302MonitorSearch &operator=(const TR3302MonitorSearch &) = delete;

    bool Running() const { return FRunning; }
    void SetRunning(bool running);
    int BroadcastGapDelay() const { return FBroadcastGapDelay; }
    void SetBroadcastGapDelay(int ms) { FBroadcastGapDelay = ms; }
    int ThreadSleep() const { return FThreadSleep; }
    void SetThreadSleep(int ms) { FThreadSleep = ms; }

    void SendBroadcast();
    // Asks every R3302 of the results not heard from for a whole minute.
    void ResolveSitenames();
    void ResolveSitename(const std::string &host);

private:
    struct TSocket {
        int Fd = -1;
        std::string Address;
        int Port = 0;
    };

    void Execute();
    void ReadReplies();
    // The socket bound to (address, port), made when missing; -1 when it cannot be bound.
    int Bind(const std::string &address, int port);
    // False once the search is told to stop; wakes early when switched on or off.
    bool Wait(std::chrono::milliseconds ms);
    // The "name" of "data" in the controller's site-settings answer.
    std::string ReadSitename(const std::string &host);

    // Constant after construction.
    TThreadSafeMonitorSearchResults &FList;
    const TR3302SearchOptions FOptions;
    const std::vector<std::uint8_t> FBroadcastMessage;
    const int FWakeFd;  // an eventfd that wakes the reading thread

    std::atomic<bool> FRunning{false};
    std::atomic<int> FBroadcastGapDelay{3000};
    std::atomic<int> FThreadSleep{30000};

    std::mutex FLock;
    std::condition_variable FWake;                // on FLock
    bool FStop = false;                           // guarded by FLock
    std::vector<TSocket> FSockets;                // guarded by FLock; closed at destruction
    platform::TBlockingSocket *FClient = nullptr; // guarded by FLock: the site-name read in progress

    // Last: they use everything above.
    std::thread FReader;
    std::thread FThread;
};
