#include "KroShare/uKroClock.h"

#include <atomic>

namespace kroshare {

namespace {

class TSystemClock final : public IKroClock {
public:
    std::chrono::system_clock::time_point Current() const override { return std::chrono::system_clock::now(); }
};

const TSystemClock SystemClock;
std::atomic<const IKroClock *> InstalledClock{&SystemClock};

} // namespace

void SetKroClock(const IKroClock *clock)
{
    InstalledClock.store(clock ? clock : &SystemClock);
}

std::chrono::system_clock::time_point KroClockNow()
{
    return InstalledClock.load()->Current();
}

TDateTime Now()
{
    return LocalDateTimeFromSystem(KroClockNow());
}

TDateTime NowUTC()
{
    return UTCDateTimeFromSystem(KroClockNow());
}

} // namespace kroshare
