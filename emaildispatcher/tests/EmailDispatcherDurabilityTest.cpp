/*
 * Kills the dispatcher process with SIGKILL at work, restarts it on the same folders and checks
 * that no e-mail is lost. One fixture queues e-mails straight into an outbox, the other writes the
 * server's drop files, which the dispatcher must first turn into e-mails. The folders are examined
 * after each kill, while no dispatcher is running. At the end it runs until the sink has
 * everything and is then stopped normally. Delivery is checked as at least once, so sets are
 * compared and a repeated e-mail is no failure.
 */
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "server/state/uSimpleMail.h"
#include "testing/uEmailDispatcherDaemon.h"
#include "testing/uSmtpSink.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace server;
using namespace emaildispatcher;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The daemon killed at any moment, restarted each time, against one sink:
// the e-mails the test queues into the test outbox (always sent) through the
// queue writer the producers use.
class EmailDispatcherDurability : public testing::Test {
protected:
    fs::path Outbox() const { return Daemon.Home() / "Emails" / "Outbox" / "Test"; }

    // Queues e-mail n with one attachment of its own.
    void Queue(int n)
    {
        // The number is in both the file name and the subject, so Delivered can check that the two
        // belong together.
        const fs::path attachment = Files / ("data" + std::to_string(n) + ".txt");
        WriteWholeFile(attachment, "attachment of e-mail " + std::to_string(n) + "\n");
        TEmailParameters email;
        email.Subject = "Durable " + std::to_string(n);
        email.Address = "ops@example.org";
        email.SenderAddress = "velto@example.org";
        email.SenderDescription = "Velto";
        email.AttachmentPaths = {attachment.string()};
        email.MessageLines = {"<p>e-mail " + std::to_string(n) + "</p>"};
        // A day to live, no pause between attempts and 1000 of them: neither expiry nor a long
        // wait should come between an e-mail and its delivery during the test.
        email.Expiry = Now() + 1.0;
        email.RetryInterval = 0;
        email.RetriesMax = 1000;
        // The writer runs in the test's process, so a kill of the daemon cannot interrupt it. What
        // the kills put to the test is the daemon's own handling of the files.
        TEmailOutbox writer(Outbox().string(), (Daemon.Home() / "EmailIds.txt").string());
        ASSERT_TRUE(writer.AddEmail(email));
        // Reached only when the writer reported success; a failed ASSERT leaves this function
        // first, so the set holds just the e-mails that are owed.
        Queued.insert(n);
    }

    // What the disk must show after any kill: every e-mail folder with a
    // whole Email.ini, every failure report whole.
    void ExpectWholeFiles() const
    {
        // To be called with the daemon dead or stopped: a running one could remove a folder
        // between the listing and the reading.
        for (const auto &entry : fs::directory_iterator(Outbox())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("."))
                continue;  // a hidden folder is never an e-mail
            SCOPED_TRACE(name);
            TEmailObject email;
            ASSERT_TRUE(email.LoadFromDisk((entry.path() / "Email.ini").string())) << "an e-mail without Email.ini";
            EXPECT_NE(email.Id, 0);
            EXPECT_NE(email.Status, "");
            EXPECT_EQ(email.Addresses, std::vector<std::string>{"ops@example.org"});
        }
        // Searches everything below the daemon's home, so a report is found in whichever folder it
        // was left.
        for (const auto &entry : fs::recursive_directory_iterator(Daemon.Home()))
            if (entry.path().filename().string().starts_with("EmailEvent")) {
                TEmailObject report;
                ASSERT_TRUE(report.LoadFromDisk(entry.path().string()));
                EXPECT_NE(report.Id, 0) << entry.path();
            }
    }

    // The numbers of the e-mails the sink received, each attachment checked
    // to be the e-mail's own file.
    std::set<int> Delivered()
    {
        std::set<int> numbers;
        // The line breaks on both sides tie the match to a whole header line, so the number is
        // read to its last digit.
        static const std::regex subject("\r\nSubject: Durable ([0-9]+)\r\n");
        static const std::regex fileName("filename=\"?([^\";\r\n]+)\"?");
        for (const TSmtpSinkMessage &message : Sink.Messages()) {
            std::smatch match;
            if (!std::regex_search(message.Raw, match, subject)) {
                ADD_FAILURE() << "an e-mail the test did not queue:\n" << message.Raw;
                continue;
            }
            const int n = std::stoi(match[1]);
            // An e-mail that was sent again after a kill counts once.
            numbers.insert(n);
            std::vector<std::string> attached;
            for (auto it = std::sregex_iterator(message.Raw.begin(), message.Raw.end(), fileName);
                 it != std::sregex_iterator(); ++it)
                attached.push_back((*it)[1]);
            // The whole list is compared: a missing, foreign or second attachment fails.
            EXPECT_EQ(attached, std::vector<std::string>{"data" + std::to_string(n) + ".txt"})
                << "no temporary file is attached";
        }
        return numbers;
    }

    // Reads the sink every 200 ms until the numbers match or the time is up. The last set read is
    // compared once more at the end, so a timeout shows which numbers are missing.
    void WaitForAllDelivered(std::chrono::seconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::set<int> delivered = Delivered();
        while (delivered != Queued && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
            delivered = Delivered();
        }
        EXPECT_EQ(delivered, Queued) << Daemon.Log();
    }

    // Must stand before Daemon: members are initialised in the order of their declaration, and
    // Daemon's settings ask the sink for its host and port. In the reverse order of destruction,
    // the daemon also goes before the sink.
    TSmtpSink Sink;
    TTempFolder Files;
    TEmailDispatcherDaemon Daemon{{.Settings = {{"server", "host", Sink.Host()},
                                               {"server", "port", std::to_string(Sink.Port())},
                                               {"server", "ssl", "FALSE"}}}};
    std::set<int> Queued;
};

} // namespace

