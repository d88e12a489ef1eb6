/*
 * Tests a queue that other threads may fill and a connection's thread empties onto its transport,
 * together with the reader at the far end. Send puts a message in, WaitForMessages sleeps until it
 * is woken or its time is up, and ProcessMessagesOnConnection writes the waiting messages as
 * frames, dropping the rest when the connection fails. A frame is a star, then the name and the
 * data, each after its eight-digit length.
 */
#include "protocol/uCvFraming.h"
#include "protocol/uCvMemoryTransport.h"
#include "protocol/uCvProtocolErrors.h"
#include "protocol/uTCPMessageQueue.h"
#include "testing/uLogCapture.h"

#include <gtest/gtest.h>
#include <thread>

using namespace protocol;

using namespace std::chrono_literals;

namespace {

class NotificationQueueTest : public testing::Test {
protected:
    std::pair<std::unique_ptr<TCvMemoryTransport>, std::unique_ptr<TCvMemoryTransport>> FPair =
        TCvMemoryTransport::CreatePair();
    // FPair has to stay declared first: members are initialised in order of declaration, and these
    // references are bound to what it owns.
    TCvMemoryTransport &FServer = *FPair.first;
    TCvMemoryTransport &FClient = *FPair.second;
};

TEST_F(NotificationQueueTest, MessagesGoOutOldestFirstAsFramesAndAnEmptyNameNever)
{
    TTCPMessageQueue queue(FServer);
    EXPECT_TRUE(queue.Send("MLEVENT_USERUPDATE", "17"));
    // An empty name is accepted and counted, and is left out when the queue is written.
    EXPECT_TRUE(queue.Send("", "dropped"));
    EXPECT_TRUE(queue.Send("MLEVENT_SERVERSHUTDOWN", ""));
    EXPECT_EQ(queue.Count(), 3u);
    queue.ProcessMessagesOnConnection();
    EXPECT_EQ(queue.Count(), 0u);

    // The lengths are hexadecimal: 12 is the 18 characters of the first name, 16 the 22 of the
    // second. Empty data still has its length.
    EXPECT_EQ(FServer.Writes(), (std::vector<std::string>{"*", "00000012", "MLEVENT_USERUPDATE", "00000002", "17", "*",
                                                          "00000016", "MLEVENT_SERVERSHUTDOWN", "00000000"}));
    const TCvNotification first = ReadNotification(FClient);
    EXPECT_EQ(first.Name, "MLEVENT_USERUPDATE");
    EXPECT_EQ(first.Data, "17");
    const TCvNotification second = ReadNotification(FClient);
    EXPECT_EQ(second.Name, "MLEVENT_SERVERSHUTDOWN");
    EXPECT_EQ(second.Data, "");
    EXPECT_EQ(FClient.Pending(), 0u);
}

TEST_F(NotificationQueueTest, FullQueueEndsItsConnectionWithALogLine)
{
    TLogCapture log;
    TTCPMessageQueue queue(FServer, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(queue.Send("MLEVENT_EVENTUPDATE", std::to_string(i)));
    EXPECT_NO_THROW(FClient.Write("still open"));
    EXPECT_TRUE(log.Containing("is full").empty());

    EXPECT_FALSE(queue.Send("MLEVENT_EVENTUPDATE", "3"));
    EXPECT_FALSE(queue.Send("MLEVENT_EVENTUPDATE", "4"));
    // The refused messages are not stored, and the second refusal adds no log line to the one
    // checked below.
    EXPECT_EQ(queue.Count(), 3u);
    EXPECT_THROW(FClient.Write("x"), ECvConnectionClosed);
    const auto lines = log.Containing("Notification queue of memory is full (3 messages): connection ended");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Level, kltError);

    // The connection's thread finds it ended and drops what is left.
    EXPECT_THROW(queue.ProcessMessagesOnConnection(), ECvConnectionClosed);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_TRUE(FServer.Writes().empty());
}

TEST_F(NotificationQueueTest, WriteFailureDropsTheRestAndIsLoggedAndRaised)
{
    TLogCapture log;
    TTCPMessageQueue queue(FServer);
    queue.Send("MLEVENT_ALARM_NEW", "1");
    queue.Send("MLEVENT_ALARM_NEW", "2");
    FClient.Close();
    EXPECT_THROW(queue.ProcessMessagesOnConnection(), ECvConnectionClosed);
    EXPECT_EQ(queue.Count(), 0u);
    const auto lines = log.Containing("TTCPMessageQueue.ProcessMessagesOnConnection: Connection closed gracefully.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Level, kltException);
}

TEST_F(NotificationQueueTest, SendFromAnotherThreadWakesTheWaitingConnection)
{
    TTCPMessageQueue queue(FServer);
    const auto start = std::chrono::steady_clock::now();
    std::thread publisher([&] { queue.Send("MLEVENT_TESTLOCALMESSAGE", "x"); });
    // The publisher may send before or during the wait, so the count decides and not the return. A
    // wake that got lost would cost the full 60 seconds and fail the 30-second check.
    while (queue.Count() == 0)
        queue.WaitForMessages(60s);
    publisher.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);

    std::thread stopper([&] { queue.Wake(); });
    queue.ProcessMessagesOnConnection();
    // Wake can come before this wait has begun; it must end the wait all the same.
    queue.WaitForMessages(60s);
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_EQ(ReadNotification(FClient).Name, "MLEVENT_TESTLOCALMESSAGE");
}

TEST_F(NotificationQueueTest, ReaderTakesOnlyFramesWithinTheirCaps)
{
    WriteNotification(FServer, "MLEVENT_EVENTUPDATE", std::string(CvMaxNotificationText, 'd'));
    EXPECT_EQ(ReadNotification(FClient).Data.size(), CvMaxNotificationText);

    // The first case would be a valid frame but for its plus sign. The last sends a length and no
    // data after it, so the refusal has to rest on the length.
    const struct {
        const char *name;
        std::string wire;
    } cases[] = {
        {"no star", "+00000001A00000000"},
        {"name beyond its cap", "*" + CvHex8(CvMaxLoginText + 1) + std::string(CvMaxLoginText + 1, 'N') + "00000000"},
        {"data beyond its cap", "*00000001A" + CvHex8(CvMaxNotificationText + 1)},
    };
    for (const auto &c : cases) {
        auto [server, client] = TCvMemoryTransport::CreatePair();
        server->Write(c.wire);
        EXPECT_THROW(ReadNotification(*client), ECvProtocolError) << c.name;
    }
}

} // namespace
