#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroVersion.h"
#include "KroShare/uVeltoSecurity.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uEmailOutbox.h"
#include "services/uTestEmailObject.h"
#include "emaildispatcher/uThreadDirectDataEmails.h"
#include "testing/uDatabaseColumn.h"
#include "testing/uEmailDispatcherDaemon.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uSmtpSink.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace kroshare;
using namespace emaildispatcher;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The daemon's periods: a test pass every 5 s, an outbox pass every 3 s.
constexpr auto TwoPasses = 2 * 5s + 2 * 3s + 4s;

fs::path TestFolder(const TEmailDispatcherDaemon &daemon)
{
    return daemon.Home() / "Emails" / "EmailTest" / "EmailTest";
}

// The result of test n once it is final ("SENT" or "FAIL"), else nothing
// after the time.
std::optional<TEmailObject> WaitForResult(const TEmailDispatcherDaemon &daemon, int n, std::chrono::seconds timeout)
{
    const fs::path file = daemon.Home() / "Emails" / "EmailTest" / "EmailTestResult" / ("Test" + std::to_string(n)) /
                          "Email.ini";
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        TEmailObject result;
        if (result.LoadFromDisk(file.string()) && (result.Status == "SENT" || result.Status == "FAIL"))
            return result;
        std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
}

std::vector<fs::path> EmailEventFiles(const fs::path &home)
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename().string().starts_with("EmailEvent"))
            files.push_back(entry.path());
    return files;
}

} // namespace

// Test requests through the running program, at sinks on loopback: the
// request's own STARTTLS server and account; a wrong password, refused with
// the sink's 535, a failure without a failure report; an empty server, the
// configured one with the configured account; another host without a user,
// reached without authentication (the configured account never goes
// there); an unreadable request answered with a failure.
TEST(EmailDispatcherProgram, TestRequestsReachTheirServersAndGetResults)
{
    TSmtpSink configured({.Security = TSmtpSinkSecurity::StartTls, .User = "velto-mail", .Password = "configured-pw"});
    TSmtpSink own({.Security = TSmtpSinkSecurity::StartTls, .User = "tester", .Password = "right-pw"});
    TSmtpSink open({.Security = TSmtpSinkSecurity::Plain});
    // The sinks' authorities differ: the program trusts both, and no other.
    TTempFolder trust;
    WriteWholeFile(trust / "ca.pem", ReadWholeFile(configured.CaFile()) + ReadWholeFile(own.CaFile()));
    TEmailDispatcherDaemon daemon({.Settings = {{"server", "host", configured.Host()},
                                                {"server", "port", std::to_string(configured.Port())},
                                                {"server", "ssl", "TRUE"},
                                                {"server", "tls", "TRUE"},
                                                {"server", "validate", "TRUE"}},
                                   .SmtpUser = "velto-mail",
                                   .SmtpPassword = "configured-pw",
                                   .Environment = {"VELTO_SMTP_CA_FILE=" + trust.File("ca.pem")}});
    daemon.Start();

    struct TCase {
        int Id;
        const char *Name;
        const TSmtpSink *Server;  // nullptr: the configured one, named by an empty server
        bool StartTls;
        std::string User;
        std::string Password;
        const char *Status;
        const char *ErrorPart;
        TSmtpSink *Receiver;
        std::string AuthUser;
    };
    const TCase cases[] = {
        {2, "own STARTTLS server", &own, true, "tester", "right-pw", "SENT", "", &own, "tester"},
        {3, "wrong password", &own, true, "tester", "wrong-pw", "FAIL", "535", nullptr, ""},
        {4, "empty server", nullptr, false, "", "", "SENT", "", &configured, "velto-mail"},
        {5, "another host without a user", &open, false, "", "", "SENT", "", &open, ""},
    };
    const fs::path folder = TestFolder(daemon);
    fs::create_directories(folder);
    for (const TCase &c : cases) {
        TTestEmailObject request(DefaultTestRequestKey);
        request.Id = c.Id;
        request.Email = "to" + std::to_string(c.Id) + "@example.org";
        request.Subject = std::string("Test ") + c.Name;
        request.SenderAddress = "velto@example.org";
        request.SenderDescription = "Velto";
        request.Content = "<p>test</p>";
        if (c.Server) {
            request.SMTPServer = c.Server->Host();
            request.SMTPPort = c.Server->Port();
        }
        request.SMTPSSL = c.StartTls;
        request.SMTPTLS = c.StartTls;
        request.SMTPUsername = c.User;
        request.SMTPPassword = c.Password;
        request.SaveToDisk((folder / ("Test" + std::to_string(c.Id) + ".ini")).string());
    }
    WriteWholeFile(folder / "Test7.ini", "not an INI file \x01\xff\n[");

    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TEmailObject> result = WaitForResult(daemon, c.Id, TwoPasses);
        ASSERT_TRUE(result.has_value()) << daemon.Log();
        EXPECT_EQ(result->Status, c.Status) << result->LastError;
        EXPECT_NE(result->LastError.find(c.ErrorPart), std::string::npos) << result->LastError;
        if (c.Receiver) {
            bool found = false;
            for (const TSmtpSinkMessage &message : c.Receiver->Messages())
                if (message.RcptTos == std::vector<std::string>{"to" + std::to_string(c.Id) + "@example.org"}) {
                    found = true;
                    EXPECT_EQ(message.AuthUser, c.AuthUser);
                    EXPECT_EQ(message.Tls, c.Receiver != &open);
                }
            EXPECT_TRUE(found);
        }
    }
    const std::optional<TEmailObject> unreadable = WaitForResult(daemon, 7, TwoPasses);
    ASSERT_TRUE(unreadable.has_value()) << "an unreadable request is answered";
    EXPECT_EQ(unreadable->Status, "FAIL");
    EXPECT_NE(unreadable->LastError, "");
    EXPECT_FALSE(fs::exists(folder / "Test7.ini"));
    // Nothing reached the open sink but the one request that named it.
    EXPECT_EQ(open.Received(), 1);
    EXPECT_EQ(EmailEventFiles(daemon.Home()), std::vector<fs::path>()) << "test e-mails raise no alarm";
    EXPECT_EQ(daemon.Stop(), 0) << daemon.Errors();
}

