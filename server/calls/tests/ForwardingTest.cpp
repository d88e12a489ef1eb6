/*
 * Runs a call server on the loopback and checks how local messages sent in this process come out
 * on its client connections. Messages go in through TCVLocalMessage::SendMessage, and the server
 * passes the listed names on to connections logged in for notifications. Because a connection
 * receives its messages in the order they were sent, the tests close a sequence with a marker
 * message: whatever should have been dropped would have shown up before it. The last test builds
 * its own server with a tiny queue to see what happens to a client that stops reading.
 */
#include "server/calls/tests/CallServerFixture.h"

#include "KroShare/uCVLocalMessage.h"
#include "protocol/uTCPMessageQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using namespace kroshare;
using namespace protocol;
using namespace server;

namespace {

// Must itself be a forwarded name, or the tests that wait for it would run into their time limit.
constexpr const char *Marker = "MLEVENT_TESTLOCALMESSAGE";

class Forwarding : public CallServerFixture {
protected:
    // Each test starts with the server already running, so a login can follow at once.
    void SetUp() override { FServer.SetActive(true); }

    // The last argument of LogIn makes this a notification connection; without it, as in Calls,
    // the same user gets a call connection.
    std::unique_ptr<TCvClientConnection> Notifications() { return LogIn(FServer, "operator", FUser.Password, true); }
    std::unique_ptr<TCvClientConnection> Calls() { return LogIn(FServer, "operator", FUser.Password); }

    static TCvNotification Next(TCvClientConnection &client)
    {
        // Set on each read because Silent leaves a much shorter timeout behind on the same
        // transport.
        client.Transport().SetReadTimeout(Limit);
        return ReadNotification(client.Transport());
    }

    // Whether nothing at all arrives within a while.
    static bool Silent(TCvClientConnection &client)
    {
        // Silence can only be shown by waiting it out, so every call that returns true costs these
        // 200 ms.
        client.Transport().SetReadTimeout(std::chrono::milliseconds(200));
        try {
            char byte;
            // A byte that does arrive is consumed, so after a false result the connection can no
            // longer be read as whole notifications. Errors other than the read timeout are passed
            // on to the test.
            client.Transport().Read(&byte, 1);
        } catch (const ECvReadTimeout &) {
            return true;
        }
        return false;
    }

    TTestUser FUser = AddUser("Operator", "User", "0per-at0r");
    TCvVeltoBORemoteProcManager FServer{FServices, LoopbackOptions(), FCache};
};

TEST_F(Forwarding, TheListenerHoldsEachNameOnce)
{
    // The list has 45 entries but 43 distinct names, so two entries repeat a name already listed.
    // Adding or removing a forwarded name means adjusting both numbers.
    const auto names = TCvVeltoBORemoteProcManager::ForwardedNames();
    EXPECT_EQ(names.size(), 45u);
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), 43u);
}

TEST_F(Forwarding, EveryNameReachesTheClientOnceWithItsDataInOrder)
{
    auto client = Notifications();
    std::vector<std::string> published;
    // Repeated names are left out, keeping the first place of each, so that one message is sent
    // per distinct name and the index in its data is unique.
    for (const std::string_view name : TCvVeltoBORemoteProcManager::ForwardedNames())
        if (std::ranges::find(published, name) == published.end())
            published.emplace_back(name);
    for (std::size_t i = 0; i < published.size(); ++i)
        TCVLocalMessage::SendMessage(published[i], "data " + std::to_string(i));
    // If a repeated entry in the list caused a second delivery, that copy would be read in place
    // of a later message or of this one, and the comparison below would fail.
    TCVLocalMessage::SendMessage(Marker, "end");
    for (std::size_t i = 0; i < published.size(); ++i) {
        const TCvNotification notification = Next(*client);
        EXPECT_EQ(notification.Name, published[i]);
        EXPECT_EQ(notification.Data, "data " + std::to_string(i));
    }
    const TCvNotification last = Next(*client);
    EXPECT_EQ(last.Name, Marker);
    EXPECT_EQ(last.Data, "end");
}

TEST_F(Forwarding, NamesOutsideTheListAndMessagesBeforeTheLoginReachNoClient)
{
    // This name is forwarded, but no client is connected yet. It must not be kept for the client
    // that logs in next.
    TCVLocalMessage::SendMessage("MLEVENT_EVENTUPDATE", "before any client");
    auto client = Notifications();
    // Near misses: another prefix, an unknown name, a listed name with one letter more, and the
    // empty name. Names are thus compared whole, not by their beginning.
    for (const char *name : {"IMLEVENT_ALARMUPDATE", "MLEVENT_NOT_FORWARDED", "MLEVENT_EVENTUPDATEX", ""})
        TCVLocalMessage::SendMessage(name, "inside");
    TCVLocalMessage::SendMessage("mlevent_eventupdate", "any case");
    TCVLocalMessage::SendMessage(Marker, "end");
    // The lower-case message is the sixth one sent. That it is read first proves the five before
    // it were dropped, and its name arrives as it was sent, not as the list spells it.
    const TCvNotification first = Next(*client);
    EXPECT_EQ(first.Name, "mlevent_eventupdate");
    EXPECT_EQ(first.Data, "any case");
    EXPECT_EQ(Next(*client).Name, Marker);
}

