/*
 * Runs the thread that receives the server's notifications and hands them to the window thread.
 * Execute loops over connect, read and disconnect; Received queues each notification in the shared
 * list, and ProcessLocalMessages empties that list and publishes the messages. FLock covers only
 * the swap, check and abort of the connection, never a login or a read, so EndThread can always
 * get in to stop a waiting read. The list's own lock is likewise released before messages are
 * published.
 */
#include "client/foundation/uCvMessageReceiver.h"

#include "KroShare/uCVLocalMessage.h"
#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroStrings.h"
#include "client/foundation/uCvRemoteProcClient.h"
#include "platform/uAtomicFile.h"
#include "platform/uProgramFolder.h"

#include <algorithm>
#include <exception>
#include <utility>

using namespace kroshare;

namespace {

// Keeps a notification's CR LF breaks from splitting its log line: "a\r\nb" becomes "a<br>b". A
// lone CR or LF stays as it is.
std::string ReplaceLineBreaks(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            result += "<br>";
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

TCvRemoteProcOptions AsNotification(TCvRemoteProcOptions options)
{
    options.Notification = true;
    // Nobody answers a prompt here: a silence ends the read.
    options.ReadTimeoutHook = {};
    return options;
}

} // namespace

TCvMessageReceiver::TCvMessageReceiver(TThreadSafeList &list, TCvRemoteProcOptions options, bool debugLog,
                                       TCvReconnectPause pause)
    : FList(list), FOptions(AsNotification(std::move(options))), FDebugLog(debugLog), FPause(pause),
      FThread("TCvMessageReceiver", [this](TKroThread &thread) { Execute(thread); })
{
    ConnectServer();
    FThread.Start();
}

TCvMessageReceiver::~TCvMessageReceiver()
{
    FCloseDown = true;
    // The thread must be joined before the list is emptied, or it could append a message after the
    // clean-up.
    EndThread();
    const auto locked = FList.Lock();
    for (TObject *object : *locked)
        delete object;
    locked->clear();
}

void TCvMessageReceiver::EndThread()
{
    {
        // The stop request and the abort share one lock with the check in ConnectServer. Either
        // the connection is already stored and is aborted here, or ConnectServer sees the request
        // and closes the new one itself.
        const std::lock_guard guard(FLock);
        FThread.RequestStop();
        if (FConnection)
            FConnection->SetConnected(false);
    }
    // Waits without the lock, because the thread takes FLock in its own Disconnect before it ends.
    FThread.Stop();
}

void TCvMessageReceiver::ConnectServer()
{
    Disconnect();
    // The login runs before the lock is taken, so a slow server does not hold up EndThread.
    auto connection = TCvRemoteProcClientIndy::Create(FOptions);
    const std::lock_guard guard(FLock);
    // An EndThread that came during the login must still end the read.
    if (FThread.StopRequested())
        connection->SetConnected(false);
    FConnection = std::move(connection);
}

void TCvMessageReceiver::CheckConnection()
{
    bool connected;
    {
        const std::lock_guard guard(FLock);
        connected = FConnection && FConnection->GetConnected();
    }
    // Called outside the block above, since ConnectServer locks FLock again and the mutex is not
    // recursive.
    if (!connected)
        ConnectServer();
}

void TCvMessageReceiver::Disconnect()
{
    // Declared before the guard and so destroyed after it: if this is the last reference, the
    // connection is freed with the lock released.
    std::shared_ptr<TCvRemoteProcClientIndy> dropped;
    const std::lock_guard guard(FLock);
    dropped.swap(FConnection);
    if (dropped)
        dropped->SetConnected(false);
}

void TCvMessageReceiver::Received(const TCvNotification &notification)
{
    Log("Received message from server " + notification.Name, ltDebug);
    {
        const auto locked = FList.Lock();
        // The list holds a bare pointer; the message is freed by ProcessLocalMessages or, if never
        // drained, by the receiver's destructor.
        locked->push_back(new TMessageObj(notification.Name, notification.Data));
    }
    if (FDebugLog && FLog.size() < MessageReceivedLogLimit)
        FLog.push_back(FormatDateTime("dd-mm-yy hh:nn:ss.zzz", Now()) + " " + notification.Name + "-" +
                       ReplaceLineBreaks(notification.Data));
}

void TCvMessageReceiver::Execute(TKroThread &thread)
{
    std::chrono::milliseconds pause = FPause.First;
    while (!thread.StopRequested() && !FCloseDown) {
        try {
            CheckConnection();
        } catch (const std::exception &e) {
            // A server that refuses connections must not make this a busy
            // loop that reports a lost connection at every attempt.
            Log("TCvMessageReceiver exception " + std::string(e.what()), ltDebug);
            thread.Sleep(pause);
            // With the default pauses, failures in a row wait 1, 2, 3, 4, 5 and then 5 seconds
            // each time.
            pause = std::min(pause + FPause.Step, FPause.Most);
            continue;
        }
        pause = FPause.First;
        std::shared_ptr<TCvRemoteProcClientIndy> connection;
        {
            const std::lock_guard guard(FLock);
            // This copy keeps the connection alive during the read, which runs without the lock.
            connection = FConnection;
        }
        try {
            connection->ReadNotifications([this](const TCvNotification &notification) { Received(notification); });
        } catch (const ECvReadTimeout &) {
            // A silent server: log in again without a word to the operator.
        } catch (const std::exception &e) {
            // An error after a stop request is the expected result of the abort and is not logged.
            if (!thread.StopRequested())
                Log("TCvMessageReceiver exception " + std::string(e.what()), ltDebug);
        }
        // Drops the connection however the read ended, so the next round starts with a new login.
        Disconnect();
    }
    if (FDebugLog)
        SaveLog();
    FLog.clear();
    Disconnect();
}

void TCvMessageReceiver::SaveLog() const
{
    const std::string fileName = platform::ProgramFolder() + "/" + std::string(MessageReceivedLogName);
    std::string content;
    for (const std::string &line : FLog)
        content += line + "\r\n";
    try {
        platform::WriteFileAtomic(fileName, content);
    } catch (const std::exception &e) {
        // Caught here because SaveLog runs at the end of the thread, where no caller could handle
        // it.
        Log("Unable to save " + fileName + ": " + e.what(), ltError);
    }
}

void ProcessLocalMessages(TThreadSafeList &list)
{
    if (MainCallWaitsOnPrompt())
        return;
    std::vector<std::unique_ptr<TMessageObj>> taken;
    {
        const auto locked = list.Lock();
        // The cast requires that the list hold nothing but TMessageObj. Ownership passes to
        // `taken`, so clearing the list frees nothing.
        for (TObject *object : *locked)
            taken.emplace_back(static_cast<TMessageObj *>(object));
        locked->clear();
    }
    for (const auto &message : taken) {
        Log("Processing local message from server " + message->Message, ltDebug);
        TCVLocalMessage::SendMessage(message->Message, message->Data);
    }
}
