/*
 * Covers TNotifier's static calls: AddListener ties a listener and its method to a broadcaster,
 * BroadCast calls the methods tied to that broadcaster, and RemListener undoes one registration.
 * The recorders write "name:message" lines into one shared log, and the tests compare the whole
 * log, so order, count and missing calls all show. Registrations are held outside the objects
 * involved, so a test has to remove what the fixture's destructor does not know about.
 */
#include "client/foundation/uNotifier.h"

#include "KroShare/uKroObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;

namespace {

using namespace std::chrono_literals;

// A listener that writes who heard what into a shared log.
struct TRecorder {
    std::string Name;
    // Not owned. The three recorders of a fixture point at the same vector, which is what makes
    // the order between listeners visible.
    std::vector<std::string> *Log;

    void Heard(TObject * /*broadcaster*/, const std::string &message, TItem * /*data*/)
    {
        Log->push_back(Name + ":" + message);
    }
    void Raise(TObject *, const std::string &, TItem *) { throw std::runtime_error("listener failed"); }
    // Builds a new event value on each call. Removal in these tests passes such a fresh value, so
    // a match depends on the object and method bound in it, not on keeping the value used to
    // register.
    TNotificationEvent Method() { return TNotificationEvent::Of<&TRecorder::Heard>(this); }
};

// Each test's broadcasters are its own objects; the registrations it leaves
// are removed when it ends, so no test sees another's.
class Notifier : public ::testing::Test {
protected:
    ~Notifier() override
    {
        // One RemListener call takes away one registration, hence the rounds: the delivery test
        // leaves Third registered twice with Other. Calls that match nothing do no harm. The
        // destructor body runs before the members are destroyed, so the addresses are still valid
        // here.
        for (TRecorder *recorder : {&First, &Second, &Third})
            for (TObject *broadcaster : {&Broadcaster, &Other})
                for (int i = 0; i < 3; ++i)
                    TNotifier::RemListener(broadcaster, recorder, recorder->Method());
    }

    std::vector<std::string> Log;
    TRecorder First{"first", &Log}, Second{"second", &Log}, Third{"third", &Log};
    TObject Broadcaster, Other;
};

TEST_F(Notifier, ListenersHearTheirBroadcasterInRegistrationOrder)
{
    // Second goes in before First, so an order taken from the declarations or the names would fail
    // the check.
    TNotifier::AddListener(&Broadcaster, &Second, Second.Method());
    TNotifier::AddListener(&Broadcaster, &First, First.Method());
    TNotifier::AddListener(&Other, &Third, Third.Method());

    TNotifier::BroadCast(&Broadcaster, "update", nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"second:update", "first:update"}));
    Log.clear();
    TNotifier::BroadCast(&Other, "", nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"third:"}));
}

TEST_F(Notifier, TheBroadcasterAndTheRecordReachTheListener)
{
    // The fixture removes just its three recorders, so this local listener must be unregistered
    // before it goes out of scope.
    struct TSeen {
        TObject *Broadcaster = nullptr;
        TItem *Data = nullptr;
        void Heard(TObject *broadcaster, const std::string &, TItem *data)
        {
            Broadcaster = broadcaster;
            Data = data;
        }
    } seen;
    const auto method = TNotificationEvent::Of<&TSeen::Heard>(&seen);
    TNotifier::AddListener(&Broadcaster, &seen, method);
    // The pointer is only compared, not followed, so the address of any distinct object will do as
    // the record.
    auto *const record = reinterpret_cast<TItem *>(&Other);
    TNotifier::BroadCast(&Broadcaster, "update", record);
    TNotifier::RemListener(&Broadcaster, &seen, method);
    EXPECT_EQ(seen.Broadcaster, &Broadcaster);
    EXPECT_EQ(seen.Data, record);
}

TEST_F(Notifier, ANoticeWithoutListenersDoesNothing)
{
    TNotifier::BroadCast(&Broadcaster, "update", nullptr);
    TNotifier::AddListener(&Broadcaster, &First, First.Method());
    TNotifier::RemListener(&Broadcaster, &First, First.Method());
    TNotifier::BroadCast(&Broadcaster, "update", nullptr);
    EXPECT_TRUE(Log.empty());
}

