/*
 * Runs a program as a child process, at most one at a time, and lets a test signal it, wait for it
 * and read what it wrote. Spawn records the process id and Reap alone clears it when it collects
 * the ended child; the waiting methods poll Reap, so the running state changes only through these
 * two. Output goes to files that are read afresh on every request. Failures end in Raise, which
 * calls the thrower from the settings.
 */
#include "testing/uDaemonProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <set>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Nothing truncates the files, so text from earlier starts stays and the counts over all starts
// can only grow.
constexpr int OutputFlags = O_WRONLY | O_CREAT | O_APPEND;
constexpr mode_t OutputMode = 0600;

int ExitCodeOf(int status)
{
    // Without options for stopped children, waitpid reports only ended ones, so a child that did
    // not exit was ended by a signal: SIGTERM, number 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The pointers lead into the strings of the given list, which must outlive them and stay
// unchanged. The closing null marks the end of the list for posix_spawn.
std::vector<char *> Pointers(std::vector<std::string> &texts)
{
    std::vector<char *> list;
    for (std::string &text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace

TDaemonProcess::TDaemonProcess(TSettings settings)
    : FSettings(std::move(settings)), FOutputFile(FTemp / "stdout"), FErrorFile(FTemp / "stderr")
{
    for (const fs::path &file : {FOutputFile, FErrorFile}) {
        const int fd = ::open(file.c_str(), OutputFlags | O_CLOEXEC, OutputMode);
        if (fd < 0)
            Raise("Cannot make " + file.string() + ": " + std::strerror(errno));
        ::close(fd);
    }
    if (FSettings.ShareMachineKey) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv. An
        // unset variable leaves the optional empty, so the destructor can tell it from one set to
        // empty text.
        if (const char *previous = std::getenv("VELTO_MACHINE_KEY"))
            FPreviousMachineKey = previous;
        ::setenv("VELTO_MACHINE_KEY", FSettings.MachineKey.c_str(), 1);
    }
}

TDaemonProcess::~TDaemonProcess()
{
    if (Running()) {
        ::kill(FPid, SIGTERM);
        for (auto deadline = std::chrono::steady_clock::now() + 60s;
             Running() && std::chrono::steady_clock::now() < deadline;)
            if (!Reap(false))
                std::this_thread::sleep_for(20ms);
        if (Running()) {
            ::kill(FPid, SIGKILL);
            // SIGKILL can be neither caught nor ignored, so this waits without a deadline and
            // leaves no zombie behind.
            Reap(true);
        }
    }
    if (!FSettings.ShareMachineKey)
        return;
    if (FPreviousMachineKey)
        ::setenv("VELTO_MACHINE_KEY", FPreviousMachineKey->c_str(), 1);
    else
        ::unsetenv("VELTO_MACHINE_KEY");
}

void TDaemonProcess::Spawn(const std::vector<std::string> &arguments, const std::vector<std::string> &environment)
{
    if (Running())
        Raise("The " + FSettings.Name + " is running already");
    // By convention the first argument is the program itself; posix_spawn also takes it as the
    // path to run and does not search PATH.
    std::vector<std::string> argv{FSettings.Program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The test's environment, without what would lead the program elsewhere,
    // without a display (a daemon needs none) and without what the caller
    // sets anew.
    const auto setAnew = [&environment](std::string_view text) {
        // The name is compared with its equals sign: an entry "LANG=C" drops the test's "LANG=..."
        // but keeps "LANGUAGE=...". An entry without an equals sign drops nothing.
        return std::any_of(environment.begin(), environment.end(), [&](const std::string &entry) {
            const auto name = entry.find('=');
            return name != std::string::npos && text.starts_with(std::string_view(entry).substr(0, name + 1));
        });
    };
    std::vector<std::string> envp;
    for (char **entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        const bool left = text.starts_with("VELTO_HOME=") || text.starts_with("VELTO_MACHINE_KEY=") ||
                          text.starts_with("JOURNAL_STREAM=") || text.starts_with("LC_ALL=") ||
                          text.starts_with("DISPLAY=") || text.starts_with("WAYLAND_DISPLAY=") ||
                          text.starts_with("QT_QPA_PLATFORM=") || setAnew(text);
        if (!left)
            envp.emplace_back(text);
    }
    envp.push_back("VELTO_HOME=" + FSettings.Home.string());
    envp.push_back("VELTO_MACHINE_KEY=" + FSettings.MachineKey.string());
    envp.push_back("LC_ALL=en_GB.UTF-8");
    envp.insert(envp.end(), environment.begin(), environment.end());

    // Taken only now that both lists are complete, since adding a string could move the others and
    // leave the pointers dangling.
    std::vector<char *> argvPointers = Pointers(argv);
    std::vector<char *> envpPointers = Pointers(envp);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child in the order added, so the test's own descriptors and working
    // folder stay as they are. The output files are opened before the change of folder.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, FOutputFile.c_str(), OutputFlags, OutputMode);
    posix_spawn_file_actions_addopen(&actions, 2, FErrorFile.c_str(), OutputFlags, OutputMode);
    posix_spawn_file_actions_addchdir_np(&actions, FSettings.Home.c_str());
    pid_t pid = -1;
    const int error =
        posix_spawn(&pid, argvPointers[0], &actions, nullptr, argvPointers.data(), envpPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno. On failure the process id is
    // not stored, and the object still counts as not running.
    if (error != 0)
        Raise("Cannot start " + argv[0] + ": " + std::strerror(error));
    FPid = pid;
}

void TDaemonProcess::Signal(int signal) const
{
    // Without this check the id could be -1, which kill takes as every process the test may
    // signal.
    if (!Running())
        Raise("The " + FSettings.Name + " is not running");
    ::kill(FPid, signal);
}

int TDaemonProcess::Stop(int signal, std::chrono::seconds timeout)
{
    Signal(signal);
    if (const std::optional<int> code = WaitForExit(timeout))
        return *code;
    // The program is still running at this point; a later Stop or the destructor has to end it.
    Fail("The " + FSettings.Name + " still runs " + std::to_string(timeout.count()) + " s after signal " +
         std::to_string(signal));
}

std::optional<int> TDaemonProcess::WaitForExit(std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The child is looked at before the deadline, so a timeout of 0 still notices one that has
        // already ended.
        if (const std::optional<int> code = Reap(false))
            return code;
        if (!Running() || std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(20ms);
    }
}

std::optional<int> TDaemonProcess::Reap(bool wait)
{
    if (!Running())
        return std::nullopt;
    int status = 0;
    // With WNOHANG a child still running gives 0, which does not match the id and so answers
    // nothing.
    if (::waitpid(FPid, &status, wait ? 0 : WNOHANG) != FPid)
        return std::nullopt;
    // Once collected, the id may be given to another process, so it is forgotten at once. The exit
    // code is therefore answered only one time.
    FPid = -1;
    return ExitCodeOf(status);
}

int TDaemonProcess::CountInErrors(const std::string &text) const
{
    const std::string errors = Errors();
    int count = 0;
    // The search goes on behind each match, so matches do not overlap: "aa" counts twice in
    // "aaaa".
    for (std::size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + text.size()))
        ++count;
    return count;
}

void TDaemonProcess::WaitForErrors(const std::string &text, int count, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Text that is already there ends the wait without a look at the program, even if that has
    // since ended.
    while (CountInErrors(text) < count) {
        if (const std::optional<int> code = Reap(false))
            Fail("The " + FSettings.Name + " ended with exit code " + std::to_string(*code) + " before it wrote \"" +
                 text + "\"");
        // Reached when the program was never started or its end was collected by an earlier call,
        // so no exit code is left to report.
        if (!Running())
            Fail("The " + FSettings.Name + " does not run; it did not write \"" + text + "\"");
        if (std::chrono::steady_clock::now() >= deadline)
            Fail("The " + FSettings.Name + " did not write \"" + text + "\" within " +
                 std::to_string(timeout.count()) + " s");
        std::this_thread::sleep_for(20ms);
    }
}

std::string TDaemonProcess::Log() const
{
    // The set puts the files in order of their paths, since a directory is listed in no particular
    // order.
    std::set<fs::path> files;
    std::error_code error;
    // With the error code, a log folder that cannot be opened, such as one not yet made, gives an
    // empty text instead of an exception.
    for (const auto &entry : fs::directory_iterator(FSettings.Home / "LOG", error))
        if (entry.is_regular_file())
            files.insert(entry.path());
    std::string text;
    for (const fs::path &file : files)
        text += ReadWholeFile(file);
    return text;
}

std::string TDaemonProcess::Output() const
{
    return ReadWholeFile(FOutputFile);
}

std::string TDaemonProcess::Errors() const
{
    return ReadWholeFile(FErrorFile);
}

void TDaemonProcess::Fail(const std::string &message) const
{
    Raise(message + "; its standard error:\n" + Errors());
}

void TDaemonProcess::Raise(const std::string &message) const
{
    FSettings.Throw(message);
    std::terminate();  // a thrower that returns is a fault of the fixture
}
