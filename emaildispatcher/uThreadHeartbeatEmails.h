#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class TServiceControl;
} // namespace platform

class TCvCSVLog;
class TEmailConfiguration;

namespace emaildispatcher {

struct THeartbeatEmailsOptions {
    // Emails/Outbox/Heartbeat below the base folder.
    std::string OutboxFolder;
    // The data producer's outbox, Emails/Outbox/Export, whose files the archive lists.
    std::string ExportOutboxFolder;
    // EmailIds.txt, shared by every queue writer.
    std::string CounterFile;
    // Keys the e-mail object files' cipher.
    std::string ObjectKey = std::string(DefaultEmailObjectKey);
    // Where Heartbeat.Trigger, Sites.txt and inicheckfile.txt lie.
    std::string ProgramFolder;
    // The service manager asked for the Services section; systemd when null.
    std::shared_ptr<platform::TServiceControl> ServiceControl;
    std::chrono::milliseconds Pass{1000};
};

// The daily heartbeat: once a day after [Heartbeat] schedule, and at once
// for Heartbeat.Trigger, queues to each [Heartbeat] email address the
// "Tock" e-mail: an HTML report of the services, sites, downloads and queued
// e-mails, with a zip archive of lists and log files whose password is drawn
// from the dispatcher's hour-seeded generator (it keeps casual readers out,
// nothing more).
//
// The owner creates, stops and destroys it; the thread is its only user.
class TThreadHeartbeatEmails {
public:
    // Creates the e-mail and download log folders when missing and starts
    // the thread. The configuration and the log must outlive the object.
    TThreadHeartbeatEmails(THeartbeatEmailsOptions options, const TEmailConfiguration &configuration, TCvCSVLog &log);
    // Stops the thread.
    ~TThreadHeartbeatEmails();
    TThreadHeartbeatEmails(const TThreadHeartbeatEmails &) = delete;
    TThreadHeartbeatEmails &operator=(const TThreadHeartbeatEmails &) = delete;

    // Terminates and waits for the loop to end.
    void Stop();

    // The archive password after the generator's seeding: three draws, each
    // the top 24 bits of one 32-bit number, in decimal, joined by ":".
    static std::string ArchivePassword(const std::vector<std::uint32_t> &draws);

private:
    void Execute(TKroThread &thread);
    void ProcessHeartbeatEmails();
    void Detailed(const std::string &message);
    std::vector<std::string> BuildReport();
    void BuildArchive(const std::string &archivePath);
    void QueueHeartbeatEmails(const std::string &archivePath, const std::vector<std::string> &report);

    // Constant after construction.
    const THeartbeatEmailsOptions FOptions;
    const TEmailConfiguration &FConfiguration;
    TCvCSVLog &FLog;
    const std::string FEmailLogFolder;
    const std::string FDownloadLogFolder;
    const std::string FTriggerFile;

    // The thread's alone.
    TEmailOutbox FOutbox;
    // The end of the day of the last heartbeat; none before the first.
    TDateTime FLastHeartbeat;
    // Last, so the thread ends before the members it uses go.
    TKroThread FThread;
};

} // namespace emaildispatcher
