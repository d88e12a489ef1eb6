/*
 * Searches for R3300 controllers with two threads started by the constructor and joined by the
 * destructor. The search thread probes each usable adapter, waits the gap and then asks quiet
 * hosts for their site names; the reading thread records the senders of incoming datagrams in the
 * shared results. FLock guards the stop flag, the sockets and the client in use, while the running
 * flag and the delays are atomic. The static functions at the end take a site name from request to
 * decoded text and use no search state.
 */
#include "server/controllers/uR3300MonitorSearch.h"

#include "KroShare/uKroCodePage.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "platform/uBlockingSocket.h"
#include "server/controllers/uThreadSafeMonitorSearchResults.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <exception>

namespace {

// Slave 247, read 16 holding registers from 0x1400: the site name.
constexpr std::string_view SitenameRequest = ":F70314000010E2\r\n";
// A reply line holds at most 255 data bytes in hex and its frame.
constexpr std::size_t MaxLineLength = 600;

constexpr std::string_view HexDigits = "0123456789ABCDEF";

// A character that is not in the table makes find return npos, which becomes -1 here; callers test
// for a negative value. Lower-case digits count as invalid too.
int HexValue(char c) { return static_cast<int>(HexDigits.find(c)); }

// Makes the site-name read in progress known while it lasts, so that stopping can abort it.
class TClientRegistration {
public:
    TClientRegistration(std::mutex &lock, platform::TBlockingSocket *&slot, platform::TBlockingSocket &client)
        : FLock(lock), FSlot(slot)
    {
        const std::lock_guard guard(FLock);
        FSlot = &client;
    }
    // The destructor of the search calls Abort under this same lock, so the client outlives that
    // call.
    ~TClientRegistration()
    {
        const std::lock_guard guard(FLock);
        FSlot = nullptr;
    }
    TClientRegistration(const TClientRegistration &) = delete;
    TClientRegistration &operator=(const TClientRegistration &) = delete;

private:
    std::mutex &FLock;
    platform::TBlockingSocket *&FSlot;
};

} // namespace

TR3300MonitorSearch::TR3300MonitorSearch(TThreadSafeMonitorSearchResults &results, TR3300SearchOptions options)
    : FList(results), FOptions(std::move(options))
{
    // A list that is given but empty means no listening sockets; only an absent one falls back to
    // the host's own addresses. With three addresses and the default base, the ports are 10048,
    // 10049 and 10050.
    const std::vector<std::string> ips = FOptions.HostAddresses ? *FOptions.HostAddresses : platform::HostAddresses();
    for (std::size_t i = 0; i < ips.size(); ++i)
        Bind(ips[i], FOptions.ListenPortBase + static_cast<int>(i));
    // The threads start once the listening sockets are bound, so the first polling round already
    // covers them.
    FReader = std::thread([this] { ReadAnswers(); });
    FThread = std::thread([this] { Execute(); });
}

TR3300MonitorSearch::~TR3300MonitorSearch()
{
    {
        // The flag and the abort belong under one lock: a read that registers later finds FStop
        // set, and one already registered is aborted.
        const std::lock_guard lock(FLock);
        FStop = true;
        if (FClient)
            FClient->Abort();
    }
    FWake.notify_all();
    FThread.join();
    FReader.join();
    // Only now is no thread left that could poll these descriptors.
    for (const TSocket &s : FSockets)
        close(s.Fd);
}

void TR3300MonitorSearch::SetRunning(bool running)
{
    {
        const std::lock_guard lock(FLock);
        FRunning = running;
    }
    FWake.notify_all();
}

// Returns early on a stop or on any change of FRunning. A new delay does not wake it and counts
// from the next wait.
bool TR3300MonitorSearch::Wait(std::chrono::milliseconds ms)
{
    std::unique_lock lock(FLock);
    const bool wasRunning = FRunning;
    FWake.wait_for(lock, ms, [&] { return FStop || FRunning != wasRunning; });
    return !FStop;
}

const TR3300MonitorSearch::TSocket *TR3300MonitorSearch::Bind(const std::string &address, int port)
{
    const std::lock_guard lock(FLock);
    for (const TSocket &s : FSockets)
        if (s.Address == address && s.Port == port)
            return &s;
    const int fd = platform::BindBroadcastSocket(address, port);
    if (fd < 0) {
        KroLog("R3300 search: cannot bind " + address + ":" + std::to_string(port), kltDebug);
        return nullptr;
    }
    return &FSockets.emplace_back(TSocket{fd, address, port});
}

void TR3300MonitorSearch::Execute()
{
    while (true) {
        if (!FRunning) {
            if (!Wait(std::chrono::milliseconds(2000)))
                return;
            continue;
        }
        try {
            SendBroadcast();
            if (!Wait(std::chrono::milliseconds(FBroadcastGapDelay.load())))
                return;
            ResolveSitenames();
        } catch (const std::exception &e) {
            KroLogExcept(e, "TR3300MonitorSearch.Execute");
        }
        // Reached after a failed cycle as well, which spaces out repeated errors.
        if (!Wait(std::chrono::milliseconds(FThreadSleep.load())))
            return;
    }
}

