#include "emaildispatcher/uThreadEmailOutbox.h"

#include "services/uCvCSVLog.h"
#include "services/uEmailFolders.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "services/uSecureEmailSender.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroUtils.h"
#include "platform/uAtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdio.h>
#include <sys/stat.h>
#include <set>
#include <unistd.h>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr int MaxTrashItems = 32768;
constexpr auto CleanInterval = std::chrono::hours(2);
constexpr double StateCopyHours = 168;
constexpr std::string_view DateTimeForm = "yyyy-mm-dd hh:nn:ss";

// A stop asked for during the pause before a send: the attempt is not made.
struct TStopped {};

std::string Text(TDateTime value)
{
    return FormatDateTime(DateTimeForm, value);
}

long long MillisecondOfDay(TDateTime value)
{
    double whole = 0;
    const double fraction = std::modf(value.Value, &whole);
    return std::llround(std::fabs(fraction) * MSecsPerDay) % static_cast<long long>(MSecsPerDay);
}

std::string Join(const fs::path &folder, std::string_view name)
{
    return (folder / name).string();
}

// The e-mail's own SMTP account stays out of copies that nothing logs in with.
class TWithoutCredentials {
public:
    explicit TWithoutCredentials(TEmailObject &email)
        : FEmail(email), FUserName(std::move(email.SMTPUsername)), FPassword(std::move(email.SMTPPassword))
    {
        FEmail.SMTPUsername.clear();
        FEmail.SMTPPassword.clear();
    }
    ~TWithoutCredentials()
    {
        FEmail.SMTPUsername = std::move(FUserName);
        FEmail.SMTPPassword = std::move(FPassword);
        FEmail.CheckSMTPSettings();
    }
    TWithoutCredentials(const TWithoutCredentials &) = delete;
    TWithoutCredentials &operator=(const TWithoutCredentials &) = delete;

private:
    TEmailObject &FEmail;
    std::string FUserName;
    std::string FPassword;
};

int PortNumber(const std::string &text)
{
    int port = 0;
    if (!TryStrToInt(text, port))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return port;
}

// The folder, created for its owner alone when missing.
void CreatePrivateFolder(const std::string &folder)
{
    fs::create_directories(fs::path(folder).parent_path());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw EInOutError("Cannot create " + folder + ": " + std::strerror(errno));
}

} // namespace

std::string DescribeEmail(const TEmailObject &email)
{
    return "Address=" + (email.Addresses.empty() ? std::string() : email.Addresses.front()) +
           ", Subject=" + email.Subject + ", Retries=" + std::to_string(email.Retries) + "/" +
           std::to_string(email.RetriesMax) + ", LastRerty=" + Text(email.LastRetry) + ", Expiry=" +
           Text(email.Expiry) + ", RaiseVeltoAlarm=" + (email.RaiseVeltoAlarm ? "1" : "0");
}

bool InSendWindow(TDateTime now, TDateTime windowStart, TDateTime windowEnd)
{
    const long long time = MillisecondOfDay(now), start = MillisecondOfDay(windowStart),
                    end = MillisecondOfDay(windowEnd);
    if (start <= end)
        return start < time && time < end;
    return time > start || time < end;
}

struct TEmailOutboxProcessor::TCached {
    std::unique_ptr<TEmailObject> Object;
    fs::file_time_type Modified;
};

// A due e-mail: a fresh copy of its object, read when the list was built.
struct TEmailOutboxProcessor::TDue {
    std::string Folder;
    std::unique_ptr<TEmailObject> Email;
};

TEmailOutboxProcessor::TEmailOutboxProcessor(TEmailOutboxOptions options, TCvCSVLog &log)
    : FOptions(std::move(options)), FLog(log),
      FStateCopyFolder((fs::path(FOptions.LogFolder) / "Emails" / "Logs").string()), FLastClean(KroClockNow())
{
    std::error_code ignored;
    fs::create_directories(FStateCopyFolder, ignored);
}

TEmailOutboxProcessor::~TEmailOutboxProcessor()
{
    Detail("[TThreadEmailOutbox]Free and nil email objects");
}

void TEmailOutboxProcessor::RegisterOutbox(std::string folder)
{
    const std::lock_guard lock(FOutboxesLock);
    FOutboxes.push_back(std::move(folder));
}

