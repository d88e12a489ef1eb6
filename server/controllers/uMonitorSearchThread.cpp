/*
 * Runs a controller search on two threads that meet in the shared results list. One broadcasts a
 * packet, leaves time for answers and then reads site names over a socket; the other polls the
 * bound sockets and records senders whose datagrams pass the derived class's test. FLock guards
 * the stop flag, the socket list and the client being read. FWake wakes the first thread, the
 * eventfd the second.
 */
#include "server/controllers/uMonitorSearchThread.h"

#include "KroShare/uKroClock.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroThread.h"
#include "platform/uBlockingSocket.h"
#include "server/controllers/uThreadSafeMonitorSearchResults.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <exception>

namespace server {

// Makes the site-name read in progress known while it lasts, so that stopping can abort it.
class TMonitorSearchThread::TClientRegistration {
public:
    TClientRegistration(TMonitorSearchThread &search, platform::TBlockingSocket &client) : FSearch(search)
    {
        const std::lock_guard lock(FSearch.FLock);
        FSearch.FClient = &client;
    }
    // Clearing the pointer needs the lock that Stop holds while it calls Abort, so the client
    // cannot be destroyed in the middle of that call.
    ~TClientRegistration()
    {
        const std::lock_guard lock(FSearch.FLock);
        FSearch.FClient = nullptr;
    }
    TClientRegistration(const TClientRegistration &) = delete;
    TClientRegistration &operator=(const TClientRegistration &) = delete;

private:
    TMonitorSearchThread &FSearch;
};

TMonitorSearchThread::TMonitorSearchThread(TThreadSafeMonitorSearchResults &results, TMonitorSearchBroadcast broadcast)
    : FList(results), FBroadcast(std::move(broadcast)), FWakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (FWakeFd < 0)
        KroLog(FBroadcast.Model + " search: no wake-up event; answers are read on a 100 ms round", kltError);
}

TMonitorSearchThread::~TMonitorSearchThread()
{
    Stop();
    // Closing waits for the joins in Stop: ReadAnswers polls descriptors copied out of FSockets,
    // and a number closed too early could be reused for another file.
    for (const TSocket &s : FSockets)
        close(s.Fd);
    if (FWakeFd >= 0)
        close(FWakeFd);
}

void TMonitorSearchThread::Start()
{
    FReader = std::thread([this] { ReadAnswers(); });
    FThread = std::thread([this] { Execute(); });
}

void TMonitorSearchThread::Stop()
{
    {
        // Changing FStop under FLock means Wait either sees it in its test or is already waiting
        // when the notification comes; without the lock the wake-up could fall between the two.
        const std::lock_guard lock(FLock);
        FStop = true;
        if (FClient)
            FClient->Abort();
    }
    FWake.notify_all();
    if (FWakeFd >= 0)
        eventfd_write(FWakeFd, 1);
    // The joinable tests let Stop run a second time, or without a Start before it.
    if (FThread.joinable())
        FThread.join();
    if (FReader.joinable())
        FReader.join();
}

void TMonitorSearchThread::SetRunning(bool running)
{
    {
        const std::lock_guard lock(FLock);
        FRunning = running;
    }
    FWake.notify_all();
}

// True means only that the search goes on, not that the full time has passed: a change of FRunning
// also ends the wait.
bool TMonitorSearchThread::Wait(std::chrono::milliseconds ms)
{
    std::unique_lock lock(FLock);
    const bool wasRunning = FRunning;
    FWake.wait_for(lock, ms, [&] { return FStop || FRunning != wasRunning; });
    return !FStop;
}

bool TMonitorSearchThread::Stopped()
{
    const std::lock_guard lock(FLock);
    return FStop;
}

