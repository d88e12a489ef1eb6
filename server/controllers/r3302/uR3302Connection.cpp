/*
 * Sends HTTP and HTTPS requests to one controller and hands back the answers as JSON, text or
 * bytes. Get, GetRaw, Post and Download lock FCS and call Exchange, which keeps the statistics,
 * has CheckConnection provide a client and has Send follow redirects, with one Transfer for each
 * hop. Transfer connects when needed and leaves the body in FBuffer, which the calling method
 * reads before it releases the lock. Exchange turns transport failures into
 * ECvR3302CommunicationError and lets other exceptions through unchanged.
 */
#include "server/controllers/r3302/uR3302Connection.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "KroShare/uKroVersion.h"
#include "model/sites/uConnectionInfoSocket.h"
#include "platform/uTlsVerifier.h"
#include "server/controllers/uAsioSteps.h"
#include "server/controllers/r3302/uJSONUtils.h"
#include "server/state/uCommStatMgr.h"
#include "server/settings/uModBLinkParameters.h"
#include "server/settings/uServerParameters.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <poll.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <utility>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

// Raised inside the connection for a failed exchange; the caller sees
// ECvR3302CommunicationError with the class name as its message.
KRO_DECLARE_EXCEPTION(ECvR3302TransportError, Exception);
// Derived from the transport error, so one handler in Exchange catches both and a dynamic_cast
// there tells which statistic to raise.
KRO_DECLARE_EXCEPTION(ECvR3302TransportTimeout, ECvR3302TransportError);

constexpr int MaxRedirects = 5;
constexpr auto ClientLifetime = std::chrono::seconds(60);
constexpr auto DefaultTimeout = std::chrono::milliseconds(5000);

// Said once per process, at the first HTTPS connection that takes any
// certificate.
void WarnOfUncheckedCertificates()
{
    if (UncheckedControllerCertificatesWarned())
        return;
    static std::once_flag warned;
    std::call_once(warned, [] {
        KroLog("TLS certificates of R3302 controllers are not checked (TLS_VALIDATE_CONTROLLER_CERTIFICATE is off)",
               kltError);
    });
}

// Host names compare without regard to case. The four-iterator std::equal also gives false for
// different lengths. The cast to unsigned char is needed because tolower is undefined for negative
// values.
bool SameHost(const std::string &a, const std::string &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) ==
                                                  std::tolower(static_cast<unsigned char>(y)); });
}

// An IPv6 address in a URL or Host header goes in brackets.
std::string HostText(const std::string &host)
{
    return host.find(':') == std::string::npos ? host : "[" + host + "]";
}

// A timeout can arrive as the stream's own deadline or as the system's timed_out code; both become
// the timeout type, so that Exchange counts them apart from other errors.
[[noreturn]] void Fail(const error_code &error, const std::string &what)
{
    if (error == beast::error::timeout || error == asio::error::timed_out)
        throw ECvR3302TransportTimeout(what + ": timed out");
    throw ECvR3302TransportError(what + ": " + error.message());
}

} // namespace

// Where one request goes: the origin and the request target.
struct TR3302Connection::TTarget {
    bool Https = false;
    std::string Host;
    int Port = 0;
    std::string Path;

    // Decides in Send whether a hop may use the controller's own client. The path plays no part;
    // scheme, port and host must all agree.
    bool SameOrigin(const TTarget &other) const
    {
        return Https == other.Https && Port == other.Port && SameHost(Host, other.Host);
    }

