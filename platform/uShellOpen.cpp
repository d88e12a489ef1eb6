#include "platform/uShellOpen.h"

#include "platform/uChildProcess.h"
#include "platform/uPlatformError.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// This C library's header declares its functions without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

namespace {

// The `xdg-open` processes still running when their call returned, guarded
// by RunningLock; each call reaps those that have ended since.
std::mutex RunningLock;
std::vector<pid_t> Running;

void ReapEnded()
{
    const std::lock_guard lock(RunningLock);
    std::erase_if(Running, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
}

// Waits until the child ends or the limit passes; its exit status, or none
// while it still runs. Without a process handle (a kernel before 5.3) it
// waits for the end.
std::optional<int> WaitUpTo(pid_t child, std::chrono::milliseconds limit)
{
    const int handle = pidfd_open(child, 0);
    if (handle >= 0) {
        pollfd ended{handle, POLLIN, 0};
        int ready;
        while ((ready = poll(&ended, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
        }
        close(handle);
        if (ready == 0)
            return std::nullopt;
    }
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != child)
        return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

bool ShellOpen(const std::string &pathOrAddress, std::chrono::milliseconds handOverLimit)
{
    ReapEnded();
    if (pathOrAddress.empty())
        return false;
    const std::string argument = pathOrAddress.starts_with('-') ? "./" + pathOrAddress : pathOrAddress;

    // The opener gets no terminal input and writes nothing into our output.
    pid_t child = 0;
    try {
        child = TChildProcess({"xdg-open", argument}, TChildOptions{.Output = TChildStream::Discard, .Error = TChildStream::Discard}).Pid();
    } catch (const EPlatformError &) {
        return false;
    }

    const std::optional<int> exitCode = WaitUpTo(child, handOverLimit);
    if (!exitCode) {
        const std::lock_guard lock(RunningLock);
        Running.push_back(child);
        return true;
    }
    return *exitCode == 0;
}

} // namespace platform
