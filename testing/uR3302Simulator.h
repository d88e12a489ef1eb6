#pragma once

#include "KroShare/uKroExceptions.h"
#include "testing/uLoopbackAddress.h"
#include "testing/uSimulatorProcess.h"
#include "testing/uTestCertificate.h"
#include "testing/uTestSupport.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace kroshare;

KRO_DECLARE_EXCEPTION(ER3302Simulator, Exception);

// The paths of the R3302 API as the simulator matches them: runs of "/" count
// as one ("//api-velto-v1.0/x" is "/api-velto-v1.0/x") and a query is ignored.
namespace R3302SimPath {
inline constexpr const char *Configuration = "/api-velto-v1.0/configuration";
inline constexpr const char *SystemInfo = "/api-velto-v1.0/configuration/system-info";
inline constexpr const char *SiteNames = "/api-v1.0/system-settings/names";
inline constexpr const char *Backup = "/api-v1.0/backup";  // a small zip unless set
inline constexpr const char *LimitsVersion = "/api-velto-v1.0/limits/version";
inline constexpr const char *Limits = "/api-velto-v1.0/limits";
inline constexpr const char *Realtime = "/api-velto-v1.0/realtime";  // + "/" + string sh_id: its monoblocks
inline constexpr const char *DigitalInputStates = "/api-velto-v1.0/digital-input/state";
inline constexpr const char *DigitalInputConfiguration = "/api-velto-v1.0/digital-input/configuration";
inline constexpr const char *Alarms = "/api-velto-v1.0/alarms";
inline constexpr const char *OhmicForce = "/api-velto-v1.0/ohmic/force";  // POST
inline constexpr const char *TriggeredList = "/api-velto-v1.0/measurement-logs/triggered/list";
inline constexpr const char *TriggeredDownload = "/api-velto-v1.0/measurement-logs/triggered/download";  // POST
inline constexpr const char *ContinuousList = "/api-velto-v1.0/measurement-logs/continuous/list";
inline constexpr const char *ContinuousDownload = "/api-velto-v1.0/measurement-logs/continuous/download";  // POST
} // namespace R3302SimPath

enum class TR3302Listener { Http, Https, Extra };
enum class TR3302TlsVersions { Any, Only12, Only13 };
enum class TR3302LogKind { Triggered, Continuous };

struct TR3302SimulatorOptions {
    // The HTTPS certificate; none: a self-signed one that the fixture makes
    // for the simulator's address.
    TTestCertificateFiles Certificate;
    TR3302TlsVersions TlsVersions = TR3302TlsVersions::Any;
    bool HttpOn = true;
    bool HttpsOn = true;
    // Where this process may not bind ports 80 and 443, the listeners take
    // these instead (0: a free port); see OnWellKnownPorts.
    int FallbackHttpPort = 0;
    int FallbackHttpsPort = 0;
    // A third listener on this port (0: none), plain HTTP unless ExtraTls.
    int ExtraPort = 0;
    bool ExtraTls = false;
    // A UDP port on the simulator's address answering service queries (see
    // SetMdnsReply); 0: a free port, -1: none.
    int MdnsPort = -1;
};

// One service-query datagram the simulator received, in order of arrival.
struct TR3302MdnsQuery {
    double TimeMs = 0;  // since the simulator started
    std::string Host;   // the sender's address and port
    int Port = 0;
    std::vector<std::uint8_t> Data;
};

// How the simulator answers each service query: a DNS reply whose PTR record
// names Instance ("R3302-000001._http._tcp.local" by default), or Raw bytes
// when set, or nothing when Silent; Copies replies, after DelayMs.
struct TR3302MdnsReply {
    std::string Instance = "R3302-000001";
    std::optional<std::string> Raw;
    bool Silent = false;
    int Copies = 1;
    int DelayMs = 0;
};