std::vector<std::string> TEmailOutboxProcessor::Outboxes()
{
    const std::lock_guard lock(FOutboxesLock);
    return FOutboxes;
}

void TEmailOutboxProcessor::Detail(const std::string &text)
{
    if (FOptions.Detailed)
        FLog.Log(text);
}

void TEmailOutboxProcessor::Pass(const TPause &pause)
{
    const auto now = KroClockNow();
    if (now - FLastClean >= CleanInterval) {
        FLastClean = now;
        try {
            CleanLogs();
        } catch (const std::exception &e) {
            Detail("[TThreadEmailOutbox]Clean Logs Exception:" + std::string(e.what()));
        }
    }
    try {
        ProcessEmails(pause);
    } catch (const std::exception &e) {
        Detail("[TThreadEmailOutbox]Process Emails Exception:" + std::string(e.what()));
    }
}

TEmailObject &TEmailOutboxProcessor::Cached(std::map<std::string, TCached> &cache, const std::string &fileName)
{
    const fs::file_time_type modified = fs::last_write_time(fileName);
    TCached &entry = cache[fileName];
    if (!entry.Object || entry.Modified != modified) {
        auto object = std::make_unique<TEmailObject>(FOptions.ObjectKey);
        if (!object->LoadFromDisk(fileName))
            throw EInOutError("Cannot read " + fileName);
        entry.Object = std::move(object);
        entry.Modified = modified;
    }
    return *entry.Object;
}

void TEmailOutboxProcessor::ProcessEmails(const TPause &pause)
{
    std::error_code error;
    const bool retryTrigger = fs::exists(Join(FOptions.ProgramFolder, "Retry.Trigger"), error);
    std::vector<TDue> list = BuildEmailList(retryTrigger);
    // Highest priority first; of equal ones, the one found first.
    std::stable_sort(list.begin(), list.end(),
                     [](const TDue &a, const TDue &b) { return a.Email->Priority > b.Email->Priority; });
    // A server found out is not tried again in this pass: each attempt
    // would only wait out its time-outs, holding back the e-mails of other
    // servers and the next pass. Its e-mails stay as they are.
    std::set<std::string> out;
    for (TDue &due : list) {
        if (!pause(std::chrono::milliseconds::zero()))
            break;
        const std::string server = ServerOf(*due.Email);
        if (!out.contains(server) && SendEmail(due, pause))
            out.insert(server);
    }
    Detail("[TThreadEmailOutbox]Free and nil email objects");
}

std::vector<TEmailOutboxProcessor::TDue> TEmailOutboxProcessor::BuildEmailList(bool retryTrigger)
{
    Detail("[TThreadEmailOutbox]List Directories");
    std::vector<std::string> folders;
    for (const std::string &outbox : Outboxes()) {
        Detail("[TThreadEmailOutbox]-List Directory:" + outbox);
        std::error_code error;
        for (const fs::directory_entry &entry : fs::directory_iterator(outbox, error)) {
            std::error_code ignored;
            if (entry.is_directory(ignored) && !IsHiddenName(entry.path().filename().string()))
                folders.push_back(entry.path().string());
        }
    }
    std::vector<TDue> list;
    std::set<std::string> seen;
    for (const std::string &folder : folders) {
        Detail("[TThreadEmailOutbox]-List Objects:" + folder);
        const std::string fileName = Join(folder, "Email.ini");
        std::error_code error;
        if (!fs::exists(fileName, error))
            continue;
        seen.insert(fileName);
        try {
            Decide(folder, retryTrigger, list);
        } catch (const std::exception &e) {
            FLog.Log("[BuildEmailList]Exception:" + std::string(e.what()));
        }
    }
    // Entries whose file is gone (or was not listed) leave the cache.
    std::erase_if(FEmailCache, [&](const auto &entry) { return !seen.contains(entry.first); });
    return list;
}

