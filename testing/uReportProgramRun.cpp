#include "testing/uReportProgramRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// How often the child's peak memory is read while it runs.
constexpr std::chrono::milliseconds PeakSampling(20);

// The peak resident memory (kB) of the process so far, 0 when it cannot be
// read (the process has ended). Its own peak: wait4's ru_maxrss also counts
// the memory of the process that started it, whose pages a spawned child
// shares until it runs its program.
double PeakResidentKb(pid_t process)
{
    FILE *status = std::fopen(("/proc/" + std::to_string(process) + "/status").c_str(), "r");
    if (!status)
        return 0;
    double peak = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            peak = std::strtod(line + 6, nullptr);
    std::fclose(status);
    return peak;
}

std::string NameOf(const std::string &entry)
{
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> ChildEnvironment(const std::vector<std::string> &given)
{
    std::vector<std::string> names;
    for (const std::string &entry : given)
        names.push_back(NameOf(entry));
    const auto isGiven = [&](const std::string &name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = NameOf(text);
        if (!isGiven(name) && name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "QT_QPA_PLATFORM" &&
            name != "LC_ALL")
            environment.push_back(text);
    }
    if (!isGiven("QT_QPA_PLATFORM"))
        environment.emplace_back("QT_QPA_PLATFORM=offscreen");
    if (!isGiven("LC_ALL"))
        environment.emplace_back("LC_ALL=en_GB.UTF-8");
    environment.insert(environment.end(), given.begin(), given.end());
    return environment;
}

std::vector<char *> Pointers(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (std::string &text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Closes both ends of a pipe that was not handed on.
struct TPipe {
    int Ends[2] = {-1, -1};
    TPipe()
    {
        if (pipe2(Ends, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    ~TPipe()
    {
        for (int end : Ends)
            if (end >= 0)
                close(end);
    }
    void CloseWriteEnd()
    {
        close(Ends[1]);
        Ends[1] = -1;
    }
};

} // namespace

TReportProgramResult RunReportProgram(const std::filesystem::path &program, const std::vector<std::string> &arguments,
                                      const std::vector<std::string> &environment,
                                      const std::filesystem::path &workingFolder, std::chrono::seconds timeout)
{
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = ChildEnvironment(environment);
    std::vector<char *> argPointers = Pointers(argv);
    std::vector<char *> envPointers = Pointers(envp);

    TPipe out;
    TPipe err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.Ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.Ends[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    pid_t child = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&child, argv[0].c_str(), &actions, nullptr, argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("Cannot start " + argv[0] + ": " + std::strerror(spawned));
    out.CloseWriteEnd();
    err.CloseWriteEnd();

    TReportProgramResult result;
    result.PeakKb = PeakResidentKb(child);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out.Ends[0], POLLIN, 0}, {err.Ends[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.StandardOutput, &result.StandardError};
    int open = 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(child, SIGKILL);
            result.TimedOut = true;
            break;
        }
        const int wait = static_cast<int>(std::min(left, PeakSampling).count());
        const int ready = poll(fds, 2, wait);
        result.PeakKb = std::max(result.PeakKb, PeakResidentKb(child));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // The pipes close as the child ends: its peak is read until it is gone.
    int status = 0;
    for (;;) {
        result.PeakKb = std::max(result.PeakKb, PeakResidentKb(child));
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    return result;
}

int PdfPageCount(const std::filesystem::path &pdf)
{
    int pages = 0;
    if (FILE *pipe = popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe))
            if (std::strncmp(line, "Pages:", 6) == 0)
                pages = std::atoi(line + 6);
        pclose(pipe);
    }
    return pages;
}
