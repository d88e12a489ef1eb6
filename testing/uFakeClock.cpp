/*
 * Installs the clock on construction and removes it on destruction; a local start is converted
 * through UTC first.
 */
#include "testing/uFakeClock.h"

TFakeClock::TFakeClock(std::chrono::system_clock::time_point start) : FNow(start)
{
    SetKroClock(this);
}

TFakeClock::TFakeClock(TDateTime localStart)
    : TFakeClock(SystemFromUTCDateTime(TTimeZoneUtilities::LocalTimeToUTC(localStart)))
{
}

TFakeClock::~TFakeClock()
{
    SetKroClock(nullptr);
}
