#include "server/controllers/r3302/uR3302WebConnectionAlarms.h"

#include "KroShare/uCvVeltoLog.h"
#include "KroShare/uKroClock.h"
#include "platform/uTlsVerifier.h"
#include "server/controllers/uAsioSteps.h"
#include "server/controllers/r3302/uJSONUtils.h"
#include "server/controllers/r3302/uR3302RequestEvents.h"
#include "server/settings/uServerParameters.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <functional>
#include <utility>

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

KRO_DECLARE_EXCEPTION(ER3302WebSocketError, Exception);

constexpr auto DefaultTimeout = std::chrono::milliseconds(5000);
constexpr long PingSeconds = 10;
constexpr long PongSeconds = 31;
constexpr long CheckSeconds = 3;

long WholeSecondsSince(std::chrono::system_clock::time_point since)
{
    return static_cast<long>(std::chrono::floor<std::chrono::seconds>(KroClockNow() - since).count());
}

// Where a websocket URL leads: "ws://" or "wss://", the host, the target.
struct TWebSocketTarget {
    bool Secure = false;
    std::string Host;
    std::string Target;

    explicit TWebSocketTarget(const std::string &url)
    {
        std::string rest;
        if (url.starts_with("wss://")) {
            Secure = true;
            rest = url.substr(6);
        } else if (url.starts_with("ws://")) {
            rest = url.substr(5);
        } else {
            throw ER3302WebSocketError("Not a websocket URL: " + url);
        }
        const auto slash = rest.find('/');
        Host = rest.substr(0, slash);
        Target = slash == std::string::npos ? "/" : rest.substr(slash);
        if (Host.empty())
            throw ER3302WebSocketError("No host in " + url);
    }
};

} // namespace

TR3302WebConnectionOptions R3302WebConnectionOptionsFromServerParameters(const TServerParameters &parameters)
{
    TR3302WebConnectionOptions options;
    options.AlarmWebsocketAllowed = parameters.Communications.AlarmWebsocketAllowed;
    options.Link = R3302LinkSettingsFromServerParameters(parameters);
    return options;
}

std::optional<TR3302AlarmBatch> ReadR3302AlarmMessage(std::string_view text, int monitorId)
{
    const std::optional<nlohmann::json> document = TJSONUtils::Parse(text);
    if (!document || !document->is_object())
        return std::nullopt;
    TR3302AlarmBatch batch;
    batch.R3302ID = monitorId;
    try {
        ReadR3302ActiveAlarms(*document, monitorId, Now(), *batch.Details);
    } catch (const Exception &) {
        return std::nullopt;
    } catch (const nlohmann::json::exception &) {
        return std::nullopt;
    }
    return batch;
}

// One open websocket on an I/O context of its own, with one read always
// outstanding; nothing runs but in Open and Poll, on the client's thread.
// Declared before the stream, the context goes last: handlers still queued
// when the socket goes are destroyed unrun.
struct TR3302WebConnectionAlarms::TSocket {
    using TPlain = websocket::stream<beast::tcp_stream>;
    using TSecure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    asio::io_context Io;
    std::optional<asio::ssl::context> Tls;
    std::optional<TPlain> Plain;
    std::optional<TSecure> Secure;
    beast::flat_buffer Buffer;
    // The read or a ping failed: the websocket is no longer connected.
    bool Broken = false;
    bool PingPending = false;
    std::function<void(std::string_view)> OnText;
    std::function<void()> OnPong;

    template <typename TCall>
    decltype(auto) With(TCall call)
    {
        return Secure ? call(*Secure) : call(*Plain);
    }

    beast::tcp_stream &Lowest()
    {
        return Secure ? beast::get_lowest_layer(*Secure) : beast::get_lowest_layer(*Plain);
    }

    // Runs one operation to its end; the stream's deadlines bound it.
    template <typename TStart>
    error_code Run(TStart start)
    {
        return RunToEnd(Io, start);
    }