    // The target of a Location header, relative to this one; false when it
    // cannot be read.
    bool Resolve(const std::string &location, TTarget &next) const
    {
        // Starting from a copy lets a location that names only a path keep scheme, host and port.
        // After a false return next may be half changed, and Send drops it.
        next = *this;
        std::string rest = location;
        const auto schemeEnd = rest.find("://");
        const auto slash = rest.find('/');
        if (schemeEnd != std::string::npos && schemeEnd < slash) {
            std::string scheme = rest.substr(0, schemeEnd);
            std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (scheme != "http" && scheme != "https")
                return false;
            next.Https = scheme == "https";
            rest.erase(0, schemeEnd + 1);
        }
        if (rest.starts_with("//")) {
            const auto pathStart = rest.find_first_of("/?#", 2);
            const std::string authority = rest.substr(2, pathStart == std::string::npos ? std::string::npos
                                                                                         : pathStart - 2);
            rest = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
            // A request target must begin with a slash: "//h?x=1" leaves "?x=1" here, which
            // becomes "/?x=1".
            if (!rest.starts_with('/'))
                rest.insert(0, "/");
            std::string host = authority;
            std::string port;
            // The colons of an IPv6 address are not port separators, so the bracket is looked for
            // first: "[::1]:8080" gives host "::1" and port "8080". The brackets are dropped here
            // and put back by HostText.
            if (authority.starts_with('[')) {
                const auto close = authority.find(']');
                if (close == std::string::npos)
                    return false;
                host = authority.substr(1, close - 1);
                if (close + 1 < authority.size()) {
                    if (authority[close + 1] != ':')
                        return false;
                    port = authority.substr(close + 2);
                }
            } else if (const auto colon = authority.rfind(':'); colon != std::string::npos) {
                host = authority.substr(0, colon);
                port = authority.substr(colon + 1);
            }
            if (host.empty())
                return false;
            next.Host = host;
            // The default follows the new scheme, not the port of the current target; an empty
            // port, as in "h:", keeps it.
            next.Port = next.Https ? 443 : 80;
            if (!port.empty()) {
                const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), next.Port);
                // The number must use up the whole text and lie in 1 to 65535: "80a" stops early
                // and 70000 is too large, so both make the location unreadable.
                if (error != std::errc() || end != port.data() + port.size() || next.Port <= 0 || next.Port > 65535)
                    return false;
            }
        } else if (rest.empty()) {
            return false;
        } else if (!rest.starts_with('/')) {
            // Relative to the folder of the current target.
            const std::string base = Path.substr(0, Path.find_first_of("?#"));
            // From "/a/c?x=1" the location "b" leads to "/a/b": the query is cut off first, so
            // that a slash inside it cannot pass for a folder.
            rest = base.substr(0, base.rfind('/') + 1) + rest;
        }
        next.Path = rest;
        return true;
    }
};

// One HTTP or HTTPS client socket with its I/O context. Every step runs as
// an asynchronous operation under the stream's deadline, the caller waiting
// until it ends.
struct TR3302Connection::TClient {
    // Raises ECvR3302TransportError when the certificate checks cannot be
    // set up (a CA file that cannot be read).
    TClient(const TTarget &origin, const TR3302LinkSettings &link)
        : Origin(origin), Options{link.ValidateCertificate, link.CAFile}
    {
        if (origin.Https) {
            Tls.emplace(asio::ssl::context::tls_client);
            SSL_CTX *context = Tls->native_handle();
            SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
            SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
            try {
                platform::ConfigureTlsVerification(context, Options);
            } catch (const platform::ETlsSetupError &e) {
                throw ECvR3302TransportError(e.what());
            }
        }
        MakeStream();
    }

    // A fresh stream for each connect: a TLS session is not begun twice.
    void MakeStream()
    {
        // The TLS context exists for an HTTPS origin only, so exactly one of Plain and Secure is
        // filled, and Lowest and Step rely on that.
        if (!Tls) {
            Plain.emplace(Io);
            return;
        }
        Secure.emplace(Io, *Tls);
        try {
            // The peer name belongs to the TLS session object, not to the shared context, so it
            // has to be set again for each new stream.
            platform::SetTlsPeerName(Secure->native_handle(), Origin.Host, Options);
        } catch (const platform::ETlsSetupError &e) {
            throw ECvR3302TransportError(e.what());
        }
    }

    beast::tcp_stream &Lowest() { return Secure ? beast::get_lowest_layer(*Secure) : *Plain; }

    // Established and idle: open, and nothing to read, neither left over
    // nor arrived (data, or the peer's close).
    bool Established()
    {
        if (!Connected || !Lowest().socket().is_open() || Buffer.size() > 0)
            return false;
        // A poll that does not wait gives 0 only when nothing has arrived and the peer has not
        // hung up. Pending data, a close and a failed poll all give another value, and the
        // connection then counts as unusable.
        pollfd descriptor{Lowest().socket().native_handle(), POLLIN, 0};
        return ::poll(&descriptor, 1, 0) == 0;
    }

