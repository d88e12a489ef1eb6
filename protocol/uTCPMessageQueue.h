#pragma once

#include "KroShare/uSimpleMessageQueue.h"
#include "protocol/uCvTransport.h"
#include "protocol/uProtocolNamespace.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace protocol {

// A notification frame: "*" with no length, then the name and the data as
// framed texts. The server writes them on a notification connection only.
void WriteNotification(TCvTransport &connection, std::string_view name, std::string_view data);

struct TCvNotification {
    std::string Name;
    std::string Data;
};

// Reads one frame: the name under CvMaxLoginText, the data under
// CvMaxNotificationText. Any first byte but "*" raises ECvProtocolError.
TCvNotification ReadNotification(TCvTransport &connection);

// The notification queue of one notification connection: any thread adds
// with Send; the connection's own thread waits for messages and writes them
// out. Bounded: a client that stops reading must not make the server hold
// messages without end, so the Send that finds the queue full ends the
// connection (the client reconnects) and logs it.
class TTCPMessageQueue {
public:
    static constexpr std::size_t DefaultCapacity = 10000;

    // The connection must outlive the queue.
    explicit TTCPMessageQueue(TCvTransport &connection, std::size_t capacity = DefaultCapacity)
        : FConnection(connection), FCapacity(capacity)
    {
    }

    // Any thread. Appends the message; false when it was dropped because the
    // queue is full, or overflowed before.
    bool Send(std::string name, std::string data);
    // The connection's thread: writes every queued message, oldest first,
    // and also those added meanwhile; drops one with an empty name. A write
    // failure drops the rest unsent, is logged and raised; after an overflow
    // it raises ECvConnectionClosed.
    void ProcessMessagesOnConnection();
    // The connection's thread: returns when a message waits, the queue
    // overflowed, Wake was called or the time passed.
    void WaitForMessages(std::chrono::milliseconds limit);
    // Any thread: ends a wait at once (the connection is being ended).
    void Wake();

    std::size_t Count() const { return FCount; }

private:
    bool Signalled() const { return FCount > 0 || FOverflowed || FWoken; }

    // Constant after construction.
    TCvTransport &FConnection;
    const std::size_t FCapacity;

    TSimpleMessageQueue FMessages;
    // Counted before a message is added and after it is taken, so it never
    // falls below the queue's length.
    std::atomic<std::size_t> FCount{0};
    std::atomic<bool> FOverflowed{false};
    std::atomic<bool> FWoken{false};
    std::mutex FWaitLock;
    std::condition_variable FArrived;
};

} // namespace protocol
