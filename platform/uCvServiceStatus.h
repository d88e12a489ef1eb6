#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// "not-found", ...) and its active state ("active", "inactive", ...).
struct TUnitState {
    std::string LoadState;
    std::string ActiveState;
};

// The load and active states in a `systemctl show` text ("Key=value" lines);
// a missing key stays empty.
TUnitState ParseUnitProperties(std::string_view showOutput);

// The service manager of this machine. Implementations may be used from any
// thread at once.
class TServiceControl {
public:
    virtual ~TServiceControl() = default;
    // The unit's states; none when the manager cannot be asked.
    virtual std::optional<TUnitState> QueryUnit(const std::string &unit) = 0;
};

// Asks systemd through `systemctl show`, run without a shell. Stateless after
// construction, so any thread may use it.
class TSystemctlServiceControl : public TServiceControl {
public:
    // `program` is the systemctl to run, found on PATH when it has no folder.
    explicit TSystemctlServiceControl(std::string program = "systemctl");
    std::optional<TUnitState> QueryUnit(const std::string &unit) override;

private:
    const std::string FProgram;
};

// The state of `service` on `machine` (empty or this computer's name; any
// other machine cannot be reached): 1 to 4 as above, ServiceDoesNotExist for
// a unit the manager does not know, 0 when the manager cannot be asked or
// reports a state that has no counterpart.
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