    template <typename TStart>
    error_code Run(TStart start)
    {
        return RunToEnd(Io, start);
    }

    void Connect(std::chrono::milliseconds timeout)
    {
        // The first connect takes the stream the constructor made; later ones replace it.
        if (std::exchange(Used, true))
            MakeStream();
        tcp::resolver::results_type endpoints;
        // Resolving, connecting and the TLS handshake each get the full timeout, so one Connect
        // can take about three times that long.
        error_code error = ResolveWithin(Io, Origin.Host, Origin.Port, timeout, endpoints);
        if (error)
            Fail(error, "Resolving " + Origin.Host);
        Lowest().expires_after(timeout);
        error = Run([&](auto handler) { Lowest().async_connect(endpoints, handler); });
        if (error)
            Fail(error, "Connecting to " + HostText(Origin.Host) + ":" + std::to_string(Origin.Port));
        Lowest().socket().set_option(tcp::no_delay(true), error);
        if (Secure) {
            Lowest().expires_after(timeout);
            error = Run([&](auto handler) { Secure->async_handshake(asio::ssl::stream_base::client, handler); });
            if (error) {
                const std::string text = platform::TlsFailureText(Secure->native_handle(), error.message());
                if (error == beast::error::timeout)
                    throw ECvR3302TransportTimeout("TLS handshake with " + Origin.Host + ": timed out");
                throw ECvR3302TransportError(text);
            }
        }
        Connected = true;
    }

    template <typename TOperation>
    error_code Step(std::chrono::milliseconds timeout, TOperation operation)
    {
        // A deadline is a point in time, so it is set anew for each step; one left from an earlier
        // step could already have passed.
        Lowest().expires_after(timeout);
        return Secure ? Run([&](auto handler) { operation(*Secure, handler); })
                      : Run([&](auto handler) { operation(*Plain, handler); });
    }

    void Close()
    {
        // Leftover bytes belong to the old connection and would be read as the start of the next
        // answer. Socket errors are ignored because Transfer also closes clients that were never
        // opened.
        Buffer.clear();
        error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        Lowest().socket().close(ignored);
        Connected = false;
    }

    const TTarget Origin;
    const platform::TTlsOptions Options;
    // Declared before the streams, since members are destroyed in reverse order and a socket must
    // not outlive its I/O context; the TLS context precedes Secure in the same way.
    asio::io_context Io;
    std::optional<asio::ssl::context> Tls;
    std::optional<beast::tcp_stream> Plain;
    std::optional<beast::ssl_stream<beast::tcp_stream>> Secure;
    beast::flat_buffer Buffer;
    // Whether the stream has been connected before; whether it is now.
    bool Used = false;
    bool Connected = false;
};

// The settings keep the address of the LogSocket flag, so the parameters must outlive the
// connections built from them. The megabytes are cast before multiplying: 2048 MB is 2147483648
// bytes, one more than a 32-bit int holds.
TR3302LinkSettings R3302LinkSettingsFromServerParameters(const TServerParameters &parameters)
{
    return {
        .AuthorizationToken = parameters.Server.HttpAuthorizationToken,
        .ValidateCertificate = parameters.Server.TLSValidateControllerCertificate,
        .CAFile = parameters.Server.TLSControllerCAFile,
        .MaxResponseSize = static_cast<std::size_t>(parameters.Server.R3302MaxResponseMB) * 1024 * 1024,
        .VeltoVersion = ProgramVersion(),
        .LogSocket = &parameters.Log.LogSocket,
        .ProgramFolder = parameters.ProgramFolder,
    };
}

// A timeout of zero or less gives the default of 5000 ms. FVeltoVersion reads FLink because the
// parameter has been moved from by then, which requires FLink to be declared before it in the
// class.
TR3302Connection::TR3302Connection(const TServerServices &services, int monitorId,
                                   const TConnectionInfoSocket &settings, TR3302LinkSettings link)
    : FServices(services), FMonitorId(monitorId), FHost(settings.GetHost()), FPort(settings.GetPort()),
      FReadTimeout(settings.GetTimeOut() > 0 ? std::chrono::milliseconds(settings.GetTimeOut()) : DefaultTimeout),
      FLink(std::move(link)), FVeltoVersion(FLink.VeltoVersion == "0.0.0.0" ? "Debug" : FLink.VeltoVersion)
{
}

