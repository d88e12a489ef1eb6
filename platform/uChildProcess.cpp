#include "platform/uChildProcess.h"

#include "platform/uPlatformError.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <thread>
#include <utility>

extern char **environ;

namespace platform {

namespace {

// Owns posix_spawn's file actions and attributes for one start.
class TSpawnSetup {
public:
    TSpawnSetup()
    {
        posix_spawn_file_actions_init(&Actions);
        posix_spawnattr_init(&Attributes);
    }
    ~TSpawnSetup()
    {
        posix_spawnattr_destroy(&Attributes);
        posix_spawn_file_actions_destroy(&Actions);
    }
    TSpawnSetup(const TSpawnSetup &) = delete;
    TSpawnSetup &operator=(const TSpawnSetup &) = delete;

    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attributes;
};

// Closes a descriptor once, when it goes.
class TDescriptor {
public:
    explicit TDescriptor(int fd = -1) : FFd(fd) {}
    ~TDescriptor()
    {
        if (FFd >= 0)
            close(FFd);
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    int Get() const { return FFd; }
    int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

TChildEnd EndOf(int status)
{
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

std::optional<TChildEnd> WaitFor(pid_t pid, int flags)
{
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(pid, &status, flags)) < 0 && errno == EINTR) {
    }
    if (waited == 0)
        return std::nullopt;
    if (waited < 0)
        return TChildEnd{false, -1};
    return EndOf(status);
}

void AddStream(posix_spawn_file_actions_t &actions, int target, TChildStream stream, int pipeEnd)
{
    switch (stream) {
    case TChildStream::Inherit:
        break;
    case TChildStream::Discard:
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", O_WRONLY, 0);
        break;
    case TChildStream::Pipe:
        posix_spawn_file_actions_adddup2(&actions, pipeEnd, target);
        break;
    }
}

// Writes `text` whole to `fd`, stopping early when the child has closed its
// end. SIGPIPE is held back meanwhile and a SIGPIPE this write raised is
// taken, so a child that ends without reading cannot end us.
void WriteInput(int fd, std::string_view text)
{
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE);
    bool broken = false;
    while (!text.empty()) {
        const ssize_t written = write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0) {
            broken = errno == EPIPE;
            break;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    if (broken && !wasPending) {
        const timespec now{0, 0};
        while (sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

} // namespace

std::optional<TChildEnd> CheckChildEnd(pid_t pid)
{
    return WaitFor(pid, WNOHANG);
}

bool KillChildGroup(pid_t group)
{
    return group > 0 && killpg(group, SIGKILL) == 0;
}

TChildProcess::TChildProcess(const std::vector<std::string> &arguments, TChildOptions options)
{
    if (arguments.empty() || arguments.front().empty())
        throw EPlatformError("Unable to start a program: no program named");

    int ends[2] = {-1, -1};
    const bool piped = options.Output == TChildStream::Pipe || options.Error == TChildStream::Pipe;
    if (piped && pipe2(ends, O_CLOEXEC) != 0)
        throw EPlatformError("Unable to start " + arguments.front() + ": " + std::strerror(errno));
    TDescriptor readEnd(ends[0]), writeEnd(ends[1]);
    int inputEnds[2] = {-1, -1};
    if (options.InputText && pipe2(inputEnds, O_CLOEXEC) != 0)
        throw EPlatformError("Unable to start " + arguments.front() + ": " + std::strerror(errno));
    TDescriptor inputRead(inputEnds[0]), inputWrite(inputEnds[1]);
    if (!options.WorkingFolder.empty() && !std::filesystem::is_directory(options.WorkingFolder))
        throw EPlatformError("Unable to start " + arguments.front() + " in " + options.WorkingFolder +
                             ": no such folder");

    TSpawnSetup setup;
    if (options.InputText)
        posix_spawn_file_actions_adddup2(&setup.Actions, inputRead.Get(), STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    AddStream(setup.Actions, STDOUT_FILENO, options.Output, writeEnd.Get());
    AddStream(setup.Actions, STDERR_FILENO, options.Error, writeEnd.Get());
    // Descriptors opened without close-on-exec (by us or a library) stay ours.
    posix_spawn_file_actions_addclosefrom_np(&setup.Actions, STDERR_FILENO + 1);
    if (!options.WorkingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&setup.Actions, options.WorkingFolder.c_str());
    // Our blocked stop signals and ignored SIGPIPE are no concern of the child.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.Attributes, &all);
    posix_spawnattr_setsigmask(&setup.Attributes, &none);
    posix_spawnattr_setpgroup(&setup.Attributes, 0);
    posix_spawnattr_setflags(&setup.Attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    int spawned = 0;
    const auto spawn = [&] { spawned = posix_spawnp(&FPid, argv[0], &setup.Actions, &setup.Attributes, argv.data(), environ); };
    if (options.Nice) {
        // The nice value belongs to a thread, and a child starts with its
        // starting thread's: a thread of its own takes the value and starts
        // the child, so the program runs at it from its first instruction
        // and we keep ours.
        std::jthread([&] {
            pthread_setname_np(pthread_self(), "ChildStart");
            if (setpriority(PRIO_PROCESS, 0, *options.Nice) != 0)
                FNiceRefused = true;
            spawn();
        }).join();
    } else {
        spawn();
    }
    if (spawned != 0) {
        FPid = -1;
        throw EPlatformError("Unable to start " + arguments.front() + ": " + std::strerror(spawned));
    }
    FOutputPipe = readEnd.Release();
    if (options.InputText) {
        // Our copy of the reading end goes first, so the child alone holds it
        // and a child that ends unread breaks the pipe instead of blocking us.
        close(inputRead.Release());
        WriteInput(inputWrite.Get(), *options.InputText);
    }
}

TChildProcess::TChildProcess(TChildProcess &&other) noexcept
    : FPid(std::exchange(other.FPid, -1)), FNiceRefused(other.FNiceRefused),
      FOutputPipe(std::exchange(other.FOutputPipe, -1)), FEnd(std::exchange(other.FEnd, std::nullopt))
{
}

TChildProcess &TChildProcess::operator=(TChildProcess &&other) noexcept
{
    if (this != &other) {
        ClosePipe();
        FPid = std::exchange(other.FPid, -1);
        FNiceRefused = other.FNiceRefused;
        FOutputPipe = std::exchange(other.FOutputPipe, -1);
        FEnd = std::exchange(other.FEnd, std::nullopt);
    }
    return *this;
}

TChildProcess::~TChildProcess()
{
    ClosePipe();
}

void TChildProcess::ClosePipe() noexcept
{
    if (FOutputPipe >= 0)
        close(FOutputPipe);
    FOutputPipe = -1;
}

std::optional<TChildEnd> TChildProcess::CheckEnd()
{
    if (!FEnd)
        FEnd = WaitFor(FPid, WNOHANG);
    return FEnd;
}

TChildEnd TChildProcess::WaitForEnd()
{
    if (!FEnd)
        FEnd = WaitFor(FPid, 0);
    return *FEnd;
}

bool TChildProcess::KillGroup()
{
    const bool delivered = KillChildGroup(FPid);
    CheckEnd();
    return delivered;
}

} // namespace platform
