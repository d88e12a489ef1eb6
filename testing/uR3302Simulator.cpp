/*
 * Turns a test's calls into JSON commands for a simulator that runs as a separate process. The
 * constructor settles address, certificate and command line in that order, starts the process,
 * then reads back the ports it took. After that a control method builds one command, passes it to
 * FProcess.Call and, where there is an answer, unpacks it into the plain structs. Replies, faults,
 * logs and recorded traffic live in the simulator, so each query fetches them afresh; the
 * certificate is the only state here that changes after construction, hence its lock. Bodies and
 * log texts cross the JSON channel through BytesToJsonText and JsonTextToBytes.
 */
#include "testing/uR3302Simulator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace {

constexpr int HttpPort = 80;
constexpr int HttpsPort = 443;
// 256 MiB, that is 268,435,456 bytes. The shift is done in int before the conversion to size_t, so
// 2048 << 20 would already overflow.
constexpr std::size_t MaxControlReply = 256 << 20;

// Handed to FProcess as its Throw callback, so that errors it reports through it reach the test as
// ER3302Simulator.
void Raise(const std::string &message)
{
    throw ER3302Simulator(message);
}

std::filesystem::path SimulatorFolder()
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    // An empty variable counts as unset; otherwise the result would be a path relative to the
    // current directory.
    if (source == nullptr || *source == '\0')
        throw ER3302Simulator("VELTO_SOURCE_DIR is not set: cannot find the R3302 simulator");
    return std::filesystem::path(source) / "testing" / "r3302sim";
}

// These words are the protocol's listener names: command arguments, keys of the "counts" object in
// Connections, and the input of ListenerOf, so a new listener needs an entry in both functions.
// The return after the switch only serves a value outside the enumeration.
const char *ListenerName(TR3302Listener listener)
{
    switch (listener) {
    case TR3302Listener::Http:
        return "http";
    case TR3302Listener::Https:
        return "https";
    case TR3302Listener::Extra:
        return "extra";
    }
    return "http";
}

TR3302Listener ListenerOf(const std::string &name)
{
    if (name == "https")
        return TR3302Listener::Https;
    if (name == "extra")
        return TR3302Listener::Extra;
    // "http" and any unknown name both end here; no error is raised.
    return TR3302Listener::Http;
}

const char *TlsVersionsName(TR3302TlsVersions versions)
{
    switch (versions) {
    case TR3302TlsVersions::Any:
        return "any";
    case TR3302TlsVersions::Only12:
        return "1.2";
    case TR3302TlsVersions::Only13:
        return "1.3";
    }
    return "any";
}

const char *LogKindName(TR3302LogKind kind)
{
    return kind == TR3302LogKind::Continuous ? "continuous" : "triggered";
}

// The path as the simulator matches it: runs of "/" as one, no query.
std::string NormalPath(std::string_view target)
{
    // Without a "?" find gives npos and substr keeps the whole target. For example "//a//b?x=1"
    // becomes "/a/b". A trailing "/" stays, so "/a/" and "/a" remain different paths.
    target = target.substr(0, target.find('?'));
    std::string path;
    for (const char c : target)
        if (c != '/' || path.empty() || path.back() != '/')
            path += c;
    return path;
}

std::string Upper(std::string text)
{
    // The lambda takes unsigned char because toupper is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::vector<int> PortsToClaim(const TR3302SimulatorOptions &options)
{
    // 80 and 443 are listed even when HttpOn or HttpsOn is false, since SetListening can switch
    // those listeners on later. The fallback ports and the UDP port are not part of the claim.
    std::vector<int> ports{HttpPort, HttpsPort};
    if (options.ExtraPort != 0)
        ports.push_back(options.ExtraPort);
    return ports;
}

} // namespace

std::string TR3302SimRequest::Header(std::string_view name) const
{
    // The lengths are compared first because a string_view need not end in a zero and strncasecmp
    // alone would accept a prefix: "Content" must not match "Content-Type". A header present with
    // an empty value gives the same result as a missing one; HasHeader tells them apart.
    for (const auto &[key, value] : Headers)
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0)
            return value;
    return {};
}

