#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <string>

class TCvCSVLog;
class TEmailConfiguration;

namespace emaildispatcher {

struct TTestEmailsOptions {
    // Emails/Outbox/Test below the base folder.
    std::string OutboxFolder;
    // EmailIds.txt, shared by every queue writer.
    std::string CounterFile;
    // Keys the e-mail object files' cipher.
    std::string ObjectKey = std::string(DefaultEmailObjectKey);
    std::chrono::milliseconds Pass{5000};
};

// The test producer: turns each request Test<n>.ini of the test folder into a
// test e-mail with the request's own SMTP settings, deletes the request, and
// removes the results of the test-result folder once they are older than 30
// whole minutes. A request that cannot be used gets the result "FAIL" with
// the reason at once, so whoever waits for it is told.
//
// The owner creates, stops and destroys it; the thread is its only user.
class TThreadTestEmails {
public:
    // Makes the test and result folders owner-only and starts the thread.
    // The configuration and the log must outlive the object.
    TThreadTestEmails(TTestEmailsOptions options, const TEmailConfiguration &configuration, TCvCSVLog &log);
    // Stops the thread.
    ~TThreadTestEmails();
    TThreadTestEmails(const TThreadTestEmails &) = delete;
    TThreadTestEmails &operator=(const TThreadTestEmails &) = delete;

    void Terminate();
    // Terminates and waits for the loop to end.
    void Stop();

private:
    void Execute(TKroThread &thread);
    void AddTests();
    void AddTest(const std::string &fileName);
    void WriteFailure(int testId, const std::string &reason);
    void CleanTestResults();

    // Constant after construction.
    const TTestEmailsOptions FOptions;
    const TEmailConfiguration &FConfiguration;
    TCvCSVLog &FLog;

    // The thread's alone.
    TEmailOutbox FOutbox;
    // Last, so the thread ends before the members it uses go.
    TKroThread FThread;
};

} // namespace emaildispatcher
