#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {

// Where one of a child's output streams goes.
enum class TChildStream {
    Inherit, // ours: the journal, or the terminal
    Discard, // /dev/null
    Pipe,    // a pipe whose reading end the caller reads; both streams piped share it
};

// How a child is started; the arguments name the program and what it gets.
struct TChildOptions {
    // The child's nice value (-20 … 19); none keeps the starting thread's.
    std::optional<int> Nice;
    TChildStream Output = TChildStream::Inherit;
    TChildStream Error = TChildStream::Inherit;
    // The child's current folder; empty keeps ours. A folder that cannot be
    // entered fails the start.
    std::string WorkingFolder;
    // With a text, the child's standard input is a pipe carrying it and then
    // its end (the constructor writes it whole and closes the pipe, so keep
    // it within the pipe's 64 KiB unless the child reads before it writes
    // much); without one, /dev/null. The way to hand a child a secret
    // without putting it in the argument vector.
    std::optional<std::string> InputText;
};

// How a child ended: its exit code, or the signal that ended it.
struct TChildEnd {
    bool Signalled = false;
    int Code = 0; // the exit code, or the signal number when Signalled

    bool operator==(const TChildEnd &) const = default;
};

// The non-blocking check for the end of our child `pid`: none while it runs,
// else how it ended, reaping it. A pid that is not (or no longer) a child of
// ours answers an end with Code -1. For children whose TChildProcess is gone.
std::optional<TChildEnd> CheckChildEnd(pid_t pid);

// Sends SIGKILL to the process group `group` (a child's pid, see
// TChildProcess): it ends everything the child started that stayed in its
// group. Done when delivered; the child itself is reaped by the next check.
// False when no process of the group was left to receive it.
bool KillChildGroup(pid_t group);

// A program run as our child: started from an argument vector (no shell:
// every argument arrives as given), in a process group of its own whose id
// is the child's pid, with standard input /dev/null (or the text given), no
// descriptor of ours but its standard streams, default signal handling and
// an empty signal mask, our environment and (unless told) current folder.
//
// The object going leaves a running child running, unreaped: keep its Pid()
// and check it with CheckChildEnd, or end it with KillChildGroup. A child
// that has ended and was checked is reaped.
//
// One object is used by one thread at a time; different objects on
// different threads need no coordination.
class TChildProcess {
public:
    // Starts arguments[0] (a path, or a name looked up on PATH) with the
    // arguments. Raises EPlatformError when it cannot be started: no
    // arguments, a missing program, one that cannot be executed (no execute
    // bit, not a program), or no resources for a process.
    TChildProcess(const std::vector<std::string> &arguments, TChildOptions options = {});
    TChildProcess(TChildProcess &&other) noexcept;
    TChildProcess &operator=(TChildProcess &&other) noexcept;
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;
    ~TChildProcess();

    // The child's pid, also its process group's id.
    pid_t Pid() const { return FPid; }
    // Whether the nice value asked for was refused (lowering it past what
    // we may): the child then runs at the starting thread's nice value.
    bool NiceRefused() const { return FNiceRefused; }
    // The reading end of the child's standard output and/or error stream
    // with TChildStream::Pipe, else -1. Owned by this object.
    int OutputPipe() const { return FOutputPipe; }
    // Closes the reading end early: a child still writing then ends by
    // SIGPIPE instead of waiting for a reader.
    void ClosePipe() noexcept;

    // Non-blocking: none while the child runs, else how it ended (reaped).
    std::optional<TChildEnd> CheckEnd();
    // Waits for the child's end (reaped).
    TChildEnd WaitForEnd();
    // SIGKILL to the child's group; see KillChildGroup.
    bool KillGroup();

private:

    pid_t FPid = -1;
    bool FNiceRefused = false;
    int FOutputPipe = -1;
    std::optional<TChildEnd> FEnd;
};

} // namespace platform
