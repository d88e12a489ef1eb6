#include "emaildispatcher/uThreadAlarmEmails.h"

#include "emaildispatcher/uAlarmEmailObject.h"
#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "services/uEmailFolders.h"
#include "emaildispatcher/uThreadEmailOutbox.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroStrings.h"
#include "platform/uAtomicFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <unordered_map>
#include <utility>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view AlarmSubject = "Velto Alarm";
constexpr std::string_view LimitSubject = "Alarm Limit Reached";
// The fixed form of dates in the dispatcher's texts.
constexpr std::string_view DateTimeForm = "yyyy-mm-dd hh:nn:ss";
constexpr double HoursPerDay = 24.0;

constexpr int ImmediateEmailPriority = 1000;
constexpr int ImmediateSMSPriority = 500;
constexpr int ImmediateRetriesMax = 3;
constexpr int ImmediateRetryInterval = 10;
constexpr int BatchedPriority = 500;
constexpr int BatchedRetriesMax = 65535;
constexpr int BatchedRetryInterval = 600;
constexpr int LimitPriority = 600;
constexpr int LimitRetryInterval = 3600;

std::string Described(const std::exception &e)
{
    return ExceptionClassName(e) + "," + e.what();
}

// Queues one e-mail or SMS; a writer that answers false queued nothing.
void Queue(bool queued)
{
    if (!queued)
        throw EEmailOutbox("The e-mail was not queued");
}

double TimeOfDay(TDateTime value)
{
    double whole = 0;
    return std::modf(value.Value, &whole);
}

} // namespace

// One drop file read in this pass, with what is still owed of it.
struct TAlarmEmailProcessor::TDropFile {
    std::string Path;
    TAlarmEmailObject Email;
    std::vector<std::string> OwedAddresses;
    std::vector<std::string> OwedNumbers;
};

TAlarmEmailProcessor::TAlarmEmailProcessor(const TAlarmEmailsOptions &options, const TEmailConfiguration &configuration,
                                           TCvCSVLog &log)
    : FConfiguration(configuration),
      FLog(log),
      FOutbox(options.OutboxFolder, options.CounterFile, options.ObjectKey),
      FLastReset(Now())
{
    // Empty templates queue SMS to an empty address, which the outbox fails.
    FOutbox.EnableSMS(FConfiguration.SmsSubject, FConfiguration.SmsAddress, FConfiguration.SmsMessage);
}

void TAlarmEmailProcessor::Pass()
{
    try {
        ProcessImmediateAlarms();
    } catch (const std::exception &) {
        // The next pass tries again.
    }
    try {
        if (FAlarmCount >= FConfiguration.NotificationsLimit) {
            if (!FLimitNoticesSent) {
                FLimitNoticesSent = true;
                SendLimitNotices();
            }
        } else if (InSendWindow(Now(), FConfiguration.TimeWindowStart, FConfiguration.TimeWindowStop)) {
            ProcessAutoAlarms();
        }
    } catch (const std::exception &) {
        // The files stay for the next pass.
    }
    ResetAfterMidnight();
}

std::vector<std::string> TAlarmEmailProcessor::DropFiles(const std::string &folder, std::string_view prefix)
{
    std::vector<std::string> files;
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        std::error_code ignored;
        if (!IsHiddenName(name) && SameText(std::string_view(name).substr(0, prefix.size()), prefix) &&
            entry.is_regular_file(ignored))
            files.push_back(entry.path().string());
    }
    // The server's names carry the time they were written.
    std::sort(files.begin(), files.end());
    std::erase_if(FUnreadable, [](const std::string &file) {
        std::error_code ignored;
        return !fs::exists(file, ignored);
    });
    return files;
}

void TAlarmEmailProcessor::Note(const std::string &line)
{
    // A log that cannot be written never stops a drop file being settled.
    try {
        FLog.Log(line);
    } catch (const std::exception &) {
    }
}

void TAlarmEmailProcessor::LogUnreadable(const std::string &file, const std::string &line)
{
    if (FUnreadable.insert(file).second)
        Note(line);
}

TEmailParameters TAlarmEmailProcessor::Parameters(int priority, int retriesMax, int retryInterval, bool raiseAlarm,
                                                  TDateTime expiry, TDateTime windowStart, TDateTime windowEnd) const
{
    TEmailParameters parameters;
    parameters.Subject = AlarmSubject;
    parameters.SenderAddress = FConfiguration.NotificationsSenderAddress;
    parameters.SenderDescription = FConfiguration.NotificationsSenderName;
    parameters.Expiry = expiry;
    parameters.Delete = true;
    parameters.RetryInterval = retryInterval;
    parameters.RetriesMax = retriesMax;
    parameters.RaiseVeltoAlarm = raiseAlarm;
    parameters.Schedule = Now();
    parameters.WindowStart = windowStart;
    parameters.WindowEnd = windowEnd;
    parameters.Priority = priority;
    return parameters;
}