bool TR3302SimRequest::HasHeader(std::string_view name) const
{
    return std::any_of(Headers.begin(), Headers.end(), [&](const auto &header) {
        return header.first.size() == name.size() &&
               ::strncasecmp(header.first.data(), name.data(), name.size()) == 0;
    });
}

// Members are initialised in the order the class declares them, and this constructor depends on
// it: FirstCertificate reads FOptions and FAddress and fills FCertificateFolder, Arguments reads
// all of these plus FCertificate, and the ports need a started FProcess. Destruction runs in
// reverse, so the process ends before the temporary folder with its certificate goes.
TR3302Simulator::TR3302Simulator(TR3302SimulatorOptions options)
    : FOptions(std::move(options)),
      FAddress(PortsToClaim(FOptions)),
      FCertificate(FirstCertificate()),
      FProcess({.Name = "R3302 simulator",
                .FileTag = "r3302sim",
                .Arguments = Arguments(),
                .MaxReply = MaxControlReply,
                .Throw = Raise}),
      FHttpPort(FProcess.ReadyNumber("http")),
      FHttpsPort(FProcess.ReadyNumber("https")),
      FExtraPort(FProcess.ReadyNumber("extra")),
      FMdnsPort(FProcess.ReadyNumber("mdns"))
{
}

TTestCertificateFiles TR3302Simulator::FirstCertificate()
{
    // Only the certificate path decides; a key given without a certificate is ignored.
    if (!FOptions.Certificate.Certificate.empty())
        return FOptions.Certificate;
    FCertificateFolder = std::make_unique<TTempFolder>();
    // The certificate names the loopback address and no host name, which fits the URLs that Url
    // builds.
    return MakeSelfSignedServerCertificate(FCertificateFolder->Path(), "r3302sim",
                                           {.HostNames = {}, .IPAddresses = {FAddress.Text()}});
}

std::vector<std::string> TR3302Simulator::Arguments() const
{
    // One answer decides for both ports: either 80 and 443, or both fallbacks. A fallback of 0 is
    // passed on as "0", and the port really taken is known only from ReadyNumber.
    const bool wellKnown = FAddress.PortsBindable();
    // "-B" stops Python from writing bytecode files into the source tree.
    std::vector<std::string> arguments = {"-B",
                                          (SimulatorFolder() / "r3302_simulator.py").string(),
                                          "--address",
                                          FAddress.Text(),
                                          "--http-port",
                                          std::to_string(wellKnown ? HttpPort : FOptions.FallbackHttpPort),
                                          "--https-port",
                                          std::to_string(wellKnown ? HttpsPort : FOptions.FallbackHttpsPort),
                                          "--cert",
                                          FCertificate.Certificate.string(),
                                          "--key",
                                          FCertificate.Key.string(),
                                          "--tls",
                                          TlsVersionsName(FOptions.TlsVersions)};
    if (FOptions.ExtraPort != 0)
        arguments.insert(arguments.end(), {"--extra-port", std::to_string(FOptions.ExtraPort)});
    if (FOptions.ExtraTls)
        arguments.emplace_back("--extra-tls");
    // Unlike ExtraPort, 0 is a real request here (a free port), so only negative values leave the
    // argument out.
    if (FOptions.MdnsPort >= 0)
        arguments.insert(arguments.end(), {"--mdns-port", std::to_string(FOptions.MdnsPort)});
    // A listener that starts off still has its port argument above.
    if (!FOptions.HttpOn)
        arguments.insert(arguments.end(), {"--off", "http"});
    if (!FOptions.HttpsOn)
        arguments.insert(arguments.end(), {"--off", "https"});
    return arguments;
}

int TR3302Simulator::Port(TR3302Listener listener) const
{
    switch (listener) {
    case TR3302Listener::Http:
        return FHttpPort;
    case TR3302Listener::Https:
        return FHttpsPort;
    case TR3302Listener::Extra:
        return FExtraPort;
    }
    return 0;
}

bool TR3302Simulator::OnWellKnownPorts() const
{
    return FHttpPort == HttpPort && FHttpsPort == HttpsPort;
}

