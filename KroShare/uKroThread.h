#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

namespace kroshare {

// The calling thread's name: the name column of every log line.
void SetThreadName(std::string_view name);
void UnsetThreadName();
const std::string &ThreadName();

// A named worker thread. The body runs on the new thread once Start is
// called; it should return soon after StopRequested turns true and do its
// waiting through Sleep, which a stop interrupts. Stop and the destructor ask
// the body to end and join the thread, so an owner that declares its
// TKroThread last has it joined before its other members go.
//
// Start, Stop and the destructor belong to the owner, one call at a time.
// From the return of Start to Stop, any thread may call RequestStop,
// Started, StopRequested and IsCurrentThread. Sleep is for the body itself.
class TKroThread {
public:
    using TBody = std::function<void(TKroThread &)>;

    // The body runs on the new thread with this object: whatever it uses
    // must outlive the thread, which the owner ensures by declaring the
    // TKroThread after it.
    TKroThread(std::string name, TBody body);
    ~TKroThread();
    TKroThread(const TKroThread &) = delete;
    TKroThread &operator=(const TKroThread &) = delete;

    void Start();
    void RequestStop();
    // Asks to stop and waits for the body to return. From the thread itself
    // only the request is made.
    void Stop();

    bool Started() const { return FThread.joinable(); }
    bool StopRequested() const { return FThread.get_stop_token().stop_requested(); }
    bool IsCurrentThread() const { return FThread.get_id() == std::this_thread::get_id(); }
    const std::string &Name() const { return FName; }
    // For a body that waits on a signal of its own: a stop ends the wait.
    std::stop_token StopToken() const { return FThread.get_stop_token(); }

    // Waits for the given time; answers false at once when a stop is
    // requested before or during the wait.
    bool Sleep(std::chrono::milliseconds duration);

private:
    void Run(std::stop_token stop);

    // Constant after construction.
    std::string FName;
    TBody FBody;
    // Held by Start while FThread takes the new thread; the new thread
    // passes it before the body runs, so the body never reads FThread
    // half assigned.
    std::mutex FStartLock;
    // The body's sleep: FSleepSignal waits under FSleepLock for a stop.
    std::mutex FSleepLock;
    std::condition_variable_any FSleepSignal;
    // Assigned by Start (under FStartLock), joined by Stop.
    std::jthread FThread;
};

} // namespace kroshare
