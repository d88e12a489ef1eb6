#include "testing/uReportServerDaemon.h"

#include "KroShare/uIniFile.h"
#include "KroShare/uVeltoSecurity.h"
#include "testing/uScratchDatabase.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

int ExitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::size_t Occurrences(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

} // namespace

const std::vector<std::string> &TReportServerDaemon::ReportPrograms()
{
    static const std::vector<std::string> programs{"Falwick",  "Tembrook", "Orrindale", "Gradwyn", "Yarrowin",
                                                   "Varnholt", "Quessary", "Pellinor",  "Sellomar"};
    return programs;
}

TReportServerDaemon::TReportServerDaemon(const TScratchDatabase &database, TOptions options)
    : FOptions(std::move(options)),
      FHome(FOptions.Home.empty() ? FTemp / "home" : FOptions.Home),
      FMachineKey(FOptions.MachineKey.empty() ? FTemp / "machine.key" : FOptions.MachineKey),
      FOutputFile(FTemp / "stdout"),
      FErrorFile(FTemp / "stderr"),
      FOwnMachineKey(FOptions.MachineKey.empty())
{
    fs::create_directories(FHome);
    if (FOwnMachineKey) {
        if (const char *previous = std::getenv("VELTO_MACHINE_KEY"))
            FPreviousMachineKey = previous;
        ::setenv("VELTO_MACHINE_KEY", FMachineKey.c_str(), 1);
    }
    if (FOptions.Home.empty()) {
        TVeltoSecurity store((FHome / "security.dat").string());
        store.WriteData(VeltoSecuritySlot::DatabaseUser, database.Params().User);
        store.WriteData(VeltoSecuritySlot::DatabasePassword, database.Params().Password);
        store.SaveToFile();
    }
    // The shipped settings with the test's database and keys.
    const char *source = std::getenv("VELTO_SOURCE_DIR");
    if (!source)
        throw EReportServerDaemonError("VELTO_SOURCE_DIR must name the source tree for the shipped reports.ini");
    fs::copy_file(fs::path(source) / "deploy" / "reports.ini", SettingsFile(), fs::copy_options::overwrite_existing);
    TIniFile settings(SettingsFile().string());
    settings.WriteString("Main", "Database", database.Params().Database);
    for (const TSetting &setting : FOptions.Settings)
        settings.WriteString(setting.Section, setting.Key, setting.Value);
    fs::copy_file(VELTO_CONVERSION_LIBRARY, FHome / "libTobrelle.so", fs::copy_options::overwrite_existing);
    const fs::path built = fs::path(VELTO_REPORT_SERVER_PROGRAM).parent_path();
    for (const std::string &program : ReportPrograms())
        if (fs::exists(built / program) && !fs::exists(FHome / program))
            fs::create_symlink(built / program, FHome / program);
}

TReportServerDaemon::TReportServerDaemon(const TScratchDatabase &database) : TReportServerDaemon(database, TOptions())
{
}

TReportServerDaemon::~TReportServerDaemon()
{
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
    if (!FOwnMachineKey)
        return;
    if (FPreviousMachineKey)
        ::setenv("VELTO_MACHINE_KEY", FPreviousMachineKey->c_str(), 1);
    else
        ::unsetenv("VELTO_MACHINE_KEY");
}

void TReportServerDaemon::Spawn()
{
    if (Running())
        throw EReportServerDaemonError("The report server is running already");
    std::vector<std::string> arguments{VELTO_REPORT_SERVER_PROGRAM};
    arguments.insert(arguments.end(), FOptions.Arguments.begin(), FOptions.Arguments.end());
    // The test's environment without what would lead the program elsewhere,
    // without a display and without what the options set anew.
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
        throw EReportServerDaemonError("Cannot start " + arguments[0] + ": " + std::strerror(error));
    FPid = pid;
}

void TReportServerDaemon::Start(std::chrono::seconds timeout)
{
    const int before = static_cast<int>(Occurrences(Errors(), ": Started.\n"));
    Spawn();
    WaitForErrors(": Started.\n", before + 1, timeout);
}

void TReportServerDaemon::WaitForErrors(const std::string &text, int count, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (Occurrences(Errors(), text) < static_cast<std::size_t>(count)) {
        if (const std::optional<int> code = Reap(false))
            Fail("The report server ended with exit code " + std::to_string(*code) + " before it wrote \"" + text +
                 "\"");
        if (!Running())
            Fail("The report server does not run; it did not write \"" + text + "\"");
        if (std::chrono::steady_clock::now() >= deadline)
            Fail("The report server did not write \"" + text + "\" within " + std::to_string(timeout.count()) + " s");
        std::this_thread::sleep_for(20ms);
    }
}

void TReportServerDaemon::Signal(int signal) const
{
    if (!Running())
        throw EReportServerDaemonError("The report server is not running");
    ::kill(FPid, signal);
}

int TReportServerDaemon::Stop(int signal, std::chrono::seconds timeout)
{
    Signal(signal);
    if (const std::optional<int> code = WaitForExit(timeout))
        return *code;
    Fail("The report server still runs " + std::to_string(timeout.count()) + " s after signal " +
         std::to_string(signal));
}

std::optional<int> TReportServerDaemon::WaitForExit(std::chrono::seconds timeout)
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

std::optional<int> TReportServerDaemon::Reap(bool wait)
{
    if (!Running())
        return std::nullopt;
    int status = 0;
    if (::waitpid(FPid, &status, wait ? 0 : WNOHANG) != FPid)
        return std::nullopt;
    FPid = -1;
    return ExitCodeOf(status);
}

std::string TReportServerDaemon::Log() const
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

std::string TReportServerDaemon::Output() const
{
    return fs::exists(FOutputFile) ? ReadWholeFile(FOutputFile) : std::string();
}

std::string TReportServerDaemon::Errors() const
{
    return fs::exists(FErrorFile) ? ReadWholeFile(FErrorFile) : std::string();
}

void TReportServerDaemon::Fail(const std::string &message) const
{
    throw EReportServerDaemonError(message + "; its standard error:\n" + Errors());
}