void TAlarmEmailProcessor::Settle(TDropFile &file)
{
    if (file.OwedAddresses.empty() && file.OwedNumbers.empty()) {
        std::error_code error;
        fs::remove(file.Path, error);
        return;
    }
    if (file.OwedAddresses.size() == file.Email.Addresses.size() && file.OwedNumbers.size() == file.Email.SMSNumbers.size())
        return;
    // Nobody gets a second copy: the file keeps only who is still owed.
    platform::WriteFileAtomic(file.Path, file.Email.TextOwing(file.OwedAddresses, file.OwedNumbers));
}

void TAlarmEmailProcessor::ProcessImmediateAlarms()
{
    for (const std::string &path : DropFiles(FConfiguration.ImmediateDrop, "Notify")) {
        const auto failed = [&](const std::exception &e) {
            LogUnreadable(path, "Exception TThreadAlarmEmails.ProcessImmediateAlarms.LoadEmailFromAlarmFile:" + path +
                                    ":" + Described(e));
        };
        TDropFile file{path, {}, {}, {}};
        try {
            if (!file.Email.LoadEmailFromAlarmFile(path))
                continue;
        } catch (const std::exception &e) {
            failed(e);
            continue;
        }
        file.OwedAddresses = file.Email.Addresses;
        file.OwedNumbers = file.Email.SMSNumbers;
        const TDateTime expiry = Now() + FConfiguration.NotificationsExpiry / HoursPerDay;
        TEmailParameters parameters = Parameters(ImmediateEmailPriority, ImmediateRetriesMax, ImmediateRetryInterval,
                                                 true, expiry, WholeDayStart, WholeDayEnd);
        parameters.R3300ID = file.Email.R3300ID;
        parameters.MessageLines = file.Email.Content;
        bool failedOnce = false;
        for (const std::string &address : file.Email.Addresses) {
            try {
                parameters.Address = address;
                Queue(FOutbox.AddEmail(parameters));
                std::erase(file.OwedAddresses, address);
            } catch (const std::exception &e) {
                if (!std::exchange(failedOnce, true))
                    failed(e);
            }
        }
        parameters.Priority = ImmediateSMSPriority;
        parameters.RaiseVeltoAlarm = false;
        for (const std::string &number : file.Email.SMSNumbers) {
            try {
                parameters.Address = number;
                Queue(FOutbox.AddSMS(parameters));
                std::erase(file.OwedNumbers, number);
            } catch (const std::exception &e) {
                if (!std::exchange(failedOnce, true))
                    failed(e);
            }
        }
        try {
            Settle(file);
        } catch (const std::exception &e) {
            failed(e);
        }
    }
}

void TAlarmEmailProcessor::NoteSent(std::vector<std::string> &sent, std::set<std::string> &seen,
                                    const std::string &recipient)
{
    if (seen.insert(recipient).second)
        sent.push_back(recipient);
}

