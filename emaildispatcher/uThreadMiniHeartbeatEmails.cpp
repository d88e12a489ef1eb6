#include "emaildispatcher/uThreadMiniHeartbeatEmails.h"

#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uHeartbeatSubject.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"

#include <cmath>
#include <filesystem>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr int TickPriority = 160;
constexpr int TickRetriesMax = 65535;
constexpr int TickRetryInterval = 43200;
constexpr double HoursPerDay = 24.0;

} // namespace

TThreadMiniHeartbeatEmails::TThreadMiniHeartbeatEmails(TMiniHeartbeatEmailsOptions options,
                                                       const TEmailConfiguration &configuration, TCvCSVLog &log)
    : FOptions(std::move(options)),
      FConfiguration(configuration),
      FLog(log),
      FTriggerFile((fs::path(FOptions.ProgramFolder) / "MiniHeartbeat.Trigger").string()),
      FStarted(Now()),
      FOutbox(FOptions.OutboxFolder, FOptions.CounterFile, FOptions.ObjectKey),
      FThread("TThreadMiniHeartbeatEmails", [this](TKroThread &thread) { Execute(thread); })
{
    FThread.Start();
}

TThreadMiniHeartbeatEmails::~TThreadMiniHeartbeatEmails() = default;

void TThreadMiniHeartbeatEmails::Stop()
{
    FThread.Stop();
}

void TThreadMiniHeartbeatEmails::QueueEmails(const std::string &kind, const std::vector<std::string> &lines)
{
    const TDateTime now = Now();
    for (const std::string &address : FConfiguration.HeartbeatEmail) {
        TEmailParameters email;
        email.R3300ID = 0;
        email.Subject = HeartbeatSubject(kind, FConfiguration, now);
        email.Address = address;
        email.SenderAddress = FConfiguration.ExportSenderAddress;
        email.SenderDescription = FConfiguration.ExportSenderDescription;
        email.Expiry = now + FConfiguration.HeartbeatExpiry / HoursPerDay;
        email.Delete = true;
        email.RetryInterval = TickRetryInterval;
        email.RetriesMax = TickRetriesMax;
        email.RaiseVeltoAlarm = false;
        email.Schedule = now;
        email.MessageLines = lines;
        email.Priority = TickPriority;
        FOutbox.AddEmail(email);
    }
}

void TThreadMiniHeartbeatEmails::SendResetEmail()
{
    QueueEmails("Reset", {"Reset", "Local DateTime:" + DateTimeToStr(Now()), "Next Tick:" + DateTimeToStr(FLastTick)});
}

void TThreadMiniHeartbeatEmails::ProcessMiniHeartbeatEmails()
{
    const auto upHours = static_cast<long long>(std::floor((Now() - FStarted) * HoursPerDay));
    QueueEmails("Tick", {"Tick", "Local DateTime:" + DateTimeToStr(Now()), "Next Tick:" + DateTimeToStr(FLastTick),
                         "Up Time(Hours):" + std::to_string(upHours)});
}

void TThreadMiniHeartbeatEmails::Execute(TKroThread &thread)
{
    FLog.Log("[Mini Heartbeat]Schedule:" + FormatDateTime("hh:nn:ss", FConfiguration.HeartbeatSchedule));
    FLog.Log("[Mini Heartbeat]Testing/Trigger Filename:" + FTriggerFile);
    FLastTick = EndOfTheDay(Now());
    try {
        SendResetEmail();
    } catch (const std::exception &e) {
        FLog.Log("Exception TThreadMiniHeartbeatEmails.SendResetEmail:" + ExceptionClassName(e) + "," + e.what());
    }
    while (!thread.StopRequested()) {
        try {
            const TDateTime now = Now();
            if (now > StartOfTheDay(now) + FConfiguration.HeartbeatSchedule.Value && FLastTick < EndOfTheDay(now)) {
                FLastTick = EndOfTheDay(now);
                try {
                    ProcessMiniHeartbeatEmails();
                } catch (const std::exception &e) {
                    FLog.Log("TThreadMiniHeartbeatEmails.Execute ProcessMiniHearbeatEmails Failed:" +
                             ExceptionClassName(e) + ":" + e.what());
                }
            }
            std::error_code error;
            if (fs::exists(FTriggerFile, error)) {
                try {
                    FLog.Log("[Mini Heartbeat]Testing/Trigger Begin");
                    fs::remove(FTriggerFile);
                    ProcessMiniHeartbeatEmails();
                    FLog.Log("[Mini Heartbeat]Testing/Trigger Finished");
                } catch (const std::exception &e) {
                    FLog.Log("[Heartbeat]Exception:" + ExceptionClassName(e) + "-" + e.what());
                }
            }
        } catch (const std::exception &e) {
            FLog.Log("Exception TThreadMiniHeartbeatEmails.Execute:" + ExceptionClassName(e) + "," + e.what());
        }
        thread.Sleep(FOptions.Pass);
    }
}

} // namespace emaildispatcher
