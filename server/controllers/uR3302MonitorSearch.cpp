/*
 * Runs the R3302 search on two threads. The search thread broadcasts the query, waits for answers
 * and then reads site names over HTTP, while the reading thread polls the sockets that Bind has
 * opened and records each sender. They meet in the shared results and in the members guarded by
 * FLock. An eventfd wakes the reading thread when a socket is added or the search ends, and a
 * condition variable does the same for the search thread's pauses.
 */
#include "server/controllers/uR3302MonitorSearch.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroThread.h"
#include "KroShare/uKroUtils.h"
#include "platform/uBlockingSocket.h"
#include "server/controllers/uJSONUtils.h"
#include "server/controllers/uR3302Finder.h"
#include "server/controllers/uThreadSafeMonitorSearchResults.h"

#include <boost/beast/http.hpp>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <exception>

namespace http = boost::beast::http;

namespace {

constexpr const char *SitenamePath = "/api-v1.0/system-settings/names";
// The names answer is a few dozen bytes.
constexpr std::uint64_t MaxAnswerBody = 64 * 1024;

// Registers the site-name read in progress, so that stopping can abort it.
class TClientRegistration {
public:
    TClientRegistration(std::mutex &lock, platform::TBlockingSocket *&slot, platform::TBlockingSocket &client)
        : FLock(lock), FSlot(slot)
    {
        const std::lock_guard guard(FLock);
        FSlot = &client;
    }
    // Taking the lock makes this wait while the search's destructor is calling Abort through the
    // slot, so the socket cannot vanish during that call.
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

TR3302MonitorSearch::TR3302MonitorSearch(TThreadSafeMonitorSearchResults &results, TR3302SearchOptions options)
    : FList(results), FOptions(std::move(options)), FBroadcastMessage(BuildR3302Query()),
      FWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (FWakeFd < 0)
        KroLog("R3302 search: no wake-up event; replies are read on a 100 ms round", kltError);
    // The threads start in the body, when all members have been initialized, because both use them
    // at once.
    FReader = std::thread([this] { ReadReplies(); });
    FThread = std::thread([this] { Execute(); });
}

// The order matters: set the flag and abort the read, wake both threads, join them, and only then
// close the descriptors. ReadReplies polls its copies of them without holding the lock, so closing
// earlier would pull them away from under it.
TR3302MonitorSearch::~TR3302MonitorSearch()
{
    {
        const std::lock_guard lock(FLock);
        // Set under the lock, so that the change cannot fall between a waiter's test of the flag
        // and its going to sleep, where the notification would be lost.
        FStop = true;
        if (FClient)
            FClient->Abort();
    }
    FWake.notify_all();
    // With an eventfd the reading thread polls without a timeout, so the join below would hang
    // without this write.
    if (FWakeFd >= 0)
        eventfd_write(FWakeFd, 1);
    FThread.join();
    FReader.join();
    for (const TSocket &s : FSockets)
        close(s.Fd);
    if (FWakeFd >= 0)
        close(FWakeFd);
}

void TR3302MonitorSearch::SetRunning(bool running)
{
    {
        const std::lock_guard lock(FLock);
        FRunning = running;
    }
    FWake.notify_all();
}

// The running state at entry is compared with the current one, so a switch in either direction
// ends the pause. The result is then still true, as after a full wait; only a stop gives false.
bool TR3302MonitorSearch::Wait(std::chrono::milliseconds ms)
{
    std::unique_lock lock(FLock);
    const bool wasRunning = FRunning;
    FWake.wait_for(lock, ms, [&] { return FStop || FRunning != wasRunning; });
    return !FStop;
}

// Sockets are reused from cycle to cycle. The lock is held from the lookup to the push_back, so
// two threads that broadcast at once cannot bind the same pair twice. A failed bind is not
// remembered and is tried again at the next request.
int TR3302MonitorSearch::Bind(const std::string &address, int port)
{
    const std::lock_guard lock(FLock);
    for (const TSocket &s : FSockets)
        if (s.Address == address && s.Port == port)
            return s.Fd;
    const int fd = platform::BindBroadcastSocket(address, port);
    if (fd < 0) {
        KroLog("R3302 search: cannot bind " + address + ":" + std::to_string(port), kltDebug);
        return -1;
    }
    FSockets.push_back({fd, address, port});
    // The reading thread takes the new socket into its round.
    if (FWakeFd >= 0)
        eventfd_write(FWakeFd, 1);
    return fd;
}

// With the default delays a cycle broadcasts, waits 3 s for replies, reads the due names and
// sleeps 30 s. An exception ends only the current cycle; the sleep after it still applies, so a
// lasting failure does not turn into a busy loop.
void TR3302MonitorSearch::Execute()
{
    SetThreadName("R3302MonitorSearch");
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
            KroLogExcept(e, "TR3302MonitorSearch.Execute");
        }
        if (!Wait(std::chrono::milliseconds(FThreadSleep.load())))
            return;
    }
}

void TR3302MonitorSearch::SendBroadcast()
{
    SendR3302Query(FOptions.Adapters(), FBroadcastMessage, FOptions.QueryPort, FOptions.ListenPortBase,
                   [this](const std::string &address, int port) { return Bind(address, port); });
}

