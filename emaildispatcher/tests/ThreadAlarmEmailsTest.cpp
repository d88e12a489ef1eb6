#include "emaildispatcher/uAlarmEmailObject.h"
#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "services/uEmailFolders.h"
#include "emaildispatcher/uThreadAlarmEmails.h"
#include "emaildispatcher/uThreadEmailOutbox.h"
#include "KroShare/uBase64.h"
#include "KroShare/uBlowfish.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "server/state/uSimpleMail.h"
#include "testing/uFakeClock.h"
#include "testing/uSmtpSink.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace server;
using namespace emaildispatcher;

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

struct TQueued {
    std::string Folder;
    std::unique_ptr<TEmailObject> Email;
    std::vector<std::string> Message;

    const std::string &Address() const { return Email->Addresses.at(0); }
};

long long Milliseconds(TDateTime value)
{
    return std::llround(value.Value * MSecsPerDay);
}

// The alarm producer's passes, run by the test on a clock that stands
// still, over drop folders that the server's own drop-file writer fills.
class ThreadAlarmEmailsTest : public ::testing::Test {
protected:
    ThreadAlarmEmailsTest() : FClock(EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)), FConfiguration(FBase.Path().string())
    {
        FConfiguration.AlarmsDrop = FBase.File("Emails/Drop/Alarms");
        FConfiguration.ImmediateDrop = FBase.File("Emails/Drop/Immediate");
        FConfiguration.Log = FBase.File("LOG");
        FConfiguration.NotificationsSenderAddress = "velto@example.test";
        FConfiguration.NotificationsSenderName = "Velto Monitor";
        FConfiguration.SmsAddress = "SMS-Number@gateway.test";
        FConfiguration.SmsSubject = "sms-number";
        FConfiguration.SmsMessage = "Velto: SMS-MESSAGE";
        fs::create_directories(FConfiguration.Log);
        FLog.SetFilename(FConfiguration.Log + "/CvEmailDispatcher.log");
    }

    TAlarmEmailProcessor &Processor()
    {
        if (!FProcessor) {
            TAlarmEmailsOptions options;
            options.OutboxFolder = OutboxFolder();
            options.CounterFile = FBase.File("EmailIds.txt");
            FProcessor = std::make_unique<TAlarmEmailProcessor>(options, FConfiguration, FLog);
        }
        return *FProcessor;
    }

    std::string OutboxFolder() const { return FBase.File("Emails/Outbox/Alarms"); }
    // The outbox of this base folder sending to the sink.
    TEmailOutboxOptions OutboxOptions(const TSmtpSink &sink) const
    {
        TEmailOutboxOptions outbox;
        outbox.Host = sink.Host();
        outbox.Port = std::to_string(sink.Port());
        outbox.Validate = false;
        outbox.LogFolder = FConfiguration.Log;
        outbox.TrashFolder = FBase.File("Emails/Trash");
        outbox.ErrorFolder = FBase.File("Error");
        outbox.TestResultFolder = FBase.File("Emails/TestResults");
        outbox.ProgramFolder = FBase.Path().string();
        return outbox;
    }

    // A drop file from the server's writer, one millisecond after the last.
    std::string Drop(bool notify, const std::string &to, const std::string &sms, const std::string &body)
    {
        FClock.Advance(1ms);
        TSimpleMailParams mail;
        mail.UserRequested = notify;
        mail.SiteID = 42;
        mail.Sitename = "North Hall";
        mail.FromName = "Velto";
        mail.From = "velto@example.test";
        mail.Addresses = to;
        mail.SMSNumbers = sms;
        mail.Subject = "String 1 alarm";
        mail.BodyText = body;
        return TSimpleMail::SendAttachments(notify ? FConfiguration.ImmediateDrop : FConfiguration.AlarmsDrop, mail);
    }

    void SetTime(int day, int hour, int minute, int second)
    {
        FClock.Set(SystemFromUTCDateTime(TTimeZoneUtilities::LocalTimeToUTC(
            EncodeDateTime(2024, 3, day, hour, minute, second, 0))));
    }

    // The queued e-mails in the order they were queued.
    std::vector<TQueued> Queued() const
    {
        std::vector<TQueued> queued;
        std::error_code error;
        for (const fs::directory_entry &entry : fs::directory_iterator(OutboxFolder(), error)) {
            // A hidden folder is an e-mail still being built.
            if (entry.path().filename().string().starts_with('.') || !fs::exists(entry.path() / "Email.ini"))
                continue;
            TQueued q{entry.path().string(), std::make_unique<TEmailObject>(), {}};
            q.Email->LoadFromDisk((entry.path() / "Email.ini").string());
            q.Message = ReadLinesFile((entry.path() / "Message.txt").string());
            queued.push_back(std::move(q));
        }
        std::sort(queued.begin(), queued.end(), [](const auto &a, const auto &b) { return a.Email->Id < b.Email->Id; });
        return queued;
    }

    std::vector<std::string> Addresses() const
    {
        std::vector<std::string> addresses;
        for (const TQueued &q : Queued())
            addresses.push_back(q.Address());
        return addresses;
    }

    void ClearOutbox() const
    {
        for (const TQueued &q : Queued())
            fs::remove_all(q.Folder);
    }

    // Takes every free e-mail number but `free` of them: folders without
    // Email.ini, which the outbox passes over.
    std::vector<std::string> FillOutbox(int free) const
    {
        std::vector<std::string> taken;
        fs::create_directories(OutboxFolder());
        for (int n = 0; n < MaxEmailFolders; ++n) {
            const fs::path folder = fs::path(OutboxFolder()) / ("Email" + std::to_string(n));
            if (fs::exists(folder))
                continue;
            if (free > 0) {
                --free;
                continue;
            }
            fs::create_directory(folder);
            taken.push_back(folder.string());
        }
        return taken;
    }

    std::string LogText() const { return ReadWholeFile(FConfiguration.Log + "/CvEmailDispatcher.log"); }

    static std::vector<std::string> Body(std::initializer_list<std::string> lines)
    {
        std::vector<std::string> body{"", ""};
        body.insert(body.end(), lines);
        return body;
    }

    TTempFolder FBase;
    TFakeClock FClock;
    TEmailConfiguration FConfiguration;
    TCvCSVLog FLog;
    std::unique_ptr<TAlarmEmailProcessor> FProcessor;
};

