#include "client/foundation/uVeltoClientTimer.h"

#include "KroShare/uKroClock.h"
#include "client/foundation/uClientExceptionReport.h"
#include "client/foundation/uCvRemoteProcClient.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <ranges>
#include <utility>
#include <vector>

using namespace kroshare;

namespace {

struct TTimerList {
    // Held for a whole pass; recursive, because the pass's handlers may
    // make and destroy timers.
    std::recursive_mutex Lock;
    // Guarded by Lock: the timers, oldest first.
    std::vector<TVCTimer *> Timers;
    // Guarded by Lock: the timer whose handler runs, and whether that
    // handler destroyed it.
    TVCTimer *Running = nullptr;
    bool RunningDestroyed = false;
    // Guarded by Lock.
    std::uint64_t LastSerial = 0;
};

TTimerList &Timers()
{
    static TTimerList timers;
    return timers;
}

std::uint64_t NextSerial()
{
    TTimerList &list = Timers();
    const std::lock_guard guard(list.Lock);
    return ++list.LastSerial;
}

} // namespace

TVCTimer::TVCTimer() : FLastExectuteTime(KroClockNow()), FSerial(NextSerial())
{
    TTimerList &list = Timers();
    const std::lock_guard guard(list.Lock);
    list.Timers.push_back(this);
}

TVCTimer::~TVCTimer()
{
    TTimerList &list = Timers();
    const std::lock_guard guard(list.Lock);
    std::erase(list.Timers, this);
    if (list.Running == this)
        list.RunningDestroyed = true;
}

void TVCTimer::SetEnabled(bool enabled)
{
    FEnabled = enabled;
    FLastExectuteTime = KroClockNow();
}

void TVCTimer::SetInterval(std::uint32_t interval)
{
    FInterval = interval == 0 ? 1000 : interval;
}

bool TVCTimer::Ready() const
{
    return FEnabled && KroClockNow() - FLastExectuteTime >= std::chrono::milliseconds(FInterval);
}

void TVCTimer::Execute()
{
    if (!Ready() || !FOnTimer)
        return;
    TTimerList &list = Timers();
    const std::lock_guard guard(list.Lock);
    TVCTimer *const outer = list.Running;
    const bool outerDestroyed = list.RunningDestroyed;
    list.Running = this;
    list.RunningDestroyed = false;
    // A copy: the handler may destroy its timer, and with it FOnTimer.
    const TVCTimerEvent handler = FOnTimer;
    const auto restart = [&] {
        if (!list.RunningDestroyed)
            FLastExectuteTime = KroClockNow();
        list.Running = outer;
        list.RunningDestroyed = outerDestroyed;
    };
    try {
        handler(*this);
    } catch (...) {
        restart();
        throw;
    }
    restart();
}

void processtimers()
{
    if (std::current_exception() || MainCallWaitsOnPrompt())
        return;
    TTimerList &list = Timers();
    const std::lock_guard guard(list.Lock);
    // Timers that handlers make during the pass wait for the next one; those
    // they destroy are passed over.
    std::vector<std::pair<TVCTimer *, std::uint64_t>> pass;
    for (TVCTimer *timer : list.Timers | std::views::reverse)
        pass.emplace_back(timer, timer->FSerial);
    for (const auto &[timer, serial] : pass) {
        if (std::ranges::find(list.Timers, timer) == list.Timers.end() || timer->FSerial != serial ||
            !timer->Ready())
            continue;
        try {
            timer->Execute();
        } catch (const EAbort &) {
            return;
        } catch (const std::exception &e) {
            ReportClientException(e);
            return;
        }
    }
}
