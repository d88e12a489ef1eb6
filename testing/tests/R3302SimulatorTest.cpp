/*
 * Drives a running TR3302Simulator over real sockets and checks its replies, its request and
 * connection logs and its scripted misbehaviour. THttpClient keeps one TCP or TLS connection and
 * exchanges requests on it, while Fetch wraps it for a single request on a connection of its own.
 * A typical test creates a simulator, scripts replies, faults or certificates on it, sends
 * requests and compares the answers with FixtureText. The scripting has to come before the request
 * it should affect, and the logs pile up within one simulator until they are cleared. Where the
 * simulator may note something later than the client sees it, the tests poll with WaitFor.
 */
#include "testing/uR3302Simulator.h"
#include "testing/uTestCertificate.h"
#include "testing/uTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <chrono>
#include <memory>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>
#include <sstream>
#include <thread>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

// Returns a connected blocking socket that the caller must close, or -1 after closing its own. The
// tests also use the -1 directly, as the sign that nothing accepts connections on a port.
int Connect(const std::string &address, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    // The port goes out in network byte order: 80 is 0x0050 and must be stored as the bytes 00 50
    // whatever the host's own order.
    socketAddress.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&socketAddress), sizeof socketAddress) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Headers stay a list rather than a map, so that arrival order and repeated names survive.
struct THttpReply {
    int Status = 0;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;

    // Compares names without regard to case and returns the first match. A missing header gives
    // the same empty string as a header with no value, which Exchange relies on when it reads
    // Content-Length.
    std::string Header(const std::string &name) const
    {
        for (const auto &[key, value] : Headers)
            if (::strcasecmp(key.c_str(), name.c_str()) == 0)
                return value;
        return {};
    }
};

// What the TLS side of a THttpClient should demand. A default-constructed value still means TLS,
// only without a certificate check; plain TCP is asked for by passing no TTlsClient at all.
struct TTlsClient {
    std::filesystem::path Trust;  // the certificate (of the server or its authority) to trust; none: no check
    std::string HostName;         // checked against the certificate and sent as SNI; none: Address is checked
    // Caps the offered protocol at TLS 1.2, so a server that insists on 1.3 must refuse the
    // handshake.
    bool Only12 = false;
};

