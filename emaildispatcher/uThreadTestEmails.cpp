/*
 * Turns request files into test e-mails and clears away old test results, both on one thread. Each
 * pass of Execute first lets AddTests load, queue and delete the waiting requests, then lets
 * CleanTestResults age the result folders. A request that throws on the way is answered by
 * WriteFailure with a result in Test<id>/Email.ini, the same path the cleaning reads later. Errors
 * are caught per request and per result folder, so one bad file does not hold up the others.
 */
#include "emaildispatcher/uThreadTestEmails.h"

#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "services/uEmailFolders.h"
#include "services/uTestEmailObject.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr int TestPriority = 10000;
constexpr int ResultLifeMinutes = 30;
constexpr double HoursPerDay = 24.0;
constexpr long long MSecsPerMinute = 60000;

// "<class name>,<message>", as the producer's log lines show an exception.
std::string Described(const std::exception &e)
{
    return ExceptionClassName(e) + "," + e.what();
}

// n of "Test<n>.ini"; nothing for any other name.
std::optional<int> TestIdOfFileName(const std::string &name)
{
    constexpr std::string_view Prefix = "Test";
    constexpr std::string_view Suffix = ".ini";
    // The length check refuses a bare "Test.ini", so at least one character is left between prefix
    // and suffix and digits.front() below is valid.
    if (name.size() <= Prefix.size() + Suffix.size() || !name.starts_with(Prefix) || !name.ends_with(Suffix))
        return std::nullopt;
    // "Test42.ini" has 10 characters; less 4 for the prefix and 4 for the suffix, 2 remain: "42".
    const std::string_view digits(name.data() + Prefix.size(), name.size() - Prefix.size() - Suffix.size());
    int id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // from_chars stops at the first character that is no digit, so the end must be reached for
    // "Test12a.ini" to be refused. A number too large for int sets the error. A minus sign would
    // be parsed, hence its own check.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.front() == '-' || digits.front() == '+')
        return std::nullopt;
    return id;
}

bool IsRequestFile(const fs::directory_entry &entry)
{
    std::error_code error;
    std::string extension = entry.path().extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // With the error code, a file that vanishes between listing and check counts as no request
    // instead of throwing and ending the pass.
    return extension == ".ini" && entry.is_regular_file(error);
}

// The body lines of the request's content.
std::vector<std::string> MessageLines(const std::string &content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits at each line feed and drops one carriage return before it: "a\r\nb" gives "a" and
    // "b". A final line feed gives a last empty line, and empty content gives one empty line, so
    // the result is never empty.
    for (;;) {
        const std::size_t end = content.find('\n', start);
        std::string line = content.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.ends_with('\r'))
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

} // namespace

TThreadTestEmails::TThreadTestEmails(TTestEmailsOptions options, const TEmailConfiguration &configuration,
                                     TCvCSVLog &log)
    : FOptions(std::move(options)),
      FConfiguration(configuration),
      FLog(log),
      FOutbox(FOptions.OutboxFolder, FOptions.CounterFile, FOptions.ObjectKey),
      FThread("TThreadTestEmails", [this](TKroThread &thread) { Execute(thread); })
{
    // Both folders must exist before the thread starts, since its first pass iterates them and a
    // missing folder throws.
    MakePrivateFolder(FConfiguration.EmailTest);
    MakePrivateFolder(FConfiguration.EmailTestResult);
    FThread.Start();
}

TThreadTestEmails::~TThreadTestEmails() = default;

void TThreadTestEmails::Terminate()
{
    FThread.RequestStop();
}

void TThreadTestEmails::Stop()
{
    FThread.Stop();
}

void TThreadTestEmails::Execute(TKroThread &thread)
{
    FLog.Log("[TThreadTestEmails]Schedule:" + FormatDateTime("hh:nn:ss", FConfiguration.HeartbeatSchedule));
    // A stop request is looked at between passes, so a pass under way finishes first.
    while (!thread.StopRequested()) {
        try {
            AddTests();
        } catch (const std::exception &e) {
            FLog.Log("[TThreadTestEmails]Exception TThreadTestEmails.Execute:" + Described(e));
        }
        // A separate try, so results are still cleaned when adding tests fails, for example
        // because the test folder cannot be listed.
        try {
            CleanTestResults();
        } catch (const std::exception &e) {
            FLog.Log("[TThreadTestEmails]Exception TThreadTestEmails.Execute:" + Described(e));
        }
        thread.Sleep(FOptions.Pass);
    }
}

