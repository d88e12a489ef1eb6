#pragma once

#include "KroShare/uKroObject.h"
#include "KroShare/uKroSystem.h"
#include "KroShare/uKroThread.h"
#include "KroShare/uThreadSafeContainers.h"
#include "protocol/uCvRemoteProcClientIndy.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

using namespace kroshare;
using namespace protocol;

// One notification pushed by the server: its name (such as
// "MLEVENT_SERVERSHUTDOWN") and its data, possibly empty.
class TMessageObj : public TObject {
public:
    TMessageObj(std::string message, std::string data) : Message(std::move(message)), Data(std::move(data)) {}

    std::string Message;
    std::string Data;
};

// The file the receiver keeps with "-debug", in the program folder.
inline constexpr std::string_view MessageReceivedLogName = "MessageReceivedLog.txt";
// The most lines that file holds; later notifications are still queued.
inline constexpr std::size_t MessageReceivedLogLimit = 3000;

// The receiver's pauses after a failed connect: the first, then one second
// more per failure up to the last, until a login succeeds.
struct TCvReconnectPause {
    std::chrono::milliseconds First{1000};
    std::chrono::milliseconds Step{1000};
    std::chrono::milliseconds Most{5000};
};

// The thread that owns the notification connection: it logs in as a
// notification connection, reads every notification the server pushes and
// appends a TMessageObj to the shared list, which ProcessLocalMessages
// drains on the window thread. A silent or broken connection is dropped and
// logged in again; a failed connect is retried after a pause.
//
// Threads: the owner creates, ends and destroys it, one call at a time; the
// connection is used by the receiver thread alone, apart from EndThread
// aborting it. The list is shared under its own lock.
class TCvMessageReceiver {
public:
    // Connects and logs in on the calling thread (options.Notification is
    // forced on), then starts the thread; a failed connect raises and no
    // thread is started. `debugLog` keeps the received-notification log,
    // saved to MessageReceivedLogName in the program folder at the end. The
    // list must outlive the receiver.
    TCvMessageReceiver(TThreadSafeList &list, TCvRemoteProcOptions options,
                       bool debugLog = CommandLineParameterSet("-debug"), TCvReconnectPause pause = {});
    // Ends the thread and frees every notification still in the list.
    ~TCvMessageReceiver();
    TCvMessageReceiver(const TCvMessageReceiver &) = delete;
    TCvMessageReceiver &operator=(const TCvMessageReceiver &) = delete;

    // Tells the thread to stop, aborts the connection so that a waiting read
    // (or a pause) ends at once, and waits for the thread; a connect in
    // progress ends by its connect time-out.
    void EndThread();

private:
    void Execute(TKroThread &thread);
    // A new connection with a full login in place of the current one.
    void ConnectServer();
    void CheckConnection();
    void Disconnect();
    void Received(const TCvNotification &notification);
    void SaveLog() const;

    // Constant after construction.
    TThreadSafeList &FList;
    const TCvRemoteProcOptions FOptions;
    const bool FDebugLog;
    const TCvReconnectPause FPause;

    std::atomic<bool> FCloseDown{false};
    // Guards FConnection: the receiver thread replaces it, EndThread aborts it.
    std::mutex FLock;
    std::shared_ptr<TCvRemoteProcClientIndy> FConnection;
    // The receiver thread's alone.
    std::vector<std::string> FLog;

    // Last, so that it is joined before the fields above go.
    TKroThread FThread;
};

// The window thread's drain: takes every waiting notification out of the
// list under its lock and, after releasing it, publishes each on the local
// message bus in arrival order (TCVLocalMessage::SendMessage). Skips its
// turn while a main-connection call waits on the time-out prompt, since a
// listener may call on that connection.
void ProcessLocalMessages(TThreadSafeList &list);