// A minimal HTTP/1.1 client on one TCP (or TLS) connection, independent of
// the server's client: requests one after another, replies read by their
// Content-Length.
class THttpClient {
public:
    // Connects and, if asked, completes the TLS handshake before returning. Failure does not
    // throw: it leaves FFd at -1 and a text in FError, so callers check Connected() or let
    // Exchange return none.
    THttpClient(const std::string &address, int port, std::optional<TTlsClient> tls = {})
    {
        FFd = Connect(address, port);
        if (FFd < 0) {
            FError = "refused";
            return;
        }
        // Plain TCP ends here with FSsl still null, and that null is what Send and Receive go by
        // when they choose between the socket and OpenSSL.
        if (!tls)
            return;
        FContext.reset(SSL_CTX_new(TLS_client_method()));
        if (tls->Only12)
            SSL_CTX_set_max_proto_version(FContext.get(), TLS1_2_VERSION);
        // Without a trust file the context keeps OpenSSL's client default of not verifying the
        // peer, so a self-signed certificate is accepted. With one, a failed check aborts the
        // handshake inside SSL_connect.
        if (!tls->Trust.empty()) {
            SSL_CTX_load_verify_locations(FContext.get(), tls->Trust.c_str(), nullptr);
            SSL_CTX_set_verify(FContext.get(), SSL_VERIFY_PEER, nullptr);
        }
        FSsl.reset(SSL_new(FContext.get()));
        // The name serves twice: as SNI for the server and as the name the certificate must carry.
        // It is not resolved, so a made-up name such as r3302.test works while the connection goes
        // to the numeric address.
        if (!tls->HostName.empty()) {
            SSL_set_tlsext_host_name(FSsl.get(), tls->HostName.c_str());
            SSL_set1_host(FSsl.get(), tls->HostName.c_str());
        } else {
            // An IP address is matched against the certificate's address entries, not its host
            // names, and does not belong in SNI, hence the separate call. The outcome matters only
            // when verification was switched on above.
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FSsl.get()), address.c_str());
        }
        // SSL_set_fd does not take over the descriptor, so Close() remains responsible for it.
        SSL_set_fd(FSsl.get(), FFd);
        // Must precede the handshake: SSL_connect reads from the socket, and a peer that stays
        // silent would otherwise block the test for good.
        SetLimit(5s);
        if (SSL_connect(FSsl.get()) != 1) {
            char text[256] = "";
            ERR_error_string_n(ERR_get_error(), text, sizeof text);
            // The queued error says only that verification failed; the verify result adds the
            // reason, such as a mismatched address. When the handshake failed for another cause,
            // that second part reads "ok".
            FError = std::string(text) + " / " + X509_verify_cert_error_string(SSL_get_verify_result(FSsl.get()));
            // OpenSSL's error queue belongs to the thread and ERR_get_error takes the oldest
            // entry, so leftovers would turn up as the reason for the next client's failure.
            ERR_clear_error();
            // Dropping the session along with the socket keeps the object consistent: Connected()
            // is false, TlsVersion() is empty and Send stops at the missing descriptor.
            FSsl.reset();
            Close();
        }
    }
    // The socket is closed before the members are destroyed, and no TLS close message is sent, so
    // the peer simply sees the TCP connection end.
    ~THttpClient() { Close(); }
    // A copy would share FFd, and the second destructor would close a descriptor that is no longer
    // its own.
    THttpClient(const THttpClient &) = delete;
    THttpClient &operator=(const THttpClient &) = delete;

    // Tells whether the constructor succeeded. A close by the peer later on does not change it,
    // because Receive leaves FFd alone.
    bool Connected() const { return FFd >= 0; }
    const std::string &Error() const { return FError; }
    std::string TlsVersion() const { return FSsl ? SSL_get_version(FSsl.get()) : ""; }

    // The reply, or none when the peer closes or `limit` passes first.
    std::optional<THttpReply> Exchange(const std::string &method, const std::string &target,
                                       const std::string &body = "",
                                       const std::vector<std::pair<std::string, std::string>> &headers = {},
                                       std::chrono::milliseconds limit = 5s)
    {
        // Nothing is added on the caller's behalf except Content-Length, not even Host. The given
        // headers keep their order and Content-Length comes last, which RecordsEveryRequestAsSent
        // checks literally.
        std::string request = method + " " + target + " HTTP/1.1\r\n";
        for (const auto &[name, value] : headers)
            request += name + ": " + value + "\r\n";
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        if (!Send(request))
            return std::nullopt;
        SetLimit(limit);
        // The socket timeout starts afresh with each read, so a peer sending a few bytes at a time
        // could stretch the wait without end. The deadline bounds the total, though a read begun
        // just before it may still run for one more `limit`.
        const auto deadline = TClock::now() + limit;
        std::size_t end;
        // Looks in the buffer before reading, since bytes of this reply may have come in with the
        // previous one.
        while ((end = FReceived.find("\r\n\r\n")) == std::string::npos)
            if (TClock::now() >= deadline || !Receive())
                return std::nullopt;
        THttpReply reply;
        std::istringstream head(FReceived.substr(0, end));
        std::string line;
        std::getline(head, line);
        // In "HTTP/1.1 200 OK" the first space is at index 8, so parsing starts at "200 OK" and
        // stoi stops after 200.
        reply.Status = std::stoi(line.substr(line.find(' ') + 1));
        // getline splits at the line feed and leaves the carriage return, except on the last
        // header, whose line end was cut off with the blank line. The trimming copes with both: "
        // application/json\r" becomes "application/json", and a value of nothing but blanks
        // becomes empty.
        while (std::getline(head, line)) {
            const std::size_t colon = line.find(':');
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            value.erase(value.find_last_not_of("\r ") + 1);
            reply.Headers.emplace_back(line.substr(0, colon), value);
        }
        // The leading "0" lets a missing header parse: "" becomes "0", while "42" becomes "042",
        // which stoul still reads as decimal 42. A reply without a length therefore counts as
        // having no body.
        const std::size_t length = std::stoul("0" + reply.Header("Content-Length"));
        // The 4 is the length of the blank-line marker. The head is gone from the buffer from here
        // on, so after a failure in the loop below the rest of this reply would be taken for the
        // start of another; such a client should not exchange again.
        FReceived.erase(0, end + 4);
        while (FReceived.size() < length)
            if (TClock::now() >= deadline || !Receive())
                return std::nullopt;
        reply.Body = FReceived.substr(0, length);
        // Removes just this body; anything received beyond it stays for the next Exchange.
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
        // timeval wants whole seconds and the remainder in microseconds: 300 ms becomes 0 s and
        // 300000 us, 2500 ms becomes 2 s and 500000 us. A limit of zero would mean no timeout at
        // all.
        const timeval value{static_cast<time_t>(limit.count() / 1000), static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
        ::setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    }

    // True only if the whole request went out in a single call; a partial write counts as failure.
    // The descriptor check makes Exchange return none, not crash, on a client that never
    // connected.
    bool Send(const std::string &data)
    {
        if (FFd < 0)
            return false;
        if (FSsl)
            return SSL_write(FSsl.get(), data.data(), static_cast<int>(data.size())) == static_cast<int>(data.size());
        // MSG_NOSIGNAL turns a write to a connection the peer has closed into an error return;
        // otherwise SIGPIPE would end the whole test program.
        return ::send(FFd, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }

    // Appends one read's worth of bytes to FReceived, decrypted where TLS is in use. The end of
    // the stream, an error and an expired socket timeout all come back as false, without
    // distinction.
    bool Receive()
    {
        char buffer[16384];
        const long n = FSsl ? SSL_read(FSsl.get(), buffer, sizeof buffer) : ::recv(FFd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            // Keeps a failed TLS read from leaving entries that a later handshake failure would
            // report as its own.
            ERR_clear_error();
            return false;
        }
        FReceived.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    // Can be called repeatedly. After a failed handshake it runs in the constructor and again in
    // the destructor, and the -1 prevents closing a number that may since have been given to
    // another descriptor.
    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

    int FFd = -1;
    std::string FError;
    // Bytes read from the peer and not yet handed out; Exchange takes complete replies off the
    // front.
    std::string FReceived;
    // Both pointers must name their release function even while null, since a function-pointer
    // deleter has no usable default. The context is declared first so that the session is released
    // before it.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> FContext{nullptr, &SSL_CTX_free};
    std::unique_ptr<SSL, decltype(&SSL_free)> FSsl{nullptr, &SSL_free};
};

// One request on a connection of its own.
std::optional<THttpReply> Fetch(const TR3302Simulator &simulator, TR3302Listener listener, const std::string &method,
                                const std::string &target, const std::string &body = "")
{
    // Only the Https listener gets TLS here. An Extra listener is always spoken to in plain HTTP,
    // so a test that starts it with ExtraTls has to build its own THttpClient.
    std::optional<TTlsClient> tls;
    if (listener == TR3302Listener::Https)
        tls = TTlsClient{};
    THttpClient client(simulator.Address(), simulator.Port(listener), tls);
    // A refused connection shows up as no reply, because Exchange cannot send. The connection ends
    // on return, so each successful call adds one to the simulator's connection count.
    return client.Exchange(method, target, body);
}

struct TZipEntry {
    std::string Name;
    std::string Data;
};

// The first entry of a zip archive held in memory; none when the bytes are no
// archive or it holds no entry.
std::optional<TZipEntry> FirstZipEntry(const std::string &zip)
{
    // The deleter releases the reader on each of the return paths below.
    const std::unique_ptr<archive, decltype(&archive_read_free)> reader(archive_read_new(), &archive_read_free);
    // Zip is the only format enabled, so bytes in another archive format are rejected as well.
    archive_read_support_format_zip(reader.get());
    archive_entry *entry = nullptr;
    // An archive without entries reports end-of-file from the header call, which is not ARCHIVE_OK
    // and so gives none, like unreadable bytes.
    if (archive_read_open_memory(reader.get(), zip.data(), zip.size()) != ARCHIVE_OK ||
        archive_read_next_header(reader.get(), &entry) != ARCHIVE_OK)
        return std::nullopt;
    // The entry belongs to the reader, so its name is copied before the reader goes away.
    TZipEntry first{archive_entry_pathname(entry), {}};
    char buffer[65536];
    la_ssize_t n;
    while ((n = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0)
        first.Data.append(buffer, static_cast<std::size_t>(n));
    // Zero ends the entry normally, a negative count is an error. A damaged entry therefore gives
    // none instead of the part read so far.
    if (n < 0)
        return std::nullopt;
    return first;
}

TEST(R3302SimulatorTest, ParallelSimulatorsGetAddressesOfTheirOwnAndStopCleanly)
{
    // Held by pointer so that it can be destroyed halfway through the test while the second
    // simulator is still running.
    auto first = std::make_unique<TR3302Simulator>();
    TR3302Simulator second;
    EXPECT_NE(first->Address(), second.Address());
    EXPECT_THAT(first->Address(), ::testing::StartsWith("127.0.0."));
    // Binding ports below 1024 usually needs a privilege, so both outcomes are valid and the test
    // follows whichever the simulator reports.
    if (first->OnWellKnownPorts()) {
        EXPECT_EQ(first->Port(TR3302Listener::Http), 80);
        EXPECT_EQ(first->Port(TR3302Listener::Https), 443);
    } else {
        // Not allowed to bind them: free ports instead.
        EXPECT_GT(first->Port(TR3302Listener::Http), 1023);
        EXPECT_GT(first->Port(TR3302Listener::Https), 1023);
    }
    // No third listener was asked for, and port 0 stands for that.
    EXPECT_EQ(first->Port(TR3302Listener::Extra), 0);

    for (const TR3302Simulator *simulator : {first.get(), &second})
        for (const TR3302Listener listener : {TR3302Listener::Http, TR3302Listener::Https}) {
            const std::optional<THttpReply> reply = Fetch(*simulator, listener, "GET", R3302SimPath::LimitsVersion);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->Status, 200);
            EXPECT_EQ(nlohmann::json::parse(reply->Body), nlohmann::json({{"version", 7}}));
        }

    // Copied beforehand, because after the reset there is no simulator left to ask.
    const std::string address = first->Address();
    const int ports[] = {first->Port(TR3302Listener::Http), first->Port(TR3302Listener::Https)};
    first.reset();
    for (const int port : ports)
        EXPECT_EQ(Connect(address, port), -1) << "the simulator outlived its fixture";
}

TEST(R3302SimulatorTest, EveryEndpointAnswersItsFixture)
{
    TR3302Simulator simulator;
    // Two of the targets start with a double slash and must find their fixture just like the
    // others.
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
        // Compared as text and not as parsed JSON, so even a change of spacing would show.
        EXPECT_EQ(reply->Body, TR3302Simulator::FixtureText(c.Fixture));
    }

    // The last entry is a path that exists for GET: an endpoint is method and path together, and
    // the wrong method gives 404 too.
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
    THttpClient client(simulator.Address(), simulator.Port(TR3302Listener::Https), TTlsClient{});
    ASSERT_TRUE(client.Connected()) << client.Error();
    const std::string body = R"({"do_baseline":false,"sh_id":31})";
    ASSERT_TRUE(client.Exchange("POST", "/api-velto-v1.0/ohmic/force", body,
                                {{"Host", simulator.Address()},
                                 {"Content-Type", "application/json"},
                                 {"X-Velto-Version", "Debug"},
                                 {"Authorization", "secret"}}));
    // Goes over the same connection with no headers of its own, so the check for a missing
    // Authorization below shows that nothing carries over from the first request.
    ASSERT_TRUE(client.Exchange("GET", "//api-velto-v1.0/measurement-logs/continuous/list"));

    const std::vector<TR3302SimRequest> requests = simulator.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Listener, TR3302Listener::Https);
    EXPECT_EQ(requests[0].Method, "POST");
    EXPECT_EQ(requests[0].Target, "/api-velto-v1.0/ohmic/force");
    EXPECT_EQ(requests[0].Version, "HTTP/1.1");
    // ElementsAre fixes order as well as content. Content-Length stands last because Exchange
    // appends it; for this body it is 32.
    EXPECT_THAT(requests[0].Headers,
                ElementsAre(Pair("Host", simulator.Address()), Pair("Content-Type", "application/json"),
                            Pair("X-Velto-Version", "Debug"), Pair("Authorization", "secret"),
                            Pair("Content-Length", std::to_string(body.size()))));
    // Asked for in lower case although it was sent as "Authorization": the lookup ignores case,
    // while the recorded list keeps the spelling.
    EXPECT_EQ(requests[0].Header("authorization"), "secret");
    EXPECT_EQ(requests[0].Body, body);
    EXPECT_EQ(requests[1].Target, "//api-velto-v1.0/measurement-logs/continuous/list") << "kept as sent";
    EXPECT_FALSE(requests[1].HasHeader("Authorization"));
    EXPECT_EQ(simulator.Requests("GET", R3302SimPath::ContinuousList).size(), 1u);

    simulator.ClearRequests();
    EXPECT_TRUE(simulator.Requests().empty());
}

