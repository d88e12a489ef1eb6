/*
 * Runs a Python script as a child process, reads its first output line and then exchanges JSON
 * lines with it over a loopback socket. The constructor goes through Start, ReadReady and
 * ConnectControl in that order, since each needs the pipe or the line that the one before it left.
 * Stop serves both the destructor and a constructor that fails halfway. Failure messages quote the
 * child's error file, so they are built before Stop removes it. Later calls share one socket and
 * one read-ahead buffer under a lock.
 */
#include "testing/uSimulatorProcess.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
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
#include <utility>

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
constexpr std::size_t MaxErrorText = 8192;
constexpr std::string_view ReadyPrefix = "READY ";

// Reads errno when called, so it has to come before any cleanup that may overwrite it.
std::string SystemError(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

// The -1 makes a second call do nothing; otherwise it could close a number the system has since
// given to another file.
void CloseDescriptor(int &fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Polls, because waitpid takes no time limit. An error other than EINTR counts as ended too: once
// ReadReady has reaped the child, the wait in Stop gets ECHILD and returns at once.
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

TSimulatorProcess::TSimulatorProcess(TSettings settings) : FSettings(std::move(settings))
{
    // Process id and counter together keep the error files apart, between objects of one process
    // and between test processes running side by side.
    static std::atomic<int> counter{0};
    FErrorFile = std::filesystem::temp_directory_path() / ("velto-" + FSettings.FileTag + "-" +
                                                           std::to_string(::getpid()) + "-" +
                                                           std::to_string(counter++) + ".err");
    try {
        Start();
        ReadReady();
        ConnectControl();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the child,
        // descriptors and error file are released here.
        Stop();
        throw;
    }
}

TSimulatorProcess::~TSimulatorProcess()
{
    Stop();
}

void TSimulatorProcess::Fail(const std::string &message) const
{
    FSettings.Throw(message);
    std::terminate();  // a thrower that returns is a fault of the fixture
}

void TSimulatorProcess::Start()
{
    std::vector<std::string> arguments{Python};
    arguments.insert(arguments.end(), FSettings.Arguments.begin(), FSettings.Arguments.end());
    // The pointers lead into the strings of arguments, so they are taken only once that vector is
    // complete; growing it afterwards would leave them dangling.
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Close-on-exec everywhere, so no other child holds the ends that tell
    // this simulator its test has gone.
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        Fail(SystemError("Cannot make a pipe for the " + FSettings.Name));
    if (::pipe2(output, O_CLOEXEC) != 0) {
        // The text is made before the closes, which may change errno. The first pipe is closed by
        // hand because Stop knows only the members, and they are not set yet.
        const std::string error = SystemError("Cannot make a pipe for the " + FSettings.Name);
        ::close(input[0]);
        ::close(input[1]);
        Fail(error);
    }
    // From here on Stop closes the parent's ends, whatever fails next.
    FInput = input[1];
    FOutput = output[0];

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies on descriptors 0 and 1 lose the close-on-exec flag and survive into Python, while
    // the pipe's original numbers close at exec.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, FErrorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int result = ::posix_spawn(&FPid, Python, &actions, nullptr, argv.data(), environ);
    // The parent gives up the child's ends after the spawn. If it kept the write end of the
    // output, ReadReady would never see end of file when the child dies early.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // posix_spawn returns the error number instead of setting errno. FPid has no defined value
    // then, and -1 keeps Stop from waiting for or signalling a foreign process.
    if (result != 0) {
        FPid = -1;
        Fail(std::string("Cannot start ") + Python + ": " + std::strerror(result));
    }
}

void TSimulatorProcess::ReadReady()
{
    // One deadline for the whole line: output that trickles in does not extend it.
    const auto deadline = TClock::now() + StartLimit;
    std::string line;
    while (line.find('\n') == std::string::npos) {
        // Checked before the next read, so the buffer can reach 4096 + 512 = 4608 bytes before the
        // line is refused.
        if (line.size() > MaxReadyLine)
            Fail("The " + FSettings.Name + " wrote an overlong first line: " + line.substr(0, 200));
        // The cast cuts fractions, so less than a millisecond left counts as over. The check also
        // keeps a negative time from poll, which would wait without end.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now());
        if (left <= 0ms)
            Fail("The " + FSettings.Name + " was not ready within 10 s; its errors: " + ErrorText());
        pollfd ready{FOutput, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[512];
        const ssize_t n = ::read(FOutput, buffer, sizeof buffer);
        if (n == 0) {
            WaitExit(FPid, TermLimit);  // its errors are complete once it has gone
            Fail("The " + FSettings.Name + " ended before it was ready; its errors: " + ErrorText());
        }
        if (n > 0)
            line.append(buffer, static_cast<std::size_t>(n));
    }
    // Whatever followed the line end in the same read is dropped; the child's output is not read
    // again.
    line.resize(line.find('\n'));
    FReadyLine = std::move(line);
    if (!FReadyLine.starts_with(ReadyPrefix))
        Fail("The " + FSettings.Name + " started with an unexpected line: " + FReadyLine);
}

// Parses the line anew for each call. ReadReady has checked the prefix, so cutting its 6
// characters leaves the JSON: "READY {"control": 5000}" answers 5000 for "control".
int TSimulatorProcess::ReadyNumber(const char *field) const
{
    try {
        return nlohmann::json::parse(FReadyLine.substr(ReadyPrefix.size())).at(field).get<int>();
    } catch (const nlohmann::json::exception &) {
        Fail("The " + FSettings.Name + " started with an unexpected line: " + FReadyLine);
    }
}

// A number in the field is not converted to text; it raises like a missing field.
std::string TSimulatorProcess::ReadyText(const char *field) const
{
    try {
        return nlohmann::json::parse(FReadyLine.substr(ReadyPrefix.size())).at(field).get<std::string>();
    } catch (const nlohmann::json::exception &) {
        Fail("The " + FSettings.Name + " started with an unexpected line: " + FReadyLine);
    }
}

void TSimulatorProcess::ConnectControl()
{
    const int port = ReadyNumber("control");
    FControl = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FControl < 0)
        Fail(SystemError("Cannot make the " + FSettings.Name + "'s control socket"));
    // A blocked recv then fails with EAGAIN, which Call reports as no answer. The limit holds for
    // each recv, so an answer arriving in pieces may take longer in total.
    const timeval limit{std::chrono::duration_cast<std::chrono::seconds>(ControlLimit).count(), 0};
    ::setsockopt(FControl, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(FControl, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FControl, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        Fail(SystemError("Cannot reach the " + FSettings.Name + "'s control port " + std::to_string(port)));
}

// Works on a half-built object, as each step tests its member first. It takes no lock, so no Call
// may be running. The child gets the quit command and the end of its input, then SIGTERM after 3 s
// and SIGKILL after 2 s more.
void TSimulatorProcess::Stop() noexcept
{
    if (FControl >= 0) {
        static constexpr std::string_view Quit = "{\"cmd\": \"quit\"}\n";
        // MSG_NOSIGNAL keeps a child that has already gone from killing the test with SIGPIPE; the
        // closed input below tells it to end if this send fails.
        [[maybe_unused]] const ssize_t ignored = ::send(FControl, Quit.data(), Quit.size(), MSG_NOSIGNAL);
    }
    CloseDescriptor(FControl);
    CloseDescriptor(FInput);
    CloseDescriptor(FOutput);
    if (FPid > 0 && !WaitExit(FPid, QuitLimit)) {
        ::kill(FPid, SIGTERM);
        if (!WaitExit(FPid, TermLimit)) {
            ::kill(FPid, SIGKILL);
            // Needs no limit, since SIGKILL cannot be caught; the wait reaps the child so that no
            // zombie stays.
            while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    FPid = -1;
    // The error code form does not throw, as noexcept demands, and a file that was never created
    // is no matter.
    std::error_code ignored;
    std::filesystem::remove(FErrorFile, ignored);
}

// Keeps the last 8192 bytes, because a Python traceback names its exception at the end.
std::string TSimulatorProcess::ErrorText() const
{
    std::ifstream in(FErrorFile, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (text.size() > MaxErrorText)
        text = "..." + text.substr(text.size() - MaxErrorText);
    return text.empty() ? "(none)" : text;
}

nlohmann::json TSimulatorProcess::Call(const nlohmann::json &command)
{
    // Held from the send to the end of the reply, so that no other thread takes this command's
    // answer.
    const std::lock_guard lock(FControlLock);
    const std::string &simulator = FSettings.Name;
    // The command must hold a string "cmd"; it is read before anything is sent.
    const std::string name = command.at("cmd").get<std::string>();
    if (FControl < 0)
        Fail("The " + simulator + " is not running");
    // dump() writes a line feed inside a string as an escape, so the one added here is the only
    // one and ends the command.
    const std::string line = command.dump() + "\n";
    for (std::size_t sent = 0; sent < line.size();) {
        const ssize_t n = ::send(FControl, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail(SystemError("Cannot send " + name + " to the " + simulator));
        sent += static_cast<std::size_t>(n);
    }

    std::size_t end;
    while ((end = FReceived.find('\n')) == std::string::npos) {
        // Tested before each recv, so an answer can pass the limit by up to one buffer before it
        // is refused.
        if (FReceived.size() > FSettings.MaxReply)
            Fail("The " + simulator + "'s answer to " + name + " is too long");
        char buffer[65536];
        const ssize_t n = ::recv(FControl, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            Fail("The " + simulator + " did not answer " + name + " within 10 s");
        if (n < 0)
            Fail(SystemError("Cannot read the " + simulator + "'s answer to " + name));
        if (n == 0)
            Fail("The " + simulator + " closed its control channel at " + name + "; its errors: " + ErrorText());
        FReceived.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string answerText = FReceived.substr(0, end);
    // Removed before parsing, line end included, so a malformed or refused answer does not stay
    // for the next call; bytes behind it do.
    FReceived.erase(0, end + 1);

    nlohmann::json answer;
    try {
        answer = nlohmann::json::parse(answerText);
    } catch (const nlohmann::json::exception &) {
        Fail("The " + simulator + " answered " + name + " with: " + answerText.substr(0, 200));
    }
    // An answer without "ok" counts as refused, and without "error" the message quotes the whole
    // answer.
    if (!answer.value("ok", false))
        Fail("The " + simulator + " refused " + name + ": " + answer.value("error", answerText));
    return answer;
}

// Writes each byte from 0x80 up as the two UTF-8 bytes of that code point: 0xE9 becomes 0xC3 0xA9.
// The result is valid UTF-8, which dump() insists on.
std::string TSimulatorProcess::BytesToJsonText(std::string_view bytes)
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

// Undoes BytesToJsonText: 0xC3 0xA9 gives (3 << 6) | 0x29 = 0xE9. Lead bytes 0xC2 and 0xC3 cover
// just 0x80 to 0xFF; a higher one raises. The second byte is taken unchecked, so the text must be
// valid UTF-8.
std::string TSimulatorProcess::JsonTextToBytes(std::string_view text) const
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
            Fail("The " + FSettings.Name + " sent a character beyond one byte");
        }
    }
    return bytes;
}
