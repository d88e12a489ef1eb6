#pragma once

#include "emaildispatcher/uEmailDispatcher.h"
#include "emaildispatcher/uEmailDispatcherNamespace.h"

#include <memory>
#include <string>

namespace emaildispatcher {

// The program CvEmailDispatcher: a foreground daemon by default (a systemd
// unit runs it; SIGTERM or SIGINT stops it), or the small window with "-app".
// Both drive one core object, TEmailDispatcher.

// The program's switches, each found among the arguments in any letter case.
struct TEmailDispatcherCommandLine {
    bool WindowMode = false;  // "-app": the window instead of the daemon
};

// The switches of the running program.
TEmailDispatcherCommandLine EmailDispatcherCommandLine();

// The service events around one core object: Start makes and starts it,
// Stop stops and frees it; each writes its outcome to the operating
// system's log under "CvEmailDispatcher".
//
// The thread that makes it owns it: it sends the events and destroys it (the core belongs to the thread that creates it).
class TCvEmailDispatcher {
public:
    explicit TCvEmailDispatcher(TEmailDispatcherOptions options);
    // A core object still there is stopped and freed as by Stop.
    ~TCvEmailDispatcher();
    TCvEmailDispatcher(const TCvEmailDispatcher &) = delete;
    TCvEmailDispatcher &operator=(const TCvEmailDispatcher &) = delete;

    // Each answers whether the event succeeded. A core object whose start
    // failed is freed, so the next Start makes a new one.
    bool Start();
    bool Stop();
    bool Running() const { return FDispatcher != nullptr; }

private:
    // Constant after construction.
    const TEmailDispatcherOptions FOptions;

    // The owning thread's.
    std::unique_ptr<TEmailDispatcher> FDispatcher;
};

// Runs the dispatcher as a daemon on the calling (main) thread: starts it
// and stops on SIGTERM or SIGINT (the core reseeds its generator itself).
// Answers the exit code: 0 when the stop ran through, 1 after a failed start
// or stop.
int RunEmailDispatcherDaemon();

} // namespace emaildispatcher