// Killed while the sink holds its reply to the message's end, the e-mail is
// not taken as sent: the next start sends it again.
TEST_F(EmailDispatcherDurability, AKillMidSendSendsTheEmailAgain)
{
    Sink.SetMode({.Hold = true});
    Daemon.Start();
    Queue(1);
    // Only now has the daemon handed over the whole message without having an answer, which is the
    // moment the kill must hit.
    ASSERT_TRUE(Sink.WaitHeld(1, 30s)) << Daemon.Log();
    Daemon.Stop(SIGKILL);
    // The mode changes before the held reply is let go, so the message sent after the restart is
    // not held as well.
    Sink.SetMode({});
    Sink.Release();
    ExpectWholeFiles();

    Daemon.Start();
    // Two messages: the one whose reply was held and the one sent again. Both carry number 1, so
    // the set compared below has a single entry.
    ASSERT_TRUE(Sink.WaitReceived(2, 30s)) << Daemon.Log();
    EXPECT_EQ(Delivered(), Queued);
    EXPECT_EQ(Daemon.Stop(), 0) << Daemon.Errors();
}

// Killed at random moments while e-mails are queued and sent, restarted
// each time: every e-mail queued before a kill arrives at least once, and no
// kill leaves a half-written file behind.
TEST_F(EmailDispatcherDurability, RandomKillsLoseNoEmailAndLeaveNoHalfFile)
{
    // A new seed for each run, so the moments of the kills differ from run to run; the trace names
    // the round that failed.
    std::mt19937 random(std::random_device{}());
    int next = 1;
    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Daemon.Start();
        for (int i = std::uniform_int_distribution<int>(1, 3)(random); i > 0; --i)
            Queue(next++);
        // From 0 to 2.5 seconds, so a kill can hit the start, the sending or an idle daemon.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2500)(random)));
        Daemon.Stop(SIGKILL);
        ExpectWholeFiles();
        // An ASSERT that fails inside a helper leaves only that helper, so the loop has to ask for
        // itself.
        if (HasFatalFailure())
            return;
    }
    Daemon.Start();
    WaitForAllDelivered(60s);
    EXPECT_EQ(Daemon.Stop(), 0) << Daemon.Errors();
    ExpectWholeFiles();
}

namespace {

// The same kills while the server's drop files of alarms and notifications
// arrive: each drop file names two recipients of its own.
class EmailDispatcherAlarmDurability : public testing::Test {
protected:
    fs::path DropFolder() const { return Daemon.Home() / "Emails" / "Drop" / "Alarms"; }