std::string TR3302Simulator::Url(TR3302Listener listener, const std::string &path) const
{
    // The extra listener's scheme depends on ExtraTls, the others' is fixed.
    const bool tls = listener == TR3302Listener::Https || (listener == TR3302Listener::Extra && FOptions.ExtraTls);
    return std::string(tls ? "https://" : "http://") + Address() + ":" + std::to_string(Port(listener)) + path;
}

TTestCertificateFiles TR3302Simulator::Certificate()
{
    // The copy is made under the lock, so a later SetCertificate does not change what the caller
    // holds.
    const std::lock_guard lock(FCertificateLock);
    return FCertificate;
}

// ---- listeners and connections ----

void TR3302Simulator::SetListening(TR3302Listener listener, bool on)
{
    FProcess.Call({{"cmd", "listener"}, {"listener", ListenerName(listener)}, {"on", on}});
}

void TR3302Simulator::SetCertificate(const TTestCertificateFiles &certificate)
{
    // The simulator is told first: if the call raises, FCertificate keeps its previous value. The
    // lock is taken only afterwards, so readers never wait for the control channel.
    FProcess.Call(
        {{"cmd", "certificate"}, {"cert", certificate.Certificate.string()}, {"key", certificate.Key.string()}});
    const std::lock_guard lock(FCertificateLock);
    FCertificate = certificate;
}

void TR3302Simulator::Disconnect()
{
    FProcess.Call({{"cmd", "disconnect"}});
}

int TR3302Simulator::Connections(TR3302Listener listener)
{
    // A missing key makes at() throw nlohmann's own exception, not ER3302Simulator; this holds for
    // the other answers too.
    return FProcess.Call({{"cmd", "connections"}}).at("counts").at(ListenerName(listener)).get<int>();
}

std::vector<TR3302SimConnection> TR3302Simulator::ConnectionLog()
{
    const nlohmann::json answer = FProcess.Call({{"cmd", "connections"}});
    std::vector<TR3302SimConnection> connections;
    for (const nlohmann::json &entry : answer.at("connections")) {
        // The two TLS texts can be null, on which get<std::string> would throw; null becomes the
        // empty string the struct documents.
        const auto text = [&](const char *name) {
            return entry.at(name).is_null() ? std::string() : entry.at(name).get<std::string>();
        };
        // Filled by position, so the order must follow the fields of TR3302SimConnection; two
        // swapped integers would still compile.
        connections.push_back({entry.at("number").get<int>(), ListenerOf(entry.at("listener").get<std::string>()),
                               entry.at("peer_port").get<int>(), entry.at("time_ms").get<double>(),
                               text("tls_version"), text("tls_error"), entry.at("open").get<bool>()});
    }
    return connections;
}

void TR3302Simulator::ClearConnections()
{
    FProcess.Call({{"cmd", "clear_connections"}});
}

// ---- alarm websocket ----

int TR3302Simulator::PushAlarms(const std::string &text)
{
    return FProcess.Call({{"cmd", "ws_push"}, {"text", text}}).at("sockets").get<int>();
}

void TR3302Simulator::SetPongs(bool on)
{
    FProcess.Call({{"cmd", "ws_pongs"}, {"on", on}});
}

void TR3302Simulator::CloseAlarmSockets()
{
    FProcess.Call({{"cmd", "ws_close"}});
}

std::vector<TR3302SimAlarmSocket> TR3302Simulator::AlarmSockets()
{
    const nlohmann::json answer = FProcess.Call({{"cmd", "ws_sessions"}});
    std::vector<TR3302SimAlarmSocket> sockets;
    for (const nlohmann::json &entry : answer.at("sessions"))
        sockets.push_back({entry.at("number").get<int>(), ListenerOf(entry.at("listener").get<std::string>()),
                           entry.at("connection").get<int>(), entry.at("time_ms").get<double>(),
                           entry.at("open").get<bool>(), entry.at("pings").get<int>(),
                           entry.at("pushed").get<int>()});
    return sockets;
}

// ---- requests ----

