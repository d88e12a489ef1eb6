/*
 * Checks the pool that shares Modbus connections among controllers. A lease takes a connection
 * from the pool and gives it back when it goes out of scope; a connect manager thread opens
 * connections in regular passes, a timer moves their counters to the site statistics, and a
 * reclaim frees items that are disabled or long unheld. Most tests store settings records first,
 * then make a pool over the shared services. They move a fake clock, count passes in the log or
 * wait for a condition, since opening happens on other threads.
 */
#include "server/controllers/tests/ModbusLinkFixture.h"
#include "server/controllers/tests/R3300RegistryFixture.h"
#include "server/controllers/r3300/uCvR3300ConnectionMgr.h"
#include "server/state/uCommStatMgr.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uLoopbackPeer.h"
#include "testing/uStalledListener.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

using namespace server;

using namespace std::chrono_literals;

namespace {

// Written to the log once in each pass, which makes it the tests' counter of passes.
constexpr const char *TickLine = "[ConnectMgr][TModBConnectionMgrThread.Execute]Tick";

std::size_t LinesContaining(std::string_view text)
{
    return TLogCapture::Containing(text).size();
}

// Waits for `passes` more passes of every connect manager that logs them.
void WaitForPasses(int passes)
{
    // The lines so far are counted first, so passes made before the call do not satisfy the wait.
    // A failed assertion here leaves only this helper, and the test goes on.
    ASSERT_TRUE(TLogCapture::WaitFor(TickLine, LinesContaining(TickLine) + static_cast<std::size_t>(passes)));
}

// Registers the transports for the length of a test and collects the pools made in it. The
// settings records and services come from the registry fixture.
class R3300PoolTest : public R3300Registry {
protected:
    R3300PoolTest() { RegisterModBTransports(); }
    ~R3300PoolTest() override
    {
        // The pools go before the transports their connections are made with, and before the
        // services of the base class, which is destroyed later.
        FPools.clear();
        UnRegisterModBTransports();
    }

    // Passes every 10 ms from the start; the statistics timer never ticks
    // by itself.
    static TCvR3300ConnectionMgrSettings Settings(bool threadedConnect = true)
    {
        TCvR3300ConnectionMgrSettings settings;
        settings.ThreadedConnect = threadedConnect;
        settings.LogConnect = true;
        settings.LogConnectMgrTick = true;
        settings.Link.Retries = 1;
        settings.ConnectStartDelay = 0ms;
        settings.ConnectPassInterval = 10ms;
        // An hour is longer than any test, so the tests call TimerCallback themselves and know the
        // number of ticks.
        settings.StatisticsInterval = 1h;
        return settings;
    }

    TCvR3300ConnectionMgr &Pool(TCvR3300ConnectionMgrSettings settings = Settings())
    {
        // The vector holds pointers, so a reference returned earlier stays valid when a second
        // pool is added.
        FPools.push_back(std::make_unique<TCvR3300ConnectionMgr>(Services(), settings));
        return *FPools.back();
    }

    // A stored socket settings record of an R3300 on a loopback port.
    static int AddLink(int port, bool enabled = true, bool keepOpen = false, int monitorType = 1)
    {
        // The returned key is what ties a controller to its connection: two controllers given the
        // same key share one.
        return Stored<TConnectionInfoSocket>([&](TConnectionInfoSocket &info) {
            info.SetHost("127.0.0.1");
            info.SetPort(port);
            info.SetEnabled(enabled);
            info.SetKeepOpen(keepOpen);
            info.SetMonitorType(monitorType);
            info.SetTimeOut(1000);
        });
    }

    TCommStatMgr &Statistics() { return Services().CommStats(); }

    // Pools made last go first.
    std::vector<std::unique_ptr<TCvR3300ConnectionMgr>> FPools;
    // Members are destroyed after the destructor's body, so the capture still runs while the pools
    // shut down.
    TLogCapture FLog;
};

} // namespace