TEST(R3302SimulatorTest, KeepAliveServesRequestsOnOneConnection)
{
    TR3302Simulator simulator;
    for (const TR3302Listener listener : {TR3302Listener::Http, TR3302Listener::Https}) {
        SCOPED_TRACE(static_cast<int>(listener));
        // One simulator serves both rounds, and Requests() covers all listeners, so without
        // clearing the HTTPS round would count the HTTP round's requests as well.
        simulator.ClearConnections();
        simulator.ClearRequests();
        std::optional<TTlsClient> tls;
        if (listener == TR3302Listener::Https)
            tls = TTlsClient{};
        {
            // The inner block ends this client's connection before the next one opens, which makes
            // the front of the connection log the closed one checked below.
            THttpClient client(simulator.Address(), simulator.Port(listener), tls);
            ASSERT_TRUE(client.Exchange("GET", R3302SimPath::Realtime));
            ASSERT_TRUE(client.Exchange("GET", R3302SimPath::Alarms));
            EXPECT_EQ(simulator.Connections(listener), 1);
        }
        THttpClient another(simulator.Address(), simulator.Port(listener), tls);
        ASSERT_TRUE(another.Exchange("GET", R3302SimPath::Realtime));
        // Connections counts those accepted since the last clear, closed ones included: the first
        // is gone by now and the count is still 2.
        EXPECT_EQ(simulator.Connections(listener), 2);

        const std::vector<TR3302SimRequest> requests = simulator.Requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].Connection, requests[1].Connection);
        EXPECT_NE(requests[1].Connection, requests[2].Connection);
        // The simulator learns of the close only after the client has finished with it, hence the
        // polling.
        EXPECT_TRUE(WaitFor([&] { return !simulator.ConnectionLog().front().Open; }))
            << "the connection the client closed";
    }
}

