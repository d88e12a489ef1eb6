#include "emaildispatcher/uEmailOutbox.h"

#include "services/uEmailFolders.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroStrings.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view NewFolderPrefix = ".new-";

// Names this process's folders under construction, so that a writer that
// starts removes only what an earlier run left.
const std::string &ProcessToken()
{
    static const std::string token = [] {
        std::random_device device;
        const unsigned long long value = (static_cast<unsigned long long>(device()) << 32) ^ device();
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", value);
        return std::string(text);
    }();
    return token;
}

std::string NewFolderPrefixOfProcess()
{
    return std::string(NewFolderPrefix) + ProcessToken() + "-";
}

// Every occurrence of the word, in any letter case, replaced.
std::string ReplaceText(std::string_view text, std::string_view word, std::string_view by)
{
    const std::string lowerText = LowerCase(text), lowerWord = LowerCase(word);
    std::string result;
    std::size_t from = 0;
    for (std::size_t at; !lowerWord.empty() && (at = lowerText.find(lowerWord, from)) != std::string::npos;
         from = at + word.size())
        result.append(text.substr(from, at - from)).append(by);
    result.append(text.substr(from));
    return result;
}

std::string JoinLines(const std::vector<std::string> &lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text.append(i ? "\r\n" : "").append(lines[i]);
    return text;
}

// A copy, flushed, readable by the owner only; false when it failed. Reads
// to the end whatever size the file claims.
bool CopyFlushed(const fs::path &source, const fs::path &target)
{
    const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0)
        return false;
    const int to = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool copied = to >= 0;
    char buffer[65536];
    while (copied) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        for (ssize_t done = 0; copied && done < n;) {
            const ssize_t written = ::write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (written < 0 && errno == EINTR)
                continue;
            copied = written > 0;
            done += written > 0 ? written : 0;
        }
    }
    copied = copied && ::fchmod(to, 0600) == 0 && ::fsync(to) == 0;
    ::close(from);
    if (to >= 0 && ::close(to) != 0)
        copied = false;
    return copied;
}

} // namespace

// A hidden folder in which one e-mail is built; removed with its contents
// unless Publish gave it its Email<n> name.
class TEmailOutbox::TNewFolder {
public:
    explicit TNewFolder(const std::string &outboxFolder) : FOutboxFolder(outboxFolder)
    {
        static std::atomic<unsigned> sequence{0};
        FPath = (fs::path(outboxFolder) / (NewFolderPrefixOfProcess() + std::to_string(::getpid()) + "-" +
                                           std::to_string(++sequence)))
                    .string();
        if (::mkdir(FPath.c_str(), 0700) != 0)
            throw EEmailOutbox("Cannot create a new e-mail in " + outboxFolder + ": " + std::strerror(errno));
    }
    TNewFolder(const TNewFolder &) = delete;
    TNewFolder &operator=(const TNewFolder &) = delete;
    ~TNewFolder()
    {
        if (!FPublished) {
            std::error_code ignored;
            fs::remove_all(FPath, ignored);
        }
    }

    std::string File(std::string_view name) const { return (fs::path(FPath) / name).string(); }

    // Renames the folder to the first free Email<n>, never replacing one,
    // and makes the new name durable. Answers the e-mail's folder.
    std::string Publish()
    {
        for (int n = 0; n < MaxEmailFolders; ++n) {
            const std::string target = (fs::path(FOutboxFolder) / ("Email" + std::to_string(n))).string();
            if (::renameat2(AT_FDCWD, FPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
                FPublished = true;
                SyncFolder(FOutboxFolder);
                return target;
            }
            if (errno != EEXIST)
                throw EEmailOutbox("Cannot queue an e-mail as " + target + ": " + std::strerror(errno));
        }
        throw EEmailOutbox("The outbox " + FOutboxFolder + " holds " + std::to_string(MaxEmailFolders) +
                           " e-mails; no e-mail was queued");
    }

private:
    const std::string &FOutboxFolder;
    std::string FPath;
    bool FPublished = false;
};

TEmailOutbox::TEmailOutbox(std::string outboxFolder, std::string counterFile, std::string objectKey)
    : FOutboxFolder(std::move(outboxFolder)), FObjectKey(std::move(objectKey)), FCounter(std::move(counterFile))
{
    fs::create_directories(FOutboxFolder);
    const std::string ours = NewFolderPrefixOfProcess();
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(FOutboxFolder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsHiddenName(name) && !name.starts_with(ours)) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
    }
}