TEST_F(R3300PoolTest, ControllersOnOneSettingsRecordShareOneConnection)
{
    TR3300Simulator simulator;
    const int link = AddLink(simulator.Port());
    const int gateway = AddR3300("Gateway", link, 247);
    const int behind = AddR3300("Behind", link, 5);
    TCvR3300ConnectionMgr &pool = Pool();

    // A weak pointer tells whether the pool still keeps the connection without keeping it alive
    // itself.
    std::weak_ptr<TCvModBConnection> shared;
    {
        const TCvR3300ConnectionLease first(pool, gateway);
        const TCvR3300ConnectionLease second(pool, behind);
        EXPECT_EQ(first.Connection(), second.Connection());
        ASSERT_TRUE(first->WaitForActive(5000));
        TReadHolding read(*second, 0x1000, 2);
        read.Read();
        EXPECT_TRUE(pool.SiteIsConnected(gateway));
        EXPECT_TRUE(pool.SiteIsConnected(behind));
        // The thread that opens a connection counts as a holder too. Only once it has finished
        // does the count show the two leases alone.
        EXPECT_TRUE(WaitFor([&] { return !pool.Connecting(gateway); }));
        EXPECT_EQ(first->RefCount(), 2);
        shared = first.Connection();
    }
    // Nobody holds the connection now, yet it lives on: giving back lowers the count and leaves
    // the item in the pool.
    EXPECT_EQ(shared.lock()->RefCount(), 0);
    EXPECT_EQ(simulator.Connections(), 1);
}

// The first attempt fails at once; the clock stands still between passes, so
// only the time it is moved decides the next attempt.
TEST_F(R3300PoolTest, AFailedOpenIsTriedAgainOnlyAtTheFirstPassMoreThanFiveSecondsLater)
{
    // Made before the pool, so the first attempt is already timed by it.
    TFakeClock clock(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0));
    const int link = AddLink(RefusedPort());
    const int r3300 = AddR3300("Refusing", link);
    constexpr const char *Failure = "]-Exception:EModBSynapseConnection-";
    TCvR3300ConnectionMgrSettings settings = Settings();
    settings.LogConnectMgr = true;
    Pool(settings);
    ASSERT_TRUE(TLogCapture::WaitFor(Failure, 1));
    const std::string ids = "[Monitor:" + std::to_string(r3300) + "][ConnectionInfoId:" + std::to_string(link) + "]";
    EXPECT_EQ(LinesContaining("[Connect][TModBConnectionThread]" + ids + "-Exception:"), 1u);
    const std::string itemLine = "[ConnectMgr][TModBConnectionMgrThread.Execute]" + ids + "[ENABLED][NOT-ACTIVE]";
    EXPECT_GT(LinesContaining(itemLine + "Site Toggle Detected"), 0u);

    // Since the first attempt 4999, 5000 and then 5001 ms have passed: exactly five seconds is not
    // enough, one millisecond more is. The second attempt starts the count anew, so 5000 ms later
    // there are still two attempts and at 5001 ms there is a third.
    const struct {
        std::chrono::milliseconds Advance;
        std::size_t Attempts;
    } steps[] = {{4999ms, 1}, {1ms, 1}, {1ms, 2}, {5000ms, 2}, {1ms, 3}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.Attempts);
        clock.Advance(step.Advance);
        EXPECT_TRUE(TLogCapture::WaitFor(Failure, step.Attempts));
        // The attempt started by this move has ended and three more passes
        // went by.
        WaitForPasses(3);
        // An exact count after further passes: waiting alone would not notice an attempt too many.
        EXPECT_EQ(LinesContaining(Failure), step.Attempts);
    }
    // Left by the first step, when 4999 ms had passed since the attempt.
    EXPECT_GT(LinesContaining(itemLine + "LastOpenCall difference:4"), 0u);
}

