#include "services/uCvCSVLog.h"
#include "services/uEmailConfiguration.h"
#include "emaildispatcher/uThreadEmailOutbox.h"
#include "emaildispatcher/uThreadTestEmails.h"
#include "services/uTestEmailObject.h"
#include "KroShare/uEmailObject.h"
#include "KroShare/uKroClock.h"
#include "testing/uFakeClock.h"
#include "testing/uSmtpSink.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace kroshare;
using namespace emaildispatcher;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view RequestKey = "hv5nq8zr2tw7mk4px9bl3cy";

// The dispatcher's sending thread and test producer in process, in a base
// folder of their own, on a clock that stands still.
class TTestEmailsFixture : public ::testing::Test {
protected:
    TTestEmailsFixture() : FClock(EncodeDateTime(2024, 3, 5, 10, 0, 0, 0)), FConfiguration(FBase.Path().string())
    {
        FConfiguration.EmailTest = (FBase / "Emails/Test").string();
        FConfiguration.EmailTestResult = (FBase / "Emails/TestResults").string();
        FConfiguration.Log = (FBase / "LOG").string();
        FConfiguration.Error = (FBase / "ERROR").string();
        FConfiguration.Trash = (FBase / "Emails/Trash").string();
        fs::create_directories(FConfiguration.Log);
        FLog.SetFilename(FConfiguration.Log + "/CvEmailDispatcher.log");
    }
    ~TTestEmailsFixture() override
    {
        FProducer.reset();
        FOutbox.reset();
    }

    // The dispatcher's configured server and account.
    void Start(const TSmtpSink &configured, std::string user = "", std::string password = "")
    {
        TEmailOutboxOptions outbox;
        outbox.Host = configured.Host();
        outbox.Port = std::to_string(configured.Port());
        outbox.UserName = std::move(user);
        outbox.Password = std::move(password);
        outbox.Validate = false;
        outbox.LogFolder = FConfiguration.Log;
        outbox.TrashFolder = FConfiguration.Trash;
        outbox.ErrorFolder = FConfiguration.Error;
        outbox.TestResultFolder = FConfiguration.EmailTestResult;
        outbox.ProgramFolder = FBase.Path().string();
        outbox.PassInterval = 50ms;
        outbox.PauseBeforeSend = 0ms;
        outbox.ConnectTimeout = 5s;
        outbox.SendTimeout = 10s;
        FOutbox = std::make_unique<TThreadEmailOutbox>(outbox, FLog);
        StartProducer();
        FOutbox->RegisterOutbox(OutboxFolder());
    }

    void StartProducer()
    {
        TTestEmailsOptions options;
        options.OutboxFolder = OutboxFolder();
        options.CounterFile = FBase.File("EmailIds.txt");
        options.Pass = 50ms;
        FProducer = std::make_unique<TThreadTestEmails>(options, FConfiguration, FLog);
    }

    std::string OutboxFolder() const { return FBase.File("Emails/Outbox/Test"); }

    static TTestEmailObject Request(int id)
    {
        TTestEmailObject request(RequestKey);
        request.Id = id;
        request.Email = "operator@example.test";
        request.Subject = "SMTP settings test";
        request.SenderAddress = "velto@example.test";
        request.SenderDescription = "Velto";
        request.Content = "It works.";
        return request;
    }

    void Write(TTestEmailObject &request, const std::string &name)
    {
        request.SaveToDisk((fs::path(FConfiguration.EmailTest) / name).string());
    }

    std::string ResultFile(int id) const
    {
        return (fs::path(FConfiguration.EmailTestResult) / ("Test" + std::to_string(id)) / "Email.ini").string();
    }

    struct TResult {
        std::string Status;
        std::string LastError;
        bool IsTest = false;
        int TestId = 0;
    };

    // The result once its status is final.
    std::optional<TResult> FinalResult(int id)
    {
        std::optional<TResult> result;
        WaitFor([&] {
            TEmailObject read;
            try {
                if (!read.LoadFromDisk(ResultFile(id)) || read.Status.empty())
                    return false;
            } catch (const std::exception &) {
                return false;
            }
            result = TResult{read.Status, read.LastError, read.IsTest, read.TestId};
            return true;
        });
        return result;
    }

    TTempFolder FBase;
    TFakeClock FClock;
    TEmailConfiguration FConfiguration;
    TCvCSVLog FLog;
    std::unique_ptr<TThreadEmailOutbox> FOutbox;
    std::unique_ptr<TThreadTestEmails> FProducer;
};

