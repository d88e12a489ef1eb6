#include "KroShare/uKroThread.h"

#include "KroShare/uKroExceptions.h"
#include "KroShare/uKroLog.h"
#include "platform/uOSThread.h"

namespace kroshare {

namespace {

thread_local std::string CurrentThreadName;

} // namespace

void SetThreadName(std::string_view name)
{
    CurrentThreadName = name;
    platform::SetOSThreadName(name);
}

void UnsetThreadName()
{
    CurrentThreadName.clear();
}

const std::string &ThreadName()
{
    return CurrentThreadName;
}

TKroThread::TKroThread(std::string name, TBody body) : FName(std::move(name)), FBody(std::move(body))
{
}

TKroThread::~TKroThread()
{
    Stop();
}

void TKroThread::Start()
{
    const std::lock_guard guard(FStartLock);
    if (!FThread.joinable())
        FThread = std::jthread([this](std::stop_token stop) { Run(std::move(stop)); });
}

void TKroThread::RequestStop()
{
    FThread.request_stop();
}

void TKroThread::Stop()
{
    FThread.request_stop();
    if (FThread.joinable() && !IsCurrentThread())
        FThread.join();
}

bool TKroThread::Sleep(std::chrono::milliseconds duration)
{
    std::unique_lock lock(FSleepLock);
    const std::stop_token stop = FThread.get_stop_token();
    FSleepSignal.wait_for(lock, stop, duration, [] { return false; });
    return !stop.stop_requested();
}

void TKroThread::Run(std::stop_token)
{
    // Start has finished assigning FThread once its lock is free. Before
    // that, Sleep could take the stop token of the empty thread object,
    // which no Stop reaches, and sleep out its whole time.
    { const std::lock_guard started(FStartLock); }
    SetThreadName(FName);
    // A body that fails must not take the process with it: the failure is
    // logged and the thread ends.
    try {
        FBody(*this);
    } catch (const std::exception &e) {
        KroLogExcept(e, "Thread " + FName);
    } catch (...) {
        KroLog("Thread " + FName + ": unknown exception", kltException);
    }
    UnsetThreadName();
}

} // namespace kroshare