TEST_F(R3300PoolTest, RefusalsNameTheSiteAndCountAsTimeOuts)
{
    const int northLink = AddSocket("10.0.0.5");
    const int north = AddR3300("North", northLink);
    const int dormant = AddR3300("Dormant", AddSocket("10.0.0.6", false));
    const int orphan = AddR3300("Orphan", 999);
    // Without the connect manager nothing is opened, so the refusals and time-outs counted here
    // come from the calls below alone.
    TCvR3300ConnectionMgr &pool = Pool(Settings(false));

    EXPECT_EQ(ErrorOf([&] { pool.GetConnection(dormant); }),
              "ECvR3300ConnectionMgr: System \"Dormant\" communication is disabled");
    EXPECT_EQ(ErrorOf([&] { pool.GetConnection(orphan); }),
              "ECvR3300ConnectionMgr: Unable to create a connection for system \"Orphan\"");
    // SiteIsConnected refuses a controller without a settings record by throwing, as GetConnection
    // does, and this makes the orphan's second refusal. ConnectionEnabled just answers false and
    // counts nothing.
    EXPECT_EQ(ErrorOf([&] { pool.SiteIsConnected(orphan); }),
              "ECvR3300ConnectionMgr: Unable to create a connection for system \"Orphan\"");
    EXPECT_FALSE(pool.ConnectionEnabled(orphan));
    EXPECT_FALSE(pool.ConnectionEnabled(dormant));
    EXPECT_TRUE(pool.ConnectionEnabled(north));
    EXPECT_FALSE(pool.SiteIsConnected(north));

    // Taken without a lease, because the test has to give it back by hand, and twice.
    const std::shared_ptr<TCvModBConnection> connection = pool.GetConnection(north);
    pool.Shutdown();
    EXPECT_EQ(ErrorOf([&] { pool.GetConnection(north); }),
              "ECvR3300ConnectionMgr: Shutting down connections for site \"North\"");
    // What was handed out before goes back as usual; a second give-back
    // finds the item freed.
    pool.Release(*connection);
    // Deleting the record's connection and then reclaiming takes the item out of the pool. The
    // shared pointer keeps the connection object itself usable for the second Release.
    pool.DeleteConnection(northLink);
    pool.ReclaimConnections();
    EXPECT_EQ(ErrorOf([&] { pool.Release(*connection); }),
              "ECvR3300ConnectionMgr: Unable to release a connection for system \"North\" ");

    // One count serves for both the log lines and the site's time-outs. North stays at 1, so the
    // failed give-back above does not count as a time-out.
    for (const auto &[r3300, text, count] :
         {std::tuple{dormant, "System \"Dormant\" communication is disabled", 1},
          std::tuple{orphan, "Unable to create a connection for system \"Orphan\"", 2},
          std::tuple{north, "Shutting down connections for site \"North\"", 1}}) {
        SCOPED_TRACE(text);
        const auto lines = TLogCapture::Containing(std::string("TCvR3300ConnectionMgr error:") + text);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(lines[0].Level, kltException);
        EXPECT_NE(lines[0].Message.find("R3300ID=" + std::to_string(r3300)), std::string::npos);
        EXPECT_EQ(Statistics().GetSiteConnectionTimeouts(r3300), count);
    }
}

TEST_F(R3300PoolTest, ADisabledRecordClosesItsConnectionWhichIsFreedOnceUnheld)
{
    TR3300Simulator simulator;
    const int link = AddLink(simulator.Port());
    const int north = AddR3300("North", link);
    const int south = AddR3300("South", link, 5);
    TCvR3300ConnectionMgr &pool = Pool();

    std::weak_ptr<TCvModBConnection> disabled;
    {
        const TCvR3300ConnectionLease held(pool, north);
        ASSERT_TRUE(held->WaitForActive(5000));
        disabled = held.Connection();
        // Closes the connection at once, although a lease still holds it. The switch belongs to
        // the settings record, so South on the same record is refused as well.
        pool.UpdateConnection(link, false);
        EXPECT_FALSE(held->Active());
        EXPECT_FALSE(pool.SiteIsConnected(north));
        EXPECT_FALSE(pool.ConnectionEnabled(south));
        EXPECT_EQ(ErrorOf([&] { pool.GetConnection(south); }),
                  "ECvR3300ConnectionMgr: System \"South\" communication is disabled");
        // Enabled again, the item is still freed once unheld.
        pool.UpdateConnection(link, true);
        pool.ReclaimConnections();
        // The reclaim leaves the item alone while the lease lives; the next one, after the block,
        // may free it.
        EXPECT_FALSE(disabled.expired());
    }
    pool.ReclaimConnections();
    EXPECT_TRUE(WaitFor([&] { return disabled.expired(); }));

    // The next demand makes a fresh item, which the connect manager opens.
    const TCvR3300ConnectionLease fresh(pool, south);
    EXPECT_TRUE(fresh->WaitForActive(5000));
    // The simulator counts the first connection and the fresh one; a reused item would not have
    // shown a new object.
    EXPECT_EQ(simulator.Connections(), 2);
}

