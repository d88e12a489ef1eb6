#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uEmailDispatcher.h"
#include "emaildispatcher/uThreadHeartbeatEmails.h"
#include "emaildispatcher/uThreadMiniHeartbeatEmails.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "platform/uCvServiceStatus.h"
#include "testing/uFakeClock.h"
#include "testing/uFakeServiceControl.h"
#include "testing/uTestSupport.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace kroshare;
using namespace emaildispatcher;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

using TEntries = std::map<std::string, std::string>;

// Every entry of the archive, opened with the password; nothing when it does not open.
std::optional<TEntries> ReadZip(const fs::path &path, const std::string &password)
{
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    archive_read_support_format_zip(reader.get());
    archive_read_add_passphrase(reader.get(), password.c_str());
    if (archive_read_open_filename(reader.get(), path.c_str(), 65536) != ARCHIVE_OK)
        return std::nullopt;
    TEntries entries;
    archive_entry *entry = nullptr;
    int result = ARCHIVE_OK;
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        std::string data;
        char buffer[8192];
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
            data.append(buffer, static_cast<std::size_t>(got));
        if (got < 0)
            return std::nullopt;
        entries[archive_entry_pathname(entry)] = data;
    }
    if (result != ARCHIVE_EOF)
        return std::nullopt;
    return entries;
}

// What whoever opens a heartbeat archive does: seed the generator with the
// hour number of the local time and draw three numbers.
std::string PasswordOfTheHour(long long unixSeconds)
{
    std::mt19937 generator(static_cast<std::uint32_t>(unixSeconds / 3600));
    std::string password;
    for (int i = 0; i < 3; ++i)
        password += (i ? ":" : "") + std::to_string(generator() >> 8);
    return password;
}

void WriteWithFolders(const fs::path &path, const std::string &content)
{
    fs::create_directories(path.parent_path());
    WriteWholeFile(path, content);
}

struct TQueued {
    fs::path Folder;
    std::shared_ptr<TEmailObject> Email;
    std::string Message;
};

