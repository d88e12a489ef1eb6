#pragma once

#include "server/scheduler/uCvScheduleItem.h"
#include "server/settings/uServerNamespace.h"

#include <atomic>

namespace model {
class TCvR3300;
} // namespace model

namespace server {

class TServerServices;
class TVeltoServerEngine;

// The dashboard schedule: each run asks the job manager for a status
// reading of every R3300 that is due one (its reading-status interval has
// passed since its last reading, or the dashboard still shows a download
// that no longer runs) and stamps the request on the controller. The first
// run after creation asks for every R3300 whose reading status is enabled
// and whose configuration is not being updated.
//
// Thread-safe like every schedule: only its runs, one at a time, touch the
// first-run flag.
class TCvScheduleReadingStatus final : public TCvScheduleItem {
public:
    // `logDashboard` is [LOG] LogDashboard, which clients switch while the
    // server runs; it and `services` must outlive the schedule.
    TCvScheduleReadingStatus(const TServerServices &services, const std::atomic<bool> &logDashboard);
    ~TCvScheduleReadingStatus() override;

protected:
    void DoExecute() override;

private:
    void Check(TVeltoServerEngine &engine, TCvR3300 &r3300);
    void Dashboard(int r3300Id, const std::string &text) const;

    // Constant after construction.
    const TServerServices &FServices;
    const std::atomic<bool> &FLogDashboard;
    // The runs'.
    bool FFirstRun = true;
};

} // namespace server
