#pragma once

#include "model/measurements/uR3302TriggeredMemoryInfo.h"
#include "server/controllers/r3302/uR3302Request.h"
#include "server/settings/uServerNamespace.h"

namespace server {

// The triggered logs an R3302 holds (GET
// "api-velto-v1.0/measurement-logs/triggered/list"), one record per log in
// the controller's order, keyed from 1.
class TR3302RequestDownloadEventList : public TR3302Request {
public:
    explicit TR3302RequestDownloadEventList(TR3302Connection &connection) : TR3302Request(connection) {}

    // Valid after Execute; empty after a failure.
    const TR3302TriggeredMemoryInfoes &Data() const { return FData; }

protected:
    void DoExecute() override;

private:
    TR3302TriggeredMemoryInfoes FData;
};

} // namespace server