// What the simulator does with the next Count requests whose method and path
// (empty: any) match. The parts combine: the delay comes first; then Drop
// closes the connection without a reply, or a Status, Location or Body
// replaces the endpoint's answer (a Location alone answers 302); Close ends
// the connection after the reply. Faults are queued: the first that matches
// a request applies.
struct TR3302SimFault {
    std::string Method;
    std::string Path;
    int Count = 1;  // -1: until ClearFaults
    int DelayMs = 0;
    bool Drop = false;
    int Status = 0;
    std::string Location;
    std::optional<std::string> Body;  // bytes
    std::string ContentType = "application/json";
    bool Close = false;
};

// One TCP connection the simulator accepted.
struct TR3302SimConnection {
    int Number = 0;  // from 1, in order of acceptance over all listeners
    TR3302Listener Listener = TR3302Listener::Http;
    int PeerPort = 0;
    double TimeMs = 0;        // since the simulator started
    std::string TlsVersion;   // as agreed ("TLSv1.2"); empty for plain HTTP or a failed handshake
    std::string TlsError;     // why the handshake failed; empty when it did not
    bool Open = false;
};

// One request the simulator received, in order of arrival.
struct TR3302SimRequest {
    double TimeMs = 0;
    TR3302Listener Listener = TR3302Listener::Http;
    int Connection = 0;  // TR3302SimConnection::Number
    std::string Method;
    std::string Target;   // as sent, e.g. "//api-velto-v1.0/measurement-logs/continuous/list"
    std::string Version;  // "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> Headers;  // in the order received
    std::string Body;

    // The value of the first header of that name (case-insensitive); empty when none.
    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
};

// One alarm websocket the simulator upgraded, in order of upgrade.
struct TR3302SimAlarmSocket {
    int Number = 0;  // from 1
    TR3302Listener Listener = TR3302Listener::Http;
    int Connection = 0;  // TR3302SimConnection::Number
    double TimeMs = 0;   // since the simulator started
    bool Open = false;
    int Pings = 0;   // received
    int Pushed = 0;  // messages pushed to it
};

// What the next downloads of a log kind answer, whatever they ask for.
struct TR3302SimDownload {
    enum TKind { Csv, Raw, Empty };
    TKind Kind = Csv;
    std::string Bytes;               // the CSV text (zipped as EntryName), or the raw body
    std::string EntryName = "log.csv";
    int Count = 1;                   // -1: until ClearDownloads
};

// The R3302 simulator (testing/r3302sim/r3302_simulator.py: the controller's
// HTTP/JSON API on http.server) in a process of its own for one test, on a
// loopback address of its own (TLoopbackAddress): HTTP on port 80, HTTPS on
// 443, each switchable, and an optional third listener. Every endpoint of the
// API answers its fixture (testing/r3302sim/fixtures: a small installation of
// two strings) until a test sets its own reply; the measurement-log downloads
// answer a zip of the CSV fixture the body names. The constructor returns once
// the simulator listens (at most 10 s); the destructor stops it. Control calls
// raise ER3302Simulator.
//
// With MdnsPort it also answers service queries over UDP on its address, as
// a controller on the network does. An upgrade to "/ws-alarms" on the HTTP or
// HTTPS listener opens the controller's alarm websocket, to which the test
// pushes alarm messages. Further peers of an R3302 belong to this simulator
// too: a service beside the listeners in r3302_simulator.py, its commands in
// COMMANDS there, its methods here.
//
// Thread-safe: any thread may make control calls, one at a time through the
// control channel; construction and destruction belong to the test's thread.
class TR3302Simulator {
public:
    explicit TR3302Simulator(TR3302SimulatorOptions options = {});
    TR3302Simulator(const TR3302Simulator &) = delete;
    TR3302Simulator &operator=(const TR3302Simulator &) = delete;

    // "127.0.0.N"
    const std::string &Address() const { return FAddress.Text(); }
    // The listener's port (0 for an extra listener not asked for).
    int Port(TR3302Listener listener) const;
    // Whether HTTP is on 80 and HTTPS on 443, where the client's URL rule
    // expects them; false when this process may not bind them.
    bool OnWellKnownPorts() const;
    // "http://127.0.0.N:port" + path, or "https://..." for a TLS listener.
    std::string Url(TR3302Listener listener, const std::string &path) const;
    // The UDP port answering service queries; 0 when there is none.
    int MdnsPort() const { return FMdnsPort; }
    // The certificate TLS connections get now.
    TTestCertificateFiles Certificate();