TEST_F(R3300PoolTest, ReclaimKeepsAnItemGivenBackTenSecondsAgoAndFreesItLaterUnlessItKeepsOpen)
{
    TFakeClock clock(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0));
    const int plain = AddR3300("Plain", AddLink(RefusedPort()));
    const int kept = AddR3300("Kept", AddLink(RefusedPort(), true, true));
    TCvR3300ConnectionMgr &pool = Pool(Settings(false));
    // The lease is a temporary: it takes the connection and gives it back within this statement,
    // so both items count as unheld from the clock's starting time.
    const std::weak_ptr<TCvModBConnection> plainConnection = TCvR3300ConnectionLease(pool, plain).Connection();
    const std::weak_ptr<TCvModBConnection> keptConnection = TCvR3300ConnectionLease(pool, kept).Connection();

    // After 9000 and 10000 ms the plain item is still there; at 10001 ms it is freed, so the limit
    // itself still keeps it. The item whose record says keep open outlasts another hour.
    const struct {
        std::chrono::milliseconds Advance;
        bool PlainFreed;
    } steps[] = {{9000ms, false}, {1000ms, false}, {1ms, true}, {1h, true}};
    for (const auto &step : steps) {
        clock.Advance(step.Advance);
        pool.ReclaimConnections();
        EXPECT_EQ(plainConnection.expired(), step.PlainFreed) << step.Advance.count();
        EXPECT_FALSE(keptConnection.expired()) << step.Advance.count();
    }
}

TEST_F(R3300PoolTest, TheStatisticsGoToTheCountersOnEverySixthTick)
{
    TFakeClock clock(EncodeDateTime(2024, 7, 1, 10, 0, 0, 0));
    TR3300Simulator simulator;
    const int north = AddR3300("North", AddLink(simulator.Port()));
    TCvR3300ConnectionMgr &pool = Pool();
    const TCvR3300ConnectionLease connection(pool, north);
    ASSERT_TRUE(connection->WaitForActive(5000));
    TReadHolding(*connection, 0x1000, 1).Read();
    // Raised by hand, next to the one real read above, so that the counts moved to the statistics
    // are known: 1 read, 2 errors.
    connection->FModBusErrors += 2;

    // Reads, errors, time-outs, last time-out, last success.
    using TCounts = std::tuple<int, int, int, TDateTime, TDateTime>;
    // A site without statistics gives blank counts, which is what the first five ticks must leave.
    const auto counts = [&] {
        TSiteCommStatses list;
        Statistics().GetSiteConnectionAllStatses(list);
        for (const TSiteCommStats *stats : list.Records())
            if (stats->GetR3300ID() == north)
                return TCounts{stats->GetCountModBusReads(), stats->GetCountModbusError(),
                               stats->GetCountConnTimeout(), stats->GetLastTimeout(), stats->GetLastSuccessfulCon()};
        return TCounts{};
    };
    for (int tick = 1; tick <= 5; ++tick)
        pool.TimerCallback();
    EXPECT_EQ(counts(), TCounts{});
    pool.TimerCallback();
    const TDateTime success = connection->ModBusLastConnSuccess();
    EXPECT_EQ(success, Now());
    EXPECT_EQ(counts(), (TCounts{1, 2, 0, TDateTime(), success}));
    // Moving the counts sets the connection's own counters back to 0, so the next round adds only
    // what is new.
    EXPECT_EQ(connection->FModBusReads, 0);
    EXPECT_EQ(connection->FModBusErrors, 0);

    clock.Advance(1min);
    // Only time-outs are new in this round. Reads, errors and the last success must stay as they
    // were, while the last time-out takes the time of the move.
    connection->FModBusTimeOuts += 3;
    for (int tick = 1; tick <= 5; ++tick)
        pool.TimerCallback();
    // The ticks are counted anew after a move: five more change nothing and the sixth moves the
    // counts.
    EXPECT_EQ(counts(), (TCounts{1, 2, 0, TDateTime(), success}));
    pool.TimerCallback();
    EXPECT_EQ(counts(), (TCounts{1, 2, 3, Now(), success}));
    EXPECT_EQ(connection->FModBusTimeOuts, 0);
}