struct TServerCase {
    const char *Name;
    // The request names the second sink.
    bool NamesServer;
    std::string RequestUser;
    std::string RequestPassword;
    // Which sink gets the message, as whom.
    bool ReachesSecond;
    std::string AuthUser;
};

// The configured sink wants the dispatcher's account; the second sink takes
// any message but refuses every login, so credentials sent there fail the test.
TEST_F(TTestEmailsFixture, TheRequestsServerAndAccountOrTheConfiguredOnesCarryTheTest)
{
    const std::vector<TServerCase> cases = {
        {"no server, no user: the configured server and account", false, "", "", false, "dispatcher"},
        {"own server, no user: that server without any login", true, "", "", true, ""},
    };
    TSmtpSinkOptions configuredOptions;
    configuredOptions.User = "dispatcher";
    configuredOptions.Password = "pw-dispatcher";
    TSmtpSink configured(configuredOptions);
    TSmtpSink second;
    Start(configured, "dispatcher", "pw-dispatcher");

    int id = 0;
    for (const TServerCase &c : cases) {
        SCOPED_TRACE(c.Name);
        ++id;
        TTestEmailObject request = Request(id);
        if (c.NamesServer) {
            request.SMTPServer = second.Host();
            request.SMTPPort = second.Port();
        }
        request.SMTPUsername = c.RequestUser;
        request.SMTPPassword = c.RequestPassword;
        const int before = (c.ReachesSecond ? second : configured).Received();
        Write(request, "Test" + std::to_string(id) + ".ini");

        const std::optional<TResult> result = FinalResult(id);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Status, "SENT") << result->LastError;
        TSmtpSink &reached = c.ReachesSecond ? second : configured;
        ASSERT_EQ(reached.Received(), before + 1);
        EXPECT_EQ(reached.Messages().back().AuthUser, c.AuthUser);
        EXPECT_EQ(reached.Messages().back().RcptTos, std::vector<std::string>{"operator@example.test"});
        EXPECT_FALSE(fs::exists(fs::path(FConfiguration.EmailTest) / ("Test" + std::to_string(id) + ".ini")));
    }
    EXPECT_EQ(second.Received(), 1);
    for (const TSmtpSinkSession &session : second.Sessions())
        EXPECT_EQ(session.Clear.find("AUTH "), std::string::npos) << "no login at a server the request names";
}

TEST_F(TTestEmailsFixture, TheRequestsOwnAccountLogsInAtTheConfiguredServer)
{
    TSmtpSinkOptions options;
    options.User = "tester";
    options.Password = "pw-tester";
    TSmtpSink configured(options);
    Start(configured, "dispatcher", "pw-dispatcher");
    TTestEmailObject request = Request(4);
    request.SMTPUsername = "tester";
    request.SMTPPassword = "pw-tester";
    Write(request, "Test4.ini");

    const std::optional<TResult> result = FinalResult(4);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Status, "SENT") << result->LastError;
    ASSERT_EQ(configured.Received(), 1);
    EXPECT_EQ(configured.Messages().front().AuthUser, "tester");
}

TEST_F(TTestEmailsFixture, AWrongPasswordGivesAFailResultWithTheServersRefusalAndNoFailureReport)
{
    TSmtpSinkOptions options;
    options.User = "tester";
    options.Password = "right";
    TSmtpSink sink(options);
    Start(sink);
    TTestEmailObject request = Request(2);
    request.SMTPServer = sink.Host();
    request.SMTPPort = sink.Port();
    request.SMTPUsername = "tester";
    request.SMTPPassword = "wrong";
    Write(request, "Test2.ini");

    const std::optional<TResult> result = FinalResult(2);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Status, "FAIL");
    EXPECT_NE(result->LastError.find("535"), std::string::npos) << result->LastError;
    EXPECT_EQ(sink.Received(), 0);
    // The e-mail is gone once its one attempt is used; no report for the server.
    EXPECT_TRUE(WaitFor([&] { return fs::is_empty(OutboxFolder()); }));
    std::error_code error;
    EXPECT_TRUE(!fs::exists(FConfiguration.Error) || fs::is_empty(FConfiguration.Error, error));
    EXPECT_EQ(ReadWholeFile(ResultFile(2)).find("wrong"), std::string::npos);
}

