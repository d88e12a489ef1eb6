// A user's request to mail an event, from the client's call to the monitoring
// server down to the mail server: both programs run as child processes in
// one base folder on the shipped settings, against the local Firebird
// server and a mail sink.

#include "KroShare/uBase64.h"
#include "KroShare/uKroChallenge.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroDateTime.h"
#include "KroShare/uKroFrameworkClasses.h"
#include "KroShare/uKroItemAccessPool.h"
#include "model/events/uCvEvent.h"
#include "model/sites/uCvR3300.h"
#include "model/uModelClasses.h"
#include "model/uPersistedClasses.h"
#include "protocol/uCvClientConnection.h"
#include "protocol/uTlsSrpClientTransport.h"
#include "testing/uEmailDispatcherDaemon.h"
#include "testing/uScratchDatabase.h"
#include "testing/uServerDaemon.h"
#include "testing/uSmtpSink.h"
#include "testing/uStoredRecord.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace kroshare;
using namespace model;
using namespace protocol;

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

constexpr auto Limit = 30s;

// The files in a folder that a producer would take: hidden ones (the
// server's files still being written) do not count.
std::vector<fs::path> VisibleFiles(const fs::path &folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error))
        if (!entry.path().filename().string().starts_with("."))
            files.push_back(entry.path());
    return files;
}

// The text of the message's first part, which the sender writes in Base64;
// empty when the message has no such part.
std::string FirstPartText(const std::string &raw)
{
    constexpr std::string_view Header = "Content-Transfer-Encoding: base64\r\n\r\n";
    const std::size_t start = raw.find(Header);
    if (start == std::string::npos)
        return {};
    std::string encoded = raw.substr(start + Header.size(), raw.find("\r\n--", start) - start - Header.size());
    std::erase_if(encoded, [](char c) { return c == '\r' || c == '\n'; });
    return Base64Decode(encoded).value_or("");
}

// Stores, through this process's own database access, a controller and one
// event of it; answers the event's key. The program must be stopped.
int StoreSiteAndEvent(const TScratchDatabase &database, const std::string &siteName)
{
    RegisterFrameworkClasses();
    RegisterModelClasses();
    const TFbConnectionParams &params = database.Params();
    InitializeDBAccess(params.Database, params.User, params.Password, 1, 100, PersistedClasses());
    const int site = Stored<TCvR3300>([&](TCvR3300 &r3300) {
        r3300.SetSiteName(siteName);
        r3300.SetMonitorType(2);
    });
    const int event = Stored<TCvEvent>([&](TCvEvent &event) {
        const TDateTime time = EncodeDateTime(2024, 3, 2, 14, 5, 9, 0);
        event.SetR3300ID(site);
        event.SetMonitorType(2);
        event.AppendState("A  ", time);
        event.SetEventTime(time);
        event.SetLocalTime(time);
        event.SetStringNumber(3);
        event.SetMonoblockNumber(17);
        event.SetValue("12.7 V");
    });
    FinalizeDBAccess();
    return event;
}