TEST_F(Notifier, RemovalTakesTheFirstMatchingRegistrationAndIgnoresUnknownOnes)
{
    TNotifier::AddListener(&Broadcaster, &First, First.Method());
    TNotifier::AddListener(&Broadcaster, &First, First.Method());
    TNotifier::AddListener(&Broadcaster, &Second, Second.Method());

    // Never registered: another listener, another method, another broadcaster.
    TNotifier::RemListener(&Broadcaster, &Third, Third.Method());
    TNotifier::RemListener(&Broadcaster, &First, TNotificationEvent::Of<&TRecorder::Raise>(&First));
    // The listener is First but the event is bound to Second: a match on one of the two is not
    // enough.
    TNotifier::RemListener(&Broadcaster, &First, Second.Method());
    TNotifier::RemListener(&Other, &First, First.Method());
    TNotifier::BroadCast(&Broadcaster, "a", nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"first:a", "first:a", "second:a"}));

    Log.clear();
    TNotifier::RemListener(&Broadcaster, &First, First.Method());
    TNotifier::BroadCast(&Broadcaster, "b", nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"first:b", "second:b"}));

    Log.clear();
    TNotifier::RemListener(&Broadcaster, &First, First.Method());
    // The second call finds nothing left for First and must not take Second's registration
    // instead.
    TNotifier::RemListener(&Broadcaster, &First, First.Method());
    TNotifier::BroadCast(&Broadcaster, "c", nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"second:c"}));
}

TEST_F(Notifier, ARaisingListenerStopsTheRest)
{
    // Kept for the removal below: the destructor removes the recorders' Heard methods and would
    // not match Raise.
    const auto raise = TNotificationEvent::Of<&TRecorder::Raise>(&Second);
    TNotifier::AddListener(&Broadcaster, &First, First.Method());
    TNotifier::AddListener(&Broadcaster, &Second, raise);
    TNotifier::AddListener(&Broadcaster, &Third, Third.Method());
    // The exception leaves BroadCast and reaches its caller. First ran before it and Third's turn
    // never came, so the log holds one line.
    EXPECT_THROW(TNotifier::BroadCast(&Broadcaster, "update", nullptr), std::runtime_error);
    TNotifier::RemListener(&Broadcaster, &Second, raise);
    EXPECT_EQ(Log, (std::vector<std::string>{"first:update"}));
}

// The lock is held while a notice runs: the listener itself may register
// with another broadcaster, another thread waits until delivery ends.
TEST_F(Notifier, DeliveryHoldsTheLockAndLetsItsOwnThreadRegister)
{
    struct TRegistrar {
        TObject *Other;
        TRecorder *Recorder;
        std::atomic<bool> Registered{false};
        // Starts as true so that the check after delivery also fails if the listener never ran.
        bool RegisteredDuringDelivery = true;
        std::thread Thread;
        void Heard(TObject *, const std::string &, TItem *)
        {
            TNotifier::AddListener(Other, Recorder, Recorder->Method());
            // Joining here would deadlock: the new thread waits for the lock that this delivery
            // gives up only after Heard returns. The sleep gives it ample time to get through if
            // the lock were free.
            Thread = std::thread([this] {
                TNotifier::AddListener(Other, Recorder, Recorder->Method());
                Registered = true;
            });
            std::this_thread::sleep_for(100ms);
            RegisteredDuringDelivery = Registered;
        }
    } registrar{&Other, &Third};
    const auto method = TNotificationEvent::Of<&TRegistrar::Heard>(&registrar);
    TNotifier::AddListener(&Broadcaster, &registrar, method);
    TNotifier::BroadCast(&Broadcaster, "update", nullptr);
    TNotifier::RemListener(&Broadcaster, &registrar, method);
    // Joined before the next broadcast, so that both registrations with Other are in place and
    // "third:x" is logged twice.
    registrar.Thread.join();
    EXPECT_FALSE(registrar.RegisteredDuringDelivery);

    TNotifier::BroadCast(&Other, "x", nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"third:x", "third:x"}));
}

} // namespace