void TEmailOutboxProcessor::Decide(const std::string &folder, bool retryTrigger, std::vector<TDue> &list)
{
    const std::string fileName = Join(folder, "Email.ini");
    TEmailObject &email = Cached(FEmailCache, fileName);
    const TDateTime now = Now();
    if (email.IsTest && email.Status != "WAIT")
        UpdateTestResults(folder, email);
    if (email.Status == "SENT") {
        DeleteEmail(folder, email, "Email was sent with status:" + email.Status, false);
        return;
    }
    if (now > email.Expiry) {
        DeleteEmail(folder, email, "Email Expired:" + Text(email.Expiry), !email.Delete);
        return;
    }
    if (email.Retries >= email.RetriesMax) {
        DeleteEmail(folder, email, "Maximum Retries reached:" + std::to_string(email.RetriesMax), !email.Delete);
        return;
    }
    const bool due = retryTrigger ||
                     (now > email.Schedule && InSendWindow(now, email.WindowStart, email.WindowEnd) &&
                      std::floor((now - email.LastRetry) * 86400.0 + 1e-6) >= email.RetryInterval);
    if (!due)
        return;
    auto fresh = std::make_unique<TEmailObject>(FOptions.ObjectKey);
    if (!fresh->LoadFromDisk(fileName))
        throw EInOutError("Cannot read " + fileName);
    list.push_back({folder, std::move(fresh)});
}

std::string TEmailOutboxProcessor::ServerOf(const TEmailObject &email) const
{
    return email.HasSMTPServer() ? email.SMTPHost + ":" + std::to_string(email.SMTPPort)
                                 : FOptions.Host + ":" + FOptions.Port;
}

bool TEmailOutboxProcessor::SendEmail(TDue &due, const TPause &pause)
{
    TEmailObject &email = *due.Email;
    Detail("[TThreadEmailOutbox]SendEmail in directory:" + due.Folder);
    email.Retries += 1;
    email.LastRetry = Now();
    bool outage = false;
    try {
        DispatchEmail(due.Folder, email, pause, outage);
        email.Status = "SENT";
    } catch (const TStopped &) {
        // Nothing was tried; the e-mail stays as it is on disk.
        return false;
    } catch (const std::exception &e) {
        // A mail server that is out (refused connect, no answer in time) says
        // nothing about the e-mail: the attempt spends no retry and keeps the
        // priority, so the e-mail waits for the server until it expires. A
        // test e-mail, which asks whether the server can be reached, has its
        // answer.
        const bool spent = !outage || email.IsTest;
        if (!spent)
            email.Retries -= 1;
        FLog.Log("[Exception:" + ExceptionClassName(e) + "," + e.what() +
                 "]TThreadEmailOutbox.RunOutbox Sending:" + DescribeEmail(email));
        // Each spent attempt lowers the e-mail behind the others of its former priority.
        if (email.Priority > 0) {
            if (spent)
                email.Priority -= 1;
            email.Status = "FAIL";
            email.LastError = e.what();
        }
    }
    try {
        SaveState(due.Folder, email);
    } catch (const std::exception &e) {
        FLog.Log("[Exception:" + ExceptionClassName(e) + "," + e.what() +
                 "]TThreadEmailOutbox.RunOutbox Updating:" + DescribeEmail(email));
    }
    return outage;
}

void TEmailOutboxProcessor::SaveState(const std::string &folder, TEmailObject &email)
{
    email.SaveToDisk(Join(folder, "Email.ini"));
    const TWithoutCredentials withoutCredentials(email);
    email.SaveToDisk(Join(FStateCopyFolder, "Email" + std::to_string(email.Id) + ".log"));
}