// The heartbeat producers in process, in a base folder of their own, on a
// clock that stands still after the day's schedule (06:00) and moves only
// when a test moves it.
class HeartbeatEmailsTest : public ::testing::Test {
protected:
    HeartbeatEmailsTest() : FClock(EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)), FConfiguration(FBase.Path().string())
    {
        FConfiguration.Log = FBase.File("LOG");
        FConfiguration.Temp = FBase.File("Emails/Temp");
        FConfiguration.Interval = FBase.File("Emails/Interval");
        FConfiguration.ExportsDrop = FBase.File("Emails/drop/exports");
        FConfiguration.AdminUtilityIni = FBase.File("VeltoAdminUtility.ini");
        FConfiguration.HeartbeatSchedule = EncodeTime(6, 0, 0, 0);
        FConfiguration.HeartbeatEmail = {"support@example.test", "second@example.test"};
        FConfiguration.Company = "Corvane";
        FConfiguration.Facility = "Plant";
        FConfiguration.CountryCode = "GB";
        FConfiguration.ExportSenderAddress = "velto@example.test";
        FConfiguration.ExportSenderDescription = "Velto";
        FConfiguration.Detailed = true;
        for (const std::string &folder : {FConfiguration.Log, FConfiguration.Temp, FConfiguration.Interval,
                                          FConfiguration.ExportsDrop})
            fs::create_directories(folder);
        FLog.SetFilename(FConfiguration.Log + "/CvEmailDispatcher.log");
    }

    void StartHeartbeat()
    {
        THeartbeatEmailsOptions options;
        options.OutboxFolder = FBase.File("Emails/Outbox/Heartbeat");
        options.ExportOutboxFolder = FBase.File("Emails/Outbox/Export");
        options.CounterFile = FBase.File("EmailIds.txt");
        options.ProgramFolder = FBase.Path().string();
        const auto services = std::make_shared<TFakeServiceControl>();
        services->AnswerEveryUnit(platform::TUnitState{"loaded", "active"});
        options.ServiceControl = services;
        options.Pass = 20ms;
        // As the dispatcher's timer does every second.
        TEmailDispatcher::GenerateSeed();
        FHeartbeat = std::make_unique<TThreadHeartbeatEmails>(options, FConfiguration, FLog);
    }

    void StartMiniHeartbeat()
    {
        TMiniHeartbeatEmailsOptions options;
        options.OutboxFolder = FBase.File("Emails/Outbox/MiniHeartbeat");
        options.CounterFile = FBase.File("EmailIds.txt");
        options.ProgramFolder = FBase.Path().string();
        options.Pass = 20ms;
        FMiniHeartbeat = std::make_unique<TThreadMiniHeartbeatEmails>(options, FConfiguration, FLog);
    }

    // The queued e-mails of an outbox, in the order of their ids.
    std::vector<TQueued> Queued(const std::string &outbox)
    {
        std::vector<TQueued> queued;
        std::error_code error;
        for (const fs::directory_entry &entry : fs::directory_iterator(FBase / "Emails/Outbox" / outbox, error)) {
            if (!entry.path().filename().string().starts_with("Email"))
                continue;
            TQueued one{entry.path(), std::make_shared<TEmailObject>(), ""};
            if (!one.Email->LoadFromDisk((entry.path() / "Email.ini").string()))
                continue;
            one.Message = ReadWholeFile(entry.path() / "Message.txt");
            queued.push_back(std::move(one));
        }
        std::sort(queued.begin(), queued.end(), [](const TQueued &a, const TQueued &b) { return a.Email->Id < b.Email->Id; });
        return queued;
    }

    // The producer removes the archive after it queued the last e-mail of
    // it, so an outbox that shows them all may still have it.
    bool TempEmptied()
    {
        return WaitFor([&] { return fs::is_empty(FConfiguration.Temp); });
    }

    bool WaitForCount(const std::string &outbox, std::size_t count)
    {
        return WaitFor([&] { return Queued(outbox).size() == count; });
    }

    // Creates the trigger and waits until the producer took it: a whole pass
    // on the clock as it now stands has run by then.
    bool Trigger(const std::string &name)
    {
        const fs::path trigger = FBase / name;
        WriteWholeFile(trigger, "");
        return WaitFor([&] { return !fs::exists(trigger); });
    }

    static std::size_t CountSubject(const std::vector<TQueued> &queued, const std::string &start)
    {
        return static_cast<std::size_t>(std::count_if(queued.begin(), queued.end(), [&](const TQueued &q) {
            return q.Email->Subject.starts_with(start);
        }));
    }

    TTempFolder FBase;
    TFakeClock FClock;
    TEmailConfiguration FConfiguration;
    TCvCSVLog FLog;
    std::unique_ptr<TThreadHeartbeatEmails> FHeartbeat;
    std::unique_ptr<TThreadMiniHeartbeatEmails> FMiniHeartbeat;
};

TEST_F(HeartbeatEmailsTest, StartedAfterTheScheduleOneHeartbeatGoesAtOnceAndTheNextOnTheNextDay)
{
    StartHeartbeat();
    ASSERT_TRUE(WaitForCount("Heartbeat", 2)) << "one per address";
    std::vector<TQueued> queued = Queued("Heartbeat");
    EXPECT_EQ(queued[0].Email->Subject, "Tock Corvane-Plant-GB (8830) (05-03-24)");
    EXPECT_EQ(queued[0].Email->Addresses, std::vector<std::string>{"support@example.test"});
    EXPECT_EQ(queued[1].Email->Addresses, std::vector<std::string>{"second@example.test"});
    EXPECT_EQ(queued[0].Email->Priority, 150);
    EXPECT_EQ(queued[0].Email->RetriesMax, 65535);
    EXPECT_EQ(queued[0].Email->RetryInterval, 43200);
    EXPECT_TRUE(queued[0].Email->Delete);
    EXPECT_EQ(queued[0].Email->SenderAddress, "velto@example.test");
    EXPECT_NEAR(queued[0].Email->Expiry - Now(), 30.0, 1e-6) << "720 hours";
    EXPECT_EQ(queued[0].Email->Attachments,
              std::vector<std::string>{"HB_" + std::to_string(TEmailDispatcher::GetUnixTimestamp()) + ".zip"});
    EXPECT_TRUE(TempEmptied()) << "the archive goes once queued";
    EXPECT_NE(queued[0].Message.find("<div class=\"section-header\">Services</div>"), std::string::npos);

    // Later the same day: only the triggers' heartbeats.
    FClock.Advance(13h);
    ASSERT_TRUE(Trigger("Heartbeat.Trigger"));
    ASSERT_TRUE(Trigger("Heartbeat.Trigger"));
    ASSERT_TRUE(WaitForCount("Heartbeat", 6));
    EXPECT_EQ(Queued("Heartbeat").size(), 6u) << "no second scheduled heartbeat that day";

    // The next day, before the schedule and after it.
    FClock.Advance(6h + 30min); // 05:30
    ASSERT_TRUE(Trigger("Heartbeat.Trigger"));
    ASSERT_TRUE(WaitForCount("Heartbeat", 8));
    FClock.Advance(1h);
    ASSERT_TRUE(WaitForCount("Heartbeat", 10));
    EXPECT_EQ(Queued("Heartbeat").back().Email->Subject, "Tock Corvane-Plant-GB (8831) (06-03-24)");
    EXPECT_TRUE(TempEmptied());
}

