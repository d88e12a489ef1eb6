#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TCvCSVLog;

namespace emaildispatcher {

// What the sending thread takes from the settings.
struct TEmailOutboxOptions {
    // The configured SMTP server and account.
    std::string Host = "localhost";
    // Converted at each send; a text that is no number fails every send.
    std::string Port = "25";
    std::string UserName;
    std::string Password;
    bool SSL = false;
    bool TLS = false;
    bool Validate = true;
    // Transcribes every SMTP session into the e-mail's folder.
    bool Debug = false;
    // Writes the detailed log lines.
    bool Detailed = false;
    // CvEmailDispatcher.log's folder; state copies go to <LogFolder>/Emails/Logs.
    std::string LogFolder;
    std::string TrashFolder;
    // Failure reports EmailEvent<n>.txt for the monitoring server.
    std::string ErrorFolder;
    // Test<TestId>/Email.ini for the administration utility.
    std::string TestResultFolder;
    // Where Retry.Trigger is looked for.
    std::string ProgramFolder;
    // Keys the e-mail object files' cipher.
    std::string ObjectKey = std::string(DefaultEmailObjectKey);
    std::chrono::milliseconds PassInterval{3000};
    std::chrono::milliseconds PauseBeforeSend{500};
    std::chrono::seconds ConnectTimeout{30};
    std::chrono::seconds SendTimeout{300};
};

// One pass after another over the registered outbox folders: ends the sent,
// expired and exhausted e-mails (failure reports, trash), sends the due
// ones in priority order, records each attempt, copies test results, and
// every two hours cleans the state copies older than 168 hours. Time rules
// read the installed clock.
//
// RegisterOutbox may be called from any thread, also during a pass; Pass
// belongs to one thread (the sending thread, or a test).
class TEmailOutboxProcessor {
public:
    // Answers false when the caller should stop; given a zero time it only
    // tells whether to stop.
    using TPause = std::function<bool(std::chrono::milliseconds)>;

    // The log must outlive the processor. Creates the state-copy folder
    // when missing (failures ignored).
    TEmailOutboxProcessor(TEmailOutboxOptions options, TCvCSVLog &log);
    ~TEmailOutboxProcessor();
    TEmailOutboxProcessor(const TEmailOutboxProcessor &) = delete;
    TEmailOutboxProcessor &operator=(const TEmailOutboxProcessor &) = delete;

    void RegisterOutbox(std::string folder);
    // Cleans the state copies when due, then processes the e-mails; stops
    // between two sends when pause says so. Never raises.
    void Pass(const TPause &pause);

    const std::string &StateCopyFolder() const { return FStateCopyFolder; }

private:
    struct TCached;
    struct TDue;

    std::vector<std::string> Outboxes();
    TEmailObject &Cached(std::map<std::string, TCached> &cache, const std::string &fileName);
    std::vector<TDue> BuildEmailList(bool retryTrigger);
    void Decide(const std::string &folder, bool retryTrigger, std::vector<TDue> &list);
    void ProcessEmails(const TPause &pause);
    // Answers whether the e-mail's mail server was out.
    bool SendEmail(TDue &due, const TPause &pause);
    // The host and port an e-mail is sent to.
    std::string ServerOf(const TEmailObject &email) const;
    // Raises when the e-mail was not sent; outage tells whether the server
    // was out rather than refusing it.
    void DispatchEmail(const std::string &folder, TEmailObject &email, const TPause &pause, bool &outage);
    // Trashes or deletes the folder, writing the failure report of an
    // unsent e-mail that raises an alarm.
    void DeleteEmail(const std::string &folder, TEmailObject &email, const std::string &reason, bool trash);
    void TrashEmail(const std::string &folder, TEmailObject &email, const std::string &reason);
    void RaiseVeltoAlarm(TEmailObject &email);
    void UpdateTestResults(const std::string &folder, TEmailObject &email);
    void SaveState(const std::string &folder, TEmailObject &email);
    void CleanLogs();
    void Detail(const std::string &text);

    // Constant after construction.
    const TEmailOutboxOptions FOptions;
    TCvCSVLog &FLog;
    const std::string FStateCopyFolder;

    std::mutex FOutboxesLock;
    // Guarded by FOutboxesLock; in registration order.
    std::vector<std::string> FOutboxes;

    // The pass's thread alone: e-mail objects by the path of their file,
    // each with the file's last-write time at its last load.
    std::map<std::string, TCached> FEmailCache;
    std::map<std::string, TCached> FStateCopyCache;
    std::chrono::system_clock::time_point FLastClean;
    // E-mail folders the trash could not take; logged once each.
    std::vector<std::string> FUntrashable;
};

// The dispatcher's sending thread: a pass, then a sleep of PassInterval,
// until stopped.
//
// The owner creates, stops and destroys it; RegisterOutbox may be called
// from any thread.
class TThreadEmailOutbox {
public:
    // Starts the thread at once. The log must outlive the object.
    TThreadEmailOutbox(TEmailOutboxOptions options, TCvCSVLog &log);
    // Stops the thread: the loop ends after its current pass or sleep.
    ~TThreadEmailOutbox();
    TThreadEmailOutbox(const TThreadEmailOutbox &) = delete;
    TThreadEmailOutbox &operator=(const TThreadEmailOutbox &) = delete;

    void RegisterOutbox(std::string folder);
    void Terminate();
    // Terminates and waits for the loop to end.
    void Stop();

private:
    TEmailOutboxProcessor FProcessor;
    TKroThread FThread;
};

// "Address=<first address>, Subject=..., Retries=r/max, LastRerty=...,
// Expiry=..., RaiseVeltoAlarm=1": the e-mail in log lines.
std::string DescribeEmail(const TEmailObject &email);

// Whether the local time of day lies strictly between the window's start
// and end; a start later than the end opens the window overnight (after
// the start or before the end).
bool InSendWindow(TDateTime now, TDateTime windowStart, TDateTime windowEnd);

} // namespace emaildispatcher
