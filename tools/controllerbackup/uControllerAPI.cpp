/*
 * Fetches data from one controller over HTTP or HTTPS and interprets the answers. GetMonitorInfo
 * and Download both go through TControllerAPI::Get, which checks the port, empties FBuffer and
 * lets a TExchange carry out a single request. The body ends up in FBuffer, from where it is
 * parsed or written to a file. TExchange runs its asynchronous steps one after the other, each to
 * its end, which gives every step a time limit while the caller sees a plain blocking call.
 * Network and TLS failures reach the caller as EControllerAPI.
 */
#include "tools/controllerbackup/uControllerAPI.h"

#include "KroShare/uKroStrings.h"
#include "KroShare/uKroVersion.h"
#include "platform/uAtomicFile.h"
#include "server/controllers/uAsioSteps.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>
#include <optional>

using namespace kroshare;
using namespace server;

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

constexpr const char *ConfigurationPath = "api-velto-v1.0/configuration";

[[noreturn]] void Fail(const error_code &error, const std::string &what)
{
    if (error == beast::error::timeout)
        throw EControllerAPI(what + ": timed out");
    throw EControllerAPI(what + ": " + error.message());
}

// One request over a fresh connection; every step under the stream's deadline.
class TExchange {
public:
    TExchange(const std::string &host, int port, const TControllerAPIOptions &options)
        : FHost(host), FPort(port), FOptions(options)
    {
        // The port alone decides on TLS. Exactly one of FPlain and FSecure is filled here, and the
        // other methods use FSecure to tell which.
        if (port != 443) {
            FPlain.emplace(FIo);
            return;
        }
        FTls.emplace(asio::ssl::context::tls_client);
        SSL_CTX *context = FTls->native_handle();
        // Minimum and maximum are the same, so the handshake accepts TLS 1.2 and nothing else.
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
        try {
            // The order matters: an OpenSSL connection takes over the settings of its context when
            // it is created, so the verification must be set up before FSecure is. The peer name
            // belongs to the connection itself and can only follow.
            platform::ConfigureTlsVerification(context, options.Tls);
            FSecure.emplace(FIo, *FTls);
            platform::SetTlsPeerName(FSecure->native_handle(), host, options.Tls);
        } catch (const platform::ETlsSetupError &e) {
            throw EControllerAPI(e.what());
        }
    }

    ~TExchange()
    {
        // Errors are dropped because the socket may never have been opened, or the peer may have
        // closed it already, and a destructor must not throw.
        error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        Lowest().socket().close(ignored);
    }

    unsigned Get(const std::string &target, const std::string &veltoVersion, std::string &body)
    {
        Connect();
        http::request<http::empty_body> request(http::verb::get, target, 11);
        request.set(http::field::host, FHost);
        request.set(http::field::content_type, "application/json");
        request.set("X-Velto-Version", veltoVersion);
        // The connection serves one request, so the controller is told not to keep it open.
        request.set(http::field::connection, "close");
        // The lambda is generic because Step passes it either the plain or the TLS stream. It may
        // refer to the local request, since Step returns only when the operation has ended.
        error_code error = Step([&](auto &stream, auto handler) { http::async_write(stream, request, handler); });
        if (error)
            Fail(error, "Sending to " + FHost);

        http::response_parser<http::string_body> parser;
        // A larger body makes the read fail and ends in Fail below. Without this call Beast's own
        // limit for responses, 8 MB, would apply.
        parser.body_limit(FOptions.MaxResponseSize);
        beast::flat_buffer buffer;
        error = Step([&](auto &stream, auto handler) { http::async_read(stream, buffer, parser, handler); });
        // A peer that ends TLS without close_notify after a complete answer
        // has still answered.
        if (error && !(error == asio::ssl::error::stream_truncated && parser.is_done()))
            Fail(error, "Reading from " + FHost);
        body = std::move(parser.get().body());
        return parser.get().result_int();
    }

private:
    // The time limit and the socket belong to the TCP layer, which lies beneath the TLS stream or
    // is the plain stream itself.
    beast::tcp_stream &Lowest() { return FSecure ? beast::get_lowest_layer(*FSecure) : *FPlain; }

    template <typename TOperation>
    error_code Step(TOperation operation)
    {
        // The limit counts from this call, so it must be set anew before each step, or the time
        // spent on earlier ones would count too. With the default of 30 seconds the write and the
        // read have 30 seconds each, and the whole answer has to arrive within its share.
        Lowest().expires_after(FOptions.Timeout);
        return FSecure ? RunToEnd(FIo, [&](auto handler) { operation(*FSecure, handler); })
                       : RunToEnd(FIo, [&](auto handler) { operation(*FPlain, handler); });
    }

