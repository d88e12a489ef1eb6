#pragma once

#include "KroShare/uKroExceptions.h"
#include "testing/uR3300Simulator.h"
#include "testing/uSimulatorProcess.h"

#include <vector>

using namespace kroshare;

KRO_DECLARE_EXCEPTION(ER3300Fleet, Exception);

// How a controller of the fleet meets a client: answering, with its port
// closed (connections refused), or accepting and never answering.
enum class TR3300FleetMode { Alive, Refused, Silent };

// Many simulated R3300 controllers (testing/r3300sim/r3300_fleet.py) in one
// process of their own, each the single simulator's controller (its register
// banks and scenarios) on a TCP port of its own on 127.0.0.1, all served by
// one event loop. Controllers are numbered from 0; all start alive. The
// constructor returns once every port listens; the destructor stops the
// process. Control calls raise ER3300Fleet.
//
// Thread-safe: any thread may make control calls, one at a time through the
// control channel; construction and destruction belong to the caller's thread.
class TR3300Fleet {
public:
    explicit TR3300Fleet(int count);
    TR3300Fleet(const TR3300Fleet &) = delete;
    TR3300Fleet &operator=(const TR3300Fleet &) = delete;

    int Count() const { return static_cast<int>(FPorts.size()); }
    int Port(int controller) const { return FPorts.at(static_cast<std::size_t>(controller)); }

    // From now on; a refused controller closes its connections too, and
    // listens on the same port again when it comes back.
    void SetMode(int controller, TR3300FleetMode mode);
    void SetVersionInfo(int controller, int slave, const std::string &hardware, const std::string &software);
    void SetAlarmDetail(int controller, int slave, int index, const TR3300Simulator::TAlarmDetailSlot &slot);
    // The alarms active on the slave from now on, in place of those before;
    // in force when the call returns.
    void SetActiveAlarms(int controller, int slave, const std::vector<int> &indexes);
    // When each controller's alarm-status reads (either block) came, in ms
    // since the fleet started; the last 10,000 of each.
    std::vector<std::vector<double>> AlarmStatusReads(const std::vector<int> &controllers);
    // The fleet's clock of those reads: ms since it started.
    double ClockMs();

private:
    TSimulatorProcess FProcess;
    std::vector<int> FPorts;  // constant after construction
};