void TR3300MonitorSearch::SendBroadcast()
{
    const std::vector<platform::NetworkAdaptor> adapters = FOptions.Adapters();
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const platform::NetworkAdaptor &adapter = adapters[i];
        if (!adapter.enabled || !adapter.broadcastable)
            continue;
        // The port follows the position in the full list, skipped adapters included: if adapter 0
        // is disabled, adapter 1 still sends from 20049 by default. An adapter that cannot be
        // bound is passed over and the others are still probed.
        const TSocket *s = Bind(adapter.ip, FOptions.SendPortBase + static_cast<int>(i));
        if (!s)
            continue;
        const sockaddr_in to = platform::Ipv4SocketAddress(adapter.net_broadcast, FOptions.ProbePort);
        sendto(s->Fd, R3300BroadcastMessage.data(), R3300BroadcastMessage.size(), 0,
               reinterpret_cast<const sockaddr *>(&to), sizeof to);
    }
}

void TR3300MonitorSearch::ReadAnswers()
{
    while (true) {
        std::vector<pollfd> fds;
        {
            const std::lock_guard lock(FLock);
            if (FStop)
                return;
            for (const TSocket &s : FSockets)
                fds.push_back({s.Fd, POLLIN, 0});
        }
        // The sockets stay open until this thread has ended.
        if (fds.empty()) {
            // With no socket there is nothing to poll, so the thread waits on FWake, which a stop
            // interrupts.
            Wait(std::chrono::milliseconds(100));
            continue;
        }
        // The 100 ms limit is how this loop notices a stop or a socket bound meanwhile, as nothing
        // else interrupts poll.
        if (poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (const pollfd &p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            std::array<std::uint8_t, 1500> buffer;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            // MSG_DONTWAIT matters because a datagram reported by poll can still be gone when it
            // is read; a blocking call would then hold up the thread and its join.
            if (recvfrom(p.fd, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from),
                         &length) < 0)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            FList.UpdateMonitor(text, 1);
        }
    }
}

bool TR3300MonitorSearch::Stopped()
{
    const std::lock_guard lock(FLock);
    return FStop;
}

void TR3300MonitorSearch::ResolveSitenames()
{
    for (const std::string &host : FList.ListHosts(1)) {
        if (Stopped())
            return;
        // Times are in days, so 1 / (24 * 60) is one minute.
        if (Now() - FList.GetLastCommunication(host) >= 1.0 / (24 * 60))
            ResolveSitename(host);
    }
}

void TR3300MonitorSearch::ResolveSitename(const std::string &host)
{
    platform::TBlockingSocket client;
    // Must come after the client: destruction runs in reverse order, so the slot is cleared before
    // the socket goes.
    const TClientRegistration registration(FLock, FClient, client);
    if (Stopped())
        return;
    try {
        client.SetTimeout(FOptions.ReadTimeout);
        client.Connect(host, FOptions.SiteNamePort, FOptions.ConnectTimeout);
        // Connecting forgets an abort that came before it.
        if (Stopped())
            return;
        FList.SetSitename(false, host, "", 0, DecodeModbusData(RequestSitename(client)));
    } catch (const std::exception &e) {
        if (!Stopped())  // an aborted read says nothing about the host
            FList.SetSitename(true, host, "", 0, e.what());
    }
}

std::string TR3300MonitorSearch::RequestSitename(platform::TBlockingSocket &client)
{
    // The last two digits are the LRC: F7 + 03 + 14 + 00 + 00 + 10 is 11E, and its low byte 1E
    // negated gives E2. A change to the other bytes needs a new one.
    client.SendString(SitenameRequest);
    std::string line;
    // A full reply of 255 data bytes takes 7 + 510 + 2 = 519 characters before its line end, so
    // the limit cuts off only a peer that never sends LF.
    while (line.find('\n') == std::string::npos) {
        if (line.size() > MaxLineLength)
            break;
        line += client.Receive();
    }
    if (const std::size_t end = line.find('\n'); end != std::string::npos)
        line.erase(end);
    // The length rule counts the frame without its line end.
    if (line.ends_with('\r'))
        line.pop_back();
    return line;
}

// The last character is left out of the digit check, so a line that still ends in CR can pass. An
// exception reply fails, since it carries function 83 instead of 03.
bool TR3300MonitorSearch::ValidateModbusData(std::string_view line)
{
    if (line.size() < 10 || line[0] != ':')
        return false;
    for (std::size_t i = 1; i + 1 < line.size(); ++i)
        if (HexValue(line[i]) < 0)
            return false;
    return line.substr(3, 2) == "03";
}

std::optional<std::string> TR3300MonitorSearch::DecodeSitename(std::string_view line)
{
    if (!ValidateModbusData(line))
        return std::nullopt;
    // Both digits were checked above, so neither value is negative. A count of "20" is 2 * 16 + 0
    // = 32 bytes, and the line must then hold at least 7 + 64 = 71 characters.
    const std::size_t count = static_cast<std::size_t>(HexValue(line[5]) * 16 + HexValue(line[6]));
    if (7 + 2 * count > line.size())
        return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < count; ++i) {
        const char high = line[7 + 2 * i], low = line[8 + 2 * i];
        // Repeated here because the data may reach the last character, which the validation does
        // not check.
        if (HexValue(high) < 0 || HexValue(low) < 0)
            return std::nullopt;
        const int value = HexValue(high) * 16 + HexValue(low);
        if (value != 0)
            bytes += static_cast<char>(value);
    }
    return AnsiToUtf8(bytes);
}

// An invalid line and an empty name look the same here; DecodeSitename tells them apart.
std::string TR3300MonitorSearch::DecodeModbusData(std::string_view line)
{
    return DecodeSitename(line).value_or("");
}
