/*
 * Runs the export and report producers as real threads on a clock that the tests move by hand, and
 * checks the e-mails that they leave in their outboxes. A test sets FConfiguration first, then
 * starts a producer and puts files into its drop folder; a run comes from the daily schedule, the
 * interval or a trigger file. Results appear on another thread, so they are awaited with WaitFor,
 * while the absence of a result is checked after a short real sleep. The last test adds the
 * sending side and an SMTP sink.
 */
#include "emaildispatcher/uThreadDataEmails.h"
#include "emaildispatcher/uThreadEmailOutbox.h"
#include "emaildispatcher/uThreadReportEmails.h"
#include "emaildispatcher/tests/uFileEmailsFixture.h"
#include "KroShare/uKroClock.h"
#include "testing/uSmtpSink.h"

#include <chrono>
#include <memory>

using namespace kroshare;
using namespace emaildispatcher;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class TDataAndReportEmailsTest : public TFileEmailsFixture {
protected:
    // Ends the producers in a fixed order, data before reports; left to the members' own
    // destruction the order would be the reverse. Both are gone before the base fixture, whose
    // configuration and log they were given. A test may have started just one of them: resetting
    // an empty pointer does nothing.
    ~TDataAndReportEmailsTest() override
    {
        FData.reset();
        FReports.reset();
    }

    // To restart, reset FData first: the assignment builds the new producer before it destroys the
    // old one, so for a moment two would work on the same folders.
    void StartData()
    {
        TDataEmailsOptions options;
        options.OutboxFolder = Outbox("Export");
        options.CounterFile = Counter();
        options.Pass = 10ms;
        FData = std::make_unique<TThreadDataEmails>(options, FConfiguration, FLog);
    }
    void StartReports()
    {
        TReportEmailsOptions options;
        options.OutboxFolder = Outbox("Reports");
        // The same counter file as the data producer's, though the outboxes differ; with both
        // started they share it.
        options.CounterFile = Counter();
        options.Pass = 10ms;
        FReports = std::make_unique<TThreadReportEmails>(options, FConfiguration, FLog);
    }

    // Each file's content is derived from its name, so a copy found in an e-mail folder can be
    // matched to the file it came from.
    void Drop(const std::string &folder, const std::vector<std::string> &names)
    {
        for (const std::string &name : names)
            WriteWholeFile(fs::path(folder) / name, "contents of " + name);
    }

    // Lets the producer make some passes on the standing clock.
    static void SomePasses() { std::this_thread::sleep_for(200ms); }

    std::unique_ptr<TThreadDataEmails> FData;
    std::unique_ptr<TThreadReportEmails> FReports;
};