// Defined here because destroying the client needs the complete TClient type.
TR3302Connection::~TR3302Connection() = default;

std::string TR3302Connection::BuildURL(const std::string &path) const
{
    // Port 443 alone selects HTTPS. CreateConnection applies the same test to the real connection,
    // so the two must change together or the logs would show another scheme than the one used.
    if (FPort == 443)
        return "https://" + FHost + "/" + path;
    return "http://" + FHost + ":" + std::to_string(FPort) + "/" + path;
}

std::optional<nlohmann::json> TR3302Connection::Get(const std::string &path)
{
    std::lock_guard guard(FCS);
    // The exchange has been counted as a success before the body is parsed, so an answer that is
    // not JSON gives an empty result and no error in the statistics.
    Exchange(false, path, nullptr, true);
    return TJSONUtils::Parse(FBuffer);
}

void TR3302Connection::GetRaw(const std::string &path, std::string &target)
{
    std::lock_guard guard(FCS);
    Exchange(false, path, nullptr, true);
    // Appends to what target holds; a failed exchange throws before this and leaves it untouched.
    target += FBuffer;
}

std::optional<nlohmann::json> TR3302Connection::Post(const std::string &path, const nlohmann::json &body)
{
    std::lock_guard guard(FCS);
    // dump raises for strings that are not valid UTF-8, which happens before anything is counted
    // or sent.
    const std::string text = body.dump();
    Exchange(true, path, &text, true);
    return TJSONUtils::Parse(FBuffer);
}

void TR3302Connection::Download(const std::string &path, const nlohmann::json &body, std::vector<std::uint8_t> &target)
{
    std::lock_guard guard(FCS);
    const std::string text = body.dump();
    // The false keeps downloaded content out of the request log.
    Exchange(true, path, &text, false);
    target.insert(target.end(), FBuffer.begin(), FBuffer.end());
}

void TR3302Connection::CheckConnection()
{
    // Age runs from creation, not from the last use, and is floored to whole seconds: at 60.9 s
    // the client still passes, at 61 s it is replaced.
    if (FHttpsClient && std::chrono::floor<std::chrono::seconds>(KroClockNow() - FLastSocketCreate) <= ClientLifetime &&
        FHttpsClient->Established())
        return;
    FreeConnection();
    CreateConnection();
}

void TR3302Connection::CreateConnection()
{
    FLastSocketCreate = KroClockNow();
    Log(FMonitorId, "[R3302Connection]Create Connection:" + FHost + ":" + std::to_string(FPort), ltDebug);
    // Only builds the client; the socket is opened by Transfer, which finds it not established. If
    // the constructor throws, FHttpsClient stays empty and the next request tries again.
    FHttpsClient = std::make_unique<TClient>(TTarget{FPort == 443, FHost, FPort, "/"}, FLink);
}

void TR3302Connection::FreeConnection()
{
    const std::string where = FHost + ":" + std::to_string(FPort);
    if (!FHttpsClient) {
        Log(FMonitorId, "[R3302Connection]Destroy FHttpsClient Not Assigned:" + where, ltDebug);
        return;
    }
    Log(FMonitorId, "[R3302Connection]Destroy Connection:" + where, ltDebug);
    FHttpsClient.reset();
}

// The updater is a plain function pointer, so the lambdas passed in cannot capture and get the
// controller's id as an argument.
void TR3302Connection::CountStatistics(void (*update)(TCommStatMgr &statistics, int monitorId)) const
{
    // Connections of no stored controller have no statistics row.
    if (FMonitorId == 0)
        return;
    try {
        update(FServices.CommStats(), FMonitorId);
    } catch (const std::exception &) {
        // Statistics never fail a request.
    }
}