void TEmailOutboxProcessor::DispatchEmail(const std::string &folder, TEmailObject &email, const TPause &pause,
                                          bool &outage)
{
    Detail("[TThreadEmailOutbox]Dispatch Email To:");
    TSmtpConnection connection;
    connection.Host = FOptions.Host;
    connection.Port = PortNumber(FOptions.Port);
    connection.SSL = FOptions.SSL;
    connection.TLS = FOptions.TLS;
    connection.UserName = FOptions.UserName;
    connection.Password = FOptions.Password;
    if (email.HasSMTPServer()) {
        connection.Host = email.SMTPHost;
        connection.Port = email.SMTPPort;
        connection.SSL = email.SMTPSSL;
        connection.TLS = email.SMTPTLS;
        // The configured account is for the configured server alone.
        connection.UserName.clear();
        connection.Password.clear();
    }
    if (email.HasSMTPUser()) {
        connection.UserName = email.SMTPUsername;
        connection.Password = email.SMTPPassword;
    }
    connection.Authenticate = !connection.UserName.empty() || !connection.Password.empty();
    connection.Validate = FOptions.Validate;
    connection.DetailedLog = FOptions.Detailed;
    connection.ConnectTimeout = FOptions.ConnectTimeout;
    connection.SendTimeout = FOptions.SendTimeout;

    std::vector<std::string> attachments;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && IsAttachmentFile(entry.path().filename().string()))
            attachments.push_back(entry.path().string());
    }
    const std::vector<std::string> body = ReadLinesFile(Join(folder, "Message.txt"));

    if (email.Addresses.empty())
        throw EEmailOutbox("No recipient");
    TSecureEmailSender sender(connection, FLog);
    const bool transcribe = email.LogSocket || FOptions.Debug;
    if (!pause(FOptions.PauseBeforeSend))
        throw TStopped();
    if (transcribe)
        sender.StartLogging();
    Detail("[Heartbeat]Emailer.SendEmail");
    const auto saveTranscript = [&] {
        Detail("[Heartbeat]Emailer.SendEmail complete");
        if (!transcribe)
            return;
        for (int n = 1;; ++n) {
            const std::string name = Join(folder, "Session-" + std::to_string(n) + ".log");
            std::error_code ignored;
            if (!fs::exists(name, ignored)) {
                sender.StopLogging(name);
                return;
            }
        }
    };
    try {
        sender.SendEmail(email.SenderAddress, email.SenderDescription, email.Subject, email.Addresses, body, true,
                         attachments);
    } catch (...) {
        outage = sender.LastFailureWasOutage();
        saveTranscript();
        throw;
    }
    saveTranscript();
}

void TEmailOutboxProcessor::DeleteEmail(const std::string &folder, TEmailObject &email, const std::string &reason,
                                        bool trash)
{
    if (trash) {
        TrashEmail(folder, email, reason);
        return;
    }
    if (email.Status != "SENT" && email.RaiseVeltoAlarm)
        RaiseVeltoAlarm(email);
    FLog.Log("[EmailDeleted][" + reason + "]" + DescribeEmail(email));
    // Out of sight first: a crash while removing leaves a hidden folder,
    // which the queue writer removes at its next start, never half an e-mail.
    const fs::path path(folder);
    static std::atomic<unsigned> sequence{0};
    const fs::path hidden = path.parent_path() / (".deleted-" + path.filename().string() + "-" +
                                                  std::to_string(::getpid()) + "-" + std::to_string(++sequence));
    std::error_code error;
    fs::rename(path, hidden, error);
    fs::remove_all(error ? path : hidden, error);
    if (error)
        throw EInOutError("Cannot delete " + folder + ": " + error.message());
}

void TEmailOutboxProcessor::TrashEmail(const std::string &folder, TEmailObject &email, const std::string &reason)
{
    const bool reported = std::find(FUntrashable.begin(), FUntrashable.end(), folder) != FUntrashable.end();
    if (!reported) {
        if (email.Status != "SENT" && email.RaiseVeltoAlarm)
            RaiseVeltoAlarm(email);
        FLog.Log("[EmailTrashed][" + reason + "]" + DescribeEmail(email) + ". Move From:" + folder + " to " +
                 FOptions.TrashFolder);
    }
    std::string failure = "all " + std::to_string(MaxTrashItems) + " items are taken";
    std::error_code error;
    fs::create_directories(FOptions.TrashFolder, error);
    // The whole folder moves in one step, never replacing an item.
    for (int n = 1; n <= MaxTrashItems; ++n) {
        const std::string item = Join(FOptions.TrashFolder, "Item" + std::to_string(n));
        if (::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, item.c_str(), RENAME_NOREPLACE) == 0) {
            SyncFolder(FOptions.TrashFolder);
            std::erase(FUntrashable, folder);
            return;
        }
        if (errno != EEXIST) {
            failure = std::strerror(errno);
            break;
        }
    }
    if (reported)
        return;
    FUntrashable.push_back(folder);
    FLog.Log("[EmailTrashed]Failed to move " + folder + " to " + FOptions.TrashFolder + ": " + failure);
    // It stays and is ended again on every pass: one failure report is enough.
    if (email.RaiseVeltoAlarm) {
        email.RaiseVeltoAlarm = false;
        email.SaveToDisk(Join(folder, "Email.ini"));
    }
}

