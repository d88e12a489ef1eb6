#include "model/sites/uConnectionInfoSocket.h"
#include "server/controllers/r3302/uJSONUtils.h"
#include "server/controllers/r3302/uR3302Connection.h"
#include "server/settings/uServerParameters.h"
#include "server/settings/uModBLinkParameters.h"
#include "testing/uFakeClock.h"
#include "testing/uLogCapture.h"
#include "testing/uR3302Simulator.h"
#include "testing/uTestCertificate.h"
#include "testing/uTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

using namespace model;
using namespace server;

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

constexpr const char *VersionPath = "api-velto-v1.0/limits/version";
constexpr const char *Token = "Bearer-like-Xq81-token";
constexpr const char *UncheckedWarning = "TLS certificates of R3302 controllers are not checked";
constexpr const char *TokenWarning = "The authorization token goes to";

constexpr const char *DownloadPath = "api-velto-v1.0/measurement-logs/triggered/download";

// A log of the simulator's fixtures.
nlohmann::json TriggeredLog()
{
    return {{"triggered_logs", {{{"file_timestamp", 1700000000}, {"string_index", 1}, {"sub_type", "discharge"}}}}};
}

TR3302LinkSettings Link(const std::string &token = "", const std::string &version = "5.2.0.14")
{
    TR3302LinkSettings link;
    link.AuthorizationToken = token;
    link.VeltoVersion = version;
    return link;
}

std::unique_ptr<TConnectionInfoSocket> Settings(const std::string &host, int port, int timeOut = 3000)
{
    auto settings = TConnectionInfoSocket::Create();
    settings->SetHost(host);
    settings->SetPort(port);
    settings->SetTimeOut(timeOut);
    return settings;
}

// The headers the client chose, in the order sent: everything but the
// framing ones.
std::vector<std::string> ChosenHeaders(const TR3302SimRequest &request)
{
    std::vector<std::string> headers;
    for (const auto &[name, value] : request.Headers)
        if (name != "Host" && name != "Content-Length")
            headers.push_back(name + ": " + value);
    return headers;
}

std::size_t Logged(std::string_view text)
{
    return TLogCapture::Containing(text).size();
}

// Whether any log line holds the text.
bool InAnyLogLine(std::string_view text)
{
    return Logged(text) > 0;
}

// A simulator on the well-known ports with a third, plain listener on 8443,
// and connections to it that belong to no controller.
class R3302Link : public testing::Test {
protected:
    void SetUp() override
    {
        if (!FSimulator.OnWellKnownPorts())
            GTEST_SKIP() << "the URL rule needs ports 80 and 443, which this process may not bind";
    }

    static TR3302SimulatorOptions Options()
    {
        TR3302SimulatorOptions options;
        options.ExtraPort = 8443;
        return options;
    }

    std::unique_ptr<TR3302Connection> Connection(int port, TR3302LinkSettings link = Link(), int timeOut = 3000)
    {
        return std::make_unique<TR3302Connection>(FServices, 0, *Settings(FSimulator.Address(), port, timeOut),
                                                  std::move(link));
    }

    TLogCapture FLog;
    TTempFolder FTemp;
    TServerParameters FSettings;
    const TServerServices FServices{FSettings};
    TR3302Simulator FSimulator{Options()};
};

TEST_F(R3302Link, PortDecidesBetweenHttpsAndHttpAndThePathIsSentAsBuilt)
{
    const std::string host = FSimulator.Address();
    const struct {
        int Port;
        const char *Path;
        std::string Url;
        TR3302Listener Listener;
        const char *Target;
    } cases[] = {
        {443, "api-velto-v1.0/limits", "https://" + host + "/api-velto-v1.0/limits", TR3302Listener::Https,
         "/api-velto-v1.0/limits"},
        {80, "api-velto-v1.0/limits", "http://" + host + ":80/api-velto-v1.0/limits", TR3302Listener::Http,
         "/api-velto-v1.0/limits"},
        {8443, "api-velto-v1.0/limits", "http://" + host + ":8443/api-velto-v1.0/limits", TR3302Listener::Extra,
         "/api-velto-v1.0/limits"},
        {443, "/api-velto-v1.0/measurement-logs/continuous/list",
         "https://" + host + "//api-velto-v1.0/measurement-logs/continuous/list", TR3302Listener::Https,
         "//api-velto-v1.0/measurement-logs/continuous/list"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Url);
        FSimulator.ClearRequests();
        const auto connection = Connection(c.Port);
        EXPECT_EQ(connection->BuildURL(c.Path), c.Url);
        ASSERT_TRUE(connection->Get(c.Path).has_value());
        const auto requests = FSimulator.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Listener, c.Listener);
        EXPECT_EQ(requests[0].Target, c.Target);
        EXPECT_EQ(requests[0].Method, "GET");
    }
}