TEST_F(TDataAndReportEmailsTest, FiveZipFilesTwoPerEmailGiveTwoTwoAndOneAttachmentsPerRecipientAndAnEmptyDropFolder)
{
    FConfiguration.ExportFilesPerEmail = 2;
    // Dropped out of order: the groups expected below show that the files are taken in name order.
    // With two recipients, the 3 groups make 6 e-mails.
    Drop(FConfiguration.ExportsDrop, {"e.zip", "a.zip", "c.zip", "b.zip", "d.zip", "notes.txt"});
    // Started after the scheduled time: the day's run comes at once.
    StartData();
    // A group's files go once its last e-mail is queued: wait for both.
    ASSERT_TRUE(WaitFor([&] {
        return Queued(Outbox("Export")).size() == 6 &&
               Names(FConfiguration.ExportsDrop) == std::vector<std::string>{"notes.txt"};
    }));

    const std::vector<std::vector<std::string>> groups = {{"a.zip", "b.zip"}, {"c.zip", "d.zip"}, {"e.zip"}};
    const std::vector<TQueued> emails = Queued(Outbox("Export"));
    for (std::size_t i = 0; i < emails.size(); ++i) {
        const TEmailObject &email = emails[i].Email;
        SCOPED_TRACE(email.Subject + " " + emails[i].Folder);
        EXPECT_EQ(email.Addresses, std::vector<std::string>{i % 2 ? "b@example.test" : "a@example.test"});
        EXPECT_EQ(email.Attachments, groups[i / 2]);
        for (const std::string &name : email.Attachments)
            EXPECT_EQ(ReadWholeFile(fs::path(emails[i].Folder) / name), "contents of " + name);
        EXPECT_EQ(email.Subject, "Remote Acme-Plant-GB (8830) (05-03-24)");
        EXPECT_EQ(email.Priority, 100);
        EXPECT_EQ(email.SenderAddress, "velto@example.test");
        EXPECT_EQ(email.SenderDescription, "Velto");
        EXPECT_EQ(email.RetriesMax, 65535);
        EXPECT_EQ(email.RetryInterval, 600);
        EXPECT_FALSE(email.Delete);
        EXPECT_FALSE(email.RaiseVeltoAlarm);
        EXPECT_EQ(email.R3300ID, 0);
        EXPECT_EQ(email.WindowStart, WholeDayStart);
        EXPECT_EQ(email.WindowEnd, WholeDayEnd);
        // Date values count in days, so 720 hours are 720 / 24 = 30 days.
        EXPECT_NEAR(email.Expiry - Now(), 720 / 24.0, OneSecond) << "the [export] default";
    }

    // Once a day: files dropped later the same day wait for the next day.
    Drop(FConfiguration.ExportsDrop, {"f.zip"});
    SomePasses();
    EXPECT_EQ(Queued(Outbox("Export")).size(), 6u);
    // The same time on the next day: f.zip now goes to both recipients, 6 + 2 = 8 e-mails. The
    // number in the subject has gone up by one and the date by a day.
    FClock.Advance(24h);
    ASSERT_TRUE(WaitFor([&] { return Queued(Outbox("Export")).size() == 8; }));
    EXPECT_EQ(Queued(Outbox("Export")).back().Email.Subject, "Remote Acme-Plant-GB (8831) (06-03-24)");
}

TEST_F(TDataAndReportEmailsTest, TheTriggerRunsAtOnceAndWithoutAnAddressTheFilesGoUnsent)
{
    // Later than the standing clock, so in this test only the trigger can start a run.
    FConfiguration.ExportSchedule = EncodeTime(23, 0, 0, 0);
    StartData();
    Drop(FConfiguration.ExportsDrop, {"a.zip"});
    SomePasses();
    EXPECT_EQ(Names(FConfiguration.ExportsDrop).size(), 1u) << "not yet the scheduled time";
    Trigger("DataEmail.Trigger");
    // Waits for the line that closes the run, not for the first e-mail, so that the queue, the
    // trigger file and the drop folder are looked at after the run and not halfway through it.
    ASSERT_TRUE(WaitFor([&] { return LogText().find("[Export]Testing/Trigger Finished") != std::string::npos; }));
    EXPECT_EQ(Queued(Outbox("Export")).size(), 2u);
    EXPECT_FALSE(fs::exists(FBase / "DataEmail.Trigger"));
    EXPECT_TRUE(Names(FConfiguration.ExportsDrop).empty());

    // The producer ends before the address list is cleared, so the change cannot meet a running
    // pass.
    FData.reset();
    FConfiguration.ExportEmail.clear();
    StartData();
    Drop(FConfiguration.ExportsDrop, {"b.zip"});
    Trigger("DataEmail.Trigger");
    ASSERT_TRUE(WaitFor([&] { return Names(FConfiguration.ExportsDrop).empty(); }));
    // Still the two e-mails of the first half: b.zip left the drop folder without one being
    // queued.
    EXPECT_EQ(Queued(Outbox("Export")).size(), 2u);
}

