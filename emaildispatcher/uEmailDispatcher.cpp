#include "emaildispatcher/uEmailDispatcher.h"

#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uThreadAlarmEmails.h"
#include "emaildispatcher/uThreadDataEmails.h"
#include "emaildispatcher/uThreadDirectDataEmails.h"
#include "emaildispatcher/uThreadEmailOutbox.h"
#include "emaildispatcher/uThreadHeartbeatEmails.h"
#include "emaildispatcher/uThreadMiniHeartbeatEmails.h"
#include "emaildispatcher/uThreadReportEmails.h"
#include "emaildispatcher/uThreadTestEmails.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "KroShare/uKroStrings.h"
#include "KroShare/uKroThread.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uPublishedSecrets.h"
#include "KroShare/uVeltoSecurity.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <random>

namespace emaildispatcher {

namespace fs = std::filesystem;

namespace {

constexpr const char *ApplicationName = "CvEmailDispatcher";
constexpr double SecondsPerDay = 86400.0;
constexpr long long SecondsPerHour = 3600;
constexpr std::size_t StartLineRule = 219;
constexpr std::chrono::milliseconds SeedTick{1000};

std::mutex GeneratorLock;
// Guarded by GeneratorLock.
std::mt19937 Generator;

// What a producer is given when it is created.
struct TProducerContext {
    const TEmailConfiguration &Configuration;
    TCvCSVLog &Log;
    const TEmailDispatcherOptions &Options;
    // Its own outbox folder, already registered with the sending thread.
    std::string OutboxFolder;
    std::string CounterFile;
    std::string ObjectKey;
};

// A running producer; destroying it ends its thread and waits for it.
using TRunningProducer = std::shared_ptr<void>;

struct TProducerEntry {
    bool (*Enabled)(const TEmailConfiguration &);
    // Why an enabled producer cannot run on these settings; empty when it
    // can. Null for a producer that always can.
    std::string (*Unusable)(const TEmailConfiguration &);
    // Below the base folder.
    const char *OutboxFolder;
    // Producers are ended in rising order of this rank.
    int StopRank;
    TRunningProducer (*Create)(const TProducerContext &);
};

TRunningProducer CreateTestEmails(const TProducerContext &context)
{
    TTestEmailsOptions options;
    options.OutboxFolder = context.OutboxFolder;
    options.CounterFile = context.CounterFile;
    options.ObjectKey = context.ObjectKey;
    options.Pass = context.Options.TestPass;
    return std::make_shared<TThreadTestEmails>(std::move(options), context.Configuration, context.Log);
}

// The heartbeat producers run for a set [server] host with [Heartbeat] on.
bool HeartbeatEnabled(const TEmailConfiguration &configuration)
{
    return !configuration.Host.empty() && configuration.HeartbeatEnabled;
}

TRunningProducer CreateHeartbeatEmails(const TProducerContext &context)
{
    THeartbeatEmailsOptions options;
    options.OutboxFolder = context.OutboxFolder;
    options.ExportOutboxFolder = (context.Options.BaseFolder / "Emails/Outbox/Export").string();
    options.CounterFile = context.CounterFile;
    options.ObjectKey = context.ObjectKey;
    options.ProgramFolder = context.Options.BaseFolder.string();
    options.Pass = context.Options.HeartbeatPass;
    return std::make_shared<TThreadHeartbeatEmails>(std::move(options), context.Configuration, context.Log);
}

TRunningProducer CreateMiniHeartbeatEmails(const TProducerContext &context)
{
    TMiniHeartbeatEmailsOptions options;
    options.OutboxFolder = context.OutboxFolder;
    options.CounterFile = context.CounterFile;
    options.ObjectKey = context.ObjectKey;
    options.ProgramFolder = context.Options.BaseFolder.string();
    options.Pass = context.Options.MiniHeartbeatPass;
    return std::make_shared<TThreadMiniHeartbeatEmails>(std::move(options), context.Configuration, context.Log);
}

// The mail server refuses a message without a sender, so every alarm and
// notification would fail in the outbox: the producer does not start, and
// the drop files wait for a start with the setting.
std::string AlarmEmailsUnusable(const TEmailConfiguration &configuration)
{
    if (!Trim(configuration.NotificationsSenderAddress).empty())
        return {};
    return "The alarm and notification e-mails are not started: [Notifications] sender_address in "
           "CvEmailDispatcher.ini is empty; set the sender's address there and start the dispatcher again";
}

TRunningProducer CreateAlarmEmails(const TProducerContext &context)
{
    TAlarmEmailsOptions options;
    options.OutboxFolder = context.OutboxFolder;
    options.CounterFile = context.CounterFile;
    options.ObjectKey = context.ObjectKey;
    options.Pass = context.Options.AlarmPass;
    return std::make_shared<TThreadAlarmEmails>(std::move(options), context.Configuration, context.Log);
}

TRunningProducer CreateDataEmails(const TProducerContext &context)
{
    TDataEmailsOptions options;
    options.OutboxFolder = context.OutboxFolder;
    options.CounterFile = context.CounterFile;
    options.ObjectKey = context.ObjectKey;
    options.Pass = context.Options.DataPass;
    return std::make_shared<TThreadDataEmails>(std::move(options), context.Configuration, context.Log);
}

TRunningProducer CreateDirectDataEmails(const TProducerContext &context)
{
    TDirectDataEmailsOptions options;
    options.OutboxFolder = context.OutboxFolder;
    options.CounterFile = context.CounterFile;
    options.ObjectKey = context.ObjectKey;
    options.ArchivePassword = DirectDataArchivePassword((context.Options.BaseFolder / "security.dat").string());
    options.Pass = context.Options.DirectDataPass;
    options.FolderPause = context.Options.DirectDataFolderPause;
    return std::make_shared<TThreadDirectDataEmails>(std::move(options), context.Configuration, context.Log);
}

TRunningProducer CreateReportEmails(const TProducerContext &context)
{
    TReportEmailsOptions options;
    options.OutboxFolder = context.OutboxFolder;
    options.CounterFile = context.CounterFile;
    options.ObjectKey = context.ObjectKey;
    options.Pass = context.Options.ReportPass;
    return std::make_shared<TThreadReportEmails>(std::move(options), context.Configuration, context.Log);
}

// The producers in their order of creation, each with the condition of the
// settings that starts it, the outbox folder it alone queues into, and its
// place in the stop order: test, mini heartbeat, heartbeat, alarm, data,
// direct data, report.
const TProducerEntry Producers[] = {
    {[](const TEmailConfiguration &c) { return c.NotificationsEnabled; }, AlarmEmailsUnusable, "Emails/Outbox/Alarms", 3,
     CreateAlarmEmails},
    {[](const TEmailConfiguration &c) { return c.ExportEnabled; }, nullptr, "Emails/Outbox/Export", 4,
     CreateDataEmails},
    {[](const TEmailConfiguration &c) { return c.ExportEnabled; }, nullptr, "Emails/Outbox/DirectExport", 5,
     CreateDirectDataEmails},
    {HeartbeatEnabled, nullptr, "Emails/Outbox/Heartbeat", 2, CreateHeartbeatEmails},
    {HeartbeatEnabled, nullptr, "Emails/Outbox/MiniHeartbeat", 1, CreateMiniHeartbeatEmails},
    {[](const TEmailConfiguration &c) { return c.ReportsEnabled; }, nullptr, "Emails/Outbox/Reports", 6,
     CreateReportEmails},
    {[](const TEmailConfiguration &) { return true; }, nullptr, "Emails/Outbox/Test", 0, CreateTestEmails},
};

// The key of the e-mail object files' cipher: the credentials store's, or
// the shared default without one.
std::string ObjectKey(const fs::path &baseFolder)
{
    try {
        return EmailObjectKey(TVeltoSecurity((baseFolder / "security.dat").string()));
    } catch (const std::exception &) {
        return std::string(DefaultEmailObjectKey);
    }
}

TEmailOutboxOptions OutboxOptions(const TEmailConfiguration &configuration, const TEmailDispatcherOptions &options,
                                  std::string objectKey)
{
    TEmailOutboxOptions outbox;
    outbox.Host = configuration.Host;
    outbox.Port = std::to_string(configuration.Port);
    outbox.UserName = configuration.Username;
    outbox.Password = configuration.Password;
    outbox.SSL = configuration.SSL;
    outbox.TLS = configuration.TLS;
    outbox.Validate = configuration.Validate;
    outbox.Debug = configuration.Debug;
    outbox.Detailed = configuration.Detailed;
    outbox.LogFolder = configuration.Log;
    outbox.TrashFolder = configuration.Trash;
    outbox.ErrorFolder = configuration.Error;
    outbox.TestResultFolder = configuration.EmailTestResult;
    outbox.ProgramFolder = options.BaseFolder.string();
    outbox.ObjectKey = std::move(objectKey);
    outbox.PassInterval = options.OutboxPass;
    outbox.PauseBeforeSend = options.PauseBeforeSend;
    return outbox;
}

} // namespace

class TEmailDispatcher::TImpl {
public:
    explicit TImpl(TEmailDispatcherOptions options)
        : FOptions(std::move(options)), FSeedTimer("TimerTick", [](TKroThread &thread) {
              do
                  GenerateSeed();
              while (thread.Sleep(SeedTick));
          })
    {
        GenerateSeed();
        FSeedTimer.Start();
    }

