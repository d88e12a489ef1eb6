#include "server/calls/tests/R3300HandlerFixture.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace server;

namespace {

using namespace std::chrono_literals;

// A listener on a free loopback port that accepts every connection and
// leaves it silent until the object goes: the controllers of a fleet that
// never answer. The test's thread makes and destroys it; any thread may
// read the count.
class TSilentListener {
public:
    TSilentListener()
    {
        FListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (FListener < 0 || ::bind(FListener, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            ::listen(FListener, 512) != 0 ||
            ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("no loopback listener");
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] {
            while (!FStop) {
                pollfd waiting{FListener, POLLIN, 0};
                if (::poll(&waiting, 1, 100) <= 0)
                    continue;
                const int client = ::accept(FListener, nullptr, nullptr);
                if (client < 0)
                    continue;
                const std::lock_guard guard(FLock);
                FClients.push_back(client);
                ++FAccepted;
            }
        });
    }
    ~TSilentListener()
    {
        FStop = true;
        FThread.join();
        for (const int client : FClients)
            ::close(client);
        ::close(FListener);
    }
    TSilentListener(const TSilentListener &) = delete;
    TSilentListener &operator=(const TSilentListener &) = delete;

    int Port() const { return FPort; }
    int Accepted() const { return FAccepted; }

private:
    int FListener = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::atomic<int> FAccepted{0};
    std::mutex FLock;
    std::vector<int> FClients; // guarded by FLock
    std::thread FThread;       // last: it uses the fields above
};

struct TProcessFigures {
    int Threads = INT_MAX;
    long ResidentKb = 0;
};

TProcessFigures Figures(pid_t pid)
{
    TProcessFigures figures{0, 0};
    const std::filesystem::path process = "/proc/" + std::to_string(pid);
    for ([[maybe_unused]] const auto &task : std::filesystem::directory_iterator(process / "task"))
        ++figures.Threads;
    std::ifstream status(process / "status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            figures.ResidentKb = std::stol(line.substr(6));
    return figures;
}

// The running server with `links` more R3300 controllers enabled, each on a
// link of its own to a silent peer, once every link has connected: the
// fewest threads of several looks (short-lived connect and job threads come
// and go) and the resident memory then.
TProcessFigures ServerWithLinks(int links)
{
    TSilentListener listener;
    TR3300HandlerWorld world({}, [&](TR3300HandlerWorld &) {
        for (int link = 0; link < links; ++link) {
            const int connection = Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
                info.SetHost("127.0.0.1");
                info.SetPort(listener.Port());
                info.SetEnabled(true);
                info.SetMonitorType(1);
                info.SetTimeOut(TR3300HandlerWorld::TimeOutMs);
            });
            Stored<TCvR3300>([&](TCvR3300 &r3300) {
                r3300.SetSiteName("Fleet " + std::to_string(link));
                r3300.SetConnectionInfoID(connection);
                r3300.SetModBusAddress(TR3300HandlerWorld::R3300Slave);
                r3300.SetMonitorType(1);
            });
        }
    });
    EXPECT_TRUE(WaitFor([&] { return listener.Accepted() >= links; }, 60s)) << listener.Accepted() << " of " << links;
    std::this_thread::sleep_for(1s);
    TProcessFigures fewest;
    for (int look = 0; look < 10; ++look) {
        const TProcessFigures now = Figures(world.Daemon().Pid());
        if (now.Threads < fewest.Threads)
            fewest = now;
        std::this_thread::sleep_for(200ms);
    }
    std::cout << links << " more links: " << fewest.Threads << " threads, " << fewest.ResidentKb / 1024
              << " MB resident\n";
    return fewest;
}

} // namespace

// A server that holds a fleet holds one thread per controller link (its
// request queue) and nothing more per link: a connected link's socket costs
// no thread.
TEST(ServerThreads, EachConnectedR3300LinkCostsOneThread)
{
    const TProcessFigures ten = ServerWithLinks(10);
    const TProcessFigures hundred = ServerWithLinks(100);
    EXPECT_LE(hundred.Threads - ten.Threads, 90 + 10);
}