// The outbox cannot take an e-mail of the group: its files stay whole and go
// with the next run once the outbox has room.
TEST_F(TDataAndReportEmailsTest, ADropFileWhoseEmailCouldNotBeQueuedStaysForTheNextRun)
{
    // What differs between the two producers; the steps of the loop are the same for both.
    struct TCase {
        const char *Name;
        std::string Outbox;
        std::string Drop;
        std::string File;
        std::string Trigger;
        std::string LogPrefix;
    };
    FConfiguration.ExportSchedule = EncodeTime(23, 0, 0, 0);
    const std::vector<TCase> cases = {
        {"data", Outbox("Export"), FConfiguration.ExportsDrop, "a.zip", "DataEmail.Trigger", "[Export]"},
        {"reports", Outbox("Reports"), FConfiguration.ReportsDrop, "r.pdf", "Report.Trigger", "[Reports]"},
    };
    // Filled before the producers start, so that no early pass can find room.
    FillOutbox(Outbox("Export"));
    FillOutbox(Outbox("Reports"));
    StartData();
    StartReports();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Drop(c.Drop, {c.File});
        Trigger(c.Trigger);
        // Both producers write to one log, so the prefix tells whose failure this is.
        ASSERT_TRUE(
            WaitFor([&] { return LogText().find(c.LogPrefix + "Failed to queue an e-mail") != std::string::npos; }));
        EXPECT_EQ(Names(c.Drop), std::vector<std::string>{c.File});

        // Room in the outbox starts no run by itself: the export waits for 23:00 and the reports
        // for their first hour, hence the second trigger.
        EmptyOutbox(c.Outbox);
        Trigger(c.Trigger);
        ASSERT_TRUE(WaitFor([&] { return Names(c.Drop).empty(); }));
        const std::vector<TQueued> emails = Queued(c.Outbox);
        ASSERT_FALSE(emails.empty());
        EXPECT_EQ(emails.front().Email.Attachments, std::vector<std::string>{c.File});
    }
}

TEST_F(TDataAndReportEmailsTest, TheFirstReportRunComesOneHourAndOneSecondAfterTheStartUnlessTriggered)
{
    FConfiguration.ReportsFilesPerEmail = 2;
    FConfiguration.ReportsEmail = {"r1@example.test", "r2@example.test"};
    FConfiguration.ReportsSubject = "Weekly Report";
    StartReports();
    Drop(FConfiguration.ReportsDrop, {"b.csv", "c.pdf", "a.pdf", "x.txt"});
    // 3600.999 seconds count as 3600 whole ones, which do not exceed the interval of 3600. The
    // millisecond added below makes 3601, which do.
    FClock.Advance(3600s + 999ms);
    SomePasses();
    EXPECT_TRUE(Queued(Outbox("Reports")).empty()) << "3600 whole seconds are not more than the interval";
    FClock.Advance(1ms);
    ASSERT_TRUE(WaitFor([&] {
        return Queued(Outbox("Reports")).size() == 4 &&
               Names(FConfiguration.ReportsDrop) == std::vector<std::string>{"x.txt"};
    }));

    // The .pdf files go before the .csv one, and by name among themselves; by name alone, a.pdf
    // and b.csv would have shared an e-mail.
    const std::vector<std::vector<std::string>> groups = {{"a.pdf", "c.pdf"}, {"b.csv"}};
    const std::vector<TQueued> emails = Queued(Outbox("Reports"));
    for (std::size_t i = 0; i < emails.size(); ++i) {
        const TEmailObject &email = emails[i].Email;
        EXPECT_EQ(email.Attachments, groups[i / 2]);
        EXPECT_EQ(email.Addresses, std::vector<std::string>{i % 2 ? "r2@example.test" : "r1@example.test"});
        EXPECT_EQ(email.Subject, "Weekly Report Acme - Plant - GB");
        EXPECT_EQ(email.Priority, 160);
        EXPECT_EQ(email.SenderAddress, "reports-from@example.test");
        EXPECT_EQ(email.SenderDescription, "Velto Reports");
        EXPECT_EQ(email.RetriesMax, 65535);
        EXPECT_EQ(email.RetryInterval, 600);
        EXPECT_FALSE(email.Delete);
        EXPECT_NEAR(email.Expiry - Now(), 86400 / 24.0, OneSecond) << "the [Reports] default";
    }

    // The interval counts again from that run; the trigger runs at once.
    Drop(FConfiguration.ReportsDrop, {"d.pdf"});
    // Half an interval after the last run. Counted from the start it would be 3601 + 1800 = 5401
    // seconds, and d.pdf would have gone already.
    FClock.Advance(1800s);
    SomePasses();
    EXPECT_EQ(Queued(Outbox("Reports")).size(), 4u);
    Trigger("Report.Trigger");
    ASSERT_TRUE(WaitFor([&] { return Queued(Outbox("Reports")).size() == 6; }));
    EXPECT_FALSE(fs::exists(FBase / "Report.Trigger"));
}

