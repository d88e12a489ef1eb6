#include "testing/uR3302Simulator.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr const char *Python = "/usr/bin/python3";
constexpr int HttpPort = 80;
constexpr int HttpsPort = 443;
constexpr auto StartLimit = 10s;
constexpr auto ControlLimit = 10s;
constexpr auto QuitLimit = 3s;
constexpr auto TermLimit = 2s;
constexpr std::size_t MaxReadyLine = 4096;
constexpr std::size_t MaxControlReply = 256 << 20;
constexpr std::size_t MaxErrorText = 8192;

std::string SystemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

std::filesystem::path SimulatorFolder()
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (source == nullptr || *source == '\0')
        throw ER3302Simulator("VELTO_SOURCE_DIR is not set: cannot find the R3302 simulator");
    return std::filesystem::path(source) / "testing" / "r3302sim";
}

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

// The control channel carries byte texts as strings whose code points are
// the bytes.
std::string BytesToJsonText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string JsonTextToBytes(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            throw ER3302Simulator("The R3302 simulator sent a character beyond one byte");
        }
    }
    return bytes;
}

// The path as the simulator matches it: runs of "/" as one, no query.
std::string NormalPath(std::string_view target)
{
    target = target.substr(0, target.find('?'));
    std::string path;
    for (const char c : target)
        if (c != '/' || path.empty() || path.back() != '/')
            path += c;
    return path;
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

void CloseDescriptor(int &fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

bool WaitExit(pid_t pid, std::chrono::milliseconds limit) noexcept
{
    const auto deadline = TClock::now() + limit;
    for (;;) {
        const pid_t result = ::waitpid(pid, nullptr, WNOHANG);
        if (result == pid || (result < 0 && errno != EINTR))
            return true;
        if (TClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
}

std::vector<int> PortsToClaim(const TR3302SimulatorOptions &options)
{
    std::vector<int> ports{HttpPort, HttpsPort};
    if (options.ExtraPort != 0)
        ports.push_back(options.ExtraPort);
    return ports;
}

} // namespace

std::string TR3302SimRequest::Header(std::string_view name) const
{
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

TR3302Simulator::TR3302Simulator(TR3302SimulatorOptions options)
    : FOptions(std::move(options)), FAddress(PortsToClaim(FOptions)), FCertificate(FOptions.Certificate)
{
    if (FCertificate.Certificate.empty()) {
        FCertificateFolder = std::make_unique<TTempFolder>();
        FCertificate = MakeSelfSignedServerCertificate(FCertificateFolder->Path(), "r3302sim",
                                                       {.HostNames = {}, .IPAddresses = {FAddress.Text()}});
    }
    static std::atomic<int> counter{0};
    FErrorFile = std::filesystem::temp_directory_path() /
                 ("velto-r3302sim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".err");
    try {
        Start();
        ReadReady();
        ConnectControl();
    } catch (...) {
        Stop();
        throw;
    }
}

TR3302Simulator::~TR3302Simulator()
{
    Stop();
}

void TR3302Simulator::Start()
{
    const bool wellKnown = FAddress.PortsBindable();
    std::vector<std::string> arguments = {Python,
                                          "-B",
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
    if (!FOptions.HttpOn)
        arguments.insert(arguments.end(), {"--off", "http"});
    if (!FOptions.HttpsOn)
        arguments.insert(arguments.end(), {"--off", "https"});
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Close-on-exec everywhere, so no other child holds the ends that tell
    // this simulator its test has gone.
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        throw ER3302Simulator(SystemError("Cannot make a pipe for the R3302 simulator"));
    if (::pipe2(output, O_CLOEXEC) != 0) {
        const std::string error = SystemError("Cannot make a pipe for the R3302 simulator");
        ::close(input[0]);
        ::close(input[1]);
        throw ER3302Simulator(error);
    }
    FInput = input[1];
    FOutput = output[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, FErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int result = ::posix_spawn(&FPid, Python, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (result != 0) {
        FPid = -1;
        throw ER3302Simulator(std::string("Cannot start ") + Python + ": " + std::strerror(result));
    }
}

void TR3302Simulator::ReadReady()
{
    const auto deadline = TClock::now() + StartLimit;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        if (line.size() > MaxReadyLine)
            throw ER3302Simulator("The R3302 simulator wrote an overlong first line: " + line.substr(0, 200));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        if (left <= 0ms)
            throw ER3302Simulator("The R3302 simulator was not ready within 10 s; its errors: " + ErrorText());
        pollfd ready{FOutput, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(FOutput, buffer, sizeof buffer);
        if (n == 0) {
            WaitExit(FPid, TermLimit);  // its errors are complete once it has gone
            throw ER3302Simulator("The R3302 simulator ended before it was ready; its errors: " + ErrorText());
        }
        if (n > 0)
            line.append(buffer, static_cast<std::size_t>(n));
    }
    line.resize(line.find('\n'));

    static constexpr std::string_view Prefix = "READY ";
    try {
        if (!line.starts_with(Prefix))
            throw ER3302Simulator("no READY");
        const nlohmann::json ready = nlohmann::json::parse(line.substr(Prefix.size()));
        FHttpPort = ready.at("http").get<int>();
        FHttpsPort = ready.at("https").get<int>();
        FExtraPort = ready.at("extra").get<int>();
        FControlPort = ready.at("control").get<int>();
    } catch (const std::exception &) {
        throw ER3302Simulator("The R3302 simulator started with an unexpected line: " + line);
    }
}

void TR3302Simulator::ConnectControl()
{
    FControl = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FControl < 0)
        throw ER3302Simulator(SystemError("Cannot make the R3302 simulator's control socket"));
    const timeval limit{std::chrono::duration_cast<std::chrono::seconds>(ControlLimit).count(), 0};
    ::setsockopt(FControl, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(FControl, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(FControlPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FControl, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        throw ER3302Simulator(SystemError("Cannot reach the R3302 simulator's control port " +
                                          std::to_string(FControlPort)));
}

void TR3302Simulator::Stop() noexcept
{
    if (FControl >= 0) {
        static constexpr std::string_view Quit = "{\"cmd\": \"quit\"}\n";
        [[maybe_unused]] const ssize_t ignored = ::send(FControl, Quit.data(), Quit.size(), MSG_NOSIGNAL);
    }
    CloseDescriptor(FControl);
    CloseDescriptor(FInput);
    CloseDescriptor(FOutput);
    if (FPid > 0 && !WaitExit(FPid, QuitLimit)) {
        ::kill(FPid, SIGTERM);
        if (!WaitExit(FPid, TermLimit)) {
            ::kill(FPid, SIGKILL);
            while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    FPid = -1;
    std::error_code ignored;
    std::filesystem::remove(FErrorFile, ignored);
}

std::string TR3302Simulator::ErrorText() const
{
    std::ifstream in(FErrorFile, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.size() > MaxErrorText)
        text = "..." + text.substr(text.size() - MaxErrorText);
    return text.empty() ? "(none)" : text;
}

nlohmann::json TR3302Simulator::Call(const nlohmann::json &command)
{
    const std::lock_guard lock(FControlLock);
    const std::string name = command.at("cmd").get<std::string>();
    if (FControl < 0)
        throw ER3302Simulator("The R3302 simulator is not running");
    const std::string line = command.dump() + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::send(FControl, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ER3302Simulator(SystemError("Cannot send " + name + " to the R3302 simulator"));
        sent += static_cast<std::size_t>(n);
    }

    std::size_t end;
    while ((end = FReceived.find('\n')) == std::string::npos) {
        if (FReceived.size() > MaxControlReply)
            throw ER3302Simulator("The R3302 simulator's answer to " + name + " is too long");
        char buffer[65536];
        const ssize_t n = ::recv(FControl, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            throw ER3302Simulator("The R3302 simulator did not answer " + name + " within 10 s");
        if (n < 0)
            throw ER3302Simulator(SystemError("Cannot read the R3302 simulator's answer to " + name));
        if (n == 0)
            throw ER3302Simulator("The R3302 simulator closed its control channel at " + name + "; its errors: " +
                                  ErrorText());
        FReceived.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string answerText = FReceived.substr(0, end);
    FReceived.erase(0, end + 1);

    nlohmann::json answer;
    try {
        answer = nlohmann::json::parse(answerText);
    } catch (const nlohmann::json::exception &) {
        throw ER3302Simulator("The R3302 simulator answered " + name + " with: " + answerText.substr(0, 200));
    }
    if (!answer.value("ok", false))
        throw ER3302Simulator("The R3302 simulator refused " + name + ": " + answer.value("error", answerText));
    return answer;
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
    const bool tls = listener == TR3302Listener::Https || (listener == TR3302Listener::Extra && FOptions.ExtraTls);
    return std::string(tls ? "https://" : "http://") + Address() + ":" + std::to_string(Port(listener)) + path;
}

TTestCertificateFiles TR3302Simulator::Certificate()
{
    const std::lock_guard lock(FControlLock);
    return FCertificate;
}

// ---- listeners and connections ----

void TR3302Simulator::SetListening(TR3302Listener listener, bool on)
{
    Call({{"cmd", "listener"}, {"listener", ListenerName(listener)}, {"on", on}});
}

void TR3302Simulator::SetCertificate(const TTestCertificateFiles &certificate)
{
    Call({{"cmd", "certificate"}, {"cert", certificate.Certificate.string()}, {"key", certificate.Key.string()}});
    const std::lock_guard lock(FControlLock);
    FCertificate = certificate;
}

void TR3302Simulator::Disconnect()
{
    Call({{"cmd", "disconnect"}});
}

int TR3302Simulator::Connections(TR3302Listener listener)
{
    return Call({{"cmd", "connections"}}).at("counts").at(ListenerName(listener)).get<int>();
}

std::vector<TR3302SimConnection> TR3302Simulator::ConnectionLog()
{
    const nlohmann::json answer = Call({{"cmd", "connections"}});
    std::vector<TR3302SimConnection> connections;
    for (const nlohmann::json &entry : answer.at("connections")) {
        const auto text = [&](const char *name) {
            return entry.at(name).is_null() ? std::string() : entry.at(name).get<std::string>();
        };
        connections.push_back({entry.at("number").get<int>(), ListenerOf(entry.at("listener").get<std::string>()),
                               entry.at("peer_port").get<int>(), entry.at("time_ms").get<double>(),
                               text("tls_version"), text("tls_error"), entry.at("open").get<bool>()});
    }
    return connections;
}

void TR3302Simulator::ClearConnections()
{
    Call({{"cmd", "clear_connections"}});
}

// ---- requests ----

std::vector<TR3302SimRequest> TR3302Simulator::Requests()
{
    const nlohmann::json answer = Call({{"cmd", "requests"}});
    std::vector<TR3302SimRequest> requests;
    for (const nlohmann::json &entry : answer.at("requests")) {
        TR3302SimRequest request{entry.at("time_ms").get<double>(),
                                 ListenerOf(entry.at("listener").get<std::string>()),
                                 entry.at("connection").get<int>(),
                                 entry.at("method").get<std::string>(),
                                 entry.at("target").get<std::string>(),
                                 entry.at("version").get<std::string>(),
                                 {},
                                 JsonTextToBytes(entry.at("body").get<std::string>())};
        for (const nlohmann::json &header : entry.at("headers"))
            request.Headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
        requests.push_back(std::move(request));
    }
    return requests;
}

std::vector<TR3302SimRequest> TR3302Simulator::Requests(const std::string &method, const std::string &path)
{
    std::vector<TR3302SimRequest> matching;
    const std::string wanted = NormalPath(path);
    for (TR3302SimRequest &request : Requests())
        if (request.Method == Upper(method) && NormalPath(request.Target) == wanted)
            matching.push_back(std::move(request));
    return matching;
}

void TR3302Simulator::ClearRequests()
{
    Call({{"cmd", "clear_requests"}});
}

// ---- replies and faults ----

void TR3302Simulator::SetReply(const std::string &method, const std::string &path, const nlohmann::json &body,
                               int status)
{
    SetRawReply(method, path, body.dump(), status);
}

void TR3302Simulator::SetRawReply(const std::string &method, const std::string &path, const std::string &body,
                                  int status, const std::string &contentType)
{
    Call({{"cmd", "reply"},
          {"method", method},
          {"path", path},
          {"status", status},
          {"content_type", contentType},
          {"body", BytesToJsonText(body)}});
}

void TR3302Simulator::ResetReplies()
{
    Call({{"cmd", "reset_replies"}});
}

void TR3302Simulator::Fault(const TR3302SimFault &fault)
{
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
    if (fault.Body)
        command["body"] = BytesToJsonText(*fault.Body);
    if (fault.Close)
        command["close"] = true;
    Call(command);
}

void TR3302Simulator::ClearFaults()
{
    Call({{"cmd", "clear_faults"}});
}

// ---- measurement logs ----

void TR3302Simulator::SetTriggeredLog(int fileTimestamp, int stringIndex, const std::string &subType,
                                      const std::string &csv)
{
    Call({{"cmd", "log"},
          {"kind", "triggered"},
          {"file_timestamp", fileTimestamp},
          {"string_index", stringIndex},
          {"sub_type", subType},
          {"csv", BytesToJsonText(csv)}});
}

void TR3302Simulator::SetContinuousLog(int stringIndex, int utcTimestamp, const std::string &csv)
{
    Call({{"cmd", "log"},
          {"kind", "continuous"},
          {"string_index", stringIndex},
          {"utc_timestamp", utcTimestamp},
          {"csv", BytesToJsonText(csv)}});
}

void TR3302Simulator::NextDownload(TR3302LogKind kind, const TR3302SimDownload &download)
{
    nlohmann::json command{{"cmd", "download"}, {"kind", LogKindName(kind)}, {"count", download.Count}};
    switch (download.Kind) {
    case TR3302SimDownload::Csv:
        command["csv"] = BytesToJsonText(download.Bytes);
        command["entry"] = download.EntryName;
        break;
    case TR3302SimDownload::Raw:
        command["raw"] = BytesToJsonText(download.Bytes);
        break;
    case TR3302SimDownload::Empty:
        command["empty"] = true;
        break;
    }
    Call(command);
}

void TR3302Simulator::ClearDownloads()
{
    Call({{"cmd", "clear_downloads"}});
}

std::string TR3302Simulator::FixtureText(const std::string &name)
{
    const std::filesystem::path file = SimulatorFolder() / "fixtures" / name;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ER3302Simulator("No R3302 fixture " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