TEST_F(R3300PoolTest, TheStatisticsTimerTicksByItself)
{
    const int north = AddR3300("North", AddSocket("10.0.0.5"));
    TCvR3300ConnectionMgrSettings settings = Settings(false);
    // Short enough for the six ticks to come quickly in real time, with no call of TimerCallback.
    settings.StatisticsInterval = 1ms;
    TCvR3300ConnectionMgr &pool = Pool(settings);
    // The lease ends with this statement, but the item stays in the pool and its errors still
    // reach the statistics.
    TCvR3300ConnectionLease(pool, north)->FModBusErrors += 4;
    EXPECT_TRUE(WaitFor([&] { return Statistics().GetSiteConnectionModBusErrors(north) == 4; }));
}

TEST_F(R3300PoolTest, AShutdownClosesEveryConnection)
{
    TR3300Simulator simulator;
    const int north = AddR3300("North", AddLink(simulator.Port()));
    TCvR3300ConnectionMgr &pool = Pool();
    const TCvR3300ConnectionLease connection(pool, north);
    ASSERT_TRUE(connection->WaitForActive(5000));
    // The lease is still held here: a shutdown does not wait for connections to be given back.
    pool.Shutdown();
    EXPECT_FALSE(connection->Active());
    EXPECT_FALSE(connection->GetConnected());
}

// A pool without the connect manager beside one with it: the second opens its
// connection and makes many passes, the first never opens its own.
TEST_F(R3300PoolTest, WithoutThreadedConnectNoConnectionIsOpened)
{
    TR3300Simulator simulator;
    const int north = AddR3300("North", AddLink(simulator.Port()));
    TCvR3300ConnectionMgr &unthreaded = Pool(Settings(false));
    TCvR3300ConnectionMgr &threaded = Pool();
    const TCvR3300ConnectionLease opened(threaded, north);
    ASSERT_TRUE(opened->WaitForActive(5000));
    // Only the pool with the connect manager makes passes, so these are its own. They give a wrong
    // opening by the other pool time to show.
    WaitForPasses(20);
    const TCvR3300ConnectionLease closed(unthreaded, north);
    EXPECT_FALSE(closed->Active());
    EXPECT_FALSE(unthreaded.SiteIsConnected(north));
    EXPECT_EQ(simulator.Connections(), 1);
}

TEST_F(R3300PoolTest, ThePoolMakesNoModbusConnectionToAnR3302)
{
    TR3300Simulator simulator;
    std::atomic<bool> reached = false;
    // Stands in for the web server of the other monitor type; a connection of any kind sets the
    // flag.
    const TLoopbackPeer web([&](int) { reached = true; });
    const int north = AddR3300("North", AddLink(simulator.Port()));
    AddR3300("Web", AddLink(web.Port(), true, false, 2));
    TCvR3300ConnectionMgr &pool = Pool();
    const TCvR3300ConnectionLease connection(pool, north);
    ASSERT_TRUE(connection->WaitForActive(5000));
    // North being open shows that the manager works. The passes after it would have reached the
    // second record as well, had the pool taken it.
    WaitForPasses(20);
    EXPECT_FALSE(reached);
}

