#pragma once

#include "server/scheduler/uCvScheduleItem.h"
#include "server/settings/uServerNamespace.h"

#include <memory>
#include <string>

namespace server {

class TServerServices;
class TVeltoServerEngine;

// Each run queues one urgent "ACTION_TIME_SYNC" for the next R3300 of the
// controller registry, in registry order and wrapping round, whose
// communication is enabled: one controller per run, in turn.
//
// Thread-safe like every schedule: only its runs, one at a time, use the
// engine and the last controller chosen. `services` and `queue` must outlive
// the schedule.
class TCvScheduleMonitorTimeSync final : public TCvScheduleItem {
public:
    // Every controller of the registry without a time zone gets
    // `defaultTimeZone` with its zone sync off, saved as it is. The calling
    // thread needs the database.
    TCvScheduleMonitorTimeSync(const TServerServices &services, const std::string &defaultTimeZone,
                               TScheduleActionQueue queue = CommonActionQueue());
    ~TCvScheduleMonitorTimeSync() override;

protected:
    void DoExecute() override;

private:
    // Constant after construction.
    const TServerServices &FServices;
    const TScheduleActionQueue FQueue;
    // The runs'.
    std::unique_ptr<TVeltoServerEngine> FEngine;
    int FLastR3300ID = 0;
};

} // namespace server