void TThreadTestEmails::AddTests()
{
    // The names are gathered before any work, because the loop below deletes files from the folder
    // being listed. They are sorted as text, so Test10.ini comes before Test2.ini.
    std::vector<std::string> files;
    for (const fs::directory_entry &entry : fs::directory_iterator(FConfiguration.EmailTest))
        if (IsRequestFile(entry))
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string &file : files) {
        AddTest(file);
        std::error_code error;
        // The request goes whether or not it could be queued, so it is tried once. A file that is
        // already gone gives false without an error and is not logged.
        if (!fs::remove(file, error) && error)
            FLog.Log("[TThreadTestEmails]Failed to delete test file:" + file + ":EInOutError," + error.message());
    }
}

void TThreadTestEmails::AddTest(const std::string &fileName)
{
    TTestEmailObject request(FConfiguration.TestRequestKey);
    // Set by a load that finds an id, also when a later check fails.
    constexpr int NoId = -1;
    request.Id = NoId;
    try {
        if (!request.LoadFromDisk(fileName))
            return;

        TEmailObject email(FOptions.ObjectKey);
        const TDateTime now = Now();
        email.TestId = request.Id;
        email.Subject = request.Subject;
        email.Addresses = {request.Email};
        email.SenderAddress = request.SenderAddress;
        email.SenderDescription = request.SenderDescription;
        // The expiry is given in hours and added in days: 12 hours add 0.5.
        email.Expiry = now + FConfiguration.HeartbeatExpiry / HoursPerDay;
        email.Delete = true;
        email.RetryInterval = 1;
        email.RetriesMax = 1;
        email.RaiseVeltoAlarm = false;
        // Due at once and at any time of day, since someone may be waiting for the result.
        email.Schedule = now;
        email.WindowStart = WholeDayStart;
        email.WindowEnd = WholeDayEnd;
        email.Priority = TestPriority;
        email.LogSocket = true;
        email.IsTest = true;
        email.SMTPHost = request.SMTPServer;
        email.SMTPPort = request.SMTPPort;
        email.SMTPTLS = request.SMTPTLS;
        email.SMTPSSL = request.SMTPSSL;
        email.SMTPUsername = request.SMTPUsername;
        email.SMTPPassword = request.SMTPPassword;
        FOutbox.AddEmailObject(email, {}, MessageLines(request.Content), {});
    } catch (const std::exception &e) {
        FLog.Log("[TThreadTestEmails]Failed to do test for file:" + fileName + ":" + Described(e));
        // Without an id the file's own number names the result.
        const std::optional<int> testId =
            request.Id != NoId ? request.Id : TestIdOfFileName(fs::path(fileName).filename().string());
        // With neither a loaded id nor a number in the file name there is no folder to name, and
        // the log line above is the only trace.
        if (testId)
            WriteFailure(*testId, e.what());
    }
}

void TThreadTestEmails::WriteFailure(int testId, const std::string &reason)
{
    // This runs inside AddTest's handler. An exception leaving it would skip the deletion of the
    // request and the rest of the pass, so it is logged here instead.
    try {
        const std::string folder = (fs::path(FConfiguration.EmailTestResult) / ("Test" + std::to_string(testId))).string();
        MakePrivateFolder(folder);
        TEmailObject result(FOptions.ObjectKey);
        result.TestId = testId;
        result.IsTest = true;
        // CleanTestResults measures the age of the result from this time.
        result.Timestamp = Now();
        result.Status = "FAIL";
        result.LastError = reason;
        result.SaveToDisk((fs::path(folder) / "Email.ini").string());
    } catch (const std::exception &e) {
        FLog.Log("[TThreadTestEmails]Failed to write the result of test:" + std::to_string(testId) + ":" +
                 Described(e));
    }
}

void TThreadTestEmails::CleanTestResults()
{
    const TDateTime now = Now();
    for (const fs::directory_entry &entry : fs::directory_iterator(FConfiguration.EmailTestResult)) {
        std::error_code error;
        // is_directory follows links, so links are ruled out separately and only real folders are
        // considered for removal.
        if (!entry.is_directory(error) || entry.is_symlink(error))
            continue;
        const std::string folder = entry.path().string();
        try {
            TEmailObject result(FOptions.ObjectKey);
            // A folder whose result does not load has no known age and is left in place.
            if (!result.LoadFromDisk((entry.path() / "Email.ini").string()))
                continue;
            // Whole minutes: 30 minutes and 59 seconds are 30.
            const auto age = std::llround(std::abs(now - result.Timestamp) * MSecsPerDay);
            // The division drops the seconds: at 30:59 the age is 1859000 / 60000 = 30 and the
            // folder stays, at 31:00 it is 31 and the folder goes. The age is absolute, so a
            // timestamp ahead of the clock expires in the same way.
            if (age / MSecsPerMinute > ResultLifeMinutes)
                fs::remove_all(entry.path());
        } catch (const std::exception &e) {
            FLog.Log("[TThreadTestEmails]Failed to clear test for:" + folder + ":" + Described(e));
        }
    }
}

} // namespace emaildispatcher