TEST_F(HeartbeatEmailsTest, TheArchiveOpensWithThePasswordOfTheHourAndHoldsTheListsAndFiles)
{
    const fs::path drop = FConfiguration.ExportsDrop;
    WriteWithFolders(drop / "North/day1.csv", "a");
    WriteWithFolders(drop / "North/deeper/day2.csv", "b");
    WriteWithFolders(drop / "batch.zip", "z");
    WriteWithFolders(drop / "BATCH2.ZIP", "z");
    WriteWithFolders(drop / "loose.txt", "not listed");
    WriteWithFolders(FBase / "Emails/Outbox/Export/Email0/Email.ini", "[Email]\r\n");
    WriteWithFolders(FBase / "Sites.txt", "North\r\nSouth\r\n");
    WriteWithFolders(FBase / "inicheckfile.txt", "PORT=5200\r\n");
    WriteWithFolders(fs::path(FConfiguration.Interval) / "Sites.dat", "[Site_2048]\r\nSitename=Far\r\n");
    WriteWithFolders(fs::path(FConfiguration.Interval) / "Other.dat", "other");
    WriteWithFolders(fs::path(FConfiguration.Interval) / "skip.txt", "not a .dat");
    const fs::path recent = fs::path(FConfiguration.Log) / "CvMonitorServer.log";
    const fs::path old = fs::path(FConfiguration.Log) / "Old.log";
    WriteWithFolders(recent, "recent");
    WriteWithFolders(old, "old");
    WriteWithFolders(fs::path(FConfiguration.Log) / "Sub/Nested.log", "below the log folder");
    const auto now = std::chrono::file_clock::from_sys(KroClockNow());
    fs::last_write_time(recent, now - 47h);
    fs::last_write_time(old, now - 49h);
    // The producer's own log is written now, before the fake clock's day: recent too.

    const long long seconds = TEmailDispatcher::GetUnixTimestamp();
    StartHeartbeat();
    ASSERT_TRUE(WaitForCount("Heartbeat", 2));
    const std::vector<TQueued> all = Queued("Heartbeat");
    const TQueued &first = all.front();
    const fs::path archive = first.Folder / ("HB_" + std::to_string(seconds) + ".zip");
    ASSERT_TRUE(fs::exists(archive));

    EXPECT_FALSE(ReadZip(archive, "0:0:0")) << "a wrong password does not open it";
    const std::optional<TEntries> entries = ReadZip(archive, PasswordOfTheHour(seconds));
    ASSERT_TRUE(entries);
    std::vector<std::string> names;
    for (const auto &[name, data] : *entries)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"CvEmailDispatcher.dat", "CvMonitorServer.dat", "DF.dat", "OF.dat",
                                               "Other.dat", "SS.dat", "Sites.dat", "ZF.dat", "inicheckfile.dat"}));
    EXPECT_EQ(entries->at("DF.dat"), (drop / "North/day1.csv").string() + "\r" +
                                         (drop / "North/deeper/day2.csv").string() + "\r");
    EXPECT_EQ(entries->at("ZF.dat"), (drop / "BATCH2.ZIP").string() + "\r" + (drop / "batch.zip").string() + "\r");
    EXPECT_EQ(entries->at("OF.dat"), (FBase / "Emails/Outbox/Export/Email0/Email.ini").string() + "\r");
    EXPECT_EQ(entries->at("SS.dat"), "North\rSouth\r");
    EXPECT_EQ(entries->at("CvMonitorServer.dat"), "recent");
    EXPECT_EQ(entries->at("Sites.dat"), "[Site_2048]\r\nSitename=Far\r\n");
    EXPECT_EQ(entries->at("inicheckfile.dat"), "PORT=5200\r\n");
    EXPECT_TRUE(TempEmptied());
}

