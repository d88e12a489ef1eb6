#include "server/controllers/r3302/uR3302WebConnection.h"

#include "KroShare/uCvVeltoLog.h"

namespace server {

namespace {

std::string AlarmsURL(bool encrypted, const std::string &host)
{
    return (encrypted ? "wss://" : "ws://") + host + "/ws-alarms?since=0";
}

} // namespace

TR3302WebConnection::TR3302WebConnection(const TServerServices &services, int r3302Id,
                                         const TConnectionInfoSocket &settings, TR3302AlarmsQueue &queue,
                                         TR3302WebConnectionOptions options)
    : FR3302Id(r3302Id), FEncrypted(settings.GetPort() == 443), FURL(AlarmsURL(FEncrypted, settings.GetHost())),
      FStepPause(options.StepPause), FAlarmsConnection(services, r3302Id, FURL, settings, queue, std::move(options)),
      FThread("R3302WS " + std::to_string(r3302Id), [this](TKroThread &thread) { Execute(thread); })
{
    FThread.Start();
}

TR3302WebConnection::~TR3302WebConnection()
{
    FThread.Stop();
}

void TR3302WebConnection::Execute(TKroThread &thread)
{
    struct TEndMark {
        std::atomic<bool> &Ended;
        ~TEndMark() { Ended.store(true); }
    } endMark{FEnded};
    while (!thread.StopRequested()) {
        try {
            FAlarmsConnection.Update();
        } catch (const std::exception &e) {
            Log(FR3302Id, std::string("[TR3302WebConnection]") + e.what(), ltDebug);
        }
        thread.Sleep(FStepPause);
    }
}

} // namespace server
