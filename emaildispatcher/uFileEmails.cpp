#include "emaildispatcher/uFileEmails.h"

#include "services/uCvCSVLog.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr double HoursPerDay = 24.0;
constexpr int RetryIntervalSeconds = 600;
constexpr int RetriesMax = 65535;
constexpr double DaysPerYear = 365.0;

std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

std::vector<std::string> ListFiles(const std::string &folder, const std::vector<std::string> &extensions)
{
    std::vector<std::vector<std::string>> byExtension(extensions.size());
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.starts_with('.') || !it->is_regular_file(typeError))
            continue;
        const auto found = std::find(extensions.begin(), extensions.end(), LowerCase(it->path().extension().string()));
        if (found != extensions.end())
            byExtension[static_cast<std::size_t>(found - extensions.begin())].push_back(it->path().string());
    }
    std::vector<std::string> files;
    for (std::vector<std::string> &group : byExtension) {
        std::sort(group.begin(), group.end());
        files.insert(files.end(), group.begin(), group.end());
    }
    return files;
}

std::vector<std::vector<std::string>> SplitIntoGroups(const std::vector<std::string> &files, int size)
{
    std::vector<std::vector<std::string>> groups;
    const std::size_t step = size > 0 ? static_cast<std::size_t>(size) : std::max<std::size_t>(files.size(), 1);
    for (std::size_t start = 0; start < files.size(); start += step)
        groups.emplace_back(files.begin() + static_cast<std::ptrdiff_t>(start),
                            files.begin() + static_cast<std::ptrdiff_t>(std::min(files.size(), start + step)));
    return groups;
}

long long DaysSince2000(TDateTime now)
{
    return static_cast<long long>(std::floor(now - EncodeDate(2000, 1, 1)));
}

bool QueueFileGroup(TEmailOutbox &outbox, const TFileEmailTemplate &email, const std::vector<std::string> &files,
                    TCvCSVLog &log, std::string_view logPrefix)
{
    const TDateTime now = Now();
    TEmailParameters parameters;
    parameters.Subject = email.Subject;
    parameters.AttachmentPaths = files;
    parameters.SenderAddress = email.SenderAddress;
    parameters.SenderDescription = email.SenderDescription;
    parameters.Expiry = now + email.ExpiryHours / HoursPerDay;
    // Kept in the trash when it ends unsent: the data exists nowhere else.
    parameters.Delete = false;
    parameters.RetryInterval = RetryIntervalSeconds;
    parameters.RetriesMax = RetriesMax;
    parameters.Schedule = now;
    parameters.MessageLines = {std::string(FileEmailBody)};
    parameters.Priority = email.Priority;
    for (const std::string &address : email.Addresses) {
        parameters.Address = address;
        std::string failure = "an attachment could not be copied";
        try {
            if (outbox.AddEmail(parameters))
                continue;
        } catch (const std::exception &e) {
            failure = ExceptionClassName(e) + "-" + e.what();
        }
        log.Log(std::string(logPrefix) + "Failed to queue an e-mail for " + address + " with " +
                std::to_string(files.size()) + " files, first " + fs::path(files.front()).filename().string() +
                ", kept for the next run:" + failure);
        return false;
    }
    return true;
}

void DeleteFiles(const std::vector<std::string> &files, TCvCSVLog &log, std::string_view logPrefix)
{
    for (const std::string &file : files) {
        std::error_code error;
        if (!fs::remove(file, error) && error)
            log.Log(std::string(logPrefix) + "Error deleteing file:" + file);
    }
}

void MailFileGroups(TEmailOutbox &outbox, const TFileEmailTemplate &email, const std::vector<std::string> &files,
                    int filesPerEmail, TCvCSVLog &log, std::string_view logPrefix)
{
    for (const std::vector<std::string> &group : SplitIntoGroups(files, filesPerEmail))
        if (QueueFileGroup(outbox, email, group, log, logPrefix))
            DeleteFiles(group, log, logPrefix);
}

TDailyRule::TDailyRule(TDateTime now, TDateTime timeOfDay) : FTimeOfDay(timeOfDay), FLastRun(now - DaysPerYear) {}

bool TDailyRule::Due(TDateTime now)
{
    const TDateTime due = StartOfTheDay(now) + (FTimeOfDay - StartOfTheDay(FTimeOfDay));
    const TDateTime endOfToday = EndOfTheDay(now);
    if (now <= due || FLastRun >= endOfToday)
        return false;
    FLastRun = endOfToday;
    return true;
}

} // namespace emaildispatcher
