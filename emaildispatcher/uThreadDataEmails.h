#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "emaildispatcher/uFileEmails.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <string>

class TCvCSVLog;
class TEmailConfiguration;

namespace emaildispatcher {

struct TDataEmailsOptions {
    // Emails/Outbox/Export below the base folder.
    std::string OutboxFolder;
    // EmailIds.txt, shared by every queue writer.
    std::string CounterFile;
    // Keys the e-mail object files' cipher.
    std::string ObjectKey = std::string(DefaultEmailObjectKey);
    std::chrono::milliseconds Pass{1000};
};

// The data producer: once a day at the [export] schedule, and whenever
// DataEmail.Trigger appears in the program folder, mails the .zip files of
// the exports drop folder in groups of files_per_email to every [export]
// address. A file goes only once every e-mail made from it is queued.
//
// The owner creates, stops and destroys it; the thread is its only user.
class TThreadDataEmails {
public:
    // Starts the thread. The configuration and the log must outlive the object.
    TThreadDataEmails(TDataEmailsOptions options, const TEmailConfiguration &configuration, TCvCSVLog &log);
    ~TThreadDataEmails();
    TThreadDataEmails(const TThreadDataEmails &) = delete;
    TThreadDataEmails &operator=(const TThreadDataEmails &) = delete;

    void Terminate();
    // Terminates and waits for the loop to end.
    void Stop();

private:
    void Execute(TKroThread &thread);
    void Run();

    // Constant after construction.
    const TDataEmailsOptions FOptions;
    const TEmailConfiguration &FConfiguration;
    TCvCSVLog &FLog;
    const std::string FTrigger;

    // The thread's alone.
    TEmailOutbox FOutbox;
    TDailyRule FDaily;
    // Last, so the thread ends before the members it uses go.
    TKroThread FThread;
};

} // namespace emaildispatcher