    void Start()
    {
        if (FStarted)
            throw EAssertionFailed("The e-mail dispatcher runs already");
        FStarted = true;

        FConfiguration = std::make_unique<TEmailConfiguration>(FOptions.BaseFolder.string());
        FConfiguration->ReadConfiguration();

        FLog = std::make_unique<TCvCSVLog>();
        FLog->SetFilename((fs::path(FConfiguration->Log) / "CvEmailDispatcher.log").string());
        FLog->Log("[Start CvEmailDispatcher V" + ProgramVersion() + "]" + std::string(StartLineRule, '='));
        for (const std::string &warning :
             PublishedSecretWarnings((FOptions.BaseFolder / "security.dat").string(),
                                     {{VeltoSecuritySlot::MailObjectKey, DefaultEmailObjectKey},
                                      {VeltoSecuritySlot::TestRequestKey, DefaultTestRequestKey},
                                      {VeltoSecuritySlot::DirectDataArchivePassword, DefaultDirectDataArchivePassword},
                                      {VeltoSecuritySlot::DispatcherPasswordKey, DefaultDispatcherPasswordKey}}))
            FLog->Log("[Warning]" + warning);

        const std::string objectKey = ObjectKey(FOptions.BaseFolder);
        FOutbox = std::make_unique<TThreadEmailOutbox>(OutboxOptions(*FConfiguration, FOptions, objectKey), *FLog);

        for (const TProducerEntry &entry : Producers) {
            if (!entry.Enabled(*FConfiguration))
                continue;
            if (const std::string unusable = entry.Unusable ? entry.Unusable(*FConfiguration) : std::string();
                !unusable.empty()) {
                FLog->Log(unusable);
                LogToOSLog(ApplicationName, unusable, true);
                continue;
            }
            const TProducerContext context{*FConfiguration,
                                           *FLog,
                                           FOptions,
                                           (FOptions.BaseFolder / entry.OutboxFolder).string(),
                                           (FOptions.BaseFolder / "EmailIds.txt").string(),
                                           objectKey};
            FProducers.push_back({entry.StopRank, entry.Create(context)});
            FOutbox->RegisterOutbox(context.OutboxFolder);
        }
        std::stable_sort(FProducers.begin(), FProducers.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
    }

    void Stop()
    {
        if (!FOutbox && FProducers.empty())
            return;
        // Each producer's thread ends, and is waited for, before the next.
        for (auto &[rank, producer] : FProducers)
            producer.reset();
        FProducers.clear();
        std::this_thread::sleep_for(FOptions.PauseBeforeOutboxStop);
        if (FOutbox)
            FOutbox->Stop();
        FOutbox.reset();
        FConfiguration.reset();
        FLog.reset();
    }

    ~TImpl() { Stop(); }

private:
    // Constant after construction.
    const TEmailDispatcherOptions FOptions;

    // The owner's thread alone.
    bool FStarted = false;
    std::unique_ptr<TEmailConfiguration> FConfiguration;
    std::unique_ptr<TCvCSVLog> FLog;
    std::unique_ptr<TThreadEmailOutbox> FOutbox;
    // In stop order.
    std::vector<std::pair<int, TRunningProducer>> FProducers;
    // Last: it ends first.
    TKroThread FSeedTimer;
};

TEmailDispatcher::TEmailDispatcher(TEmailDispatcherOptions options)
    : FImpl(std::make_unique<TImpl>(std::move(options)))
{
}

TEmailDispatcher::~TEmailDispatcher() = default;

void TEmailDispatcher::Start()
{
    FImpl->Start();
}

void TEmailDispatcher::Stop()
{
    FImpl->Stop();
}

long long TEmailDispatcher::GetUnixTimestamp()
{
    return std::llround((Now() - EncodeDate(1970, 1, 1)) * SecondsPerDay);
}

void TEmailDispatcher::GenerateSeed()
{
    const auto hour = static_cast<std::uint32_t>(GetUnixTimestamp() / SecondsPerHour);
    const std::lock_guard lock(GeneratorLock);
    Generator.seed(hour);
}

std::vector<std::uint32_t> TEmailDispatcher::DrawRandom(std::size_t count)
{
    std::vector<std::uint32_t> numbers(count);
    const std::lock_guard lock(GeneratorLock);
    for (std::uint32_t &number : numbers)
        number = static_cast<std::uint32_t>(Generator());
    return numbers;
}

} // namespace emaildispatcher