TEST(R3302SimulatorTest, ListenersSwitchOffAndOnAndAThirdListensWhereAsked)
{
    TR3302Simulator simulator({.HttpsOn = false, .ExtraPort = 8443});
    EXPECT_EQ(Connect(simulator.Address(), simulator.Port(TR3302Listener::Https)), -1) << "HTTPS was asked to start off";
    EXPECT_EQ(simulator.Port(TR3302Listener::Extra), 8443);
    EXPECT_EQ(simulator.Url(TR3302Listener::Extra, "/x"), "http://" + simulator.Address() + ":8443/x");
    const std::optional<THttpReply> extra = Fetch(simulator, TR3302Listener::Extra, "GET", R3302SimPath::Limits);
    ASSERT_TRUE(extra);
    EXPECT_EQ(extra->Body, TR3302Simulator::FixtureText("limits.json"));

    // Opened before the listener stops and kept to the end, to show that switching off ends the
    // accepting of new connections and not the ones already there.
    THttpClient open(simulator.Address(), simulator.Port(TR3302Listener::Http));
    ASSERT_TRUE(open.Exchange("GET", R3302SimPath::Alarms));
    simulator.SetListening(TR3302Listener::Http, false);
    EXPECT_EQ(Connect(simulator.Address(), simulator.Port(TR3302Listener::Http)), -1);
    EXPECT_TRUE(open.Exchange("GET", R3302SimPath::Alarms)) << "open connections outlive their listener";
    simulator.SetListening(TR3302Listener::Https, true);
    simulator.SetListening(TR3302Listener::Http, true);
    for (const TR3302Listener listener : {TR3302Listener::Http, TR3302Listener::Https}) {
        const std::optional<THttpReply> reply = Fetch(simulator, listener, "GET", R3302SimPath::Alarms);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->Status, 200);
    }
    // Two on HTTP: `open` and the Fetch after switching back on. The refused attempt in between is
    // not counted.
    EXPECT_EQ(simulator.Connections(TR3302Listener::Http), 2);
    EXPECT_EQ(simulator.Connections(TR3302Listener::Extra), 1);

    simulator.Disconnect();
    EXPECT_TRUE(open.Closes());
}

TEST(R3302SimulatorTest, RepliesSetByATestReplaceTheFixtureUntilReset)
{
    TR3302Simulator simulator;
    const nlohmann::json alarms{{"active_alarms", nlohmann::json::array()}};
    simulator.SetReply("GET", R3302SimPath::Alarms, alarms);
    // The lower-case method and double slash are deliberate: the request below uses GET and a
    // single slash and must still get this reply.
    simulator.SetRawReply("get", "//api-velto-v1.0/measurement-logs/continuous/list", "<html>busy</html>", 503,
                          "text/html");
    // A path with no fixture can be given a reply too; the case below asks for it with a query
    // string, which plays no part in finding it.
    simulator.SetReply("GET", "/moved/here", {{"moved", true}});

    const struct {
        std::string Target;
        int Status;
        std::string Body;
        std::string ContentType;
    } cases[] = {
        {R3302SimPath::Alarms, 200, alarms.dump(), "application/json"},
        {"/api-velto-v1.0/measurement-logs/continuous/list", 503, "<html>busy</html>", "text/html"},
        {"/moved/here?x=1", 200, R"({"moved":true})", "application/json"},
        {R3302SimPath::Limits, 200, TR3302Simulator::FixtureText("limits.json"), "application/json"},
    };
    for (const auto &c : cases) {
        const std::optional<THttpReply> reply = Fetch(simulator, TR3302Listener::Http, "GET", c.Target);
        ASSERT_TRUE(reply) << c.Target;
        EXPECT_EQ(reply->Status, c.Status) << c.Target;
        EXPECT_EQ(reply->Body, c.Body) << c.Target;
        EXPECT_EQ(reply->Header("Content-Type"), c.ContentType) << c.Target;
    }

    simulator.ResetReplies();
    const std::optional<THttpReply> reply = Fetch(simulator, TR3302Listener::Http, "GET", R3302SimPath::Alarms);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->Body, TR3302Simulator::FixtureText("alarms.json"));
}