void TEmailOutboxProcessor::RaiseVeltoAlarm(TEmailObject &email)
{
    fs::create_directories(FOptions.ErrorFolder);
    const TWithoutCredentials withoutCredentials(email);
    const std::string content = email.SaveToText();
    for (int n = 1;; ++n) {
        const std::string fileName = Join(FOptions.ErrorFolder, "EmailEvent" + std::to_string(n) + ".txt");
        std::error_code error;
        if (fs::exists(fileName, error))
            continue;
        if (platform::CreateFileAtomic(fileName, content)) {
            FLog.Log("[EmailEvent]Rasied Velto Alarm for email:" + DescribeEmail(email) + " to file:" + fileName);
            return;
        }
    }
}

void TEmailOutboxProcessor::UpdateTestResults(const std::string &folder, TEmailObject &email)
{
    try {
        const std::string result = Join(FOptions.TestResultFolder, "Test" + std::to_string(email.TestId));
        fs::remove_all(result);
        fs::create_directories(FOptions.TestResultFolder);
        ::chmod(FOptions.TestResultFolder.c_str(), 0700);
        CreatePrivateFolder(result);
        {
            const TWithoutCredentials withoutCredentials(email);
            email.SaveToDisk(Join(result, "Email.ini"));
        }
        // The SMTP transcripts go with the result.
        for (const fs::directory_entry &entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (!IsAttachmentFile(name) && name.starts_with("Session-"))
                fs::copy_file(entry.path(), Join(result, name), fs::copy_options::overwrite_existing);
        }
    } catch (const std::exception &e) {
        FLog.Log("[Exception:" + ExceptionClassName(e) + "," + e.what() +
                 "]TThreadEmailOutbox.UpdateTestResults Testing:" + DescribeEmail(email));
    }
}

void TEmailOutboxProcessor::CleanLogs()
{
    Detail("[TThreadEmailOutbox]Clean logs");
    const TDateTime now = Now();
    std::set<std::string> seen;
    for (const fs::directory_entry &entry : fs::directory_iterator(FStateCopyFolder)) {
        const std::string fileName = entry.path().string();
        if (entry.path().extension() != ".log")
            continue;
        seen.insert(fileName);
        bool old = false;
        try {
            old = std::floor(std::fabs(now - Cached(FStateCopyCache, fileName).Updated) * 24.0) > StateCopyHours;
        } catch (const std::exception &) {
            FLog.Log("[Logs]Failed to process logged email:" + fileName);
            continue;
        }
        if (!old)
            continue;
        std::error_code error;
        if (!fs::remove(fileName, error) || error)
            FLog.Log("[Logs]Failed to delete logged email:" + fileName);
        else
            seen.erase(fileName);
    }
    std::erase_if(FStateCopyCache, [&](const auto &entry) { return !seen.contains(entry.first); });
}

TThreadEmailOutbox::TThreadEmailOutbox(TEmailOutboxOptions options, TCvCSVLog &log)
    : FProcessor(options, log), FThread("TThreadEmailOutbox", [this, interval = options.PassInterval](TKroThread &thread) {
          const TEmailOutboxProcessor::TPause pause = [&thread](std::chrono::milliseconds time) {
              return time.count() == 0 ? !thread.StopRequested() : thread.Sleep(time);
          };
          do
              FProcessor.Pass(pause);
          while (thread.Sleep(interval));
      })
{
    if (options.Detailed)
        log.Log("[TThreadEmailOutbox]Create outbox thread");
    FThread.Start();
}

TThreadEmailOutbox::~TThreadEmailOutbox()
{
    FThread.Stop();
}

void TThreadEmailOutbox::RegisterOutbox(std::string folder)
{
    FProcessor.RegisterOutbox(std::move(folder));
}

void TThreadEmailOutbox::Terminate()
{
    FThread.RequestStop();
}

void TThreadEmailOutbox::Stop()
{
    FThread.Stop();
}

} // namespace emaildispatcher
