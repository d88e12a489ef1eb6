/*
 * Frames notifications on a connection and queues them between sending threads and the one thread
 * that writes. Send reserves a place in an atomic count before adding the message, then signals;
 * the connection's thread waits on that count and drains the queue. Overflow is final: it closes
 * the connection, and later sends and drains are refused.
 */
#include "protocol/uTCPMessageQueue.h"

#include "KroShare/uKroLog.h"
#include "protocol/uCvFraming.h"
#include "protocol/uCvProtocolErrors.h"

namespace protocol {

void WriteNotification(TCvTransport &connection, std::string_view name, std::string_view data)
{
    PutString(connection, "*");
    PutDataP(connection, name);
    PutDataP(connection, data);
}

TCvNotification ReadNotification(TCvTransport &connection)
{
    char marker;
    connection.Read(&marker, 1);
    if (marker != '*')
        throw ECvProtocolError("Notification frame expected");
    TCvNotification notification;
    notification.Name = GetDataP(connection, CvMaxLoginText);
    notification.Data = GetDataP(connection, CvMaxNotificationText);
    return notification;
}

bool TTCPMessageQueue::Send(std::string name, std::string data)
{
    if (FOverflowed)
        return false;
    bool added = false;
    // Reserving first keeps concurrent senders within the capacity. With a capacity of 3, the
    // third sender gets 2 back and adds its message; a fourth gets 3, returns its place and drops
    // the message.
    if (FCount.fetch_add(1) >= FCapacity) {
        FCount.fetch_sub(1);
        // The exchange lets just one of several overflowing senders log and close.
        if (!FOverflowed.exchange(true)) {
            KroLog("Notification queue of " + FConnection.PeerAddress() + " is full (" + std::to_string(FCapacity) +
                       " messages): connection ended",
                   kltError);
            FConnection.Close();
        }
    } else {
        FMessages.Add(std::move(name), std::move(data));
        added = true;
    }
    {
        // Under the lock, so that a waiter between its check and its wait
        // cannot miss the signal.
        std::lock_guard guard(FWaitLock);
    }
    // Signalled after an overflow too, so that the waiting thread wakes and learns of it when it
    // next drains.
    FArrived.notify_all();
    return added;
}

void TTCPMessageQueue::ProcessMessagesOnConnection()
{
    try {
        if (FOverflowed)
            throw ECvConnectionClosed("Notification queue overflowed");
        while (const std::shared_ptr<ISimpleMessage> message = FMessages.PopNext()) {
            FCount.fetch_sub(1);
            if (!message->MessageName().empty())
                WriteNotification(FConnection, message->MessageName(), message->Data());
        }
    } catch (const std::exception &e) {
        // Each message removed gives its place back, so the count does not go on reporting
        // messages that are gone.
        while (FMessages.PopNext())
            FCount.fetch_sub(1);
        KroLog(std::string("TTCPMessageQueue.ProcessMessagesOnConnection: ") + e.what(), kltException);
        throw;
    }
}

void TTCPMessageQueue::WaitForMessages(std::chrono::milliseconds limit)
{
    std::unique_lock guard(FWaitLock);
    // FWoken is not reset here, so after one Wake all later waits return at once as well.
    FArrived.wait_for(guard, limit, [this] { return Signalled(); });
}

void TTCPMessageQueue::Wake()
{
    FWoken = true;
    {
        std::lock_guard guard(FWaitLock);
    }
    FArrived.notify_all();
}

} // namespace protocol