TEST_F(ThreadAlarmEmailsTest, ANotifyFileGivesAnEmailPerRecipientAndAnSmsPerNumberAtOnce)
{
    // Outside the window and at the limit: notifications go whatever the day's count.
    FConfiguration.TimeWindowStart = EncodeTime(22, 0, 0, 0);
    FConfiguration.TimeWindowStop = EncodeTime(23, 0, 0, 0);
    const std::string file = Drop(true, "a@example.test,b@example.test", "0711", "Door open\r\nValue=3");
    Processor().Pass();

    const TDateTime now = Now();
    const std::vector<TQueued> queued = Queued();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_FALSE(fs::exists(file));
    for (int i = 0; i < 3; ++i) {
        const TEmailObject &e = *queued[i].Email;
        const bool sms = i == 2;
        SCOPED_TRACE(i);
        EXPECT_EQ(e.Priority, sms ? 500 : 1000);
        EXPECT_EQ(e.RaiseVeltoAlarm, !sms);
        EXPECT_EQ(e.RetriesMax, 3);
        EXPECT_EQ(e.RetryInterval, 10);
        EXPECT_TRUE(e.Delete);
        EXPECT_EQ(e.R3300ID, 42);
        EXPECT_EQ(e.SenderAddress, "velto@example.test");
        EXPECT_EQ(e.SenderDescription, "Velto Monitor");
        EXPECT_EQ(Milliseconds(e.WindowStart), 0);
        EXPECT_EQ(Milliseconds(e.WindowEnd), Milliseconds(WholeDayEnd));
        EXPECT_NEAR(Milliseconds(e.Expiry), Milliseconds(now + 72.0 / 24), 1);
        EXPECT_EQ(e.Subject, sms ? "0711" : "Velto Alarm");
    }
    EXPECT_EQ(queued[0].Address(), "a@example.test");
    EXPECT_EQ(queued[1].Address(), "b@example.test");
    EXPECT_EQ(queued[0].Message, Body({"Door open", "Value=3"}));
    // The [SMS] templates, replaced in any letter case.
    EXPECT_EQ(queued[2].Address(), "0711@gateway.test");
    EXPECT_THAT(queued[2].Message, ElementsAre("Velto: ", "", "Door open", "Value=3"));
    EXPECT_EQ(Processor().AlarmCount(), 0);
}

