/*
 * Queues the files of the reports drop folder as e-mails from a thread of its own. The constructor
 * starts the thread, whose loop in Execute polls once per pass for two reasons to call Run: the
 * trigger file and the elapsed interval. Run fills one template from the configuration and hands
 * it with the files found to MailFileGroups, which works through FOutbox. A failed run ends
 * neither the loop nor the thread, so the next run can pick the files up again.
 */
#include "emaildispatcher/uThreadReportEmails.h"

#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uFileEmails.h"
#include "KroShare/uKroClock.h"

#include <cmath>
#include <filesystem>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr int ReportPriority = 160;
constexpr std::string_view Prefix = "[Reports]";
constexpr double MSecsPerSecond = 1000.0;

// Whole seconds from `from` to `to`; 3600.999 s are 3600.
long long WholeSecondsBetween(TDateTime from, TDateTime to)
{
    // Times are fractions of a day, so the difference is rounded to whole milliseconds before the
    // integer division drops the rest. Without the rounding a span of exactly 3600 s could come
    // out a hair short and count as 3599.
    return std::llround((to - from) * MSecsPerDay) / static_cast<long long>(MSecsPerSecond);
}

} // namespace

TThreadReportEmails::TThreadReportEmails(TReportEmailsOptions options, const TEmailConfiguration &configuration,
                                         TCvCSVLog &log)
    : FOptions(std::move(options)),
      FConfiguration(configuration),
      FLog(log),
      FTrigger((fs::path(configuration.ProgramFolder()) / "Report.Trigger").string()),
      FOutbox(FOptions.OutboxFolder, FOptions.CounterFile, FOptions.ObjectKey),
      FLastRun(Now()),
      FThread("TThreadReportEmails", [this](TKroThread &thread) { Execute(thread); })
{
    FThread.Start();
}

TThreadReportEmails::~TThreadReportEmails() = default;

void TThreadReportEmails::Terminate()
{
    FThread.RequestStop();
}

void TThreadReportEmails::Stop()
{
    FThread.Stop();
}

void TThreadReportEmails::Execute(TKroThread &thread)
{
    const std::string prefix(Prefix);
    FLog.Log(prefix + "Interval:" + std::to_string(FConfiguration.ReportsInterval));
    FLog.Log(prefix + "Testing/Trigger Filename:" + FTrigger);
    while (!thread.StopRequested()) {
        try {
            if (fs::exists(FTrigger)) {
                // The trigger goes before the run, so one trigger file gives one run even when
                // that run throws. FLastRun is left alone here: a triggered run does not put off
                // the next interval run.
                fs::remove(FTrigger);
                Run();
            }
        } catch (const std::exception &) {
            // The files stay for the next run.
        }
        const TDateTime now = Now();
        // Strictly more than the interval: with 3600, a span of 3600.999 s still waits and 3601 s
        // runs.
        if (WholeSecondsBetween(FLastRun, now) > FConfiguration.ReportsInterval) {
            try {
                Run();
            } catch (const std::exception &) {
                // As above.
            }
            // Set after a failed run too, so a failure waits a full interval instead of repeating
            // on each pass. The time is the one taken before the run, so the run's own duration
            // counts towards the next interval.
            FLastRun = now;
        }
        thread.Sleep(FOptions.Pass);
    }
}

void TThreadReportEmails::Run()
{
    TFileEmailTemplate email;
    email.Subject = FConfiguration.ReportsSubject + " " + FConfiguration.Company + " - " + FConfiguration.Facility +
                    " - " + FConfiguration.CountryCode;
    email.SenderAddress = FConfiguration.ReportsSenderAddress;
    email.SenderDescription = FConfiguration.ReportsSenderDescription;
    email.Priority = ReportPriority;
    email.ExpiryHours = FConfiguration.ReportsExpiry;
    email.Addresses = FConfiguration.ReportsEmail;
    MailFileGroups(FOutbox, email, ListFiles(FConfiguration.ReportsDrop, {".pdf", ".csv"}),
                   FConfiguration.ReportsFilesPerEmail, FLog, Prefix);
}

} // namespace emaildispatcher