// The controller backup answers a small zip until a test sets its body or
// status; "system_info" of the configuration takes the values laid over it,
// the rest of the document staying the fixture's, until reset.
TEST(R3302SimulatorTest, BackupAndSystemInfoAreScripted)
{
    TR3302Simulator simulator;
    const std::optional<THttpReply> backup = Fetch(simulator, TR3302Listener::Https, "GET", R3302SimPath::Backup);
    ASSERT_TRUE(backup);
    EXPECT_EQ(backup->Status, 200);
    EXPECT_EQ(backup->Header("Content-Type"), "application/zip");
    const std::optional<TZipEntry> entry = FirstZipEntry(backup->Body);
    ASSERT_TRUE(entry) << "a valid zip archive";
    EXPECT_FALSE(entry->Data.empty());
    // Replaces both body and status; the default archive returns only with ResetReplies at the
    // end.
    simulator.SetBackup("missing", 404);
    EXPECT_EQ(Fetch(simulator, TR3302Listener::Http, "GET", R3302SimPath::Backup).value().Status, 404);

    const nlohmann::json fixture = nlohmann::json::parse(TR3302Simulator::FixtureText("configuration.json"));
    // Fetches the configuration and returns its "system_info", checking on each call that
    // "string_settings" still equals the fixture's. It uses EXPECT because ASSERT cannot be used
    // in a lambda that returns a value; after a failed fetch the "{}" and the null defaults let it
    // go on without throwing.
    const auto systemInfo = [&] {
        const std::optional<THttpReply> reply = Fetch(simulator, TR3302Listener::Http, "GET", R3302SimPath::Configuration);
        EXPECT_TRUE(reply && reply->Status == 200);
        const nlohmann::json document = nlohmann::json::parse(reply ? reply->Body : "{}");
        EXPECT_EQ(document.value("string_settings", nlohmann::json()), fixture["string_settings"]);
        return document.value("system_info", nlohmann::json());
    };
    // The slash, colon and outer spaces must come back exactly as given, neither trimmed nor
    // escaped away.
    simulator.SetSystemInfo("A/B: C", " 2.8.4 ", 7);
    nlohmann::json info = systemInfo();
    EXPECT_EQ(info["name"], "A/B: C");
    EXPECT_EQ(info["software_version"], " 2.8.4 ");
    EXPECT_EQ(info["platform_id"], 7);
    // Not among the values set, so it must still be the fixture's.
    EXPECT_EQ(info["serial_number"], fixture["system_info"]["serial_number"]);
    // Called without a platform id, the key must be absent altogether: neither the 7 from the call
    // before nor a fixture value may show through.
    simulator.SetSystemInfo("North Depot", "2.80");
    info = systemInfo();
    EXPECT_EQ(info["name"], "North Depot");
    EXPECT_FALSE(info.contains("platform_id"));

    // One reset undoes both kinds of scripting, the system info and the 404 backup.
    simulator.ResetReplies();
    EXPECT_EQ(systemInfo(), fixture["system_info"]);
    EXPECT_TRUE(FirstZipEntry(Fetch(simulator, TR3302Listener::Http, "GET", R3302SimPath::Backup).value().Body));
}

TEST(R3302SimulatorTest, FaultsMisbehaveForTheRequestsTheyMatch)
{
    TR3302Simulator simulator;
    // A second simulator on another address, so that a redirect can lead to a different host.
    TR3302Simulator elsewhere;
    const std::string limits = TR3302Simulator::FixtureText("limits.json");
    const std::string away = elsewhere.Url(TR3302Listener::Http, R3302SimPath::Limits);
    // Each case sets only part of the fault and so pins the defaults: a status alone brings a JSON
    // error body, a body alone keeps 200, a Location alone means 302.
    const struct {
        const char *Name;
        TR3302SimFault Fault;
        int Status;  // 0: no reply
        std::string Body;
        std::string Location;
        bool Closes;
    } cases[] = {
        {"status", {.Status = 503}, 503, R"({"error": "status 503 scripted"})", "", false},
        {"status and body", {.Status = 500, .Body = "oops"}, 500, "oops", "", false},
        {"non-JSON body", {.Body = "<html>no JSON</html>", .ContentType = "text/html"}, 200, "<html>no JSON</html>",
         "", false},
        {"redirect", {.Location = away}, 302, "", away, false},
        {"moved permanently", {.Status = 301, .Location = "/api-velto-v1.0/limits"}, 301, "",
         "/api-velto-v1.0/limits", false},
        {"temporary redirect", {.Status = 307, .Location = away}, 307, "", away, false},
        {"close after the reply", {.Close = true}, 200, limits, "", true},
        {"drop", {.Drop = true}, 0, "", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The table is const, so a copy is narrowed to GET on the limits path, which keeps the
        // other requests out of its reach.
        TR3302SimFault fault = c.Fault;
        fault.Method = "GET";
        fault.Path = R3302SimPath::Limits;
        simulator.Fault(fault);
        THttpClient client(simulator.Address(), simulator.Port(TR3302Listener::Http));
        // Sent while the fault is pending: a request that does not match must neither suffer from
        // it nor use it up.
        ASSERT_TRUE(client.Exchange("GET", R3302SimPath::Alarms)) << "another path is not touched";
        // The extra leading slash shows that faults match the path the same way replies do.
        const std::optional<THttpReply> reply = client.Exchange("GET", "/" + std::string(R3302SimPath::Limits));
        ASSERT_EQ(reply.has_value(), c.Status != 0);
        if (reply) {
            EXPECT_EQ(reply->Status, c.Status);
            EXPECT_EQ(reply->Body, c.Body);
            EXPECT_EQ(reply->Header("Location"), c.Location);
        }
        // After a close the old connection is of no use, so the follow-up needs a new client. In
        // the other cases it reuses the same one, which also proves that the connection survived
        // the fault.
        if (c.Closes) {
            EXPECT_TRUE(client.Closes());
            THttpClient next(simulator.Address(), simulator.Port(TR3302Listener::Http));
            const std::optional<THttpReply> again = next.Exchange("GET", R3302SimPath::Limits);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->Body, limits) << "the fault was for one request";
        } else {
            const std::optional<THttpReply> again = client.Exchange("GET", R3302SimPath::Limits);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->Body, limits) << "the fault was for one request";
        }
    }

    // The redirect's target answers there.
    const std::optional<THttpReply> followed = Fetch(elsewhere, TR3302Listener::Http, "GET", R3302SimPath::Limits);
    ASSERT_TRUE(followed);
    EXPECT_EQ(followed->Body, limits);
    EXPECT_EQ(elsewhere.Requests("GET", R3302SimPath::Limits).size(), 1u);
}