TEST_F(ThreadAlarmEmailsTest, AlarmFilesGiveEachAddressOneEmailWithItsContentsInFileOrder)
{
    const std::string first = Drop(false, "a@example.test,b@example.test", "0711", "First");
    const std::string second = Drop(false, "c@example.test", "", "Second");
    const std::string third = Drop(false, "a@example.test", "0711", "Third");
    FConfiguration.TimeWindowStart = EncodeTime(8, 0, 0, 0);
    FConfiguration.TimeWindowStop = EncodeTime(20, 0, 0, 0);
    Processor().Pass();

    const std::vector<TQueued> queued = Queued();
    ASSERT_EQ(queued.size(), 5u);
    EXPECT_THAT(Addresses(), ElementsAre("a@example.test", "b@example.test", "c@example.test",
                                         "0711@gateway.test", "0711@gateway.test"));
    EXPECT_EQ(queued[0].Message, [] {
        std::vector<std::string> both = Body({"First"});
        const std::vector<std::string> third = Body({"Third"});
        both.insert(both.end(), third.begin(), third.end());
        return both;
    }());
    EXPECT_EQ(queued[2].Message, Body({"Second"}));
    for (const TQueued &q : queued) {
        const TEmailObject &e = *q.Email;
        const bool sms = q.Address() == "0711@gateway.test";
        EXPECT_EQ(e.Priority, 500);
        EXPECT_EQ(e.RetriesMax, 65535);
        EXPECT_EQ(e.RetryInterval, 600);
        EXPECT_EQ(e.RaiseVeltoAlarm, !sms);
        EXPECT_EQ(e.R3300ID, 0);
        EXPECT_EQ(Milliseconds(e.WindowStart), Milliseconds(EncodeTime(8, 0, 0, 0)));
        EXPECT_EQ(Milliseconds(e.WindowEnd), Milliseconds(EncodeTime(20, 0, 0, 0)));
        if (!sms) {
            EXPECT_EQ(e.Subject, "Velto Alarm");
        }
    }
    EXPECT_EQ(Processor().AlarmCount(), 3);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_FALSE(fs::exists(third));
}

struct TWindowCase {
    const char *Name;
    int StartHour, StopHour;
    int NowHour, NowMinute;
    bool Opens;
};

class AlarmWindow : public ThreadAlarmEmailsTest, public ::testing::WithParamInterface<TWindowCase> {};

TEST_P(AlarmWindow, AutomaticAlarmsWaitOutsideTheWindowAndNotificationsNever)
{
    const TWindowCase &c = GetParam();
    FConfiguration.TimeWindowStart = EncodeTime(c.StartHour, 0, 0, 0);
    FConfiguration.TimeWindowStop = EncodeTime(c.StopHour, 0, 0, 0);
    SetTime(5, c.NowHour, c.NowMinute, 0);
    const std::string alarm = Drop(false, "a@example.test", "", "Alarm");
    const std::string notify = Drop(true, "n@example.test", "", "Notify");
    Processor().Pass();
    EXPECT_FALSE(fs::exists(notify));
    EXPECT_EQ(fs::exists(alarm), !c.Opens);
    EXPECT_EQ(Queued().size(), c.Opens ? 2u : 1u);
}

