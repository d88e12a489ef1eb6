#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <string>

class TCvCSVLog;
class TEmailConfiguration;

namespace emaildispatcher {

struct TReportEmailsOptions {
    // Emails/Outbox/Reports below the base folder.
    std::string OutboxFolder;
    // EmailIds.txt, shared by every queue writer.
    std::string CounterFile;
    // Keys the e-mail object files' cipher.
    std::string ObjectKey = std::string(DefaultEmailObjectKey);
    std::chrono::milliseconds Pass{1000};
};

// The report producer: once more whole seconds than [Reports] interval have
// passed since its last run (the first counted from its creation), and
// whenever Report.Trigger appears in the program folder, mails the .pdf,
// then the .csv files of the reports drop folder in groups of
// files_per_email to every [Reports] address. A file goes only once every
// e-mail made from it is queued.
//
// The owner creates, stops and destroys it; the thread is its only user.
class TThreadReportEmails {
public:
    // Starts the thread. The configuration and the log must outlive the object.
    TThreadReportEmails(TReportEmailsOptions options, const TEmailConfiguration &configuration, TCvCSVLog &log);
    ~TThreadReportEmails();
    TThreadReportEmails(const TThreadReportEmails &) = delete;
    TThreadReportEmails &operator=(const TThreadReportEmails &) = delete;

    void Terminate();
    // Terminates and waits for the loop to end.
    void Stop();

private:
    void Execute(TKroThread &thread);
    void Run();

    // Constant after construction.
    const TReportEmailsOptions FOptions;
    const TEmailConfiguration &FConfiguration;
    TCvCSVLog &FLog;
    const std::string FTrigger;

    // The thread's alone.
    TEmailOutbox FOutbox;
    TDateTime FLastRun;
    // Last, so the thread ends before the members it uses go.
    TKroThread FThread;
};

} // namespace emaildispatcher
