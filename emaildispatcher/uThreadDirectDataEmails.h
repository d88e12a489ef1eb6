#pragma once

#include "emaildispatcher/uEmailDispatcherNamespace.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "emaildispatcher/uFileEmails.h"
#include "KroShare/uKroThread.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

class TCvCSVLog;
class TEmailConfiguration;

namespace emaildispatcher {

// The password of the direct-data archives when the credentials store
// holds none; whoever opens the archives shares it.
inline constexpr std::string_view DefaultDirectDataArchivePassword = "MarqetPloveSundr";

// The password of the direct-data archives in the credentials store
// `storeFile`; the default when the slot is empty or there is no store.
std::string DirectDataArchivePassword(const std::string &storeFile);

struct TDirectDataEmailsOptions {
    // Emails/Outbox/DirectExport below the base folder.
    std::string OutboxFolder;
    // EmailIds.txt, shared by every queue writer.
    std::string CounterFile;
    // Keys the e-mail object files' cipher.
    std::string ObjectKey = std::string(DefaultEmailObjectKey);
    std::string ArchivePassword = std::string(DefaultDirectDataArchivePassword);
    std::chrono::milliseconds Pass{1000};
    // After packing each controller folder, spreading the load.
    std::chrono::milliseconds FolderPause{10000};
};

// The direct-data producer: once a day at the [export] schedule, and
// whenever DirectDataEmail.Trigger appears in the program folder, packs the
// .xml, .csv and .dat files of each controller folder of the direct exports
// drop folder into password-protected 7z or zip archives of files_per_zip
// files in the direct exports zip folder; on every pass mails whatever that
// folder holds in groups of files_per_email to every [export] address. A
// file goes only once its archive is written, an archive only once every
// e-mail made from it is queued.
//
// The owner creates, stops and destroys it; the thread is its only user.
class TThreadDirectDataEmails {
public:
    // Starts the thread. The configuration and the log must outlive the object.
    TThreadDirectDataEmails(TDirectDataEmailsOptions options, const TEmailConfiguration &configuration,
                            TCvCSVLog &log);
    ~TThreadDirectDataEmails();
    TThreadDirectDataEmails(const TThreadDirectDataEmails &) = delete;
    TThreadDirectDataEmails &operator=(const TThreadDirectDataEmails &) = delete;

    void Terminate();
    // Terminates and waits for the loop to end.
    void Stop();

private:
    void Execute(TKroThread &thread);
    void Pack(TKroThread &thread);
    void PackFolder(const std::string &folder);
    // False when the archive could not be written; nothing is then left of it.
    bool WriteArchive(const std::string &folder, const std::vector<std::string> &files);
    void MailArchives();

    // Constant after construction.
    const TDirectDataEmailsOptions FOptions;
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
