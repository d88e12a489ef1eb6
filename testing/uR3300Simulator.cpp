#include "testing/uR3300Simulator.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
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
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr const char *Python = "/usr/bin/python3";
constexpr auto StartLimit = 10s;
constexpr auto ControlLimit = 10s;
constexpr auto QuitLimit = 3s;
constexpr auto TermLimit = 2s;
constexpr std::size_t MaxReadyLine = 4096;
constexpr std::size_t MaxControlReply = 64 << 20;
constexpr std::size_t MaxErrorText = 8192;

std::string SystemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

std::string ScriptPath()
{
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (source == nullptr || *source == '\0')
        throw ER3300Simulator("VELTO_SOURCE_DIR is not set: cannot find the R3300 simulator");
    return std::string(source) + "/testing/r3300sim/r3300_simulator.py";
}

const char *TransportName(TR3300SimulatorTransport transport)
{
    switch (transport) {
    case TR3300SimulatorTransport::Tcp:
        return "tcp";
    case TR3300SimulatorTransport::Tls:
        return "tls";
    case TR3300SimulatorTransport::Serial:
        return "serial";
    }
    return "tcp";
}

// The control channel carries byte texts as strings whose code points are
// the bytes.
std::string BytesToJsonText(std::string_view bytes)
{
    std::string text;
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
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F));
        } else {
            throw ER3300Simulator("The R3300 simulator sent a character beyond one byte");
        }
    }
    return bytes;
}

std::string ToHex(const std::vector<std::uint8_t> &bytes)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const std::uint8_t byte : bytes) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0F];
    }
    return hex;
}