// The pool tells a connection that failed to open (refused, or a connect
// that hangs past its limit) from one that is open or not tried yet, without
// making an item or logging.
TEST_F(R3300PoolTest, AConnectionIsDownOnceAnOpenOfItHasFailed)
{
    TR3300Simulator simulator;
    const TStalledListener offline;
    const int live = AddR3300("Live", AddLink(simulator.Port()));
    const int refused = AddR3300("Refused", AddLink(RefusedPort()));
    const int stalled = AddR3300("Stalled", AddLink(offline.Port()));
    const int untried = AddR3300("Untried", AddLink(RefusedPort(), false));
    TCvR3300ConnectionMgr &pool = Pool();
    // No lease is taken in this test: the connect manager makes and opens the items of enabled
    // records by itself.
    EXPECT_TRUE(WaitFor([&] { return pool.SiteIsConnected(live) && pool.ConnectionDown(refused); }));
    EXPECT_FALSE(pool.ConnectionDown(live));
    // Given longer, because this attempt fails only when the connect limit has run out, whereas a
    // refusal comes at once.
    EXPECT_TRUE(WaitFor([&] { return pool.ConnectionDown(stalled); }, 15s));
    EXPECT_FALSE(pool.ConnectionDown(untried)) << "a disabled connection is the switch's business";
    EXPECT_FALSE(pool.ConnectionDown(9999)) << "no item";
}

// While a controller's connect hangs for the whole connect limit and its
// settings are being disabled, other controllers are served at once.
TEST_F(R3300PoolTest, AHangingConnectDelaysNoOtherController)
{
    TR3300Simulator simulator;
    const TStalledListener offline;
    const int live = AddR3300("Live", AddLink(simulator.Port()));
    const int deadLink = AddLink(offline.Port());
    const int dead = AddR3300("Dead", deadLink);
    TCvR3300ConnectionMgr &pool = Pool();
    // The shared pointer outlives the lease, so the test can watch the attempt without counting as
    // a holder in the pool.
    const std::shared_ptr<TCvModBConnection> hanging = TCvR3300ConnectionLease(pool, dead).Connection();
    ASSERT_TRUE(WaitFor([&] { return hanging->Opening() && pool.SiteIsConnected(live); }));
    const auto started = std::chrono::steady_clock::now();

    // Runs on a thread of its own because UpdateConnection returns only when the hanging connect
    // has ended. The future is declared after the pool and waits in its destructor, so a failed
    // assertion cannot leave the call running on a destroyed pool.
    auto disabling = std::async(std::launch::async, [&] { pool.UpdateConnection(deadLink, false); });
    // The record counts as disabled before the call has returned; from here on the disabling is
    // under way.
    ASSERT_TRUE(WaitFor([&] { return !pool.ConnectionEnabled(dead); }));
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        {
            const TCvR3300ConnectionLease connection(pool, live);
            EXPECT_TRUE(pool.SiteIsConnected(live));
        }
        // Far below the time the connect hangs, so a lease that had to wait for it would fail
        // here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 250ms);
    }
    // All of it happened while the connect still hung and the disabling
    // waited for it.
    EXPECT_TRUE(pool.Connecting(dead));
    EXPECT_EQ(disabling.wait_for(0s), std::future_status::timeout);
    disabling.get();
    // Shows that the connect really hung for over a second, without which the short times above
    // would prove little.
    EXPECT_GT(std::chrono::steady_clock::now() - started, 1s);
}

// The connect thread holds the connection it opens and counts as its holder
// until it has finished, so a reclaim meanwhile keeps the disabled item, and
// the item with its connection goes once the attempt has ended.
TEST_F(R3300PoolTest, DisablingARecordWhileItsConnectionOpensLeavesNothingBehind)
{
    const TStalledListener offline;
    const int deadLink = AddLink(offline.Port());
    const int dead = AddR3300("Dead", deadLink);
    TCvR3300ConnectionMgr &pool = Pool();
    const std::weak_ptr<TCvModBConnection> connection = TCvR3300ConnectionLease(pool, dead).Connection();
    ASSERT_TRUE(WaitFor([&] { return pool.Connecting(dead); }));

    auto disabling = std::async(std::launch::async, [&] { pool.UpdateConnection(deadLink, false); });
    ASSERT_TRUE(WaitFor([&] { return !pool.ConnectionEnabled(dead); }));
    // The item is disabled and no lease holds it, so only the connect thread's hold can keep it
    // through this reclaim.
    pool.ReclaimConnections();
    EXPECT_TRUE(pool.Connecting(dead));
    EXPECT_FALSE(pool.ConnectionEnabled(dead));
    EXPECT_FALSE(connection.expired());

    disabling.get();
    // The test calls no further reclaim: the item has to go by itself after the attempt.
    EXPECT_TRUE(WaitFor([&] { return connection.expired(); }));
    EXPECT_FALSE(pool.Connecting(dead));
}

