#pragma once

#include "model/measurements/uR3302DownloadSummaryInfo.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The continuous logs an R3302 holds (GET
// "/api-velto-v1.0/measurement-logs/continuous/list"): one record per string
// and time stamp, in the controller's order.
class TR3302RequestDownloadSummaryList : public TR3302Request {
public:
    explicit TR3302RequestDownloadSummaryList(TR3302Connection &connection) : TR3302Request(connection) {}

    // Valid after Execute; empty after a failure.
    const TR3302DownloadSummaryInfoes &Data() const { return FData; }

protected:
    void DoExecute() override;

private:
    TR3302DownloadSummaryInfoes FData;
};

} // namespace server