TEST_F(HeartbeatEmailsTest, TheMiniHeartbeatSendsAResetAtStartAndTicksFromTheNextDay)
{
    StartMiniHeartbeat();
    ASSERT_TRUE(WaitForCount("MiniHeartbeat", 2));
    std::vector<TQueued> queued = Queued("MiniHeartbeat");
    EXPECT_EQ(queued[0].Email->Subject, "Reset Corvane-Plant-GB (8830) (05-03-24)");
    EXPECT_EQ(queued[0].Message, "Reset\r\nLocal DateTime:05/03/2024 10:00:00\r\nNext Tick:05/03/2024 23:59:59\r\n");
    EXPECT_EQ(queued[0].Email->Priority, 160);
    EXPECT_EQ(queued[0].Email->RetriesMax, 65535);
    EXPECT_EQ(queued[0].Email->RetryInterval, 43200);
    EXPECT_TRUE(queued[0].Email->Attachments.empty());

    // The schedule has passed today, but the first tick waits for tomorrow; the trigger ticks now.
    FClock.Advance(3h + 30min);
    ASSERT_TRUE(Trigger("MiniHeartbeat.Trigger"));
    ASSERT_TRUE(WaitForCount("MiniHeartbeat", 4));
    queued = Queued("MiniHeartbeat");
    EXPECT_EQ(CountSubject(queued, "Tick "), 2u);
    EXPECT_EQ(queued[2].Message, "Tick\r\nLocal DateTime:05/03/2024 13:30:00\r\nNext Tick:05/03/2024 23:59:59\r\n"
                                 "Up Time(Hours):3\r\n");

    FClock.Advance(17h); // 06:30 the next day
    ASSERT_TRUE(WaitForCount("MiniHeartbeat", 6));
    queued = Queued("MiniHeartbeat");
    EXPECT_EQ(queued[4].Email->Subject, "Tick Corvane-Plant-GB (8831) (06-03-24)");
    EXPECT_EQ(queued[4].Message, "Tick\r\nLocal DateTime:06/03/2024 06:30:00\r\nNext Tick:06/03/2024 23:59:59\r\n"
                                 "Up Time(Hours):20\r\n");
    ASSERT_TRUE(Trigger("MiniHeartbeat.Trigger"));
    EXPECT_TRUE(WaitForCount("MiniHeartbeat", 8)) << "one more tick each, for the trigger only";
    EXPECT_EQ(CountSubject(Queued("MiniHeartbeat"), "Reset "), 2u);
}

// The dispatcher's producer table: the shipped settings start neither
// heartbeat producer; [Heartbeat] on with a host starts both.
TEST(HeartbeatProducersTest, TheShippedSettingsStartNeitherAndEnablingStartsBoth)
{
    const fs::path shipped = fs::path(std::getenv("VELTO_SOURCE_DIR") ? std::getenv("VELTO_SOURCE_DIR") : ".") /
                             "deploy/CvEmailDispatcher.ini";
    const std::string settings = ReadWholeFile(shipped);
    ASSERT_NE(settings.find("[Heartbeat]"), std::string::npos);
    struct TCase {
        const char *Name;
        std::string Settings;
        bool Started;
    };
    std::string enabled = settings;
    const std::size_t section = enabled.find("[Heartbeat]");
    enabled.replace(enabled.find("enabled=false", section), 13, "enabled=true");
    std::string noHost = enabled;
    noHost.replace(noHost.find("host=localhost"), 14, "host=");
    const std::vector<TCase> cases = {{"shipped", settings, false},
                                      {"[Heartbeat] enabled", enabled, true},
                                      {"enabled without a host", noHost, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTempFolder base;
        WriteWholeFile(base / "CvEmailDispatcher.ini", c.Settings);
        TEmailDispatcherOptions options;
        options.BaseFolder = base.Path();
        options.OutboxPass = 3600s;
        options.PauseBeforeOutboxStop = 0ms;
        options.HeartbeatPass = 20ms;
        options.MiniHeartbeatPass = 20ms;
        TEmailDispatcher dispatcher(options);
        dispatcher.Start();
        if (c.Started) {
            EXPECT_TRUE(WaitFor([&] { return fs::exists(base / "Emails/Outbox/MiniHeartbeat/Email0"); }))
                << "the reset e-mail";
        }
        dispatcher.Stop();
        EXPECT_EQ(fs::exists(base / "Emails/Outbox/Heartbeat"), c.Started);
        EXPECT_EQ(fs::exists(base / "Emails/Outbox/MiniHeartbeat"), c.Started);
    }
}

} // namespace
