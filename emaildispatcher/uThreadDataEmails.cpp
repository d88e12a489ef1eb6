#include "emaildispatcher/uThreadDataEmails.h"

#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"

#include <filesystem>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr int DataPriority = 100;
constexpr std::string_view Prefix = "[Export]";

} // namespace

TThreadDataEmails::TThreadDataEmails(TDataEmailsOptions options, const TEmailConfiguration &configuration,
                                     TCvCSVLog &log)
    : FOptions(std::move(options)),
      FConfiguration(configuration),
      FLog(log),
      FTrigger((fs::path(configuration.ProgramFolder()) / "DataEmail.Trigger").string()),
      FOutbox(FOptions.OutboxFolder, FOptions.CounterFile, FOptions.ObjectKey),
      FDaily(Now(), configuration.ExportSchedule),
      FThread("TThreadDataEmails", [this](TKroThread &thread) { Execute(thread); })
{
    FThread.Start();
}

TThreadDataEmails::~TThreadDataEmails() = default;

void TThreadDataEmails::Terminate()
{
    FThread.RequestStop();
}

void TThreadDataEmails::Stop()
{
    FThread.Stop();
}

void TThreadDataEmails::Execute(TKroThread &thread)
{
    const std::string prefix(Prefix);
    FLog.Log(prefix + "Data Emails Schedule:" + FormatDateTime("hh:nn:ss", FConfiguration.ExportSchedule));
    FLog.Log(prefix + "Scan Folder:" + FConfiguration.ExportsDrop);
    FLog.Log(prefix + "Exports Drop:" + FConfiguration.ExportsDrop);
    FLog.Log(prefix + "Testing/Trigger Filename:" + FTrigger);
    while (!thread.StopRequested()) {
        try {
            if (FDaily.Due(Now()))
                Run();
        } catch (const std::exception &) {
            // The next day runs again; the files stay until then.
        }
        try {
            if (fs::exists(FTrigger)) {
                FLog.Log(prefix + "Testing/Trigger Begin");
                fs::remove(FTrigger);
                Run();
                FLog.Log(prefix + "Testing/Trigger Finished");
            }
        } catch (const std::exception &e) {
            FLog.Log(prefix + "Exception:" + ExceptionClassName(e) + "-" + e.what());
        }
        thread.Sleep(FOptions.Pass);
    }
}

void TThreadDataEmails::Run()
{
    const TDateTime now = Now();
    TFileEmailTemplate email;
    email.Subject = "Remote " + FConfiguration.Company + "-" + FConfiguration.Facility + "-" +
                    FConfiguration.CountryCode + " (" + std::to_string(DaysSince2000(now)) + ")" + " (" +
                    FormatDateTime("dd-mm-yy", now) + ")";
    email.SenderAddress = FConfiguration.ExportSenderAddress;
    email.SenderDescription = FConfiguration.ExportSenderDescription;
    email.Priority = DataPriority;
    email.ExpiryHours = FConfiguration.ExportExpiry;
    email.Addresses = FConfiguration.ExportEmail;
    // With files_per_email at 0 or below every file goes alone.
    const int perEmail = FConfiguration.ExportFilesPerEmail > 0 ? FConfiguration.ExportFilesPerEmail : 1;
    MailFileGroups(FOutbox, email, ListFiles(FConfiguration.ExportsDrop, {".zip"}), perEmail, FLog, Prefix);
}

} // namespace emaildispatcher
