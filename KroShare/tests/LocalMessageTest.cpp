#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uKroExceptions.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

using namespace kroshare;

namespace {

// Listeners that write "<listener>:<message name>:<data>" into one journal.
class LocalMessageTest : public ::testing::Test {
protected:
    std::unique_ptr<TCVLocalMessage> Listener(const std::string &name, std::initializer_list<const char *> messages)
    {
        auto listener = std::make_unique<TCVLocalMessage>(name);
        listener->SetOnMessage([this](TCVLocalMessage &sender, const std::string &message, const std::string &data) {
            Journal.push_back(sender.Name() + ":" + message + ":" + data);
        });
        for (const char *message : messages)
            listener->Messages().Add(message);
        return listener;
    }

    std::vector<std::string> Journal;
};

using TJournal = std::vector<std::string>;

} // namespace

TEST_F(LocalMessageTest, NewestListenerFirstThenAllMessagesListenersWithNamesMatchedWithoutCase)
{
    auto a = Listener("A", {"MLEVENT_ALARM_STATE_CHANGE"});
    auto all = Listener("All", {});
    all->SetAllMessages(true);
    auto b = Listener("B", {"MLEVENT_ALARM_STATE_CHANGE", "IMLEVENT_OTHER"});

    TCVLocalMessage::SendMessage("mlevent_alarm_state_change", "42");
    EXPECT_EQ(Journal, (TJournal{"B:mlevent_alarm_state_change:42", "A:mlevent_alarm_state_change:42",
                                 "All:mlevent_alarm_state_change:42"}));

    Journal.clear();
    TCVLocalMessage::SendMessage("NOBODY_LISTENS", "");
    EXPECT_EQ(Journal, (TJournal{"All:NOBODY_LISTENS:"}));

    Journal.clear();
    all.reset();
    TCVLocalMessage::SendMessage("NOBODY_LISTENS", "");
    EXPECT_TRUE(Journal.empty());
}

TEST_F(LocalMessageTest, NameAddedTwiceDeliversOnce)
{
    auto a = Listener("A", {"X", "x"});
    EXPECT_EQ(a->Messages().Count(), 1u);
    TCVLocalMessage::SendMessage("X", "");
    EXPECT_EQ(Journal, (TJournal{"A:X:"}));
}

TEST_F(LocalMessageTest, AListenerSubscribedByNameAloneLeavesWithItsEnd)
{
    auto direct = Listener("Direct", {});
    direct->RegisterMessage("X");
    TCVLocalMessage::SendMessage("X", "1");
    direct.reset();
    TCVLocalMessage::SendMessage("X", "2");
    EXPECT_EQ(Journal, (TJournal{"Direct:X:1"}));
}

TEST_F(LocalMessageTest, DisabledListenersAreSkipped)
{
    auto a = Listener("A", {"X"});
    auto b = Listener("B", {"X"});
    b->SetEnabled(false);
    TCVLocalMessage::SendMessage("X", "1");
    EXPECT_EQ(Journal, (TJournal{"A:X:1"}));

    Journal.clear();
    TCVLocalMessage::StaticSetEnabled(false);
    TCVLocalMessage::SendMessage("X", "2");
    EXPECT_TRUE(Journal.empty());
    TCVLocalMessage::StaticSetEnabled(true);
    TCVLocalMessage::SendMessage("X", "3");
    EXPECT_EQ(Journal, (TJournal{"B:X:3", "A:X:3"}));
}

TEST_F(LocalMessageTest, AllMessagesSwitchDropsNamesAndRefusesNewOnes)
{
    auto a = Listener("A", {"X", "Y"});
    a->SetAllMessages(true);
    EXPECT_EQ(a->Messages().Count(), 0u);
    try {
        a->Messages().Add("Z");
        FAIL() << "Add accepted a name";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "CvLocal Message: Listener for ALL cannot have messages added");
    }
    TCVLocalMessage::SendMessage("Q", "");
    EXPECT_EQ(Journal, (TJournal{"A:Q:"}));

    Journal.clear();
    a->SetAllMessages(false);
    TCVLocalMessage::SendMessage("X", "");
    TCVLocalMessage::SendMessage("Q", "");
    EXPECT_TRUE(Journal.empty());
}