    void Connect()
    {
        tcp::resolver::results_type endpoints;
        // Name resolution does not run on the stream, whose deadline cannot reach it, so it is
        // given the time limit directly.
        error_code error = ResolveWithin(FIo, FHost, FPort, FOptions.Timeout, endpoints);
        if (error)
            Fail(error, "Resolving " + FHost);
        Lowest().expires_after(FOptions.Timeout);
        // A host can have several addresses; they are tried in turn and share the one deadline.
        error = RunToEnd(FIo, [&](auto handler) { Lowest().async_connect(endpoints, handler); });
        if (error)
            Fail(error, "Connecting to " + FHost + ":" + std::to_string(FPort));
        if (!FSecure)
            return;
        Lowest().expires_after(FOptions.Timeout);
        error = RunToEnd(FIo, [&](auto handler) { FSecure->async_handshake(asio::ssl::stream_base::client, handler); });
        if (error == beast::error::timeout)
            throw EControllerAPI("TLS handshake with " + FHost + ": timed out");
        // The text is taken from the TLS connection, which can tell why a certificate was
        // rejected, with the plain error text passed along.
        if (error)
            throw EControllerAPI(platform::TlsFailureText(FSecure->native_handle(), error.message()));
    }

    // Host and options are references, so both must outlive the exchange. TControllerAPI::Get
    // passes its own members and keeps the exchange as a local.
    const std::string &FHost;
    const int FPort;
    const TControllerAPIOptions &FOptions;
    // Members are destroyed in reverse order, so the streams go before the io_context and the TLS
    // context they use. Keep these declarations in this order.
    asio::io_context FIo;
    std::optional<asio::ssl::context> FTls;
    std::optional<beast::tcp_stream> FPlain;
    std::optional<beast::ssl_stream<beast::tcp_stream>> FSecure;
};

} // namespace

TMonitorInfo ReadMonitorInfo(std::string_view body)
{
    // With exceptions switched off, a body that does not parse gives a discarded value, which is
    // no object either, so one check covers both cases.
    const nlohmann::json document = nlohmann::json::parse(body, nullptr, false);
    if (!document.is_object())
        throw EControllerAPI("The configuration answer is not a JSON object");
    TMonitorInfo info;
    const auto systemInfo = document.find("system_info");
    if (systemInfo == document.end() || !systemInfo->is_object())
        return info;
    if (const auto name = systemInfo->find("name"); name != systemInfo->end() && name->is_string())
        info.Name = name->get<std::string>();
    if (const auto version = systemInfo->find("software_version"); version != systemInfo->end() && version->is_string())
        info.SoftwareVersion = std::string(Trim(version->get<std::string>()));
    // The value is range-checked as a long long before it is narrowed, so 99999999999 is ignored
    // rather than cut to some other number. The fallback looks at the trimmed version, which
    // therefore has to be read first.
    const auto platform = systemInfo->find("platform_id");
    if (platform != systemInfo->end() && platform->is_number_integer() &&
        platform->get<long long>() >= std::numeric_limits<int>::min() &&
        platform->get<long long>() <= std::numeric_limits<int>::max())
        info.PlatformId = static_cast<int>(platform->get<long long>());
    else
        info.PlatformId = info.SoftwareVersion == "1.0.1" ? 1002 : 0;
    return info;
}

TControllerAddress SplitControllerLine(std::string_view line, int defaultPort)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return {std::string(line), defaultPort};
    const std::string_view digits = line.substr(colon + 1);
    int port = 0;
    // The whole rest must be consumed, so "80x" is refused. A minus sign is accepted here: "h:-1"
    // gives port -1, which TControllerAPI::Get then rejects.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        throw EControllerAPI("'" + std::string(digits) + "' is not a valid integer value");
    return {std::string(line.substr(0, colon)), port};
}

// The port is not checked here, so an object with an unusable port can be built and fails at its
// first request.
TControllerAPI::TControllerAPI(std::string host, int port, TControllerAPIOptions options)
    : FHost(std::move(host)), FPort(port), FOptions(std::move(options)),
      FVeltoVersion(ProgramVersion() == "0.0.0.0" ? "Debug" : ProgramVersion())
{
}

std::string TControllerAPI::BuildURL(const std::string &path) const
{
    // Follows the same rule as the constructor of TExchange, where 443 means TLS; the two have to
    // change together.
    if (FPort == 443)
        return "https://" + FHost + "/" + path;
    return "http://" + FHost + ":" + std::to_string(FPort) + "/" + path;
}

unsigned TControllerAPI::Get(const std::string &path)
{
    // Ports 1 to 65535 pass; 0 and 65536 are refused before any connection is tried.
    if (FPort <= 0 || FPort > 65535)
        throw EControllerAPI("Port " + std::to_string(FPort) + " of " + FHost + " is out of range");
    // Emptied first, so that a failed request cannot leave the previous answer to be taken for the
    // new one.
    FBuffer.clear();
    TExchange exchange(FHost, FPort, FOptions);
    // The leading slash is added here, so callers give the path without one, as they do for
    // BuildURL.
    return exchange.Get("/" + path, FVeltoVersion, FBuffer);
}

TMonitorInfo TControllerAPI::GetMonitorInfo()
{
    const unsigned status = Get(ConfigurationPath);
    if (status != 200)
        throw EControllerAPI("HTTP ERROR:" + std::to_string(status));
    return ReadMonitorInfo(FBuffer);
}

void TControllerAPI::Download(const std::string &path, const fs::path &file)
{
    const unsigned status = Get(path);
    if (status != 200)
        throw EControllerAPI("HTTP ERROR:" + std::to_string(status));
    // A failed write leaves no partial backup under the backup's name.
    platform::WriteFileAtomic(file.string(), FBuffer);
}