void TEmailOutbox::EnableSMS(std::string subjectTemplate, std::string addressTemplate, std::string messageTemplate)
{
    FSMSSubject = std::move(subjectTemplate);
    FSMSAddress = std::move(addressTemplate);
    FSMSMessage = std::move(messageTemplate);
    FSMSEnabled = true;
}

bool TEmailOutbox::AddEmail(const TEmailParameters &parameters)
{
    TNewFolder folder(FOutboxFolder);
    TEmailObject email(FObjectKey);
    for (const std::string &path : parameters.AttachmentPaths) {
        const fs::path source(path);
        const std::string name = source.filename().string();
        std::error_code error;
        if (fs::is_regular_file(source, error) && !CopyFlushed(source, folder.File(name)))
            return false;
        email.Attachments.push_back(name);
    }
    email.Id = FCounter.GetNextValue();
    email.Timestamp = Now();
    email.Status = "WAIT";
    email.Retries = 0;
    email.Addresses = {parameters.Address};
    email.R3300ID = parameters.R3300ID;
    email.Subject = parameters.Subject;
    email.SenderAddress = parameters.SenderAddress;
    email.SenderDescription = parameters.SenderDescription;
    email.Expiry = parameters.Expiry;
    email.Delete = parameters.Delete;
    email.RetryInterval = parameters.RetryInterval;
    email.RetriesMax = parameters.RetriesMax;
    email.RaiseVeltoAlarm = parameters.RaiseVeltoAlarm;
    email.Schedule = parameters.Schedule;
    email.WindowStart = parameters.WindowStart;
    email.WindowEnd = parameters.WindowEnd;
    email.Priority = parameters.Priority;
    email.LogSocket = parameters.LogSession;
    email.IsTest = parameters.IsTest;
    email.TestId = parameters.TestId;
    if (!parameters.MessageLines.empty())
        WriteLinesFile(folder.File("Message.txt"), parameters.MessageLines);
    if (!parameters.HeaderLines.empty())
        WriteLinesFile(folder.File("Headers.txt"), parameters.HeaderLines);
    email.SaveToDisk(folder.File("Email.ini"));
    folder.Publish();
    return true;
}

bool TEmailOutbox::AddSMS(const TEmailParameters &parameters)
{
    if (!FSMSEnabled)
        return false;
    TEmailParameters sms = parameters;
    sms.Subject = ReplaceText(FSMSSubject, "sms-number", parameters.Address);
    sms.Address = ReplaceText(FSMSAddress, "sms-number", parameters.Address);
    sms.MessageLines = {ReplaceText(FSMSMessage, "sms-message", JoinLines(parameters.MessageLines))};
    return AddEmail(sms);
}

std::string TEmailOutbox::AddEmailObject(TEmailObject &email, const std::vector<std::string> &attachmentPaths,
                                         const std::vector<std::string> &messageLines,
                                         const std::vector<std::string> &headerLines)
{
    TNewFolder folder(FOutboxFolder);
    if (!messageLines.empty())
        WriteLinesFile(folder.File("Message.txt"), messageLines);
    if (!headerLines.empty())
        WriteLinesFile(folder.File("Headers.txt"), headerLines);
    for (const std::string &path : attachmentPaths) {
        const fs::path source(path);
        const std::string name = source.filename().string();
        if (CopyFlushed(source, folder.File(name)))
            email.Attachments.push_back(name);
    }
    email.Timestamp = Now();
    email.Id = FCounter.GetNextValue();
    email.SaveToDisk(folder.File("Email.ini"));
    return folder.Publish();
}

} // namespace emaildispatcher
