#pragma once

#include "KroShare/uKroThread.h"
#include "server/controllers/r3302/uR3302WebConnectionAlarms.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>
#include <memory>
#include <string>

namespace server {

// The thread that keeps one R3302's alarm websocket: every StepPause it
// steps its client (TR3302WebConnectionAlarms), ignoring failures. The
// websocket's URL is "wss://" + host + "/ws-alarms?since=0" for a controller
// on port 443, else "ws://" + host + "/ws-alarms?since=0"; the settings'
// port is not part of it.
//
// Thread-safe: RequestStop, Ended and the constant accessors may be called
// from any thread; the destructor (which stops and joins) belongs to the
// owner.
class TR3302WebConnection {
public:
    // Starts the thread. The settings are copied; the services and the
    // queue must outlive the object.
    TR3302WebConnection(const TServerServices &services, int r3302Id, const TConnectionInfoSocket &settings,
                        TR3302AlarmsQueue &queue, TR3302WebConnectionOptions options);
    ~TR3302WebConnection();
    TR3302WebConnection(const TR3302WebConnection &) = delete;
    TR3302WebConnection &operator=(const TR3302WebConnection &) = delete;

    // Tells the thread to end; it does within one step.
    void RequestStop() { FThread.RequestStop(); }
    // The thread's body has returned.
    bool Ended() const { return FEnded.load(); }

    int R3302Id() const { return FR3302Id; }
    const std::string &URL() const { return FURL; }

private:
    void Execute(TKroThread &thread);

    // Constant after construction.
    const int FR3302Id;
    const bool FEncrypted;
    const std::string FURL;
    const std::chrono::milliseconds FStepPause;

    // Used by the thread only.
    TR3302WebConnectionAlarms FAlarmsConnection;

    std::atomic<bool> FEnded{false};
    // Last: joined before the client goes.
    TKroThread FThread;
};

} // namespace server