    // Connects, upgrades and starts reading; raises ER3302WebSocketError.
    void Open(const TWebSocketTarget &target, std::chrono::milliseconds timeout, const platform::TTlsOptions &tls,
              std::size_t maxMessageSize)
    {
        const int port = target.Secure ? 443 : 80;
        if (target.Secure) {
            Tls.emplace(asio::ssl::context::tls_client);
            SSL_CTX_set_min_proto_version(Tls->native_handle(), TLS1_2_VERSION);
            SSL_CTX_set_max_proto_version(Tls->native_handle(), TLS1_2_VERSION);
            try {
                platform::ConfigureTlsVerification(Tls->native_handle(), tls);
            } catch (const platform::ETlsSetupError &e) {
                throw ER3302WebSocketError(e.what());
            }
            Secure.emplace(Io, *Tls);
        } else {
            Plain.emplace(Io);
        }

        tcp::resolver::results_type endpoints;
        error_code error = ResolveWithin(Io, target.Host, port, timeout, endpoints);
        if (error)
            throw ER3302WebSocketError("Resolving " + target.Host + ": " + error.message());
        Lowest().expires_after(timeout);
        error = Run([&](auto handler) { Lowest().async_connect(endpoints, handler); });
        if (error)
            throw ER3302WebSocketError("Connecting to " + target.Host + ":" + std::to_string(port) + ": " +
                                       error.message());
        Lowest().socket().set_option(tcp::no_delay(true), error);
        if (Secure) {
            try {
                platform::SetTlsPeerName(Secure->next_layer().native_handle(), target.Host, tls);
            } catch (const platform::ETlsSetupError &e) {
                throw ER3302WebSocketError(e.what());
            }
            Lowest().expires_after(timeout);
            error = Run([&](auto handler) { Secure->next_layer().async_handshake(asio::ssl::stream_base::client,
                                                                                 handler); });
            if (error)
                throw ER3302WebSocketError(platform::TlsFailureText(Secure->next_layer().native_handle(),
                                                                    error.message()));
        }
        // From here the websocket's own time-out governs; pings are ours.
        Lowest().expires_never();
        error = With([&](auto &ws) {
            ws.set_option(websocket::stream_base::timeout{timeout, websocket::stream_base::none(), false});
            ws.read_message_max(maxMessageSize);
            ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
                if (kind == websocket::frame_type::pong)
                    OnPong();
            });
            return Run([&](auto handler) { ws.async_handshake(target.Host, target.Target, handler); });
        });
        if (error)
            throw ER3302WebSocketError("Websocket upgrade at " + target.Host + target.Target + ": " +
                                       error.message());
        Read();
    }

    void Read()
    {
        With([this](auto &ws) {
            ws.async_read(Buffer, [this, &ws](const error_code &error, std::size_t) {
                if (error) {
                    Broken = true;
                    return;
                }
                if (ws.got_text())
                    OnText(std::string_view(static_cast<const char *>(Buffer.cdata().data()), Buffer.size()));
                Buffer.consume(Buffer.size());
                Read();
            });
        });
    }

    void Ping()
    {
        if (PingPending)
            return;
        PingPending = true;
        With([this](auto &ws) {
            ws.async_ping({}, [this](const error_code &error) {
                PingPending = false;
                if (error)
                    Broken = true;
            });
        });
    }

    // Runs the handlers of what has arrived, without waiting.
    void Poll()
    {
        Io.restart();
        Io.poll();
    }

    bool IsOpen()
    {
        return !Broken && With([](auto &ws) { return ws.is_open(); });
    }

    // Drops the connection without a closing handshake; the aborted
    // operations end here.
    void Close()
    {
        error_code ignored;
        Lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
        Lowest().socket().close(ignored);
        Poll();
    }
};

TR3302WebConnectionAlarms::TR3302WebConnectionAlarms(const TServerServices &services, int monitorId, std::string url,
                                                     const TConnectionInfoSocket &settings, TR3302AlarmsQueue &queue,
                                                     TR3302WebConnectionOptions options)
    : FServices(services), FMonitorId(monitorId), FURL(std::move(url)),
      FConnectionInfoSocket(TConnectionInfoSocket::Create()), FQueue(queue), FOptions(std::move(options)),
      FLastConnectionCheck(KroClockNow())
{
    FConnectionInfoSocket->Assign(settings);
    FConnectionInfoSocket->EndUpdate();
}

TR3302WebConnectionAlarms::~TR3302WebConnectionAlarms()
{
    FreeSocket();
}

bool TR3302WebConnectionAlarms::IsConnected() const
{
    return FSocket && FSocket->IsOpen() && WholeSecondsSince(FLastPong) < PongSeconds;
}

void TR3302WebConnectionAlarms::Update()
{
    if (!IsConnected()) {
        Reconnect();
        return;
    }
    FSocket->Poll();
    CheckPing();
}

void TR3302WebConnectionAlarms::FreeSocket()
{
    if (FSocket) {
        FSocket->Close();
        FSocket.reset();
    }
}

void TR3302WebConnectionAlarms::Reconnect()
{
    FreeSocket();
    FLastPong = FLastPing = KroClockNow();
    if (!CheckR3302SocketConnection())
        return;
    const TWebSocketTarget target(FURL);
    auto socket = std::make_unique<TSocket>();
    socket->OnText = [this](std::string_view text) { TextDataEvent(text); };
    socket->OnPong = [this] { FLastPong = KroClockNow(); };
    const int timeOut = FConnectionInfoSocket->GetTimeOut();
    socket->Open(target, timeOut > 0 ? std::chrono::milliseconds(timeOut) : DefaultTimeout,
                 {FOptions.Link.ValidateCertificate, FOptions.Link.CAFile}, FOptions.MaxMessageSize);
    Log(FMonitorId, "[TR3302WebConnectionAlarms]Connected:" + FURL, ltDebug);
    FSocket = std::move(socket);
}

bool TR3302WebConnectionAlarms::CheckR3302SocketConnection()
{
    if (WholeSecondsSince(FLastConnectionCheck) <= CheckSeconds)
        return false;
    bool answered = false;
    try {
        TR3302Connection connection(FServices, 0, *FConnectionInfoSocket, FOptions.Link);
        TR3302RequestEvents request(connection);
        request.Execute();
        answered = true;
    } catch (const Exception &e) {
        Log(FMonitorId, std::string("[TR3302WebConnectionAlarms]Check failed:") + e.Message(), ltDebug);
    }
    FLastConnectionCheck = KroClockNow();
    return answered;
}

void TR3302WebConnectionAlarms::CheckPing()
{
    if (WholeSecondsSince(FLastPing) <= PingSeconds)
        return;
    FLastPing = KroClockNow();
    FSocket->Ping();
}

void TR3302WebConnectionAlarms::TextDataEvent(std::string_view text)
{
    try {
        std::optional<TR3302AlarmBatch> batch = ReadR3302AlarmMessage(text, FMonitorId);
        if (!batch) {
            Log(FMonitorId, "[TR3302WebConnectionAlarms]Message dropped", ltDebug);
            return;
        }
        FQueue.Add(std::move(*batch));
    } catch (const std::exception &) {
        // A message that cannot be taken is dropped; the websocket goes on.
    }
}

} // namespace server