std::vector<TR3302SimRequest> TR3302Simulator::Requests()
{
    const nlohmann::json answer = FProcess.Call({{"cmd", "requests"}});
    std::vector<TR3302SimRequest> requests;
    for (const nlohmann::json &entry : answer.at("requests")) {
        // Headers start empty and are filled below. The body is decoded back to bytes because a
        // JSON string holds Unicode text, not arbitrary bytes.
        TR3302SimRequest request{entry.at("time_ms").get<double>(),
                                 ListenerOf(entry.at("listener").get<std::string>()),
                                 entry.at("connection").get<int>(),
                                 entry.at("method").get<std::string>(),
                                 entry.at("target").get<std::string>(),
                                 entry.at("version").get<std::string>(),
                                 {},
                                 FProcess.JsonTextToBytes(entry.at("body").get<std::string>())};
        // Each header is a [name, value] pair; the vector keeps both order and repeated names.
        for (const nlohmann::json &header : entry.at("headers"))
            request.Headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
        requests.push_back(std::move(request));
    }
    return requests;
}

std::vector<TR3302SimRequest> TR3302Simulator::Requests(const std::string &method, const std::string &path)
{
    std::vector<TR3302SimRequest> matching;
    // Both sides are normalised, so "/api-velto-v1.0/alarms" finds the target
    // "//api-velto-v1.0/alarms?x=1". A query in the wanted path is dropped as well and cannot
    // narrow the search.
    const std::string wanted = NormalPath(path);
    // The loop keeps the temporary vector alive until it ends, so its elements can be moved out.
    // Only the wanted method is upper-cased; the received one is compared as sent.
    for (TR3302SimRequest &request : Requests())
        if (request.Method == Upper(method) && NormalPath(request.Target) == wanted)
            matching.push_back(std::move(request));
    return matching;
}

void TR3302Simulator::ClearRequests()
{
    FProcess.Call({{"cmd", "clear_requests"}});
}

// ---- replies and faults ----

void TR3302Simulator::SetReply(const std::string &method, const std::string &path, const nlohmann::json &body,
                               int status)
{
    // Content type is left to SetRawReply's default, JSON.
    SetRawReply(method, path, body.dump(), status);
}

void TR3302Simulator::SetRawReply(const std::string &method, const std::string &path, const std::string &body,
                                  int status, const std::string &contentType)
{
    FProcess.Call({{"cmd", "reply"},
                   {"method", method},
                   {"path", path},
                   {"status", status},
                   {"content_type", contentType},
                   {"body", TSimulatorProcess::BytesToJsonText(body)}});
}

void TR3302Simulator::SetSystemInfo(const std::string &name, const std::string &softwareVersion,
                                    std::optional<int> platformId)
{
    nlohmann::json values = {{"name", name}, {"software_version", softwareVersion}};
    // None is sent as an explicit null. Both arms are wrapped in json because int and nullptr have
    // no common type.
    values["platform_id"] = platformId ? nlohmann::json(*platformId) : nlohmann::json(nullptr);
    FProcess.Call({{"cmd", "system_info"}, {"values", values}});
}

void TR3302Simulator::SetBackup(const std::string &body, int status)
{
    // An ordinary reply for GET on the backup path, so a later SetRawReply for the same pair
    // addresses the same endpoint.
    SetRawReply("GET", R3302SimPath::Backup, body, status, "application/zip");
}

void TR3302Simulator::ResetReplies()
{
    FProcess.Call({{"cmd", "reset_replies"}});
}

void TR3302Simulator::Fault(const TR3302SimFault &fault)
{
    // Count and content type are always sent, the other parts only when they differ from their
    // defaults. A fault with just DelayMs = 500 thus sends count 1, the content type and delay_ms
    // 500, and no status or body.
    nlohmann::json command{{"cmd", "fault"}, {"count", fault.Count}, {"content_type", fault.ContentType}};
    if (!fault.Method.empty())
        command["method"] = fault.Method;
    if (!fault.Path.empty())
        command["path"] = fault.Path;
    if (fault.DelayMs != 0)
        command["delay_ms"] = fault.DelayMs;
    if (fault.Drop)
        command["drop"] = true;
    if (fault.Status != 0)
        command["status"] = fault.Status;
    if (!fault.Location.empty())
        command["location"] = fault.Location;
    // Tests whether a body was set, not whether it has content: an empty string is still sent as
    // the body.
    if (fault.Body)
        command["body"] = TSimulatorProcess::BytesToJsonText(*fault.Body);
    if (fault.Close)
        command["close"] = true;
    FProcess.Call(command);
}

