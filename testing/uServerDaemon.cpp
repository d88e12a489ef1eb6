#include "testing/uServerDaemon.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uReportServerDaemon.h"
#include "testing/uScratchDatabase.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A port nobody listens on now: the system's choice for a socket bound to
// port 0. Another process may take it before the program does; the
// ephemeral range makes that rare.
int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw EServerDaemonError(std::string("Cannot make a socket: ") + std::strerror(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
    ::close(fd);
    if (!bound)
        throw EServerDaemonError(std::string("Cannot find a free port: ") + std::strerror(errno));
    return ntohs(address.sin_port);
}

// The inodes of the sockets of the machine that listen on the port: read
// from the kernel's socket tables, so asking makes no connection that the
// server would count as a client.
std::set<unsigned long> ListeningSockets(int port)
{
    std::set<unsigned long> inodes;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        std::getline(file, line);  // the heading
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
            unsigned long inode = 0;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            const std::size_t colon = local.rfind(':');
            if (state == "0A" && colon != std::string::npos &&
                std::strtol(local.c_str() + colon + 1, nullptr, 16) == port)
                inodes.insert(inode);
        }
    }
    return inodes;
}

// Whether the process holds one of the sockets: a program of another test
// may listen on the port, and its answers must not pass for this one's.
bool HoldsSocket(pid_t pid, const std::set<unsigned long> &inodes)
{
    std::error_code error;
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.starts_with("socket:[") && inodes.contains(std::stoul(target.substr(8))))
            return true;
    }
    return false;
}

int ExitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TServerDaemon::TServerDaemon(const TScratchDatabase &database, TOptions options)
    : FOptions(std::move(options)),
      FHome(FOptions.Home.empty() ? FTemp / "home" : FOptions.Home),
      FMachineKey(FOptions.MachineKey.empty() ? FTemp / "machine.key" : FOptions.MachineKey),
      FOutputFile(FTemp / "stdout"),
      FErrorFile(FTemp / "stderr"),
      FPort(FreeLoopbackPort())
{
    fs::create_directories(FHome);
    if (const char *previous = std::getenv("VELTO_MACHINE_KEY"))
        FPreviousMachineKey = previous;
    ::setenv("VELTO_MACHINE_KEY", FMachineKey.c_str(), 1);
    if (FOptions.StoreCredentials)
        StoreCredentials(database);
    WriteSettings(database);
    if (FOptions.IndexProfile) {
        const char *source = std::getenv("VELTO_SOURCE_DIR");
        if (!source)
            throw EServerDaemonError("VELTO_SOURCE_DIR must name the source tree for the index profile");
        fs::copy_file(fs::path(source) / "deploy" / "IndexScript.INI", FHome / "IndexScript.INI",
                      fs::copy_options::overwrite_existing);
    }
    if (FOptions.ReportServer) {
        TReportServerDaemon::TOptions reportServer;
        reportServer.Home = FHome;
        reportServer.MachineKey = FMachineKey;
        FReportServer = std::make_unique<TReportServerDaemon>(database, std::move(reportServer));
    }
}

TServerDaemon::TServerDaemon(const TScratchDatabase &database) : TServerDaemon(database, TOptions()) {}

TServerDaemon::~TServerDaemon()
{
    FReportServer.reset();
    if (Running()) {
        ::kill(FPid, SIGTERM);
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             Running() && std::chrono::steady_clock::now() < deadline;)
            if (!Reap(false))
                std::this_thread::sleep_for(20ms);
        if (Running()) {
            ::kill(FPid, SIGKILL);
            Reap(true);
        }
    }
    if (FPreviousMachineKey)
        ::setenv("VELTO_MACHINE_KEY", FPreviousMachineKey->c_str(), 1);
    else
        ::unsetenv("VELTO_MACHINE_KEY");
}

void TServerDaemon::StoreCredentials(const TScratchDatabase &database) const
{
    TVeltoSecurity store((FHome / "security.dat").string());
    store.WriteData(VeltoSecuritySlot::DatabaseUser, database.Params().User);
    store.WriteData(VeltoSecuritySlot::DatabasePassword, database.Params().Password);
    if (!FOptions.GlobalPassword.empty())
        store.WriteData(VeltoSecuritySlot::GlobalAccountPassword, FOptions.GlobalPassword);
    store.SaveToFile();
}

void TServerDaemon::WriteSettings(const TScratchDatabase &database) const
{
    TIniFile settings(SettingsFile().string());
    settings.WriteInteger("SERVER", "PORT", FPort);
    settings.WriteString("SERVER", "LOCAL_HOST_ONLY", "Yes");
    // The settings add the "localhost:" of a server path themselves.
    settings.WriteString("SERVER", "DATABASE", database.FilePath().string());
    for (const TSetting &setting : FOptions.Settings)
        settings.WriteString(setting.Section, setting.Key, setting.Value);
}

