// Requests per second through the R3300 connection pool: 8 threads borrow a
// connection, read 30 registers and give it back, over 10 controllers that
// are minimal responders on loopback, picked at random. The tenth controller
// is borrowed and given back unread, as a caller does that finds its link
// down: in the first run it answers, in the second it is off the network,
// its connects hanging for their whole limit, one after another. So the two
// runs differ only in whether it is dead, and the second names the first as
// its yardstick: the ratio is what one dead controller costs the others.
// "pair_ns" is the time of one GetConnection and Release under that
// contention; the third figure borrows and gives back only, alone and from 8
// threads.

#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccess.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/controllers/r3300/uModBTransports.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uServerServices.h"
#include "server/uServerClasses.h"
#include "testing/uLoopbackPeer.h"
#include "testing/uRecordRoundTrip.h"
#include "testing/uStalledListener.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace server;

namespace {

using std::chrono::steady_clock;

constexpr int ControllerCount = 10;
constexpr int RegisterCount = 30;

std::string ThirtyRegisterReply()
{
    TCvModBSubFrame frame;
    frame.Add(247, 3, {});
    frame.AddDataByte(2 * RegisterCount);
    for (int i = 0; i < RegisterCount; ++i)
        frame.AddDataWord(static_cast<std::uint16_t>(i));
    return frame.GetText();
}

// A controller on loopback that answers every request of its one client
// with the same 30 registers.
class TResponder : public TLoopbackPeer {
public:
    TResponder()
        : TLoopbackPeer([](int client) {
              const std::string reply = ThirtyRegisterReply();
              std::string received;
              char buffer[512];
              for (;;) {
                  const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
                  if (count <= 0)
                      return;
                  received.append(buffer, static_cast<std::size_t>(count));
                  for (auto end = received.find("\r\n"); end != std::string::npos; end = received.find("\r\n")) {
                      received.erase(0, end + 2);
                      if (::send(client, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size()))
                          return;
                  }
              }
          })
    {
    }
};

class TReadThirty : public TCvModBSequence {
public:
    explicit TReadThirty(TCvModBConnection &connection) : TCvModBSequence(connection, 247, "TReadThirty") {}
    std::vector<std::uint16_t> Values = std::vector<std::uint16_t>(RegisterCount);

protected:
    void DoExecute() override { TCvModBHelper::ReadHoldingRegs(SubFrame(), &Connection(), Values, 0x1000, 247); }
};

// The controllers with their settings in a scratch database, the registry
// over it and a pool that has opened every answering controller's
// connection (and has a connect to the dead one under way). The last
// controller is the one that may be dead.
class TPoolBench {
public:
    explicit TPoolBench(bool oneDead)
        : FDatabase(TScratchDatabase::TKind::Embedded, PersistedClasses(), [] {
              RegisterFrameworkClasses();
              RegisterModelClasses();
              RegisterServerClasses();
          })
    {
        RegisterModBTransports();
        for (int i = 0; i < ControllerCount; ++i) {
            const bool dead = oneDead && i == ControllerCount - 1;
            int port;
            if (dead) {
                FOffline = std::make_unique<TStalledListener>();
                port = FOffline->Port();
            } else {
                port = FResponders.emplace_back(std::make_unique<TResponder>())->Port();
            }
            const int r3300 = AddController(i, port);
            Controllers.push_back(r3300);
            if (dead)
                FDead = r3300;
        }
        TCvR3300ConnectionMgrSettings settings;
        settings.ConnectStartDelay = std::chrono::milliseconds(0);
        settings.Link.Nagle = true;
        Pool = std::make_unique<TCvR3300ConnectionMgr>(Services, settings);
        for (int r3300 : Controllers) {
            if (r3300 == FDead)
                continue;
            const TCvR3300ConnectionLease connection(*Pool, r3300);
            if (!connection->WaitForActive(10000))
                throw std::runtime_error("a responder was not connected");
        }
        while (FDead != 0 && !Pool->Connecting(FDead))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    ~TPoolBench()
    {
        Pool.reset();
        UnRegisterModBTransports();
    }

    // Declared before the pool, which borrows them.
    const TServerServices Services{ServerParameters()};
    std::vector<int> Controllers;
    std::unique_ptr<TCvR3300ConnectionMgr> Pool;

private:
    static int AddController(int i, int port)
    {
        auto info = TConnectionInfoSocket::Create();
        info->SetHost("127.0.0.1");
        info->SetPort(port);
        info->SetEnabled(true);
        info->SetMonitorType(1);
        info->SetTimeOut(3000);
        info->EndUpdate();
        auto r3300 = TCvR3300::Create();
        r3300->SetSiteName("Site " + std::to_string(i));
        r3300->SetModBusAddress(247);
        TKroItemAccessLock access;
        access->PutInstance(*info);
        r3300->SetConnectionInfoID(info->GetPrimaryKey());
        r3300->EndUpdate();
        access->PutInstance(*r3300);
        return r3300->GetPrimaryKey();
    }

    TStoredClassesDatabase FDatabase;
    std::vector<std::unique_ptr<TResponder>> FResponders;
    std::unique_ptr<TStalledListener> FOffline;
    int FDead = 0;
};

std::unique_ptr<TPoolBench> Bench;

void SetUpAllAnswering(const benchmark::State &)
{
    Bench = std::make_unique<TPoolBench>(false);
}

void SetUpOneDead(const benchmark::State &)
{
    Bench = std::make_unique<TPoolBench>(true);
}

void TearDown(const benchmark::State &)
{
    Bench.reset();
}

// Each thread picks the controllers at random, so that threads meet on a
// connection only by chance.
void BorrowReadGiveBack(benchmark::State &state)
{
    TCvR3300ConnectionMgr &pool = *Bench->Pool;
    const std::vector<int> &controllers = Bench->Controllers;
    const int unread = controllers.back();
    std::minstd_rand random(static_cast<unsigned>(state.thread_index()) + 1);
    std::uniform_int_distribution<std::size_t> pick(0, controllers.size() - 1);
    std::int64_t reads = 0;
    steady_clock::duration inPool{};
    for (auto _ : state) {
        const int r3300 = controllers[pick(random)];
        const auto borrowing = steady_clock::now();
        const std::shared_ptr<TCvModBConnection> connection = pool.GetConnection(r3300);
        inPool += steady_clock::now() - borrowing;
        if (r3300 != unread) {
            TReadThirty read(*connection);
            read.Read();
            ++reads;
        }
        const auto giving = steady_clock::now();
        pool.Release(*connection);
        inPool += steady_clock::now() - giving;
    }
    state.SetItemsProcessed(reads);
    state.counters["pair_ns"] = benchmark::Counter(
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(inPool).count()),
        benchmark::Counter::kAvgIterations);
}

// Each run lasts at least one cycle of the dead controller's connects: one
// hangs for 2 s, the next starts 5 s after it ended. "failed_connects" counts
// those that ended since the pool was made.
constexpr double RunSeconds = 7.5;

void BM_R3300PoolAllAnswering(benchmark::State &state)
{
    BorrowReadGiveBack(state);
}
BENCHMARK(BM_R3300PoolAllAnswering)
    ->Setup(SetUpAllAnswering)
    ->Teardown(TearDown)
    ->Threads(8)
    ->MinTime(RunSeconds)
    ->UseRealTime();

void BM_R3300PoolOneDead(benchmark::State &state)
{
    BorrowReadGiveBack(state);
    state.SetLabel("yardstick: BM_R3300PoolAllAnswering");
    if (state.thread_index() == 0)
        state.counters["failed_connects"] =
            TCvR3300ConnectionLease(*Bench->Pool, Bench->Controllers.back())->FModBusErrors.load();
}
BENCHMARK(BM_R3300PoolOneDead)
    ->Setup(SetUpOneDead)
    ->Teardown(TearDown)
    ->Threads(8)
    ->MinTime(RunSeconds)
    ->UseRealTime();

void BM_R3300PoolBorrowGiveBack(benchmark::State &state)
{
    TCvR3300ConnectionMgr &pool = *Bench->Pool;
    const std::vector<int> &controllers = Bench->Controllers;
    std::size_t next = static_cast<std::size_t>(state.thread_index());
    for (auto _ : state)
        pool.Release(*pool.GetConnection(controllers[next++ % controllers.size()]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_R3300PoolBorrowGiveBack)
    ->Setup(SetUpAllAnswering)
    ->Teardown(TearDown)
    ->Threads(1)
    ->Threads(8)
    ->UseRealTime();

} // namespace