void TR3302Simulator::ClearFaults()
{
    FProcess.Call({{"cmd", "clear_faults"}});
}

// ---- measurement logs ----

void TR3302Simulator::SetTriggeredLog(int fileTimestamp, int stringIndex, const std::string &subType,
                                      const std::string &csv)
{
    FProcess.Call({{"cmd", "log"},
                   {"kind", "triggered"},
                   {"file_timestamp", fileTimestamp},
                   {"string_index", stringIndex},
                   {"sub_type", subType},
                   {"csv", TSimulatorProcess::BytesToJsonText(csv)}});
}

// The index comes before the time stamp here, but after it in SetTriggeredLog. Both are int, so
// swapped arguments compile and name another log.
void TR3302Simulator::SetContinuousLog(int stringIndex, int utcTimestamp, const std::string &csv)
{
    FProcess.Call({{"cmd", "log"},
                   {"kind", "continuous"},
                   {"string_index", stringIndex},
                   {"utc_timestamp", utcTimestamp},
                   {"csv", TSimulatorProcess::BytesToJsonText(csv)}});
}

void TR3302Simulator::NextDownload(TR3302LogKind kind, const TR3302SimDownload &download)
{
    nlohmann::json command{{"cmd", "download"}, {"kind", LogKindName(kind)}, {"count", download.Count}};
    // Exactly one of "csv", "raw" and "empty" goes into the command. EntryName counts only for
    // Csv, and Empty ignores Bytes.
    switch (download.Kind) {
    case TR3302SimDownload::Csv:
        command["csv"] = TSimulatorProcess::BytesToJsonText(download.Bytes);
        command["entry"] = download.EntryName;
        break;
    case TR3302SimDownload::Raw:
        command["raw"] = TSimulatorProcess::BytesToJsonText(download.Bytes);
        break;
    case TR3302SimDownload::Empty:
        command["empty"] = true;
        break;
    }
    FProcess.Call(command);
}

void TR3302Simulator::ClearDownloads()
{
    FProcess.Call({{"cmd", "clear_downloads"}});
}

// ---- service queries ----

void TR3302Simulator::SetMdnsReply(const TR3302MdnsReply &reply)
{
    nlohmann::json command{
        {"cmd", "mdns_reply"}, {"instance", reply.Instance}, {"copies", reply.Copies}, {"delay_ms", reply.DelayMs}};
    // Silent wins over Raw when both are set. Instance is sent in every case.
    if (reply.Silent)
        command["none"] = true;
    else if (reply.Raw)
        command["raw"] = TSimulatorProcess::BytesToJsonText(*reply.Raw);
    FProcess.Call(command);
}

std::vector<TR3302MdnsQuery> TR3302Simulator::MdnsQueries()
{
    const nlohmann::json answer = FProcess.Call({{"cmd", "mdns_queries"}});
    std::vector<TR3302MdnsQuery> queries;
    for (const nlohmann::json &entry : answer.at("queries")) {
        const std::string hex = entry.at("data").get<std::string>();
        std::vector<std::uint8_t> data;
        // Two hex digits make one byte: "0a1f" gives 10 and 31. The bound i + 1 < size skips a
        // single digit left at the end and copes with an empty string. A pair that does not begin
        // with a number makes stoi throw std::invalid_argument.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            data.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        queries.push_back({entry.at("time_ms").get<double>(), entry.at("host").get<std::string>(),
                           entry.at("port").get<int>(), std::move(data)});
    }
    return queries;
}

void TR3302Simulator::ClearMdnsQueries()
{
    FProcess.Call({{"cmd", "clear_mdns_queries"}});
}

std::string TR3302Simulator::FixtureText(const std::string &name)
{
    const std::filesystem::path file = SimulatorFolder() / "fixtures" / name;
    // Binary mode keeps line ends and zip bytes exactly as they are in the file.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ER3302Simulator("No R3302 fixture " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
