#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The e-mail dispatcher's systemd unit, as deploy/ installs it.
inline constexpr std::string_view EmailDispatcherUnit = "CvEmailDispatcher.service";

// Service states as the programs report them: 1 stopped, 2 start pending,
// 3 stop pending, 4 running, 5 continue pending, 6 pause pending, 7 paused.
inline constexpr std::int32_t ServiceStopped = 1;
inline constexpr std::int32_t ServiceRunning = 4;
// The failure value of ServiceGetStatus for a unit the manager does not know.
inline constexpr std::int32_t ServiceDoesNotExist = 1060;

// What the service manager says of one unit: its load state ("loaded",
// "not-found", ...), its active state ("active", "inactive", ...) and its
// freezer state ("running", "frozen", ...; empty where the manager has none).
struct TUnitState {
    std::string LoadState;
    std::string ActiveState;
    std::string FreezerState;
};

// The states in a `systemctl show` text ("Key=value" lines); a missing key
// stays empty.
TUnitState ParseUnitProperties(std::string_view showOutput);

// How the service manager took a request: done, or refused with its own
// words (systemctl's error output).
struct TServiceCommandResult {
    bool Done = true;
    std::string Refusal;

    static TServiceCommandResult Refused(std::string refusal) { return {false, std::move(refusal)}; }
};

// The service manager of this machine. Implementations may be used from any
// thread at once.
class TServiceControl {
public:
    virtual ~TServiceControl() = default;
    // The unit's states; none when the manager cannot be asked.
    virtual std::optional<TUnitState> QueryUnit(const std::string &unit) = 0;
    // Appends the name of every service unit that is installed, in any state
    // ("CvMonitorServer.service"); a unit the manager cannot load is not one.
    // When the manager cannot be asked the list stays as it was.
    virtual TServiceCommandResult ListUnits(std::vector<std::string> &units) = 0;
    // Start and Stop hand the job to the manager without waiting for it to
    // finish: the unit's state shows how it goes.
    virtual TServiceCommandResult Start(const std::string &unit) = 0;
    virtual TServiceCommandResult Stop(const std::string &unit) = 0;
    virtual TServiceCommandResult Enable(const std::string &unit) = 0;
    virtual TServiceCommandResult Disable(const std::string &unit) = 0;
    // Reads the unit files afresh.
    virtual TServiceCommandResult DaemonReload() = 0;
};

// Asks systemd through `systemctl`, run without a shell. Stateless after
// construction, so any thread may use it.
class TSystemctlServiceControl : public TServiceControl {
public:
    // `program` is the systemctl to run, found on PATH when it has no folder.
    explicit TSystemctlServiceControl(std::string program = "systemctl");
    std::optional<TUnitState> QueryUnit(const std::string &unit) override;
    TServiceCommandResult ListUnits(std::vector<std::string> &units) override;
    TServiceCommandResult Start(const std::string &unit) override;
    TServiceCommandResult Stop(const std::string &unit) override;
    TServiceCommandResult Enable(const std::string &unit) override;
    TServiceCommandResult Disable(const std::string &unit) override;
    TServiceCommandResult DaemonReload() override;

private:
    TServiceCommandResult Run(std::vector<std::string> arguments);

    const std::string FProgram;
};

// Whether `machine` names this computer: empty, or its name in any letter case.
bool IsThisMachine(const std::string &machine);

// The state of `service` on `machine` (empty or this computer's name; any
// other machine cannot be reached): 1 to 4 as above, 5 to 7 for a running
// unit being thawed, being frozen or frozen (systemd's pause),
// ServiceDoesNotExist for a unit the manager does not know, 0 when the
// manager cannot be asked or reports a state that has no counterpart.
std::int32_t ServiceGetStatus(const std::string &machine, const std::string &service, TServiceControl &control);
std::int32_t ServiceGetStatus(const std::string &machine, const std::string &service);

// As ServiceGetStatus, but 1 (stopped) for every failure.
std::int32_t GetServiceStatus(const std::string &machine, const std::string &service, TServiceControl &control);
std::int32_t GetServiceStatus(const std::string &machine, const std::string &service);

// Whether the state is 4 (running).
bool ServiceStatusIsRunning(std::int32_t state);

// "Stopped", "Starting...", "Stopping...", "Running", "Continuing...",
// "Pausing" or "Paused" for the states 1 to 7; empty for any other value.
std::string ServiceStatusToString(std::int32_t state);

} // namespace platform
