#include "testing/uR3302Simulator.h"
#include "testing/uTestCertificate.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

int Connect(const std::string &address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&socketAddress), sizeof socketAddress) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct THttpReply {
    int Status = 0;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;

    std::string Header(const std::string &name) const
    {
        for (const auto &[key, value] : Headers)
            if (::strcasecmp(key.c_str(), name.c_str()) == 0)
                return value;
        return {};
    }
};

struct TTlsClient {
    std::filesystem::path Trust;  // the certificate (of the server or its authority) to trust; none: no check
    std::string HostName;         // checked against the certificate and sent as SNI; none: Address is checked
    bool Only12 = false;
};

// A minimal HTTP/1.1 client on one TCP (or TLS) connection, independent of
// the server's client: requests one after another, replies read by their
// Content-Length.
class THttpClient {
public:
    THttpClient(const std::string &address, int port, std::optional<TTlsClient> tls = {})
    {
        FFd = Connect(address, port);
        if (FFd < 0) {
            FError = "refused";
            return;
        }
        if (!tls)
            return;
        FContext.reset(SSL_CTX_new(TLS_client_method()));
        if (tls->Only12)
            SSL_CTX_set_max_proto_version(FContext.get(), TLS1_2_VERSION);
        if (!tls->Trust.empty()) {
            SSL_CTX_load_verify_locations(FContext.get(), tls->Trust.c_str(), nullptr);
            SSL_CTX_set_verify(FContext.get(), SSL_VERIFY_PEER, nullptr);
        }
        FSsl.reset(SSL_new(FContext.get()));
        if (!tls->HostName.empty()) {
            SSL_set_tlsext_host_name(FSsl.get(), tls->HostName.c_str());
            SSL_set1_host(FSsl.get(), tls->HostName.c_str());
        } else {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSsl.get()), address.c_str());
        }
        SSL_set_fd(FSsl.get(), FFd);
        SetLimit(5s);
        if (SSL_connect(FSsl.get()) != 1) {
            char text[256] = "";
            ERR_error_string_n(ERR_get_error(), text, sizeof text);
            FError = std::string(text) + " / " + X509_verify_cert_error_string(SSL_get_verify_result(FSsl.get()));
            ERR_clear_error();
            FSsl.reset();
            Close();
        }
    }
    ~THttpClient() { Close(); }
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    bool Connected() const { return FFd >= 0; }
    const std::string &Error() const { return FError; }
    std::string TlsVersion() const { return FSsl ? SSL_get_version(FSsl.get()) : ""; }

    // The reply, or none when the peer closes or `limit` passes first.
    std::optional<THttpReply> Exchange(const std::string &method, const std::string &target,
                                       const std::string &body = "",
                                       const std::vector<std::pair<std::string, std::string>> &headers = {},
                                       std::chrono::milliseconds limit = 5s)
    {
        std::string request = method + " " + target + " HTTP/1.1\r\n";
        for (const auto &[name, value] : headers)
            request += name + ": " + value + "\r\n";
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        if (!Send(request))
            return std::nullopt;
        SetLimit(limit);
        const auto deadline = TClock::now() + limit;
        std::size_t end;
        while ((end = FReceived.find("\r\n\r\n")) == std::string::npos)
            if (TClock::now() >= deadline || !Receive())
                return std::nullopt;
        THttpReply reply;
        std::istringstream head(FReceived.substr(0, end));
        std::string line;
        std::getline(head, line);
        reply.Status = std::stoi(line.substr(line.find(' ') + 1));
        while (std::getline(head, line)) {
            const std::size_t colon = line.find(':');
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of("\r ") + 1);
            reply.Headers.emplace_back(line.substr(0, colon), value);
        }
        const std::size_t length = std::stoul("0" + reply.Header("Content-Length"));
        FReceived.erase(0, end + 4);
        while (FReceived.size() < length)
            if (TClock::now() >= deadline || !Receive())
                return std::nullopt;
        reply.Body = FReceived.substr(0, length);
        FReceived.erase(0, length);
        return reply;
    }

    // Whether the peer closes the connection within `limit`, sending nothing more.
    bool Closes(std::chrono::milliseconds limit = 5s)
    {
        SetLimit(limit);
        const std::size_t before = FReceived.size();
        return !Receive() && FReceived.size() == before;
    }