std::vector<std::uint8_t> FromHex(const std::string &hex)
{
    if (hex.size() % 2 != 0)
        throw ER3300Simulator("The R3300 simulator sent odd hex data: " + hex);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

nlohmann::json ScriptJson(const TR3300Script &script)
{
    nlohmann::json json = {{"cmd", "script"}, {"count", script.Count}};
    if (script.Function)
        json["function"] = *script.Function;
    if (script.Slave)
        json["slave"] = *script.Slave;
    if (script.DelayMs != 0)
        json["delay_ms"] = script.DelayMs;
    if (!script.Garbage.empty())
        json["garbage"] = BytesToJsonText(script.Garbage);
    if (script.Notify)
        json["notify"] = ToHex(*script.Notify);
    if (script.Silence)
        json["silence"] = true;
    if (script.Close)
        json["close"] = true;
    if (script.ExceptionCode != 0)
        json["exception"] = script.ExceptionCode;
    if (script.BadLrc)
        json["bad_lrc"] = true;
    if (script.ReplyRaw)
        json["reply_raw"] = BytesToJsonText(*script.ReplyRaw);
    if (script.SplitSize != 0)
        json["split"] = {{"size", script.SplitSize}, {"pause_ms", script.SplitPauseMs}};
    return json;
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

} // namespace

TR3300Simulator::TR3300Simulator(TR3300SimulatorOptions options) : FOptions(std::move(options))
{
    static std::atomic<int> counter{0};
    FErrorFile = std::filesystem::temp_directory_path() /
                 ("velto-r3300sim-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".err");
    try {
        Start();
        ReadReady();
        ConnectControl();
    } catch (...) {
        Stop();
        throw;
    }
}

TR3300Simulator::~TR3300Simulator()
{
    Stop();
}

void TR3300Simulator::Start()
{
    std::vector<std::string> arguments = {Python,
                                          ScriptPath(),
                                          "--transport",
                                          TransportName(FOptions.Transport),
                                          "--address",
                                          FOptions.Address,
                                          "--port",
                                          std::to_string(FOptions.Port)};
    if (!FOptions.CertificateFile.empty())
        arguments.insert(arguments.end(), {"--cert", FOptions.CertificateFile});
    if (!FOptions.KeyFile.empty())
        arguments.insert(arguments.end(), {"--key", FOptions.KeyFile});
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Close-on-exec everywhere, so no other child holds the ends that tell
    // this simulator its test has gone.
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        throw ER3300Simulator(SystemError("Cannot make a pipe for the R3300 simulator"));
    if (::pipe2(output, O_CLOEXEC) != 0) {
        const std::string error = SystemError("Cannot make a pipe for the R3300 simulator");
        ::close(input[0]);
        ::close(input[1]);
        throw ER3300Simulator(error);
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
        throw ER3300Simulator(std::string("Cannot start ") + Python + ": " + std::strerror(result));
    }
}

void TR3300Simulator::ReadReady()
{
    const auto deadline = TClock::now() + StartLimit;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        if (line.size() > MaxReadyLine)
            throw ER3300Simulator("The R3300 simulator wrote an overlong first line: " + line.substr(0, 200));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        if (left <= 0ms)
            throw ER3300Simulator("The R3300 simulator was not ready within 10 s; its errors: " + ErrorText());
        pollfd ready{FOutput, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(FOutput, buffer, sizeof buffer);
        if (n == 0) {
            WaitExit(FPid, TermLimit);  // its errors are complete once it has gone
            throw ER3300Simulator("The R3300 simulator ended before it was ready; its errors: " + ErrorText());
        }
        if (n > 0)
            line.append(buffer, static_cast<std::size_t>(n));
    }
    line.resize(line.find('\n'));

    static constexpr std::string_view Prefix = "READY ";
    try {
        if (!line.starts_with(Prefix))
            throw ER3300Simulator("no READY");
        const nlohmann::json ready = nlohmann::json::parse(line.substr(Prefix.size()));
        FPort = ready.at("port").get<int>();
        FControlPort = ready.at("control").get<int>();
        FSerialDevice = ready.at("serial").get<std::string>();
    } catch (const std::exception &) {
        throw ER3300Simulator("The R3300 simulator started with an unexpected line: " + line);
    }
}

void TR3300Simulator::ConnectControl()
{
    FControl = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FControl < 0)
        throw ER3300Simulator(SystemError("Cannot make the R3300 simulator's control socket"));
    const timeval limit{std::chrono::duration_cast<std::chrono::seconds>(ControlLimit).count(), 0};
    ::setsockopt(FControl, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(FControl, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(FControlPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FControl, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        throw ER3300Simulator(SystemError("Cannot reach the R3300 simulator's control port " +
                                          std::to_string(FControlPort)));
}

void TR3300Simulator::Stop() noexcept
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

std::string TR3300Simulator::ErrorText() const
{
    std::ifstream in(FErrorFile, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.size() > MaxErrorText)
        text = "..." + text.substr(text.size() - MaxErrorText);
    return text.empty() ? "(none)" : text;
}

nlohmann::json TR3300Simulator::Call(const nlohmann::json &command)
{
    const std::lock_guard lock(FControlLock);
    const std::string name = command.at("cmd").get<std::string>();
    if (FControl < 0)
        throw ER3300Simulator("The R3300 simulator is not running");
    const std::string line = command.dump() + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::send(FControl, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ER3300Simulator(SystemError("Cannot send " + name + " to the R3300 simulator"));
        sent += static_cast<std::size_t>(n);
    }

    std::size_t end;
    while ((end = FReceived.find('\n')) == std::string::npos) {
        if (FReceived.size() > MaxControlReply)
            throw ER3300Simulator("The R3300 simulator's answer to " + name + " is too long");
        char buffer[65536];
        const ssize_t n = ::recv(FControl, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            throw ER3300Simulator("The R3300 simulator did not answer " + name + " within 10 s");
        if (n < 0)
            throw ER3300Simulator(SystemError("Cannot read the R3300 simulator's answer to " + name));
        if (n == 0)
            throw ER3300Simulator("The R3300 simulator closed its control channel at " + name + "; its errors: " +
                                  ErrorText());
        FReceived.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string answerText = FReceived.substr(0, end);
    FReceived.erase(0, end + 1);

    nlohmann::json answer;
    try {
        answer = nlohmann::json::parse(answerText);
    } catch (const nlohmann::json::exception &) {
        throw ER3300Simulator("The R3300 simulator answered " + name + " with: " + answerText.substr(0, 200));
    }
    if (!answer.value("ok", false))
        throw ER3300Simulator("The R3300 simulator refused " + name + ": " + answer.value("error", answerText));
    return answer;
}

void TR3300Simulator::SetRegisters(const char *kind, int slave, int start, const std::vector<std::uint16_t> &values)
{
    Call({{"cmd", "set_registers"}, {"kind", kind}, {"slave", slave}, {"start", start}, {"values", values}});
}

std::vector<std::uint16_t> TR3300Simulator::Registers(const char *kind, int slave, int start, int count)
{
    return Call({{"cmd", "get_registers"}, {"kind", kind}, {"slave", slave}, {"start", start}, {"count", count}})
        .at("values")
        .get<std::vector<std::uint16_t>>();
}

void TR3300Simulator::SetHoldingRegisters(int slave, int start, const std::vector<std::uint16_t> &values)
{
    SetRegisters("holding", slave, start, values);
}

void TR3300Simulator::SetInputRegisters(int slave, int start, const std::vector<std::uint16_t> &values)
{
    SetRegisters("input", slave, start, values);
}

std::vector<std::uint16_t> TR3300Simulator::HoldingRegisters(int slave, int start, int count)
{
    return Registers("holding", slave, start, count);
}

std::vector<std::uint16_t> TR3300Simulator::InputRegisters(int slave, int start, int count)
{
    return Registers("input", slave, start, count);
}

void TR3300Simulator::Script(const TR3300Script &script)
{
    Call(ScriptJson(script));
}

void TR3300Simulator::ClearScripts()
{
    Call({{"cmd", "clear_scripts"}});
}

void TR3300Simulator::CustomReply(int slave, const std::vector<std::uint8_t> &data)
{
    Call({{"cmd", "custom_reply"}, {"slave", slave}, {"data", ToHex(data)}});
}

void TR3300Simulator::SendRaw(const std::string &text)
{
    Call({{"cmd", "send_raw"}, {"text", BytesToJsonText(text)}});
}

std::vector<TR3300Request> TR3300Simulator::Requests()
{
    const nlohmann::json answer = Call({{"cmd", "requests"}});
    std::vector<TR3300Request> requests;
    for (const nlohmann::json &entry : answer.at("requests")) {
        requests.push_back({entry.at("time_ms").get<double>(), entry.at("slave").get<int>(),
                            entry.at("function").get<int>(), FromHex(entry.at("data").get<std::string>()),
                            JsonTextToBytes(entry.at("raw").get<std::string>()), entry.at("lrc_good").get<bool>()});
    }
    return requests;
}

void TR3300Simulator::ClearRequests()
{
    Call({{"cmd", "clear_requests"}});
}

void TR3300Simulator::Disconnect()
{
    Call({{"cmd", "disconnect"}});
}

int TR3300Simulator::Connections()
{
    return Call({{"cmd", "connections"}}).at("connections").get<int>();
}

// ---- scenarios ----

void TR3300Simulator::SetVersionInfo(int slave, const std::string &hardware, const std::string &software,
                                     std::uint16_t options, std::uint16_t rs232BaudRate)
{
    Call({{"cmd", "version_info"},
          {"slave", slave},
          {"hardware", hardware},
          {"software", software},
          {"options", options},
          {"rs232", rs232BaudRate}});
}

// ---- configuration scenarios ----

namespace {

const char *BankName(TR3300Simulator::TBank bank)
{
    return bank == TR3300Simulator::TBank::Input ? "input" : "holding";
}

} // namespace

void TR3300Simulator::SetSelectedRegisters(int slave, int selector, int value, TBank bank, int start,
                                           const std::vector<std::uint16_t> &values)
{
    Call({{"cmd", "selected_registers"},
          {"slave", slave},
          {"selector", selector},
          {"value", value},
          {"kind", BankName(bank)},
          {"start", start},
          {"values", values}});
}

std::vector<std::uint16_t> TR3300Simulator::SelectedRegisters(int slave, int selector, int value, TBank bank,
                                                              int start)
{
    return Call({{"cmd", "selected_registers"},
                 {"slave", slave},
                 {"selector", selector},
                 {"value", value},
                 {"kind", BankName(bank)},
                 {"start", start}})
        .at("values")
        .get<std::vector<std::uint16_t>>();
}

void TR3300Simulator::SetReadSequence(int slave, TBank bank, int address, const std::vector<std::uint16_t> &values)
{
    Call({{"cmd", "read_sequence"},
          {"slave", slave},
          {"kind", BankName(bank)},
          {"address", address},
          {"values", values}});
}

void TR3300Simulator::SetSiteName(int slave, const std::string &name)
{
    Call({{"cmd", "site_name"}, {"slave", slave}, {"name", name}});
}

std::string TR3300Simulator::SiteName(int slave)
{
    return Call({{"cmd", "site_name"}, {"slave", slave}}).at("name").get<std::string>();
}

void TR3300Simulator::SetDigitalInputs(int slave, const std::vector<int> &states, const std::vector<int> &alarmStates,
                                       const std::vector<TInputDescription> &descriptions)
{
    nlohmann::json texts = nlohmann::json::array();
    for (const TInputDescription &description : descriptions)
        texts.push_back({{"input", description.Input}, {"text", description.Text}, {"delay", description.AlarmDelay}});
    Call({{"cmd", "digital_inputs"},
          {"slave", slave},
          {"states", states},
          {"alarm_states", alarmStates},
          {"descriptions", texts}});
}

void TR3300Simulator::SetLanStats(int slave, const std::vector<TLanMember> &members)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const TLanMember &member : members)
        entries.push_back({{"address", member.Address}, {"registers", member.Registers}});
    Call({{"cmd", "lan_stats"}, {"slave", slave}, {"members", entries}});
}

void TR3300Simulator::SetMonoblockMappings(int slave, const std::vector<TMonoblockMapping> &mappings)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const TMonoblockMapping &mapping : mappings)
        entries.push_back({{"monoblock", mapping.Monoblock}, {"unit", mapping.Unit}, {"channel", mapping.Channel}});
    Call({{"cmd", "monoblock_mappings"}, {"slave", slave}, {"mappings", entries}});
}

// ---- real-time, statistics and alarm scenarios ----

void TR3300Simulator::SetMBStats(int slave, int firstMB, const std::vector<std::uint16_t> &registers)
{
    Call({{"cmd", "mb_stats"}, {"slave", slave}, {"first_mb", firstMB}, {"registers", registers}});
}

void TR3300Simulator::SetMBStatsStatuses(int slave, const std::vector<std::uint16_t> &statuses)
{
    Call({{"cmd", "mb_stats_statuses"}, {"slave", slave}, {"statuses", statuses}});
}

void TR3300Simulator::SetActiveAlarms(int slave, const std::vector<int> &indexes)
{
    Call({{"cmd", "active_alarms"}, {"slave", slave}, {"active", indexes}});
}

void TR3300Simulator::SetAlarmDetail(int slave, int index, const std::vector<std::uint16_t> &registers)
{
    Call({{"cmd", "alarm_detail"}, {"slave", slave}, {"index", index}, {"registers", registers}});
}

void TR3300Simulator::SetMonoblockMappings(int slave, int firstMB,
                                           const std::vector<std::pair<int, int>> &unitAndChannel)
{
    std::vector<TMonoblockMapping> mappings;
    for (const auto &[unit, channel] : unitAndChannel)
        mappings.push_back({firstMB + static_cast<int>(mappings.size()), unit, channel});
    SetMonoblockMappings(slave, mappings);
}

void TR3300Simulator::SetDetectedModules(int slave, const std::vector<std::uint16_t> &registers)
{
    Call({{"cmd", "detected_modules"}, {"slave", slave}, {"registers", registers}});
}

void TR3300Simulator::SetImpedanceInfo(int slave, int mb, std::uint32_t seconds, std::uint16_t temperature)
{
    Call({{"cmd", "impedance_info"}, {"slave", slave}, {"mb", mb}, {"seconds", seconds}, {"temperature", temperature}});
}

// ---- strings and monoblocks as device inputs see them ----

void TR3300Simulator::SetStringConfig(int slave, int string, int firstMB, int lastMB,
                                      std::optional<TTransducer> current, std::optional<TTransducer> temperature,
                                      int cellType)
{
    const auto transducer = [](const std::optional<TTransducer> &t) -> nlohmann::json {
        if (!t)
            return nullptr;
        return {{"slave", t->Slave}, {"channel", t->Channel}};
    };
    Call({{"cmd", "string_config"},
          {"slave", slave},
          {"string", string},
          {"first_mb", firstMB},
          {"last_mb", lastMB},
          {"current", transducer(current)},
          {"temperature", transducer(temperature)},
          {"cell_type", cellType}});
}

void TR3300Simulator::SetBusProtocolII(int slave, bool protocolII)
{
    Call({{"cmd", "bus_protocol"}, {"slave", slave}, {"protocol_ii", protocolII}});
}

void TR3300Simulator::SetStringPostTemperaturePresent(int slave, int string, bool present)
{
    Call({{"cmd", "string_post_temperature"}, {"slave", slave}, {"string", string}, {"present", present}});
}

void TR3300Simulator::SetModuleMappings(int slave, int firstMB, const std::vector<TModulePlace> &monoblocks)
{
    nlohmann::json entries = nlohmann::json::array();
    for (const TModulePlace &place : monoblocks)
        entries.push_back(
            {{"unit", place.Unit}, {"channel", place.Channel}, {"post_temperature", place.PostTemperature}});
    Call({{"cmd", "module_mappings"}, {"slave", slave}, {"first_mb", firstMB}, {"monoblocks", entries}});
}

void TR3300Simulator::SetMemory(int slave, const TMemory &memory)
{
    nlohmann::json command{{"cmd", "memory"},       {"slave", slave},
                           {"type", memory.Type},    {"kind", memory.Kind},
                           {"channel", memory.Channel}, {"trigger_id", memory.TriggerId},
                           {"samples", memory.Samples}};
    if (!memory.Info.empty())
        command["info"] = memory.Info;
    Call(command);
}

void TR3300Simulator::SetMemoryArchiveIds(int slave, int type, int channel, const std::vector<std::uint16_t> &registers)
{
    Call({{"cmd", "memory_archive_ids"}, {"slave", slave}, {"type", type}, {"channel", channel}, {"ids", registers}});
}

void TR3300Simulator::SetMemoryLoadStatuses(int slave, const std::vector<std::uint16_t> &statuses)
{
    Call({{"cmd", "memory_load_statuses"}, {"slave", slave}, {"statuses", statuses}});
}

namespace {

nlohmann::json SampleList(const std::vector<std::optional<double>> &samples)
{
    nlohmann::json list = nlohmann::json::array();
    for (const std::optional<double> &sample : samples)
        list.push_back(sample ? nlohmann::json(*sample) : nlohmann::json(nullptr));
    return list;
}

nlohmann::json CaptureFields(const TR3300Simulator::TMemoryCapture &capture)
{
    nlohmann::json inputs = nlohmann::json::array();
    for (const TR3300Simulator::TMemoryInput &input : capture.Inputs)
        inputs.push_back({{"kind", input.Kind}, {"channel", input.Channel}, {"samples", SampleList(input.Samples)}});
    nlohmann::json fields{{"state", capture.State},
                          {"interval", capture.Interval},
                          {"cap_first_interval", capture.Cap1stInterval},
                          {"cap_first_size", capture.Cap1stSize},
                          {"inputs", inputs}};
    if (!capture.Start.empty())
        fields["start"] = capture.Start;
    if (capture.TriggerId != 0)
        fields["trigger_id"] = capture.TriggerId;
    return fields;
}

} // namespace

void TR3300Simulator::SetChargeMemory(int slave, int string, const TMemoryCapture &capture)
{
    nlohmann::json command = CaptureFields(capture);
    command.erase("trigger_id");
    command.update({{"cmd", "charge_memory"}, {"slave", slave}, {"string", string}});
    Call(command);
}

void TR3300Simulator::SetCapacityMemories(int slave, int string, const std::vector<TMemoryCapture> &captures)
{
    nlohmann::json list = nlohmann::json::array();
    for (const TMemoryCapture &capture : captures)
        list.push_back(CaptureFields(capture));
    Call({{"cmd", "capacity_memories"}, {"slave", slave}, {"string", string}, {"captures", list}});
}

void TR3300Simulator::SetLongTermMemories(int slave, const TMemoryCapture &capture,
                                          const std::vector<TLongTermInput> &inputs)
{
    nlohmann::json command = CaptureFields(capture);
    command.erase("trigger_id");
    nlohmann::json list = nlohmann::json::array();
    for (const TLongTermInput &input : inputs) {
        nlohmann::json entry{{"kind", input.Kind}, {"channel", input.Channel}};
        for (const auto &[name, samples] : {std::pair{"min", &input.Min}, {"max", &input.Max}, {"avg", &input.Avg}})
            if (!samples->empty())
                entry[name] = SampleList(*samples);
        list.push_back(entry);
    }
    command.update({{"cmd", "long_term_memories"}, {"slave", slave}, {"inputs", list}});
    Call(command);
}

void TR3300Simulator::SetImpedanceMemory(int slave, const TMemoryCapture &capture)
{
    nlohmann::json command = CaptureFields(capture);
    command.erase("trigger_id");
    command.update({{"cmd", "impedance_memory"}, {"slave", slave}});
    Call(command);
}