TEST(R3302SimulatorTest, FaultsCountAndQueue)
{
    TR3302Simulator simulator;
    // Each fault leaves out what it does not care about: the first names no method, the second no
    // path. A Count of 2 is used up by two matching requests, while -1 lasts until ClearFaults.
    simulator.Fault({.Path = R3302SimPath::Alarms, .Count = 2, .Status = 500});
    simulator.Fault({.Method = "POST", .Count = -1, .Status = 404});
    THttpClient client(simulator.Address(), simulator.Port(TR3302Listener::Http));
    std::vector<int> statuses;
    // The first two requests use up the count and the third gets the fixture. The POST fault
    // waiting behind it does not touch these GETs.
    for (int i = 0; i < 3; ++i)
        statuses.push_back(client.Exchange("GET", R3302SimPath::Alarms).value().Status);
    EXPECT_THAT(statuses, ElementsAre(500, 500, 200));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(client.Exchange("POST", R3302SimPath::OhmicForce, "{}").value().Status, 404);
    simulator.ClearFaults();
    EXPECT_EQ(client.Exchange("POST", R3302SimPath::OhmicForce, "{}").value().Status, 200);

    // Zero would be a fault that never applies, and it is refused; -1 is the only way shown here
    // to ask for no limit.
    EXPECT_THAT(ErrorOf([&] { simulator.Fault({.Count = 0}); }),
                ::testing::StartsWith("ER3302Simulator: The R3302 simulator refused fault: "));
}

TEST(R3302SimulatorTest, ADelayedReplyOutlastsTheClientsPatience)
{
    TR3302Simulator simulator;
    simulator.Fault({.Path = R3302SimPath::Realtime, .DelayMs = 2000});
    THttpClient impatient(simulator.Address(), simulator.Port(TR3302Listener::Http));
    // The 300 ms limit runs out long before the 2000 ms delay, so Exchange gives up without a
    // reply.
    EXPECT_FALSE(impatient.Exchange("GET", R3302SimPath::Realtime, "", {}, 300ms));

    // A delay waited out: the reply comes late but whole, and other
    // connections are served meanwhile.
    simulator.Fault({.Path = R3302SimPath::Realtime, .DelayMs = 600});
    // Written by the thread below and read only after join(), which is what makes the access
    // without a lock correct.
    std::optional<THttpReply> late;
    TClock::duration took{};
    std::thread patient([&] {
        THttpClient client(simulator.Address(), simulator.Port(TR3302Listener::Http));
        const auto start = TClock::now();
        late = client.Exchange("GET", R3302SimPath::Realtime);
        took = TClock::now() - start;
    });
    // The impatient client's request was the first, so a count of 2 means the patient one has
    // arrived. Without this wait the alarms request could be answered before the delay had even
    // begun.
    EXPECT_TRUE(WaitFor([&] { return simulator.Requests("GET", R3302SimPath::Realtime).size() == 2; }));
    const auto start = TClock::now();
    EXPECT_TRUE(Fetch(simulator, TR3302Listener::Http, "GET", R3302SimPath::Alarms));
    // The bound is below the 600 ms delay, to tell a simulator that serves connections side by
    // side from one that makes them queue.
    EXPECT_LT(TClock::now() - start, 500ms);
    patient.join();
    ASSERT_TRUE(late);
    EXPECT_EQ(late->Body, TR3302Simulator::FixtureText("realtime.json"));
    // The clock started before the request was sent, so the measured time includes the whole
    // delay.
    EXPECT_GE(took, 600ms);
}

