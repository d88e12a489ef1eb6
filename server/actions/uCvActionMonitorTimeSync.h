#pragma once

#include "KroShare/uKroDateTime.h"
#include "server/actions/uCvActionControllerFlag.h"
#include "server/settings/uServerNamespace.h"

#include <chrono>
#include <string>

namespace server {

struct TServerParameters;

// How the time synchronisation sets a controller's clock ([TIME SYNC]).
struct TTimeSyncOptions {
    // Clocks are set only while the time of day lies strictly between these.
    TDateTime WindowMin{13.0 / 24};
    TDateTime WindowMax{15.0 / 24};
    // A clock is set once it is more whole minutes off than this.
    int MaxDrift = 1;
    // The pause before the clock is read back, added to the time it was set to.
    std::chrono::seconds ConfirmationWait{2};
    // A read-back further off than these whole seconds is a failed setting.
    int ConfirmationWindow = 240;
    // [LOG] LogDebug: the steps in the log.
    bool LogDebug = false;
};

TTimeSyncOptions TimeSyncOptionsFromServerParameters(const TServerParameters &parameters);

// "ACTION_TIME_SYNC": sets an R3300's clock to the time it should show, the
// server's time moved by the controller's offset or the time in its zone
// (Windows or IANA name), when it has drifted too far. A setting that fails,
// or that the clock does not show when read back, becomes a "Time Sync
// Error" event.
//
// The data is "<id>,<flag>", the flag making it urgent.
//
// Not thread-safe, like every action: the queue thread runs it with the
// engine it lends.
class TCvActionMonitorTimeSync : public TCvActionControllerFlag {
public:
    static std::string GetActionIdentifier() { return "ACTION_TIME_SYNC"; }

    // The services must outlive the action.
    TCvActionMonitorTimeSync(const TServerServices &services, TTimeSyncOptions options);

protected:
    void DoTryAction() override;

private:
    // Sets the clock and reads it back; false when it does not show the time.
    bool SetClock(const std::string &siteName, TDateTime &target);
    void RaiseTimeSyncEvent();
    // The confirmation wait, cut short when the queue thread is stopping.
    void Wait() const;

    // Constant after construction.
    const TServerServices &FServices;
    const TTimeSyncOptions FOptions;
};

} // namespace server
