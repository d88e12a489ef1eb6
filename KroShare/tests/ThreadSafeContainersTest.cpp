#include "KroShare/uSimpleMessageQueue.h"
#include "KroShare/uThreadSafeContainers.h"
#include "testing/uLockHolder.h"
#include "testing/uLogCapture.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <numeric>
#include <thread>

using namespace kroshare;

using namespace std::chrono_literals;

namespace {

class ThreadSafeContainersTest : public ::testing::Test {
protected:
    void SetUp() override { TKrCriticalSection::SetTimings({100ms, 3s, 3s, 10ms}); }
    void TearDown() override
    {
        TKrCriticalSection::SetTimings({});
        TKrCriticalSection::SetSingleLock(false);
    }
};

template <typename TContainer>
void ExpectTimeoutNames(TContainer &container, const std::string &name, const std::string &location)
{
    auto holder = HoldList(container);
    EXPECT_EQ(ErrorOf([&] { container.LockList(); }),
              "Exception: KrCriticalSection Timeout: Name=" + name + " Location=\"" + location + "\" " +
                  std::to_string(holder.ThreadId()));
}

// True when another thread gets the list within the time-out.
template <typename TContainer>
bool FreeForOthers(TContainer &container)
{
    return std::async(std::launch::async, [&] {
               try {
                   container.LockList();
               } catch (const Exception &) {
                   return false;
               }
               container.UnlockList();
               return true;
           }).get();
}

} // namespace

// Time-outs name the lock and the place that wanted it, as operators know them.
TEST_F(ThreadSafeContainersTest, TimeoutNamesTheContainersLockAndLocation)
{
    TThreadSafeStringList strings;
    TThreadSafeList references;
    ExpectTimeoutNames(strings, "TThreadSafeStringList", "TThreadSafeStringList.LockList");
    ExpectTimeoutNames(references, "TThreadSafeList", "TThreadSafeList.LockList");
}

TEST_F(ThreadSafeContainersTest, ScopedLockReleasesAlsoWhenTheWorkFails)
{
    TThreadSafeStringList strings;
    {
        auto list = strings.Lock();
        list->push_back("17");
        EXPECT_FALSE(FreeForOthers(strings));
    }
    EXPECT_TRUE(FreeForOthers(strings));

    EXPECT_THROW(
        {
            auto list = strings.Lock();
            list->push_back("18");
            throw EConvertError("no key");
        },
        EConvertError);
    EXPECT_TRUE(FreeForOthers(strings));
    EXPECT_EQ(*strings.Lock(), (std::vector<std::string>{"17", "18"}));
}

// With the single-lock option every container shares the process-wide lock.
TEST_F(ThreadSafeContainersTest, SingleLockOptionJoinsTheContainersLocks)
{
    TLogCapture log;
    TKrCriticalSection::SetSingleLock(true);
    TThreadSafeStringList strings;
    TThreadSafeList references;
    auto holder = HoldList(strings);

    auto waiter = std::async(std::launch::async, [&] {
        references.LockList();
        references.UnlockList();
    });
    EXPECT_TRUE(log.WaitFor("SINGLE LOCK WAIT: name=TThreadSafeList Location=\"TThreadSafeList.LockList\""));
    holder.Release();
    waiter.get();
}

TEST(SimpleMessageQueue, EmptyQueueAnswersNothingAndStaysUsable)
{
    TSimpleMessageQueue queue;
    EXPECT_EQ(queue.PopNext(), nullptr);

    const auto added = queue.Add("MLEVENT_SITE_CHANGED", "12");
    EXPECT_EQ(added->MessageName(), "MLEVENT_SITE_CHANGED");
    EXPECT_EQ(added->Data(), "12");
    EXPECT_EQ(queue.PopNext(), added);
    EXPECT_EQ(queue.PopNext(), nullptr);
}

// Several producers and one consumer at once: nothing is lost or doubled and
// each producer's messages leave in the order they were added.
TEST(SimpleMessageQueue, MessagesOfSeveralProducersLeaveInTheirOrder)
{
    constexpr int producers = 4;
    constexpr int perProducer = 2000;
    TSimpleMessageQueue queue;

    std::map<std::string, std::vector<int>> received;
    std::jthread consumer([&] {
        for (int taken = 0; taken < producers * perProducer;) {
            if (const auto message = queue.PopNext()) {
                received[message->MessageName()].push_back(std::stoi(message->Data()));
                ++taken;
            } else {
                std::this_thread::yield();
            }
        }
    });
    {
        std::vector<std::jthread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&queue, p] {
                for (int i = 0; i < perProducer; ++i)
                    queue.Add("P" + std::to_string(p), std::to_string(i));
            });
    }
    consumer.join();

    EXPECT_EQ(queue.PopNext(), nullptr);
    ASSERT_EQ(received.size(), static_cast<std::size_t>(producers));
    std::vector<int> expected(perProducer);
    std::iota(expected.begin(), expected.end(), 0);
    for (const auto &[name, data] : received)
        EXPECT_EQ(data, expected) << name;
}