TEST(R3302SimulatorTest, ServesHttpsWithEachKindOfCertificate)
{
    // Declared first and so destroyed last: the certificate files in it must outlive the authority
    // and the simulator using them.
    TTempFolder folder;
    const TTestCertificateAuthority authority(folder.Path());
    TR3302Simulator simulator;
    // Fetched before the loop, because SetCertificate replaces what the simulator serves.
    const TTestCertificateFiles selfSigned = simulator.Certificate();
    const TTestCertificateFiles forAddress =
        authority.IssueServerCertificate("address", {.HostNames = {}, .IPAddresses = {simulator.Address()}});
    const TTestCertificateFiles forName =
        authority.IssueServerCertificate("name", {.HostNames = {"r3302.test"}, .IPAddresses = {}});
    const TTestCertificateFiles otherAddress =
        authority.IssueServerCertificate("other", {.HostNames = {}, .IPAddresses = {"127.0.0.1"}});

    // An empty HostName makes the client check the address instead. Acceptance needs both a
    // matching trust file and a matching name or address, and each refused case breaks just one of
    // the two.
    const struct {
        const char *Name;
        TTestCertificateFiles Served;
        std::filesystem::path Trust;
        std::string HostName;
        bool Accepted;
    } cases[] = {
        {"self-signed, trusted", selfSigned, selfSigned.Certificate, "", true},
        {"self-signed, the authority trusted", selfSigned, authority.Files().Certificate, "", false},
        {"issued for the address", forAddress, authority.Files().Certificate, "", true},
        {"issued for the address, not trusted", forAddress, selfSigned.Certificate, "", false},
        {"issued for the host name", forName, authority.Files().Certificate, "r3302.test", true},
        {"issued for another host name", forName, authority.Files().Certificate, "other.test", false},
        {"issued for another address", otherAddress, authority.Files().Certificate, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Applies to the connections that follow, with no restart of the listener or the
        // simulator.
        simulator.SetCertificate(c.Served);
        // Makes entry 0 of the connection log belong to this case.
        simulator.ClearConnections();
        THttpClient client(simulator.Address(), simulator.Port(TR3302Listener::Https), TTlsClient{.Trust = c.Trust, .HostName = c.HostName});
        ASSERT_EQ(client.Connected(), c.Accepted) << client.Error();
        if (client.Connected()) {
            const std::optional<THttpReply> reply = client.Exchange("GET", R3302SimPath::Configuration);
            ASSERT_TRUE(reply);
            EXPECT_EQ(reply->Body, TR3302Simulator::FixtureText("configuration.json"));
        } else {
            EXPECT_THAT(client.Error(), HasSubstr("certificate verify failed"));
            // The client gives up first and the simulator notes the failure when it hears of it,
            // so the log is polled.
            EXPECT_TRUE(WaitFor([&] { return !simulator.ConnectionLog().at(0).TlsError.empty(); }))
                << "the simulator records the failed handshake";
        }
    }
}

TEST(R3302SimulatorTest, AcceptsTls12AndCanInsistOnAnotherVersion)
{
    const struct {
        TR3302TlsVersions Served;
        bool Accepted;
    } cases[] = {{TR3302TlsVersions::Any, true}, {TR3302TlsVersions::Only12, true},
                 {TR3302TlsVersions::Only13, false}};
    for (const auto &c : cases) {
        // A simulator per case, since the accepted versions are fixed at construction. ExtraTls
        // puts TLS on the third listener, so the version rule is tried on both ports.
        TR3302Simulator simulator({.TlsVersions = c.Served, .ExtraPort = 8443, .ExtraTls = true});
        for (const int port : {simulator.Port(TR3302Listener::Https), 8443}) {
            THttpClient client(simulator.Address(), port, TTlsClient{.Only12 = true});
            ASSERT_EQ(client.Connected(), c.Accepted) << client.Error();
            if (client.Connected()) {
                EXPECT_EQ(client.TlsVersion(), "TLSv1.2");
                EXPECT_TRUE(client.Exchange("GET", R3302SimPath::Limits));
            }
        }
        // The client may see a refused handshake before the simulator has noted why.
        std::vector<TR3302SimConnection> connections;
        // Copies the log on each try, so the checks below all look at one snapshot. Polling stops
        // when both connections show an outcome, either a version or an error; if that never
        // happens, the checks below fail.
        WaitFor([&] {
            connections = simulator.ConnectionLog();
            return connections.size() == 2 &&
                   std::ranges::all_of(connections, [](const TR3302SimConnection &c) {
                       return !c.TlsVersion.empty() || !c.TlsError.empty();
                   });
        });
        ASSERT_EQ(connections.size(), 2u);
        EXPECT_EQ(connections[0].Listener, TR3302Listener::Https);
        EXPECT_EQ(connections[1].Listener, TR3302Listener::Extra);
        // "unsupported protocol" is OpenSSL's own wording for a version mismatch, so this text
        // depends on the library.
        if (c.Accepted)
            EXPECT_EQ(connections[0].TlsVersion, "TLSv1.2");
        else
            EXPECT_THAT(connections[0].TlsError, HasSubstr("unsupported protocol"));
    }
}

TEST(R3302SimulatorTest, MeasurementLogsDownloadAsZippedCsv)
{
    TR3302Simulator simulator;
    const std::string triggered =
        R"({"triggered_logs":[{"file_timestamp":1700000000,"string_index":1,"sub_type":"discharge"}]})";
    const std::string continuous = R"({"strings":[{"string_index":1,"utc_timestamps":[1699920000,1700006400]}]})";
    const std::string secondDay = TR3302Simulator::FixtureText("continuous-1-1700006400.csv");
    // Joining keeps the first two lines of the first file only. For the second day the inner find
    // locates the first line end, the outer one the second, and the text after it is appended:
    // "p\nh\n1,2\n" contributes just "1,2\n".
    const std::string joined = TR3302Simulator::FixtureText("continuous-1-1699920000.csv") +
                               secondDay.substr(secondDay.find('\n', secondDay.find('\n') + 1) + 1);
    // Laid out like a log file: a preamble line, a column line, then data.
    const std::string mine = "preamble\ntimestamp,12:1\n1700000000,2.135\n";

    simulator.SetTriggeredLog(1700100000, 2, "charge", mine);
    // The entry name is built from the request: timestamp, string index and sub type for a
    // triggered log, string index and the first of the timestamps for joined continuous ones.
    const struct {
        const char *Name;
        std::string Path;
        std::string Body;
        std::string Entry;
        std::string Csv;
    } cases[] = {
        {"triggered fixture", R3302SimPath::TriggeredDownload, triggered, "triggered_1700000000_1_discharge.csv",
         TR3302Simulator::FixtureText("triggered-1700000000-1-discharge.csv")},
        {"triggered, set by the test", "/" + std::string(R3302SimPath::TriggeredDownload),
         R"({"triggered_logs":[{"file_timestamp":1700100000,"string_index":2,"sub_type":"charge"}]})",
         "triggered_1700100000_2_charge.csv", mine},
        {"two continuous logs joined", "/" + std::string(R3302SimPath::ContinuousDownload), continuous,
         "continuous_1_1699920000.csv", joined},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<THttpReply> reply = Fetch(simulator, TR3302Listener::Https, "POST", c.Path, c.Body);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->Status, 200);
        EXPECT_EQ(reply->Header("Content-Type"), "application/zip");
        const std::optional<TZipEntry> entry = FirstZipEntry(reply->Body);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Name, c.Entry);
        EXPECT_EQ(entry->Data, c.Csv);
        // The reply has already arrived, so the newest recorded request is this one; its body must
        // be logged unchanged.
        EXPECT_EQ(simulator.Requests().back().Body, c.Body);
    }

    // A well-formed request for a log that does not exist, such as timestamp 1, gives 404. An
    // empty list or a body that is not JSON gives 400.
    const struct {
        std::string Path;
        std::string Body;
        int Status;
    } refused[] = {
        {R3302SimPath::TriggeredDownload,
         R"({"triggered_logs":[{"file_timestamp":1700000000,"string_index":1,"sub_type":""}]})", 404},
        {R3302SimPath::TriggeredDownload, R"({"triggered_logs":[]})", 400},
        {R3302SimPath::ContinuousDownload, R"({"strings":[{"string_index":1,"utc_timestamps":[1]}]})", 404},
        {R3302SimPath::ContinuousDownload, "not JSON", 400},
    };
    for (const auto &c : refused) {
        const std::optional<THttpReply> reply = Fetch(simulator, TR3302Listener::Http, "POST", c.Path, c.Body);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->Status, c.Status) << c.Body;
    }
}

