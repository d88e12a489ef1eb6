#pragma once

#include "platform/uNetworkAdapters.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class TBlockingSocket;
} // namespace platform

namespace server {

class TThreadSafeMonitorSearchResults;

// What a background search broadcasts, from where and to where, and how it
// names itself; fixed for the search's life.
struct TMonitorSearchBroadcast {
    std::string Model;   // "R3300": names the threads and the log lines
    int MonitorType = 0; // the type its answers are recorded as
    std::vector<std::uint8_t> Packet;
    std::function<std::vector<platform::NetworkAdaptor>()> Adapters;
    int Port = 0;         // where the packet goes, on each adapter's directed broadcast address
    int SendPortBase = 0; // adapter k sends from SendPortBase + k
};

// The frame of a background controller search: while running, each cycle
// sends the packet on every broadcast-capable adapter, waits the gap, then
// reads the site name of each controller of its type not heard from for a
// minute, and sleeps; idle, it looks again every 2 s or when switched on.
// A second thread records every answer, whenever it comes, that the search's
// answer test accepts. Both threads run from Start until Stop; Stop ends
// them at once, a site-name read in progress included.
//
// Thread-safe: any thread may switch the search and change its timing.
// A search derived from it calls Start last in its constructor and Stop
// first in its destructor, so the threads see it whole.
class TMonitorSearchThread {
public:
    virtual ~TMonitorSearchThread();
    TMonitorSearchThread(const TMonitorSearchThread &) = delete;
    TMonitorSearchThread &operator=(const TMonitorSearchThread &) = delete;

    bool Running() const { return FRunning; }
    void SetRunning(bool running);
    int BroadcastGapDelay() const { return FBroadcastGapDelay; }
    void SetBroadcastGapDelay(int ms) { FBroadcastGapDelay = ms; }
    int ThreadSleep() const { return FThreadSleep; }
    void SetThreadSleep(int ms) { FThreadSleep = ms; }

    void SendBroadcast();
    // Asks every controller of the search's type not heard from for a whole minute.
    void ResolveSitenames();
    // Records the host's site name, or the error text when the read fails;
    // nothing when the search stops meanwhile.
    void ResolveSitename(const std::string &host);

protected:
    // `results` must outlive the search.
    TMonitorSearchThread(TThreadSafeMonitorSearchResults &results, TMonitorSearchBroadcast broadcast);

    // Starts both threads, which from then on call the overrides below.
    void Start();
    // Ends both threads and waits for them; again, it does nothing.
    void Stop();
    // The socket bound to (address, port), made when missing and read for
    // answers from then on; -1 when it cannot be bound.
    int Bind(const std::string &address, int port);
    // Connects the site-name client; false when the search stops before or
    // while it connects. Raises what TBlockingSocket::Connect raises.
    bool Connect(platform::TBlockingSocket &client, const std::string &host, int port,
                 std::chrono::milliseconds timeout);

    // Whether a datagram is an answer of the search's controllers.
    virtual bool IsAnswer(const std::vector<std::uint8_t> &datagram) const = 0;
    // The site name read over `client`, which stopping aborts; none when the
    // search stopped. Raises when the read fails.
    virtual std::optional<std::string> ReadSitename(platform::TBlockingSocket &client, const std::string &host) = 0;

private:
    struct TSocket {
        int Fd = -1;
        std::string Address;
        int Port = 0;
    };
    class TClientRegistration;

    void Execute();
    void ReadAnswers();
    // False once the search is told to stop; wakes early when switched on or off.
    bool Wait(std::chrono::milliseconds ms);
    bool Stopped();

    // Constant after construction.
    TThreadSafeMonitorSearchResults &FList;
    const TMonitorSearchBroadcast FBroadcast;
    const int FWakeFd;  // an eventfd that wakes the reading thread

    std::atomic<bool> FRunning{false};
    std::atomic<int> FBroadcastGapDelay{3000};
    std::atomic<int> FThreadSleep{30000};

    std::mutex FLock;
    std::condition_variable FWake;                // on FLock
    bool FStop = false;                           // guarded by FLock
    std::vector<TSocket> FSockets;                // guarded by FLock; closed at destruction
    platform::TBlockingSocket *FClient = nullptr; // guarded by FLock: the site-name read in progress

    // Owned by Start and Stop.
    std::thread FReader;
    std::thread FThread;
};

} // namespace server
