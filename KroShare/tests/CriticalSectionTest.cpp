/*
 * Drives a named, reentrant lock from several threads and checks who gets in, what a time-out says
 * and which long waits and holds are logged. A helper thread usually holds the lock, because the
 * holding thread itself would simply reenter. The fixture shortens the timings for the whole
 * process and puts them back afterwards; the log capture supplies the reported lines. The last
 * tests switch on the single lock mode, in which locks built with true act as one.
 */
#include "KroShare/uKrCriticalSection.h"
#include "KroShare/uKroExceptions.h"
#include "platform/uOSThread.h"
#include "testing/uLockHolder.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <thread>

using namespace kroshare;

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Holds the lock on a thread of its own until released.
TLockHolder Holding(TKrCriticalSection &lock, std::string location)
{
    // The location is copied because the thread may use it after this function has returned. The
    // lock is held by reference, so it must be declared before the holder and outlive it.
    return TLockHolder([&lock, location] { lock.Acquire(location); }, [&lock] { lock.Release(); });
}

// Runs on another thread; true when it got the lock within the time.
bool EnteredElsewhere(TKrCriticalSection &lock, int timeoutMs)
{
    // launch::async forces a new thread. A deferred task would run inside get() on the caller's
    // thread, where a lock the caller holds could be reentered.
    return std::async(std::launch::async, [&] {
               try {
                   lock.TryAcquire("elsewhere", timeoutMs);
               } catch (const Exception &) {
                   return false;
               }
               lock.Release();
               return true;
           }).get();
}

class CriticalSectionTest : public ::testing::Test {
protected:
    // The first value limits Acquire, the second is the wait and the third the hold above which a
    // line is logged.
    void SetUp() override { TKrCriticalSection::SetTimings({10s, 100ms, 400ms, 30ms}); }
    void TearDown() override
    {
        // Both settings are static and would otherwise carry over into later tests.
        TKrCriticalSection::SetTimings({});
        TKrCriticalSection::SetSingleLock(false);
    }

    TLogCapture FLog;
};

} // namespace

TEST_F(CriticalSectionTest, TimeoutNamesLockLocationAndHolderAndLeavesCallerOutside)
{
    // Acquire takes no time-out of its own, so the shared limit is cut from 10 s to 300 ms.
    TKrCriticalSection::SetTimings({300ms, 100ms, 400ms, 30ms});
    TKrCriticalSection lock("Globaldata");
    TLockHolder holder = Holding(lock, "keeper");

    const auto start = steady_clock::now();
    try {
        lock.Acquire("lm_main");
        FAIL() << "Acquire returned";
    } catch (const EAssertionFailed &) {
        FAIL() << "wrong class";
    } catch (const Exception &e) {
        // The number at the end is the holder's thread, not the waiter's.
        EXPECT_EQ(e.Message(), "KrCriticalSection Timeout: Name=Globaldata Location=\"lm_main\" " +
                                   std::to_string(holder.ThreadId()));
    }
    EXPECT_GE(steady_clock::now() - start, 300ms);
    // The failed Acquire left nothing to release.
    EXPECT_THROW(lock.Release(), EAssertionFailed);

    try {
        lock.TryAcquire("short wait", 20);
        FAIL() << "TryAcquire returned";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "KrCriticalSection Timeout: Name=Globaldata Location=\"short wait\" " +
                                   std::to_string(holder.ThreadId()));
    }
    // Waits that end in a time-out are not also reported as long waits.
    EXPECT_TRUE(FLog.Containing("EXCESSIVE LOCK WAIT").empty());

    holder.Release();
    EXPECT_TRUE(lock.TryAcquire("after", 1000));
    lock.Release();
}

TEST_F(CriticalSectionTest, ZeroTimeoutIsAnAssertionFailure)
{
    // Zero does not mean "try once": it is refused even though the lock is free, and the refusal
    // must leave it free.
    TKrCriticalSection lock("JobManagerLogCS");
    EXPECT_THROW(lock.TryAcquire("x", 0), EAssertionFailed);
    EXPECT_TRUE(EnteredElsewhere(lock, 1000));
}

