#include "KroShare/uKroStopWatch.h"

#include "KroShare/uKroLog.h"
#include "KroShare/uKroMessageHook.h"

#include <atomic>

namespace kroshare {

namespace {

std::atomic<TKroStopWatchStyle> DefaultStopWatchStyle{swDisplay};

} // namespace

TKroStopWatch::TKroStopWatch(std::string message, TKroStopWatchStyle style)
    : FStart(std::chrono::steady_clock::now()), FMessage(std::move(message)),
      FStyle(style == swdefault ? DefaultStopWatchStyle.load() : style)
{
}

TKroStopWatch::TKroStopWatch(TKroStopWatch &&other) noexcept
    : FStart(other.FStart), FTotalMilliseconds(other.FTotalMilliseconds), FMessage(std::move(other.FMessage)),
      FStyle(other.FStyle), FRunning(other.FRunning)
{
    other.FRunning = false;
}

TKroStopWatch::~TKroStopWatch()
{
    Stop();
}

TKroStopWatch TKroStopWatch::Start(std::string message, TKroStopWatchStyle style)
{
    return TKroStopWatch(std::move(message), style);
}

void TKroStopWatch::Stop()
{
    if (!FRunning)
        return;
    FRunning = false;
    FTotalMilliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count();
    const std::string text = std::to_string(FTotalMilliseconds) + "ms for " + FMessage;
    switch (FStyle) {
    case swDisplay: KroShowMessage(text); break;
    case swLog: KroLog(text, kltDebug); break;
    case swDebug: KroLog(text, kltOutputDebugString); break;
    case swSilent:
    case swdefault: break;
    }
}

void TKroStopWatch::SetStyle(TKroStopWatchStyle style)
{
    DefaultStopWatchStyle.store(style);
}

TKroStopWatchStyle TKroStopWatch::DefaultStyle()
{
    return DefaultStopWatchStyle.load();
}

} // namespace kroshare