    // Listeners and connections.

    // Off: connects are refused; on again: the same port.
    void SetListening(TR3302Listener listener, bool on);
    // The certificate and key of TLS connections accepted from now on.
    void SetCertificate(const TTestCertificateFiles &certificate);
    // Closes every open client connection.
    void Disconnect();
    // Connections accepted by the listener since the start or the last ClearConnections.
    int Connections(TR3302Listener listener);
    std::vector<TR3302SimConnection> ConnectionLog();
    void ClearConnections();

    // Requests.

    std::vector<TR3302SimRequest> Requests();
    // The requests whose method and path (matched as the endpoints are) are these.
    std::vector<TR3302SimRequest> Requests(const std::string &method, const std::string &path);
    void ClearRequests();

    // Replies: from now on the method and path answer this instead of the fixture.
    void SetReply(const std::string &method, const std::string &path, const nlohmann::json &body, int status = 200);
    void SetRawReply(const std::string &method, const std::string &path, const std::string &body, int status = 200,
                     const std::string &contentType = "application/json");
    // "system_info" of the configuration answer from now on: these values
    // over the fixture's; a platform id of none leaves "platform_id" out.
    void SetSystemInfo(const std::string &name, const std::string &softwareVersion,
                       std::optional<int> platformId = std::nullopt);
    // What the controller's backup answers from now on (a small zip at start).
    void SetBackup(const std::string &body, int status = 200);
    // Every endpoint back to its fixture.
    void ResetReplies();

    void Fault(const TR3302SimFault &fault);
    void ClearFaults();

    // Measurement logs. The downloads answer a zip of the CSV text of the log
    // their body names: set here, else the fixture
    // triggered-<file_timestamp>-<string_index>-<sub_type>.csv or, for each
    // time stamp, continuous-<string_index>-<utc_timestamp>.csv (several are
    // joined into one text: the first's preamble and header, then the rows of
    // each). A log that exists nowhere answers 404.
    void SetTriggeredLog(int fileTimestamp, int stringIndex, const std::string &subType, const std::string &csv);
    void SetContinuousLog(int stringIndex, int utcTimestamp, const std::string &csv);
    // Queued: the next downloads of the kind answer this instead.
    void NextDownload(TR3302LogKind kind, const TR3302SimDownload &download);
    void ClearDownloads();

    // The alarm websocket ("/ws-alarms" on the HTTP and HTTPS listeners).

    // Sends the text to every open alarm websocket; answers to how many.
    int PushAlarms(const std::string &text);
    // Whether pings are answered with pongs (on at start).
    void SetPongs(bool on);
    // Drops the connection of every alarm websocket.
    void CloseAlarmSockets();
    std::vector<TR3302SimAlarmSocket> AlarmSockets();

    // Service queries (MdnsPort).

    void SetMdnsReply(const TR3302MdnsReply &reply);
    std::vector<TR3302MdnsQuery> MdnsQueries();
    void ClearMdnsQueries();

    // The bytes of a file of testing/r3302sim/fixtures.
    static std::string FixtureText(const std::string &name);

private:
    TTestCertificateFiles FirstCertificate();
    std::vector<std::string> Arguments() const;

    // Constant after construction. The fields up to FProcess come first:
    // the simulator's arguments name them.
    TR3302SimulatorOptions FOptions;
    TLoopbackAddress FAddress;
    std::unique_ptr<TTempFolder> FCertificateFolder;  // the self-signed certificate made when none was given

    // Held over each use of FCertificate.
    std::mutex FCertificateLock;
    // Guarded by FCertificateLock.
    TTestCertificateFiles FCertificate;

    // Constant after construction; the ports come from the simulator's READY line.
    TSimulatorProcess FProcess;  // thread-safe on its own
    int FHttpPort = 0;
    int FHttpsPort = 0;
    int FExtraPort = 0;
    int FMdnsPort = 0;
};