TEST_F(CriticalSectionTest, LongWaitIsLoggedWithTheHolderLocation)
{
    TKrCriticalSection lock("AlarmMgrWorker");
    TLockHolder holder = Holding(lock, "keeper");
    // The waiter is blocked for about 250 ms, over the 100 ms that are logged but far below the 10
    // s limit. The jthread is declared last, so it is joined before the holder and the lock go.
    std::jthread releaser([&] {
        std::this_thread::sleep_for(250ms);
        holder.Release();
    });
    lock.Acquire("waiter");
    lock.Release();

    const auto lines = FLog.Containing("EXCESSIVE LOCK WAIT");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Level, kltDebug);
    std::smatch match;
    // The match points into the message, so the lines must stay alive in a variable while it is
    // read.
    ASSERT_TRUE(std::regex_match(lines[0].Message, match,
                                 std::regex(R"(KrCriticalSection EXCESSIVE LOCK WAIT: name=AlarmMgrWorker )"
                                            R"(Location="waiter" (\d+)milliseconds WAITING FOR:keeper)")))
        << lines[0].Message;
    EXPECT_GT(std::stoi(match[1]), 100);
}

TEST_F(CriticalSectionTest, OnlyHoldsOverTheThresholdAreLogged)
{
    // 150 ms is over the wait threshold but under the hold threshold of 400 ms, which shows that
    // holds are measured against their own limit.
    const struct {
        milliseconds Hold;
        std::size_t Lines;
    } cases[] = {{0ms, 0}, {150ms, 0}, {600ms, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Hold.count());
        FLog.Clear();
        TKrCriticalSection lock("Commstatmgr");
        lock.Acquire("site");
        std::this_thread::sleep_for(c.Hold);
        lock.Release();

        const auto lines = FLog.Containing("EXCESSIVE LOCK HOLD");
        ASSERT_EQ(lines.size(), c.Lines);
        if (c.Lines == 0)
            continue;
        EXPECT_EQ(lines[0].Level, kltDebug);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(
            lines[0].Message, match,
            std::regex(R"(KrCriticalSection EXCESSIVE LOCK HOLD: name=Commstatmgr Location="site (\d+)milliseconds)")))
            << lines[0].Message;
        EXPECT_GE(std::stoi(match[1]), 600);
    }
}

TEST_F(CriticalSectionTest, HoldingThreadReentersAndNeedsOneReleasePerAcquire)
{
    TKrCriticalSection lock("R3300MgrCS");
    lock.Acquire("outer");
    lock.Acquire("inner");
    lock.Release();
    // One of two acquires is still open, so the other thread must time out.
    EXPECT_FALSE(EnteredElsewhere(lock, 20));
    lock.Release();
    EXPECT_TRUE(EnteredElsewhere(lock, 1000));
    EXPECT_THROW(lock.Release(), EAssertionFailed);
}

TEST_F(CriticalSectionTest, SingleLockJoinsSharedLocksOnlyAndWaitsWithoutLimit)
{
    TKrCriticalSection::SetSingleLock(true);
    TKrCriticalSection cache("StatusCache", true);
    TKrCriticalSection scheduler("CvScheduler", true);
    // Built without true, this lock stays separate and can be entered while the shared ones are
    // held.
    TKrCriticalSection own("ModBConnection[1]");
    TLockHolder holder = Holding(cache, "cache update");

    EXPECT_TRUE(EnteredElsewhere(own, 1000));

    std::promise<void> entered;
    std::future<void> enteredSignal = entered.get_future();
    std::jthread waiter([&] {
        // Outside the single lock mode this would raise after 10 ms, and an exception leaving the
        // thread's function would end the test program.
        scheduler.TryAcquire("scheduler tick", 10);
        entered.set_value();
        scheduler.Release();
    });
    // Well past its own 10 ms, the waiter is still waiting and says so.
    ASSERT_TRUE(FLog.WaitFor("KrCriticalSection SINGLE LOCK WAIT: name=CvScheduler Location=\"scheduler tick\"", 2));
    // Waiting for 0 s only asks whether the waiter has entered.
    EXPECT_EQ(enteredSignal.wait_for(0s), std::future_status::timeout);
    const auto warning = FLog.Containing("SINGLE LOCK WAIT").front();
    EXPECT_EQ(warning.Level, kltDebug);
    EXPECT_TRUE(warning.Message.ends_with("WAITING FOR:cache update")) << warning.Message;

    holder.Release();
    EXPECT_EQ(enteredSignal.wait_for(10s), std::future_status::ready);
}

TEST_F(CriticalSectionTest, SingleLockLetsOneThreadNestSharedLocksInAnyOrder)
{
    TKrCriticalSection::SetSingleLock(true);
    TKrCriticalSection first("Globaldata", true);
    TKrCriticalSection second("StatusCache", true);
    first.Acquire("1");
    second.Acquire("2");
    // Released in the order of acquiring, not in reverse: the thread keeps the common lock until
    // the second release, after which another thread must get in.
    first.Release();
    second.Release();

    auto other = std::async(std::launch::async, [&] {
        TKrLockGuard guard(second, "other thread");
    });
    EXPECT_EQ(other.wait_for(10s), std::future_status::ready);
}