// RPC_EMAILEVENT makes a user-requested drop file, a "Notify" file
// ("UserRequested=-1"): the dispatcher mails those at once, whatever the
// send window of the batched alarms and their daily limit. On the shipped
// settings the window spans the whole day; the second test closes it and
// sets the limit to 0.
class AlarmEmailsEndToEnd : public ::testing::Test {
protected:
    // Runs both programs with the dispatcher's settings added to the ones
    // every run needs, lets a client mail a stored event to one address
    // and checks what reaches the sink.
    void MailOneEvent(const std::vector<TDaemonSetting> &more)
    {
        TSmtpSink sink;
        TScratchDatabase database(TScratchDatabase::TKind::Server);
        TServerDaemon::TOptions options;
        options.ShippedSettings = true;
        options.EmailDispatcher = true;
        options.EmailDispatcherSettings = {{"server", "host", sink.Host()},
                                           {"server", "port", std::to_string(sink.Port())},
                                           {"server", "ssl", "false"},
                                           {"Notifications", "enabled", "true"},
                                           // Shipped empty, which the sender refuses ("Invalid sender
                                           // address"): whoever turns notifications on names the sender.
                                           {"Notifications", "sender_address", "alarms@example.org"},
                                           {"Notifications", "sender_name", "Velto Alarms"}};
        options.EmailDispatcherSettings.insert(options.EmailDispatcherSettings.end(), more.begin(), more.end());
        TServerDaemon server(database, options);
        // The first start lays out the database; the records go in while the
        // server is stopped, so its next start knows the site.
        server.Start();
        ASSERT_EQ(server.Stop(), 0) << server.Errors();
        const int event = StoreSiteAndEvent(database, "Harbour <East>");
        server.Start();
        const fs::path drop = server.Home() / "Emails" / "Drop" / "Alarms";

        const std::string hash = GetPasswordHash("GLOBAL", server.GlobalPassword());
        auto transport = std::make_unique<TTlsSrpClientTransport>(TTlsSrpOptions{}, "GLOBAL", hash);
        transport->Connect("127.0.0.1", server.Port(), Limit);
        TCvClientConnection client(std::move(transport));
        client.SetReadTimeout(Limit);
        client.Login({"GLOBAL", hash, false, false, {}});
        bool answer = false;
        client.Call(
            "RPC_EMAILEVENT",
            [&](TCvParamWIndyCompression &w) {
                w.AddParam("duty@example.org");
                w.AddInteger(event);
            },
            [&](TCvParamRIndyCompression &r) { answer = r.GetBoolean(); });
        EXPECT_TRUE(answer);

        ASSERT_TRUE(sink.WaitReceived(1, 60s)) << server.EmailDispatcher()->Log() << server.Log();
        const std::vector<TSmtpSinkMessage> messages = sink.Messages();
        ASSERT_EQ(messages.size(), 1u);
        const TSmtpSinkMessage &mail = messages[0];
        EXPECT_EQ(mail.MailFrom, "alarms@example.org");
        EXPECT_THAT(mail.RcptTos, ElementsAre("duty@example.org"));
        EXPECT_THAT(mail.Raw, HasSubstr("Subject: Velto Alarm\r\n"));
        // The event's text as the server wrote it, the site name escaped.
        const std::string body = FirstPartText(mail.Raw);
        EXPECT_THAT(body, HasSubstr("System: Harbour &lt;East&gt;<br/>")) << mail.Raw;
        EXPECT_THAT(body, HasSubstr("Occurred: 2024-03-02 14:05:09<br/>"));
        EXPECT_THAT(body, HasSubstr("String: 3<br/>"));
        EXPECT_THAT(body, HasSubstr("Block: 17<br/>"));
        EXPECT_THAT(body, HasSubstr("Value: 12.7 V<br/>"));
        // Only the body: none of the drop file's header lines.
        EXPECT_THAT(body, Not(HasSubstr("duty@example.org")));
        // Every e-mail of the file was queued, so the file is gone.
        EXPECT_TRUE(WaitFor([&] { return VisibleFiles(drop).empty(); }, Limit)) << drop;

        EXPECT_EQ(server.Stop(), 0) << server.Errors();
        EXPECT_EQ(sink.Received(), 1) << "one recipient, one e-mail";
    }
};

TEST_F(AlarmEmailsEndToEnd, AClientsEventMailReachesTheMailServer)
{
    MailOneEvent({});
}

// The window opens in two hours and closes an hour later (across midnight
// when it falls there), and the limit holds back every batched alarm.
TEST_F(AlarmEmailsEndToEnd, NeitherTheAlarmWindowNorTheLimitHoldsBackAClientsEventMail)
{
    const TDateTime now = Now();
    const auto timeOfDay = [&](double hours) {
        return FormatDateTime("hh:nn:ss", TDateTime(now.Value + hours / 24));
    };
    MailOneEvent({{"Notifications", "time_window_start", timeOfDay(2)},
                  {"Notifications", "time_window_stop", timeOfDay(3)},
                  {"Notifications", "limit", "0"}});
}

} // namespace