void TAlarmEmailProcessor::ProcessAutoAlarms()
{
    std::vector<TDropFile> files;
    for (const std::string &path : DropFiles(FConfiguration.AlarmsDrop, "Alarm")) {
        TDropFile file{path, {}, {}, {}};
        try {
            if (!file.Email.LoadEmailFromAlarmFile(path))
                continue;
        } catch (const std::exception &e) {
            // Kept for the next pass.
            LogUnreadable(path, "Exception TThreadAlarmEmails.ProcessAutoAlarms.LoadingEmail:" + path + ":" +
                                    Described(e));
            continue;
        }
        file.OwedAddresses = file.Email.Addresses;
        file.OwedNumbers = file.Email.SMSNumbers;
        files.push_back(std::move(file));
    }
    if (files.empty())
        return;

    // Each address with the files that name it, in order of first appearance.
    std::vector<std::string> addresses;
    std::unordered_map<std::string, std::vector<std::size_t>> filesOf;
    for (std::size_t i = 0; i < files.size(); ++i)
        for (const std::string &address : files[i].Email.Addresses) {
            auto [at, added] = filesOf.try_emplace(address);
            if (added)
                addresses.push_back(address);
            if (at->second.empty() || at->second.back() != i)
                at->second.push_back(i);
        }

    const TDateTime expiry = Now() + FConfiguration.NotificationsExpiry / HoursPerDay;
    TEmailParameters parameters = Parameters(BatchedPriority, BatchedRetriesMax, BatchedRetryInterval, true, expiry,
                                             FConfiguration.TimeWindowStart, FConfiguration.TimeWindowStop);
    for (const std::string &address : addresses) {
        const std::vector<std::size_t> &named = filesOf[address];
        parameters.Address = address;
        parameters.MessageLines.clear();
        for (const std::size_t i : named)
            parameters.MessageLines.insert(parameters.MessageLines.end(), files[i].Email.Content.begin(),
                                           files[i].Email.Content.end());
        try {
            Queue(FOutbox.AddEmail(parameters));
        } catch (const std::exception &e) {
            Note("Exception TThreadAlarmEmails.BatchProcessAutoAlarmEmails.AddEmail:" + address + ":" + Described(e));
            continue;
        }
        for (const std::size_t i : named)
            std::erase(files[i].OwedAddresses, address);
        ++FAlarmCount;
        if (FConfiguration.Debug)
            Note("[Alarms]Alarm Count:" + std::to_string(FAlarmCount));
        NoteSent(FAddressesSent, FAddressesSeen, address);
    }

    parameters.RaiseVeltoAlarm = false;
    for (TDropFile &file : files) {
        parameters.MessageLines = file.Email.Content;
        for (const std::string &number : file.Email.SMSNumbers) {
            parameters.Address = number;
            try {
                Queue(FOutbox.AddSMS(parameters));
            } catch (const std::exception &e) {
                Note("Exception TThreadAlarmEmails.ProcessAutoAlarmEmails.AddSMS:" + number + ":" + Described(e));
                continue;
            }
            std::erase(file.OwedNumbers, number);
            NoteSent(FNumbersSent, FNumbersSeen, number);
        }
    }

    for (TDropFile &file : files) {
        try {
            Settle(file);
        } catch (const std::exception &e) {
            Note("Exception TThreadAlarmEmails.ProcessAutoAlarms.LoadingEmail:" + file.Path + ":" + Described(e));
        }
    }
}

void TAlarmEmailProcessor::SendLimitNotices()
{
    const TDateTime resume = StartOfTheDay(Now()) + 1.0 + TimeOfDay(FConfiguration.TimeWindowStart);
    const std::string at = FormatDateTime(DateTimeForm, resume);
    TEmailParameters parameters =
        Parameters(LimitPriority, BatchedRetriesMax, LimitRetryInterval, false, resume, WholeDayStart, WholeDayEnd);
    parameters.Subject = LimitSubject;
    parameters.MessageLines = {"The maximum number of alarm emails have been sent for today.",
                               "Alarms will resume sending at " + at,
                               "All new alarms will be collected and sent as one email at " + at};
    for (const std::string &address : FAddressesSent) {
        parameters.Address = address;
        FOutbox.AddEmail(parameters);
        Note("[Alarms]Sent Limit Email to:" + address);
    }
    parameters.MessageLines.back() = "All new alarms will be collected and sent at " + at;
    for (const std::string &number : FNumbersSent) {
        parameters.Address = number;
        FOutbox.AddSMS(parameters);
        Note("[Alarms]Sent Limit SMS to:" + number);
    }
}

void TAlarmEmailProcessor::ResetAfterMidnight()
{
    const TDateTime now = Now();
    if (now <= EndOfTheDay(FLastReset))
        return;
    Note("[Alarms]Reset Alarm Limit Count");
    FLastReset = now;
    FAlarmCount = 0;
    FLimitNoticesSent = false;
    FAddressesSent.clear();
    FAddressesSeen.clear();
    FNumbersSent.clear();
    FNumbersSeen.clear();
}

TThreadAlarmEmails::TThreadAlarmEmails(TAlarmEmailsOptions options, const TEmailConfiguration &configuration,
                                       TCvCSVLog &log)
    : FPass(options.Pass),
      FProcessor(options, configuration, log),
      FThread("TThreadAlarmEmails", [this](TKroThread &thread) {
          do
              FProcessor.Pass();
          while (thread.Sleep(FPass));
      })
{
    FThread.Start();
}

TThreadAlarmEmails::~TThreadAlarmEmails() = default;

void TThreadAlarmEmails::Terminate()
{
    FThread.RequestStop();
}

void TThreadAlarmEmails::Stop()
{
    FThread.Stop();
}

} // namespace emaildispatcher