const TWindowCase WindowCases[] = {
    {"DayInside", 8, 20, 12, 0, true},
    {"DayBefore", 8, 20, 7, 59, false},
    {"DayAfter", 8, 20, 20, 1, false},
    // A window over midnight opens after its start and before its stop.
    {"OvernightLateEvening", 22, 6, 23, 0, true},
    {"OvernightEarlyMorning", 22, 6, 5, 0, true},
    {"OvernightMidday", 22, 6, 12, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, AlarmWindow, ::testing::ValuesIn(WindowCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ThreadAlarmEmailsTest, AtTheLimitEveryoneOfTheDayGetsOneNoticeAndTheFilesWaitForTheNextWindow)
{
    FConfiguration.NotificationsLimit = 10;
    FConfiguration.TimeWindowStart = EncodeTime(8, 0, 0, 0);
    FConfiguration.TimeWindowStop = EncodeTime(20, 0, 0, 0);
    Drop(false, "u0@example.test", "0700", "Alarm 0");
    Processor().Pass();
    for (int i = 1; i < 10; ++i) {
        Drop(false, "u" + std::to_string(i) + "@example.test", "", "Alarm " + std::to_string(i));
        Processor().Pass();
    }
    ASSERT_EQ(Processor().AlarmCount(), 10);
    ClearOutbox();

    const std::string waiting = Drop(false, "late@example.test", "", "Late");
    Processor().Pass();
    Processor().Pass();
    std::vector<TQueued> notices = Queued();
    ASSERT_EQ(notices.size(), 11u);
    EXPECT_TRUE(fs::exists(waiting));
    const TDateTime resume = EncodeDateTime(2024, 3, 6, 8, 0, 0, 0);
    for (int i = 0; i < 11; ++i) {
        const TEmailObject &e = *notices[i].Email;
        SCOPED_TRACE(i);
        EXPECT_EQ(e.Priority, 600);
        EXPECT_EQ(e.RetryInterval, 3600);
        EXPECT_EQ(e.RetriesMax, 65535);
        EXPECT_FALSE(e.RaiseVeltoAlarm);
        EXPECT_NEAR(Milliseconds(e.Expiry), Milliseconds(resume), 1);
    }
    EXPECT_EQ(notices[0].Address(), "u0@example.test");
    EXPECT_EQ(notices[0].Email->Subject, "Alarm Limit Reached");
    EXPECT_THAT(notices[0].Message,
                ElementsAre("The maximum number of alarm emails have been sent for today.",
                            "Alarms will resume sending at 2024-03-06 08:00:00",
                            "All new alarms will be collected and sent as one email at 2024-03-06 08:00:00"));
    EXPECT_EQ(notices[10].Address(), "0700@gateway.test");
    EXPECT_THAT(notices[10].Message.back(), HasSubstr("All new alarms will be collected and sent at 2024-03-06 08:00:00"));
    EXPECT_THAT(LogText(), HasSubstr("[Alarms]Sent Limit Email to:u9@example.test"));
    EXPECT_THAT(LogText(), HasSubstr("[Alarms]Sent Limit SMS to:0700"));
    ClearOutbox();

    // Past midnight the count starts again, but the file waits for the window.
    SetTime(6, 0, 0, 1);
    Processor().Pass();
    EXPECT_EQ(Processor().AlarmCount(), 0);
    EXPECT_THAT(LogText(), HasSubstr("[Alarms]Reset Alarm Limit Count"));
    SetTime(6, 7, 59, 59);
    Processor().Pass();
    EXPECT_TRUE(fs::exists(waiting));
    EXPECT_THAT(Queued(), IsEmpty());
    SetTime(6, 8, 0, 1);
    Processor().Pass();
    EXPECT_FALSE(fs::exists(waiting));
    EXPECT_THAT(Addresses(), ElementsAre("late@example.test"));
}

TEST_F(ThreadAlarmEmailsTest, AnUnreadableAlarmFileStaysForTheNextPassAndIsLoggedOnce)
{
    const std::string readable = Drop(false, "a@example.test", "", "Fine");
    const std::string unreadable = FConfiguration.AlarmsDrop + "/Alarm20240305099999999.txt";
    WriteWholeFile(unreadable, "SiteID=1\r\nTo=b@example.test\r\nAttach=\r\n\r\n" + std::string(MaxAlarmFileSize, 'x'));
    Processor().Pass();
    Processor().Pass();
    EXPECT_FALSE(fs::exists(readable));
    EXPECT_TRUE(fs::exists(unreadable));
    EXPECT_THAT(Addresses(), ElementsAre("a@example.test"));
    const std::string log = LogText();
    const std::string line = "Exception TThreadAlarmEmails.ProcessAutoAlarms.LoadingEmail:" + unreadable + ":EInOutError,";
    ASSERT_THAT(log, HasSubstr(line));
    EXPECT_EQ(log.find(line), log.rfind(line));

    // Once it can be read it goes out.
    fs::resize_file(unreadable, MaxAlarmFileSize);
    Processor().Pass();
    EXPECT_FALSE(fs::exists(unreadable));
    EXPECT_THAT(Addresses(), ElementsAre("a@example.test", "b@example.test"));
}

struct TFullOutboxCase {
    const char *Name;
    bool Notify;
};

class AlarmFullOutbox : public ThreadAlarmEmailsTest, public ::testing::WithParamInterface<TFullOutboxCase> {};

// Nobody is lost and nobody gets a copy twice: the file keeps only those
// still owed until the outbox takes them.
TEST_P(AlarmFullOutbox, TheDropFileStaysAndLaterReachesOnlyThoseStillOwed)
{
    const std::string file = Drop(GetParam().Notify, "a@example.test,b@example.test", "0711", "Door open");
    std::vector<std::string> taken = FillOutbox(0);
    Processor().Pass();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_THAT(Addresses(), IsEmpty());
    EXPECT_EQ(Processor().AlarmCount(), 0);

    // Room for one.
    fs::remove(taken.back());
    taken.pop_back();
    Processor().Pass();
    EXPECT_THAT(Addresses(), ElementsAre("a@example.test"));
    ASSERT_TRUE(fs::exists(file));
    TAlarmEmailObject owed;
    ASSERT_TRUE(owed.LoadEmailFromAlarmFile(file));
    EXPECT_THAT(owed.Addresses, ElementsAre("b@example.test"));
    EXPECT_THAT(owed.SMSNumbers, ElementsAre("0711"));
    EXPECT_EQ(owed.Content, Body({"Door open"}));

    for (const std::string &folder : taken)
        fs::remove(folder);
    Processor().Pass();
    Processor().Pass();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_THAT(Addresses(), ElementsAre("a@example.test", "b@example.test", "0711@gateway.test"));
    EXPECT_EQ(Processor().AlarmCount(), GetParam().Notify ? 0 : 2);
}

const TFullOutboxCase FullOutboxCases[] = {{"Notify", true}, {"Alarm", false}};

INSTANTIATE_TEST_SUITE_P(Cases, AlarmFullOutbox, ::testing::ValuesIn(FullOutboxCases),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(ThreadAlarmEmailsTest, TheSmsTemplatesComeEncipheredFromTheSettings)
{
    TBlowfishCfb8 stream(std::string_view(DefaultDispatcherPasswordKey).substr(0, 16));
    const std::string address = Base64Encode(stream.Encrypt("Sms-Number@sms.example.test"));
    const std::string subject = Base64Encode(stream.Encrypt("For SMS-NUMBER"));
    const std::string message = Base64Encode(stream.Encrypt("Alarm: sms-Message"));
    WriteWholeFile(FBase.File("CvEmailDispatcher.ini"), "[directories]\nalarms_drop=Drop\nimmediate_drop=Drop\n[SMS]\naddress=" +
                                                            address + "\nsubject=" + subject + "\nmessage=" + message + "\n");
    TEmailConfiguration settings(FBase.Path().string());
    settings.ReadConfiguration();
    FConfiguration = settings;
    Drop(true, "", "0799", "Hot");
    Processor().Pass();
    const std::vector<TQueued> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].Address(), "0799@sms.example.test");
    EXPECT_EQ(queued[0].Email->Subject, "For 0799");
    EXPECT_THAT(queued[0].Message, ElementsAre("Alarm: ", "", "Hot"));
}

// The sending thread delivers what the producer's thread queued.
TEST_F(ThreadAlarmEmailsTest, TheProducersThreadAndTheOutboxDeliverANotificationToTheSink)
{
    TSmtpSink sink;
    TEmailOutboxOptions outbox = OutboxOptions(sink);
    outbox.PassInterval = 50ms;
    outbox.PauseBeforeSend = 0ms;
    TThreadEmailOutbox sender(outbox, FLog);
    TAlarmEmailsOptions options;
    options.OutboxFolder = OutboxFolder();
    options.CounterFile = FBase.File("EmailIds.txt");
    options.Pass = 20ms;
    TThreadAlarmEmails producer(options, FConfiguration, FLog);
    sender.RegisterOutbox(OutboxFolder());

    Drop(true, "a@example.test,b@example.test", "0711", "Door open");
    // The clock stands still: the e-mails' schedule must lie behind it.
    ASSERT_TRUE(WaitFor([&] { return Queued().size() == 3; }));
    FClock.Advance(1s);
    ASSERT_TRUE(sink.WaitReceived(3));
    std::vector<std::string> recipients;
    for (const TSmtpSinkMessage &m : sink.Messages()) {
        recipients.push_back(m.RcptTos.at(0));
        EXPECT_EQ(m.MailFrom, "velto@example.test");
        if (m.RcptTos.at(0) != "0711@gateway.test") {
            EXPECT_THAT(m.Raw, HasSubstr("Subject: Velto Alarm\r\n"));
        }
    }
    std::sort(recipients.begin(), recipients.end());
    EXPECT_THAT(recipients, ElementsAre("0711@gateway.test", "a@example.test", "b@example.test"));
}

// A mail server that accepts and never answers is out, not refusing: the
// notification outlives its attempts and goes once the server answers.
TEST_F(ThreadAlarmEmailsTest, ANotificationWaitsThroughASilentMailServerAndGoesWhenItAnswers)
{
    TSmtpSink sink;
    sink.SetMode({.Silent = true});
    TEmailOutboxOptions outbox = OutboxOptions(sink);
    outbox.PauseBeforeSend = 0ms;
    outbox.ConnectTimeout = 1s;
    outbox.SendTimeout = 1s;
    TEmailOutboxProcessor sender(outbox, FLog);
    sender.RegisterOutbox(OutboxFolder());
    const auto pass = [&] {
        FClock.Advance(10s);
        sender.Pass([](std::chrono::milliseconds) { return true; });
    };

    Drop(true, "a@example.test", "", "Door open");
    Processor().Pass();
    ASSERT_EQ(Queued().size(), 1u);
    const int allowed = Queued()[0].Email->RetriesMax;
    for (int attempt = 0; attempt <= allowed; ++attempt)
        pass();
    ASSERT_EQ(Queued().size(), 1u) << LogText();
    EXPECT_EQ(Queued()[0].Email->Status, "FAIL");
    EXPECT_EQ(Queued()[0].Email->Retries, 0);
    EXPECT_EQ(sink.Received(), 0);

    sink.SetMode({});
    pass();
    ASSERT_EQ(sink.Received(), 1);
    EXPECT_EQ(sink.Messages()[0].RcptTos, std::vector<std::string>{"a@example.test"});
    pass();
    EXPECT_THAT(Queued(), IsEmpty());
    EXPECT_FALSE(fs::exists(FBase.File("Error")) && !fs::is_empty(FBase.File("Error")));
}

} // namespace