void TServerDaemon::Spawn()
{
    if (Running())
        throw EServerDaemonError("The monitoring server is running already");
    std::vector<std::string> arguments{VELTO_SERVER_PROGRAM};
    arguments.insert(arguments.end(), FOptions.Arguments.begin(), FOptions.Arguments.end());
    // The test's environment, without what would lead the program elsewhere,
    // without a display (the daemon needs none) and without what the options
    // set anew (a program reads the first of two entries of one name).
    const auto setAnew = [this](std::string_view text) {
        return std::any_of(FOptions.Environment.begin(), FOptions.Environment.end(), [&](const std::string &entry) {
            const auto name = entry.find('=');
            return name != std::string::npos && text.starts_with(std::string_view(entry).substr(0, name + 1));
        });
    };
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const bool left = text.starts_with("VELTO_HOME=") || text.starts_with("VELTO_MACHINE_KEY=") ||
                          text.starts_with("JOURNAL_STREAM=") || text.starts_with("LC_ALL=") ||
                          text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") ||
                          text.starts_with("QT_QPA_PLATFORM=") || setAnew(text);
        if (!left)
            environment.emplace_back(text);
    }
    environment.push_back("VELTO_HOME=" + FHome.string());
    environment.push_back("VELTO_MACHINE_KEY=" + FMachineKey.string());
    environment.push_back("LC_ALL=en_GB.UTF-8");
    if (FOptions.Journal != TOptions::TJournal::None) {
        // The stream systemd names is "<device>:<inode>" of the program's standard error.
        WriteWholeFile(FErrorFile, Errors());
        struct stat info {};
        ::stat(FErrorFile.c_str(), &info);
        environment.push_back("JOURNAL_STREAM=" + std::to_string(info.st_dev) + ":" +
                              std::to_string(info.st_ino + (FOptions.Journal == TOptions::TJournal::Other ? 1 : 0)));
    }
    environment.insert(environment.end(), FOptions.Environment.begin(), FOptions.Environment.end());

    const auto pointers = [](std::vector<std::string> &texts) {
        std::vector<char *> list;
        for (std::string &text : texts)
            list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    };
    std::vector<char *> argv = pointers(arguments);
    std::vector<char *> envp = pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, FOutputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, FErrorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, FHome.c_str());
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw EServerDaemonError("Cannot start " + arguments[0] + ": " + std::strerror(error));
    FPid = pid;
}

void TServerDaemon::Start(std::chrono::seconds timeout)
{
    // Since the last stop another program may have taken the port.
    if (!ListeningSockets(FPort).empty()) {
        FPort = FreeLoopbackPort();
        TIniFile(SettingsFile().string()).WriteInteger("SERVER", "PORT", FPort);
    }
    Spawn();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Another process may take the free port between its choice and the
    // program's listen; then the program ends saying so, and starts again
    // on another port.
    int portTakenRetries = 3;
    while (!HoldsSocket(FPid, ListeningSockets(FPort))) {
        if (const std::optional<int> code = Reap(false)) {
            const std::string taken = "Cannot listen on port " + std::to_string(FPort) + ": Address already in use";
            if (portTakenRetries-- > 0 && Errors().find(taken) != std::string::npos) {
                FPort = FreeLoopbackPort();
                TIniFile(SettingsFile().string()).WriteInteger("SERVER", "PORT", FPort);
                Spawn();
                continue;
            }
            Fail("The monitoring server ended with exit code " + std::to_string(*code) + " before it listened");
        }
        if (std::chrono::steady_clock::now() >= deadline)
            Fail("The monitoring server does not listen on port " + std::to_string(FPort) + " after " +
                 std::to_string(timeout.count()) + " s");
        std::this_thread::sleep_for(20ms);
    }
    if (FReportServer && !FReportServer->Running())
        FReportServer->Start(timeout);
}

int TServerDaemon::Stop(int signal, std::chrono::seconds timeout)
{
    if (!Running())
        throw EServerDaemonError("The monitoring server is not running");
    ::kill(FPid, signal);
    if (const std::optional<int> code = WaitForExit(timeout)) {
        if (FReportServer && FReportServer->Running())
            FReportServer->Stop(SIGTERM, timeout);
        return *code;
    }
    Fail("The monitoring server still runs " + std::to_string(timeout.count()) + " s after signal " +
         std::to_string(signal));
}

std::optional<int> TServerDaemon::WaitForExit(std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const std::optional<int> code = Reap(false))
            return code;
        if (!Running() || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

std::optional<int> TServerDaemon::Reap(bool wait)
{
    if (!Running())
        return std::nullopt;
    int status = 0;
    const pid_t ended = ::waitpid(FPid, &status, wait ? 0 : WNOHANG);
    if (ended != FPid)
        return std::nullopt;
    FPid = -1;
    return ExitCodeOf(status);
}

std::string TServerDaemon::Log() const
{
    std::set<fs::path> files;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(FHome / "LOG", error))
        if (entry.is_regular_file())
            files.insert(entry.path());
    std::string text;
    for (const fs::path &file : files)
        text += ReadWholeFile(file);
    return text;
}

std::string TServerDaemon::Output() const
{
    return fs::exists(FOutputFile) ? ReadWholeFile(FOutputFile) : std::string();
}

std::string TServerDaemon::Errors() const
{
    return fs::exists(FErrorFile) ? ReadWholeFile(FErrorFile) : std::string();
}

void TServerDaemon::Fail(const std::string &message) const
{
    throw EServerDaemonError(message + "; its standard error:\n" + Errors());
}