void TR3302Connection::Exchange(bool post, const std::string &path, const std::string *body, bool writeLog)
{
    const std::string url = BuildURL(path);
    ++FRequestsCount;
    // The read counts before it is sent; the success only once it is done.
    CountStatistics([](TCommStatMgr &statistics, int id) { statistics.UpdateSiteConnectionModBusReads(id, 1); });
    try {
        // Inside the try, so a TLS setup that fails while the client is built is counted and
        // translated like a failed transfer.
        CheckConnection();
        Send(post, path, body);
    } catch (const ECvR3302TransportError &e) {
        Log(FMonitorId, std::string("[R3302Connection]") + url + " " + e.ClassName() + ": " + e.Message(), ltDebug);
        if (dynamic_cast<const ECvR3302TransportTimeout *>(&e))
            CountStatistics([](TCommStatMgr &statistics, int id) { statistics.UpdateSiteConnectionTimeout(id, 1); });
        else
            CountStatistics(
                [](TCommStatMgr &statistics, int id) { statistics.UpdateSiteConnectionModBusErrors(id, 1); });
        // The caller gets just the class name; the detailed text goes to the debug log above.
        throw ECvR3302CommunicationError(e.ClassName());
    } catch (...) {
        CountStatistics([](TCommStatMgr &statistics, int id) { statistics.UpdateSiteConnectionModBusErrors(id, 1); });
        throw;
    }
    CountStatistics([](TCommStatMgr &statistics, int id) { statistics.UpdateSiteConnectionLastSuccess(id, Now()); });
    // The flag is read at each request, so switching it takes effect with the next one. Relaxed
    // order is enough because no other data depends on it.
    if (writeLog && FLink.LogSocket && FLink.LogSocket->load(std::memory_order_relaxed))
        WriteRequestLog(url);
}

void TR3302Connection::Send(bool post, const std::string &path, const std::string *body)
{
    const TTarget origin = FHttpsClient->Origin;
    TTarget target = origin;
    target.Path = "/" + path;
    // A hop to another origin gets a client of its own for that hop.
    std::unique_ptr<TClient> elsewhere;
    // Five redirects are followed, with the counter at 0 to 4; a sixth finds it at 5 and raises,
    // so one request makes six transfers at most.
    for (int redirects = 0;; ++redirects) {
        TClient *client = FHttpsClient.get();
        if (!target.SameOrigin(origin)) {
            elsewhere = std::make_unique<TClient>(target, FLink);
            client = elsewhere.get();
        }
        std::string location;
        unsigned status = 0;
        try {
            status = Transfer(*client, post, target, body, location);
        } catch (...) {
            // A failed transfer may leave part of an answer on the stream. Closing makes
            // Established false, so the next request starts on a new client.
            client->Close();
            throw;
        }
        // A status below 200, a 304, a 305 and a redirect without a location all drop to the error
        // at the end of the loop.
        if (status < 300) {
            if (status >= 200)
                return;
        } else if (status < 400 && !location.empty() && status != 304 && status != 305) {
            if (redirects == MaxRedirects)
                throw ECvR3302TransportError("More than " + std::to_string(MaxRedirects) + " redirects");
            TTarget next;
            if (!target.Resolve(location, next))
                throw ECvR3302TransportError("Redirect to an unreadable location");
            target = std::move(next);
            // Only 303 turns the request into a GET without body; the other redirects repeat the
            // method and body at the new target.
            if (status == 303) {
                post = false;
                body = nullptr;
            }
            continue;
        }
        // What follows such an answer on the stream is not to be trusted.
        client->Close();
        // Not a transport error, so Exchange counts it and passes it on with this text, and the
        // caller can see the status.
        throw ECvR3302HttpStatusError("HTTP status " + std::to_string(status) + " for " +
                                      (target.Https ? "https://" : "http://") + HostText(target.Host) + ":" +
                                      std::to_string(target.Port) + target.Path);
    }
}