// Through the sending thread to a real SMTP server: the subject and the body
// as sent; an e-mail that expires unsent goes to the trash, not away.
TEST_F(TDataAndReportEmailsTest, DataEmailsReachTheServerWithTheirBodyAndEndUnsentInTheTrash)
{
    TSmtpSink sink;
    // A single recipient, so the one file makes one message.
    FConfiguration.ExportEmail = {"a@example.test"};
    Drop(FConfiguration.ExportsDrop, {"a.zip"});
    TEmailOutboxOptions outbox;
    outbox.Host = sink.Host();
    outbox.Port = std::to_string(sink.Port());
    outbox.Validate = false;
    outbox.LogFolder = FConfiguration.Log;
    outbox.TrashFolder = FConfiguration.Trash;
    outbox.ErrorFolder = FConfiguration.Error;
    outbox.ProgramFolder = FBase.Path().string();
    outbox.PassInterval = 50ms;
    outbox.PauseBeforeSend = 0ms;
    {
        // The sending thread lives in this block only. Afterwards a processor works on the same
        // outbox, called directly, so that a pass happens exactly when the test asks for it.
        TThreadEmailOutbox sender(outbox, FLog);
        sender.RegisterOutbox(Outbox("Export"));
        StartData();
        ASSERT_TRUE(sink.WaitReceived(1));
        const TSmtpSinkMessage message = sink.Messages().front();
        EXPECT_EQ(message.RcptTos, std::vector<std::string>{"a@example.test"});
        EXPECT_NE(message.Raw.find("Subject: Remote Acme-Plant-GB (8830) (05-03-24)"), std::string::npos)
            << message.Raw;
        // "Remote Battery Data" and a line break, in Base64.
        EXPECT_NE(message.Raw.find("\r\n\r\nUmVtb3RlIEJhdHRlcnkgRGF0YQ0K\r\n"), std::string::npos) << message.Raw;
        EXPECT_NE(message.Raw.find("a.zip"), std::string::npos);
        FData.reset();
        sender.Stop();
    }

    // The server refuses from now on; the e-mail expires after 720 hours.
    TSmtpSinkMode refuse;
    // A 4xx reply is a temporary refusal in SMTP.
    refuse.RcptReply = 451;
    sink.SetMode(refuse);
    Drop(FConfiguration.ExportsDrop, {"b.zip"});
    // Already in place when the producer starts, so this run does not depend on the daily
    // schedule.
    Trigger("DataEmail.Trigger");
    StartData();
    ASSERT_TRUE(WaitFor([&] { return Names(FConfiguration.ExportsDrop).empty(); }));
    FData.reset();
    // One hour past the 720 of the expiry. The producer has ended by now, so the jump of a month
    // sets off no further run.
    FClock.Advance(721h);
    TEmailOutboxProcessor processor(outbox, FLog);
    processor.RegisterOutbox(Outbox("Export"));
    // A single pass in the test's own thread: its outcome can be checked at once, without waiting.
    processor.Pass([](std::chrono::milliseconds) { return true; });
    EXPECT_TRUE(Queued(Outbox("Export")).empty());
    const std::vector<TQueued> trashed = Queued(FConfiguration.Trash);
    ASSERT_EQ(trashed.size(), 1u);
    EXPECT_EQ(trashed.front().Email.Attachments, std::vector<std::string>{"b.zip"});
    EXPECT_TRUE(fs::exists(fs::path(trashed.front().Folder) / "b.zip"));
}

} // namespace
