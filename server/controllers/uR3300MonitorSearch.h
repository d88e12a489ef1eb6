#pragma once

#include "platform/uNetworkAdapters.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class TThreadSafeMonitorSearchResults;
namespace platform {
class TBlockingSocket;
}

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

// Finds R3300 controllers on the local networks: while running, each cycle
// sends the probe on every broadcast-capable adapter, records every address
// that answers, then reads the site name of each controller not heard from
// for a minute. Runs a search thread and a thread reading the answers from
// creation until destruction; destruction ends both at once, a site-name
// read in progress included.
//
// Thread-safe: any thread may switch the search and change its timing.
class TR3300MonitorSearch {
public:
    // `results` must outlive the search.
    explicit TR3300MonitorSearch(TThreadSafeMonitorSearchResults &results, TR3300SearchOptions options = {});
    ~TR3300MonitorSearch();
    TR3300MonitorSearch(const TR3300MonitorSearch &) = delete;
    TR3300MonitorSearch &operator=(const TR3300MonitorSearch &) = delete;

    bool Running() const { return FRunning; }
    void SetRunning(bool running);
    int BroadcastGapDelay() const { return FBroadcastGapDelay; }
    void SetBroadcastGapDelay(int ms) { FBroadcastGapDelay = ms; }
    int ThreadSleep() const { return FThreadSleep; }
    void SetThreadSleep(int ms) { FThreadSleep = ms; }

    void SendBroadcast();
    void ResolveSitenames();
    void ResolveSitename(const std::string &host);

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
    struct TSocket {
        int Fd = -1;
        std::string Address;
        int Port = 0;
    };

    void Execute();
    void ReadAnswers();
    // The socket bound to (address, port), made when missing; nullptr when it cannot be bound.
    const TSocket *Bind(const std::string &address, int port);
    // False once the search is told to stop; wakes early when switched on.
    bool Wait(std::chrono::milliseconds ms);
    bool Stopped();

    // Constant after construction.
    TThreadSafeMonitorSearchResults &FList;
    const TR3300SearchOptions FOptions;

    std::atomic<bool> FRunning{false};
    std::atomic<int> FBroadcastGapDelay{3000};
    std::atomic<int> FThreadSleep{30000};

    std::mutex FLock;
    std::condition_variable FWake;  // on FLock
    bool FStop = false;             // guarded by FLock
    std::vector<TSocket> FSockets;  // guarded by FLock; closed at destruction
    // Guarded by FLock: the site-name read in progress, which stopping aborts.
    platform::TBlockingSocket *FClient = nullptr;

    // Last: they use everything above.
    std::thread FReader;
    std::thread FThread;
};