TEST_F(Forwarding, EachNotificationConnectionGetsItsCopyAndCallConnectionsNone)
{
    auto calls = Calls();
    auto first = Notifications();
    auto otherCalls = Calls();
    auto second = Notifications();
    // All four connections must be in the server's list before the message is sent, as a later one
    // would get no copy.
    ASSERT_TRUE(FServer.WaitForConnectionCount(4, Limit));
    TLogCapture::Clear();
    TCVLocalMessage::SendMessage("MLEVENT_ALARM_NEW", "17");
    for (TCvClientConnection *client : {first.get(), second.get()}) {
        const TCvNotification notification = Next(*client);
        EXPECT_EQ(notification.Name, "MLEVENT_ALARM_NEW");
        EXPECT_EQ(notification.Data, "17");
    }
    // Checked after both copies have arrived, when the server has already dealt with the message.
    EXPECT_TRUE(Silent(*calls));
    EXPECT_TRUE(Silent(*otherCalls));
    // One debug line per notification connection, by its place in the list.
    const auto lines = TLogCapture::Containing("Queueing message MLEVENT_ALARM_NEW to connection ");
    // The logins above give the places 0 to 3: calls, first, otherCalls, second. The notification
    // connections are therefore 1 and 3.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Message, "Queueing message MLEVENT_ALARM_NEW to connection 1");
    EXPECT_EQ(lines[1].Message, "Queueing message MLEVENT_ALARM_NEW to connection 3");
    EXPECT_EQ(lines[0].Level, kltDebug);
}

TEST_F(Forwarding, AClientThatStopsReadingLosesItsConnectionWhenItsQueueIsFull)
{
    // The capacity is fixed when a server is constructed, so the fixture's server is stopped and a
    // second one is made over the same services and cache.
    FServer.SetActive(false);
    TCallServerOptions options = LoopbackOptions();
    options.NotificationQueueCapacity = 2;
    TCvVeltoBORemoteProcManager server(FServices, options, FCache);
    server.SetActive(true);
    auto stalled = LogIn(server, "operator", FUser.Password, true);
    auto reading = LogIn(server, "operator", FUser.Password, true);
    std::mutex lock;
    std::condition_variable arrived;
    int received = 0;
    bool markerSeen = false;
    // The thread ends when ReadNotifications throws a network error, which the Abort at the end of
    // the test brings about. The counters it shares with the test are touched under the lock.
    std::thread reader([&] {
        try {
            reading->ReadNotifications([&](const TCvNotification &notification) {
                std::lock_guard guard(lock);
                ++received;
                markerSeen = notification.Name == Marker;
                arrived.notify_all();
            });
        } catch (const ECvNetworkError &) {
        }
    });
    // Large messages, each once the reading client has the one before, fill
    // the socket buffers of the client that does not read; then its queue.
    const std::string data(CvMaxNotificationText, 'd');
    int published = 0;
    // How many messages the socket buffers take differs by system, so the loop runs until the log
    // reports the full queue; 400 bounds it if that never happens.
    while (TLogCapture::Containing("is full (2 messages): connection ended").empty() && published < 400) {
        TCVLocalMessage::SendMessage("MLEVENT_COMMSTATUPDATE", data);
        ++published;
        std::unique_lock guard(lock);
        // Waiting for each message keeps the reading client's own queue from filling up, so that
        // only the stalled one can overflow.
        if (!arrived.wait_for(guard, Limit, [&] { return received == published; })) {
            ADD_FAILURE() << "the reading client stalled";
            break;
        }
    }
    // From here on the checks must not return early: destroying the thread object before it is
    // joined would terminate the process.
    EXPECT_EQ(TLogCapture::Containing("is full (2 messages): connection ended").size(), 1u);
    EXPECT_TRUE(server.WaitForConnectionCount(1, Limit));
    TCVLocalMessage::SendMessage(Marker, "end");
    {
        std::unique_lock guard(lock);
        EXPECT_TRUE(arrived.wait_for(guard, Limit, [&] { return markerSeen; }));
        // The reading client lost nothing while the other was cut off: after 30 large messages,
        // for instance, it has 31 with the marker.
        EXPECT_EQ(received, published + 1);
    }
    // Abort has to come before join, since the thread is otherwise still waiting for the next
    // notification.
    reading->Abort();
    reader.join();
}

} // namespace