TEST_F(R3302Link, EveryRequestCarriesTheFixedHeadersInOrderAndTheTokenOnce)
{
    const struct {
        const char *Case;
        std::string Token;
        std::string Version;
        std::vector<std::string> Headers;
    } cases[] = {
        {"with a token", Token, "5.2.0.14",
         {"Content-Type: application/json", "X-Velto-Version: 5.2.0.14", std::string("Authorization: ") + Token}},
        {"a debug build", Token, "0.0.0.0",
         {"Content-Type: application/json", "X-Velto-Version: Debug", std::string("Authorization: ") + Token}},
        {"no token", "", "5.2.0.14", {"Content-Type: application/json", "X-Velto-Version: 5.2.0.14"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        FSimulator.ClearRequests();
        const auto connection = Connection(443, Link(c.Token, c.Version));
        std::string raw;
        std::vector<std::uint8_t> zip;
        // Twice each, so that the version text stays as it became.
        for (int round = 0; round < 2; ++round) {
            connection->Get(VersionPath);
            connection->GetRaw(VersionPath, raw);
            connection->Post("api-velto-v1.0/ohmic/force", {{"do_baseline", false}, {"sh_id", 10}});
            connection->Download(DownloadPath, TriggeredLog(), zip);
        }
        const auto requests = FSimulator.Requests();
        ASSERT_EQ(requests.size(), 8u);
        for (const TR3302SimRequest &request : requests)
            EXPECT_EQ(ChosenHeaders(request), c.Headers) << request.Method << " " << request.Target;
        EXPECT_EQ(nlohmann::json::parse(requests[2].Body), nlohmann::json({{"do_baseline", false}, {"sh_id", 10}}));
    }
}

TEST_F(R3302Link, TheClientIsKeptForAMinuteAndRenewedAfterwards)
{
    for (const int port : {443, 80}) {
        SCOPED_TRACE(port);
        TFakeClock clock(std::chrono::system_clock::now());
        FSimulator.ClearConnections();
        const auto connection = Connection(port);
        const TR3302Listener listener = port == 443 ? TR3302Listener::Https : TR3302Listener::Http;
        connection->Get(VersionPath);
        clock.Advance(30s);
        connection->Get(VersionPath);
        EXPECT_EQ(FSimulator.Connections(listener), 1) << "30 s apart: one client";
        clock.Advance(31s);
        connection->Get(VersionPath);
        EXPECT_EQ(FSimulator.Connections(listener), 2) << "61 s after it was made: a new client";
    }
}

TEST_F(R3302Link, AClientThePeerClosedIsReplacedBeforeTheNextRequest)
{
    const auto connection = Connection(80);
    connection->Get(VersionPath);
    FSimulator.Disconnect();
    ASSERT_TRUE(WaitFor([&] {
        const auto log = FSimulator.ConnectionLog();
        return !log.empty() && !log.back().Open;
    }));
    EXPECT_TRUE(connection->Get(VersionPath).has_value());
    EXPECT_EQ(FSimulator.Connections(TR3302Listener::Http), 2);
}

TEST_F(R3302Link, RedirectsAreFollowedFiveTimesAtMost)
{
    for (const int redirects : {5, 6}) {
        SCOPED_TRACE(redirects);
        FSimulator.ClearRequests();
        for (int hop = 0; hop < redirects; ++hop)
            FSimulator.Fault({.Method = "GET",
                              .Path = "/hop/" + std::to_string(hop),
                              .Location = hop + 1 < redirects ? "/hop/" + std::to_string(hop + 1)
                                                              : std::string("/") + VersionPath});
        const auto connection = Connection(80);
        if (redirects == 5) {
            const auto answer = connection->Get("hop/0");
            ASSERT_TRUE(answer.has_value());
            EXPECT_TRUE(answer->contains("version")) << answer->dump();
            EXPECT_EQ(FSimulator.Requests().size(), 6u);
        } else {
            EXPECT_EQ(ErrorOf([&] { connection->Get("hop/0"); }),
                      "ECvR3302CommunicationError: ECvR3302TransportError");
            EXPECT_EQ(FSimulator.Requests().size(), 6u) << "the sixth redirect is not followed";
            EXPECT_TRUE(InAnyLogLine("More than 5 redirects"));
        }
        FSimulator.ClearFaults();
    }
}

TEST_F(R3302Link, TheTokenGoesOnlyWhereTheControllerIs)
{
    TR3302Simulator elsewhere;
    const struct {
        const char *Case;
        std::string Location;
        TR3302Simulator *Target;
        bool Authorized;
    } cases[] = {
        {"another path of the controller", std::string("/") + VersionPath, &FSimulator, true},
        {"the controller's address as a full URL", FSimulator.Url(TR3302Listener::Http, "/") + VersionPath,
         &FSimulator, true},
        {"another port of the controller", FSimulator.Url(TR3302Listener::Extra, "/") + VersionPath, &FSimulator,
         false},
        {"another address", elsewhere.Url(TR3302Listener::Http, "/") + VersionPath, &elsewhere, false},
        {"another address over HTTPS", elsewhere.Url(TR3302Listener::Https, "/") + VersionPath, &elsewhere, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        FSimulator.ClearRequests();
        elsewhere.ClearRequests();
        FSimulator.Fault({.Method = "GET", .Path = "/moved", .Status = 307, .Location = c.Location});
        const auto connection = Connection(80, Link(Token));
        const auto answer = connection->Get("moved");
        ASSERT_TRUE(answer.has_value());
        const auto first = FSimulator.Requests("GET", "/moved");
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].Header("Authorization"), Token);
        const auto followed = c.Target->Requests("GET", std::string("/") + VersionPath);
        ASSERT_EQ(followed.size(), 1u);
        EXPECT_EQ(followed[0].HasHeader("Authorization"), c.Authorized);
        EXPECT_EQ(followed[0].Header("X-Velto-Version"), "5.2.0.14");
    }
}

TEST_F(R3302Link, TheTokenWithoutTlsIsWarnedOfOncePerConnectionObject)
{
    const struct {
        const char *Case;
        int Port;
        std::string Token;
        std::size_t Warnings;
    } cases[] = {
        {"plain HTTP with a token", 80, Token, 1},
        {"another port, plain too", 8443, Token, 1},
        {"HTTPS", 443, Token, 0},
        {"no token", 80, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        for (int object = 1; object <= 2; ++object) {
            TLogCapture::Clear();
            const auto connection = Connection(c.Port, Link(c.Token));
            connection->Get(VersionPath);
            connection->Get(VersionPath);
            EXPECT_EQ(Logged(TokenWarning), c.Warnings) << "object " << object;
            EXPECT_FALSE(InAnyLogLine(Token)) << "the warning never quotes the token";
        }
    }
}

TEST_F(R3302Link, AnswersThatAreNotJSONOrNotASuccess)
{
    const auto connection = Connection(80);
    FSimulator.SetRawReply("GET", "/api-velto-v1.0/limits/version", "<html>busy</html>", 200, "text/html");
    EXPECT_FALSE(connection->Get(VersionPath).has_value());
    std::string raw = "kept:";
    connection->GetRaw(VersionPath, raw);
    EXPECT_EQ(raw, "kept:<html>busy</html>");
    // Nesting is bounded as for every document the server reads.
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    FSimulator.SetRawReply("GET", "/api-velto-v1.0/limits/version", nested(TJSONUtils::MaxDepth), 200);
    EXPECT_TRUE(connection->Get(VersionPath).has_value());
    FSimulator.SetRawReply("GET", "/api-velto-v1.0/limits/version", nested(TJSONUtils::MaxDepth + 1), 200);
    EXPECT_FALSE(connection->Get(VersionPath).has_value());

    for (const int status : {404, 500, 304}) {
        SCOPED_TRACE(status);
        FSimulator.SetReply("GET", "/api-velto-v1.0/limits/version", {{"version", 3}}, status);
        EXPECT_EQ(ErrorOf([&] { connection->Get(VersionPath); }),
                  "ECvR3302HttpStatusError: HTTP status " + std::to_string(status) + " for http://" +
                      FSimulator.Address() + ":80/" + VersionPath);
    }
}

TEST_F(R3302Link, TheBodyIsCappedAtTheLinksLimit)
{
    TR3302LinkSettings link = Link();
    link.MaxResponseSize = 4096;
    const auto connection = Connection(443, link);
    const auto post = [&](std::size_t size) {
        FSimulator.SetRawReply("POST", "/api-velto-v1.0/measurement-logs/triggered/download", std::string(size, 'z'),
                               200, "application/zip");
        std::vector<std::uint8_t> body;
        connection->Download(DownloadPath, TriggeredLog(), body);
        return body.size();
    };
    EXPECT_EQ(post(4096), 4096u);
    EXPECT_EQ(ErrorOf([&] { post(4097); }),
              "ECvR3302ResponseTooLarge: The answer to POST /api-velto-v1.0/measurement-logs/triggered/download is "
              "larger than 4096 bytes");
    EXPECT_EQ(post(10), 10u) << "the connection goes on after a refused answer";
}

TEST_F(R3302Link, RequestLogsNameTheControllerAndNumberPerConnectionObject)
{
    const fs::path folder = FTemp / "Log/HTTPCommunication/Monitor0";
    std::atomic<bool> logSocket{true};
    ::setenv("VELTO_HOME", FTemp.Path().c_str(), 1);
    TR3302LinkSettings link = Link(Token);
    ::unsetenv("VELTO_HOME");
    link.LogSocket = &logSocket;
    FSimulator.SetRawReply("GET", "/api-velto-v1.0/limits/version", "{\"version\": 7}");
    FSimulator.SetRawReply("POST", "/api-velto-v1.0/ohmic/force", "{\"done\": true}");

    std::vector<std::uint8_t> zip;
    {
        const auto connection = Connection(443, link);
        connection->Get(VersionPath);
        connection->Post("api-velto-v1.0/ohmic/force", {{"sh_id", 10}});
        connection->Download(DownloadPath, TriggeredLog(), zip);
        logSocket = false;
        connection->Get(VersionPath);
    }
    const std::string url = "https://" + FSimulator.Address() + "/";
    const std::string headers = "Content-Type: application/json\nX-Velto-Version: 5.2.0.14\n";
    EXPECT_EQ(ReadWholeFile(folder / "Request1.log"), url + VersionPath + "\n" + headers + "{\"version\": 7}\n");
    EXPECT_EQ(ReadWholeFile(folder / "Request2.log"), url + "api-velto-v1.0/ohmic/force\n" + headers +
                                                          "{\"done\": true}\n");
    EXPECT_FALSE(fs::exists(folder / "Request3.log")) << "downloads are not logged";
    EXPECT_FALSE(fs::exists(folder / "Request4.log")) << "LogSocket off";

    // A new connection object numbers from 1 again, overwriting.
    logSocket = true;
    FSimulator.SetRawReply("GET", "/api-velto-v1.0/limits/version", "{\"version\": 8}");
    Connection(443, link)->Get(VersionPath);
    EXPECT_EQ(ReadWholeFile(folder / "Request1.log"), url + VersionPath + "\n" + headers + "{\"version\": 8}\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(R3302Link, TransportFailuresNameTheirClassAndLogTheReasonWithoutTheToken)
{
    const struct {
        const char *Case;
        std::function<void()> Arrange;
        int TimeOut;
        std::string Error;
        const char *Reason;
    } cases[] = {
        {"refused", [&] { FSimulator.SetListening(TR3302Listener::Http, false); }, 3000,
         "ECvR3302CommunicationError: ECvR3302TransportError", "Connecting to"},
        {"dropped", [&] { FSimulator.Fault({.Method = "GET", .Drop = true}); }, 3000,
         "ECvR3302CommunicationError: ECvR3302TransportError", "Reading the answer to GET /api-velto-v1.0/limits"},
        {"too slow", [&] { FSimulator.Fault({.Method = "GET", .DelayMs = 2000}); }, 300,
         "ECvR3302CommunicationError: ECvR3302TransportTimeout", "timed out"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TLogCapture::Clear();
        c.Arrange();
        const auto connection = Connection(80, Link(Token), c.TimeOut);
        EXPECT_EQ(ErrorOf([&] { connection->Get(VersionPath); }), c.Error);
        const auto reasons = TLogCapture::Containing(c.Reason);
        ASSERT_EQ(reasons.size(), 1u);
        EXPECT_EQ(reasons[0].Level, kltDebug);
        EXPECT_FALSE(InAnyLogLine(Token));
        FSimulator.ClearFaults();
        FSimulator.SetListening(TR3302Listener::Http, true);
        EXPECT_TRUE(connection->Get(VersionPath).has_value()) << "the next request gets a new client";
    }
}

// Certificate checks under the settings the R3300 link uses.
class R3302Certificates : public R3302Link {
protected:
    R3302Certificates()
        : FAuthority(FTemp.Path()),
          FForAddress(FAuthority.IssueServerCertificate("controller", {{}, {FSimulator.Address()}})),
          FForOtherHost(FAuthority.IssueServerCertificate("other", {{"other.example"}, {}})),
          FSelfSigned(MakeSelfSignedServerCertificate(FTemp.Path(), "self", {{}, {FSimulator.Address()}}))
    {
    }

    TR3302LinkSettings Checked(const std::string &caFile) const
    {
        TR3302LinkSettings link = Link();
        link.ValidateCertificate = true;
        link.CAFile = caFile;
        return link;
    }

    TTestCertificateAuthority FAuthority;
    TTestCertificateFiles FForAddress;
    TTestCertificateFiles FForOtherHost;
    TTestCertificateFiles FSelfSigned;
};

TEST_F(R3302Certificates, CheckedCertificatesMustLeadToTheAuthorityAndNameTheAddress)
{
    const std::string authority = FAuthority.Files().Certificate.string();
    const struct {
        const char *Case;
        const TTestCertificateFiles &Certificate;
        TR3302LinkSettings Link;
        const char *Rejection;  // nullptr: accepted
    } cases[] = {
        {"self-signed, the system's store", FSelfSigned, Checked(""), "self-signed certificate"},
        {"self-signed, the authority's file", FSelfSigned, Checked(authority), "self-signed certificate"},
        {"issued for the address", FForAddress, Checked(authority), nullptr},
        {"issued for the address, not trusted", FForAddress, Checked(""), "unable to get local issuer certificate"},
        {"issued for another host", FForOtherHost, Checked(authority), "IP address mismatch"},
        {"unchecked", FSelfSigned, Link(), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        TLogCapture::Clear();
        FSimulator.SetCertificate(c.Certificate);
        const auto connection = Connection(443, c.Link);
        if (!c.Rejection) {
            EXPECT_TRUE(connection->Get(VersionPath).has_value());
            continue;
        }
        EXPECT_EQ(ErrorOf([&] { connection->Get(VersionPath); }),
                  "ECvR3302CommunicationError: ECvR3302TransportError");
        EXPECT_EQ(Logged(std::string("Certificate rejected: ") + c.Rejection), 1u);
    }
    const auto log = FSimulator.ConnectionLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().TlsVersion, "TLSv1.2");
}

TEST_F(R3302Certificates, AnUnreadableAuthorityFileFailsTheRequest)
{
    const auto connection = Connection(443, Checked((FTemp / "missing.pem").string()));
    EXPECT_EQ(ErrorOf([&] { connection->Get(VersionPath); }), "ECvR3302CommunicationError: ECvR3302TransportError");
    EXPECT_EQ(Logged("Cannot load the trusted certificates"), 1u);
    EXPECT_TRUE(FSimulator.Requests().empty());
}

TEST_F(R3302Certificates, UncheckedCertificatesAreWarnedOfOncePerProcess)
{
    // In a process of its own: the warning is the process's first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TLogCapture::Clear();
            Connection(80)->Get(VersionPath);
            const bool noneForHttp = Logged(UncheckedWarning) == 0;
            Connection(443)->Get(VersionPath);
            Connection(443)->Get(VersionPath);
            std::exit(noneForHttp && Logged(UncheckedWarning) == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(R3302Certificates, NoLinkWarningAfterTheServersStartWarned)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TLogCapture::Clear();
            WarnOfUncheckedControllerCertificates();
            Connection(443)->Get(VersionPath);
            const bool once = Logged("TLS certificates of R3300 and R3302 controllers are not checked") == 1;
            std::exit(once && Logged(UncheckedWarning) == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