TEST_F(R3300PoolTest, TheServicesPoolIsMadeByItsClassAndGoesWithItsConnections)
{
    const int north = AddR3300("North", AddSocket("10.0.0.5"));
    int made = 0;
    // The function is called on the first demand for the pool and its result is kept, so two calls
    // of R3300Pool make one pool.
    FServices.SetR3300PoolClass([&](const TServerServices &services) {
        ++made;
        return std::make_unique<TCvR3300ConnectionMgr>(services, Settings(false));
    });
    TCvR3300ConnectionMgr &pool = Services().R3300Pool();
    EXPECT_EQ(&Services().R3300Pool(), &pool);
    const std::weak_ptr<TCvModBConnection> connection = TCvR3300ConnectionLease(pool, north).Connection();
    // The connection expires although nobody reclaimed it: closing the pool drops its items with
    // it.
    FServices.CloseR3300Pool();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(connection.expired());
}

TEST_F(R3300PoolTest, ASettingsRecordChangesTheConnectionOnlyInHostPortAndEnabled)
{
    const int socket = AddSocket("10.0.0.5");
    const int serial = Stored<TConnectionInfoComPort>([](TConnectionInfoComPort &info) {
        info.SetPort(3);
        info.SetEnabled(true);
    });
    // Changes a copy of the stored record and compares it with the stored one. Nothing is written
    // back, so every check starts from the same record, and the inner block ends the update before
    // the comparison.
    const auto changed = [this](int key, const std::function<void(TConnectionInfo &)> &change) {
        std::unique_ptr<TConnectionInfo> copy = Registry().FindConnectionInfo(key);
        {
            TItemUpdate bracket(*copy);
            change(*copy);
        }
        return TCvR3300ConnectionMgr::ConnectionChanged(Services(), *copy);
    };
    const auto asSocket = [](TConnectionInfo &info) -> TConnectionInfoSocket & {
        return static_cast<TConnectionInfoSocket &>(info);
    };
    const auto asSerial = [](TConnectionInfo &info) -> TConnectionInfoComPort & {
        return static_cast<TConnectionInfoComPort &>(info);
    };
    EXPECT_FALSE(changed(socket, [](TConnectionInfo &) {}));
    EXPECT_TRUE(changed(socket, [&](TConnectionInfo &info) { asSocket(info).SetHost("10.0.0.6"); }));
    EXPECT_TRUE(changed(socket, [&](TConnectionInfo &info) { asSocket(info).SetPort(10002); }));
    EXPECT_TRUE(changed(socket, [](TConnectionInfo &info) { info.SetEnabled(false); }));
    // A time-out, like the baud rate below, does not count as a change of the connection.
    EXPECT_FALSE(changed(socket, [](TConnectionInfo &info) { info.SetTimeOut(9000); }));
    EXPECT_TRUE(changed(serial, [&](TConnectionInfo &info) { asSerial(info).SetPort(4); }));
    EXPECT_TRUE(changed(serial, [](TConnectionInfo &info) { info.SetEnabled(false); }));
    EXPECT_FALSE(changed(serial, [&](TConnectionInfo &info) { asSerial(info).SetBaudRate(19200); }));

    auto fresh = TConnectionInfoSocket::Create();
    fresh->EndUpdate();
    // A record that has not been given an id yet counts as changed.
    EXPECT_TRUE(TCvR3300ConnectionMgr::ConnectionChanged(Services(), *fresh));
    auto unknown = TConnectionInfoSocket::Create();
    unknown->SetConnectionInfoID(999);
    unknown->EndUpdate();
    // An id that no stored record has gives no change.
    EXPECT_FALSE(TCvR3300ConnectionMgr::ConnectionChanged(Services(), *unknown));
    auto otherKind = TConnectionInfoComPort::Create();
    otherKind->SetConnectionInfoID(socket);
    otherKind->EndUpdate();
    // The id belongs to the stored socket record, so a serial record under it is a change of kind,
    // whatever its fields say.
    EXPECT_TRUE(TCvR3300ConnectionMgr::ConnectionChanged(Services(), *otherKind));
}