TEST_F(LocalMessageTest, FailingListenerIsLoggedAndDeliveryGoesOn)
{
    TLogCapture log;
    auto a = Listener("A", {"X"});
    TCVLocalMessage thrower("StatusCache");
    thrower.Messages().Add("X");
    thrower.SetOnMessage([](TCVLocalMessage &, const std::string &, const std::string &) {
        throw EConvertError("'abc' is not a valid integer value");
    });
    auto b = Listener("B", {"X"});

    TCVLocalMessage::SendMessage("X", "");
    EXPECT_EQ(Journal, (TJournal{"B:X:", "A:X:"}));
    const auto lines = log.Containing("CvLocalMessage Callback");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message,
              "EConvertError CvLocalMessage Callback. Source=StatusCache:'abc' is not a valid integer value");
    EXPECT_EQ(lines[0].Level, kltException);

    // Anything that is not an ordinary error ends the delivery and leaves
    // the bus usable.
    thrower.SetOnMessage([](TCVLocalMessage &, const std::string &, const std::string &) { throw 42; });
    Journal.clear();
    EXPECT_THROW(TCVLocalMessage::SendMessage("X", ""), int);
    EXPECT_EQ(Journal, (TJournal{"B:X:"}));
    thrower.SetOnMessage(nullptr);
    auto other = std::async(std::launch::async, [] { TCVLocalMessage::SendMessage("X", ""); });
    EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(LocalMessageTest, CallbacksMaySendSubscribeAndDestroyListeners)
{
    auto pong = Listener("Pong", {"PONG"});
    std::unique_ptr<TCVLocalMessage> late;
    auto doomed = Listener("Doomed", {"PING"});
    auto pinger = std::make_unique<TCVLocalMessage>("Pinger");
    pinger->Messages().Add("PING");
    pinger->SetOnMessage([&](TCVLocalMessage &self, const std::string &, const std::string &data) {
        Journal.push_back("Pinger:PING:" + data);
        TCVLocalMessage::SendMessage("PONG", data);
        doomed.reset();
        late = Listener("Late", {"PING"});
        self.Messages().Add("PONG");
    });

    TCVLocalMessage::SendMessage("PING", "1");
    // The destroyed listener is passed over; the new one waits for the next.
    EXPECT_EQ(Journal, (TJournal{"Pinger:PING:1", "Pong:PONG:1"}));

    Journal.clear();
    pinger->SetOnMessage([&](TCVLocalMessage &, const std::string &message, const std::string &) {
        Journal.push_back("Pinger:" + message);
        pinger.reset();
    });
    TCVLocalMessage::SendMessage("PING", "2");
    TCVLocalMessage::SendMessage("PONG", "3");
    EXPECT_EQ(Journal, (TJournal{"Late:PING:2", "Pinger:PING", "Pong:PONG:3"}));
}

TEST_F(LocalMessageTest, DeliveriesFromSeveralThreadsNeverOverlap)
{
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    int delivered = 0;
    TCVLocalMessage counter("Counter");
    counter.Messages().Add("TICK");
    counter.SetOnMessage([&](TCVLocalMessage &, const std::string &, const std::string &) {
        if (inside.fetch_add(1) != 0)
            overlapped = true;
        ++delivered;
        inside.fetch_sub(1);
    });
    {
        std::vector<std::jthread> senders;
        for (int t = 0; t < 8; ++t)
            senders.emplace_back([] {
                for (int i = 0; i < 200; ++i)
                    TCVLocalMessage::SendMessage("TICK", "");
            });
    }
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(delivered, 1600);
}