    // The addresses carry the file's number, as in d7x and d7y for file 7, so an address alone
    // tells which drop file an e-mail came from.
    void Drop(int n, bool notify)
    {
        TSimpleMailParams mail;
        mail.UserRequested = notify;
        mail.SiteID = n;
        mail.Sitename = "Site " + std::to_string(n);
        mail.FromName = "Velto";
        mail.From = "velto@example.org";
        const std::vector<std::string> to{"d" + std::to_string(n) + "x@example.org",
                                          "d" + std::to_string(n) + "y@example.org"};
        mail.Addresses = to[0] + "," + to[1];
        mail.Subject = "Alarm " + std::to_string(n);
        mail.BodyText = "Drop file " + std::to_string(n);
        // The path of the written file is kept with its recipients, so that its disappearance can
        // be noticed later.
        Written.push_back({TSimpleMail::SendAttachments(DropFolder().string(), mail), to});
    }

    std::set<std::string> Received() const
    {
        std::set<std::string> to;
        for (const TSmtpSinkMessage &message : Sink.Messages())
            to.insert(message.RcptTos.begin(), message.RcptTos.end());
        return to;
    }

    // Every drop file that is gone left an e-mail, queued or sent, for each
    // of its recipients.
    void ExpectNoDropFileGoneUnqueued() const
    {
        // A recipient is accounted for when the sink has the message or a readable e-mail waits in
        // the outbox.
        std::set<std::string> owed = Received();
        const fs::path outbox = Daemon.Home() / "Emails" / "Outbox" / "Alarms";
        // An early kill can come before the outbox folder exists. With the error code the loop
        // then runs zero times instead of throwing.
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(outbox, error)) {
            TEmailObject email;
            if (email.LoadFromDisk((entry.path() / "Email.ini").string()))
                owed.insert(email.Addresses.begin(), email.Addresses.end());
        }
        // A file that is still in the drop folder needs no e-mail yet, since the next start can
        // take it.
        for (const auto &[file, to] : Written)
            if (!fs::exists(file)) {
                for (const std::string &address : to)
                    EXPECT_TRUE(owed.contains(address)) << file << " went before its e-mail to " << address;
            }
    }

    TSmtpSink Sink;
    // Both drop settings name one folder, so alarms and notifications arrive side by side. The
    // limit is far above the 10 x 4 x 2 = 80 e-mails the test can cause at most.
    TEmailDispatcherDaemon Daemon{{.Settings = {{"server", "host", Sink.Host()},
                                               {"server", "port", std::to_string(Sink.Port())},
                                               {"directories", "alarms_drop", "Emails/Drop/Alarms"},
                                               {"directories", "immediate_drop", "Emails/Drop/Alarms"},
                                               {"Notifications", "enabled", "true"},
                                               {"Notifications", "sender_address", "velto@example.org"},
                                               {"Notifications", "limit", "100000"}}}};
    std::vector<std::pair<std::string, std::vector<std::string>>> Written;
};

TEST_F(EmailDispatcherAlarmDurability, RandomKillsLoseNoDropFileAndReachEveryRecipient)
{
    std::mt19937 random(std::random_device{}());
    int next = 1;
    for (int kill = 0; kill < 10; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Daemon.Start();
        // Even numbers are user-requested notifications, odd ones alarms.
        for (int i = std::uniform_int_distribution<int>(1, 4)(random); i > 0; --i, ++next)
            Drop(next, next % 2 == 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 2500)(random)));
        Daemon.Stop(SIGKILL);
        ExpectNoDropFileGoneUnqueued();
        // Asks for any failure, not just a fatal one, because the check above uses EXPECT and does
        // not stop by itself.
        if (HasFailure())
            return;
    }
    Daemon.Start();
    std::set<std::string> all;
    for (const auto &[file, to] : Written)
        all.insert(to.begin(), to.end());
    // Equal sets mean that each recipient was reached and nobody else was.
    EXPECT_TRUE(WaitFor([&] { return Received() == all; }, 90s)) << Daemon.Log();
    EXPECT_EQ(Daemon.Stop(), 0) << Daemon.Errors();
    // Hidden files count here too, so no remnant of a drop file may be left.
    EXPECT_TRUE(fs::is_empty(DropFolder()));
}

} // namespace