// SIGTERM and SIGINT stop the program with exit code 0; the start is in
// syslog (echoed to standard error outside the journal) and the log's first
// line carries the version; "-APP" in capitals shows the window, whose stop
// signal stops a running dispatcher first.
TEST(EmailDispatcherProgram, StopSignalsEndTheDaemonAndTheSwitchShowsTheWindow)
{
    const struct {
        int Signal;
        std::vector<std::string> Arguments;
    } cases[] = {{SIGTERM, {}}, {SIGINT, {}}, {SIGTERM, {"-APP"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(sigabbrev_np(c.Signal)) + (c.Arguments.empty() ? "" : " -APP"));
        TEmailDispatcherDaemon daemon({.Arguments = c.Arguments, .Environment = {"QT_QPA_PLATFORM=offscreen"}});
        if (c.Arguments.empty()) {
            daemon.Start();
            EXPECT_NE(daemon.Log().find("[Start CvEmailDispatcher V" + ProgramVersion() + "]" + std::string(219, '=')),
                      std::string::npos)
                << daemon.Log();
            EXPECT_EQ(daemon.Stop(c.Signal), 0) << daemon.Errors();
            const std::string errors = daemon.Errors();
            EXPECT_NE(errors.find("CvEmailDispatcher["), std::string::npos) << errors;
            EXPECT_EQ(SubstringCount(errors, ": Service started.\n"), 1u) << errors;
            EXPECT_LT(errors.find(": Service started.\n"), errors.find(": Service stopped.\n")) << errors;
        } else {
            // The window starts nothing by itself: no log until Start.
            daemon.Spawn();
            std::this_thread::sleep_for(2s);
            ASSERT_TRUE(daemon.Running()) << daemon.Errors();
            EXPECT_EQ(daemon.Log(), "") << "the window waits for Start";
            EXPECT_EQ(daemon.Stop(c.Signal), 0) << daemon.Errors();
            EXPECT_EQ(daemon.CountInErrors("Service started."), 0) << daemon.Errors();
        }
    }
}

// Each of the dispatcher's secrets still at its published default (without
// a store, with its slot empty or holding that value) is named once in the
// log at the start with its set-up command; one of the installation's own
// is not; no line shows a value.
TEST(EmailDispatcherProgram, SecretsAtTheirPublishedDefaultsAreNamedOnceAtTheStart)
{
    const struct {
        int Slot;
        std::string Published;
        std::string Own;
        std::string Warning;
    } secrets[] = {
        {VeltoSecuritySlot::MailObjectKey, std::string(DefaultEmailObjectKey), "own-object-key-4Hq9z",
         "The key of the e-mail object files (credentials slot 7) is the published default: store this "
         "installation's own with \"VeltoSetup store-email-object-key\""},
        {VeltoSecuritySlot::TestRequestKey, std::string(DefaultTestRequestKey), "own-request-key-8Lw2c",
         "The key of the e-mail test request files (credentials slot 8) is the published default: store this "
         "installation's own with \"VeltoSetup store-test-request-key\""},
        {VeltoSecuritySlot::DirectDataArchivePassword, std::string(DefaultDirectDataArchivePassword),
         "own-archive-pass-3Vt", "The password of the direct-data archives (credentials slot 9) is the published "
                                 "default: store this installation's own with \"VeltoSetup "
                                 "store-direct-data-password\""},
        {VeltoSecuritySlot::DispatcherPasswordKey, std::string(DefaultDispatcherPasswordKey),
         "own-dispatcher-key-6Rm1", "The key of the e-mail dispatcher's stored SMTP password and SMS templates "
                                    "(credentials slot 13) is the published default: store this installation's "
                                    "own with \"VeltoSetup store-dispatcher-key\""},
    };
    // Which secrets hold their own value; a store in every case but the first.
    const struct {
        const char *Case;
        bool Store;
        std::vector<bool> Own;
        // Of the secrets left at the default, the published value stored.
        bool StorePublished;
    } cases[] = {
        {"no store", false, {false, false, false, false}, false},
        {"every slot empty", true, {false, false, false, false}, false},
        {"every one its own", true, {true, true, true, true}, false},
        {"two published values stored", true, {true, false, false, true}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TEmailDispatcherDaemon daemon;
        if (c.Store) {
            TVeltoSecurity store((daemon.Home() / "security.dat").string());
            for (std::size_t i = 0; i < std::size(secrets); ++i)
                store.WriteData(secrets[i].Slot,
                                c.Own[i] ? secrets[i].Own : c.StorePublished ? secrets[i].Published : "");
            store.SaveToFile();
        }
        daemon.Start();
        EXPECT_EQ(daemon.Stop(), 0) << daemon.Errors();
        const std::string log = daemon.Log();
        std::size_t expected = 0;
        for (std::size_t i = 0; i < std::size(secrets); ++i) {
            // The log is CSV: its quotes are doubled.
            std::string quoted;
            for (const char ch : secrets[i].Warning)
                quoted += ch == '"' ? std::string(2, ch) : std::string(1, ch);
            EXPECT_EQ(SubstringCount(log, quoted), c.Own[i] ? 0u : 1u) << secrets[i].Slot << "\n" << log;
            expected += c.Own[i] ? 0 : 1;
            for (const std::string &value : {secrets[i].Published, secrets[i].Own})
                EXPECT_EQ(log.find(value), std::string::npos) << log;
        }
        EXPECT_EQ(SubstringCount(log, "is the published default"), expected) << log;
        EXPECT_LT(log.find("[Start CvEmailDispatcher"), log.find("[Warning]")) << log;
    }
}

// Without a usable log folder the start fails: the reason is in syslog and
// the program ends non-zero, so the service manager restarts it.
TEST(EmailDispatcherProgram, AFailedStartEndsTheProgramNonZero)
{
    TEmailDispatcherDaemon daemon;
    // A file where the log folder must be.
    WriteWholeFile(daemon.Home() / "LOG", "not a folder");
    daemon.Spawn();
    const std::optional<int> code = daemon.WaitForExit(60s);
    ASSERT_TRUE(code.has_value()) << daemon.Errors();
    EXPECT_EQ(*code, 1);
    EXPECT_NE(daemon.Errors().find(": Service exception on start. Exception="), std::string::npos) << daemon.Errors();
}

// The monitoring server's fixture runs the dispatcher in its own base folder
// and stops it with itself. An alarm e-mail that expires in the dispatcher's
// outbox leaves its failure report in the error folder both programs name
// relatively ("Error", as the shipped settings do), and the server's
// mail-server check turns it into a "Mail Server Error" event: only one
// shared base folder brings the report to the server.
TEST(EmailDispatcherProgram, RunsBesideTheMonitoringServerInItsBaseFolder)
{
    constexpr int MailServerError = 1010;
    TScratchDatabase database(TScratchDatabase::TKind::Server);
    TServerDaemon::TOptions options;
    options.Settings = {{"COMMUNICATIONS", "CHECKR3KLINK_INTERVAL", "1"}};
    options.EmailDispatcher = true;
    options.EmailDispatcherSettings = {{"directories", "error", "Error"}};
    TServerDaemon server(database, options);
    TEmailDispatcherDaemon *dispatcher = server.EmailDispatcher();
    ASSERT_NE(dispatcher, nullptr);
    EXPECT_EQ(dispatcher->Home(), server.Home());
    server.Start();
    ASSERT_TRUE(dispatcher->Running());
    EXPECT_NE(dispatcher->Errors().find(": Service started.\n"), std::string::npos) << dispatcher->Errors();

    // Queued as a producer of the dispatcher queues, into the one outbox
    // that runs without producers, already expired.
    TEmailOutbox outbox((dispatcher->Home() / "Emails" / "Outbox" / "Test").string(),
                        (dispatcher->Home() / "EmailIds.txt").string());
    TEmailParameters alarm;
    alarm.R3300ID = 4711;
    alarm.Subject = "Alarm at the site";
    alarm.Address = "operator@example.org";
    alarm.RaiseVeltoAlarm = true;
    alarm.Expiry = TDateTime(Now().Value - 1.0 / 24);
    ASSERT_TRUE(outbox.AddEmail(alarm));

    const std::string events = "select C_32_F1 from C_32 where C_32_F4 = " + std::to_string(MailServerError);
    EXPECT_TRUE(WaitFor([&] { return !DatabaseColumn(database, events).empty(); }, 60s))
        << dispatcher->Log() << server.Log();
    EXPECT_EQ(DatabaseColumn(database, events), std::vector<std::string>{"4711"});
    // Handed over, the report leaves the server's error folder.
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(server.Home() / "Error" / "EmailEvent1.txt"); }, 30s));

    EXPECT_EQ(server.Stop(), 0) << server.Errors();
    EXPECT_FALSE(dispatcher->Running());
    EXPECT_NE(dispatcher->Errors().find(": Service stopped.\n"), std::string::npos) << dispatcher->Errors();
}
