#pragma once

#include "KroShare/uKroExceptions.h"
#include "platform/uProgramFolder.h"
#include "server/settings/uServerNamespace.h"
#include "server/settings/uServerServices.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace model {
class TConnectionInfoSocket;
} // namespace model

namespace server {

class TCommStatMgr;
struct TServerParameters;

// A request to an R3302 failed on the way: its message is the class name of
// the transport failure ("ECvR3302TransportError" or
// "ECvR3302TransportTimeout"); the reason itself is in the controller's
// debug log.
KRO_DECLARE_EXCEPTION(ECvR3302CommunicationError, Exception);
// The pool cannot serve the controller: "Connection Not Available for:" and
// the site name.
KRO_DECLARE_EXCEPTION(ER3302ConnectionNotAvailable, Exception);
// The controller answered with a body larger than the connection accepts.
KRO_DECLARE_EXCEPTION(ECvR3302ResponseTooLarge, Exception);
// The controller answered with an HTTP status that is neither a success
// (2xx) nor a redirect: "HTTP status <code> for <URL>".
KRO_DECLARE_EXCEPTION(ECvR3302HttpStatusError, Exception);

// What an R3302 connection takes of the server's settings besides the
// controller's own connection record.
struct TR3302LinkSettings {
    // Sent as "Authorization: " + token; empty: no such header.
    std::string AuthorizationToken;
    // Check the controller's certificate: the chain must lead to a CA of
    // CAFile (empty: the system's trusted store) and name the host or IP
    // address connected to. Off, any certificate is accepted.
    bool ValidateCertificate = false;
    std::string CAFile;
    // The largest response body accepted, in bytes (R3302_MAX_RESPONSE_MB
    // of section SERVER); a larger one fails the request with
    // ECvR3302ResponseTooLarge.
    std::size_t MaxResponseSize = 256u * 1024 * 1024;
    // Sent in "X-Velto-Version"; "0.0.0.0" is sent as "Debug".
    std::string VeltoVersion;
    // Request logs are written while it is on; null: never. The flag must
    // outlive the connection.
    const std::atomic<bool> *LogSocket = nullptr;
    // The request logs go to
    // <ProgramFolder>/Log/HTTPCommunication/Monitor<id>/Request<n>.log.
    std::string ProgramFolder = platform::ProgramFolder();
};

// The settings as the server's parameters give them, the server's version
// text included. The LogSocket flag stays the parameters' own, so the
// parameters must outlive the connections.
TR3302LinkSettings R3302LinkSettingsFromServerParameters(const TServerParameters &parameters);

// The web client of one R3302 controller: GET and POST of JSON documents
// over HTTP, or HTTPS (TLS 1.2) for port 443, with the fixed headers,
// keep-alive on a client renewed a minute after it was made (by the
// process's clock, KroClockNow), request logs and the controller's
// communication statistics. Pooled connections come from
// TR3302ConnectionMgr; others belong to whoever made them.
//
// Transport failures (refused, reset, TLS or certificate failure, an answer
// that is not HTTP, more than five redirects, a step of the exchange that
// takes longer than the settings' TimeOut) raise ECvR3302CommunicationError;
// a response body beyond MaxResponseSize raises ECvR3302ResponseTooLarge; a
// final status other than 2xx raises ECvR3302HttpStatusError. Redirects are
// followed with the Authorization header only while they stay on the
// controller's host and port. Each request counts one read in the
// controller's statistics before it is sent, and on success stamps the last
// success, on failure adds a time-out or an error. Statistics and logs never
// fail a request.
//
// Thread-safe: every operation holds the connection's lock for the whole
// exchange, so the requests of several threads run one after another.
class TR3302Connection {
public:
    // Copies host, port and time-out (TimeOut, in milliseconds; 0 or less
    // takes 5000) from the settings record, which need not outlive the
    // call. `monitorId` is the controller's R3300ID, or 0 for a connection
    // of no stored controller: it names the request-log folder and the
    // statistics row (0 has none). Nothing is connected until the first
    // request. A token that goes without TLS is warned of once per object;
    // certificates taken unchecked, once per process. The services (the
    // statistics among them) must outlive the connection.
    TR3302Connection(const TServerServices &services, int monitorId, const TConnectionInfoSocket &settings,
                     TR3302LinkSettings link);
    ~TR3302Connection();
    TR3302Connection(const TR3302Connection &) = delete;
    TR3302Connection &operator=(const TR3302Connection &) = delete;

    // GET; the body parsed as JSON, std::nullopt when it is not JSON.
    std::optional<nlohmann::json> Get(const std::string &path);
    // GET; the raw body appended to `target`.
    void GetRaw(const std::string &path, std::string &target);
    // POST of the body's JSON text; the reply parsed as in Get.
    std::optional<nlohmann::json> Post(const std::string &path, const nlohmann::json &body);
    // POST of the body's JSON text; the raw reply appended to `target`.
    // Writes no request log.
    void Download(const std::string &path, const nlohmann::json &body, std::vector<std::uint8_t> &target);

    // "https://" + host + "/" + path for port 443, else "http://" + host +
    // ":" + port + "/" + path; a path that begins with "/" keeps its slash.
    std::string BuildURL(const std::string &path) const;

    // What the requests on the connection read their settings from.
    const TServerServices &Services() const { return FServices; }
    int MonitorId() const { return FMonitorId; }
    const std::string &Host() const { return FHost; }
    int Port() const { return FPort; }

private:
    struct TClient;
    struct TTarget;

    // Under FCS: keeps a client made at most 60 s ago whose connection is
    // still established, else makes a new one.
    void CheckConnection();
    void CreateConnection();
    void FreeConnection();
    // Under FCS: one counted exchange; the final body lands in FBuffer.
    void Exchange(bool post, const std::string &path, const std::string *body, bool writeLog);
    // Under FCS: sends the request and reads the answer, following redirects.
    void Send(bool post, const std::string &path, const std::string *body);
    // One request and its answer on `client`; answers the status and the
    // Location header, the body in FBuffer.
    unsigned Transfer(TClient &client, bool post, const TTarget &target, const std::string *body,
                      std::string &location);
    void WriteRequestLog(const std::string &url) const;
    void CountStatistics(void (*update)(TCommStatMgr &statistics, int monitorId)) const;

    // Constant after construction.
    const TServerServices &FServices;
    const int FMonitorId;
    const std::string FHost;
    const int FPort;
    const std::chrono::milliseconds FReadTimeout;
    const TR3302LinkSettings FLink;
    // "Debug" for "0.0.0.0".
    const std::string FVeltoVersion;

    std::mutex FCS;
    // Guarded by FCS.
    std::unique_ptr<TClient> FHttpsClient;
    std::chrono::system_clock::time_point FLastSocketCreate;
    std::string FBuffer;
    // The headers of the last request, as the request log shows them.
    std::vector<std::string> FRequestHeaders;
    int FRequestsCount = 0;
    bool FWarnedOfTokenInClear = false;
};

} // namespace server
