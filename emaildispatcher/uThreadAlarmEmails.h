#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <set>
#include <string>
#include <vector>

class TCvCSVLog;
class TEmailConfiguration;

namespace emaildispatcher {

struct TAlarmEmailsOptions {
    // Emails/Outbox/Alarms below the base folder.
    std::string OutboxFolder;
    // EmailIds.txt, shared by every queue writer.
    std::string CounterFile;
    // Keys the e-mail object files' cipher.
    std::string ObjectKey = std::string(DefaultEmailObjectKey);
    std::chrono::milliseconds Pass{1000};
};

// Turns the monitoring server's drop files into queued e-mails and SMS:
// "Notify*" files of the immediate drop folder at once, one e-mail per
// recipient and one SMS per number; "Alarm*" files of the alarms drop folder
// inside the daily window as one e-mail per recipient holding the contents
// of every file that names it, until the daily limit, after which everyone
// of the day gets one limit notice and the files wait for the next day.
// A drop file goes only when everything made from it was queued; until
// then it holds only the recipients and numbers still owed. Time rules read
// the installed clock.
//
// One thread runs the passes (the alarm thread, a test or a benchmark).
class TAlarmEmailProcessor {
public:
    // The configuration and the log must outlive the processor; the day's
    // count starts now.
    TAlarmEmailProcessor(const TAlarmEmailsOptions &options, const TEmailConfiguration &configuration, TCvCSVLog &log);

    // Immediate notifications, then the automatic alarms or the limit
    // notices, then the reset after midnight. Never raises.
    void Pass();

    // Batched e-mails queued since the last reset.
    int AlarmCount() const { return FAlarmCount; }

private:
    struct TDropFile;

    void ProcessImmediateAlarms();
    void ProcessAutoAlarms();
    void SendLimitNotices();
    void ResetAfterMidnight();
    std::vector<std::string> DropFiles(const std::string &folder, std::string_view prefix);
    // Deletes the file when nothing is owed, else leaves only what is owed.
    void Settle(TDropFile &file);
    // Writes the log line; a log that fails is passed over.
    void Note(const std::string &line);
    void LogUnreadable(const std::string &file, const std::string &line);
    void NoteSent(std::vector<std::string> &sent, std::set<std::string> &seen, const std::string &recipient);
    TEmailParameters Parameters(int priority, int retriesMax, int retryInterval, bool raiseAlarm, TDateTime expiry,
                                TDateTime windowStart, TDateTime windowEnd) const;

    // Constant after construction.
    const TEmailConfiguration &FConfiguration;
    TCvCSVLog &FLog;

    // The passing thread's alone.
    TEmailOutbox FOutbox;
    int FAlarmCount = 0;
    // Since the last reset, each once, in the order first sent.
    std::vector<std::string> FAddressesSent;
    std::set<std::string> FAddressesSeen;
    std::vector<std::string> FNumbersSent;
    std::set<std::string> FNumbersSeen;
    TDateTime FLastReset;
    bool FLimitNoticesSent = false;
    // Drop files whose reading failed and was logged; forgotten once they go.
    std::set<std::string> FUnreadable;
};

// The alarm producer's thread: a pass, then a sleep of Pass, until stopped.
//
// The owner creates, stops and destroys it.
class TThreadAlarmEmails {
public:
    // Starts the thread. The configuration and the log must outlive the object.
    TThreadAlarmEmails(TAlarmEmailsOptions options, const TEmailConfiguration &configuration, TCvCSVLog &log);
    // Stops the thread.
    ~TThreadAlarmEmails();
    TThreadAlarmEmails(const TThreadAlarmEmails &) = delete;
    TThreadAlarmEmails &operator=(const TThreadAlarmEmails &) = delete;

    void Terminate();
    // Terminates and waits for the loop to end.
    void Stop();

private:
    // Constant after construction.
    const std::chrono::milliseconds FPass;

    // The thread's alone.
    TAlarmEmailProcessor FProcessor;
    // Last, so the thread ends before the members it uses go.
    TKroThread FThread;
};

} // namespace emaildispatcher