void TR3302MonitorSearch::ReadReplies()
{
    SetThreadName("R3302SearchReplies");
    while (true) {
        std::vector<pollfd> fds;
        {
            const std::lock_guard lock(FLock);
            if (FStop)
                return;
            // The descriptors are copied so that poll can block without the lock, which Bind needs
            // to add a socket.
            for (const TSocket &s : FSockets)
                fds.push_back({s.Fd, POLLIN, 0});
        }
        // The sockets stay open until this thread has ended.
        if (FWakeFd >= 0)
            fds.push_back({FWakeFd, POLLIN, 0});
        // A timeout or an interrupted poll starts a new round, which also looks at FStop and picks
        // up new sockets.
        if (poll(fds.data(), fds.size(), FWakeFd >= 0 ? -1 : 100) <= 0)
            continue;
        for (const pollfd &p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            if (p.fd == FWakeFd) {
                eventfd_t ignored;
                // Reading resets the event counter. Otherwise the descriptor would stay readable
                // and poll would return at once each time.
                eventfd_read(FWakeFd, &ignored);
            } else if (const std::optional<std::string> sender = ReceiveR3302Reply(p.fd)) {
                FList.UpdateMonitor(*sender, 2);
            }
        }
    }
}

void TR3302MonitorSearch::ResolveSitenames()
{
    // ListHosts returns a copy, so the results are not locked during the slow network reads.
    for (const std::string &host : FList.ListHosts(2)) {
        {
            const std::lock_guard lock(FLock);
            if (FStop)
                return;
        }
        // Times count in days, so 1.0 / (24 * 60) is one minute. A newly found host carries a date
        // in 1970 and is due at once. A failed read also renews the time, so an unreachable host
        // is not asked again within the minute.
        if (Now() - FList.GetLastCommunication(host) >= 1.0 / (24 * 60))
            ResolveSitename(host);
    }
}

void TR3302MonitorSearch::ResolveSitename(const std::string &host)
{
    try {
        const std::string name = Replace(ReadSitename(host), "_");
        FList.SetSitename(false, host, "", 0, name);
    } catch (const std::exception &e) {
        {
            const std::lock_guard lock(FLock);
            if (FStop)
                return;  // aborted: the host has not failed
        }
        // The error text takes the place of the site name, with the error flag set.
        FList.SetSitename(true, host, "", 0, e.what());
    }
}

std::string TR3302MonitorSearch::ReadSitename(const std::string &host)
{
    platform::TBlockingSocket client;
    // Declared after client and so destroyed before it: the slot is cleared while the socket still
    // exists.
    const TClientRegistration registration(FLock, FClient, client);
    const auto stopped = [this] {
        const std::lock_guard lock(FLock);
        return FStop;
    };
    // Catches a stop that came before the registration, when the destructor found no client to
    // abort.
    if (stopped())
        throw ER3302SearchHttpError("Search stopped");
    // The deadline is fixed before connecting, so a connect of 2 s leaves 3 s of the default 5 s
    // for the answer.
    const auto deadline = std::chrono::steady_clock::now() + FOptions.Timeout;
    const auto left = [&] {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Throwing here keeps a zero or negative timeout from reaching the socket.
        if (ms.count() <= 0)
            throw platform::ESocketError(platform::SocketError::TimedOut, "Connection timed out");
        return ms;
    };
    client.Connect(host, FOptions.SiteNamePort, FOptions.Timeout);
    // Connecting forgets an abort that came before it.
    if (stopped())
        throw ER3302SearchHttpError("Search stopped");
    const std::string hostHeader =
        FOptions.SiteNamePort == 80 ? host : host + ":" + std::to_string(FOptions.SiteNamePort);
    client.SetTimeout(left());
    client.SendString(std::string("GET ") + SitenamePath + " HTTP/1.1\r\nHost: " + hostHeader +
                      "\r\nConnection: close\r\n\r\n");

    http::response_parser<http::string_body> parser;
    // Without eager mode the parser stops after the header, even when the body has already
    // arrived.
    parser.eager(true);
    parser.body_limit(MaxAnswerBody);
    std::string pending;  // received, not yet taken by the parser
    boost::beast::error_code error;
    while (!parser.is_done()) {
        // The remaining time is set anew before each receive, so a peer that sends a byte now and
        // then cannot stretch the total.
        client.SetTimeout(left());
        try {
            pending += client.Receive();
        } catch (const platform::ESocketError &e) {
            // The answer may end with the connection.
            if (e.Code() != platform::SocketError::ConnectionReset || !parser.is_header_done())
                throw;
            // Ends a body that has no stated length; if a stated length has not been reached, this
            // yields an error.
            parser.put_eof(error);
            if (error)
                throw ER3302SearchHttpError("Incomplete HTTP answer: " + error.message());
            break;
        }
        while (!pending.empty() && !parser.is_done()) {
            // The parser may take only part of the bytes. The rest stays in pending, and on
            // need_more the outer loop receives more to append to it.
            const std::size_t used = parser.put(boost::asio::buffer(pending), error);
            pending.erase(0, used);
            if (error == http::error::need_more)
                break;
            if (error)
                throw ER3302SearchHttpError("Invalid HTTP answer: " + error.message());
        }
    }
    const unsigned status = parser.get().result_int();
    // Only 2xx passes: 204 is accepted, while a redirect such as 301 is an error and is not
    // followed.
    if (status / 100 != 2)
        throw ER3302SearchHttpError("HTTP status " + std::to_string(status) + " for http://" + hostHeader +
                                    SitenamePath);
    const std::optional<nlohmann::json> answer = TJSONUtils::Parse(parser.get().body());
    const nlohmann::json &data = TJSONUtils::ObjectMember(TJSONUtils::AsObject(answer ? &*answer : nullptr), "data");
    return TJSONUtils::StringMember(data, "name");
}