TEST(R3302SimulatorTest, QueuedDownloadsAnswerTheNextDownloadsOfTheirKind)
{
    TR3302Simulator simulator;
    const std::string body = R"({"strings":[{"string_index":2,"utc_timestamps":[1700006400]}]})";
    const std::string fixture = TR3302Simulator::FixtureText("continuous-2-1700006400.csv");
    // Queued answers are used in order, each for Count downloads. Csv wraps the bytes in a zip
    // under the given entry name, Raw sends them as they are, and Empty sends no body.
    simulator.NextDownload(TR3302LogKind::Continuous,
                           {.Kind = TR3302SimDownload::Csv, .Bytes = "a\nb\n", .EntryName = "x.csv", .Count = 2});
    simulator.NextDownload(TR3302LogKind::Continuous, {.Kind = TR3302SimDownload::Raw, .Bytes = "PK\x03\x04junk"});
    simulator.NextDownload(TR3302LogKind::Continuous, {.Kind = TR3302SimDownload::Empty});
    // Triggered downloads have a queue of their own, so this endless entry does not affect the
    // continuous downloads below.
    simulator.NextDownload(TR3302LogKind::Triggered, {.Kind = TR3302SimDownload::Empty, .Count = -1});

    THttpClient client(simulator.Address(), simulator.Port(TR3302Listener::Http));
    std::vector<std::string> bodies;
    // Two Csv answers, one Raw and one Empty cover four downloads; the fifth finds the queue used
    // up and gets the fixture again.
    for (int i = 0; i < 5; ++i)
        bodies.push_back(client.Exchange("POST", R3302SimPath::ContinuousDownload, body).value().Body);
    ASSERT_EQ(bodies.size(), 5u);
    for (const int i : {0, 1}) {
        const std::optional<TZipEntry> entry = FirstZipEntry(bodies[i]);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->Name, "x.csv");
        EXPECT_EQ(entry->Data, "a\nb\n");
    }
    EXPECT_EQ(bodies[2], "PK\x03\x04junk");
    EXPECT_EQ(bodies[3], "");
    ASSERT_TRUE(FirstZipEntry(bodies[4]));
    EXPECT_EQ(FirstZipEntry(bodies[4]).value().Data, fixture) << "the queue is spent";

    const std::string triggered =
        R"({"triggered_logs":[{"file_timestamp":1700000000,"string_index":1,"sub_type":"discharge"}]})";
    // Asked twice because a Count of -1 must not be used up; only ClearDownloads ends it.
    EXPECT_EQ(client.Exchange("POST", R3302SimPath::TriggeredDownload, triggered).value().Body, "");
    EXPECT_EQ(client.Exchange("POST", R3302SimPath::TriggeredDownload, triggered).value().Body, "");
    simulator.ClearDownloads();
    EXPECT_TRUE(FirstZipEntry(client.Exchange("POST", R3302SimPath::TriggeredDownload, triggered).value().Body));
}

TEST(R3302SimulatorTest, ReportsWhatItRefuses)
{
    TR3302Simulator simulator;
    // Three refusals: a third listener that was given no port, certificate files that do not
    // exist, and a download that would apply zero times. Each error must begin with the same
    // prefix.
    const std::string calls[] = {
        ErrorOf([&] { simulator.SetListening(TR3302Listener::Extra, true); }),
        ErrorOf([&] { simulator.SetCertificate({"/nonexistent.crt", "/nonexistent.key"}); }),
        ErrorOf([&] { simulator.NextDownload(TR3302LogKind::Triggered, {.Count = 0}); }),
    };
    for (const std::string &error : calls)
        EXPECT_TRUE(error.starts_with("ER3302Simulator: The R3302 simulator refused ")) << error;
    // Goes over HTTPS on purpose: the handshake succeeds only if the refused certificate has not
    // displaced the working one.
    EXPECT_EQ(Fetch(simulator, TR3302Listener::Https, "GET", R3302SimPath::Limits).value().Status, 200)
        << "a refused certificate leaves the one before";
}

} // namespace
