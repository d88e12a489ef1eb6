#pragma once

#include "server/actions/uCvAction.h"
#include "server/actions/uCvActionControllerFlag.h"
#include "server/settings/uServerNamespace.h"

#include <string>
#include <utility>

namespace server {

// Small commands to one controller. Each logs what became of it and raises
// nothing: the next request tries again.
//
// Not thread-safe, like every action: the queue thread runs them with the
// engine it lends.

// An action whose data is the controller's id, a whole number; empty data
// is refused, any other text raises EConvertError.
class TCvActionForController : public TCvAction {
public:
    int GetPriority() const override { return 20; }
    bool AcceptDataPacket(const std::string &data) override;

protected:
    // The services must outlive the action.
    TCvActionForController(const TServerServices &services, std::string identifier)
        : TCvAction(std::move(identifier)), FServices(services)
    {
    }

    // Constant after construction.
    const TServerServices &FServices;
    // Set while the action is accepted.
    int FR3300ID = 0;
};

// "ACTION_SET_TIME": sets an R3300's clock to the server's time.
class TActionSetTime : public TCvActionForController {
public:
    static std::string GetActionIdentifier() { return "ACTION_SET_TIME"; }

    explicit TActionSetTime(const TServerServices &services)
        : TCvActionForController(services, GetActionIdentifier())
    {
    }

protected:
    void DoTryAction() override;
};

// "ACTION_GET_MONITOR_FIRMWARE_VERSION": reads the controller's software
// and hardware versions and stores them when they changed.
class TActionGetMonitorFirmwareVersion : public TCvActionForController {
public:
    static std::string GetActionIdentifier() { return "ACTION_GET_MONITOR_FIRMWARE_VERSION"; }

    explicit TActionGetMonitorFirmwareVersion(const TServerServices &services)
        : TCvActionForController(services, GetActionIdentifier())
    {
    }

protected:
    void DoTryAction() override;
};

// "ACTION_DISABLE_MONITOR_NOTIFICATION": switches an R3300's alarm
// notifications off, on an engine of its own, which logs the outcome.
//
// The data is "<id>,<flag>"; the flag does not make it urgent.
class TActionDisableMonitorNotification : public TCvActionControllerFlag {
public:
    static std::string GetActionIdentifier() { return "ACTION_DISABLE_MONITOR_NOTIFICATION"; }

    // The services must outlive the action.
    explicit TActionDisableMonitorNotification(const TServerServices &services)
        : TCvActionControllerFlag(GetActionIdentifier()), FServices(services)
    {
    }

    int GetPriority() const override { return 20; }

protected:
    void DoTryAction() override;

private:
    // Constant after construction.
    const TServerServices &FServices;
};

} // namespace server