// Each cycle asks for the same pairs again, so a pair already bound returns its open descriptor.
// Search and insertion share one lock, which keeps two callers from binding the same pair.
int TMonitorSearchThread::Bind(const std::string &address, int port)
{
    const std::lock_guard lock(FLock);
    for (const TSocket &s : FSockets)
        if (s.Address == address && s.Port == port)
            return s.Fd;
    const int fd = platform::BindBroadcastSocket(address, port);
    if (fd < 0) {
        KroLog(FBroadcast.Model + " search: cannot bind " + address + ":" + std::to_string(port), kltDebug);
        return -1;
    }
    FSockets.push_back({fd, address, port});
    // The reading thread takes the new socket into its round.
    if (FWakeFd >= 0)
        eventfd_write(FWakeFd, 1);
    return fd;
}

void TMonitorSearchThread::Execute()
{
    SetThreadName(FBroadcast.Model + "MonitorSearch");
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
            KroLogExcept(e, "T" + FBroadcast.Model + "MonitorSearch.Execute");
        }
        // This sleep also follows a cycle that raised, so a lasting error is logged once per cycle
        // and not in a tight loop.
        if (!Wait(std::chrono::milliseconds(FThreadSleep.load())))
            return;
    }
}

void TMonitorSearchThread::SendBroadcast()
{
    platform::SendOnEachAdapter(FBroadcast.Adapters(), FBroadcast.Packet, FBroadcast.Port,
                                [this](const std::string &address, int k) {
                                    return Bind(address, FBroadcast.SendPortBase + k);
                                });
}

void TMonitorSearchThread::ReadAnswers()
{
    SetThreadName(FBroadcast.Model + "SearchReplies");
    while (true) {
        std::vector<pollfd> fds;
        {
            // The descriptors are copied so that FLock is free during poll; otherwise Bind and
            // Stop would wait for a datagram.
            const std::lock_guard lock(FLock);
            if (FStop)
                return;
            for (const TSocket &s : FSockets)
                fds.push_back({s.Fd, POLLIN, 0});
        }
        // The sockets stay open until this thread has ended.
        if (FWakeFd >= 0)
            fds.push_back({FWakeFd, POLLIN, 0});
        // Without the eventfd nothing can interrupt poll, so a 100 ms limit makes the loop look
        // again for a stop or a new socket.
        if (poll(fds.data(), fds.size(), FWakeFd >= 0 ? -1 : 100) <= 0)
            continue;
        for (const pollfd &p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            if (p.fd == FWakeFd) {
                eventfd_t ignored;
                // Reading resets the counter, so several wake-ups collapse into one; left unread,
                // it would make every later poll return at once.
                eventfd_read(FWakeFd, &ignored);
                continue;
            }
            const std::optional<platform::TDatagram> datagram = platform::ReceiveDatagram(p.fd);
            if (datagram && IsAnswer(datagram->Data))
                FList.UpdateMonitor(datagram->Sender, FBroadcast.MonitorType);
        }
    }
}

void TMonitorSearchThread::ResolveSitenames()
{
    for (const std::string &host : FList.ListHosts(FBroadcast.MonitorType)) {
        if (Stopped())
            return;
        // The difference is in days: 1 / (24 * 60) is one minute, so a host heard from 30 seconds
        // ago is skipped.
        if (Now() - FList.GetLastCommunication(host) >= 1.0 / (24 * 60))
            ResolveSitename(host);
    }
}

void TMonitorSearchThread::ResolveSitename(const std::string &host)
{
    platform::TBlockingSocket client;
    // Declared after the client, the registration is destroyed first, so FClient never points to a
    // dead socket. The test that follows catches a stop that came before registration and found no
    // client to abort.
    const TClientRegistration registration(*this, client);
    if (Stopped())
        return;
    try {
        if (const std::optional<std::string> name = ReadSitename(client, host))
            FList.SetSitename(false, host, "", 0, *name);
    } catch (const std::exception &e) {
        if (!Stopped())  // an aborted read says nothing about the host
            FList.SetSitename(true, host, "", 0, e.what());
    }
}

bool TMonitorSearchThread::Connect(platform::TBlockingSocket &client, const std::string &host, int port,
                                   std::chrono::milliseconds timeout)
{
    client.Connect(host, port, timeout);
    // Connecting forgets an abort that came before it.
    return !Stopped();
}

} // namespace server
