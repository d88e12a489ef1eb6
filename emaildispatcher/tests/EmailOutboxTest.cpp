/*
 * Drives the e-mail outbox through files on disk and a fake clock. A writer queues each e-mail as
 * a folder holding Email.ini, a processor makes a pass over the registered outbox, and the tests
 * read back what is left: the folders, the ERROR and Trash directories, the log and the messages a
 * loopback SMTP sink took. The usual order is queue, advance the clock, pass, inspect; a result
 * such as SENT is acted on in the pass after the one that recorded it. Outside the test of the
 * sending thread, passes run on the test's own thread.
 */
#include "services/uCvCSVLog.h"
#include "services/uEmailFolders.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "emaildispatcher/uThreadEmailOutbox.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "testing/uFakeClock.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uSmtpSink.h"
#include "testing/uStalledListener.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <thread>

using namespace kroshare;
using namespace emaildispatcher;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Used both for the refusing loopback address and for the default options, so the two must stay
// the same number.
constexpr int ClosedPort = 2525;

// The names are sorted because a directory listing has no defined order. The error code overload
// gives an empty range when the folder cannot be opened, so a folder that was not created yet
// reads as an empty list instead of throwing.
std::vector<std::string> Names(const fs::path &folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Member order matters here: the temporary folder comes first because the outbox path, the writer
// and the option paths are built from it, and the fake clock stands before anything that may ask
// for the time.
class EmailOutboxTest : public ::testing::Test {
protected:
    TTempFolder FTemp;
    // Noon keeps the short advances of the tests within one day, and expected log texts count from
    // it: an expiry of Now() + 1.0 / 24 is logged as 2026-03-10 13:00:00.
    TFakeClock FClock{EncodeDateTime(2026, 3, 10, 12, 0, 0, 0)};
    TCvCSVLog FLog;
    std::string FOutbox = FTemp.File("Emails/Outbox/Alarms");
    TEmailOutbox FWriter{FOutbox, FTemp.File("EmailIds.txt")};
    // Nothing listens here: every send fails at once.
    TLoopbackAddress FClosed{{ClosedPort}};
    // Declared last, so it is destroyed first, while the log and the folders it works with still
    // exist.
    std::unique_ptr<TEmailOutboxProcessor> FProcessor;

    // Every test starts with a processor aimed at the refusing address. A test that wants an
    // answer from a server calls Start again with its own sink, before its first pass.
    void SetUp() override
    {
        FLog.SetFilename(FTemp.File("LOG/CvEmailDispatcher.log"));
        fs::create_directories(FTemp.File("LOG"));
        Start(FClosed.Text(), ClosedPort);
    }

    // All paths lie inside the temporary folder, so numbered names such as EmailEvent1.txt, Item1
    // and Test7 are predictable. Tests change single fields of the returned copy before passing it
    // to Start.
    TEmailOutboxOptions Options(const std::string &host, int port) const
    {
        TEmailOutboxOptions options;
        options.Host = host;
        options.Port = std::to_string(port);
        options.Validate = false;
        options.Detailed = true;
        options.LogFolder = FTemp.File("LOG");
        options.TrashFolder = FTemp.File("Emails/Trash");
        options.ErrorFolder = FTemp.File("ERROR");
        options.TestResultFolder = FTemp.File("Emails/EmailTest/EmailTestResult");
        options.ProgramFolder = FTemp.Path().string();
        options.PauseBeforeSend = 0ms;
        options.ConnectTimeout = 5s;
        options.SendTimeout = 10s;
        return options;
    }
    void Start(const std::string &host, int port) { Start(Options(host, port)); }
    void Start(TEmailOutboxOptions options)
    {
        // The old processor goes before the new one is built. With the assignment alone,
        // make_unique would run first and two processors would exist for a moment. The queue
        // itself is on disk, so e-mails survive the change and the new processor finds them.
        FProcessor.reset();
        FProcessor = std::make_unique<TEmailOutboxProcessor>(std::move(options), FLog);
        FProcessor->RegisterOutbox(FOutbox);
    }
    void Pass()
    {
        // The callback takes a duration and returns true at once, so whatever waits through it
        // costs no real time.
        FProcessor->Pass([](std::chrono::milliseconds) { return true; });
    }
    // The clock moves first and the pass then sees the new time, so a sequence of calls adds up:
    // 1s, 9s and 1s give passes at 1, 10 and 11 seconds after the start.
    void AdvanceAndPass(std::chrono::system_clock::duration by)
    {
        FClock.Advance(by);
        Pass();
    }

    // The immediate alarm e-mail's queue parameters.
    TEmailParameters Alarm(const std::string &subject = "Alarm") const
    {
        TEmailParameters p;
        p.Subject = subject;
        p.Address = "operator@site.example";
        p.SenderAddress = "velto@site.example";
        p.SenderDescription = "Velto";
        p.Priority = 1000;
        p.RetriesMax = 3;
        // Counted in seconds: a pass 9 seconds after an attempt leaves the e-mail alone, and one
        // at 10 seconds tries it again.
        p.RetryInterval = 10;
        p.Delete = true;
        p.RaiseVeltoAlarm = true;
        // Due from this very moment. Tests either advance the clock before the pass or, where it
        // must stand still, set the schedule one second back.
        p.Schedule = Now();
        // A TDateTime counts in days, so this is three days ahead; elsewhere 1.0 / 24 is an hour
        // and 1.0 / 86400 a second.
        p.Expiry = Now() + 3.0;
        p.MessageLines = {"<p>Alarm</p>"};
        return p;
    }

    std::vector<std::string> Emails() const { return Names(FOutbox); }
    std::string Folder(const std::string &name) const { return (fs::path(FOutbox) / name).string(); }
    // A failed load is recorded as a test failure but does not stop the test. The object is still
    // returned, so later expectations may fail as a consequence of the first.
    TEmailObject Load(const std::string &file) const
    {
        TEmailObject email;
        EXPECT_TRUE(email.LoadFromDisk(file)) << file;
        return email;
    }
    TEmailObject LoadEmail(const std::string &name) const { return Load(Folder(name) + "/Email.ini"); }
    std::string LogText() const { return ReadWholeFile(FTemp.File("LOG/CvEmailDispatcher.log")); }
    // Counts occurrences in the log as it is on disk at the call. The search resumes one character
    // after each hit, so overlapping matches would count too: "aa" is found twice in "aaa".
    int Count(const std::string &text) const
    {
        const std::string log = LogText();
        int n = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
};

// The passes fall at 1, 10, 11, 21, 31 and 41 seconds. Attempts happen at 1, 11 and 21; the pass
// at 10 is one second short of the interval, and the last two find the retries used up and must
// not connect again.
TEST_F(EmailOutboxTest, RefusedAlarmIsTriedRetriesMaxTimesThenDeletedWithOneFailureReport)
{
    TSmtpSink sink;
    // The refusal comes from a server that answers, so it spends an attempt. A server that cannot
    // be reached does not, which is what the outage test below relies on.
    sink.SetMode({.RcptReply = 550});
    Start(sink.Host(), sink.Port());
    ASSERT_TRUE(FWriter.AddEmail(Alarm()));

    AdvanceAndPass(1s);
    EXPECT_EQ(LoadEmail("Email0").Retries, 1);
    EXPECT_EQ(LoadEmail("Email0").Status, "FAIL");
    // A counted failure also lowers the priority by one, from 1000 to 999, so an e-mail that keeps
    // failing falls behind fresh ones of the same rank.
    EXPECT_EQ(LoadEmail("Email0").Priority, 999);
    // Not before the retry interval has passed.
    AdvanceAndPass(9s);
    EXPECT_EQ(LoadEmail("Email0").Retries, 1);
    AdvanceAndPass(1s);
    EXPECT_EQ(LoadEmail("Email0").Retries, 2);
    AdvanceAndPass(10s);
    EXPECT_EQ(LoadEmail("Email0").Retries, 3);
    EXPECT_EQ(sink.Connections(), 3);

    // Two passes rather than one, so that the expectations below also show that the removal, its
    // log line and its report are not repeated.
    AdvanceAndPass(10s);
    AdvanceAndPass(10s);
    EXPECT_TRUE(Emails().empty());
    EXPECT_EQ(sink.Connections(), 3);
    ASSERT_EQ(Names(FTemp.File("ERROR")), std::vector<std::string>{"EmailEvent1.txt"});
    // The report is itself stored in the e-mail format, so it loads like a queued one and carries
    // the last error and the number of attempts.
    const TEmailObject report = Load(FTemp.File("ERROR/EmailEvent1.txt"));
    EXPECT_NE(report.LastError.find("550"), std::string::npos) << report.LastError;
    EXPECT_EQ(report.Retries, 3);
    EXPECT_EQ(Count("[EmailDeleted][Maximum Retries reached:3]Address=operator@site.example, Subject=Alarm"), 1);
    EXPECT_EQ(Count("[EmailEvent]Rasied Velto Alarm for email:"), 1);
}

// A mail server that is out spends no attempt: the alarm outlives its
// retries, keeps its priority and goes once the server answers, while one
// that expires meanwhile ends with its failure report. A test e-mail, which
// asks whether the server answers, fails at its first attempt. Once found
// out, the server is not tried again in the same pass.
TEST_F(EmailOutboxTest, MailServerOutageSpendsNoRetryUntilTheServerAnswersOrTheEmailExpires)
{
    TSmtpSink silent;
    silent.SetMode({.Silent = true});
    const TStalledListener stalled;
    const struct {
        const char *Name;
        std::string Host;
        int Port;
    } cases[] = {
        {"connect refused", FClosed.Text(), ClosedPort},
        {"connect never completes", "127.0.0.1", stalled.Port()},
        {"never greets", silent.Host(), silent.Port()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with an empty outbox, no reports and no log, because the expected
        // counts and the name EmailEvent1.txt are absolute.
        for (const std::string &name : Emails())
            fs::remove_all(Folder(name));
        fs::remove_all(FTemp.File("ERROR"));
        fs::remove(FTemp.File("LOG/CvEmailDispatcher.log"));
        TEmailOutboxOptions options = Options(c.Host, c.Port);
        // Two of the three cases fail only when a timeout runs out, and the fake clock does not
        // shorten that, so the limits are cut to one second.
        options.ConnectTimeout = 1s;
        options.SendTimeout = 1s;
        Start(options);
        ASSERT_TRUE(FWriter.AddEmail(Alarm("Waits")));
        TEmailParameters expiring = Alarm("Expires");
        // The passes come at 10, 20, 30, 40 and 50 seconds. An expiry at 25 seconds is therefore
        // met by the third pass, while the other alarm is still waiting.
        expiring.Expiry = Now() + 25.0 / 86400;
        // Behind the other alarm, so only that one meets the server.
        expiring.Priority = 999;
        ASSERT_TRUE(FWriter.AddEmail(expiring));
        TEmailObject test;
        test.IsTest = true;
        test.TestId = 7;
        test.Addresses = {"admin@site.example"};
        test.Subject = "Test";
        test.SenderAddress = "velto@site.example";
        // Above the alarms' 1000, so the test e-mail is the one that finds the server out in the
        // first pass. With RetriesMax 1 that single attempt also uses it up.
        test.Priority = 10000;
        test.RetriesMax = 1;
        test.RetryInterval = 1;
        test.Delete = true;
        test.Schedule = Now() - 1.0 / 86400;
        test.Expiry = Now() + 1.0;
        test.WindowStart = WholeDayStart;
        test.WindowEnd = WholeDayEnd;
        FWriter.AddEmailObject(test, {}, {"<p>test</p>"}, {});

        // The test e-mail takes the first pass; the alarm then gets one
        // attempt more than it may spend.
        for (int pass = 0; pass < 5; ++pass)
            AdvanceAndPass(10s);
        // Of the three e-mails only the waiting alarm remains: the test e-mail has used its one
        // attempt and the other alarm has expired.
        const std::vector<std::string> left = Emails();
        ASSERT_EQ(left.size(), 1u);
        const TEmailObject waiting = LoadEmail(left[0]);
        EXPECT_EQ(waiting.Subject, "Waits");
        // Status and LastError record the outage, but neither the count nor the priority has
        // moved, in contrast to the refused recipient above.
        EXPECT_EQ(waiting.Retries, 0);
        EXPECT_EQ(waiting.Priority, 1000);
        EXPECT_EQ(waiting.Status, "FAIL");
        EXPECT_FALSE(waiting.LastError.empty());
        // The first pass stops at the test e-mail, and passes 2 to 5 each try this alarm once.
        // That makes four attempts, one more than its RetriesMax of 3, without ending it.
        EXPECT_EQ(Count("]TThreadEmailOutbox.RunOutbox Sending:Address=operator@site.example, Subject=Waits"), 4);
        EXPECT_EQ(Count("]TThreadEmailOutbox.RunOutbox Sending:Address=operator@site.example, Subject=Expires"), 0);
        EXPECT_EQ(Load(FTemp.File("Emails/EmailTest/EmailTestResult/Test7/Email.ini")).Status, "FAIL");
        EXPECT_EQ(Count("[EmailDeleted][Maximum Retries reached:1]Address=admin@site.example, Subject=Test"), 1);
        ASSERT_EQ(Names(FTemp.File("ERROR")), std::vector<std::string>{"EmailEvent1.txt"});
        EXPECT_EQ(Load(FTemp.File("ERROR/EmailEvent1.txt")).Subject, "Expires");
        EXPECT_EQ(Count("[EmailDeleted][Email Expired:"), 1);

        // The processor is replaced by one aimed at a working server, and the same queued folder
        // goes out on its first pass. The second pass then removes it.
        TSmtpSink answering;
        Start(answering.Host(), answering.Port());
        AdvanceAndPass(10s);
        EXPECT_EQ(answering.Received(), 1);
        AdvanceAndPass(10s);
        EXPECT_TRUE(Emails().empty());
        // Still only the report of the expired alarm: the delivered one adds none, although it
        // failed four times on the way.
        EXPECT_EQ(Names(FTemp.File("ERROR")).size(), 1u);
        EXPECT_EQ(Count("[EmailDeleted][Maximum Retries reached:3]"), 0);
    }
}

TEST_F(EmailOutboxTest, SentEmailIsDeletedOnTheNextPassWithoutFailureReport)
{
    TSmtpSink sink;
    Start(sink.Host(), sink.Port());
    // One e-mail asks for an alarm and the other does not, to show that a successful delivery ends
    // both alike, with no report.
    for (const bool raise : {true, false}) {
        TEmailParameters p = Alarm(raise ? "raise" : "quiet");
        p.RaiseVeltoAlarm = raise;
        ASSERT_TRUE(FWriter.AddEmail(p));
    }
    // A delivery only marks the folder SENT. The folder stays until the next pass, so a pass that
    // finds SENT must delete without sending again; the received count stays at 2 below.
    AdvanceAndPass(1s);
    EXPECT_EQ(sink.Received(), 2);
    for (const std::string &name : Emails())
        EXPECT_EQ(LoadEmail(name).Status, "SENT") << name;
    // One state copy for each e-mail, kept in a folder of its own outside the outbox.
    EXPECT_EQ(Names(FProcessor->StateCopyFolder()).size(), 2u);

    AdvanceAndPass(1s);
    EXPECT_TRUE(Emails().empty());
    EXPECT_EQ(sink.Received(), 2);
    EXPECT_FALSE(fs::exists(FTemp.File("ERROR/EmailEvent1.txt")));
    EXPECT_EQ(Count("[EmailDeleted][Email was sent with status:SENT]"), 2);
}

TEST_F(EmailOutboxTest, ExpiredDataEmailGoesToTheTrashWithAllItsFilesAndNoReport)
{
    const std::string attachment = FTemp.File("export.zip");
    WriteWholeFile(attachment, "zip bytes");
    TEmailParameters p = Alarm("data");
    p.Priority = 100;
    // A high retry limit and a schedule a day ahead leave expiry as the one reason that can end
    // this e-mail. It expires after an hour without ever having been due.
    p.RetriesMax = 65535;
    // Delete decides the way out: false moves the folder to the trash, true removes it.
    p.Delete = false;
    p.RaiseVeltoAlarm = false;
    p.Expiry = Now() + 1.0 / 24;
    p.Schedule = Now() + 1.0;
    p.AttachmentPaths = {attachment};
    p.HeaderLines = {"X-Site: 7"};
    ASSERT_TRUE(FWriter.AddEmail(p));

    AdvanceAndPass(2h);
    EXPECT_TRUE(Emails().empty());
    EXPECT_EQ(Names(FTemp.File("Emails/Trash")), std::vector<std::string>{"Item1"});
    // The names are in byte order, so the capitals come before export.zip. The attachment had been
    // copied into the e-mail's folder on queueing and moves along with it.
    EXPECT_EQ(Names(FTemp.File("Emails/Trash/Item1")),
              (std::vector<std::string>{"Email.ini", "Headers.txt", "Message.txt", "export.zip"}));
    EXPECT_EQ(ReadWholeFile(FTemp.File("Emails/Trash/Item1/export.zip")), "zip bytes");
    // Passes when the ERROR folder is missing as well as when it exists but is empty.
    EXPECT_FALSE(fs::exists(FTemp.File("ERROR")) && !Names(FTemp.File("ERROR")).empty());
    EXPECT_EQ(Count("[EmailTrashed][Email Expired:2026-03-10 13:00:00]"), 1);
}

TEST_F(EmailOutboxTest, TrashThatCannotTakeTheEmailLeavesItWithOneReportAndOneLogLine)
{
    // A file where the trash folder should be.
    fs::create_directories(FTemp.File("Emails"));
    WriteWholeFile(FTemp.File("Emails/Trash"), "");
    TEmailParameters p = Alarm();
    p.Delete = false;
    p.Expiry = Now() + 1.0 / 24;
    ASSERT_TRUE(FWriter.AddEmail(p));
    FClock.Advance(2h);
    // The expired e-mail is met three times and fails to move each time, yet the report and the
    // log line below must appear once, not three times.
    for (int pass = 0; pass < 3; ++pass)
        Pass();
    EXPECT_EQ(Emails(), std::vector<std::string>{"Email0"});
    EXPECT_EQ(Names(FTemp.File("ERROR")), std::vector<std::string>{"EmailEvent1.txt"});
    EXPECT_EQ(Count("Failed to move"), 1);
    // The request for an alarm is cleared in the saved file, in keeping with one report after
    // three passes.
    EXPECT_FALSE(LoadEmail("Email0").RaiseVeltoAlarm);

    // Once the trash can take it, it goes.
    fs::remove(FTemp.File("Emails/Trash"));
    // The clock has not moved since the failed passes, so the move is tried again on each pass
    // without any waiting time.
    Pass();
    EXPECT_TRUE(Emails().empty());
    EXPECT_EQ(Names(FTemp.File("Emails/Trash")), std::vector<std::string>{"Item1"});
}

// Both ends are exclusive. When the start is later than the end, a time is inside if it is after
// the start or before the end: with 22:00 to 06:00, 03:00 is open, 12:00 is closed, and
// 22:00:00.000 itself is closed.
TEST(EmailOutboxWindow, TimesStrictlyInsideTheWindowAreOpenAndAStartAfterTheEndOpensOvernight)
{
    const struct {
        int StartH, StartN, StartMs, EndH, EndN, EndS, EndMs;
        int H, N, S, Ms;
        bool Open;
    } cases[] = {
        // The whole day: not in its last millisecond nor at midnight exactly.
        {0, 0, 0, 23, 59, 59, 999, 23, 59, 59, 998, true},
        {0, 0, 0, 23, 59, 59, 999, 23, 59, 59, 999, false},
        {0, 0, 0, 23, 59, 59, 999, 0, 0, 0, 0, false},
        {0, 0, 0, 23, 59, 59, 999, 0, 0, 0, 1, true},
        // Overnight, 22:00 to 06:00.
        {22, 0, 0, 6, 0, 0, 0, 22, 0, 0, 0, false},
        {22, 0, 0, 6, 0, 0, 0, 22, 0, 0, 1, true},
        {22, 0, 0, 6, 0, 0, 0, 3, 0, 0, 0, true},
        {22, 0, 0, 6, 0, 0, 0, 5, 59, 59, 999, true},
        {22, 0, 0, 6, 0, 0, 0, 6, 0, 0, 0, false},
        {22, 0, 0, 6, 0, 0, 0, 12, 0, 0, 0, false},
        // By day.
        {8, 0, 0, 17, 0, 0, 0, 12, 0, 0, 0, true},
        {8, 0, 0, 17, 0, 0, 0, 7, 59, 59, 999, false},
        {8, 0, 0, 17, 0, 0, 0, 17, 0, 0, 0, false},
    };
    for (const auto &c : cases) {
        // The date is the same for each case; the window bounds are bare times of day, so only the
        // time part of now varies.
        const TDateTime now = EncodeDateTime(2026, 3, 10, c.H, c.N, c.S, c.Ms);
        EXPECT_EQ(InSendWindow(now, EncodeTime(c.StartH, c.StartN, 0, c.StartMs),
                               EncodeTime(c.EndH, c.EndN, c.EndS, c.EndMs)),
                  c.Open)
            << c.StartH << "-" << c.EndH << " at " << c.H << ":" << c.N << ":" << c.S << "." << c.Ms;
    }
}

// The window as the queued file carries it: the whole day's end keeps its
// last millisecond, and an overnight window opens.
TEST_F(EmailOutboxTest, QueuedWindowDecidesWhetherAPassTriesTheEmail)
{
    // A server that refuses the recipient: every attempt is spent.
    TSmtpSink sink;
    sink.SetMode({.RcptReply = 550});
    Start(sink.Host(), sink.Port());
    const struct {
        TDateTime Start, End;
        int H, N, S, Ms;
        bool Tried;
    } cases[] = {
        {WholeDayStart, WholeDayEnd, 23, 59, 59, 998, true},
        {WholeDayStart, WholeDayEnd, 23, 59, 59, 999, false},
        {WholeDayStart, WholeDayEnd, 0, 0, 0, 0, false},
        {EncodeTime(22, 0, 0, 0), EncodeTime(6, 0, 0, 0), 23, 30, 0, 0, true},
        {EncodeTime(22, 0, 0, 0), EncodeTime(6, 0, 0, 0), 12, 0, 0, 0, false},
    };
    for (const auto &c : cases) {
        // An empty outbox gives the next e-mail the name Email0 again, which the check at the end
        // of the loop depends on.
        for (const std::string &name : Emails())
            fs::remove_all(Folder(name));
        // Queued at noon the day before, so the schedule has passed and the three day expiry is
        // still ahead at each tested time on 10 March. The window is in local time while the fake
        // clock takes a system time, hence the conversion through UTC.
        FClock.Set(SystemFromUTCDateTime(TTimeZoneUtilities::LocalTimeToUTC(EncodeDateTime(2026, 3, 9, 12, 0, 0, 0))));
        TEmailParameters p = Alarm();
        p.WindowStart = c.Start;
        p.WindowEnd = c.End;
        ASSERT_TRUE(FWriter.AddEmail(p));
        FClock.Set(SystemFromUTCDateTime(
            TTimeZoneUtilities::LocalTimeToUTC(EncodeDateTime(2026, 3, 10, c.H, c.N, c.S, c.Ms))));
        Pass();
        // The server refuses the recipient, so Retries tells whether the pass made an attempt: 1
        // if the window was open, 0 if not.
        EXPECT_EQ(LoadEmail("Email0").Retries, c.Tried ? 1 : 0) << c.H << ":" << c.N << ":" << c.S << "." << c.Ms;
    }
}

// Retry.Trigger in the program folder lifts the schedule and the window for a pass. It does not
// lift expiry or the retry limit: those two cases end the e-mail with the trigger and without it.
TEST_F(EmailOutboxTest, RetryTriggerSendsWhateverScheduleWindowAndIntervalButStillEndsFinishedEmails)
{
    // A server that refuses the recipient: every attempt is spent.
    TSmtpSink sink;
    sink.SetMode({.RcptReply = 550});
    Start(sink.Host(), sink.Port());
    const struct {
        const char *Name;
        // Offsets in days from the present moment; ExpiryDays of -1 means expired since yesterday.
        double ScheduleDays;
        bool OutOfWindow;
        int RetriesMax;
        double ExpiryDays;
        bool TriedWithout, TriedWith, Ended;
    } cases[] = {
        {"tomorrow", 1, false, 5, 3, false, true, false},
        {"out of window", 0, true, 5, 3, false, true, false},
        {"expired", 0, false, 5, -1, false, false, true},
        {"exhausted", 0, false, 0, 3, false, false, true},
    };
    for (const bool trigger : {false, true}) {
        for (const auto &c : cases) {
            for (const std::string &name : Emails())
                fs::remove_all(Folder(name));
            // A trigger left by the case before would count for this one too, so each case starts
            // without the file and writes its own when wanted.
            fs::remove(FTemp.File("Retry.Trigger"));
            TEmailParameters p = Alarm(c.Name);
            // One second earlier than the offset, because the clock stands still in this test:
            // with an offset of 0 the e-mail is already due at the pass.
            p.Schedule = Now() + c.ScheduleDays - 1.0 / 86400;
            if (c.OutOfWindow) {
                // A window of one second after midnight, closed at noon where the clock stands.
                p.WindowStart = EncodeTime(0, 0, 0, 0);
                p.WindowEnd = EncodeTime(0, 0, 1, 0);
            }
            p.RetriesMax = c.RetriesMax;
            p.Expiry = Now() + c.ExpiryDays;
            ASSERT_TRUE(FWriter.AddEmail(p));
            if (trigger)
                WriteWholeFile(FTemp.File("Retry.Trigger"), "");
            Pass();
            // An ended e-mail has no folder left to load, so its check stops here.
            if (c.Ended) {
                EXPECT_TRUE(Emails().empty()) << c.Name << trigger;
                continue;
            }
            ASSERT_EQ(Emails().size(), 1u) << c.Name;
            EXPECT_EQ(LoadEmail(Emails()[0]).Retries, (trigger ? c.TriedWith : c.TriedWithout) ? 1 : 0)
                << c.Name << " trigger " << trigger;
        }
    }
    // The dispatcher never deletes the trigger.
    EXPECT_TRUE(fs::exists(FTemp.File("Retry.Trigger")));
}

// An e-mail without an address is found out before any connection is made. The failure still
// counts as an attempt, so such an e-mail comes to an end through its retry limit like others.
TEST_F(EmailOutboxTest, EmailWithoutRecipientFailsWithoutSmtpTraffic)
{
    TSmtpSink sink;
    Start(sink.Host(), sink.Port());
    TEmailObject email;
    email.Status = "WAIT";
    email.Priority = 10;
    email.RetriesMax = 3;
    email.Schedule = Now() - 1.0;
    email.Expiry = Now() + 1.0;
    email.WindowStart = WholeDayStart;
    email.WindowEnd = WholeDayEnd;
    FWriter.AddEmailObject(email, {}, {"body"}, {});
    AdvanceAndPass(1s);
    const TEmailObject back = LoadEmail("Email0");
    EXPECT_EQ(back.Status, "FAIL");
    EXPECT_EQ(back.LastError, "No recipient");
    EXPECT_EQ(back.Retries, 1);
    EXPECT_EQ(sink.Connections(), 0);
}

// Each failure adds a retry. Above priority 0 it also lowers the priority by one and stores status
// and error, so 1 becomes 0 and 1000 becomes 999. At 0 the priority stays, and the earlier status
// and error are kept.
TEST_F(EmailOutboxTest, FailureLowersPriorityAndRecordsTheErrorExceptAtPriorityZero)
{
    // A server that refuses the recipient: every attempt is spent.
    TSmtpSink sink;
    sink.SetMode({.RcptReply = 550});
    Start(sink.Host(), sink.Port());
    const struct {
        int Priority;
        int PriorityAfter;
        std::string StatusAfter;
        bool NewError;
    } cases[] = {{0, 0, "WAIT", false}, {1, 0, "FAIL", true}, {1000, 999, "FAIL", true}};
    for (const auto &c : cases) {
        for (const std::string &name : Emails())
            fs::remove_all(Folder(name));
        TEmailObject email;
        email.Addresses = {"a@site.example"};
        email.Status = "WAIT";
        // A known text, so that a replaced error can be told from one that was left alone.
        email.LastError = "earlier";
        email.Priority = c.Priority;
        email.RetriesMax = 3;
        email.Schedule = Now() - 1.0;
        email.Expiry = Now() + 1.0;
        email.WindowStart = WholeDayStart;
        email.WindowEnd = WholeDayEnd;
        FWriter.AddEmailObject(email, {}, {}, {});
        AdvanceAndPass(1min);
        const TEmailObject back = LoadEmail("Email0");
        EXPECT_EQ(back.Retries, 1);
        EXPECT_EQ(back.Priority, c.PriorityAfter);
        EXPECT_EQ(back.Status, c.StatusAfter);
        EXPECT_EQ(back.LastError != "earlier", c.NewError) << back.LastError;
    }
}

TEST_F(EmailOutboxTest, HigherPriorityGoesFirstAndEqualOnesInListingOrder)
{
    TSmtpSink sink;
    Start(sink.Host(), sink.Port());
    const std::vector<std::pair<std::string, int>> queued{{"p500", 500}, {"p1000", 1000}, {"a700", 700},
                                                          {"b700", 700}, {"c700", 700}};
    for (const auto &[subject, priority] : queued) {
        TEmailParameters p = Alarm(subject);
        p.Priority = priority;
        ASSERT_TRUE(FWriter.AddEmail(p));
    }
    std::vector<std::string> equal;
    // Equal priorities go out in the order the directory lists them, which depends on the file
    // system. The test therefore takes the expected order from the same kind of listing instead of
    // assuming a, b, c.
    for (const auto &entry : fs::directory_iterator(FOutbox)) {
        const std::string subject = Load(entry.path() / "Email.ini").Subject;
        if (subject.ends_with("700"))
            equal.push_back(subject);
    }
    AdvanceAndPass(1s);
    std::vector<std::string> subjects;
    for (const TSmtpSinkMessage &message : sink.Messages()) {
        const std::size_t at = message.Raw.find("Subject: ");
        // "Subject: " is 9 characters long, so the text starts at at + 9 and runs to the end of
        // that header line.
        subjects.push_back(message.Raw.substr(at + 9, message.Raw.find("\r\n", at) - at - 9));
    }
    std::vector<std::string> expected{"p1000"};
    expected.insert(expected.end(), equal.begin(), equal.end());
    expected.push_back("p500");
    EXPECT_EQ(subjects, expected);
}

TEST_F(EmailOutboxTest, StateCopiesLeaveOutCredentialsAndGoAfter168WholeHours)
{
    TEmailObject email;
    email.Addresses = {"a@site.example"};
    email.Priority = 1;
    email.RetriesMax = 5;
    email.Schedule = Now() - 1.0;
    email.Expiry = Now() + 30.0;
    email.WindowStart = WholeDayStart;
    email.WindowEnd = WholeDayEnd;
    // The e-mail brings its own server and credentials, which are stored in its queued file. The
    // state copy must not repeat them.
    email.SMTPHost = FClosed.Text();
    email.SMTPPort = ClosedPort;
    email.SMTPUsername = "own-user";
    email.SMTPPassword = "own-secret";
    FWriter.AddEmailObject(email, {}, {}, {});
    AdvanceAndPass(1s);
    // The copy is named by the e-mail's Id, not by the number of its folder.
    const std::string copy = FProcessor->StateCopyFolder() + "/Email" + std::to_string(email.Id) + ".log";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(ReadWholeFile(copy).find("smtp_username"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(copy).find("smtp_password"), std::string::npos);
    EXPECT_NE(ReadWholeFile(Folder("Email0") + "/Email.ini").find("smtp_password"), std::string::npos);
    // With the queued e-mail gone, only the age of the copy matters in the passes that follow.
    fs::remove_all(Folder("Email0"));

    // Cleaned every two hours; 168 whole hours are not yet more than 168.
    AdvanceAndPass(168h + 59min);
    EXPECT_TRUE(fs::exists(copy));
    // At 169 hours the copy is past the limit, but the last cleaning was a minute ago, so it
    // stays. It takes the further two hours below for the next cleaning to remove it.
    AdvanceAndPass(1min);
    EXPECT_TRUE(fs::exists(copy)) << "cleaned again before two hours passed";
    AdvanceAndPass(2h);
    EXPECT_FALSE(fs::exists(copy));
}

// Numbers fill the gaps first: with Email0 and Email2 present, the first e-mail becomes Email1 and
// the second Email3.
TEST_F(EmailOutboxTest, QueueingTakesTheNextFreeNumberAndRemovesHalfBuiltLeftovers)
{
    fs::create_directories(Folder("Email0"));
    fs::create_directories(Folder("Email2"));
    fs::create_directories(Folder(".new-0123456789abcdef-1-1"));
    WriteWholeFile(Folder(".new-0123456789abcdef-1-1") + "/Email.ini", "[Email]\r\nStatus=WAIT\r\n");
    // Constructing a writer clears the half-built folder. The fixture's writer already existed
    // when that folder was made, so a second one is needed here; the numbered folders stay, even
    // though they are empty.
    const TEmailOutbox writer(FOutbox, FTemp.File("EmailIds.txt"));
    EXPECT_EQ(Emails(), (std::vector<std::string>{"Email0", "Email2"}));
    ASSERT_TRUE(FWriter.AddEmail(Alarm("first")));
    ASSERT_TRUE(FWriter.AddEmail(Alarm("second")));
    EXPECT_EQ(Emails(), (std::vector<std::string>{"Email0", "Email1", "Email2", "Email3"}));
    EXPECT_EQ(LoadEmail("Email1").Subject, "first");
    EXPECT_EQ(LoadEmail("Email3").Subject, "second");
    EXPECT_EQ(LoadEmail("Email1").Status, "WAIT");
    struct stat info {};
    ASSERT_EQ(::stat((Folder("Email1") + "/Email.ini").c_str(), &info), 0);
    // Readable and writable by the owner alone, since a queued Email.ini can hold an SMTP
    // password.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(EmailOutboxTest, WithAllNumbersTakenQueueingFailsClearlyCreatingNothing)
{
    for (int n = 0; n < MaxEmailFolders; ++n)
        fs::create_directory(Folder("Email" + std::to_string(n)));
    // A full outbox raises an exception, whereas an attachment that cannot be copied makes
    // AddEmail return false; callers have to handle both.
    EXPECT_THROW(FWriter.AddEmail(Alarm()), EEmailOutbox);
    TEmailObject email;
    EXPECT_THROW(FWriter.AddEmailObject(email, {}, {"x"}, {}), EEmailOutbox);
    // Names also lists hidden entries, so an unchanged count shows that no half-built folder was
    // left behind either.
    EXPECT_EQ(Emails().size(), static_cast<std::size_t>(MaxEmailFolders));
    EXPECT_FALSE(fs::exists(Folder("Email1024")));
}

TEST_F(EmailOutboxTest, AttachmentThatCannotBeCopiedQueuesNothing)
{
    TEmailParameters p = Alarm();
    // A regular file whose reading fails, also for root.
    ASSERT_TRUE(fs::is_regular_file("/proc/self/clear_refs"));
    p.AttachmentPaths = {"/proc/self/clear_refs"};
    // The failure comes after queueing has begun, yet nothing may remain: a partly built e-mail
    // must not be visible to a pass.
    EXPECT_FALSE(FWriter.AddEmail(p));
    EXPECT_TRUE(Emails().empty());
    // A missing file is only named.
    p.AttachmentPaths = {FTemp.File("missing.csv")};
    EXPECT_TRUE(FWriter.AddEmail(p));
    // A file that does not exist does not stop the e-mail. Its bare name is kept in the attachment
    // list, while the folder holds no such file.
    EXPECT_EQ(LoadEmail("Email0").Attachments, std::vector<std::string>{"missing.csv"});
    EXPECT_EQ(Names(Folder("Email0")), (std::vector<std::string>{"Email.ini", "Message.txt"}));
}

TEST_F(EmailOutboxTest, SmsComesFromTheTemplatesInAnyLetterCase)
{
    TEmailParameters p = Alarm("ignored");
    p.Address = "+4470001";
    p.MessageLines = {"Site 7 alarm", "String 2"};
    // Without templates there is nothing to build the message from, so the call returns false and
    // queues nothing.
    EXPECT_FALSE(FWriter.AddSMS(p));
    EXPECT_TRUE(Emails().empty());

    // The placeholders are written in mixed case on purpose. The number replaces SMS-Number in
    // subject and address, and the message lines replace SMS-MESSAGE.
    FWriter.EnableSMS("To SMS-Number now", "Sms-Number@sms.example", "Text: SMS-MESSAGE.");
    ASSERT_TRUE(FWriter.AddSMS(p));
    const TEmailObject sms = LoadEmail("Email0");
    EXPECT_EQ(sms.Subject, "To +4470001 now");
    EXPECT_EQ(sms.Addresses, std::vector<std::string>{"+4470001@sms.example"});
    // The lines are joined by CRLF inside the template, so the template's closing dot follows the
    // last of them, and the file ends with one more CRLF.
    EXPECT_EQ(ReadWholeFile(Folder("Email0") + "/Message.txt"), "Text: Site 7 alarm\r\nString 2.\r\n");
    // The caller's parameters are left as they were; the SMS is built from a copy of the texts.
    EXPECT_EQ(p.MessageLines, (std::vector<std::string>{"Site 7 alarm", "String 2"}));
}

// The processor keeps what it read from Email.ini and reads again when the last-write time
// differs. An edit that keeps the time goes unnoticed, so whoever changes the file must let its
// time change.
TEST_F(EmailOutboxTest, UnchangedEmailFileIsNotReadAgain)
{
    TEmailParameters p = Alarm();
    // Scheduled for tomorrow, so no pass tries to send it and rewrites the file in between.
    p.Schedule = Now() + 1.0;
    ASSERT_TRUE(FWriter.AddEmail(p));
    AdvanceAndPass(1s);
    // Changed behind the cache's back, with the same last-write time.
    const std::string file = Folder("Email0") + "/Email.ini";
    const auto modified = fs::last_write_time(file);
    TEmailObject email = LoadEmail("Email0");
    // SENT makes a pass delete the e-mail, so whether the folder survives shows whether the file
    // was read.
    email.Status = "SENT";
    email.SaveToDisk(file);
    fs::last_write_time(file, modified);
    AdvanceAndPass(1s);
    EXPECT_EQ(Emails(), std::vector<std::string>{"Email0"});
    fs::last_write_time(file, modified + 1s);
    AdvanceAndPass(1s);
    EXPECT_TRUE(Emails().empty());
}

TEST_F(EmailOutboxTest, WritersOnManyThreadsDrawDistinctNumbersAndFolders)
{
    constexpr int Threads = 8, PerThread = 15;
    std::vector<std::thread> threads;
    // t is captured by value because the loop goes on changing it while the threads run. The rest
    // is captured by reference, which holds because the threads are joined before the test ends.
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            // Odd threads write to one outbox and even ones to the other, each with a writer of
            // its own, but they share one number file. Distinct numbers must therefore hold across
            // writers and outboxes, not just within one object.
            TEmailOutbox writer(t % 2 ? FOutbox : FTemp.File("Emails/Outbox/Export"), FTemp.File("EmailIds.txt"));
            for (int i = 0; i < PerThread; ++i)
                EXPECT_TRUE(writer.AddEmail(Alarm()));
        });
    for (std::thread &thread : threads)
        thread.join();
    std::set<int> ids;
    for (const std::string &outbox : {FOutbox, FTemp.File("Emails/Outbox/Export")})
        for (const auto &entry : fs::directory_iterator(outbox)) {
            // Besides checking the names, this shows that no half-built folder is left once the
            // writers are done.
            EXPECT_TRUE(IsEmailFolderName(entry.path().filename().string())) << entry.path();
            ids.insert(Load(entry.path() / "Email.ini").Id);
        }
    // A set drops duplicates, so 8 * 15 = 120 entries mean that no number was given out twice.
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(Threads * PerThread));
}

TEST(EmailOutboxFiles, AttachmentsAreNeitherReservedTranscriptsHiddenNorTemporaryFiles)
{
    // In these cases a reserved name followed by a dot and six letters or digits is a temporary
    // file; endings of three or seven characters, as in Email.ini.bak and Email.ini.backup1, are
    // ordinary attachments. A transcript needs digits after the hyphen, and its letter case does
    // not matter.
    const struct {
        const char *Name;
        bool Attached;
    } cases[] = {
        {"report.pdf", true},      {"Email.ini", false},        {"Message.txt", false},
        {"Headers.txt", false},    {"Responses.txt", false},    {"Session-1.log", false},
        {"session-12.LOG", false}, {"Session.log", true},       {"Session-x.log", true},
        {".Email.ini.a1", false},  {"Email.ini.Ab3dE9", false}, {"Message.txt.Qw12er", false},
        {"Email.ini.backup1", true}, {"Email.ini.bak", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsAttachmentFile(c.Name), c.Attached) << c.Name;
}

TEST_F(EmailOutboxTest, TestEmailResultTravelsWithItsTranscriptWithoutCredentials)
{
    // The sink asks for a login and offers CRAM-MD5 only, in which the password itself is not
    // sent.
    TSmtpSink sink({.User = "tester", .Password = "hunter2", .Mechanisms = {"CRAM-MD5"}});
    TEmailObject email;
    email.IsTest = true;
    email.TestId = 4;
    email.LogSocket = true;
    email.Addresses = {"admin@site.example"};
    email.Subject = "Test";
    email.SenderAddress = "velto@site.example";
    email.Priority = 10000;
    email.RetriesMax = 1;
    email.RetryInterval = 1;
    email.Schedule = Now() - 1.0 / 86400;
    email.Expiry = Now() + 1.0;
    email.WindowStart = WholeDayStart;
    email.WindowEnd = WholeDayEnd;
    // The processor still points at the refusing address from SetUp, so a delivery proves that the
    // e-mail's own server and login are used.
    email.SMTPHost = sink.Host();
    email.SMTPPort = sink.Port();
    email.SMTPUsername = "tester";
    email.SMTPPassword = "hunter2";
    FWriter.AddEmailObject(email, {}, {"<p>test</p>"}, {});
    const std::string result = FTemp.File("Emails/EmailTest/EmailTestResult/Test4");

    AdvanceAndPass(1s);
    // The result folder is there after the first pass but has no status yet. The outcome and the
    // transcript are put there by the second pass, which also removes the queued e-mail.
    EXPECT_EQ(Load(result + "/Email.ini").Status, "");
    ASSERT_EQ(sink.Received(), 1) << LoadEmail("Email0").LastError;
    EXPECT_EQ(sink.Messages()[0].AuthUser, "tester");
    EXPECT_TRUE(fs::exists(Folder("Email0") + "/Session-1.log"));
    struct stat info {};
    ASSERT_EQ(::stat(result.c_str(), &info), 0);
    // Only the owner may enter the result folder.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    AdvanceAndPass(1s);
    EXPECT_EQ(Load(result + "/Email.ini").Status, "SENT");
    EXPECT_EQ(Names(result), (std::vector<std::string>{"Email.ini", "Session-1.log"}));
    EXPECT_EQ(ReadWholeFile(result + "/Email.ini").find("smtp_password"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(result + "/Session-1.log").find("hunter2"), std::string::npos);
    EXPECT_TRUE(Emails().empty());
    EXPECT_FALSE(fs::exists(FTemp.File("ERROR/EmailEvent1.txt")));
}

TEST_F(EmailOutboxTest, OnlyAttachmentFilesOfTheFolderAreSent)
{
    TSmtpSink sink;
    Start(sink.Host(), sink.Port());
    const std::string attachment = FTemp.File("report.csv");
    WriteWholeFile(attachment, "a,b\r\n");
    TEmailParameters p = Alarm();
    p.AttachmentPaths = {attachment};
    p.HeaderLines = {"X-Extra: 1"};
    ASSERT_TRUE(FWriter.AddEmail(p));
    // What an interrupted save and an earlier transcript leave.
    WriteWholeFile(Folder("Email0") + "/Email.ini.Xy12Zq", "[Email]");
    // Written after queueing, next to the real attachment, so that the choice is made among the
    // files found in the folder at sending.
    WriteWholeFile(Folder("Email0") + "/Session-1.log", "[>>>]EHLO");
    WriteWholeFile(Folder("Email0") + "/.hidden", "");
    AdvanceAndPass(1s);
    ASSERT_EQ(sink.Received(), 1);
    const std::string raw = sink.Messages()[0].Raw;
    EXPECT_NE(raw.find("filename=\"report.csv\""), std::string::npos);
    // The text name=" also occurs at the end of filename=", so one search covers both forms. The
    // prefix Email.ini covers the temporary file Email.ini.Xy12Zq as well.
    for (const char *name : {"Email.ini", "Headers.txt", "Message.txt", "Session-1.log", ".hidden"})
        EXPECT_EQ(raw.find(std::string("name=\"") + name), std::string::npos) << name;
    // The header lines are stored in Headers.txt with the queued e-mail but do not appear in the
    // message that goes out.
    EXPECT_EQ(raw.find("X-Extra"), std::string::npos);
}

TEST_F(EmailOutboxTest, SendingThreadPassesUntilStopped)
{
    TSmtpSink sink;
    TEmailOutboxOptions options = Options(sink.Host(), sink.Port());
    // The thread waits in real time between passes, so the interval is kept short.
    options.PassInterval = 20ms;
    ASSERT_TRUE(FWriter.AddEmail(Alarm()));
    // The e-mail is queued and due before the thread starts, so no pass has to wait for the fake
    // clock, which nobody moves from here on.
    FClock.Advance(1s);
    {
        // The block ends the thread object before the log is read, so lines written during its
        // shutdown are on disk when they are counted. WaitReceived holds the test until the
        // message has arrived.
        TThreadEmailOutbox thread(options, FLog);
        thread.RegisterOutbox(FOutbox);
        EXPECT_TRUE(sink.WaitReceived(1));
        thread.Stop();
    }
    EXPECT_EQ(Count("[TThreadEmailOutbox]Create outbox thread"), 1);
    EXPECT_GE(Count("[TThreadEmailOutbox]Free and nil email objects"), 1);
}

} // namespace
