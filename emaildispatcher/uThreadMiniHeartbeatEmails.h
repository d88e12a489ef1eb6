#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <string>

class TCvCSVLog;
class TEmailConfiguration;

namespace emaildispatcher {

struct TMiniHeartbeatEmailsOptions {
    // Emails/Outbox/MiniHeartbeat below the base folder.
    std::string OutboxFolder;
    // EmailIds.txt, shared by every queue writer.
    std::string CounterFile;
    // Keys the e-mail object files' cipher.
    std::string ObjectKey = std::string(DefaultEmailObjectKey);
    // Where MiniHeartbeat.Trigger lies.
    std::string ProgramFolder;
    std::chrono::milliseconds Pass{1000};
};

// The mini heartbeat: a "Reset" e-mail when it starts, then a short "Tick"
// e-mail once a day after [Heartbeat] schedule, from the day after the
// start, and at once for MiniHeartbeat.Trigger, to each [Heartbeat] email
// address.
//
// The owner creates, stops and destroys it; the thread is its only user.
class TThreadMiniHeartbeatEmails {
public:
    // Starts the thread. The configuration and the log must outlive the object.
    TThreadMiniHeartbeatEmails(TMiniHeartbeatEmailsOptions options, const TEmailConfiguration &configuration,
                               TCvCSVLog &log);
    // Stops the thread.
    ~TThreadMiniHeartbeatEmails();
    TThreadMiniHeartbeatEmails(const TThreadMiniHeartbeatEmails &) = delete;
    TThreadMiniHeartbeatEmails &operator=(const TThreadMiniHeartbeatEmails &) = delete;

    // Terminates and waits for the loop to end.
    void Stop();

private:
    void Execute(TKroThread &thread);
    void QueueEmails(const std::string &kind, const std::vector<std::string> &lines);
    void SendResetEmail();
    void ProcessMiniHeartbeatEmails();

    // Constant after construction.
    const TMiniHeartbeatEmailsOptions FOptions;
    const TEmailConfiguration &FConfiguration;
    TCvCSVLog &FLog;
    const std::string FTriggerFile;
    const TDateTime FStarted;

    // The thread's alone.
    TEmailOutbox FOutbox;
    // The end of the day of the last tick.
    TDateTime FLastTick;
    // Last, so the thread ends before the members it uses go.
    TKroThread FThread;
};

} // namespace emaildispatcher