struct TUnusableCase {
    const char *Name;
    std::string FileName;
    std::string Content;
    // The result's number; nothing when the request cannot be numbered.
    std::optional<int> ResultId;
    const char *Reason;
};

TEST_F(TTestEmailsFixture, AnUnusableRequestIsAnsweredWithAFailResultAndDeleted)
{
    const std::vector<TUnusableCase> cases = {
        {"no id: numbered from the file name", "Test7.ini", "[email]\nemail=a@b.test\n", 7, "no valid id"},
        {"the id names the result", "Test12.ini", "[email]\nid=9\nemail=a@b.test\nsubject=###\n", 9,
         "subject is not Base64"},
        {"no recipient", "Test13.ini", "[email]\nid=13\n", 13, "names no recipient"},
        {"no id and no number in the name", "Other.ini", "[email]\nemail=a@b.test\n", std::nullopt, ""},
    };
    TSmtpSink sink;
    fs::create_directories(FConfiguration.EmailTest);
    for (const TUnusableCase &c : cases)
        WriteWholeFile(fs::path(FConfiguration.EmailTest) / c.FileName, c.Content);
    Start(sink);

    ASSERT_TRUE(WaitFor([&] { return fs::is_empty(FConfiguration.EmailTest); })) << "every request is deleted";
    for (const TUnusableCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (!c.ResultId)
            continue;
        const std::optional<TResult> result = FinalResult(*c.ResultId);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->Status, "FAIL");
        EXPECT_TRUE(result->IsTest);
        EXPECT_EQ(result->TestId, *c.ResultId);
        EXPECT_NE(result->LastError.find(c.Reason), std::string::npos) << result->LastError;
        EXPECT_EQ(FileMode(fs::path(ResultFile(*c.ResultId)).parent_path()), 0700u);
    }
    std::vector<std::string> results;
    for (const fs::directory_entry &entry : fs::directory_iterator(FConfiguration.EmailTestResult))
        results.push_back(entry.path().filename().string());
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{"Test13", "Test7", "Test9"}));
    EXPECT_TRUE(fs::is_empty(OutboxFolder())) << "nothing was queued";
    EXPECT_EQ(sink.Received(), 0);
    EXPECT_NE(ReadWholeFile(FConfiguration.Log + "/CvEmailDispatcher.log").find("[TThreadTestEmails]Failed to do test for file:"),
              std::string::npos);
}

TEST_F(TTestEmailsFixture, TestAndResultFoldersAreTheOwnersAlone)
{
    fs::create_directories(FConfiguration.EmailTest);
    fs::permissions(FConfiguration.EmailTest, fs::perms(0755));
    StartProducer();
    EXPECT_EQ(FileMode(FConfiguration.EmailTest), 0700u);
    EXPECT_EQ(FileMode(FConfiguration.EmailTestResult), 0700u);
}

// Ages of a result when the producer's pass looks at it, and whether it stays.
struct TAgeCase {
    std::chrono::milliseconds Age;
    bool Stays;
};

TEST_F(TTestEmailsFixture, AResultOlderThanThirtyWholeMinutesDisappearsWithinAPass)
{
    const std::vector<TAgeCase> cases = {
        {0ms, true},
        {30min, true},
        {30min + 59s + 999ms, true},
        {31min, false},
        {-31min, false}, // queued "in the future": the clock was set back
        {5h, false},
    };
    fs::create_directories(FConfiguration.EmailTestResult);
    const TDateTime now = Now();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path folder = fs::path(FConfiguration.EmailTestResult) / ("Test" + std::to_string(i));
        fs::create_directories(folder);
        TEmailObject result;
        result.IsTest = true;
        result.TestId = static_cast<int>(i);
        result.Status = "SENT";
        result.Timestamp = now - cases[i].Age.count() / MSecsPerDay;
        result.SaveToDisk((folder / "Email.ini").string());
        WriteWholeFile(folder / "Session-1.log", "transcript");
    }
    StartProducer();
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(fs::path(FConfiguration.EmailTestResult) / "Test3"); }));
    // One pass more, so a result kept was looked at.
    const auto passes = std::chrono::steady_clock::now();
    WaitFor([&] { return std::chrono::steady_clock::now() - passes > 200ms; });
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(fs::exists(fs::path(FConfiguration.EmailTestResult) / ("Test" + std::to_string(i))), cases[i].Stays)
            << "age " << cases[i].Age.count() << " ms";
}

} // namespace