unsigned TR3302Connection::Transfer(TClient &client, bool post, const TTarget &target, const std::string *body,
                                    std::string &location)
{
    // The token stays with the controller: a redirect elsewhere goes without.
    const bool authorize =
        !FLink.AuthorizationToken.empty() && SameHost(target.Host, FHost) && target.Port == FPort;
    if (authorize && !target.Https && !FWarnedOfTokenInClear) {
        FWarnedOfTokenInClear = true;
        Log(FMonitorId,
            "The authorization token goes to " + FHost + ":" + std::to_string(FPort) +
                " without TLS (HTTPS is used on port 443 only)",
            ltError);
    }
    if (!client.Established()) {
        // Clears leftovers of the earlier connection before a new one is opened; on a new client
        // it has nothing to do.
        client.Close();
        if (target.Https && !FLink.ValidateCertificate)
            WarnOfUncheckedCertificates();
        client.Connect(FReadTimeout);
    }

    http::request<http::string_body> request{post ? http::verb::post : http::verb::get, target.Path, 11};
    // The port is left out when it is the scheme's default: HTTPS on 443 sends "h", HTTP on 8080
    // sends "h:8080".
    request.set(http::field::host, target.Port == (target.Https ? 443 : 80)
                                       ? HostText(target.Host)
                                       : HostText(target.Host) + ":" + std::to_string(target.Port));
    // Kept for WriteRequestLog. The authorization header is set separately and is not among these
    // lines.
    FRequestHeaders = {"Content-Type: application/json", "X-Velto-Version: " + FVeltoVersion};
    request.set(http::field::content_type, "application/json");
    request.set("X-Velto-Version", FVeltoVersion);
    if (authorize)
        request.set(http::field::authorization, FLink.AuthorizationToken);
    if (body)
        request.body() = *body;
    // Derives Content-Length from the body, so it has to come after the body is set.
    request.prepare_payload();

    const std::string where = request.method_string().to_string() + " " + target.Path;
    error_code error = client.Step(FReadTimeout, [&](auto &stream, auto handler) {
        http::async_write(stream, request, std::move(handler));
    });
    if (error)
        Fail(error, "Sending " + where);

    http::response_parser<http::string_body> parser;
    parser.body_limit(FLink.MaxResponseSize);
    while (!parser.is_done()) {
        // Each partial read has a deadline of its own, so the timeout limits how long the
        // controller may stay silent, not how long the whole answer takes.
        error = client.Step(FReadTimeout, [&](auto &stream, auto handler) {
            http::async_read_some(stream, client.Buffer, parser, std::move(handler));
        });
        // Handled before the general failure below, which would raise a transport error; this type
        // reaches the caller unchanged.
        if (error == http::error::body_limit) {
            client.Close();
            throw ECvR3302ResponseTooLarge("The answer to " + where + " is larger than " +
                                           std::to_string(FLink.MaxResponseSize) + " bytes");
        }
        // A TLS peer that closes without saying so ends a body that runs to
        // the close.
        if (error == asio::ssl::error::stream_truncated && parser.need_eof()) {
            parser.put_eof(error);
            if (!error)
                break;
        }
        if (error)
            Fail(error, "Reading the answer to " + where);
    }
    http::response<http::string_body> response = parser.release();
    // A peer that will not keep the connection open gets it closed at once, so the next
    // CheckConnection makes a new client.
    if (!response.keep_alive())
        client.Close();
    location = std::string(response[http::field::location]);
    // Each hop overwrites FBuffer, so after redirects it holds the last answer only.
    FBuffer = std::move(response.body());
    return response.result_int();
}

// Runs under the lock of the calling method, as it reads FBuffer and FRequestHeaders. The request
// count names the file: the fifth request of monitor 3 goes to Monitor3/Request5.log, and a file
// already there is overwritten.
void TR3302Connection::WriteRequestLog(const std::string &url) const
{
    try {
        namespace fs = std::filesystem;
        const fs::path folder = fs::path(FLink.ProgramFolder) / "Log" / "HTTPCommunication" /
                                ("Monitor" + std::to_string(FMonitorId));
        fs::create_directories(folder);
        std::ofstream file(folder / ("Request" + std::to_string(FRequestsCount) + ".log"),
                           std::ios::binary | std::ios::trunc);
        file << url << '\n';
        for (const std::string &header : FRequestHeaders)
            file << header << '\n';
        file << FBuffer << '\n';
    } catch (const std::exception &) {
        // A request log never fails the request.
    }
}

} // namespace server