private:
    void SetLimit(std::chrono::milliseconds limit)
    {
        const timeval value{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
        ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    }

    bool Send(const std::string &data)
    {
        if (FFd < 0)
            return false;
        if (FSsl)
            return SSL_write(FSsl.get(), data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
        return ::send(FFd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }

    bool Receive()
    {
        char buffer[16384];
        const long n = FSsl ? SSL_read(FSsl.get(), buffer, sizeof buffer) : ::recv(FFd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ERR_clear_error();
            return false;
        }
        FReceived.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

    int FFd = -1;
    std::string FError;
    std::string FReceived;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> FContext{nullptr, &SSL_CTX_free};
    std::unique_ptr<SSL, decltype(&SSL_free)> FSsl{nullptr, &SSL_free};
};

// One request on a connection of its own.
std::optional<THttpReply> Fetch(const TR3302Simulator &simulator, TR3302Listener listener, const std::string &method,
                                const std::string &target, const std::string &body = "")
{
    std::optional<TTlsClient> tls;
    if (listener == TR3302Listener::Https)
        tls = TTlsClient{};
    THttpClient client(simulator.Address(), simulator.Port(listener), tls);
    return client.Exchange(method, target, body);
}

TEST(R3302SimulatorTest, ParallelSimulatorsGetAddressesOfTheirOwnAndStopCleanly)
{
    auto first = std::make_unique<TR3302Simulator>();
    TR3302Simulator second;
    EXPECT_NE(first->Address(), second.Address());
    EXPECT_THAT(first->Address(), ::testing::StartsWith("127.0.0."));
    ASSERT_TRUE(first->OnWellKnownPorts()) << "tests run as root here: ports 80 and 443 can be bound";
    EXPECT_EQ(first->Port(TR3302Listener::Http), 80);
    EXPECT_EQ(first->Port(TR3302Listener::Https), 443);
    EXPECT_EQ(first->Port(TR3302Listener::Extra), 0);

    for (const TR3302Simulator *simulator : {first.get(), &second})
        for (const TR3302Listener listener : {TR3302Listener::Http, TR3302Listener::Https}) {
            const std::optional<THttpReply> reply = Fetch(*simulator, listener, "GET", R3302SimPath::LimitsVersion);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->Status, 200);
            EXPECT_EQ(nlohmann::json::parse(reply->Body), nlohmann::json({{"version", 7}}));
        }

    const std::string address = first->Address();
    first.reset();
    EXPECT_EQ(Connect(address, 80), -1) << "the simulator outlived its fixture";
    EXPECT_EQ(Connect(address, 443), -1);
}

TEST(R3302SimulatorTest, EveryEndpointAnswersItsFixture)
{
    TR3302Simulator simulator;
    const struct {
        const char *Method;
        std::string Target;
        const char *Fixture;
    } cases[] = {
        {"GET", "/api-velto-v1.0/configuration", "configuration.json"},
        {"GET", "//api-velto-v1.0/configuration/system-info", "system-info.json"},
        {"GET", "/api-v1.0/system-settings/names", "system-settings-names.json"},
        {"GET", "/api-velto-v1.0/limits/version", "limits-version.json"},
        {"GET", "/api-velto-v1.0/limits", "limits.json"},
        {"GET", "/api-velto-v1.0/realtime", "realtime.json"},
        {"GET", "/api-velto-v1.0/realtime/10", "realtime-10.json"},
        {"GET", "/api-velto-v1.0/realtime/20", "realtime-20.json"},
        {"GET", "/api-velto-v1.0/digital-input/state", "digital-input-state.json"},
        {"GET", "/api-velto-v1.0/digital-input/configuration", "digital-input-configuration.json"},
        {"GET", "/api-velto-v1.0/alarms", "alarms.json"},
        {"POST", "/api-velto-v1.0/ohmic/force", "ohmic-force.json"},
        {"GET", "/api-velto-v1.0/measurement-logs/triggered/list", "triggered-list.json"},
        {"GET", "//api-velto-v1.0/measurement-logs/continuous/list", "continuous-list.json"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Target);
        const std::optional<THttpReply> reply = Fetch(simulator, TR3302Listener::Http, c.Method, c.Target);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->Status, 200);
        EXPECT_EQ(reply->Header("Content-Type"), "application/json");
        EXPECT_EQ(reply->Body, TR3302Simulator::FixtureText(c.Fixture));
    }

    const struct {
        const char *Method;
        const char *Target;
    } unknown[] = {{"GET", "/api-velto-v1.0/realtime/99"}, {"GET", "/api-velto-v1.0/nothing"},
                   {"POST", "/api-velto-v1.0/limits"}};
    for (const auto &c : unknown) {
        const std::optional<THttpReply> reply = Fetch(simulator, TR3302Listener::Http, c.Method, c.Target);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->Status, 404) << c.Target;
    }
}

TEST(R3302SimulatorTest, RecordsEveryRequestAsSent)
{
    TR3302Simulator simulator;
    THttpClient client(simulator.Address(), 443, TTlsClient{});
    ASSERT_TRUE(client.Connected()) << client.Error();
    const std::string body = R"({"do_baseline":false,"sh_id":31})";
    ASSERT_TRUE(client.Exchange("POST", "/api-velto-v1.0/ohmic/force", body,
                                {{"Host", simulator.Address()},
                                 {"Content-Type", "application/json"},
                                 {"X-Velto-Version", "Debug"},
                                 {"Authorization", "secret"}}));
    ASSERT_TRUE(client.Exchange("GET", "//api-velto-v1.0/measurement-logs/continuous/list"));

    const std::vector<TR3302SimRequest> requests = simulator.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Listener, TR3302Listener::Https);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Target, "/api-velto-v1.0/ohmic/force");
    EXPECT_EQ(requests[0].Version, "HTTP/1.1");
    EXPECT_THAT(requests[0].Headers,
                ElementsAre(Pair("Host", simulator.Address()), Pair("Content-Type", "application/json"),
                            Pair("X-Velto-Version", "Debug"), Pair("Authorization", "secret"),
                            Pair("Content-Length", std::to_string(body.size()))));
    EXPECT_EQ(requests[0].Header("authorization"), "secret");
    EXPECT_EQ(requests[0].Body, body);
    EXPECT_EQ(requests[1].Target, "//api-velto-v1.0/measurement-logs/continuous/list") << "kept as sent";
    EXPECT_FALSE(requests[1].HasHeader("Authorization"));
    EXPECT_EQ(simulator.Requests("GET", R3302SimPath::ContinuousList).size(), 1u);

    simulator.ClearRequests();
    EXPECT_TRUE(simulator.Requests().empty());
}

} // namespace
